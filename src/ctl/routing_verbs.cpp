// The routing verbs of qelvo-ctl: route, names and name. Requests are built by the routing
// model as the routing page builds them; routes are taken from the device's route reports.
#include "base/settings.h"
#include "ctl/port_reports.h"
#include "ctl/verb_context.h"
#include "link/control_frame.h"
#include "routing/port_names.h"
#include "routing/routing_model.h"

#include <QJsonArray>
#include <QMap>

namespace {

constexpr uint8_t ErrorAnswerCode = ControlFrame::ErrorAnswerCode;
// The routing page waits this long for the device to take a multi-route request.
constexpr int SwitchTimeoutMs = 2000;

// Why the device refused a request with this code, from an error answer; empty for any other
// frame.
QString refusal(const QByteArray &frame, uint8_t code)
{
    if (!ControlFrame::isValid(frame) || ControlFrame::command(frame) != ErrorAnswerCode)
        return {};
    const QByteArrayView payload = ControlFrame::payload(frame);
    if (payload.size() != 3 || uint8_t(payload[1]) != code)
        return {};
    return QStringLiteral("the device refused request 0x%1 (error code %2)")
        .arg(code, 2, 16, QLatin1Char('0'))
        .arg(uint8_t(payload[2]));
}

std::optional<bool> sideIsInput(const QString &word)
{
    if (word == QLatin1String("output"))
        return false;
    if (word == QLatin1String("input"))
        return true;
    return std::nullopt;
}

int runRoute(VerbContext &context)
{
    const std::optional<int> input = VerbContext::portNumber(context.argument(0));
    if (!input)
        return context.usageError(
            QStringLiteral("input \"%1\" is not a port number (1-255)").arg(context.argument(0)));
    QList<int> outputs; // 0-based, each once: the request toggles an output named twice
    for (const QString &word : context.arguments().mid(1)) {
        const std::optional<int> output = VerbContext::portNumber(word);
        if (!output)
            return context.usageError(
                QStringLiteral("output \"%1\" is not a port number (1-255)").arg(word));
        if (!outputs.contains(*output - 1))
            outputs.append(*output - 1);
    }

    CtlDevice *device = context.connect();
    if (!device)
        return ExitDevice;
    RoutingModel &routing = device->routing();
    if (*input > routing.inputCount())
        return context.usageError(QStringLiteral("the device has %1 inputs, not %2")
                                      .arg(routing.inputCount())
                                      .arg(*input));
    for (int output : outputs) {
        if (output >= routing.outputCount())
            return context.usageError(QStringLiteral("the device has %1 outputs, not %2")
                                          .arg(routing.outputCount())
                                          .arg(output + 1));
    }

    // The routing page's selection builds the request: the input first, then its outputs.
    routing.cancel();
    routing.click(routing.inputIndex(*input - 1));
    for (int output : outputs)
        routing.click(routing.outputIndex(output));
    const QByteArray payload = routing.takeSwitchPayload();
    routing.cancel();

    QMap<int, int> reported;
    QObject::connect(
        &routing, &RoutingModel::routeReported, device,
        [&reported](int output, int reportedInput) { reported[output] = reportedInput; });
    QString refused;
    QObject::connect(device, &CtlDevice::frameDispatched, device,
                     [&refused](const QByteArray &frame) {
                         if (refused.isEmpty())
                             refused = refusal(frame, RoutingModel::MultiRouteCommand);
                     });
    QString error;
    if (!device->send(
            MatrixCommands::plain(RoutingModel::MultiRouteCommand, payload, SwitchTimeoutMs),
            &error))
        return context.deviceError(error);
    const bool answered = device->waitUntil(
        [&] {
            if (!refused.isEmpty())
                return true;
            for (int output : outputs) {
                if (!reported.contains(output))
                    return false;
            }
            return true;
        },
        &error);

    QJsonArray routes;
    QList<QStringList> rows;
    QString mismatch;
    for (int output : outputs) {
        const int got = reported.value(output, -1);
        routes.append(PortReports::routeJson(routing, output, got));
        rows.append(
            {PortReports::label(routing, output),
             got < 0 ? QStringLiteral("-") : PortReports::label(routing, routing.inputIndex(got))});
        if (got >= 0 && got != *input - 1 && mismatch.isEmpty())
            mismatch = QStringLiteral("the device reported output %1 on input %2, not %3")
                           .arg(output + 1)
                           .arg(got + 1)
                           .arg(*input);
    }
    const QJsonObject document{{QStringLiteral("routes"), routes}};
    const QString text = alignedTable({QStringLiteral("Output"), QStringLiteral("Input")}, rows);
    if (!refused.isEmpty())
        return context.deviceError(refused, document, text);
    if (!answered)
        return context.deviceError(error, document, text);
    if (!mismatch.isEmpty())
        return context.deviceError(mismatch, document, text);
    return context.done(document, text);
}

QJsonObject namesJson(const RoutingModel &routing, QString *text)
{
    QJsonArray outputs;
    QJsonArray inputs;
    QList<QStringList> rows;
    for (int index = 0; index < routing.portCount(); ++index) {
        const PortRecord &port = routing.port(index);
        (port.isInput ? inputs : outputs).append(PortReports::nameJson(routing, index));
        rows.append(
            {PortReports::sideWord(port.isInput), QString::number(port.number + 1), port.name});
    }
    *text = alignedTable({QStringLiteral("Port"), QStringLiteral("Number"), QStringLiteral("Name")},
                         rows);
    return {{QStringLiteral("outputs"), outputs}, {QStringLiteral("inputs"), inputs}};
}

int runNames(VerbContext &context)
{
    CtlDevice *device = context.connect();
    if (!device)
        return ExitDevice;
    QString text;
    const QJsonObject document = namesJson(device->routing(), &text);
    return context.done(document, text);
}

int runName(VerbContext &context)
{
    const std::optional<bool> isInput = sideIsInput(context.argument(0));
    if (!isInput)
        return context.usageError(
            QStringLiteral("say output or input, not \"%1\"").arg(context.argument(0)));
    const std::optional<int> number = VerbContext::portNumber(context.argument(1));
    if (!number)
        return context.usageError(
            QStringLiteral("\"%1\" is not a port number (1-255)").arg(context.argument(1)));
    const bool toDefault = context.has(QStringLiteral("default"));
    if (toDefault == (context.arguments().size() == 3))
        return context.usageError(toDefault ? QStringLiteral("--default takes no TEXT")
                                            : QStringLiteral("give the TEXT or --default"));

    CtlDevice *device = context.connect();
    if (!device)
        return ExitDevice;
    RoutingModel &routing = device->routing();
    const int count = *isInput ? routing.inputCount() : routing.outputCount();
    if (*number > count)
        return context.usageError(QStringLiteral("the device has %1 %2s, not %3")
                                      .arg(count)
                                      .arg(PortReports::sideWord(*isInput))
                                      .arg(*number));
    // Checked before the rename, so that nothing is half done when the file must stay alone.
    if (device->settings().readFailed()) {
        QString error;
        device->saveSettings(&error);
        return context.deviceError(error);
    }
    const int index = *isInput ? routing.inputIndex(*number - 1) : routing.outputIndex(*number - 1);
    routing.setName(index, toDefault ? routing.defaultLabel(index) : context.argument(2));
    QString error;
    if (!device->saveSettings(&error))
        return context.deviceError(error);
    QJsonObject document = PortReports::nameJson(routing, index);
    document.insert(QStringLiteral("side"), PortReports::sideWord(*isInput));
    return context.done(document, QStringLiteral("%1 %2: %3")
                                      .arg(PortReports::sideWord(*isInput))
                                      .arg(*number)
                                      .arg(routing.port(index).name));
}

const VerbRegistration registration{
    {QStringLiteral("route"),
     QStringLiteral("IN OUT [OUT...]"),
     QStringLiteral("switch input IN to the outputs OUT and print what the device reported"),
     QStringLiteral("Ports are counted from 1. All outputs go in one multi-route request; the "
                    "verb waits for the device's route report of every output."),
     2,
     -1,
     {},
     runRoute},
    {QStringLiteral("names"),
     QString(),
     QStringLiteral("list the names of every port"),
     QStringLiteral("Names live on this PC only, in config.ini; a port without a name of its "
                    "own shows its default label."),
     0,
     0,
     {},
     runNames},
    {QStringLiteral("name"),
     QStringLiteral("output|input N TEXT | output|input N --default"),
     QStringLiteral("name a port (saved to config.ini), or give it back its default label"),
     QStringLiteral("TEXT is cut to %1 characters. An empty TEXT is a name of its own.")
         .arg(MaxPortNameLength),
     2,
     3,
     {{QStringLiteral("default"), QString(),
       QStringLiteral("the default label (Output3, Input2)")}},
     runName},
};

} // namespace
