// qelvo-ctl serve against qelvo-devsim on a pseudo-terminal, with API clients, WebSocket event
// clients and router-protocol panels on loopback sockets: the state as the device has it, routes
// answered once reported (200, 400, 409, 503, 504), names, locks across both protocols, the video
// wall, and every client seeing every change, whoever made it.
#include "ctl/ctl_process.h"
#include "ctl/devsim_requests.h"
#include "server/http_client.h"
#include "server/router_client.h"

#include <QFile>
#include <QJsonArray>
#include <QTcpSocket>
#include <QTest>
#include <csignal>
#include <memory>

namespace {

// {{5, 3}, {6, 3}} gives {"routes":[{"output":5,"input":3},{"output":6,"input":3}]}. The extra
// text lands between the array and the closing brace, so it has to begin with a comma.
QByteArray routesBody(const QList<QPair<int, int>> &routes, const QByteArray &extra = {})
{
    QByteArray body = R"({"routes":[)";
    for (qsizetype i = 0; i < routes.size(); ++i)
        body += (i ? "," : "") + QByteArrayLiteral(R"({"output":)") +
                QByteArray::number(routes[i].first) + R"(,"input":)" +
                QByteArray::number(routes[i].second) + "}";
    return body + "]" + extra + "}";
}

// Locks belong to this id: requests that carry the same one count as the same holder, even though
// each comes on a connection of its own.
HeaderList client(const QByteArray &id)
{
    return {{"X-Client-Id", id}};
}

} // namespace

// Ports are counted from 1 in the HTTP API and on the simulator's console, but from 0 in router
// blocks and in simulatorRoutes(). The console's route command takes the input first, then the
// output. Each test starts its own simulator and server, so routes set by one do not reach the
// next.
class TestHttpApi : public QObject
{
    Q_OBJECT

private slots:
    void stateIsTheDevices();
    void everyClientSeesEveryChange();
    void badBodiesChangeNothing();
    void locksAcrossBothProtocols();
    void stitchedOutputs();
    void silentDeviceAndNoDevice();
    void tokenMadeOnceAndReplaced();

private:
    // Members are destroyed in reverse order, so the server ends before the simulator it is
    // connected to, and both before ctl.
    struct Rig
    {
        CtlProgram ctl;
        PtySim sim;
        ServeProcess serve;

        quint16 http() const { return serve.httpPort(); }
        HttpReply post(const QByteArray &body, const HeaderList &headers = {})
        {
            return httpRequest(http(), "POST", "/api/v1/routes", body, headers);
        }
    };
    std::unique_ptr<Rig> startRig(const QStringList &simArgs = {});
};

// Returns null when a program does not start or the device does not show up, so each caller checks
// the pointer before using it. The 200 tries with 50 ms between them allow at least 10 s.
std::unique_ptr<TestHttpApi::Rig> TestHttpApi::startRig(const QStringList &simArgs)
{
    auto rig = std::make_unique<Rig>();
    if (!rig->ctl.isValid() || !rig->sim.start(rig->ctl, QStringList{"--console"} + simArgs))
        return nullptr;
    if (!rig->serve.start(rig->ctl, rig->sim.port))
        return nullptr;
    // Ready once the device's route table has been read.
    for (int i = 0; i < 200; ++i) {
        const HttpReply state = httpRequest(rig->http(), "GET", "/api/v1/state");
        if (state.json().value("connection").toObject().value("present").toBool())
            return rig;
        QTest::qWait(50);
    }
    return nullptr;
}

void TestHttpApi::stateIsTheDevices()
{
    // Unequal counts make a mix-up of inputs and outputs visible, which a square matrix would
    // hide.
    auto rig = startRig({"--outputs", "12", "--inputs", "8"});
    QVERIFY(rig);
    // Input 3 goes to output 1, and input 8, the last, to output 12, the last.
    rig->sim.process.process().write("route 3 1\nroute 8 12\n");
    // The two snapshots are taken one after the other and may straddle a change, so the whole
    // comparison is retried. Requiring input 3 (2 from zero) on output 1 keeps it from passing on
    // the routes that were there before the console commands took effect.
    const auto matches = [&] {
        const QList<int> device = simulatorRoutes(rig->sim.process);
        const QJsonObject state = httpRequest(rig->http(), "GET", "/api/v1/state").json();
        const QJsonArray routes = state.value("routes").toArray();
        if (device.size() != 12 || routes.size() != 12 || device.value(0) != 2)
            return false;
        for (int output = 0; output < 12; ++output) {
            const QJsonObject route = routes[output].toObject();
            if (route.value("output").toInt() != output + 1 ||
                route.value("input").toInt() != device[output] + 1)
                return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(matches(), 8000);

    const QJsonObject state = httpRequest(rig->http(), "GET", "/api/v1/state").json();
    QCOMPARE(state.value("matrix").toObject().value("outputs").toInt(), 12);
    QCOMPARE(state.value("matrix").toObject().value("inputs").toInt(), 8);
    const QJsonArray outputs = state.value("outputs").toArray();
    const QJsonArray inputs = state.value("inputs").toArray();
    QCOMPARE(outputs.size(), 12);
    QCOMPARE(inputs.size(), 8);
    const QJsonObject last = inputs.last().toObject();
    QCOMPARE(last.value("number").toInt(), 8);
    QCOMPARE(last.value("name").toString(), QStringLiteral("Input8"));
    // Only the types are checked here, not which signal or timing the simulator reports.
    QVERIFY(last.value("signal").isBool());
    QVERIFY(last.value("timing").isObject());
    QCOMPARE(outputs.first().toObject().value("input").toInt(), 3);
    QVERIFY(outputs.first().toObject().value("lock").isNull());
    QVERIFY(state.value("locks").toArray().isEmpty());
}

void TestHttpApi::everyClientSeesEveryChange()
{
    auto rig = startRig();
    QVERIFY(rig);
    EventClient events;
    QVERIFY(events.open(rig->http(), "/api/v1/events"));
    // The first message on the stream carries the whole state; changes follow as events of their
    // own.
    const QJsonObject ready = events.next();
    QCOMPARE(ready.value("event").toString(), QStringLiteral("ready"));
    QVERIFY(
        ready.value("state").toObject().value("connection").toObject().value("present").toBool());
    RouterClient panel;
    QVERIFY(panel.connectTo(rig->serve.routerPort()));
    // The dump is read to its end first, so that the blocks awaited below are updates and not part
    // of the initial state.
    QVERIFY(!panel.dump().isEmpty());

    // The API client's switch: answered with what the device reported, seen by the others.
    const HttpReply switched = rig->post(routesBody({{5, 3}, {6, 3}}));
    QCOMPARE(switched.status, 200);
    const QJsonArray reported = switched.json().value("routes").toArray();
    QCOMPARE(reported.size(), 2);
    QCOMPARE(reported[0].toObject().value("output").toInt(), 5);
    QCOMPARE(reported[0].toObject().value("input").toInt(), 3);
    QCOMPARE(reported[0].toObject().value("inputName").toString(), QStringLiteral("Input3"));
    // Output 5 is index 4, and input 3 is value 2.
    QCOMPARE(simulatorRoutes(rig->sim.process).value(4), 2);
    QMap<int, QByteArray> seen;
    // The server may report both outputs in one block or in two, so the updates are merged until
    // both have been seen.
    while (!seen.contains(4) || !seen.contains(5)) {
        const std::optional<ServerBlock> update = panel.waitFor(Routing);
        QVERIFY(update);
        seen.insert(items(*update));
    }
    QCOMPARE(seen.value(4), QByteArray("2"));
    // The event for output 5 is taken here; the one for output 6 may still be queued, which is why
    // the next wait loops.
    QJsonObject route = events.waitFor("route");
    QCOMPARE(route.value("output").toInt(), 5);
    QCOMPARE(route.value("input").toInt(), 3);

    // The panel's switch and the front panel's reach the event stream.
    panel.send("VIDEO OUTPUT ROUTING:\n6 1\n\n");
    QCOMPARE(answer(panel), QByteArray("ACK"));
    // Events for other outputs are skipped. A timeout gives an empty object, which ends the loop
    // and fails the check after it.
    do
        route = events.waitFor("route");
    while (!route.isEmpty() && route.value("output").toInt() != 7);
    QCOMPARE(route.value("input").toInt(), 2);
    rig->sim.process.process().write("route 4 8\n");
    do
        route = events.waitFor("route");
    while (!route.isEmpty() && route.value("output").toInt() != 8);
    QCOMPARE(route.value("input").toInt(), 4);

    // Names, both ways.
    const HttpReply named =
        httpRequest(rig->http(), "PUT", "/api/v1/names/outputs/2", R"({"name":"Stage left"})");
    QCOMPARE(named.status, 200);
    // Output 2 of the API is port 1 in the panel's block.
    std::optional<ServerBlock> labels = panel.waitFor(OutputLabels);
    QVERIFY(labels);
    QCOMPARE(items(*labels).value(1), QByteArray("Stage left"));
    QCOMPARE(events.waitFor("name").value("name").toString(), QStringLiteral("Stage left"));
    panel.send("OUTPUT LABELS:\n2 Projector\n\n");
    QCOMPARE(answer(panel), QByteArray("ACK"));
    // The event for "Stage left" was consumed above, so the next name event is the panel's. Its
    // port 2 is output 3 here.
    const QJsonObject name = events.waitFor("name");
    QCOMPARE(name.value("number").toInt(), 3);
    QCOMPARE(name.value("side").toString(), QStringLiteral("output"));
    QCOMPARE(name.value("name").toString(), QStringLiteral("Projector"));
    const QJsonArray outputs =
        httpRequest(rig->http(), "GET", "/api/v1/state").json().value("outputs").toArray();
    QCOMPARE(outputs[2].toObject().value("name").toString(), QStringLiteral("Projector"));
    QCOMPARE(outputs[2].toObject().value("customName").toBool(), true);
}

void TestHttpApi::badBodiesChangeNothing()
{
    auto rig = startRig();
    QVERIFY(rig);
    const QList<int> before = simulatorRoutes(rig->sim.process);
    // Output 1 starts on input 1, so a switch to input 2 would show as a difference.
    QCOMPARE(before.value(0), 0);
    // Each asks output 1 to take input 2, with one fault.
    const QList<QByteArray> bad = {
        "",
        R"({"routes":[{"output":1,"input":2})",
        R"({"routes":[{"output":1,"input":2},{"output":17,"input":1}]})",
        R"({"routes":[{"output":1,"input":2},{"output":2,"input":0}]})",
        R"({"routes":[{"output":1,"input":2},{"output":1,"input":3}]})",
        R"({"routes":[{"output":1,"input":2}],"wall":"yes"})",
        R"({"routes":[{"output":1,"input":2}],"take":true})",
        R"({"routes":{"output":1,"input":2}})",
    };
    // The bad entry often follows a good one. Had the server applied entries as it read them,
    // output 1 would have moved before the fault was found, and the comparison after the loop
    // would fail.
    for (const QByteArray &body : bad) {
        const HttpReply reply = rig->post(body);
        QVERIFY2(reply.status == 400, body.constData());
        QVERIFY2(!reply.error().isEmpty(), body.constData());
    }
    // A port beyond the matrix is 404 when the path names it, but 400 when it stands in a body.
    QCOMPARE(httpRequest(rig->http(), "PUT", "/api/v1/names/inputs/17", R"({"name":"x"})").status,
             404);
    QCOMPARE(simulatorRoutes(rig->sim.process), before);
    // The same route without a fault goes through, so the routes stayed unchanged above because
    // the bodies were refused and not because the switch has no effect.
    QCOMPARE(rig->post(routesBody({{1, 2}})).status, 200);
    QCOMPARE(simulatorRoutes(rig->sim.process).value(0), 1);
}

void TestHttpApi::locksAcrossBothProtocols()
{
    auto rig = startRig();
    QVERIFY(rig);
    EventClient events;
    QVERIFY(events.open(rig->http(), "/api/v1/events"));
    // Takes the ready event off the queue.
    QVERIFY(!events.next().isEmpty());
    // Held by pointer so that the connection can be ended in the middle of the test.
    auto panel = std::make_unique<RouterClient>();
    QVERIFY(panel->connectTo(rig->serve.routerPort()));
    QVERIFY(!panel->dump().isEmpty());

    // A panel's lock refuses the API, naming the panel.
    panel->send("VIDEO OUTPUT LOCKS:\n2 O\n\n");
    QCOMPARE(answer(*panel), QByteArray("ACK"));
    const QJsonObject locked = events.waitFor("lock");
    QCOMPARE(locked.value("output").toInt(), 3);
    // The holder's name is made by the server, so it is kept here and compared with what the
    // refusal says.
    const QString panelHolder = locked.value("holder").toString();
    QVERIFY2(panelHolder.startsWith("router client"), qPrintable(panelHolder));
    const HttpReply refused = rig->post(routesBody({{3, 1}}), client("tablet"));
    QCOMPARE(refused.status, 409);
    QCOMPARE(refused.json().value("reason").toString(), QStringLiteral("locked"));
    QCOMPARE(refused.json().value("holder").toString(), panelHolder);
    QVERIFY(refused.error().contains(panelHolder));

    // An API lock refuses the panel and other API clients, not its holder.
    QCOMPARE(
        httpRequest(rig->http(), "PUT", "/api/v1/locks/4", R"({"locked":true})", client("tablet"))
            .status,
        200);
    std::optional<ServerBlock> lockLine;
    // The panel is also told of its own lock on port 2, so blocks are skipped until one covers
    // port 3, which is output 4.
    do
        lockLine = panel->waitFor(Locks);
    while (lockLine && !items(*lockLine).contains(3));
    QVERIFY(lockLine);
    // L marks a lock held by somebody else, where the panel's own lock was written as O.
    QCOMPARE(items(*lockLine).value(3), QByteArray("L"));
    panel->send("VIDEO OUTPUT ROUTING:\n3 0\n\n");
    QCOMPARE(answer(*panel), QByteArray("NAK"));
    const HttpReply other = rig->post(routesBody({{4, 1}}), client("phone"));
    QCOMPARE(other.status, 409);
    QCOMPARE(other.json().value("holder").toString(), QStringLiteral("tablet"));
    // Output 4 is still on input 4, so neither the panel's request nor the phone's reached the
    // device.
    QCOMPARE(simulatorRoutes(rig->sim.process).value(3), 3);
    QCOMPARE(rig->post(routesBody({{4, 1}}), client("tablet")).status, 200);
    QCOMPARE(simulatorRoutes(rig->sim.process).value(3), 0);

    // The panel's lock ends with its connection; the API lock stays.
    panel.reset();
    QJsonObject ended;
    // The event for the tablet's lock on output 4 may still be queued and is skipped. The one for
    // taking output 3 was consumed earlier, so the next for that output is the release.
    do
        ended = events.waitFor("lock");
    while (!ended.isEmpty() && ended.value("output").toInt() != 3);
    // The default of true makes a missing field or a timeout fail the check instead of passing as
    // unlocked.
    QCOMPARE(ended.value("locked").toBool(true), false);
    // Another client can switch the output now, so the lock is gone in effect and not only in the
    // event.
    QCOMPARE(rig->post(routesBody({{3, 1}}), client("phone")).status, 200);
    const QJsonArray locks =
        httpRequest(rig->http(), "GET", "/api/v1/state").json().value("locks").toArray();
    QCOMPARE(locks.size(), 1);
    QCOMPARE(locks[0].toObject().value("holder").toString(), QStringLiteral("tablet"));
}

void TestHttpApi::stitchedOutputs()
{
    // One stitched group of 2 x 2 screens on outputs 1 to 4.
    auto rig = startRig({"--layout", "2x2"});
    QVERIFY(rig);
    // The wall is read once the device is there: until then no group is known.
    HttpReply refused;
    // A try made before the wall is known may go through and put output 2 on input 6. That is why
    // the routes to compare with are read only after the first refusal.
    const auto isRefused = [&] {
        refused = rig->post(routesBody({{2, 6}}));
        return refused.status == 409;
    };
    QTRY_VERIFY_WITH_TIMEOUT(isRefused(), 10000);
    QCOMPARE(refused.json().value("reason").toString(), QStringLiteral("wall"));
    QVERIFY(!refused.error().isEmpty());
    const QList<int> before = simulatorRoutes(rig->sim.process);

    const HttpReply group = rig->post(routesBody({{2, 6}}, R"(,"wall":"group")"));
    QCOMPARE(group.status, 200);
    // Every route in the answer must show input 6, and the output asked for must be among them.
    // Whether the answer lists the rest of the group is left open; the device's own routes settle
    // that below.
    bool askedReported = false;
    for (const QJsonValue &route : group.json().value("routes").toArray()) {
        QCOMPARE(route.toObject().value("input").toInt(), 6);
        askedReported = askedReported || route.toObject().value("output").toInt() == 2;
    }
    QVERIFY2(askedReported, group.body.constData());
    // The whole group switched, nothing beyond it.
    QList<int> expected = before;
    // Outputs 1 to 4 are expected on input 6, which is 5 counted from 0, and the others where they
    // were.
    for (int output = 0; output < 4; ++output)
        expected[output] = 5;
    QTRY_COMPARE_WITH_TIMEOUT(simulatorRoutes(rig->sim.process), expected, 5000);
}

void TestHttpApi::silentDeviceAndNoDevice()
{
    auto rig = startRig();
    QVERIFY(rig);
    EventClient events;
    QVERIFY(events.open(rig->http(), "/api/v1/events"));
    QVERIFY(!events.next().isEmpty());

    // A device that stops answering: no report in time.
    const qint64 pid = rig->sim.process.process().processId();
    ::kill(pid_t(pid), SIGSTOP);
    // A client that leaves before its answer: the answer has nobody to go to.
    {
        // The socket is closed at the end of this block. Waiting for the bytes to be written first
        // makes sure the request leaves before the client does.
        QTcpSocket leaving;
        leaving.connectToHost(QStringLiteral("127.0.0.1"), rig->http());
        QVERIFY(leaving.waitForConnected(5000));
        const QByteArray body = routesBody({{10, 10}});
        leaving.write("POST /api/v1/routes HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QVERIFY(leaving.waitForBytesWritten(5000));
    }
    // The server has to give up within the 10 s httpRequest() waits, or the status would be 0. The
    // simulator is resumed before the checks, because a failed check returns at once and would
    // leave it stopped.
    const HttpReply late = rig->post(routesBody({{9, 9}}));
    ::kill(pid_t(pid), SIGCONT);
    QCOMPARE(late.status, 504);
    QVERIFY(!late.error().isEmpty());
    // The server still answers after both the abandoned request and the one that ran out of time.
    QCOMPARE(httpRequest(rig->http(), "GET", "/api/v1/state").status, 200);

    // No device at all.
    rig->sim.process.stop();
    // Events of other kinds may come before this one and are skipped.
    const QJsonObject gone = events.waitFor("connection", 15000);
    QCOMPARE(gone.value("present").toBool(true), false);
    const HttpReply absent = rig->post(routesBody({{1, 1}}));
    QCOMPARE(absent.status, 503);
    QCOMPARE(absent.error(), QStringLiteral("the device is not connected"));
    // The state can still be read without a device; only switching is refused.
    QCOMPARE(httpRequest(rig->http(), "GET", "/api/v1/state")
                 .json()
                 .value("connection")
                 .toObject()
                 .value("present")
                 .toBool(true),
             false);
}

void TestHttpApi::tokenMadeOnceAndReplaced()
{
    // One ctl serves all three runs, so the token file of one run is there for the next.
    CtlProgram ctl;
    PtySim sim;
    QVERIFY(ctl.isValid() && sim.start(ctl));
    const QString path = ctl.filePath(QStringLiteral("data/ostrelkit/control_server_token"));
    // A file that cannot be opened gives an empty token, which the size check below turns into a
    // failure.
    const auto tokenOnDisk = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    };
    QByteArray first;
    // The first run has to make a token, the second to keep it, and the third to replace it
    // because of the option.
    for (const QStringList &extra : {QStringList(), QStringList(), QStringList{"--new-token"}}) {
        ServeProcess serve;
        QVERIFY(serve.start(ctl, sim.port, extra));
        // The server is stopped before anything is checked, so its standard error is complete.
        QVERIFY(serve.stop());
        const QByteArray token = tokenOnDisk();
        QCOMPARE(token.size(), 43);
        // Qt reports the current user's rights next to the owner's. Those two bits are masked out,
        // so any right for the group or others, or to execute, fails the comparison.
        QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Standard error is no terminal here: it may be a log, so it never carries the token.
        QVERIFY(!serve.standardError().contains(token));
        const bool made = serve.standardError().contains("made a new access token");
        // Empty only in the first run, since the size check has already passed by the time it is
        // set.
        if (first.isEmpty()) {
            QVERIFY(made);
            first = token;
        } else if (extra.isEmpty()) {
            QVERIFY(!made);
            QCOMPARE(token, first);
        } else {
            QVERIFY(made);
            QVERIFY(token != first);
        }
    }
}

// The clients wait with qWait(), which needs the event loop of the application object created
// here.
QTEST_MAIN(TestHttpApi)
#include "tst_http_api.moc"
