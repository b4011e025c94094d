// Recalling a preset: the routes that fit this matrix, switched in multi-route requests of 51
// pairs, done when the device has reported every one; the result says what was left out (routes
// of ports this matrix lacks, outputs of stitched wall groups unless whole groups were asked for).
#pragma once

#include "device/device_operation.h"
#include "routing/preset_store.h"

class RoutingModel;
class SwitchRoutesOperation;
class WallModel;

class PresetRecallOperation final : public DeviceOperation
{
    Q_OBJECT
public:
    // wall may be null (no wall known). The models must outlive the operation.
    PresetRecallOperation(DeviceSession &session, RoutingModel &routing, WallModel *wall,
                          Preset preset, bool wholeGroups, QObject *parent = nullptr);

    const RecallPlan &plan() const { return m_plan; }
    // The routes as the device reported them (with whole groups, also the groups' other screens).
    RoutePairs reported() const;

protected:
    void begin() override;

private:
    void switched(const OperationResult &result);

    RoutingModel &m_routing;
    WallModel *m_wall;
    Preset m_preset;
    bool m_wholeGroups;
    RecallPlan m_plan;
    SwitchRoutesOperation *m_switch = nullptr;
};
