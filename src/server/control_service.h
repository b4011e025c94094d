// The matrix as every control panel sees it, over the one device session of the program that
// hosts the server: matrix size, routes, port names, each port's signal state, output locks and
// whether the device is there. Both protocols (the router text protocol and the HTTP API) turn
// their requests into calls here and their status updates come from its signals, so a change
// reaches every client alike, whoever made it: a client, the desk, qelvo-ctl, the front panel.
//
// Ports are counted from 0 here (the HTTP API adds 1, the router protocol sends them as they are).
// Lives on the thread of the session (the UI thread); not thread-safe.
#pragma once

#include "device/dispatch_targets.h"
#include "device/operation_result.h"
#include "routing/route_pair.h"
#include "wall/switch_routes_operation.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class DeviceSession;
class RoutingModel;
class WallModel;

class ControlService final : public QObject
{
    Q_OBJECT
public:
    // The host's ways of doing what the service cannot do alone.
    struct Hooks
    {
        // Writes the port names where the desk's "Modify" writes them (config.ini). False with a
        // message; unset: names change in the session only.
        std::function<bool(QString *error)> saveNames;
        // False, with why, when the names must not be written now (asked before a rename);
        // unset: they may.
        std::function<bool(QString *error)> namesWritable;
        // The video wall as the host knows it (its stitched groups); null: none is known and no
        // route is refused for it.
        WallModel *wall = nullptr;
    };

    using SwitchCompletion =
        std::function<void(const OperationResult &result, const QList<RoutePair> &reported)>;

    ControlService(DeviceSession &session, RoutingModel &routing, QObject *parent = nullptr);
    ~ControlService() override;

    void setHooks(Hooks hooks);

    // --- state
    // The device answered and its route table has been read since the link came up.
    bool devicePresent() const { return m_present; }
    int outputCount() const;
    int inputCount() const;
    // The input of an output as the device last reported it, -1 before any report.
    int routeOf(int output) const;
    QString name(PortSide side, int port) const;
    bool signalPresent(PortSide side, int port) const;
    // The holder of an output's lock, empty when it is unlocked.
    QString lockHolder(int output) const;
    const QMap<int, QString> &locks() const { return m_locks; }
    // Whether a stitched wall group uses the output (a route to it needs WallRule::WholeGroup).
    bool outputInWall(int output) const;

    // --- requests. clientId names the asker; it is also the holder named in refusals.
    // Why the routes cannot be switched by this client (no device, a port beyond the matrix, a
    // locked output, a stitched output under WallRule::Refuse), as a result that is not Done;
    // Done when they can. Nothing is sent.
    OperationResult checkRoutes(const QList<RoutePair> &routes, const QString &clientId,
                                WallRule wallRule) const;
    // Checks, then switches through the switch operation (multi-route requests of 51 pairs) and
    // completes once with the outcome and the routes the device reported for the outputs
    // switched (the group's too under WallRule::WholeGroup). Two routes for one output: the last
    // counts. The completion runs before this returns only when the check failed.
    void switchRoutes(const QList<RoutePair> &routes, const QString &clientId, WallRule wallRule,
                      SwitchCompletion completion);
    // Why the name cannot be set (a port beyond the matrix, a control character), or Done.
    OperationResult checkName(PortSide side, int port, const QString &name) const;
    // Renames the port (cut to MaxPortNameLength characters) and saves the names; the result
    // carries the save's failure. clientId is for the record only: names have no owner.
    OperationResult setName(PortSide side, int port, const QString &name, const QString &clientId);
    // Why this client cannot lock, unlock or force the output, or Done. mayForce: the asker is on
    // the loopback or a network allowed to change routes.
    OperationResult checkLock(int output, const QString &clientId) const;
    OperationResult checkUnlock(int output, const QString &clientId) const;
    OperationResult checkForce(int output, bool mayForce) const;
    OperationResult lock(int output, const QString &clientId);
    OperationResult unlock(int output, const QString &clientId);
    OperationResult force(int output, const QString &clientId, bool mayForce);
    // Ends every lock the client holds (its connection closed).
    void releaseLocks(const QString &clientId);

    // The host hands on board-state changes (the session's signal owner sees them first).
    void noteBoardChange(PortSide side, int port, BoardChange change);

    // "Output N is locked by HOLDER"
    static QString lockedText(int output, const QString &holder);

signals:
    // The device reported a route (output within the matrix), after any request or none.
    void routeChanged(int output, int input);
    void nameChanged(PortSide side, int port, const QString &name);
    // holder empty: unlocked.
    void lockChanged(int output, const QString &holder);
    // The device went away, came back, or came back with another size (the dump is due).
    void connectionChanged(bool present, int outputs, int inputs);
    void boardChanged(PortSide side, int port, BoardChange change);
    void signalChanged(PortSide side, int port, bool present);

private:
    void onLinkState(bool connected);
    void onFrame(const QByteArray &frame);
    void onRebuilt();
    void onPortsChanged();
    void setPresent(bool present);
    static RoutePairs lastPerOutput(const RoutePairs &routes);

    DeviceSession &m_session;
    RoutingModel &m_routing;
    Hooks m_hooks;
    QMap<int, QString> m_locks; // output -> holder
    bool m_linkUp = false;
    bool m_routeTableRead = false;
    bool m_present = false;
    std::vector<bool> m_signals; // outputs then inputs, as last told
};
