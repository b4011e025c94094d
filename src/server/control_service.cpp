/*
 * Checks and carries out what clients ask of the matrix (routes, names and output locks) and turns
 * news from the device and the model into signals for them. Each change first goes through a check
 * that alters nothing, and ports count from 0 except in messages. The device counts as present
 * only once a route table frame has arrived; losing the link or rebuilding the model ends that
 * until the next such frame. Routes are switched by an operation that reports later through a
 * completion, while names and locks are settled before the call returns. Locks live in memory only
 * and outlast a lost link.
 */
#include "server/control_service.h"

#include "base/text_tables.h"
#include "device/device_session.h"
#include "link/control_frame.h"
#include "routing/port_names.h"
#include "routing/port_rename.h"
#include "routing/routing_model.h"
#include "wall/wall_model.h"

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
        // Tabs and line feeds are in the control category. The Unicode line and paragraph
        // separators have categories of their own, so they are named here to keep a name on one
        // line.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}

} // namespace

ControlService::ControlService(DeviceSession &session, RoutingModel &routing, QObject *parent)
    : QObject(parent), m_session(session), m_routing(routing)
{
    // The signal's arguments are ignored and the active transport is asked instead, so news of
    // another transport does not count as a change.
    connect(&session.link(), &DeviceLink::linkStateChanged, this,
            [this](int, bool) { onLinkState(m_session.link().activeTransportConnected()); });
    connect(&session, &DeviceSession::frameDispatched, this, &ControlService::onFrame);
    connect(&routing, &RoutingModel::rebuilt, this, &ControlService::onRebuilt);
    connect(&routing, &RoutingModel::portsChanged, this, &ControlService::onPortsChanged);
    // Routes reported before the device is present are part of filling the table and are not
    // passed on one by one.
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
    // The link may already be up, so its state is taken now instead of waiting for a change. The
    // call below brings the signal flags in step with the model; nobody can be connected to this
    // object yet, so no one hears it.
    m_linkUp = session.link().activeTransportConnected();
    onPortsChanged();
}

ControlService::~ControlService() = default;

void ControlService::setHooks(Hooks hooks)
{
    // The whole set is replaced. Without a wall in it, no output counts as part of a video wall.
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
    // The model may hold an input number beyond the matrix. With 8 inputs, a stored 8 is returned
    // as -1, the same answer as for an output that does not exist.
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
    // Read from the model itself; m_signals only remembers the last known value, to find changes.
    return m_routing
        .port(side == PortSide::Input ? m_routing.inputIndex(port) : m_routing.outputIndex(port))
        .signalPresent;
}

QString ControlService::lockHolder(int output) const
{
    // An empty text means unlocked. lock() refuses an empty client id, so that meaning stays
    // unambiguous.
    return m_locks.value(output);
}

QString ControlService::lockedText(int output, const QString &holder)
{
    return QStringLiteral("Output %1 is locked by %2").arg(output + 1).arg(holder);
}

RoutePairs ControlService::lastPerOutput(const RoutePairs &routes)
{
    // A panel that sends two lines for one output means the second.
    RoutePairs kept;
    // The output keeps its first place and takes its last input: 1 to 2, 3 to 4, 1 to 5 becomes 1
    // to 5, 3 to 4.
    for (const RoutePair &route : routes) {
        bool replaced = false;
        for (RoutePair &earlier : kept) {
            if (earlier.output == route.output) {
                earlier.input = route.input;
                replaced = true;
            }
        }
        if (!replaced)
            kept.append(route);
    }
    return kept;
}

bool ControlService::outputInWall(int output) const
{
    return m_hooks.wall && !m_hooks.wall->groupsFedBy(output).isEmpty();
}

OperationResult ControlService::checkRoutes(const QList<RoutePair> &routes, const QString &clientId,
                                            WallRule wallRule) const
{
    // The tests run from the general to the particular and the first failure is the answer.
    // Nothing is switched here, so a refusal leaves the routes as they were.
    if (!m_present)
        return OperationResult::notConnected(QStringLiteral("the device is not connected"));
    if (routes.isEmpty())
        return OperationResult::invalid(QStringLiteral("no route asked"));
    // The ranges of the whole list are checked before any wall or lock, so a bad number in the
    // last route is reported ahead of a lock on the first.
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
    for (const RoutePair &route : routes) {
        const QList<int> groups =
            m_hooks.wall ? m_hooks.wall->groupsFedBy(route.output) : QList<int>();
        if (!groups.isEmpty() && wallRule == WallRule::Refuse)
            return OperationResult::refused(
                uiText("NAMESPACE_TVWALL::Notification_PortUsedInTVWall"));
        // A group switches whole, so a lock on any screen of it holds the request.
        QList<int> touched{route.output};
        // groups can hold something only when there is a wall, so the wall is not dereferenced
        // when it is null. If output 2 feeds a group whose screens are on outputs 0 to 3, touched
        // becomes 2, 0, 1, 2, 3; the repeated output only costs a second lookup.
        for (const WallScreen &screen :
             groups.isEmpty() ? std::vector<WallScreen>() : m_hooks.wall->screens()) {
            // Only screens that take part in one of these groups count: a screen left out of its
            // group does not bring its lock into the request.
            if (screen.stitched && screen.groupValid && !screen.excluded &&
                groups.contains(screen.anchorIndex))
                touched.append(screen.output);
        }
        for (int output : touched) {
            const QString holder = lockHolder(output);
            // A client's own lock does not stop it. One without an id can pass only where no
            // touched output is locked.
            if (!holder.isEmpty() && holder != clientId)
                return OperationResult::refused(lockedText(output, holder));
        }
    }
    return OperationResult::done();
}

void ControlService::switchRoutes(const QList<RoutePair> &routes, const QString &clientId,
                                  WallRule wallRule, SwitchCompletion completion)
{
    const OperationResult check = checkRoutes(routes, clientId, wallRule);
    // A refusal calls the completion before this method returns, with no reported routes, so a
    // caller must be ready for it at once.
    if (!check.succeeded()) {
        if (completion)
            completion(check, {});
        return;
    }
    // Duplicates are merged only after the check, so a pair that a later one overrides must be
    // valid as well.
    auto *operation = new SwitchRoutesOperation(m_session, m_routing, m_hooks.wall,
                                                lastPerOutput(routes), wallRule);
    // Connected before start(), so that an operation which finishes at once is still heard.
    connect(operation, &DeviceOperation::finished, this,
            [operation, completion = std::move(completion)](const OperationResult &result) {
                if (completion)
                    completion(result, operation->reported());
                // Deleted later because this runs inside the operation's own signal, and only
                // after the completion has been given its reported routes.
                operation->deleteLater();
            });
    operation->start();
}

OperationResult ControlService::checkName(PortSide side, int port, const QString &name) const
{
    const int count = side == PortSide::Input ? inputCount() : outputCount();
    if (port < 0 || port >= count)
        return OperationResult::invalid(QStringLiteral("the device has %1 %2s, not %3")
                                            .arg(count)
                                            .arg(sideWord(side))
                                            .arg(port + 1));
    // The device need not be present for a name to change, and the lock on an output does not
    // protect its name.
    if (hasControlCharacter(name))
        return OperationResult::invalid(QStringLiteral("a name may not hold control characters"));
    return OperationResult::done();
}

OperationResult ControlService::setName(PortSide side, int port, const QString &name,
                                        const QString &)
{
    // The name is checked as given, before it is clamped, so a control character in a part that
    // would be cut off still refuses it.
    if (const OperationResult check = checkName(side, port, name); !check.succeeded())
        return check;
    // No signal is emitted here: nameChanged follows the model's own signal, which the constructor
    // connects.
    return renamePort(m_routing, side == PortSide::Input, port, clampPortName(name),
                      {m_hooks.namesWritable, m_hooks.saveNames});
}

OperationResult ControlService::checkLock(int output, const QString &clientId) const
{
    if (output < 0 || output >= outputCount())
        return OperationResult::invalid(
            QStringLiteral("the device has %1 outputs, not %2").arg(outputCount()).arg(output + 1));
    const QString holder = lockHolder(output);
    // The holder may lock again, and nothing here asks whether the device is present, so locks can
    // be taken and given back while it is away.
    if (!holder.isEmpty() && holder != clientId)
        return OperationResult::refused(lockedText(output, holder));
    return OperationResult::done();
}

OperationResult ControlService::checkUnlock(int output, const QString &clientId) const
{
    // The rule is the same as for locking, so unlocking an output that nobody holds succeeds and
    // changes nothing.
    return checkLock(output, clientId);
}

OperationResult ControlService::checkForce(int output, bool mayForce) const
{
    if (output < 0 || output >= outputCount())
        return OperationResult::invalid(
            QStringLiteral("the device has %1 outputs, not %2").arg(outputCount()).arg(output + 1));
    // Who holds the lock does not matter here. The caller decides mayForce, since this class does
    // not know where a request came from.
    if (!mayForce)
        return OperationResult::refused(QStringLiteral(
            "a lock can be forced only from this PC or a network allowed to change routes"));
    return OperationResult::done();
}

OperationResult ControlService::lock(int output, const QString &clientId)
{
    if (const OperationResult check = checkLock(output, clientId); !check.succeeded())
        return check;
    // checkLock() accepts an empty id on a free output, so it is refused here: stored as a holder,
    // it would read as no lock.
    if (clientId.isEmpty())
        return OperationResult::invalid(QStringLiteral("a lock needs a client id"));
    // Locking again what one already holds succeeds without a signal, so clients hear only of real
    // changes.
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
    // remove() tells whether there was a lock, so unlocking a free output stays silent.
    if (m_locks.remove(output) > 0)
        emit lockChanged(output, QString());
    return OperationResult::done();
}

OperationResult ControlService::force(int output, const QString &, bool mayForce)
{
    if (const OperationResult check = checkForce(output, mayForce); !check.succeeded())
        return check;
    // The lock is removed, not handed to the caller, so whoever wants the output must lock it
    // afterwards.
    if (m_locks.remove(output) > 0)
        emit lockChanged(output, QString());
    return OperationResult::done();
}

void ControlService::releaseLocks(const QString &clientId)
{
    // The loop walks a copy because locks are removed on the way, and a slot of lockChanged may
    // change the table as well.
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
    // News that repeats the known state is dropped. A link that comes up only sets the flag; the
    // device is not present until onFrame() has seen a route table.
    if (connected == m_linkUp)
        return;
    m_linkUp = connected;
    if (!connected) {
        // Cleared so that after a reconnect the old route table does not count as read. The locks
        // are kept.
        m_routeTableRead = false;
        setPresent(false);
    }
}

void ControlService::onFrame(const QByteArray &frame)
{
    // The frame is validated before its command is read, and frames other than the route table do
    // not affect presence.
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
    // Set directly, not through setPresent(), so no disconnection is announced. The next route
    // table then finds the device absent and emits connectionChanged with the new size.
    m_present = false;
    // Locks on outputs that no longer exist are dropped: going from 16 outputs to 8 removes keys 8
    // to 15 and keeps the rest. The loop uses a copy because it removes from the table.
    const QMap<int, QString> held = m_locks;
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (it.key() >= outputCount())
            m_locks.remove(it.key());
    }
    // All flags start again at false, and the call below fills them from the model without
    // signals, since the device is not present now.
    m_signals.assign(size_t(m_routing.portCount()), false);
    onPortsChanged();
}

void ControlService::onPortsChanged()
{
    const int count = m_routing.portCount();
    // A changed port count makes the old flags meaningless, as an index may now stand for another
    // port.
    if (int(m_signals.size()) != count)
        m_signals.assign(size_t(count), false);
    for (int index = 0; index < count; ++index) {
        const PortRecord &port = m_routing.port(index);
        if (m_signals[size_t(index)] == port.signalPresent)
            continue;
        // The flag is stored even while the device is absent, so that changes from that time are
        // not announced one by one later.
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
    // Already absent: nothing to tell. The case of already present is handled below.
    if (present == m_present && !present)
        return;
    const bool wasPresent = m_present;
    // Stored before the signal goes out, so that a slot which calls back into the service, for
    // instance to switch a route, finds the new state.
    m_present = present;
    // A route table read again while present (a second read-all) changes nothing for clients.
    if (present && wasPresent)
        return;
    emit connectionChanged(present, outputCount(), inputCount());
}
