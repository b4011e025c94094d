// qelvo-ctl serve against qelvo-devsim on a pseudo-terminal, with router panels on loopback
// sockets: the dump, status updates to every panel, NAK for bad blocks, locks, the device lost
// and back, the bounds.
#include "ctl/ctl_process.h"
#include "ctl/devsim_requests.h"
#include "server/router_client.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>
#include <memory>

namespace {

} // namespace

class TestServer : public QObject
{
    Q_OBJECT

private slots:
    void dumpMatchesDevice_data();
    void dumpMatchesDevice();
    void panelsSeeEveryChange();
    void badBlocksChangeNothing();
    void lockBelongsToItsConnection();
    void stitchedOutputRefused();
    void deviceLostAndBack();
    void sixtyFourPanels();
    void boundsCloseTheConnection();

private:
    struct Rig
    {
        CtlProgram ctl;
        PtySim sim;
        ServeProcess serve;
    };
    std::unique_ptr<Rig> startRig(const QStringList &simArgs);
};

std::unique_ptr<TestServer::Rig> TestServer::startRig(const QStringList &simArgs)
{
    auto rig = std::make_unique<Rig>();
    if (!rig->ctl.isValid() || !rig->sim.start(rig->ctl, QStringList{"--console"} + simArgs))
        return nullptr;
    if (!rig->serve.start(rig->ctl, rig->sim.port))
        return nullptr;
    // The server reads the device after it starts listening; a panel that asked before the read
    // was done would be refused as if there were no device. Asked over HTTP, so that no router
    // panel's place is taken.
    const quint16 port = rig->serve.httpPort();
    const auto present = [port] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(2000))
            return false;
        socket.write("GET /api/v1/state HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        QByteArray reply;
        while (socket.waitForReadyRead(2000))
            reply += socket.readAll();
        return reply.contains("\"present\":true");
    };
    if (!QTest::qWaitFor(present, 20000))
        return nullptr;
    return rig;
}

void TestServer::dumpMatchesDevice_data()
{
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("inputs");
    QTest::newRow("16x16") << 16 << 16;
    QTest::newRow("72x72") << 72 << 72;
}

void TestServer::dumpMatchesDevice()
{
    QFETCH(int, outputs);
    QFETCH(int, inputs);
    auto rig =
        startRig({"--outputs", QString::number(outputs), "--inputs", QString::number(inputs)});
    QVERIFY(rig);
    // Routes of the front panel's own before anyone connects.
    frontPanel(rig->sim.process, "route 3 1\nroute 5 2\n");

    RouterClient client;
    QVERIFY(client.connectTo(rig->serve.routerPort()));
    QTRY_VERIFY_WITH_TIMEOUT(simulatorRoutes(rig->sim.process).value(1) == 4, 5000);
    // The dump may have been taken before the switches were read: wait for them, then look
    // at a fresh dump.
    const QList<int> expected = simulatorRoutes(rig->sim.process);
    QCOMPARE(expected.size(), outputs);
    const auto freshDumpMatches = [&] {
        RouterClient probe;
        if (!probe.connectTo(rig->serve.routerPort()))
            return false;
        const QList<ServerBlock> blocks = probe.dump();
        const ServerBlock *routing = findBlock(blocks, Routing);
        if (!routing || routing->lines.size() != outputs)
            return false;
        const QMap<int, QByteArray> map = items(*routing);
        for (int output = 0; output < outputs; ++output) {
            if (map.value(output).toInt() != expected[output])
                return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(freshDumpMatches(), 8000);

    const QList<ServerBlock> blocks = client.dump();
    QVERIFY(blocks.size() >= 8);
    QCOMPARE(blocks[0].header, QByteArray("PROTOCOL PREAMBLE:"));
    QCOMPARE(blocks[0].lines, QList<QByteArray>{"Version: 2.8"});
    // The device block before any label, lock or routing block.
    QCOMPARE(blocks[1].header, Device);
    QCOMPARE(blocks[1].lines.value(0), QByteArray("Device present: true"));
    QVERIFY(blocks[1].lines.contains("Video inputs: " + QByteArray::number(inputs)));
    QVERIFY(blocks[1].lines.contains("Video outputs: " + QByteArray::number(outputs)));
    QVERIFY(blocks[1].lines.contains("Video monitoring outputs: 0"));
    QVERIFY(blocks[1].lines.contains("Serial ports: 0"));
    QCOMPARE(blocks.last().header, QByteArray("END PRELUDE:"));
    const ServerBlock *inputLabels = findBlock(blocks, InputLabels);
    const ServerBlock *outputLabels = findBlock(blocks, OutputLabels);
    const ServerBlock *locks = findBlock(blocks, Locks);
    QVERIFY(inputLabels && outputLabels && locks && findBlock(blocks, "CONFIGURATION:"));
    QCOMPARE(inputLabels->lines.size(), inputs);
    QCOMPARE(items(*inputLabels).value(inputs - 1), "Input" + QByteArray::number(inputs));
    QCOMPARE(items(*outputLabels).value(0), QByteArray("Output1"));
    QCOMPARE(locks->lines.size(), outputs);
    QCOMPARE(findBlock(blocks, "CONFIGURATION:")->lines, QList<QByteArray>{"Take Mode: false"});
    // LF alone, and one empty line after every block.
    QVERIFY(!client.raw().contains('\r'));
    QVERIFY(!client.raw().contains("\n\n\n"));
}

void TestServer::panelsSeeEveryChange()
{
    auto rig = startRig({});
    QVERIFY(rig);
    RouterClient a;
    RouterClient b;
    QVERIFY(a.connectTo(rig->serve.routerPort()));
    QVERIFY(b.connectTo(rig->serve.routerPort()));
    QVERIFY(!a.dump().isEmpty());
    QVERIFY(!b.dump().isEmpty());

    // A switches: the ACK first, then both see the route once the device reported it.
    a.send("VIDEO OUTPUT ROUTING:\n4 2\n\n");
    QCOMPARE(answer(a), QByteArray("ACK"));
    for (RouterClient *client : {&a, &b}) {
        const std::optional<ServerBlock> update = client->waitFor(Routing);
        QVERIFY(update);
        QCOMPARE(update->lines, QList<QByteArray>{"4 2"});
    }
    QCOMPARE(simulatorRoutes(rig->sim.process).value(4), 2);

    // Many lines in one block: one request per 51 pairs, every route reported.
    QByteArray many = "VIDEO OUTPUT ROUTING:\n";
    for (int output = 0; output < 16; ++output)
        many += QByteArray::number(output) + ' ' + QByteArray::number(15 - output) + '\n';
    b.send(many + '\n');
    QCOMPARE(answer(b), QByteArray("ACK"));
    QMap<int, QByteArray> seen;
    while (seen.size() < 16) {
        const std::optional<ServerBlock> update = a.waitFor(Routing);
        QVERIFY(update);
        seen.insert(items(*update));
    }
    for (int output = 0; output < 16; ++output)
        QCOMPARE(seen.value(output).toInt(), 15 - output);

    // B renames: both see it, and it is saved where the desk saves names.
    b.send("OUTPUT LABELS:\n2 Stage left\n\nINPUT LABELS:\n0 Camera 1\n\n");
    QCOMPARE(answer(b), QByteArray("ACK"));
    QCOMPARE(answer(b), QByteArray("ACK"));
    for (RouterClient *client : {&a, &b}) {
        // Both kinds come, in either order.
        QMap<QByteArray, QList<QByteArray>> labels;
        while (labels.size() < 2) {
            const std::optional<ServerBlock> block = client->next();
            QVERIFY(block);
            if (block->header == OutputLabels || block->header == InputLabels)
                labels.insert(block->header, block->lines);
        }
        QCOMPARE(labels.value(OutputLabels), QList<QByteArray>{"2 Stage left"});
        QCOMPARE(labels.value(InputLabels), QList<QByteArray>{"0 Camera 1"});
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QFile config(rig->ctl.dataConfigPath());
            return config.open(QIODevice::ReadOnly) && config.readAll().contains("Stage left");
        }(),
        5000);
    // A name longer than a port keeps is cut.
    a.send("OUTPUT LABELS:\n3 " + QByteArray(300, 'n') + "\n\n");
    QCOMPARE(answer(a), QByteArray("ACK"));
    const std::optional<ServerBlock> cut = b.waitFor(OutputLabels);
    QVERIFY(cut);
    QCOMPARE(cut->lines, QList<QByteArray>{"3 " + QByteArray(259, 'n')});

    // The front panel behind the server's back reaches both.
    frontPanel(rig->sim.process, "route 7 12\n");
    for (RouterClient *client : {&a, &b}) {
        const std::optional<ServerBlock> update = client->waitFor(Routing);
        QVERIFY(update);
        QCOMPARE(update->lines, QList<QByteArray>{"11 6"});
    }

    // A request with an empty header gets the whole block.
    a.send("OUTPUT LABELS:\n\n");
    QCOMPARE(answer(a), QByteArray("ACK"));
    const std::optional<ServerBlock> labels = a.waitFor(OutputLabels);
    QVERIFY(labels);
    QCOMPARE(labels->lines.size(), 16);
    QCOMPARE(items(*labels).value(2), QByteArray("Stage left"));
    QVERIFY(rig->serve.stop());
}

void TestServer::badBlocksChangeNothing()
{
    auto rig = startRig({"--outputs", "8", "--inputs", "8"});
    QVERIFY(rig);
    RouterClient client;
    QVERIFY(client.connectTo(rig->serve.routerPort()));
    QVERIFY(!client.dump().isEmpty());
    const QList<int> before = simulatorRoutes(rig->sim.process);

    const QList<QByteArray> bad = {
        "VIDEO OUTPUT ROUTING:\n2 1\n8 1\n\n", // no output 9: the good line is not done either
        "VIDEO OUTPUT ROUTING:\n2 8\n\n",      // no input 9
        "VIDEO OUTPUT ROUTING:\n2 1\n2 x\n\n",
        "OUTPUT LABELS:\n1 Good\n1 Tab\there\n\n", // a control character
        "OUTPUT LABELS:\n8 Beyond\n\n",
        "VIDEO OUTPUT LOCKS:\n1 O\n8 O\n\n",
        "VIDEO OUTPUT LOCKS:\n1 X\n\n",
        "VIDEOHUB DEVICE:\nDevice present: false\n\n",
        "PROTOCOL PREAMBLE:\nVersion: 2.3\n\n",
        "END PRELUDE:\n\n",
        "VIDEO INPUT STATUS:\n0 BNC\n\n",
        "CONFIGURATION:\nTake Mode: true\n\n",
        "no colon\n\n",
    };
    for (const QByteArray &block : bad) {
        client.send(block);
        QVERIFY2(answer(client) == "NAK", block.constData());
    }
    // ACKs for what the server takes without change.
    for (const QByteArray &block :
         {QByteArray("PING:\n\n"), QByteArray("CONFIGURATION:\nTake Mode: false\n\n")}) {
        client.send(block);
        QCOMPARE(answer(client), QByteArray("ACK"));
    }

    client.send("PING:\n\n");
    QCOMPARE(answer(client), QByteArray("ACK"));
    QCOMPARE(simulatorRoutes(rig->sim.process), before);
    client.send("OUTPUT LABELS:\n\nVIDEO OUTPUT LOCKS:\n\n");
    const std::optional<ServerBlock> labels = client.waitFor(OutputLabels);
    QVERIFY(labels);
    QCOMPARE(items(*labels).value(1), QByteArray("Output2"));
    const std::optional<ServerBlock> locks = client.waitFor(Locks);
    QVERIFY(locks);
    QCOMPARE(items(*locks).value(1), QByteArray("U"));
}

void TestServer::lockBelongsToItsConnection()
{
    auto rig = startRig({});
    QVERIFY(rig);
    RouterClient holder;
    RouterClient other;
    QVERIFY(holder.connectTo(rig->serve.routerPort()));
    QVERIFY(other.connectTo(rig->serve.routerPort()));
    QVERIFY(!holder.dump().isEmpty());
    QVERIFY(!other.dump().isEmpty());

    holder.send("VIDEO OUTPUT LOCKS:\n3 O\n\n");
    QCOMPARE(answer(holder), QByteArray("ACK"));
    const std::optional<ServerBlock> own = holder.waitFor(Locks);
    const std::optional<ServerBlock> seen = other.waitFor(Locks);
    QVERIFY(own && seen);
    QCOMPARE(own->lines, QList<QByteArray>{"3 O"});
    QCOMPARE(seen->lines, QList<QByteArray>{"3 L"});

    // Another panel may neither switch nor unlock it; the holder may switch it.
    other.send("VIDEO OUTPUT ROUTING:\n3 5\n\n");
    QCOMPARE(answer(other), QByteArray("NAK"));
    other.send("VIDEO OUTPUT LOCKS:\n3 U\n\n");
    QCOMPARE(answer(other), QByteArray("NAK"));
    holder.send("VIDEO OUTPUT ROUTING:\n3 5\n\n");
    QCOMPARE(answer(holder), QByteArray("ACK"));
    const std::optional<ServerBlock> route = other.waitFor(Routing);
    QVERIFY(route);
    QCOMPARE(route->lines, QList<QByteArray>{"3 5"});

    // The lock ends with its connection.
    holder.socket().disconnectFromHost();
    const std::optional<ServerBlock> released = other.waitFor(Locks);
    QVERIFY(released);
    QCOMPARE(released->lines, QList<QByteArray>{"3 U"});
    other.send("VIDEO OUTPUT ROUTING:\n3 6\n\n");
    QCOMPARE(answer(other), QByteArray("ACK"));

    // Force from the loopback ends anyone's lock.
    RouterClient third;
    QVERIFY(third.connectTo(rig->serve.routerPort()));
    QVERIFY(!third.dump().isEmpty());
    third.send("VIDEO OUTPUT LOCKS:\n7 O\n\n");
    QCOMPARE(answer(third), QByteArray("ACK"));
    QCOMPARE(third.waitFor(Locks)->lines, QList<QByteArray>{"7 O"});
    QCOMPARE(other.waitFor(Locks)->lines, QList<QByteArray>{"7 L"});
    other.send("VIDEO OUTPUT LOCKS:\n7 F\n\n");
    QCOMPARE(answer(other), QByteArray("ACK"));
    QCOMPARE(third.waitFor(Locks)->lines, QList<QByteArray>{"7 U"});
}

void TestServer::stitchedOutputRefused()
{
    // One stitched group of 2 x 2 screens on outputs 1 to 4.
    auto rig = startRig({"--layout", "2x2"});
    QVERIFY(rig);
    RouterClient client;
    QVERIFY(client.connectTo(rig->serve.routerPort()));
    QVERIFY(!client.dump().isEmpty());
    // The wall is read after the dump: until then the server knows no group, and takes the
    // route output 2 already has.
    const QList<int> before = simulatorRoutes(rig->sim.process);
    QVERIFY(before.size() == 16);
    const auto refused = [&] {
        client.send("VIDEO OUTPUT ROUTING:\n1 " + QByteArray::number(before[1]) + "\n\n");
        return answer(client) == "NAK";
    };
    QTRY_VERIFY_WITH_TIMEOUT(refused(), 10000);
    client.send("VIDEO OUTPUT ROUTING:\n5 6\n2 6\n\n");
    QCOMPARE(answer(client), QByteArray("NAK"));
    client.send("VIDEO OUTPUT ROUTING:\n5 6\n\n");
    QCOMPARE(answer(client), QByteArray("ACK"));
    // Updates of the switches taken before the wall was known may come first.
    std::optional<ServerBlock> update;
    do
        update = client.waitFor(Routing);
    while (update && update->lines != QList<QByteArray>{"5 6"});
    QVERIFY(update);
    QList<int> after = simulatorRoutes(rig->sim.process);
    QCOMPARE(after.value(5), 6);
    after[5] = before.value(5);
    QCOMPARE(after, before);
}

void TestServer::deviceLostAndBack()
{
    auto rig = startRig({});
    QVERIFY(rig);
    RouterClient client;
    QVERIFY(client.connectTo(rig->serve.routerPort()));
    QVERIFY(!client.dump().isEmpty());

    rig->sim.process.stop();
    const std::optional<ServerBlock> gone = client.waitFor(Device, 10000);
    QVERIFY(gone);
    QCOMPARE(gone->lines, QList<QByteArray>{"Device present: false"});
    // A newcomer meanwhile gets the short dump.
    RouterClient late;
    QVERIFY(late.connectTo(rig->serve.routerPort()));
    const QList<ServerBlock> shortDump = late.dump();
    QCOMPARE(shortDump.size(), 3);
    QCOMPARE(shortDump[1].lines, QList<QByteArray>{"Device present: false"});
    client.send("VIDEO OUTPUT ROUTING:\n1 1\n\n");
    QCOMPARE(answer(client), QByteArray("NAK"));

    // Back with another size: the whole dump but the preamble, the device block first.
    QVERIFY(rig->sim.start(rig->ctl, {"--console", "--outputs", "8", "--inputs", "4"}));
    const std::optional<ServerBlock> back = client.next(40000);
    QVERIFY(back);
    QCOMPARE(back->header, Device);
    QCOMPARE(back->lines.value(0), QByteArray("Device present: true"));
    QVERIFY(back->lines.contains("Video outputs: 8"));
    QVERIFY(back->lines.contains("Video inputs: 4"));
    QList<ServerBlock> rest;
    while (rest.isEmpty() || rest.last().header != "END PRELUDE:") {
        const std::optional<ServerBlock> block = client.next();
        QVERIFY(block);
        QVERIFY(block->header != "PROTOCOL PREAMBLE:");
        rest.append(*block);
    }
    const ServerBlock *routing = findBlock(rest, Routing);
    QVERIFY(routing);
    QCOMPARE(routing->lines.size(), 8);
    client.send("VIDEO OUTPUT ROUTING:\n7 3\n\n");
    QCOMPARE(answer(client), QByteArray("ACK"));
}

void TestServer::sixtyFourPanels()
{
    auto rig = startRig({});
    QVERIFY(rig);
    std::vector<std::unique_ptr<RouterClient>> panels;
    for (int i = 0; i < 64; ++i) {
        panels.push_back(std::make_unique<RouterClient>());
        QVERIFY(panels.back()->connectTo(rig->serve.routerPort()));
    }
    for (auto &panel : panels)
        QVERIFY(panel->dump().size() >= 8);
    // One more is turned away.
    RouterClient extra;
    QVERIFY(extra.connectTo(rig->serve.routerPort()));
    QVERIFY(extra.waitForClose());

    panels.front()->send("VIDEO OUTPUT ROUTING:\n9 9\n\n");
    for (auto &panel : panels) {
        const std::optional<ServerBlock> update = panel->waitFor(Routing);
        QVERIFY(update);
        QCOMPARE(update->lines, QList<QByteArray>{"9 9"});
    }
}

void TestServer::boundsCloseTheConnection()
{
    auto rig = startRig({});
    QVERIFY(rig);
    RouterClient longLine;
    QVERIFY(longLine.connectTo(rig->serve.routerPort()));
    longLine.send("OUTPUT LABELS:\n1 " + QByteArray(5000, 'x'));
    QVERIFY(longLine.waitForClose());

    RouterClient longBlock;
    QVERIFY(longBlock.connectTo(rig->serve.routerPort()));
    QByteArray text = "VIDEO OUTPUT ROUTING:\n";
    for (int i = 0; i < 1100; ++i)
        text += "1 1\n";
    longBlock.send(text);
    QVERIFY(longBlock.waitForClose());

    // The server goes on serving the others.
    RouterClient fine;
    QVERIFY(fine.connectTo(rig->serve.routerPort()));
    QVERIFY(fine.dump().size() >= 8);
    fine.send("PING:\n\n");
    QCOMPARE(answer(fine), QByteArray("ACK"));
}

QTEST_GUILESS_MAIN(TestServer)
#include "tst_server.moc"
