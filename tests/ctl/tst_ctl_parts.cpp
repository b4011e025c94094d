// The pieces of qelvo-ctl that need no device: the command line against the verb table, and
// routing snapshots read from files that may be anything.
#include "ctl/command_line.h"
#include "ctl/route_snapshot.h"

#include <QJsonDocument>
#include <QTest>

class TestCtlParts : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void argumentCount_data();
    void argumentCount();
    void snapshotRoundTrip();
    void badSnapshots_data();
    void badSnapshots();
};

void TestCtlParts::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QStringList>("verbArguments");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("error");

    QTest::newRow("options after the verb")
        << QStringList{"route", "3", "1", "--port", "/dev/ttyUSB0", "--json"} << "route"
        << QStringList{"3", "1"} << "/dev/ttyUSB0"
        << "";
    QTest::newRow("inline value before the verb")
        << QStringList{"--port=/dev/x", "status"} << "status" << QStringList{} << "/dev/x"
        << "";
    QTest::newRow("two-word verb") << QStringList{"routes", "load", "a.json", "--force"}
                                   << "routes load" << QStringList{"a.json"} << ""
                                   << "";
    QTest::newRow("dash is a file")
        << QStringList{"routes", "save", "-"} << "routes save" << QStringList{"-"} << ""
        << "";
    QTest::newRow("text after --") << QStringList{"name", "output", "1", "--", "--default"}
                                   << "name" << QStringList{"output", "1", "--default"} << ""
                                   << "";
    QTest::newRow("verb option of another verb")
        << QStringList{"status", "--force"} << "status" << QStringList{} << ""
        << "status has no option --force";
    QTest::newRow("flag with a value")
        << QStringList{"status", "--json=yes"} << "status" << QStringList{} << ""
        << "--json takes no value";
    QTest::newRow("single dash option") << QStringList{"status", "-x"} << "" << QStringList{} << ""
                                        << "unknown option -x";
    QTest::newRow("routes alone") << QStringList{"routes"} << "" << QStringList{} << ""
                                  << "unknown verb \"routes\"";
}

void TestCtlParts::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, verb);
    QFETCH(QStringList, verbArguments);
    QFETCH(QString, port);
    QFETCH(QString, error);
    const CommandLine line = parseCommandLine(arguments);
    QCOMPARE(line.error, error);
    if (!error.isEmpty())
        return;
    QVERIFY(line.verb);
    QCOMPARE(line.verb->name, verb);
    QCOMPARE(line.arguments, verbArguments);
    QCOMPARE(line.port, port);
}

void TestCtlParts::argumentCount_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("route needs an output") << QStringList{"route", "1"} << false;
    QTest::newRow("route takes many outputs")
        << QStringList{"route", "1", "2", "3", "4", "5", "6"} << true;
    QTest::newRow("names takes none") << QStringList{"names", "x"} << false;
    QTest::newRow("extender takes one unit") << QStringList{"extender", "tx", "rx"} << false;
}

void TestCtlParts::argumentCount()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, accepted);
    CommandLine line = parseCommandLine(arguments);
    QVERIFY(line.error.isEmpty());
    QCOMPARE(checkArgumentCount(line), accepted);
    QCOMPARE(line.error.isEmpty(), accepted);
}

void TestCtlParts::snapshotRoundTrip()
{
    RouteSnapshot snapshot;
    snapshot.outputs = 3;
    snapshot.inputs = 2;
    snapshot.routes = {1, -1, 0};
    snapshot.outputNames = {"Left", "Output2", ""};
    snapshot.inputNames = {"Camera \"A\"", "Input2"};
    QString error;
    const std::optional<RouteSnapshot> read =
        RouteSnapshot::fromJson(QJsonDocument(snapshot.toJson()).toJson(), &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(read->outputs, 3);
    QCOMPARE(read->inputs, 2);
    QCOMPARE(read->routes, snapshot.routes);
    QCOMPARE(read->outputNames, snapshot.outputNames);
    QCOMPARE(read->inputNames, snapshot.inputNames);
}

void TestCtlParts::badSnapshots_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");

    QTest::newRow("not JSON") << QByteArray("{\"outputs\": 4,") << "not JSON";
    QTest::newRow("a list") << QByteArray("[1, 2]") << "no JSON object";
    QTest::newRow("size missing") << QByteArray(R"({"inputs": 4, "routes": []})") << "\"outputs\"";
    QTest::newRow("size too large")
        << QByteArray(R"({"outputs": 256, "inputs": 4, "routes": []})") << "1 to 255";
    QTest::newRow("size not whole")
        << QByteArray(R"({"outputs": 2.5, "inputs": 4, "routes": []})") << "1 to 255";
    QTest::newRow("routes not a list")
        << QByteArray(R"({"outputs": 2, "inputs": 2, "routes": 5})") << "\"routes\" must be a list";
    QTest::newRow("output beyond the size")
        << QByteArray(R"({"outputs": 2, "inputs": 2, "routes": [{"output": 3, "input": 1}]})")
        << "routes[0].output";
    QTest::newRow("input as text")
        << QByteArray(R"({"outputs": 2, "inputs": 2, "routes": [{"output": 1, "input": "1"}]})")
        << "routes[0].input";
    QTest::newRow("output twice") << QByteArray(R"({"outputs": 2, "inputs": 2, "routes": [
        {"output": 1, "input": 1}, {"output": 1, "input": 2}]})")
                                  << "output 1 is given twice";
    QTest::newRow("too many names")
        << QByteArray(
               R"({"outputs": 1, "inputs": 1, "routes": [], "names": {"outputs": ["a", "b"]}})")
        << "names.outputs";
    QTest::newRow("name not a text")
        << QByteArray(R"({"outputs": 1, "inputs": 1, "routes": [], "names": {"inputs": [7]}})")
        << "names.inputs[0]";
}

void TestCtlParts::badSnapshots()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QString message;
    QVERIFY(!RouteSnapshot::fromJson(content, &message));
    QVERIFY2(message.contains(error), qPrintable(message));
}

QTEST_APPLESS_MAIN(TestCtlParts)
#include "tst_ctl_parts.moc"
