// The presets of the HTTP API against qelvo-ctl serve and qelvo-devsim on a pseudo-terminal:
// saved from the routes the device reported, recalled after the front panel scrambled them (an
// output another client has locked left out and listed), a preset of another size, and bad names,
// bodies and unknown presets refused with nothing changed.
#include "ctl/ctl_process.h"
#include "ctl/devsim_requests.h"
#include "server/http_client.h"
#include "server/router_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTest>
#include <memory>

namespace {

// The device's routes as the server has them, from 1.
QList<int> serverRoutes(quint16 http)
{
    // The list position stands for the output, so index 6 is output 7. If the answer holds no
    // routes array the list stays empty, and value(6) in a polling caller reads 0 instead of
    // asserting. A route without a numeric input becomes -1, which matches no real one.
    QList<int> routes;
    const QJsonObject state = httpRequest(http, "GET", "/api/v1/state").json();
    for (const QJsonValue &route : state.value("routes").toArray())
        routes.append(route.toObject().value("input").toInt(-1));
    return routes;
}

// The order of the JSON array is kept, so comparisons with this list check the order of the
// outputs as well as their numbers.
QList<int> outputsOf(const QJsonValue &routes)
{
    QList<int> outputs;
    for (const QJsonValue &route : routes.toArray())
        outputs.append(route.toObject().value("output").toInt());
    return outputs;
}

// A file that cannot be opened reads as empty. Two failed reads would compare equal, so a caller
// that compares contents must first check that the earlier one was not empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Members are destroyed in reverse order: the server goes before the simulator it is connected to,
// and the program both were started from goes last.
struct Rig
{
    CtlProgram ctl;
    PtySim sim;
    ServeProcess serve;

    quint16 http() const { return serve.httpPort(); }
    QString presetsFile() const
    {
        return QFileInfo(ctl.dataConfigPath()).dir().filePath("presets.json");
    }
    HttpReply call(const QByteArray &method, const QByteArray &path, const QByteArray &body = {},
                   const HeaderList &headers = {})
    {
        return httpRequest(http(), method, path, body, headers);
    }
    // Front-panel switches: "route INPUT OUTPUT" lines.
    void frontPanel(const QByteArray &lines)
    {
        // This waits only until the bytes have left for the simulator's console, not until it has
        // switched. Callers poll serverRoutes() before relying on the new routes.
        sim.process.process().write(lines);
        sim.process.process().waitForBytesWritten(5000);
    }
};

// Builds a square matrix of the given size. Returns null when a process does not start or the
// device is not reported in time, so each test checks the pointer first.
std::unique_ptr<Rig> startRig(int outputs)
{
    auto rig = std::make_unique<Rig>();
    const QString size = QString::number(outputs);
    // The order matters: the simulator is started from ctl, and the server needs the port the
    // running simulator provides. The short circuit stops at the first failure.
    if (!rig->ctl.isValid() ||
        !rig->sim.start(rig->ctl, {"--console", "--outputs", size, "--inputs", size}) ||
        !rig->serve.start(rig->ctl, rig->sim.port))
        return nullptr;
    // A started server may not have read the device yet. 200 rounds with 50 ms pauses give it
    // about 10 seconds, plus the time the requests take.
    for (int i = 0; i < 200; ++i) {
        const HttpReply state = httpRequest(rig->http(), "GET", "/api/v1/state");
        if (state.json().value("connection").toObject().value("present").toBool())
            return rig;
        QTest::qWait(50);
    }
    return nullptr;
}

} // namespace

class TestHttpPresets : public QObject
{
    Q_OBJECT
private slots:
    void saveScrambleRecallWithALock();
    void presetOfAnotherSize();
    void badRequestsChangeNothing();
};

void TestHttpPresets::saveScrambleRecallWithALock()
{
    auto rig = startRig(8);
    QVERIFY(rig);
    rig->frontPanel("route 3 1\nroute 2 3\nroute 8 7\n");
    // The last of the three lines is the one polled: input 8 on output 7, at index 6. The routes
    // to restore are read only after it has arrived.
    QTRY_VERIFY_WITH_TIMEOUT(serverRoutes(rig->http()).value(6) == 8, 8000);
    const QList<int> original = serverRoutes(rig->http());

    // A name with a slash, a blank and Chinese, percent-encoded in the paths below.
    const QByteArray name = "Show / 演出";
    // The slash is encoded as %2F, so the whole name stays one path segment and "/recall" can be
    // appended to it.
    const QByteArray path = "/api/v1/presets/" + QUrl::toPercentEncoding(QString::fromUtf8(name));
    const HttpReply saved = rig->call("POST", "/api/v1/presets", R"({"name":")" + name + R"("})");
    QCOMPARE(saved.status, 200);
    QCOMPARE(saved.json().value("routes").toArray().size(), 8);
    QCOMPARE(saved.json().value("outputs").toInt(), 8);
    // Only the two outputs asked for are saved, and they come back in ascending order although the
    // request names 7 before 1.
    const HttpReply some =
        rig->call("POST", "/api/v1/presets", R"({"name":"Two","outputs":[7,1],"replace":false})");
    QCOMPARE(some.status, 200);
    QCOMPARE(outputsOf(some.json().value("routes")), (QList<int>{1, 7}));
    // Without "replace" in the body an existing name is refused just as with false, so overwriting
    // has to be asked for.
    const HttpReply twice = rig->call("POST", "/api/v1/presets", R"({"name":"Two"})");
    QCOMPARE(twice.status, 409);
    QVERIFY(twice.error().contains("exists already"));

    const QJsonArray listed = rig->call("GET", "/api/v1/presets").json().value("presets").toArray();
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed[0].toObject().value("name").toString(), QString::fromUtf8(name));

    // Scrambled at the front panel; output 2 locked by another client.
    for (int output = 1; output <= 8; ++output)
        rig->frontPanel(QByteArray("route 5 ") + QByteArray::number(output) + "\n");
    // QList<int>(8, 5) is eight entries of 5, the input sent to every output, not a list of 8 and
    // 5.
    QTRY_VERIFY_WITH_TIMEOUT(serverRoutes(rig->http()) == QList<int>(8, 5), 8000);
    // The lock is held under the client id "tablet". The next recall sends no such header and so
    // counts as somebody else.
    QCOMPARE(rig->call("PUT", "/api/v1/locks/2", R"({"locked":true})", {{"X-Client-Id", "tablet"}})
                 .status,
             200);

    const HttpReply recalled = rig->call("POST", path + "/recall");
    QVERIFY2(recalled.status == 200, recalled.body.constData());
    const QJsonObject answer = recalled.json();
    QCOMPARE(outputsOf(answer.value("locked")), QList<int>{2});
    QVERIFY2(answer.value("message").toString().contains("locked"), recalled.body.constData());
    QCOMPARE(answer.value("routes").toArray().size(), 7);
    // The lock keeps output 2, at index 1, on the scrambled input 5, while the other seven return
    // to their saved inputs.
    QList<int> expected = original;
    expected[1] = 5;
    QCOMPARE(serverRoutes(rig->http()), expected);
    // The simulator is asked directly, so a server that merely believed it had switched would fail
    // here. It counts inputs from 0, hence the + 1.
    QList<int> device;
    for (int input : simulatorRoutes(rig->sim.process))
        device.append(input + 1);
    QCOMPARE(device, expected);

    // The lock's holder recalls it whole.
    const HttpReply byHolder =
        rig->call("POST", path + "/recall", "{}", {{"X-Client-Id", "tablet"}});
    QCOMPARE(byHolder.status, 200);
    QVERIFY(byHolder.json().value("locked").toArray().isEmpty());
    QCOMPARE(serverRoutes(rig->http()), original);

    // Rename, then delete; the list follows.
    QCOMPARE(rig->call("PUT", path, R"({"name":"Late"})").status, 200);
    // The path still carries the old name, which must no longer be found after the rename.
    QCOMPARE(rig->call("POST", path + "/recall").status, 404);
    QCOMPARE(rig->call("DELETE", "/api/v1/presets/Late").status, 200);
    const QJsonArray left = rig->call("GET", "/api/v1/presets").json().value("presets").toArray();
    QCOMPARE(left.size(), 1);
    QCOMPARE(left[0].toObject().value("name").toString(), QStringLiteral("Two"));
}

void TestHttpPresets::presetOfAnotherSize()
{
    auto rig = startRig(8);
    QVERIFY(rig);
    // Saved on a 12 x 12 matrix: output 10 and input 11 do not exist here.
    QFile file(rig->presetsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"version":1,"presets":[{"name":"Big","outputs":12,"inputs":12,"routes":[
        {"output":1,"input":4},{"output":3,"input":11},{"output":10,"input":2}]}]})");
    file.close();
    const HttpReply recalled = rig->call("POST", "/api/v1/presets/Big/recall");
    QVERIFY2(recalled.status == 200, recalled.body.constData());
    const QJsonObject answer = recalled.json();
    // Output 3 exists on this matrix but its input 11 does not, so it is listed beside output 10.
    // Only output 1 is left to switch.
    QCOMPARE(outputsOf(answer.value("outsideMatrix")), (QList<int>{3, 10}));
    QCOMPARE(outputsOf(answer.value("routes")), QList<int>{1});
    QVERIFY(answer.value("message").toString().contains("do not fit this 8 x 8 matrix"));
    QCOMPARE(serverRoutes(rig->http()).value(0), 4);

    // Nothing of it fits: refused, and said why.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"version":1,"presets":[{"name":"Far","outputs":12,"inputs":12,"routes":[
        {"output":10,"input":2}]}]})");
    file.close();
    const HttpReply none = rig->call("POST", "/api/v1/presets/Far/recall");
    QCOMPARE(none.status, 409);
    QVERIFY(none.error().contains("Nothing was switched"));
}

void TestHttpPresets::badRequestsChangeNothing()
{
    auto rig = startRig(4);
    QVERIFY(rig);
    QCOMPARE(rig->call("POST", "/api/v1/presets", R"({"name":"Show"})").status, 200);
    QCOMPARE(rig->call("POST", "/api/v1/presets", R"({"name":"Other"})").status, 200);
    // The raw bytes are kept, so even a refused request that merely rewrote the file differently
    // would show. The check for an empty result keeps two failed reads from passing as equal.
    const QByteArray file = readFile(rig->presetsFile());
    const QList<int> routes = serverRoutes(rig->http());
    QVERIFY(!file.isEmpty());

    struct Case
    {
        const char *method;
        const char *path;
        const char *body;
        int status;
    };
    // In the raw strings \n and \t go out as two characters. They are valid JSON escapes that
    // decode to control characters, so the 400 is about the name and not the syntax. Output 5 is
    // refused because this matrix has four.
    const Case cases[] = {
        {"POST", "/api/v1/presets/show/recall", "", 404}, // names are compared exactly
        {"POST", "/api/v1/presets/Nope/recall", "", 404},
        {"POST", "/api/v1/presets/Bad%09name/recall", "", 400},
        {"POST", "/api/v1/presets/Show/recall", R"({"wall":"yes"})", 400},
        {"POST", "/api/v1/presets/Show/recall", R"({"walls":"group"})", 400},
        {"GET", "/api/v1/presets/Show/recall", "", 405},
        {"POST", "/api/v1/presets/Show/other", "", 404},
        {"POST", "/api/v1/presets", R"({"name":"Line\nbreak"})", 400},
        {"POST", "/api/v1/presets", R"({"name":""})", 400},
        {"POST", "/api/v1/presets", R"({"name":"New","outputs":[5]})", 400},
        {"POST", "/api/v1/presets", R"({"name":"New","outputs":[1.5]})", 400},
        {"POST", "/api/v1/presets", R"({"name":"Show"})", 409},
        {"POST", "/api/v1/presets", "not json", 400},
        {"PUT", "/api/v1/presets/Show", R"({"name":"Other"})", 409},
        {"PUT", "/api/v1/presets/Show", R"({"name":"Tab\there"})", 400},
        {"PUT", "/api/v1/presets/Nope", R"({"name":"New"})", 404},
        {"PUT", "/api/v1/presets", R"({"name":"New"})", 405},
        {"DELETE", "/api/v1/presets/Nope", "", 404},
        {"DELETE", "/api/v1/presets/%01", "", 400},
    };
    for (const Case &c : cases) {
        const HttpReply reply = rig->call(c.method, c.path, c.body);
        QVERIFY2(reply.status == c.status, qPrintable(QStringLiteral("%1 %2: %3 %4")
                                                          .arg(c.method, c.path)
                                                          .arg(reply.status)
                                                          .arg(QString::fromUtf8(reply.body))));
        QVERIFY2(!reply.error().isEmpty(), c.path);
    }
    // Compared once after all the cases: a change by any of them fails here, but the failure does
    // not tell which one made it.
    QCOMPARE(readFile(rig->presetsFile()), file);
    QCOMPARE(serverRoutes(rig->http()), routes);

    // The access rule of every data endpoint: a Host that is not the loopback's, without the
    // token, is refused.
    const HttpReply foreign =
        rig->call("GET", "/api/v1/presets", {}, {{"Host", "evil.example:8080"}});
    QCOMPARE(foreign.status, 403);
}

QTEST_GUILESS_MAIN(TestHttpPresets)
#include "tst_http_presets.moc"
