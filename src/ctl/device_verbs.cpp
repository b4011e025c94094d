// The device verbs of qelvo-ctl: status (the whole device as read at connect), raw (one frame
// out, every frame in) and watch (changes as they arrive).
#include "ctl/port_reports.h"
#include "ctl/verb_context.h"
#include "device/board_states.h"
#include "routing/routing_model.h"

#include <QJsonArray>

namespace {

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

QString orDash(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return QStringLiteral("-");
    return value.isDouble() ? QString::number(value.toInt()) : value.toString();
}

int runStatus(VerbContext &context)
{
    CtlDevice *device = context.connect();
    if (!device)
        return ExitDevice;
    const DeviceState &state = device->device();
    const RoutingModel &routing = device->routing();
    const BoardStates &boards = device->boards();

    const QJsonObject matrix{{QStringLiteral("outputs"), state.g_iMatrix_M},
                             {QStringLiteral("inputs"), state.g_iMatrix_N},
                             {QStringLiteral("chassisSize"), state.chassisSize},
                             {QStringLiteral("largeMatrix"), state.largeMatrix},
                             {QStringLiteral("enhanced"), state.enhancedDevice},
                             {QStringLiteral("altUhdFormats"), state.altUhdFormats},
                             {QStringLiteral("modeCount"), state.modeCount},
                             {QStringLiteral("sceneCount"), state.deviceSceneCount},
                             {QStringLiteral("entryHasInputByte"), state.entryHasInputByte}};
    QJsonArray routes;
    QJsonArray outputs;
    QList<QStringList> outputRows;
    for (int output = 0; output < routing.outputCount(); ++output) {
        const int input = routing.port(output).currentInput;
        const QJsonObject route = PortReports::routeJson(routing, output, input);
        routes.append(QJsonObject{{QStringLiteral("output"), route.value("output")},
                                  {QStringLiteral("input"), route.value("input")}});
        QJsonObject port = PortReports::nameJson(routing, output);
        port.insert(QStringLiteral("input"), route.value("input"));
        const bool hasBoard = output < boards.outputCount();
        const QJsonObject board =
            hasBoard ? PortReports::outputBoardJson(boards, output) : QJsonObject();
        for (auto it = board.begin(); it != board.end(); ++it)
            port.insert(it.key(), it.value());
        outputs.append(port);
        outputRows.append({QString::number(output + 1), port.value("name").toString(),
                           orDash(route.value("input")), orDash(board.value("typeName")),
                           orDash(board.value("outputFormat")),
                           board.value("timing").toObject().value("text").toString(),
                           yesNo(board.value("signal").toBool())});
    }
    QJsonArray inputs;
    QList<QStringList> inputRows;
    for (int input = 0; input < routing.inputCount(); ++input) {
        QJsonObject port = PortReports::nameJson(routing, routing.inputIndex(input));
        const QJsonObject board = input < boards.inputCount()
                                      ? PortReports::inputBoardJson(boards, input)
                                      : QJsonObject();
        for (auto it = board.begin(); it != board.end(); ++it)
            port.insert(it.key(), it.value());
        inputs.append(port);
        inputRows.append({QString::number(input + 1), port.value("name").toString(),
                          orDash(board.value("typeName")), orDash(board.value("formatCode")),
                          board.value("timing").toObject().value("text").toString(),
                          yesNo(board.value("signal").toBool())});
    }
    const QJsonObject document{{QStringLiteral("matrix"), matrix},
                               {QStringLiteral("routes"), routes},
                               {QStringLiteral("outputs"), outputs},
                               {QStringLiteral("inputs"), inputs}};

    QString text = alignedFields({
        {QStringLiteral("Matrix"),
         QStringLiteral("%1 outputs x %2 inputs").arg(state.g_iMatrix_M).arg(state.g_iMatrix_N)},
        {QStringLiteral("Chassis"), QString::number(state.chassisSize)},
        {QStringLiteral("Enhanced"), yesNo(state.enhancedDevice)},
        {QStringLiteral("Alternative UHD set"), yesNo(state.altUhdFormats)},
        {QStringLiteral("Scenes in the device"), QString::number(state.deviceSceneCount)},
    });
    text += QLatin1Char('\n') +
            alignedTable({QStringLiteral("Output"), QStringLiteral("Name"), QStringLiteral("Input"),
                          QStringLiteral("Type"), QStringLiteral("Format"),
                          QStringLiteral("Timing"), QStringLiteral("Signal")},
                         outputRows);
    text += QLatin1Char('\n') + alignedTable({QStringLiteral("Input"), QStringLiteral("Name"),
                                              QStringLiteral("Type"), QStringLiteral("Format"),
                                              QStringLiteral("Timing"), QStringLiteral("Signal")},
                                             inputRows);
    return context.done(document, text);
}

const VerbRegistration registration{
    {QStringLiteral("status"),
     QString(),
     QStringLiteral("show the whole device: size, flags, routes, names, boards"),
     QStringLiteral("Connects, reads the device information, the route table and every board "
                    "state, and prints them as the device reported them. Values the device has "
                    "not reported are \"-\" (null in JSON)."),
     0,
     0,
     {},
     runStatus},
};

} // namespace
