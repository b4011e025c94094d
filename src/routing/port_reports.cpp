// Shared JSON and text for ports, routes and board states.
#include "routing/port_reports.h"

#include "device/board_states.h"
#include "routing/routing_model.h"

namespace PortReports {

namespace {

// The progressive number becomes a plain true or false in the JSON, while the text is built from
// the raw number. Zeros pass through as they are; nothing here turns into null.
QJsonObject timingJson(int width, int height, int progressive, int rate)
{
    return {{QStringLiteral("width"), width},
            {QStringLiteral("height"), height},
            {QStringLiteral("progressive"), progressive != 0},
            {QStringLiteral("rate"), rate},
            {QStringLiteral("text"), BoardFormats::timingText(width, height, progressive, rate)}};
}

} // namespace

// Zero is a real value and stays a number; a negative one becomes null, so a reader can tell "not
// reported" from code 0.
QJsonValue known(int value)
{
    return value < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(value);
}

QString sideWord(bool isInput)
{
    return isInput ? QStringLiteral("input") : QStringLiteral("output");
}

// The number comes from the record and not from the index, because inputs follow the outputs in
// the records. With 16 outputs, index 16 is the first input and is reported as number 1.
QJsonObject nameJson(const RoutingModel &routing, int index)
{
    const PortRecord &port = routing.port(index);
    return {{QStringLiteral("number"), port.number + 1},
            {QStringLiteral("name"), port.name},
            {QStringLiteral("customName"), routing.hasCustomName(index)}};
}

// Both ports count from 0 within their own side. The output serves directly as a record index
// since outputs come first in the model; the input has to go through inputIndex().
QJsonObject routeJson(const RoutingModel &routing, int output, int input)
{
    QJsonObject route{{QStringLiteral("output"), output + 1},
                      {QStringLiteral("outputName"), routing.port(output).name}};
    // An input the matrix lacks is treated like one not reported: with 16 inputs, 15 gives number
    // 16, while -1 and 16 both give null. The test also guards the record lookup for inputName
    // below.
    const bool reported = input >= 0 && input < routing.inputCount();
    route.insert(QStringLiteral("input"), reported ? QJsonValue(input + 1) : QJsonValue());
    route.insert(QStringLiteral("inputName"),
                 reported ? QJsonValue(routing.port(routing.inputIndex(input)).name)
                          : QJsonValue());
    return route;
}

QString label(const RoutingModel &routing, int index)
{
    const PortRecord &port = routing.port(index);
    QString text = QString::number(port.number + 1);
    // A default label would only repeat the number in other words, so it is left out.
    if (routing.hasCustomName(index))
        text += QStringLiteral(" (") + port.name + QLatin1Char(')');
    return text;
}

// The board is looked up without a range check, so the caller makes sure that input is below
// inputCount().
QJsonObject inputBoardJson(const BoardStates &boards, int input)
{
    const InputBoardState &board = boards.input(input);
    // Stays null for a selection other than 0 or 1, so an unreported or unfamiliar value is not
    // passed off as "auto".
    QJsonValue audio;
    if (board.audioSelect == 0)
        audio = QStringLiteral("auto");
    else if (board.audioSelect == 1)
        audio = QStringLiteral("external");
    // The type and its name become null together while the type is unknown, so a leftover type
    // number is not mistaken for a reported one.
    return {{QStringLiteral("type"), board.typeKnown ? QJsonValue(board.type) : QJsonValue()},
            {QStringLiteral("typeName"),
             board.typeKnown ? QJsonValue(BoardType::name(board.type)) : QJsonValue()},
            {QStringLiteral("secondType"), board.secondType},
            {QStringLiteral("formatCode"), known(board.formatCode)},
            {QStringLiteral("formatIndex"), known(board.formatIndex)},
            {QStringLiteral("formatKnown"), board.formatKnown},
            {QStringLiteral("audioSelect"), audio},
            {QStringLiteral("signal"), board.signalPresent},
            {QStringLiteral("timing"),
             timingJson(board.width, board.height, board.progressive, board.rate)}};
}

// The counterpart of inputBoardJson() for outputs, with the same null rules and the same need for
// a port within range. The variant is written as a number, or null until it is known.
QJsonObject outputBoardJson(const BoardStates &boards, int output)
{
    const OutputBoardState &board = boards.output(output);
    return {{QStringLiteral("type"), board.typeKnown ? QJsonValue(board.type) : QJsonValue()},
            {QStringLiteral("typeName"),
             board.typeKnown ? QJsonValue(BoardType::name(board.type)) : QJsonValue()},
            {QStringLiteral("feedType"), board.feedType},
            {QStringLiteral("outputFormat"), known(board.outputFormat)},
            {QStringLiteral("feedFormatCode"), known(board.feedFormatCode)},
            {QStringLiteral("feedFormatIndex"), known(board.feedFormatIndex)},
            {QStringLiteral("formatKnown"), board.formatKnown},
            {QStringLiteral("variant"),
             board.variantKnown ? QJsonValue(int(board.variant)) : QJsonValue()},
            {QStringLiteral("signal"), board.signalPresent},
            {QStringLiteral("timing"),
             timingJson(board.width, board.height, board.progressive, board.rate)}};
}

namespace {

// A key present in both objects takes the value from fields. The name and board objects joined
// here share no key, so nothing is lost.
void insertAll(QJsonObject &into, const QJsonObject &fields)
{
    for (auto it = fields.begin(); it != fields.end(); ++it)
        into.insert(it.key(), it.value());
}

} // namespace

// The input is picked out of routeJson() so that the rule for null is the same here as in route
// events.
QJsonObject outputPortJson(const RoutingModel &routing, const BoardStates &boards, int output)
{
    QJsonObject port = nameJson(routing, output);
    port.insert(QStringLiteral("input"),
                routeJson(routing, output, routing.port(output).currentInput).value("input"));
    // The matrix can have more ports than there are board states; such a port is still listed,
    // with its name and route but no board fields.
    if (output < boards.outputCount())
        insertAll(port, outputBoardJson(boards, output));
    return port;
}

QJsonObject inputPortJson(const RoutingModel &routing, const BoardStates &boards, int input)
{
    // The name needs the record index, while the board states below are addressed by the input's
    // own number.
    QJsonObject port = nameJson(routing, routing.inputIndex(input));
    if (input < boards.inputCount())
        insertAll(port, inputBoardJson(boards, input));
    return port;
}

QString changeWord(BoardChange change)
{
    // Without a default case a compiler can warn when a new BoardChange lacks its word. The empty
    // string after the switch covers a value outside the enumeration.
    switch (change) {
    case BoardChange::Type:
        return QStringLiteral("type");
    case BoardChange::SecondType:
        return QStringLiteral("secondType");
    case BoardChange::Format:
        return QStringLiteral("format");
    case BoardChange::FeedFormat:
        return QStringLiteral("feedFormat");
    case BoardChange::Timing:
        return QStringLiteral("timing");
    case BoardChange::Variant:
        return QStringLiteral("variant");
    case BoardChange::Audio:
        return QStringLiteral("audio");
    }
    return {};
}

QJsonObject routeEvent(const RoutingModel &routing, int output, int input)
{
    QJsonObject event = routeJson(routing, output, input);
    event.insert(QStringLiteral("event"), QStringLiteral("route"));
    return event;
}

// Adds the event's own keys to the full board state, so a watcher needs no second request. A
// timing change of input 2 gives event "signal", side "input", number 3 and change "timing"; a
// format change there differs in having event "board" and change "format".
QJsonObject boardEvent(const BoardStates &boards, PortSide side, int port, BoardChange change)
{
    const bool input = side == PortSide::Input;
    QJsonObject event = input ? inputBoardJson(boards, port) : outputBoardJson(boards, port);
    event.insert(QStringLiteral("event"), change == BoardChange::Timing ? QStringLiteral("signal")
                                                                        : QStringLiteral("board"));
    event.insert(QStringLiteral("side"), sideWord(input));
    event.insert(QStringLiteral("number"), port + 1);
    event.insert(QStringLiteral("change"), changeWord(change));
    return event;
}

} // namespace PortReports
