// Loading a routing snapshot: the switch operation in its pairs form.
#include "wall/load_routes_operation.h"

#include "routing/routing_model.h"

LoadRoutesOperation::LoadRoutesOperation(DeviceSession &session, RoutingModel &routing,
                                         WallModel *wall, Snapshot snapshot, bool otherSizeAllowed,
                                         QObject *parent)
    : DeviceOperation(session, parent), m_routing(routing), m_wall(wall),
      m_snapshot(std::move(snapshot)), m_otherSizeAllowed(otherSizeAllowed)
{
}

LoadRoutesOperation::~LoadRoutesOperation() = default;

bool LoadRoutesOperation::sameSize() const
{
    return m_snapshot.outputs == m_routing.outputCount() &&
           m_snapshot.inputs == m_routing.inputCount();
}

// Empty until begin() has created the switch, and it stays empty if the load ends before that.
RoutePairs LoadRoutesOperation::reported() const
{
    return m_switch ? m_switch->reported() : RoutePairs();
}

void LoadRoutesOperation::begin()
{
    if (!sameSize() && !m_otherSizeAllowed) {
        finish(OperationResult::invalid(
            QStringLiteral("a snapshot of a %1 x %2 matrix, the device is %3 x %4")
                .arg(m_snapshot.outputs)
                .arg(m_snapshot.inputs)
                .arg(m_routing.outputCount())
                .arg(m_routing.inputCount())));
        return;
    }
    for (int output = 0; output < m_snapshot.routes.size(); ++output) {
        const int input = m_snapshot.routes[output];
        // An output without an input is neither sent nor counted as skipped, so loading leaves its
        // present route alone.
        if (input < 0)
            continue;
        // Reached with a foreign size only when that was allowed. On a 16 x 16 device the routes
        // {2, -1, 30} send output 0 to input 2 and count one as skipped.
        if (output < m_routing.outputCount() && input < m_routing.inputCount())
            m_sent.append({output, input});
        else
            ++m_skipped;
    }
    // Having nothing to send counts as success, and skipped() still tells whether routes were left
    // out.
    if (m_sent.isEmpty()) {
        finish(OperationResult::done());
        return;
    }
    m_switch = std::make_unique<SwitchRoutesOperation>(
        session(), m_routing, m_wall, m_sent, WallRule::Refuse, SwitchRoutesOperation::Form::Pairs);
    // Connected before start(), so that a switch which ends within that call still finishes this
    // operation.
    connect(m_switch.get(), &DeviceOperation::finished, this,
            [this](const OperationResult &result) { finish(result); });
    m_switch->start();
}
