// The device verbs of qelvo-ctl: status (the whole device as read at connect), raw (one frame
// out, every frame in) and watch (changes as they arrive).
#include "base/termination_signals.h"
#include "ctl/extender_report.h"
#include "ctl/verb_context.h"
#include "device/board_states.h"
#include "link/control_frame.h"
#include "link/traffic_log.h"
#include "routing/port_reports.h"
#include "routing/routing_model.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <algorithm>

namespace {

// The most payload bytes one frame can carry: its maximum length less what the framing takes.
// runRaw checks against it before it connects.
constexpr int MaxPayload = ControlFrame::MaxLength - ControlFrame::Overhead;
// The wait of a request without expectation, as the pages send theirs.
constexpr int RawTimeoutMs = 2000;
// A frame's payload follows its two header bytes, the command and the length.
constexpr qsizetype PayloadStart = 4;

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// An absent key reads as undefined and so prints "-" just like a null. Numbers go through toInt; a
// boolean would come out of toString empty, which is why the signal columns use yesNo instead.
QString orDash(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return QStringLiteral("-");
    return value.isDouble() ? QString::number(value.toInt()) : value.toString();
}

// Sends nothing of its own after the connect: the device, routing and board models already hold
// what was read, and both the JSON document and the text are built from them.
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
    // A short list for scripts that want routes alone. Number and input are taken from the same
    // port object that goes into outputs, so the two lists agree.
    QJsonArray routes;
    QJsonArray outputs;
    QList<QStringList> outputRows;
    for (int output = 0; output < routing.outputCount(); ++output) {
        const QJsonObject port = PortReports::outputPortJson(routing, boards, output);
        routes.append(QJsonObject{{QStringLiteral("output"), port.value("number")},
                                  {QStringLiteral("input"), port.value("input")}});
        outputs.append(port);
        // The index counts from 0 and the table from 1. A port without timing gives an empty
        // object here, whose missing text becomes an empty cell rather than a dash.
        outputRows.append({QString::number(output + 1), port.value("name").toString(),
                           orDash(port.value("input")), orDash(port.value("typeName")),
                           orDash(port.value("outputFormat")),
                           port.value("timing").toObject().value("text").toString(),
                           yesNo(port.value("signal").toBool())});
    }
    QJsonArray inputs;
    QList<QStringList> inputRows;
    for (int input = 0; input < routing.inputCount(); ++input) {
        const QJsonObject port = PortReports::inputPortJson(routing, boards, input);
        inputs.append(port);
        inputRows.append({QString::number(input + 1), port.value("name").toString(),
                          orDash(port.value("typeName")), orDash(port.value("formatCode")),
                          port.value("timing").toObject().value("text").toString(),
                          yesNo(port.value("signal").toBool())});
    }
    const QJsonObject document{{QStringLiteral("matrix"), matrix},
                               {QStringLiteral("routes"), routes},
                               {QStringLiteral("outputs"), outputs},
                               {QStringLiteral("inputs"), inputs}};

    // The text leaves out some of the matrix fields: largeMatrix, modeCount and entryHasInputByte
    // appear in the JSON only.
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

QString spacedHex(QByteArrayView bytes)
{
    // The separator goes between bytes only, so 0x94 0x01 becomes "94 01" with no trailing blank.
    return QString::fromLatin1(bytes.toByteArray().toHex(' ').toUpper());
}

// "94 01 02 03", "0x94 0x01", or "94010203": one or two hexadecimal digits a byte, or an even
// number of them in one word.
std::optional<QByteArray> parseHexWords(const QStringList &words, QString *error)
{
    // Words are appended in order and may mix the forms: "0x94 010203" gives the same four bytes
    // as "94 01 02 03".
    QByteArray bytes;
    for (QString word : words) {
        // A bare "0x" becomes empty here and is refused by the isEmpty test below.
        if (word.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            word = word.mid(2);
        const bool digits = !word.isEmpty() && std::all_of(word.begin(), word.end(), [](QChar c) {
            return c.isDigit() ||
                   (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
        });
        // One or two digits make one byte, and a longer word needs an even count: "94010203"
        // passes as four bytes, "940" is refused because its split would be ambiguous.
        if (!digits || (word.size() > 2 && word.size() % 2 != 0)) {
            *error = QStringLiteral("\"%1\" is not a hexadecimal byte").arg(word);
            return std::nullopt;
        }
        // A single digit gets a leading zero, so "5" is read as "05" and gives the byte 0x05.
        bytes.append(
            QByteArray::fromHex(word.size() == 1 ? ('0' + word).toLatin1() : word.toLatin1()));
    }
    return bytes;
}

// Checks the whole command line first, so that a typing error is reported without opening the
// device. Then it connects, listens, sends the one frame and collects for the whole wait.
int runRaw(VerbContext &context)
{
    QString error;
    // The registration asks for at least one word and each accepted word gives at least one byte,
    // so at(0) below has a command code to take.
    const std::optional<QByteArray> bytes = parseHexWords(context.arguments(), &error);
    if (!bytes)
        return context.usageError(error);
    // The first byte is the command code and does not count as payload.
    if (bytes->size() - 1 > MaxPayload)
        return context.usageError(
            QStringLiteral("a frame holds at most %1 payload bytes").arg(MaxPayload));
    int waitMs = 1000;
    if (context.has(QStringLiteral("wait"))) {
        // toInt returns 0 for text that is no number, and 0 is a valid wait, so only ok tells the
        // two apart.
        bool ok = false;
        waitMs = context.value(QStringLiteral("wait")).toInt(&ok);
        if (!ok || waitMs < 0 || waitMs > 600000)
            return context.usageError(QStringLiteral("--wait needs milliseconds from 0 to 600000"));
    }

    CtlDevice *device = context.connect(ReadNeeds::routeTable());
    if (!device)
        return ExitDevice;
    // Splits the bytes into code and payload: "94 01 02 03" becomes command 0x94 with the payload
    // 01 02 03.
    const MatrixRequest request =
        MatrixCommands::plain(uint8_t(bytes->at(0)), bytes->mid(1), RawTimeoutMs);
    QJsonArray received;
    QStringList lines{QStringLiteral("sent      ") + spacedHex(request.frame)};
    QElapsedTimer clock;
    // Connected after the connect, so the frames of its own reads are not listed, and before the
    // send, so that no early answer is missed.
    QObject::connect(device, &CtlDevice::frameDispatched, device, [&](const QByteArray &frame) {
        const qint64 after = clock.elapsed();
        // The module's user name and password stay hidden, as in the debug window's log.
        const QString hex = maskedHex(frame, LinkKind::Serial, TrafficDirection::Received);
        QJsonObject entry{{QStringLiteral("afterMs"), after}, {QStringLiteral("hex"), hex}};
        // A frame that fails the check is still listed with its time and hex, but without code and
        // payload, which could not be read from it reliably.
        if (ControlFrame::isValid(frame)) {
            entry.insert(QStringLiteral("code"), int(ControlFrame::command(frame)));
            // Takes the whole frame with the range of its payload, not the payload alone, so the
            // masking still sees which command it belongs to.
            entry.insert(QStringLiteral("payload"),
                         maskedHex(frame, LinkKind::Serial, TrafficDirection::Received,
                                   PayloadStart, ControlFrame::payload(frame).size()));
        }
        received.append(entry);
        // Ten columns match the width of "sent" and its blanks above, so the hex lines up. The
        // longest wait still fits: "600000 ms" has nine characters.
        lines.append(QStringLiteral("%1 ms").arg(after).leftJustified(10) + hex);
    });
    // Started before the send, so afterMs includes the time the sending takes.
    clock.start();
    // The wait begins only if the send worked; whichever step fails leaves its message in error.
    // Silence is no failure here: received then stays an empty array.
    if (!device->send(request, &error) || !device->waitFor(waitMs, &error))
        return context.deviceError(error);
    const QJsonObject document{{QStringLiteral("sent"), spacedHex(request.frame)},
                               {QStringLiteral("waitMs"), waitMs},
                               {QStringLiteral("received"), received}};
    return context.done(document, lines.join(QLatin1Char('\n')));
}

// Prints from slots only: it connects one to each source of changes, then stays in runUntilStopped
// until a signal calls stop().
int runWatch(VerbContext &context)
{
    CtlDevice *device = context.connect();
    if (!device)
        return ExitDevice;
    Output &out = context.output();
    RoutingModel &routing = device->routing();
    QString error;
    // Installed before the "ready" line, so a script that waits for that line can interrupt at
    // once and still get an orderly end.
    if (!handleTerminationSignals([device] { device->stop(); }, &error))
        return context.deviceError(error);

    out.event({{QStringLiteral("event"), QStringLiteral("ready")},
               {QStringLiteral("outputs"), routing.outputCount()},
               {QStringLiteral("inputs"), routing.inputCount()}},
              QStringLiteral("watching the %1 x %2 matrix; Ctrl+C ends")
                  .arg(routing.outputCount())
                  .arg(routing.inputCount()));
    // Both labels go into one arg call, which replaces them in a single pass; chained calls would
    // treat a "%2" inside a port name as a placeholder. The reported input is turned into an index
    // first, as label expects.
    QObject::connect(&routing, &RoutingModel::routeReported, device, [&](int output, int input) {
        out.event(PortReports::routeEvent(routing, output, input),
                  QStringLiteral("route   output %1 <- input %2")
                      .arg(PortReports::label(routing, output),
                           PortReports::label(routing, routing.inputIndex(input))));
    });
    const BoardStates &boards = device->boards();
    QObject::connect(
        device, &CtlDevice::boardStateChanged, device,
        [&](PortSide side, int port, BoardChange change) {
            const bool input = side == PortSide::Input;
            // Ports count from 0, so with 8 outputs port 7 is the last one printed and a change
            // for port 8 is dropped.
            if (port >= (input ? boards.inputCount() : boards.outputCount()))
                return;
            const QJsonObject event = PortReports::boardEvent(boards, side, port, change);
            const bool timing = change == BoardChange::Timing;
            out.event(event, QStringLiteral("%1  %2 %3: %4 %5")
                                 .arg(timing ? QStringLiteral("signal") : QStringLiteral("board "))
                                 .arg(PortReports::sideWord(input))
                                 .arg(port + 1)
                                 .arg(PortReports::changeWord(change),
                                      event.value("timing").toObject().value("text").toString()));
        });
    const ExtenderState &extender = device->extender();
    // The state as the connect left it is the baseline, so the first event holds only what changed
    // since then.
    QJsonObject lastReading = ExtenderReport::json(extender, ExtenderReport::AllParts);
    QObject::connect(&extender, &ExtenderState::changed, device, [&] {
        const QJsonObject reading = ExtenderReport::json(extender, ExtenderReport::AllParts);
        const QJsonObject changed = ExtenderReport::changes(lastReading, reading);
        // Each reading is compared with the one before it, not with the first: a value going 40,
        // 41, 40 gives two events.
        lastReading = reading;
        if (changed.isEmpty())
            return;
        // The keys have the form "group.field". A value that became empty is null and prints as
        // "-", so its disappearance is visible too.
        QStringList parts;
        for (auto it = changed.begin(); it != changed.end(); ++it)
            parts.append(
                it.key() + QLatin1Char('=') +
                (it.value().isNull() ? QStringLiteral("-") : it.value().toVariant().toString()));
        out.event({{QStringLiteral("event"), QStringLiteral("extender")},
                   {QStringLiteral("fields"), changed}},
                  QStringLiteral("extender ") + parts.join(QLatin1Char(' ')));
    });
    // The slots above run while this call lasts. An ordinary stop leads to ExitDone, a failure to
    // the device error with its message.
    if (!device->runUntilStopped(&error))
        return context.deviceError(error);
    return ExitDone;
}

// The two numbers after the help text are the fewest and the most arguments; -1 sets no upper
// limit, as raw takes any number of HEX words.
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
    {QStringLiteral("raw"),
     QStringLiteral("HEX..."),
     QStringLiteral("send one control frame (code, then payload) and print every frame received"),
     QStringLiteral("The first byte is the command code, the rest its payload, e.g. \"raw 94 01 02 "
                    "03\". The frame goes out with no expectation; every frame received within "
                    "--wait milliseconds is printed."),
     1,
     -1,
     {{QStringLiteral("wait"), QStringLiteral("MS"),
       QStringLiteral("how long to print what arrives (default 1000)")}},
     runRaw},
    {QStringLiteral("watch"),
     QString(),
     QStringLiteral("print route, signal and extender changes as they arrive, until interrupted"),
     QStringLiteral("After a \"ready\" line, every route report, board or signal change and "
                    "extender reading is printed as it arrives (with --json one object a line), "
                    "until SIGINT or SIGTERM."),
     0,
     0,
     {},
     runWatch},
};

} // namespace
