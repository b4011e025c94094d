// Switching routes as every front end asks for it: the requests the routing page builds (the
// single switch of a crosspoint, the multi-route request of the port button view, or route pairs
// 51 a request), done once the device has reported every route. It knows the video wall: an
// output that a stitched group uses is not switched alone.
#pragma once

#include "device/device_operation.h"
#include "routing/route_pair.h"

#include <QMap>

class RoutingModel;
class WallModel;

// What a switch of an output that a stitched group uses does.
enum class WallRule {
    Refuse,     // refused with the TV-wall text; nothing is sent
    WholeGroup, // every screen of the group takes the input, as the page does after "Yes"
};

class SwitchRoutesOperation final : public DeviceOperation
{
    Q_OBJECT
public:
    enum class Form {
        Automatic,  // Crosspoint for one route, Selection for one input, Pairs otherwise
        Crosspoint, // exactly one route: the single switch a crosspoint click sends
        Selection,  // one input to its outputs: the port button view's multi-route request
        Pairs,      // any routes: multi-route requests of (input, output) pairs
    };
    static constexpr int PairsPerRequest = 51;
    // How long the device may take to report the routes of one request.
    static constexpr int ReportTimeoutMs = 3000;

    // wall may be null (no wall known): nothing is refused for it then. The routing model is the
    // one the session's dispatch reports routes to; both must outlive the operation.
    SwitchRoutesOperation(DeviceSession &session, RoutingModel &routing, WallModel *wall,
                          RoutePairs routes, WallRule rule = WallRule::Refuse,
                          Form form = Form::Automatic, QObject *parent = nullptr);

    // Every route that was sent: those asked for and, with WholeGroup, the other screens of
    // their groups.
    const RoutePairs &switched() const { return m_switched; }
    // The routes as the device reported them, in the order of switched(); a route without a
    // report yet is left out.
    RoutePairs reported() const;

protected:
    void begin() override;
    QString refusalMessage(const DeviceRefusal &refusal) const override;

private:
    QString checkRoutes() const;
    void expect(int output, int input);
    void sendPlain(const RoutePairs &routes);
    void routeReported(int output, int input);

    RoutingModel &m_routing;
    WallModel *m_wall;
    RoutePairs m_routes;
    WallRule m_rule;
    Form m_form;
    RoutePairs m_switched;
    QMap<int, int> m_reports; // output -> the input the device reported last
    QString m_doneMessage;
};
