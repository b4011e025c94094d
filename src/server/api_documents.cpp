// The HTTP API's documents and events.
#include "server/api_documents.h"

#include "device/board_states.h"
#include "routing/port_reports.h"
#include "routing/routing_model.h"

#include <QJsonArray>

namespace ApiDocuments {

namespace {

QJsonValue holderValue(const QString &holder)
{
    // An unlocked output keeps its field in the JSON, with null in it, so that clients need not
    // tell a missing field from a free output.
    return holder.isEmpty() ? QJsonValue() : QJsonValue(holder);
}

int recordIndex(const RoutingModel &routing, PortSide side, int port)
{
    // The model numbers the records of both sides in one index, so a port counted within its side
    // must be converted before its record is asked for.
    return side == PortSide::Input ? routing.inputIndex(port) : routing.outputIndex(port);
}

} // namespace

QJsonObject state(const ControlService &service, const RoutingModel &routing,
                  const BoardStates &boards)
{
    // The routes and the outputs are filled in one pass, and each route takes its input from the
    // port object just built, so the two lists agree within a document.
    QJsonArray routes;
    QJsonArray outputs;
    for (int output = 0; output < routing.outputCount(); ++output) {
        // The port object comes from the shared report code, and the fields only the server knows
        // are added to it. "signal" is filled in only when the report has none, so a value the
        // report gave is kept.
        QJsonObject port = PortReports::outputPortJson(routing, boards, output);
        if (!port.contains(QStringLiteral("signal")))
            port.insert(QStringLiteral("signal"), service.signalPresent(PortSide::Output, output));
        port.insert(QStringLiteral("lock"), holderValue(service.lockHolder(output)));
        port.insert(QStringLiteral("wall"), service.outputInWall(output));
        routes.append(QJsonObject{{QStringLiteral("output"), output + 1},
                                  {QStringLiteral("input"), port.value(QStringLiteral("input"))}});
        outputs.append(port);
    }
    QJsonArray inputs;
    for (int input = 0; input < routing.inputCount(); ++input) {
        QJsonObject port = PortReports::inputPortJson(routing, boards, input);
        if (!port.contains(QStringLiteral("signal")))
            port.insert(QStringLiteral("signal"), service.signalPresent(PortSide::Input, input));
        inputs.append(port);
    }
    QJsonArray locks;
    // The keys count from 0, so key 4 goes out as output 5. This list holds the locks alone, while
    // "lock" in the outputs also shows the free ones as null.
    for (auto it = service.locks().begin(); it != service.locks().end(); ++it)
        locks.append(QJsonObject{{QStringLiteral("output"), it.key() + 1},
                                 {QStringLiteral("holder"), it.value()}});
    return {
        {QStringLiteral("connection"),
         QJsonObject{{QStringLiteral("present"), service.devicePresent()}}},
        {QStringLiteral("matrix"), QJsonObject{{QStringLiteral("outputs"), routing.outputCount()},
                                               {QStringLiteral("inputs"), routing.inputCount()}}},
        {QStringLiteral("routes"), routes},
        {QStringLiteral("outputs"), outputs},
        {QStringLiteral("inputs"), inputs},
        {QStringLiteral("locks"), locks}};
}

QJsonObject reportedRoutes(const RoutingModel &routing, const QList<RoutePair> &reported)
{
    // The pairs keep the order they were given in, and an empty list gives an empty "routes" array
    // rather than no field.
    QJsonArray routes;
    for (const RoutePair &route : reported)
        routes.append(PortReports::routeJson(routing, route.output, route.input));
    return {{QStringLiteral("routes"), routes}};
}

QJsonObject portName(const RoutingModel &routing, PortSide side, int port)
{
    // The name fields do not tell an input from an output of the same number, so the side is added
    // to them.
    QJsonObject name = PortReports::nameJson(routing, recordIndex(routing, side, port));
    name.insert(QStringLiteral("side"), PortReports::sideWord(side == PortSide::Input));
    return name;
}

QJsonObject lock(const ControlService &service, int output)
{
    // The holder is read once and both fields come from it, so "locked" cannot contradict
    // "holder".
    const QString holder = service.lockHolder(output);
    return {{QStringLiteral("output"), output + 1},
            {QStringLiteral("locked"), !holder.isEmpty()},
            {QStringLiteral("holder"), holderValue(holder)}};
}

QJsonObject readyEvent(const QString &clientId, const QJsonObject &state)
{
    // The state is nested under its own key, so its fields cannot collide with "event" or
    // "clientId".
    return {{QStringLiteral("event"), QStringLiteral("ready")},
            {QStringLiteral("clientId"), clientId},
            {QStringLiteral("state"), state}};
}

QJsonObject nameEvent(const RoutingModel &routing, PortSide side, int port)
{
    // The event is the answer of PUT /names with "event" added, so a client can read both with the
    // same code. The name is taken from the model at the time of the call, so the model must
    // already hold the new one.
    QJsonObject event = portName(routing, side, port);
    event.insert(QStringLiteral("event"), QStringLiteral("name"));
    return event;
}

QJsonObject lockEvent(const ControlService &service, int output)
{
    // The lock is read from the service now, not passed in. ControlService changes its table
    // before it emits lockChanged, so an event built in a slot called directly shows the new
    // holder, or null after an unlock.
    QJsonObject event = lock(service, output);
    event.insert(QStringLiteral("event"), QStringLiteral("lock"));
    return event;
}

QJsonObject connectionEvent(bool present, int outputs, int inputs)
{
    // The sizes are the caller's, as ControlService::connectionChanged carries them, so this event
    // needs no access to the model.
    return {{QStringLiteral("event"), QStringLiteral("connection")},
            {QStringLiteral("present"), present},
            {QStringLiteral("outputs"), outputs},
            {QStringLiteral("inputs"), inputs}};
}

QJsonObject error(const QString &text)
{
    return {{QStringLiteral("error"), text}};
}

} // namespace ApiDocuments
