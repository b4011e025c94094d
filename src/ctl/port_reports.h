// The pieces of JSON and text that several verbs print about ports: numbers as users count them,
// names, routes and board states.
#pragma once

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

} // namespace PortReports
