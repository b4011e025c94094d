// The control service as both protocols call it, on one device session against qelvo-devsim on
// a pseudo-terminal: who may switch, lock, unlock and force; names; a stitched group refused or
// switched whole, a lock on any of its screens holding the whole request; the completion with
// the routes the device reported.
#include "base/text_tables.h"
#include "common/devsim_process.h"
#include "server/control_service.h"
#include "wall/operation_session.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Outcome = OperationResult::Outcome;

namespace {

QPoint centre(const WallModel &wall, int index)
{
    const WallRect &cell = wall.screens().at(size_t(index)).cellRect;
    return {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
}

struct Switched
{
    bool done = false;
    OperationResult result;
    RoutePairs reported;
};

Switched switchAndWait(ControlService &service, const RoutePairs &routes, const QString &client,
                       WallRule rule = WallRule::Refuse)
{
    Switched switched;
    service.switchRoutes(routes, client, rule,
                         [&switched](const OperationResult &result, const RoutePairs &reported) {
                             switched = {true, result, reported};
                         });
    if (!QTest::qWaitFor([&switched] { return switched.done; }, 10000))
        switched.result = OperationResult::timedOut(QStringLiteral("no completion in 10 s"));
    return switched;
}

} // namespace

class TestControlService : public QObject
{
    Q_OBJECT

private slots:
    void requestsFollowTheRules();
};

void TestControlService::requestsFollowTheRules()
{
    QTemporaryDir dir;
    DevsimProcess sim;
    const QString port = dir.filePath("tty");
    QVERIFY2(sim.start({"--pty", port, "--no-search"}), qPrintable(sim.errorText()));
    OperationSession core(port);
    ControlService service(core.session, core.routing);
    ControlService::Hooks hooks;
    hooks.wall = &core.wall;
    service.setHooks(hooks);
    QSignalSpy connection(&service, &ControlService::connectionChanged);
    QVERIFY(!service.devicePresent());
    QCOMPARE(service.checkRoutes({{0, 1}}, "a", WallRule::Refuse).outcome, Outcome::NotConnected);
    QVERIFY(core.connect());
    QTRY_VERIFY(service.devicePresent());
    QCOMPARE(connection.count(), 1);
    QCOMPARE(connection.first(), (QVariantList{true, 16, 16}));

    // Bad requests: nothing sent, the reason given.
    QCOMPARE(service.checkRoutes({{16, 0}}, "a", WallRule::Refuse).outcome, Outcome::Invalid);
    QCOMPARE(service.checkRoutes({{0, 16}}, "a", WallRule::Refuse).outcome, Outcome::Invalid);
    QCOMPARE(service.checkRoutes({}, "a", WallRule::Refuse).outcome, Outcome::Invalid);

    // A switch completes with what the device reported; two routes for one output: the last.
    QSignalSpy routes(&service, &ControlService::routeChanged);
    Switched plain = switchAndWait(service, {{6, 1}, {7, 2}, {6, 3}}, "a");
    QVERIFY2(plain.result.succeeded(), qPrintable(plain.result.message));
    QCOMPARE(plain.reported, (RoutePairs{{6, 3}, {7, 2}}));
    QCOMPARE(service.routeOf(6), 3);
    QTRY_VERIFY(routes.count() >= 2);

    // Locks: the holder only; force from where forcing is allowed.
    QSignalSpy locks(&service, &ControlService::lockChanged);
    QVERIFY(service.lock(4, "a").succeeded());
    QCOMPARE(locks.takeFirst(), (QVariantList{4, QStringLiteral("a")}));
    const OperationResult taken = service.lock(4, "b");
    QCOMPARE(taken.outcome, Outcome::Refused);
    QCOMPARE(taken.message, QStringLiteral("Output 5 is locked by a"));
    QCOMPARE(service.unlock(4, "b").outcome, Outcome::Refused);
    QCOMPARE(switchAndWait(service, {{4, 0}}, "b").result.message,
             QStringLiteral("Output 5 is locked by a"));
    QVERIFY(switchAndWait(service, {{4, 0}}, "a").result.succeeded());
    QCOMPARE(service.force(4, "b", false).outcome, Outcome::Refused);
    QCOMPARE(service.lockHolder(4), QStringLiteral("a"));
    QVERIFY(service.force(4, "b", true).succeeded());
    QCOMPARE(locks.takeFirst(), (QVariantList{4, QString()}));
    QVERIFY(service.lock(8, "a").succeeded());
    QVERIFY(service.lock(9, "a").succeeded());
    QVERIFY(service.lock(10, "c").succeeded());
    service.releaseLocks("a");
    QCOMPARE(service.locks().keys(), QList<int>{10});
    QCOMPARE(service.lock(16, "a").outcome, Outcome::Invalid);

    // Names: cut to what a port keeps; control characters and ports beyond refused.
    QSignalSpy names(&service, &ControlService::nameChanged);
    QVERIFY(service.setName(PortSide::Input, 2, QString(300, 'x'), "a").succeeded());
    QCOMPARE(service.name(PortSide::Input, 2), QString(259, 'x'));
    QCOMPARE(names.count(), 1);
    QCOMPARE(service.setName(PortSide::Output, 1, "a\tb", "a").outcome, Outcome::Invalid);
    QCOMPARE(service.setName(PortSide::Output, 1, QString::fromUtf8("a\u2028b"), "a").outcome,
             Outcome::Invalid);
    QCOMPARE(service.setName(PortSide::Output, 16, "x", "a").outcome, Outcome::Invalid);
    QCOMPARE(service.name(PortSide::Output, 1), QStringLiteral("Output2"));

    // Screens 2 and 3 (outputs 2 and 3) stitched on a 2 x 4 wall.
    WallModel &wall = core.wall;
    wall.setGrid(2, 4, 8);
    wall.buildScreens();
    QCOMPARE(wall.selectRect(centre(wall, 1), centre(wall, 2)), 2);
    QVERIFY(wall.stitchSelection());
    wall.clearSelection();
    QVERIFY(wall.uploadLayout());
    QVERIFY(core.drain());
    const OperationResult refused = service.checkRoutes({{5, 4}, {2, 4}}, "a", WallRule::Refuse);
    QCOMPARE(refused.outcome, Outcome::Refused);
    QCOMPARE(refused.message, uiText("NAMESPACE_TVWALL::Notification_PortUsedInTVWall"));
    // A lock on the other screen of the group holds a request for the whole group.
    QVERIFY(service.lock(1, "c").succeeded());
    QCOMPARE(service.checkRoutes({{2, 4}}, "a", WallRule::WholeGroup).message,
             QStringLiteral("Output 2 is locked by c"));
    QVERIFY(service.unlock(1, "c").succeeded());
    const Switched whole = switchAndWait(service, {{5, 4}, {2, 4}}, "a", WallRule::WholeGroup);
    QVERIFY2(whole.result.succeeded(), qPrintable(whole.result.message));
    for (const RoutePair &route : RoutePairs{{5, 4}, {2, 4}, {1, 4}})
        QVERIFY(whole.reported.contains(route));
}

QTEST_GUILESS_MAIN(TestControlService)
#include "tst_control_service.moc"
