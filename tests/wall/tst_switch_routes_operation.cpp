// The switch operation against qelvo-devsim: each request form the routing page builds, done
// once every route is reported; refused, timed out, not connected and invalid routes; and the
// wall rule for an output a stitched group uses.
#include "base/text_tables.h"
#include "common/devsim_process.h"
#include "common/recording_notifier.h"
#include "ctl/devsim_requests.h"
#include "operation_session.h"
#include "wall/load_routes_operation.h"
#include "wall/switch_routes_operation.h"

#include <QFileInfo>
#include <QTemporaryDir>

// Lets the test data columns carry these types in a QVariant. The macro specialises a Qt template,
// so it stands at global scope, outside the namespaces.
Q_DECLARE_METATYPE(RoutePairs)
Q_DECLARE_METATYPE(SwitchRoutesOperation::Form)

namespace {

using Form = SwitchRoutesOperation::Form;
using Outcome = OperationResult::Outcome;

// The simulator with the route requests (0x01 and 0x94) it received.
struct Sim : OperationSim
{
    QList<LoggedRequest> routeRequests() const { return requests({0x01, 0x94}); }
};

// Keeps the order of outputs, which matters to callers that compare the operation's lists with
// these routes pair by pair.
RoutePairs oneInputTo(int input, const QList<int> &outputs)
{
    RoutePairs routes;
    for (int output : outputs)
        routes.append({output, input});
    return routes;
}

// The middle of a screen's cell in wall coordinates. Two such points span a selection rectangle
// that touches the screens between them, however large the cells are. An index outside the wall
// makes at() throw.
QPoint centre(const WallModel &wall, int index)
{
    const WallRect &cell = wall.screens().at(size_t(index)).cellRect;
    return {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
}

} // namespace

// The two table-driven tests cover requests that succeed and operations that end early; the others
// need a setup of their own. Each run starts with a fresh session, so no route or wall layout
// carries over.
class TestSwitchRoutesOperation : public QObject
{
    Q_OBJECT
private slots:
    void sendsTheFormAndWaitsForEveryReport_data();
    void sendsTheFormAndWaitsForEveryReport();
    void endsWithoutReports_data();
    void endsWithoutReports();
    void notConnected();
    void stitchedOutputFollowsTheWallRule();
    void snapshotLoadChecksTheSize();
};

void TestSwitchRoutesOperation::sendsTheFormAndWaitsForEveryReport_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<RoutePairs>("routes");
    QTest::addColumn<Form>("form");
    QTest::addColumn<QList<QByteArray>>("requests"); // code byte, then the payload

    // Input 2, then a mask in which output n is bit n counted from the lowest: output 5 gives 1 <<
    // 5 = 0x20.
    QTest::newRow("crosspoint, output mask")
        << words("--outputs 8 --inputs 4") << RoutePairs{{5, 2}} << Form::Automatic
        << QList<QByteArray>{hexBytes("01 02 20")};
    // The same code with a plain output number instead of a mask: input 3, then output 12 as 0x0C.
    QTest::newRow("crosspoint, output number")
        << QStringList() << RoutePairs{{12, 3}} << Form::Crosspoint
        << QList<QByteArray>{hexBytes("01 03 0C")};
    // After the input, this bitmap counts from the highest bit of each byte, unlike the crosspoint
    // mask. Output 0 gives 0x80 in the first byte; outputs 8 and 9 give 0x80 | 0x40 = 0xC0 in the
    // second.
    QTest::newRow("port button view")
        << QStringList() << oneInputTo(2, {0, 8, 9}) << Form::Automatic
        << QList<QByteArray>{hexBytes("94 02 02 80 C0")};
    // Asking for Selection keeps the bitmap form even for a single route: output 1 is 0x40, and 8
    // outputs fit in one byte.
    QTest::newRow("one output as the port button view")
        << words("--outputs 8 --inputs 4") << RoutePairs{{1, 3}} << Form::Selection
        << QList<QByteArray>{hexBytes("94 02 03 40")};
    // The inputs differ, so one bitmap cannot hold the routes and Automatic turns to pairs. On the
    // wire the input comes before the output, the reverse of RoutePair, and the repeated {1, 6} is
    // sent once.
    QTest::newRow("pairs") << QStringList() << RoutePairs{{0, 5}, {1, 6}, {1, 6}} << Form::Automatic
                           << QList<QByteArray>{hexBytes("94 01 05 00 06 01")};
    RoutePairs many;
    for (int output = 0; output < 60; ++output)
        many.append({output, (output * 7) % 8});
    QByteArray first = hexBytes("94 01");
    QByteArray second = hexBytes("94 01");
    // Outputs 0 to 50 go into the first request and 51 to 59 into the second. With two leading
    // bytes each, that makes 2 + 102 and 2 + 18 bytes.
    for (int output = 0; output < 60; ++output)
        (output < 51 ? first : second).append(char((output * 7) % 8)).append(char(output));
    QTest::newRow("pairs, 51 a request") << words("--outputs 60 --inputs 8") << many << Form::Pairs
                                         << QList<QByteArray>{first, second};
}

void TestSwitchRoutesOperation::sendsTheFormAndWaitsForEveryReport()
{
    QFETCH(QStringList, simArgs);
    QFETCH(RoutePairs, routes);
    QFETCH(Form, form);
    QFETCH(QList<QByteArray>, requests);

    RecordingNotifier notifier;
    Sim sim;
    QVERIFY2(sim.start(simArgs), qPrintable(sim.process.errorText()));
    OperationSession core(sim.port);
    QVERIFY(core.connect());
    // Remembers how much was logged while connecting, so that the comparison at the end starts
    // with the first request of the switch itself.
    const qsizetype before = sim.routeRequests().size();

    SwitchRoutesOperation operation(core.session, core.routing, &core.wall, routes,
                                    WallRule::Refuse, form);
    const OperationResult result = DeviceOperation::run(operation);
    QVERIFY2(result.succeeded(), qPrintable(result.message));

    // The operation is expected to drop repeated routes but keep the order of first appearance,
    // since both of its lists are compared in order.
    RoutePairs wanted;
    for (const RoutePair &route : routes) {
        if (!wanted.contains(route))
            wanted.append(route);
    }
    QCOMPARE(operation.switched(), wanted);
    QCOMPARE(operation.reported(), wanted);
    for (const RoutePair &route : wanted)
        QCOMPARE(core.routing.port(route.output).currentInput, route.input);
    QVERIFY(core.drain());
    QList<QByteArray> sent;
    for (const LoggedRequest &request : sim.routeRequests().mid(before))
        sent.append(char(request.code) + request.payload);
    QCOMPARE(sent, requests);
}

void TestSwitchRoutesOperation::endsWithoutReports_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<RoutePairs>("routes");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("sent");

    // One bad route stops the whole list: {1, 1} would fit, yet it is not sent either. Output 8 is
    // the ninth, which is why the message says 9.
    QTest::newRow("output beyond the matrix")
        << words("--outputs 8 --inputs 4") << RoutePairs{{1, 1}, {8, 1}} << Outcome::Invalid
        << "the device has 8 outputs, not 9" << false;
    QTest::newRow("input beyond the matrix")
        << words("--outputs 8 --inputs 4") << RoutePairs{{1, 4}} << Outcome::Invalid
        << "the device has 4 inputs, not 5" << false;
    QTest::newRow("one output, two inputs")
        << QStringList() << RoutePairs{{3, 1}, {3, 2}} << Outcome::Invalid
        << "output 4 is given two inputs" << false;
    // 148 is 0x94 in decimal. Two outputs on one input are needed here, because a single route
    // goes out as 0x01 under Automatic and would not meet the refusal.
    QTest::newRow("device refuses") << words("--refuse-code 148") << oneInputTo(1, {2, 3})
                                    << Outcome::Refused << "refused request 0x94" << true;
    // The simulator still logs the request it leaves unanswered, so sent is true although the
    // operation times out.
    QTest::newRow("device silent")
        << words("--drop-every 1") << RoutePairs{{2, 3}} << Outcome::TimedOut
        << uiText("Hint_DeviceResponseTimeout") << true;
}

void TestSwitchRoutesOperation::endsWithoutReports()
{
    QFETCH(QStringList, simArgs);
    QFETCH(RoutePairs, routes);
    QFETCH(Outcome, outcome);
    QFETCH(QString, message);
    QFETCH(bool, sent);

    RecordingNotifier notifier;
    Sim sim;
    QVERIFY2(sim.start(simArgs), qPrintable(sim.process.errorText()));
    OperationSession core(sim.port);
    // A silent device cannot be read; its link is open all the same.
    const bool silent = simArgs.contains("--drop-every");
    QVERIFY(silent ? core.session.link().connectOrToggle() : core.connect());
    const qsizetype before = sim.routeRequests().size();

    SwitchRoutesOperation operation(core.session, core.routing, &core.wall, routes);
    const OperationResult result = DeviceOperation::run(operation);
    QCOMPARE(result.outcome, outcome);
    QVERIFY2(result.message.contains(message), qPrintable(result.message));
    QVERIFY(operation.reported().isEmpty());
    // Gives a request that should not have been sent time to reach the simulator's log; checked at
    // once, its absence would prove little.
    QTest::qWait(300);
    QCOMPARE(sim.routeRequests().size() > before, sent);
}

void TestSwitchRoutesOperation::notConnected()
{
    RecordingNotifier notifier;
    QTemporaryDir dir;
    // The path lies in a new, empty temporary folder, so there is no port to open, and the session
    // is not connected before the operation runs.
    OperationSession core(dir.filePath("no-such-port"));
    SwitchRoutesOperation operation(core.session, core.routing, &core.wall, {{0, 1}});
    const OperationResult result = DeviceOperation::run(operation);
    QCOMPARE(result.outcome, Outcome::NotConnected);
    QVERIFY(!result.message.isEmpty());
}

void TestSwitchRoutesOperation::stitchedOutputFollowsTheWallRule()
{
    RecordingNotifier notifier;
    Sim sim;
    QVERIFY2(sim.start(), qPrintable(sim.process.errorText()));
    OperationSession core(sim.port);
    QVERIFY(core.connect());
    // Screens 2 and 3 (outputs 2 and 3) stitched on a 2 x 4 wall.
    WallModel &wall = core.wall;
    wall.setGrid(2, 4, 8);
    wall.buildScreens();
    // The indexes count from 0, so this selects screens 1 and 2 of the first row. The group must
    // be stitched and uploaded before the count below, which leaves the upload out of the later
    // checks.
    QCOMPARE(wall.selectRect(centre(wall, 1), centre(wall, 2)), 2);
    QVERIFY(wall.stitchSelection());
    wall.clearSelection();
    QVERIFY(wall.uploadLayout());
    QVERIFY(core.drain());
    const qsizetype before = sim.routeRequests().size();

    // Refused: nothing is sent, not even the plain route beside it.
    SwitchRoutesOperation refused(core.session, core.routing, &core.wall, {{5, 4}, {2, 4}});
    const OperationResult refusal = DeviceOperation::run(refused);
    QCOMPARE(refusal.outcome, Outcome::Refused);
    QCOMPARE(refusal.message, uiText("NAMESPACE_TVWALL::Notification_PortUsedInTVWall"));
    QVERIFY(core.drain());
    QCOMPARE(sim.routeRequests().size(), before);

    // The whole group, as the page after "Yes", and the plain route beside it; the operation
    // asks nothing.
    SwitchRoutesOperation whole(core.session, core.routing, &core.wall, {{5, 4}, {2, 4}},
                                WallRule::WholeGroup);
    const OperationResult result = DeviceOperation::run(whole);
    QVERIFY2(result.succeeded(), qPrintable(result.message));
    QVERIFY(notifier.questions().isEmpty());
    // Output 1 was not asked for. It joins because it shares the group with output 2, and
    // WholeGroup moves the partners together.
    const RoutePairs group{{5, 4}, {2, 4}, {1, 4}};
    QCOMPARE(whole.switched().size(), 3);
    for (const RoutePair &route : group) {
        QVERIFY(whole.switched().contains(route));
        QVERIFY(whole.reported().contains(route));
        QCOMPARE(core.routing.port(route.output).currentInput, 4);
    }
    // The wall model keeps an input for each screen besides the routing model's, and both must
    // follow the switch.
    for (int index : {1, 2})
        QCOMPARE(wall.screens()[size_t(index)].input, 4);
    // Done only once the device has taken the group's request (after the input board's pause).
    QList<QByteArray> sent;
    for (const LoggedRequest &request : sim.routeRequests().mid(before))
        sent.append(char(request.code) + request.payload);
    // The group in one bitmap of its outputs, the plain route as a single switch.
    QVERIFY2(sent.contains(hexBytes("94 02 04 60 00 00")), sent.join(' ').toHex(' ').constData());
    QVERIFY(sent.contains(hexBytes("01 04 05")));
}

void TestSwitchRoutesOperation::snapshotLoadChecksTheSize()
{
    RecordingNotifier notifier;
    Sim sim;
    QVERIFY2(sim.start(words("--outputs 8 --inputs 4")), qPrintable(sim.process.errorText()));
    OperationSession core(sim.port);
    QVERIFY(core.connect());
    const qsizetype before = sim.routeRequests().size();
    // A 10 x 6 snapshot: output 2 has no route, output 4's input and outputs 9 and 10 lie beyond.
    const LoadRoutesOperation::Snapshot snapshot{10, 6, {3, -1, 1, 5, 0, 2, 2, 1, 0, 0}};

    // The last argument decides whether a snapshot of another size may be loaded at all. With
    // false the mismatch alone ends the operation before a route is sent.
    LoadRoutesOperation refused(core.session, core.routing, nullptr, snapshot, false);
    const OperationResult refusal = DeviceOperation::run(refused);
    QCOMPARE(refusal.outcome, Outcome::Invalid);
    QCOMPARE(refusal.message, QStringLiteral("a snapshot of a 10 x 6 matrix, the device is 8 x 4"));
    QVERIFY(refused.sent().isEmpty());

    LoadRoutesOperation forced(core.session, core.routing, nullptr, snapshot, true);
    const OperationResult result = DeviceOperation::run(forced);
    QVERIFY2(result.succeeded(), qPrintable(result.message));
    // The position in the snapshot is the output and the value its input, so the leading 3 becomes
    // {0, 3}. A route stays if its output is below 8 and its input is from 0 to 3.
    const RoutePairs fitting{{0, 3}, {2, 1}, {4, 0}, {5, 2}, {6, 2}, {7, 1}};
    QCOMPARE(forced.sent(), fitting);
    // Output 3 (input 5) and outputs 8 and 9 count as skipped. Output 1 holds -1, which is no
    // route, and is not counted.
    QCOMPARE(forced.skipped(), 3);
    QCOMPARE(forced.reported(), fitting);
    QVERIFY(core.drain());
    const QList<LoggedRequest> sent = sim.routeRequests().mid(before);
    QCOMPARE(sent.size(), 1);
    // Six pairs stay below the 51 a request can hold, so one is enough. They run input first: 03
    // 00 is input 3 to output 0.
    QCOMPARE(char(sent[0].code) + sent[0].payload,
             hexBytes("94 01 03 00 01 02 00 04 02 05 02 06 01 07"));
}

QTEST_GUILESS_MAIN(TestSwitchRoutesOperation)
#include "tst_switch_routes_operation.moc"
