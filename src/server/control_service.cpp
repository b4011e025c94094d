#include "server/control_service.h"

#include "device/device_operation.h"
#include "device/device_session.h"
#include "link/control_frame.h"
#include "link/matrix_commands.h"
#include "routing/port_names.h"
#include "routing/routing_model.h"

#include <QMap>

namespace {

// The device's answer that carries the whole route table: the read after a connect ends with it.
constexpr uint8_t RouteTableCode = 0x11;

QString sideWord(PortSide side)
{
    return side == PortSide::Input ? QStringLiteral("input") : QStringLiteral("output");
}

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}

} // namespace

// One switch request: the multi-route requests go out at once, and the run ends when the device
// has reported every output asked, refused the request, or let the time pass.
class ControlService::SwitchRun final : public DeviceOperation
{
public:
    SwitchRun(DeviceSession &session, RoutingModel &routing, QList<RoutePair> routes)
        : DeviceOperation(session), m_routing(routing), m_routes(std::move(routes))
    {
    }

    const QMap<int, int> &reported() const { return m_reported; }
    const QList<RoutePair> &routes() const { return m_routes; }

protected:
    void begin() override
    {
        connect(&m_routing, &RoutingModel::routeReported, this, [this](int output, int input) {
            for (const RoutePair &route : m_routes) {
                if (route.output == output) {
                    m_reported[output] = input;
                    break;
                }
            }
            if (m_reported.size() == m_routes.size())
                finish(outcome());
        });
        for (qsizetype first = 0; first < m_routes.size(); first += PairsPerRequest) {
            QList<QPair<int, int>> pairs;
            for (const RoutePair &route : m_routes.mid(first, PairsPerRequest))
                pairs.append({route.input, route.output});
            if (!send(MatrixCommands::multiRoutePairs(pairs, SwitchTimeoutMs)))
                return;
        }
        armTimeout(SwitchTimeoutMs,
                   QStringLiteral("the device reported no route in time for output %1")
                       .arg(firstMissing() + 1));
    }

    QString refusalMessage(const DeviceRefusal &refusal) const override
    {
        return refusal.code == RoutingModel::MultiRouteCommand ? refusal.text() : QString();
    }

private:
    int firstMissing() const
    {
        for (const RoutePair &route : m_routes) {
            if (!m_reported.contains(route.output))
                return route.output;
        }
        return m_routes.isEmpty() ? 0 : m_routes.first().output;
    }

    OperationResult outcome() const
    {
        for (const RoutePair &route : m_routes) {
            const int got = m_reported.value(route.output, -1);
            if (got != route.input)
                return OperationResult::refused(
                    QStringLiteral("the device reported output %1 on input %2, not %3")
                        .arg(route.output + 1)
                        .arg(got + 1)
                        .arg(route.input + 1));
        }
        return OperationResult::done();
    }

    RoutingModel &m_routing;
    QList<RoutePair> m_routes;
    QMap<int, int> m_reported;
};

ControlService::ControlService(DeviceSession &session, RoutingModel &routing, QObject *parent)
    : QObject(parent), m_session(session), m_routing(routing)
{
    connect(&session.link(), &DeviceLink::linkStateChanged, this,
            [this](int, bool) { onLinkState(m_session.link().activeTransportConnected()); });
    connect(&session, &DeviceSession::frameDispatched, this, &ControlService::onFrame);
    connect(&routing, &RoutingModel::rebuilt, this, &ControlService::onRebuilt);
    connect(&routing, &RoutingModel::portsChanged, this, &ControlService::onPortsChanged);
    connect(&routing, &RoutingModel::routeReported, this, [this](int output, int input) {
        if (m_present)
            emit routeChanged(output, input);
    });
    connect(&routing, &RoutingModel::nameChanged, this, [this](int index) {
        if (!m_routing.isValidIndex(index))
            return;
        const PortRecord &port = m_routing.port(index);
        emit nameChanged(port.isInput ? PortSide::Input : PortSide::Output, port.number, port.name);
    });
    m_linkUp = session.link().activeTransportConnected();
    onPortsChanged();
}

ControlService::~ControlService() = default;

void ControlService::setHooks(Hooks hooks)
{
    m_hooks = std::move(hooks);
}

int ControlService::outputCount() const
{
    return m_routing.outputCount();
}

int ControlService::inputCount() const
{
    return m_routing.inputCount();
}

int ControlService::routeOf(int output) const
{
    if (output < 0 || output >= outputCount())
        return -1;
    const int input = m_routing.port(m_routing.outputIndex(output)).currentInput;
    return input < inputCount() ? input : -1;
}

QString ControlService::name(PortSide side, int port) const
{
    const int count = side == PortSide::Input ? inputCount() : outputCount();
    if (port < 0 || port >= count)
        return {};
    return m_routing
        .port(side == PortSide::Input ? m_routing.inputIndex(port) : m_routing.outputIndex(port))
        .name;
}

bool ControlService::signalPresent(PortSide side, int port) const
{
    const int count = side == PortSide::Input ? inputCount() : outputCount();
    if (port < 0 || port >= count)
        return false;
    return m_routing
        .port(side == PortSide::Input ? m_routing.inputIndex(port) : m_routing.outputIndex(port))
        .signalPresent;
}

QString ControlService::lockHolder(int output) const
{
    return m_locks.value(output);
}

QString ControlService::lockedText(int output, const QString &holder)
{
    return QStringLiteral("Output %1 is locked by %2").arg(output + 1).arg(holder);
}

QList<int> ControlService::expandGroups(const QList<RoutePair> &routes,
                                        QList<RoutePair> *expanded) const
{
    // Each output once, the last pair naming it winning, as a panel that sends two lines for one
    // output means the second; the outputs that lie in a stitched group are returned.
    QList<int> stitched;
    QMap<int, int> inputOf;
    QList<int> order;
    const auto add = [&](int output, int input) {
        if (!inputOf.contains(output))
            order.append(output);
        inputOf[output] = input;
    };
    for (const RoutePair &route : routes) {
        const QList<int> group = m_hooks.wallGroup ? m_hooks.wallGroup(route.output) : QList<int>{};
        if (group.isEmpty()) {
            add(route.output, route.input);
            continue;
        }
        stitched.append(route.output);
        add(route.output, route.input);
        for (int member : group)
            add(member, route.input);
    }
    expanded->clear();
    for (int output : order)
        expanded->append({output, inputOf.value(output)});
    return stitched;
}

OperationResult ControlService::checkRoutes(const QList<RoutePair> &routes, const QString &clientId,
                                            WallRule wallRule) const
{
    if (!m_present)
        return OperationResult::notConnected(QStringLiteral("the device is not connected"));
    if (routes.isEmpty())
        return OperationResult::invalid(QStringLiteral("no route asked"));
    for (const RoutePair &route : routes) {
        if (route.output < 0 || route.output >= outputCount())
            return OperationResult::invalid(QStringLiteral("the device has %1 outputs, not %2")
                                                .arg(outputCount())
                                                .arg(route.output + 1));
        if (route.input < 0 || route.input >= inputCount())
            return OperationResult::invalid(QStringLiteral("the device has %1 inputs, not %2")
                                                .arg(inputCount())
                                                .arg(route.input + 1));
    }
    QList<RoutePair> expanded;
    const QList<int> stitched = expandGroups(routes, &expanded);
    if (!stitched.isEmpty() && wallRule == WallRule::Refuse)
        return OperationResult::refused(
            m_hooks.wallRefusalText.isEmpty()
                ? QStringLiteral("output %1 is part of a video wall").arg(stitched.first() + 1)
                : m_hooks.wallRefusalText);
    for (const RoutePair &route : expanded) {
        const QString holder = lockHolder(route.output);
        if (!holder.isEmpty() && holder != clientId)
            return OperationResult::refused(lockedText(route.output, holder));
    }
    return OperationResult::done();
}

void ControlService::switchRoutes(const QList<RoutePair> &routes, const QString &clientId,
                                  WallRule wallRule, SwitchCompletion completion)
{
    const OperationResult check = checkRoutes(routes, clientId, wallRule);
    if (!check.succeeded()) {
        if (completion)
            completion(check, {});
        return;
    }
    QList<RoutePair> expanded;
    expandGroups(routes, &expanded);
    auto *run = new SwitchRun(m_session, m_routing, expanded);
    connect(run, &DeviceOperation::finished, this,
            [run, completion = std::move(completion)](const OperationResult &result) {
                QList<RoutePair> reported;
                for (const RoutePair &route : run->routes()) {
                    if (run->reported().contains(route.output))
                        reported.append({route.output, run->reported().value(route.output)});
                }
                if (completion)
                    completion(result, reported);
                run->deleteLater();
            });
    run->start();
}

OperationResult ControlService::checkName(PortSide side, int port, const QString &name) const
{
    const int count = side == PortSide::Input ? inputCount() : outputCount();
    if (port < 0 || port >= count)
        return OperationResult::invalid(QStringLiteral("the device has %1 %2s, not %3")
                                            .arg(count)
                                            .arg(sideWord(side))
                                            .arg(port + 1));
    if (hasControlCharacter(name))
        return OperationResult::invalid(QStringLiteral("a name may not hold control characters"));
    return OperationResult::done();
}

OperationResult ControlService::setName(PortSide side, int port, const QString &name,
                                        const QString &)
{
    if (const OperationResult check = checkName(side, port, name); !check.succeeded())
        return check;
    m_routing.setName(side == PortSide::Input ? m_routing.inputIndex(port)
                                              : m_routing.outputIndex(port),
                      clampPortName(name));
    QString error;
    if (m_hooks.saveNames && !m_hooks.saveNames(&error))
        return OperationResult::refused(error);
    return OperationResult::done();
}

OperationResult ControlService::checkLock(int output, const QString &clientId) const
{
    if (output < 0 || output >= outputCount())
        return OperationResult::invalid(
            QStringLiteral("the device has %1 outputs, not %2").arg(outputCount()).arg(output + 1));
    const QString holder = lockHolder(output);
    if (!holder.isEmpty() && holder != clientId)
        return OperationResult::refused(lockedText(output, holder));
    return OperationResult::done();
}

OperationResult ControlService::checkUnlock(int output, const QString &clientId) const
{
    return checkLock(output, clientId);
}

OperationResult ControlService::checkForce(int output, bool mayForce) const
{
    if (output < 0 || output >= outputCount())
        return OperationResult::invalid(
            QStringLiteral("the device has %1 outputs, not %2").arg(outputCount()).arg(output + 1));
    if (!mayForce)
        return OperationResult::refused(QStringLiteral(
            "a lock can be forced only from this PC or a network allowed to change routes"));
    return OperationResult::done();
}

OperationResult ControlService::lock(int output, const QString &clientId)
{
    if (const OperationResult check = checkLock(output, clientId); !check.succeeded())
        return check;
    if (clientId.isEmpty())
        return OperationResult::invalid(QStringLiteral("a lock needs a client id"));
    if (m_locks.value(output) != clientId) {
        m_locks[output] = clientId;
        emit lockChanged(output, clientId);
    }
    return OperationResult::done();
}

OperationResult ControlService::unlock(int output, const QString &clientId)
{
    if (const OperationResult check = checkUnlock(output, clientId); !check.succeeded())
        return check;
    if (m_locks.remove(output) > 0)
        emit lockChanged(output, QString());
    return OperationResult::done();
}

OperationResult ControlService::force(int output, const QString &, bool mayForce)
{
    if (const OperationResult check = checkForce(output, mayForce); !check.succeeded())
        return check;
    if (m_locks.remove(output) > 0)
        emit lockChanged(output, QString());
    return OperationResult::done();
}

void ControlService::releaseLocks(const QString &clientId)
{
    const QMap<int, QString> held = m_locks;
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (it.value() == clientId) {
            m_locks.remove(it.key());
            emit lockChanged(it.key(), QString());
        }
    }
}

void ControlService::noteBoardChange(PortSide side, int port, BoardChange change)
{
    emit boardChanged(side, port, change);
}

void ControlService::onLinkState(bool connected)
{
    if (connected == m_linkUp)
        return;
    m_linkUp = connected;
    if (!connected) {
        m_routeTableRead = false;
        setPresent(false);
    }
}

void ControlService::onFrame(const QByteArray &frame)
{
    if (!ControlFrame::isValid(frame) || ControlFrame::command(frame) != RouteTableCode)
        return;
    // A frame came, so the link is up, whatever order the link's own news arrives in.
    m_linkUp = true;
    m_routeTableRead = true;
    setPresent(true);
}

void ControlService::onRebuilt()
{
    // A new size: the routes are gone until the route table is read again, and the clients get
    // the whole dump once it is.
    m_routeTableRead = false;
    m_present = false;
    const QMap<int, QString> held = m_locks;
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (it.key() >= outputCount())
            m_locks.remove(it.key());
    }
    m_signals.assign(size_t(m_routing.portCount()), false);
    onPortsChanged();
}

void ControlService::onPortsChanged()
{
    const int count = m_routing.portCount();
    if (int(m_signals.size()) != count)
        m_signals.assign(size_t(count), false);
    for (int index = 0; index < count; ++index) {
        const PortRecord &port = m_routing.port(index);
        if (m_signals[size_t(index)] == port.signalPresent)
            continue;
        m_signals[size_t(index)] = port.signalPresent;
        if (m_present)
            emit signalChanged(port.isInput ? PortSide::Input : PortSide::Output, port.number,
                               port.signalPresent);
    }
}

void ControlService::setPresent(bool present)
{
    if (present && !m_routeTableRead)
        return;
    if (present == m_present && !present)
        return;
    const bool wasPresent = m_present;
    m_present = present;
    // A route table read again while present (a second read-all) changes nothing for clients.
    if (present && wasPresent)
        return;
    emit connectionChanged(present, outputCount(), inputCount());
}
