// The pieces of JSON and text that qelvo-ctl's verbs and the control server report about ports:
// numbers as users count them, names, routes, board states and the events of a watch.
#pragma once

#include "device/dispatch_targets.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

class BoardStates;
class RoutingModel;

namespace PortReports {

// A value that the device has not reported yet (-1) is null.
QJsonValue known(int value);
// "output" or "input".
QString sideWord(bool isInput);

// {"number", "name", "customName"} of a port (index into the routing model's records).
QJsonObject nameJson(const RoutingModel &routing, int index);
// {"output", "outputName", "input", "inputName"}: an output and the input the device reported
// for it (input null until reported).
QJsonObject routeJson(const RoutingModel &routing, int output, int input);
// The port's name for text output: "3 (Camera)", or "3" when it has no custom name.
QString label(const RoutingModel &routing, int index);

// Board state of one port as JSON, the timing included.
QJsonObject inputBoardJson(const BoardStates &boards, int input);
QJsonObject outputBoardJson(const BoardStates &boards, int output);

// One port as qelvo-ctl status lists it: its name, the board state's fields (none for a port
// beyond the board states) and, for an output, the input the device reported ("input").
QJsonObject outputPortJson(const RoutingModel &routing, const BoardStates &boards, int output);
QJsonObject inputPortJson(const RoutingModel &routing, const BoardStates &boards, int input);

// The word of a board change in events: "type", "secondType", "format", "feedFormat", "timing",
// "variant" or "audio".
QString changeWord(BoardChange change);

// The events of a watch, as qelvo-ctl --json watch prints them and the control server sends them.
// {"event": "route", "output", "outputName", "input", "inputName"}
QJsonObject routeEvent(const RoutingModel &routing, int output, int input);
// {"event": "signal" for a timing change, else "board", "side", "number", "change", and the
// port's board state}. The port must be within the board states.
QJsonObject boardEvent(const BoardStates &boards, PortSide side, int port, BoardChange change);

} // namespace PortReports
