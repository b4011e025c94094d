// The pieces of qelvo-ctl that need no device: the command line against the verb table, routing
// snapshots read from files that may be anything, the device's refusals, and the user's files.
#include "base/atomic_file.h"
#include "ctl/command_line.h"
#include "ctl/device_refusal.h"
#include "ctl/route_snapshot.h"
#include "ctl/user_files.h"
#include "link/control_frame.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A disk that takes no byte.
class FullDisk final : public FileWriteSystem
{
public:
    // Returns -1, as QIODevice does for a failed write, and leaves the file untouched.
    qint64 write(QFile &, const char *, qint64) override { return -1; }
};

// The "(missing)" text keeps a file that cannot be opened apart from an empty one.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

// The functions need neither a simulator nor a running program: they call the parsing and file
// functions directly.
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
    void refusals_data();
    void refusals();
    void failedSaveKeepsTheOldFile();
    void readStopsPastTheLimit();
};

// In rows with an error, the verb, arguments and port columns are not compared.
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
    // The verb's two words are joined by one space to match the name in the verb table, and the
    // option does not end up among the arguments.
    QTest::newRow("two-word verb") << QStringList{"routes", "load", "a.json", "--force"}
                                   << "routes load" << QStringList{"a.json"} << ""
                                   << "";
    QTest::newRow("dash is a file")
        << QStringList{"routes", "save", "-"} << "routes save" << QStringList{"-"} << ""
        << "";
    // "--" itself is dropped, and what follows is plain text even if it looks like an option. This
    // is how a name can start with dashes.
    QTest::newRow("text after --") << QStringList{"name", "output", "1", "--", "--default"}
                                   << "name" << QStringList{"output", "1", "--default"} << ""
                                   << "";
    // --force exists, but for "routes load". An option is checked against the verb it is given
    // with.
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
    // The error text has matched by now, and a refused line has nothing further to compare.
    if (!error.isEmpty())
        return;
    // The verb is a pointer, so it is checked before its name is read.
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
    // Not const, because checkArgumentCount also writes its complaint into line.error. The last
    // check holds both results together: a refused count must leave an error, an accepted one must
    // not.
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
    // One entry for each of the three outputs. The values -1 and 0 have to come back as they are
    // and must not be mixed up.
    snapshot.routes = {1, -1, 0};
    snapshot.outputNames = {"Left", "Output2", ""};
    // The quotes must be escaped in the JSON text and restored on reading. The empty name above
    // must likewise stay in its place.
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
    // 256 is the first size past the upper limit of 255.
    QTest::newRow("size too large")
        << QByteArray(R"({"outputs": 256, "inputs": 4, "routes": []})") << "1 to 255";
    // A fraction is refused and not rounded to 2 or 3.
    QTest::newRow("size not whole")
        << QByteArray(R"({"outputs": 2.5, "inputs": 4, "routes": []})") << "1 to 255";
    QTest::newRow("routes not a list")
        << QByteArray(R"({"outputs": 2, "inputs": 2, "routes": 5})") << "\"routes\" must be a list";
    // Output 3 lies outside a matrix of 2. The message gives the place in the list, counted from
    // zero.
    QTest::newRow("output beyond the size")
        << QByteArray(R"({"outputs": 2, "inputs": 2, "routes": [{"output": 3, "input": 1}]})")
        << "routes[0].output";
    // A number written as text is refused, not converted.
    QTest::newRow("input as text")
        << QByteArray(R"({"outputs": 2, "inputs": 2, "routes": [{"output": 1, "input": "1"}]})")
        << "routes[0].input";
    // Two routes for one output contradict each other, so the snapshot is refused instead of
    // letting the last one win.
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
    // fromJson returns an empty optional for bad content and puts the reason in message, of which
    // each row checks a part.
    QVERIFY(!RouteSnapshot::fromJson(content, &message));
    QVERIFY2(message.contains(error), qPrintable(message));
}

void TestCtlParts::refusals_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("text"); // empty: no refusal

    // The payload is the port 2, the refused request 0x94 and the error code 3, as refusals()
    // reads them.
    const QByteArray refusal = ControlFrame::make(ControlFrame::ErrorAnswerCode, "\x02\x94\x03");
    QTest::newRow("refusal") << refusal << "the device refused request 0x94 (error code 3)";
    // The same payload under another answer code is an ordinary answer, so the code decides and
    // not the content.
    QTest::newRow("another answer") << ControlFrame::make(0x94, "\x02\x94\x03") << "";
    QTest::newRow("short payload")
        << ControlFrame::make(ControlFrame::ErrorAnswerCode, "\x02\x94") << "";
    QByteArray broken = refusal;
    // Raises one byte near the end, so that content and checksum no longer agree while the length
    // stays right. QByteArray copies on write, so the good frame above is unchanged.
    broken[broken.size() - 3] = char(broken[broken.size() - 3] + 1);
    QTest::newRow("bad checksum") << broken << "";
}

void TestCtlParts::refusals()
{
    QFETCH(QByteArray, frame);
    QFETCH(QString, text);
    const std::optional<DeviceRefusal> refusal = deviceRefusal(frame);
    // An empty text column means that no refusal may be found in the frame.
    QCOMPARE(refusal.has_value(), !text.isEmpty());
    if (!refusal)
        return;
    QCOMPARE(int(refusal->port), 2);
    QCOMPARE(int(refusal->code), 0x94);
    QCOMPARE(int(refusal->error), 3);
    QCOMPARE(refusal->text(), text);
}

// A save that fails must leave the earlier content readable, name the path in its error and leave
// no partial file behind.
void TestCtlParts::failedSaveKeepsTheOldFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("routes.json");
    QString error;
    QVERIFY2(UserFiles::save(path, "old", &error), qPrintable(error));
    QCOMPARE(contentOf(path), QByteArray("old"));

    FullDisk full;
    setFileWriteSystem(&full);
    const bool saved = UserFiles::save(path, "new content", &error);
    // The write system is shared by the whole process and points at a local object. It is put back
    // before any check, because a failing QVERIFY returns at once and would leave the pointer to a
    // destroyed FullDisk.
    setFileWriteSystem(nullptr);
    QVERIFY(!saved);
    QCOMPARE(error, QStringLiteral("cannot write %1").arg(path));
    QCOMPARE(contentOf(path), QByteArray("old"));
    // The folder must list just the old file, so a temporary one left by the failed save would
    // show up here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"routes.json"});

    // Missing folders are not created: the save fails with the same kind of error.
    QVERIFY(!UserFiles::save(dir.filePath("no/such/folder.json"), "x", &error));
    QVERIFY(error.startsWith("cannot write"));
}

void TestCtlParts::readStopsPastTheLimit()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("big.json");
    QString error;
    QVERIFY(UserFiles::save(path, QByteArray(100, 'x'), &error));
    QByteArray data;
    QVERIFY2(UserFiles::read(path, 10, &data, &error), qPrintable(error));
    // The file has 100 bytes and the limit is 10, yet the read succeeds with 11. The one byte past
    // the limit lets a caller tell a file that is too large from one of exactly 10 bytes.
    QCOMPARE(data.size(), 11);
    QVERIFY(!UserFiles::read(dir.filePath("missing.json"), 10, &data, &error));
    // For a missing file the path is followed by a colon and a reason, whose wording is not fixed
    // here.
    QVERIFY2(error.startsWith(QStringLiteral("cannot read %1: ").arg(dir.filePath("missing.json"))),
             qPrintable(error));
}

// No application object is created: nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestCtlParts)
#include "tst_ctl_parts.moc"
