// Loading a routing snapshot onto the device: a size check against the matrix, the routes that
// fit in multi-route requests of 51 pairs, verified from the device's route reports.
#pragma once

#include "wall/switch_routes_operation.h"

#include <memory>

class LoadRoutesOperation final : public DeviceOperation
{
    Q_OBJECT
public:
    struct Snapshot
    {
        int outputs = 0;
        int inputs = 0;
        QList<int> routes; // the input of each output, 0-based; -1 where it has none
    };

    // With otherSizeAllowed a snapshot of another matrix size loads the routes that fit; without
    // it such a snapshot is Invalid and nothing is sent. The wall may be null (nothing refused).
    LoadRoutesOperation(DeviceSession &session, RoutingModel &routing, WallModel *wall,
                        Snapshot snapshot, bool otherSizeAllowed, QObject *parent = nullptr);
    ~LoadRoutesOperation() override;

    // The snapshot's size fits the device's.
    bool sameSize() const;
    // The routes sent, and how many of the snapshot's routes lie beyond the device.
    const RoutePairs &sent() const { return m_sent; }
    int skipped() const { return m_skipped; }
    // The routes as the device reported them, in the order of sent().
    RoutePairs reported() const;

protected:
    void begin() override;

private:
    RoutingModel &m_routing;
    WallModel *m_wall;
    Snapshot m_snapshot;
    bool m_otherSizeAllowed;
    RoutePairs m_sent;
    int m_skipped = 0;
    std::unique_ptr<SwitchRoutesOperation> m_switch;
};
