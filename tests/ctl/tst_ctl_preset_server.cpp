// qelvo-ctl preset ... while qelvo-ctl serve holds the same serial port: the verbs go through the
// server (the simulator sees no second connection read, only the recall's routes, and the server
// has the routes at once); without a server, or with the file of one that is gone, directly.
#include "ctl/ctl_process.h"
#include "ctl/devsim_requests.h"
#include "server/http_client.h"
#include "server/router_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>

namespace {

constexpr uint8_t MultiRoute = 0x94;

QList<int> serverRoutes(quint16 http)
{
    QList<int> routes;
    const QJsonObject state = httpRequest(http, "GET", "/api/v1/state").json();
    for (const QJsonValue &route : state.value("routes").toArray())
        routes.append(route.toObject().value("input").toInt(-1));
    return routes;
}

// The codes of the requests the simulator logged after the first skip.
QList<int> codesAfter(const QString &log, qsizetype skip)
{
    QList<int> codes;
    const QList<LoggedRequest> requests = loggedRequests(log);
    for (qsizetype i = skip; i < requests.size(); ++i)
        codes.append(requests[i].code);
    return codes;
}

QString discoveryFile(const CtlProgram &ctl)
{
    return QFileInfo(ctl.dataConfigPath()).dir().filePath("control_server.json");
}

void scramble(PtySim &sim)
{
    for (int output = 1; output <= 8; ++output)
        sim.process.process().write(QByteArray("route 6 ") + QByteArray::number(output) + "\n");
    sim.process.process().waitForBytesWritten(5000);
}

} // namespace

class TestCtlPresetServer : public QObject
{
    Q_OBJECT
private slots:
    void throughARunningServer();
    void directlyWithoutALiveServer_data();
    void directlyWithoutALiveServer();
};

void TestCtlPresetServer::throughARunningServer()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY(sim.start(ctl, words("--outputs 8 --inputs 8 --console")));
    sim.process.process().write("route 3 1\nroute 2 4\nroute 7 8\n");
    QVERIFY(sim.process.process().waitForBytesWritten(5000));
    const CtlResult before = ctl.run({"--port", sim.port, "--json", "status"});
    QCOMPARE(before.exitCode, 0);

    ServeProcess serve;
    QVERIFY(serve.start(ctl, sim.port));
    QTRY_VERIFY_WITH_TIMEOUT(serverRoutes(serve.httpPort()) == routesOf(before.json()), 10000);
    QFile file(discoveryFile(ctl));
    QVERIFY(file.exists());
    QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                   QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());

    // The server's own reads after the connection (boards, the wall) end first.
    qsizetype logged = -1;
    for (int i = 0; i < 100 && logged != loggedRequests(sim.log).size(); ++i) {
        logged = loggedRequests(sim.log).size();
        QTest::qWait(300);
    }
    const CtlResult saved = ctl.run({"--port", sim.port, "--json", "preset", "save", "Show"});
    QVERIFY2(saved.exitCode == 0, saved.err.constData());
    QCOMPARE(saved.json().value("routes").toArray().size(), 8);
    const CtlResult twice = ctl.run({"--port", sim.port, "preset", "save", "Show"});
    QCOMPARE(twice.exitCode, 1);
    QVERIFY(twice.err.contains("exists already"));
    // The server answered from what it holds: nothing was asked of the device.
    // The server answered from what it holds: nothing was asked of the device.
    QCOMPARE(codesAfter(sim.log, logged), QList<int>());

    scramble(sim);
    QTRY_VERIFY_WITH_TIMEOUT(serverRoutes(serve.httpPort()) == QList<int>(8, 6), 8000);
    const CtlResult recalled = ctl.run({"--port", sim.port, "--json", "preset", "recall", "Show"});
    QVERIFY2(recalled.exitCode == 0, recalled.err.constData());
    QCOMPARE(recalled.json().value("name").toString(), QStringLiteral("Show"));
    QCOMPARE(routesOf(recalled.json()), routesOf(before.json()));
    QVERIFY(!recalled.json().contains("message"));
    // Only the recall's multi-route requests reached the device: no connection read.
    const QList<int> codes = codesAfter(sim.log, logged);
    QVERIFY(!codes.isEmpty());
    QCOMPARE(codes, QList<int>(codes.size(), MultiRoute));
    QCOMPARE(serverRoutes(serve.httpPort()), routesOf(before.json()));

    const CtlResult text = ctl.run({"--port", sim.port, "preset", "list"});
    QVERIFY(text.out.contains("Show") && text.out.contains("8 x 8"));
    QCOMPARE(ctl.run({"--port", sim.port, "preset", "rename", "Show", "Late"}).exitCode, 0);
    QCOMPARE(ctl.run({"--port", sim.port, "preset", "recall", "Show"}).exitCode, 1);

    // Once the server stops, its file goes and the verbs work directly.
    QVERIFY(serve.stop());
    QVERIFY(!file.exists());
    scramble(sim);
    const qsizetype direct = loggedRequests(sim.log).size();
    const CtlResult alone = ctl.run({"--port", sim.port, "--json", "preset", "recall", "Late"});
    QVERIFY2(alone.exitCode == 0, alone.err.constData());
    QCOMPARE(routesOf(alone.json()), routesOf(before.json()));
    QVERIFY(codesAfter(sim.log, direct).count(MultiRoute) < codesAfter(sim.log, direct).size());
}

void TestCtlPresetServer::directlyWithoutALiveServer_data()
{
    QTest::addColumn<bool>("deadProcess");
    QTest::addColumn<bool>("otherPort");
    QTest::newRow("a file left by a process that ended") << true << false;
    QTest::newRow("a live process that does not listen") << false << false;
    QTest::newRow("a server for another port") << false << true;
}

void TestCtlPresetServer::directlyWithoutALiveServer()
{
    QFETCH(bool, deadProcess);
    QFETCH(bool, otherPort);
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY(sim.start(ctl, words("--outputs 4 --inputs 4")));
    QCOMPARE(ctl.run({"--port", sim.port, "preset", "save", "Show"}).exitCode, 0);

    qint64 pid = QCoreApplication::applicationPid();
    if (deadProcess) {
        QProcess ended;
        ended.start("true");
        QVERIFY(ended.waitForFinished(5000));
        pid = ended.processId() ? ended.processId() : 999999;
    }
    // A port nobody listens on: a listener opened and closed again.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    QFile file(discoveryFile(ctl));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{"pid", pid},
                                         {"port", otherPort ? "/dev/none" : sim.port},
                                         {"net", ""},
                                         {"address", "127.0.0.1"},
                                         {"httpPort", port}})
                   .toJson());
    file.close();

    const CtlResult recalled = ctl.run({"--port", sim.port, "--json", "preset", "recall", "Show"});
    QVERIFY2(recalled.exitCode == 0, recalled.err.constData());
    QCOMPARE(recalled.json().value("routes").toArray().size(), 4);
}

QTEST_GUILESS_MAIN(TestCtlPresetServer)
#include "tst_ctl_preset_server.moc"
