// The core as a front end drives it: one device session on a pseudo-terminal, with the routing
// model and the wall model as the dispatch's owners of routes and layouts, for the operations'
// tests against qelvo-devsim.
#pragma once

#include "common/devsim_process.h"
#include "ctl/devsim_requests.h"
#include "device/device_session.h"
#include "routing/routing_model.h"
#include "wall/wall_model.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <initializer_list>

// qelvo-devsim on a pseudo-terminal of its own, with its traffic log.
struct OperationSim
{
    QTemporaryDir dir;
    QString port;
    QString log;
    DevsimProcess process;

    bool start(const QStringList &extra = {})
    {
        port = dir.filePath(QFileInfo(dir.path()).fileName() + "-tty");
        log = dir.filePath("devsim.jsonl");
        return process.start(QStringList{"--pty", port, "--no-search", "--log", log} + extra);
    }
    // The requests of these command codes the simulator received, in the order it got them.
    QList<LoggedRequest> requests(std::initializer_list<uint8_t> codes) const
    {
        QList<LoggedRequest> found;
        for (const LoggedRequest &request : loggedRequests(log)) {
            if (std::find(codes.begin(), codes.end(), request.code) != codes.end())
                found.append(request);
        }
        return found;
    }
};

struct OperationSession final : public ShellTarget
{
    explicit OperationSession(const QString &port)
    {
        session.link().setChosenPortName(port);
        routing.build(session.device().g_iMatrix_M, session.device().g_iMatrix_N);
        DispatchTargets targets;
        targets.routing = &routing;
        targets.wall = &wall;
        targets.shell = this;
        session.setTargets(targets);
        QObject::connect(&routing, &RoutingModel::wallRouteReported, &wall,
                         &WallModel::routeReported);
        // What the wall tells goes to the program's notifier, as the desktop shows it.
        QObject::connect(&wall, &WallModel::messageRaised, &wall,
                         [](Severity severity, const QString &caption, const QString &text) {
                             userNotifier().notify(severity, caption, text);
                         });
        wall.setQuestions(&userNotifier());
        // The page applies a staged layout from a posted message.
        QObject::connect(
            &wall, &WallModel::layoutReady, &wall, [this] { wall.applyLayout(); },
            Qt::QueuedConnection);
        session.start();
    }

    void rebuildForMatrixSize(int outputs, int inputs) override { routing.build(outputs, inputs); }

    // Connects and reads the device as the Connect button does; true once the reads are done.
    bool connect(int timeoutMs = 20000)
    {
        if (!session.link().connectOrToggle() || !session.flow().readAll())
            return false;
        return QTest::qWaitFor([this] { return session.device().deviceAnswered(); }, timeoutMs) &&
               drain();
    }
    // True once every queued request has been written and the wall has nothing waiting.
    bool drain(int timeoutMs = 30000)
    {
        const bool drained = QTest::qWaitFor(
            [this] { return !wall.commandsPending() && session.link().activeLinkQuiet(); },
            timeoutMs);
        QTest::qWait(200); // the last answer on its way through the pseudo-terminal
        return drained;
    }

    DeviceSession session;
    RoutingModel routing;
    WallModel wall{session.device(), session.boards(), routing, session.link()};
};
