// One run of the program's core against a device on a serial port: link, connect flow, answer
// dispatch, board states, routes and the wall model, wired as the application wires them.
#pragma once

#include "base/text_tables.h"
#include "base/user_notifier.h"
#include "device/board_states.h"
#include "device/connect_flow.h"
#include "device/device_messages.h"
#include "device/device_state.h"
#include "device/response_dispatch.h"
#include "link/device_link.h"
#include "routing/routing_model.h"
#include "wall/wall_model.h"

#include <QObject>
#include <QTest>

// What the link, the connect flow and the dispatch tell, shown by the program's notifier as the
// desktop does.
class WallSessionMessages final : public DeviceMessages
{
public:
    void show(Severity severity, const QString &caption, const QString &text) override
    {
        userNotifier().notify(severity, caption, text);
    }
};

struct WallSession
{
    explicit WallSession(const QString &port) : timers([this](int id) { flow.onTimer(id); })
    {
        link.setChosenPortName(port);
        targets.routing = &routing;
        targets.wall = &wall;
        targets.link = &link;
        dispatch.setTargets(targets);
        dispatch.setMessages(&messages);
        flow.setMessages(&messages);
        QObject::connect(&link, &DeviceLink::messageRaised, &wall,
                         [](Severity severity, const QString &caption, const QString &text) {
                             userNotifier().notify(severity, caption, text);
                         });
        QObject::connect(&wall, &WallModel::messageRaised, &wall,
                         [](Severity severity, const QString &caption, const QString &text) {
                             userNotifier().notify(severity, caption, text);
                         });
        wall.setQuestions(&userNotifier());
        QObject::connect(&link, &DeviceLink::frameReceived, &wall,
                         [this](const QByteArray &frame) { dispatch.dispatchFrame(frame); });
        QObject::connect(&routing, &RoutingModel::routeReported, &wall, &WallModel::routeReported);
        // The page applies a staged layout from a posted message.
        QObject::connect(
            &wall, &WallModel::layoutReady, &wall, [this] { wall.applyLayout(); },
            Qt::QueuedConnection);
    }
    ~WallSession() { link.disconnectAll(); }

    // Connects and reads the device as the Connect button does; true once the first route table
    // has arrived.
    bool connect(int timeoutMs = 20000)
    {
        if (!link.connectOrToggle() || !flow.readAll())
            return false;
        return QTest::qWaitFor([this] { return device.deviceAnswered(); }, timeoutMs);
    }
    // True once every queued request has been written and the wall has nothing waiting.
    bool drain(int timeoutMs = 30000)
    {
        const bool drained = QTest::qWaitFor(
            [this] {
                return !wall.commandsPending() && link.queuedCount(TransportMode::Uart) == 0;
            },
            timeoutMs);
        QTest::qWait(300); // the last request on its way through the pseudo-terminal
        return drained;
    }

    WallSessionMessages messages;
    DeviceState device;
    DeviceLink link;
    BoardStates boards{device, link};
    RoutingModel routing;
    WallModel wall{device, boards, routing, link};
    QtTimerDriver timers;
    ConnectFlow flow{device, link, timers, &link};
    ResponseDispatch dispatch{device, boards, link, &flow};
    DispatchTargets targets;
};
