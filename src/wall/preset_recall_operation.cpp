/*
 * Turns a preset into a plan of the routes that can be switched, hands these to a
 * SwitchRoutesOperation and ends with its result. begin() stores the plan in m_plan, and
 * switched() describes that same plan again to add what was left out to the final message. With an
 * empty plan no switch is created, and reported() returns an empty list.
 */
#include "wall/preset_recall_operation.h"

#include "base/text_tables.h"
#include "routing/routing_model.h"
#include "wall/switch_routes_operation.h"
#include "wall/wall_model.h"

PresetRecallOperation::PresetRecallOperation(DeviceSession &session, RoutingModel &routing,
                                             WallModel *wall, Preset preset, bool wholeGroups,
                                             QObject *parent)
    : DeviceOperation(session, parent), m_routing(routing), m_wall(wall),
      m_preset(std::move(preset)), m_wholeGroups(wholeGroups)
{
}

RoutePairs PresetRecallOperation::reported() const
{
    return m_switch ? m_switch->reported() : RoutePairs();
}

void PresetRecallOperation::begin()
{
    m_plan = planRecall(m_preset, m_routing.outputCount(), m_routing.inputCount(), m_wall,
                        m_wholeGroups);
    // A recall that would switch nothing is invalid, and the message gives the reason if ports or
    // groups were left out.
    if (m_plan.routes.isEmpty()) {
        const QString leftOut =
            describeLeftOut(m_plan, m_routing.outputCount(), m_routing.inputCount());
        finish(OperationResult::invalid(
            leftOut.isEmpty() ? QStringLiteral("The preset holds no route.") : leftOut));
        return;
    }
    m_switch = new SwitchRoutesOperation(session(), m_routing, m_wall, m_plan.routes,
                                         m_wholeGroups ? WallRule::WholeGroup : WallRule::Refuse,
                                         SwitchRoutesOperation::Form::Pairs, this);
    connect(m_switch, &DeviceOperation::finished, this, &PresetRecallOperation::switched);
    m_switch->start();
}

void PresetRecallOperation::switched(const OperationResult &result)
{
    // Works on a copy so that only the message changes. Success or failure stays as the switch
    // reported it.
    OperationResult ended = result;
    const QString leftOut =
        describeLeftOut(m_plan, m_routing.outputCount(), m_routing.inputCount());
    if (!leftOut.isEmpty())
        ended.message =
            ended.message.isEmpty() ? leftOut : ended.message + QLatin1Char(' ') + leftOut;
    finish(ended);
}
