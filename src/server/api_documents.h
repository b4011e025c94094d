// The JSON documents of the HTTP API and its WebSocket events, built from the control service,
// the routing model and the board states. Ports are counted from 1 and fields are named as in
// qelvo-ctl's JSON (status, watch).
#pragma once

#include "server/control_service.h"

#include <QJsonObject>
#include <QList>
#include <QString>

class BoardStates;
class RoutingModel;

namespace ApiDocuments {

// GET /api/v1/state: {"connection": {"present"}, "matrix": {"outputs", "inputs"},
// "routes": [{"output", "input"}], "outputs": [port with "input", "lock" and "wall"], "inputs":
// [port], "locks": [{"output", "holder"}]}. A port is qelvo-ctl status's: number, name, customName,
// the board state's fields and "signal".
QJsonObject state(const ControlService &service, const RoutingModel &routing,
                  const BoardStates &boards);

// The answer of POST /api/v1/routes: {"routes": [route as qelvo-ctl reports it]}.
QJsonObject reportedRoutes(const RoutingModel &routing, const QList<RoutePair> &reported);
// {"side", "number", "name", "customName"}: a port's name, the answer of PUT /names.
QJsonObject portName(const RoutingModel &routing, PortSide side, int port);
// {"output", "locked", "holder"}: an output's lock, the answer of PUT /locks.
QJsonObject lock(const ControlService &service, int output);

// The events: the first of every WebSocket, and those the route and board events of qelvo-ctl's
// watch do not cover. Each has "event" naming it.
QJsonObject readyEvent(const QString &clientId, const QJsonObject &state);
QJsonObject nameEvent(const RoutingModel &routing, PortSide side, int port);
QJsonObject lockEvent(const ControlService &service, int output);
QJsonObject connectionEvent(bool present, int outputs, int inputs);

// {"error": text}, the body of every refusal.
QJsonObject error(const QString &text);

} // namespace ApiDocuments
