// Shared JSON and text for ports, routes and board states.
#include "ctl/port_reports.h"

#include "device/board_states.h"
#include "routing/routing_model.h"

namespace PortReports {

namespace {

// Turns routing and board state into the JSON objects and short labels that verbs print. The
// functions only read the models passed to them and keep no state, so they can be called in any
// order. Ports are counted from 0 inside the program and from 1 in what is printed, and the shift
// happens here. Values the device has not reported become JSON null, so that the keys of an object
// stay the same whether or not a value is known.
QJsonObject timingJson(int width, int height, int progressive, int rate)
{
    // The flag is reduced to true or false for JSON, while timingText receives the number
    // unchanged.
    return {{QStringLiteral("width"), width},
            {QStringLiteral("height"), height},
            {QStringLiteral("progressive"), progressive != 0},
            {QStringLiteral("rate"), rate},
            {QStringLiteral("text"), BoardFormats::timingText(width, height, progressive, rate)}};
}

} // namespace

QJsonValue known(int value)
{
    // Any negative value becomes null, not just -1; 0 is a real value and stays a number.
    return value < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(value);
}

QString sideWord(bool isInput)
{
    return isInput ? QStringLiteral("input") : QStringLiteral("output");
}

QJsonObject nameJson(const RoutingModel &routing, int index)
{
    const PortRecord &port = routing.port(index);
    return {{QStringLiteral("number"), port.number + 1},
            {QStringLiteral("name"), port.name},
            {QStringLiteral("customName"), routing.hasCustomName(index)}};
}

QJsonObject routeJson(const RoutingModel &routing, int output, int input)
{
    QJsonObject route{{QStringLiteral("output"), output + 1},
                      {QStringLiteral("outputName"), routing.port(output).name}};
    // An input outside the matrix is treated like one not reported: with 16 inputs, 0 to 15 pass,
    // while -1 and 16 give null for both the number and the name.
    const bool reported = input >= 0 && input < routing.inputCount();
    route.insert(QStringLiteral("input"), reported ? QJsonValue(input + 1) : QJsonValue());
    // The output number is used directly as a record index, but an input must first go through
    // inputIndex. The conditional keeps that lookup from running with an input out of range.
    route.insert(QStringLiteral("inputName"),
                 reported ? QJsonValue(routing.port(routing.inputIndex(input)).name)
                          : QJsonValue());
    return route;
}

QString label(const RoutingModel &routing, int index)
{
    // The index selects a record among inputs and outputs alike, while port.number is the position
    // that gets printed, so number 2 shows as "3".
    const PortRecord &port = routing.port(index);
    QString text = QString::number(port.number + 1);
    if (routing.hasCustomName(index))
        text += QStringLiteral(" (") + port.name + QLatin1Char(')');
    return text;
}

QJsonObject inputBoardJson(const BoardStates &boards, int input)
{
    const InputBoardState &board = boards.input(input);
    // Stays null unless the selection is 0 or 1, so any other code is shown as unknown and not as
    // one of the two words.
    QJsonValue audio;
    if (board.audioSelect == 0)
        audio = QStringLiteral("auto");
    else if (board.audioSelect == 1)
        audio = QStringLiteral("external");
    // The type is guarded by its own typeKnown flag and not by a negative value, so it does not go
    // through known().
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

QJsonObject outputBoardJson(const BoardStates &boards, int output)
{
    const OutputBoardState &board = boards.output(output);
    // Both type and variant depend on separate flags; without them the stored number would look
    // like a reported one.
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

} // namespace PortReports
