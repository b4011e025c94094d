// qelvo-ctl against qelvo-devsim: the whole device as JSON over a pseudo-terminal, UDP and TCP,
// routes and snapshots verified from the device's reports, names in config.ini, the extender,
// raw frames, watch, a silent device and bad usage.
#include "ctl/ctl_process.h"
#include "ctl/devsim_requests.h"
#include "devsim/extender_pair_sim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTest>
#include <csignal>

namespace {

// The simulator's numbers of one system-information answer line.
QList<int> systemInfo(const char *line)
{
    ExtenderPairSim pair;
    // The first three fields of the answer are dropped and the rest become numbers, so an index
    // used by a test counts from the fourth field. A field that is not a number would turn into 0.
    const QList<QByteArray> fields = pair.answer(line).trimmed().split(' ');
    QList<int> values;
    for (const QByteArray &field : fields.mid(3))
        values.append(field.toInt());
    return values;
}

// One verb against a simulator of its own; the control frames the simulator received. Empty
// with *error set when the run failed.
QList<LoggedRequest> framesOfRun(const QStringList &simArgs, const QStringList &verb,
                                 QString *error)
{
    // Both fixtures live only for this call, so the log read at the end holds the frames of this
    // one run. On success *error is left alone, which is why callers pass in an empty string and
    // test it afterwards.
    CtlProgram ctl;
    PtySim sim;
    if (!ctl.isValid() || !sim.start(ctl, simArgs)) {
        *error = QStringLiteral("no simulator: %1").arg(sim.process.errorText());
        return {};
    }
    const CtlResult result = ctl.run(QStringList{"--port", sim.port, "--quiet"} + verb, 120000);
    if (result.exitCode != 0) {
        *error = QString::fromUtf8(result.err);
        return {};
    }
    return loggedRequests(sim.log);
}

// How many requests of each command code.
QMap<int, int> codeCounts(const QList<LoggedRequest> &requests)
{
    // Indexing a QMap creates a missing entry with 0, so the first request of a code counts as 1.
    QMap<int, int> counts;
    for (const LoggedRequest &request : requests)
        ++counts[request.code];
    return counts;
}

} // namespace

// Each test builds its own CtlProgram and, where a device is needed, its own simulator, so no
// route, name or log entry carries over from one test to the next. Evidence comes from several
// sides: the exit code and text of qelvo-ctl, its JSON document, the frames in the simulator's
// log, and the configuration files in the temporary folder. A later status run is often used to
// read the device afresh instead of relying on what the changing command reported.
class TestCtl : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot ending in _data first and then runs the slot of the same name once per
    // row; helpers must stay out of the private slots or they would run as tests.
    void statusMatchesSimulator_data();
    void statusMatchesSimulator();
    void statusOverTheNetwork_data();
    void statusOverTheNetwork();
    void routeReportsWhatTheDeviceDid_data();
    void routeReportsWhatTheDeviceDid();
    void verbReadsOnlyWhatItNeeds_data();
    void verbReadsOnlyWhatItNeeds();
    void fullReadReadsEverything();
    void routeKnowsTheWall();
    void snapshotRestoresScrambledRoutes();
    void snapshotOfAnotherSizeNeedsForce();
    void namesAreSavedToConfig();
    void namesFollowTheMatrixSize();
    void unreadableConfigIsLeftAlone();
    void extenderShowsBothUnits();
    void rawPrintsWhatArrives();
    void rawHidesTheModuleCredentials();
    void watchSeesFrontPanelChange();
    void silentDeviceTimesOut();
    void portHeldByAnotherProgram();
    void badUsage_data();
    void badUsage();
    void helpAndVersion();
};

// Column names and types must match the QFETCH lines of the test. The "enhanced" column also
// serves as the expected altUhdFormats value, so a row has to pass both simulator switches or
// neither.
void TestCtl::statusMatchesSimulator_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("chassis");
    QTest::addColumn<bool>("enhanced");
    QTest::addColumn<int>("scenes");
    QTest::addColumn<QString>("outputType");
    QTest::addColumn<QString>("inputType");

    QTest::newRow("8x4 small") << words("--outputs 8 --inputs 4") << 8 << 4 << 8 << false << 0
                               << "HDMI"
                               << "DVI";
    QTest::newRow("16x16 enhanced") << words("--enhanced --alt-uhd --scene-count 6 "
                                             "--output-types 8 --input-types 6")
                                    << 16 << 16 << 16 << true << 6 << "HDMI-Direct"
                                    << "VGA";
    QTest::newRow("72x72") << words("--outputs 72 --inputs 72 --output-types 2") << 72 << 72 << 72
                           << false << 0 << "HDBST"
                           << "DVI";
}

// Compares one status document with what the simulator was told to be: sizes and features first,
// then the route table, then every port.
void TestCtl::statusMatchesSimulator()
{
    QFETCH(QStringList, simArgs);
    QFETCH(int, outputs);
    QFETCH(int, inputs);
    QFETCH(int, chassis);
    QFETCH(bool, enhanced);
    QFETCH(int, scenes);
    QFETCH(QString, outputType);
    QFETCH(QString, inputType);

    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(sim.start(ctl, simArgs), qPrintable(sim.process.errorText()));
    const CtlResult result = ctl.run({"--port", sim.port, "status", "--json"});
    QVERIFY2(result.exitCode == 0, result.err.constData());
    const QJsonObject status = result.json();
    const QJsonObject matrix = status.value("matrix").toObject();
    QCOMPARE(matrix.value("outputs").toInt(), outputs);
    QCOMPARE(matrix.value("inputs").toInt(), inputs);
    QCOMPARE(matrix.value("chassisSize").toInt(), chassis);
    // The expected flag is derived from the chassis column: false for the 8 x 4 row with chassis
    // 8, true for 16 and 72.
    QCOMPARE(matrix.value("largeMatrix").toBool(), chassis > 8);
    QCOMPARE(matrix.value("enhanced").toBool(), enhanced);
    QCOMPARE(matrix.value("altUhdFormats").toBool(), enhanced);
    QCOMPARE(matrix.value("sceneCount").toInt(), scenes);

    // The simulator starts with output o on input o mod N (counted from 1 here).
    QList<int> expected;
    // With 8 outputs and 4 inputs this gives 1, 2, 3, 4, 1, 2, 3, 4.
    for (int output = 0; output < outputs; ++output)
        expected.append(output % inputs + 1);
    QCOMPARE(routesOf(status), expected);

    const QJsonArray outputPorts = status.value("outputs").toArray();
    const QJsonArray inputPorts = status.value("inputs").toArray();
    // The counts are checked before the loops, since a loop over an empty array would pass without
    // testing a port.
    QCOMPARE(outputPorts.size(), outputs);
    QCOMPARE(inputPorts.size(), inputs);
    for (const QJsonValue &value : outputPorts) {
        const QJsonObject port = value.toObject();
        QCOMPARE(port.value("typeName").toString(), outputType);
        // The expected name is built from the port's own number, so number 3 must be called
        // Output3. The temporary folder starts without a config.ini, so only default names can
        // appear.
        QCOMPARE(port.value("name").toString(),
                 QStringLiteral("Output%1").arg(port.value("number").toInt()));
        QVERIFY(port.value("timing").toObject().contains("text"));
    }
    for (const QJsonValue &value : inputPorts) {
        const QJsonObject port = value.toObject();
        QCOMPARE(port.value("typeName").toString(), inputType);
        QCOMPARE(port.value("customName").toBool(), false);
    }
    // A status only reads: the settings file stays as it was.
    QVERIFY(!QFile::exists(ctl.dataConfigPath()));
}

void TestCtl::statusOverTheNetwork_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("udp") << "udp";
    QTest::newRow("tcp-client") << "tcp-client";
    QTest::newRow("tcp-server") << "tcp-server";
}

// Runs the same 8 x 8 status over each transport. The branches differ in who listens, and this
// decides which side picks the port number.
void TestCtl::statusOverTheNetwork()
{
    QFETCH(QString, mode);
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    DevsimProcess sim;
    QString net;
    if (mode == QLatin1String("udp")) {
        QVERIFY2(sim.start(words("--outputs 8 --inputs 8 --no-search --udp 127.0.0.1:0")),
                 qPrintable(sim.errorText()));
        // The simulator was started on port 0, so its real port is known only from its summary
        // line. The second number is a port that was free a moment ago.
        net = QStringLiteral("udp:127.0.0.1:%1:%2")
                  .arg(sim.udpPort())
                  .arg(pickFreeLoopbackPort(QAbstractSocket::UdpSocket));
    } else if (mode == QLatin1String("tcp-client")) {
        QVERIFY2(sim.start(words("--outputs 8 --inputs 8 --no-search --tcp-server 127.0.0.1:0")),
                 qPrintable(sim.errorText()));
        net = QStringLiteral("tcp-client:127.0.0.1:%1").arg(sim.tcpServerPort());
    } else {
        // Here qelvo-ctl is the listening side, so the number must be fixed before either program
        // runs. The simulator is started first, and the connection can come about only once
        // qelvo-ctl listens.
        const quint16 port = pickFreeLoopbackPort();
        QVERIFY2(sim.start({"--outputs", "8", "--inputs", "8", "--no-search", "--tcp-client",
                            QStringLiteral("127.0.0.1:%1").arg(port)}),
                 qPrintable(sim.errorText()));
        net = QStringLiteral("tcp-server:127.0.0.1:%1").arg(port);
    }
    const CtlResult result = ctl.run({"--net", net, "--json", "status"});
    QVERIFY2(result.exitCode == 0, result.err.constData());
    const QJsonObject status = result.json();
    QCOMPARE(status.value("matrix").toObject().value("outputs").toInt(), 8);
    // The parentheses around the list keep the preprocessor from splitting the macro argument at
    // the commas inside the braces.
    QCOMPARE(routesOf(status), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// In the route command the input comes first and the outputs follow. The last column is the full
// table, so a row also shows which outputs must keep their start value.
void TestCtl::routeReportsWhatTheDeviceDid_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<QStringList>("routeArgs");
    QTest::addColumn<QList<int>>("routes"); // the whole route table afterwards, from 1

    // 8 x 4 reports routes as output masks, 16 x 16 as output numbers.
    QTest::newRow("mask form, one output") << words("--outputs 8 --inputs 4") << words("route 3 2")
                                           << QList<int>{1, 3, 3, 4, 1, 2, 3, 4};
    // Outputs 1, 8 and 5 go to input 4, with 8 named twice. The start table 1, 2, 3, 4, 1, 2, 3, 4
    // becomes 4, 2, 3, 4, 4, 2, 3, 4; output 8 was on input 4 already.
    QTest::newRow("mask form, outputs twice")
        << words("--outputs 8 --inputs 4") << words("route 4 1 8 5 8")
        << QList<int>{4, 2, 3, 4, 4, 2, 3, 4};
    // The empty string yields no arguments, so the simulator runs at its default size of 16 x 16.
    // Outputs 1 and 9 move to input 16, where output 16 already is.
    QTest::newRow("index form") << words("") << words("route 16 1 9 16")
                                << QList<int>{16, 2,  3,  4,  5,  6,  7,  8,
                                              16, 10, 11, 12, 13, 14, 15, 16};
}

// Checks the command's own report, then the number of switch frames in the log, then the whole
// table through a second run.
void TestCtl::routeReportsWhatTheDeviceDid()
{
    QFETCH(QStringList, simArgs);
    QFETCH(QStringList, routeArgs);
    QFETCH(QList<int>, routes);

    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(sim.start(ctl, simArgs), qPrintable(sim.process.errorText()));
    const CtlResult result = ctl.run(QStringList{"--port", sim.port, "--json"} + routeArgs);
    QVERIFY2(result.exitCode == 0, result.err.constData());
    const QJsonArray reported = result.json().value("routes").toArray();
    const int input = routeArgs.at(1).toInt();
    QList<int> outputs;
    // Word 0 is the verb and word 1 the input, so outputs start at word 2. Repeats are dropped but
    // the first-seen order is kept: 1 8 5 8 becomes 1, 8, 5, and the report must follow that
    // order.
    for (const QString &word : routeArgs.mid(2)) {
        if (!outputs.contains(word.toInt()))
            outputs.append(word.toInt());
    }
    // Equal sizes are required before the loop, which indexes both lists with the same counter.
    QCOMPARE(reported.size(), outputs.size());
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        QCOMPARE(reported[i].toObject().value("output").toInt(), outputs[i]);
        QCOMPARE(reported[i].toObject().value("input").toInt(), input);
    }
    // Every output went in the same request.
    QCOMPARE(loggedRequests(sim.log, 0x94).size(), 1);

    // This run reads the table from the device again, so it also catches an output that changed
    // without being asked for.
    const CtlResult status = ctl.run({"--port", sim.port, "--json", "status"});
    QVERIFY2(status.exitCode == 0, status.err.constData());
    QCOMPARE(routesOf(status.json()), routes);
}

// An empty code list means that the verb must get by without a single control frame.
void TestCtl::verbReadsOnlyWhatItNeeds_data()
{
    QTest::addColumn<QStringList>("verb");
    QTest::addColumn<QList<int>>("codes"); // every control frame the verb may send

    // The probe line brings the device information and the route table; a switch reads the wall
    // layout (0x93) for the groups it must know. No board is read.
    QTest::newRow("route") << words("route 3 7 9") << QList<int>{0x93, 0x94};
    QTest::newRow("names") << words("names") << QList<int>{};
    // The "-" sends the snapshot to standard output. This works here because framesOfRun() does
    // not pass --json, with which the same argument is refused.
    QTest::newRow("routes save") << words("routes save -") << QList<int>{};
}

// Lists are compared, not sets, so an extra frame, a repeated one or a changed order fails the
// row. At 255 x 255, the highest port number the command line takes, any reading per board would
// show up as additional codes.
void TestCtl::verbReadsOnlyWhatItNeeds()
{
    QFETCH(QStringList, verb);
    QFETCH(QList<int>, codes);

    QString error;
    const QList<LoggedRequest> frames =
        framesOfRun(words("--outputs 255 --inputs 255"), verb, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QList<int> sent;
    for (const LoggedRequest &frame : frames)
        sent.append(frame.code);
    QCOMPARE(sent, codes);
}

// Counts the frames of a status run and of a route run with --full-read, each against a fresh
// simulator of the same size, and requires the second to cover the first.
void TestCtl::fullReadReadsEverything()
{
    // What status reads is everything; --full-read makes route read it all as well.
    const QStringList sim = words("--outputs 32 --inputs 32");
    QString error;
    const QMap<int, int> status = codeCounts(framesOfRun(sim, {"status"}, &error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QMap<int, int> route = codeCounts(framesOfRun(sim, words("--full-read route 3 7"), &error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // take() removes the switch request while checking that there was exactly one, so that what
    // stays in the map is the reading part of the run.
    QCOMPARE(route.take(0x94), 1);
    // Without this the loop below would pass even if status had sent nothing.
    QVERIFY(status.size() > 2);
    // Route reads the wall layout on top (status has no wall of its own).
    for (auto code = status.cbegin(); code != status.cend(); ++code)
        QVERIFY2(route.value(code.key()) >= code.value(), qPrintable(QString::number(code.key())));
}

// Outputs 2 and 9 are asked for, but only 2 belongs to the stitched group. Without --whole-group
// the entire command is refused, output 9 included; with it, output 1 follows its partner.
void TestCtl::routeKnowsTheWall()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    // One stitched group of 1 x 2 screens on outputs 1 and 2.
    QVERIFY2(sim.start(ctl, words("--layout 1x2")), qPrintable(sim.process.errorText()));
    const CtlResult refused = ctl.run({"--port", sim.port, "route", "5", "2", "9"});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains("Current port is used in TV Wall, can not change its settings!"),
             refused.err.constData());
    // The refusal must come before any switch frame is sent, so that output 9 is not changed on
    // its own.
    QVERIFY(loggedRequests(sim.log, 0x94).isEmpty());

    const CtlResult whole =
        ctl.run({"--port", sim.port, "--json", "route", "5", "2", "9", "--whole-group"});
    QVERIFY2(whole.exitCode == 0, whole.err.constData());
    QList<int> routes = routesOf(ctl.run({"--port", sim.port, "--json", "status"}).json());
    // List positions count from 0: the first two entries are outputs 1 and 2, and position 8 is
    // output 9. Output 1 was never named in the command.
    QCOMPARE(routes.mid(0, 2), (QList<int>{5, 5}));
    QCOMPARE(routes.at(8), 5);
}

// Saves a snapshot, changes routes and a name behind its back, loads it and expects the old state.
// The route list taken from the file is kept in "before" and compared with the device at the end.
void TestCtl::snapshotRestoresScrambledRoutes()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    // More outputs than one multi-route request carries.
    QVERIFY2(sim.start(ctl, words("--outputs 60 --inputs 8 --console")),
             qPrintable(sim.process.errorText()));
    // With --console the simulator takes commands on its standard input, which stands in for the
    // front panel. A line reads "route INPUT OUTPUT".
    QProcess &panel = sim.process.process();
    panel.write("route 5 1\nroute 5 2\n");
    QVERIFY(panel.waitForBytesWritten(5000));
    QCOMPARE(ctl.run({"--port", sim.port, "name", "input", "5", "Camera"}).exitCode, 0);
    const QString file = ctl.filePath("room.json");
    const CtlResult saved = ctl.run({"--port", sim.port, "routes", "save", file});
    QVERIFY2(saved.exitCode == 0, saved.err.constData());
    QFile snapshot(file);
    QVERIFY(snapshot.open(QIODevice::ReadOnly));
    const QJsonObject content = QJsonDocument::fromJson(snapshot.readAll()).object();
    const QList<int> before = routesOf(content);
    QCOMPARE(before.size(), 60);
    // Outputs 1 and 2 were moved to input 5 above, while 3 and 4 still have their start inputs.
    // This shows that the snapshot holds the device's present state.
    QCOMPARE(before.mid(0, 4), (QList<int>{5, 5, 3, 4}));
    QCOMPARE(content.value("names").toObject().value("inputs").toArray().at(4).toString(),
             QStringLiteral("Camera"));

    // Someone at the rack changes routes, and the name is changed on this PC.
    for (int output = 1; output <= 60; output += 2)
        panel.write(QStringLiteral("route %1 %2\n").arg(8 - output % 8).arg(output).toLatin1());
    QVERIFY(panel.waitForBytesWritten(5000));
    // Resetting the name gives the load something to restore; otherwise namesChanged could not be
    // true below.
    QCOMPARE(ctl.run({"--port", sim.port, "name", "input", "5", "--default"}).exitCode, 0);

    const CtlResult loaded = ctl.run({"--port", sim.port, "--json", "routes", "load", file});
    QVERIFY2(loaded.exitCode == 0, loaded.err.constData());
    // All 60 routes are sent, although only the 30 odd outputs differ from the snapshot.
    QCOMPARE(loaded.json().value("sent").toInt(), 60);
    QCOMPARE(loaded.json().value("verified").toInt(), 60);
    QCOMPARE(loaded.json().value("namesChanged").toBool(), true);
    const QList<LoggedRequest> requests = loggedRequests(sim.log, 0x94);
    // The log covers the simulator's whole life, so a total of two also shows that saving and
    // naming sent no switch request.
    QCOMPARE(requests.size(), 2);
    // A payload is one byte plus two for each route. The 60 routes split into 51 and 9, which
    // gives 103 and 19 bytes.
    QCOMPARE(requests.at(0).payload.size(), 1 + 2 * 51);
    QCOMPARE(requests.at(1).payload.size(), 1 + 2 * 9);

    const CtlResult after = ctl.run({"--port", sim.port, "--json", "status"});
    QCOMPARE(routesOf(after.json()), before);
    QCOMPARE(after.json().value("inputs").toArray().at(4).toObject().value("name").toString(),
             QStringLiteral("Camera"));
}

// Loads a 16 x 16 snapshot into an 8 x 4 device, first without and then with --force.
void TestCtl::snapshotOfAnotherSizeNeedsForce()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(sim.start(ctl, words("--outputs 8 --inputs 4")), qPrintable(sim.process.errorText()));
    const QString file = ctl.filePath("big.json");
    QFile snapshot(file);
    QVERIFY(snapshot.open(QIODevice::WriteOnly));
    // Each entry stands for one case on the 8 x 4 device: input 4 to output 1 fits, input 12 does
    // not exist, output 12 does not exist, and output 3 has no known input.
    snapshot.write(R"({"outputs": 16, "inputs": 16, "routes": [
        {"output": 1, "input": 4}, {"output": 2, "input": 12}, {"output": 12, "input": 1},
        {"output": 3, "input": null}]})");
    // Closing flushes the file, so the child process reads the complete text.
    snapshot.close();

    const CtlResult refused = ctl.run({"--port", sim.port, "routes", "load", file});
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains("16 x 16") && refused.err.contains("--force"),
             refused.err.constData());
    QVERIFY(loggedRequests(sim.log, 0x94).isEmpty());

    const CtlResult forced =
        ctl.run({"--port", sim.port, "--json", "routes", "load", file, "--force"});
    QVERIFY2(forced.exitCode == 0, forced.err.constData());
    // Only the route of output 1 is sent. The two entries out of range count as skipped, and the
    // null input counts as neither.
    QCOMPARE(forced.json().value("sent").toInt(), 1);
    QCOMPARE(forced.json().value("skipped").toInt(), 2);
    QCOMPARE(routesOf(ctl.run({"--port", sim.port, "--json", "status"}).json()).first(), 4);
}

// Follows names from the command into both copies of config.ini, back out through the names verb,
// and finally back to the default.
void TestCtl::namesAreSavedToConfig()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(sim.start(ctl, words("--outputs 8 --inputs 4")), qPrintable(sim.process.errorText()));
    const QString longName(300, QLatin1Char('x'));
    // The arguments are written as a list because words() would split this name at its blank.
    QCOMPARE(ctl.run({"--port", sim.port, "name", "output", "2", "Projector left"}).exitCode, 0);
    const CtlResult cut = ctl.run({"--port", sim.port, "--json", "name", "input", "4", longName});
    QCOMPARE(cut.exitCode, 0);
    // The command reports the name cut to 259 characters, which is longer than what the file can
    // give back later.
    QCOMPARE(cut.json().value("name").toString(), longName.left(259));
    // The same content is expected in the data folder and beside the program, so a change to
    // either writing path fails here.
    for (const QString &path : {ctl.dataConfigPath(), ctl.programConfigPath()}) {
        QFile config(path);
        QVERIFY2(config.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray content = config.readAll();
        QVERIFY(content.contains("Output2=Projector left\r\n"));
        QVERIFY(content.contains("g_iMatrix_M=8\r\n"));
    }

    CtlResult names = ctl.run({"--port", sim.port, "--json", "names"});
    QCOMPARE(names.exitCode, 0);
    QJsonObject output2 = names.json().value("outputs").toArray().at(1).toObject();
    QCOMPARE(output2.value("name").toString(), QStringLiteral("Projector left"));
    QCOMPARE(output2.value("customName").toBool(), true);
    // config.ini lines hold 259 characters, key included: the stored name comes back shorter.
    const QString stored =
        names.json().value("inputs").toArray().at(3).toObject().value("name").toString();
    // The key "Input4=" takes 7 of the 259 characters, which leaves at most 252 for the name. The
    // test asks only for a long prefix of the original, not for an exact length.
    QVERIFY(stored.size() > 200 && longName.startsWith(stored));

    QCOMPARE(ctl.run({"--port", sim.port, "name", "output", "2", "--default"}).exitCode, 0);
    names = ctl.run({"--port", sim.port, "--json", "names"});
    output2 = names.json().value("outputs").toArray().at(1).toObject();
    QCOMPARE(output2.value("name").toString(), QStringLiteral("Output2"));
    QCOMPARE(output2.value("customName").toBool(), false);
}

// Prepares the files as left by a larger matrix, then checks that connecting to the 8 x 4 device
// swaps the names: those of the larger one are put away and the kept ones are taken up.
void TestCtl::namesFollowTheMatrixSize()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    // The desktop program last ran on a 16 x 16 matrix; this device is 8 x 4, whose names were
    // kept from an earlier run.
    const QDir data = QFileInfo(ctl.dataConfigPath()).dir();
    // CtlProgram creates only the data folder itself; the folder for config.ini below it has to
    // exist before the file can be opened for writing.
    QVERIFY(QDir().mkpath(data.path()));
    QFile config(ctl.dataConfigPath());
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[USER-DATA]\r\ng_iMatrix_M=16\r\ng_iMatrix_N=16\r\nOutput1=Projector\r\n");
    config.close();
    QFile kept(data.filePath("PortNames-8x4.ini"));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.write("[PORT-NAMES]\r\nInput2=Camera\r\n");
    kept.close();
    PtySim sim;
    QVERIFY2(sim.start(ctl, words("--outputs 8 --inputs 4")), qPrintable(sim.process.errorText()));

    const CtlResult names = ctl.run({"--port", sim.port, "--json", "names"});
    QVERIFY2(names.exitCode == 0, names.err.constData());
    const QJsonArray outputs = names.json().value("outputs").toArray();
    QCOMPARE(outputs.size(), 8);
    // Output 1 must show its default name. "Projector" belongs to the 16 x 16 matrix and must not
    // leak into this one.
    QCOMPARE(outputs.at(0).toObject().value("name").toString(), QStringLiteral("Output1"));
    QCOMPARE(names.json().value("inputs").toArray().at(1).toObject().value("name").toString(),
             QStringLiteral("Camera"));
    // The names of the 16 x 16 matrix wait in their own file for that matrix.
    QFile bigger(data.filePath("PortNames-16x16.ini"));
    QVERIFY(bigger.open(QIODevice::ReadOnly));
    // The line breaks on both sides make sure that the entry stands on a line of its own and is
    // not the tail of another key.
    QVERIFY(bigger.readAll().contains("\r\nOutput1=Projector\r\n"));
}

// Renaming has to read config.ini before writing it back. When the reading fails, the command must
// give up and leave both files byte for byte as they were.
void TestCtl::unreadableConfigIsLeftAlone()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(sim.start(ctl, words("--outputs 8 --inputs 4")), qPrintable(sim.process.errorText()));
    // A copy that stops being UTF-8 midway cannot be read to its end.
    const QByteArray damaged = QByteArray("\xEF\xBB\xBF[USER-DATA]\r\ng_iMatrix_M=8\r\n") +
                               QByteArray("Output1=\xFF\xFE broken\r\nOutput2=Stage\r\n");
    QDir().mkpath(QFileInfo(ctl.dataConfigPath()).path());
    for (const QString &path : {ctl.dataConfigPath(), ctl.programConfigPath()}) {
        QFile config(path);
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(damaged);
    }
    // Output 3 is not in the damaged file, so a successful rename would have to add a line and
    // would show in the comparison below.
    const CtlResult renamed = ctl.run({"--port", sim.port, "name", "output", "3", "Desk"});
    QCOMPARE(renamed.exitCode, 1);
    QVERIFY2(renamed.err.contains("Read config file fail!"), renamed.err.constData());
    for (const QString &path : {ctl.dataConfigPath(), ctl.programConfigPath()}) {
        QFile config(path);
        QVERIFY(config.open(QIODevice::ReadOnly));
        // Comparing the raw bytes also catches a rewrite that changes only the byte order mark or
        // the line ends.
        QCOMPARE(config.readAll(), damaged);
    }
    // Reading the device still works.
    QCOMPARE(ctl.run({"--port", sim.port, "status"}).exitCode, 0);
}

void TestCtl::extenderShowsBothUnits()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(sim.start(ctl, words("--outputs 8 --inputs 4")), qPrintable(sim.process.errorText()));
    // The expected numbers are asked from ExtenderPairSim inside the test process, so they follow
    // the simulator's code when its values change.
    const QList<int> tx = systemInfo("GET TX SYSTEM-INFO");
    const QList<int> rx = systemInfo("GET RX SYSTEM-INFO");
    // Guards the fixed positions used below, up to 26 in the first list and 5 in the second.
    QVERIFY(tx.size() == 34 && rx.size() == 6);

    const CtlResult both = ctl.run({"--port", sim.port, "--json", "extender"});
    QVERIFY2(both.exitCode == 0, both.err.constData());
    const QJsonObject report = both.json();
    // The report gives these values as JSON strings, hence the conversion of the number;
    // toString() on a JSON number would return an empty string.
    QCOMPARE(report.value("tx").toObject().value("temperature").toString(),
             QString::number(tx[10]));
    QCOMPARE(report.value("tx").toObject().value("supplyVoltage").toString(),
             QString::number(tx[26]));
    QCOMPARE(report.value("rx").toObject().value("temperature").toString(), QString::number(rx[0]));
    QCOMPARE(report.value("rx").toObject().value("ipocVoltage").toString(), QString::number(rx[5]));
    QCOMPARE(report.value("link").toObject().value("linkStatus").toString(), QStringLiteral("ON"));

    const CtlResult rxOnly = ctl.run({"--port", sim.port, "--json", "extender", "rx"});
    QVERIFY2(rxOnly.exitCode == 0, rxOnly.err.constData());
    // The key list is compared as a whole, so a "tx" or "link" part in the answer for one unit
    // fails.
    QCOMPARE(rxOnly.json().keys(), QStringList{"rx"});
}

// Only the code and two payload bytes are typed, with and without the 0x prefix; the program adds
// the rest, and the frame it reports as sent has nine bytes.
void TestCtl::rawPrintsWhatArrives()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(sim.start(ctl, words("--outputs 8 --inputs 4")), qPrintable(sim.process.errorText()));
    // Input 3 (0-based 2) to output 2 (bit 1 of the mask).
    const CtlResult result =
        ctl.run({"--port", sim.port, "--json", "raw", "0x01", "02", "02", "--wait", "500"});
    QVERIFY2(result.exitCode == 0, result.err.constData());
    QCOMPARE(result.json().value("sent").toString(), QStringLiteral("7B 7B 01 02 02 02 F7 7D 7D"));
    const QJsonArray received = result.json().value("received").toArray();
    // Calling first() on an empty array is not allowed, so the check for an answer has to come
    // before the next lines.
    QVERIFY(!received.isEmpty());
    QCOMPARE(received.first().toObject().value("code").toInt(), 0x01);
    QCOMPARE(received.first().toObject().value("payload").toString(), QStringLiteral("02 02"));
}

// Asks the module for its settings and looks for the configured user and password in the output,
// once as JSON and once as plain text.
void TestCtl::rawHidesTheModuleCredentials()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(sim.start(ctl, words("--module-user admin --module-password s3cr3")),
             qPrintable(sim.process.errorText()));
    // The bytes are written the way raw prints them, in upper-case hexadecimal with blanks:
    // "admin" becomes 61 64 6D 69 6E. The search is case-sensitive, so another notation would
    // never match and the check would prove nothing.
    const QByteArray user = QByteArray("admin").toHex(' ').toUpper();
    const QByteArray password = QByteArray("s3cr3").toHex(' ').toUpper();
    for (const bool json : {true, false}) {
        const QStringList arguments{"--port", sim.port, "raw", "9A", "00", "--wait", "1000"};
        const CtlResult result = ctl.run(json ? QStringList{"--json"} + arguments : arguments);
        QVERIFY2(result.exitCode == 0, result.err.constData());
        // The module's answer arrived, with its credentials masked as the debug window masks.
        QVERIFY2(result.out.contains("** ** ** ** ** ** ** ** ** ** **"), result.out.constData());
        // This only means something after the masked bytes were found above; an answer that never
        // arrived would contain no credentials either.
        QVERIFY2(!result.out.contains(user) && !result.out.contains(password),
                 result.out.constData());
    }
}

// The watch runs until it is told to stop, so it is started with start() and read line by line
// while the test goes on.
void TestCtl::watchSeesFrontPanelChange()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(sim.start(ctl, words("--console")), qPrintable(sim.process.errorText()));
    QProcess watch;
    ctl.start(watch, {"--port", sim.port, "--json", "watch"});
    // The QTRY macro keeps the event loop running while it waits, which lets QProcess collect the
    // child's output. The long limit covers the start and the first reading of the device.
    QTRY_VERIFY_WITH_TIMEOUT(watch.canReadLine(), 20000);
    const QJsonObject ready = QJsonDocument::fromJson(watch.readLine()).object();
    QCOMPARE(ready.value("event").toString(), QStringLiteral("ready"));
    QCOMPARE(ready.value("outputs").toInt(), 16);

    // The change is made only after the "ready" line, so the watch is already listening and the
    // next line must be this route: input 7 to output 12.
    sim.process.process().write("route 7 12\n");
    QVERIFY(sim.process.process().waitForBytesWritten(5000));
    QTRY_VERIFY_WITH_TIMEOUT(watch.canReadLine(), 5000);
    const QJsonObject route = QJsonDocument::fromJson(watch.readLine()).object();
    QCOMPARE(route.value("event").toString(), QStringLiteral("route"));
    QCOMPARE(route.value("output").toInt(), 12);
    QCOMPARE(route.value("input").toInt(), 7);
    QCOMPARE(route.value("inputName").toString(), QStringLiteral("Input7"));

    ::kill(pid_t(watch.processId()), SIGTERM);
    QVERIFY(watch.waitForFinished(5000));
    // A process that dies from SIGTERM is reported as CrashExit. A normal exit with code 0
    // therefore shows that the watch handles the signal and ends by itself.
    QCOMPARE(watch.exitStatus(), QProcess::NormalExit);
    QCOMPARE(watch.exitCode(), 0);
}

// Covers two failures that must not hang: a port that opens but never answers, and a port that
// does not exist.
void TestCtl::silentDeviceTimesOut()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    // Dropping every first message means that none gets an answer.
    QVERIFY2(sim.start(ctl, words("--drop-every 1")), qPrintable(sim.process.errorText()));
    // The probe, the receiver probe after 500 ms and the response check 2500 ms later: the
    // verdict comes well inside this limit.
    const CtlResult result = ctl.run({"--port", sim.port, "--json", "status"}, 8000);
    // Separates a verdict of the program from a run that was killed at the limit. The waits add up
    // to about 3000 ms, well under the 8000 ms allowed.
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains("device response timeout"), result.err.constData());
    QCOMPARE(result.json().value("error").toString(), QStringLiteral("device response timeout"));

    const CtlResult missing = ctl.run({"--port", ctl.filePath("no-such-tty"), "status"}, 8000);
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.err.contains("not detected!"), missing.err.constData());
}

// A port that another qelvo-ctl holds open is named as used by another program: the user may use
// the port, so "Access denied!" (which the README ties to the dialout group) would mislead.
void TestCtl::portHeldByAnotherProgram()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(sim.start(ctl), qPrintable(sim.process.errorText()));
    QProcess watch;
    ctl.start(watch, {"--port", sim.port, "--json", "watch"});
    // The first line from the watch proves that it has opened the port; starting the second run
    // earlier would leave open which of the two gets it.
    QTRY_VERIFY_WITH_TIMEOUT(watch.canReadLine(), 20000);

    const CtlResult held = ctl.run({"--port", sim.port, "status"}, 8000);
    QCOMPARE(held.exitCode, 1);
    QVERIFY2(held.err.contains("another program is using the port"), held.err.constData());
    QVERIFY2(!held.err.contains("Access denied"), held.err.constData());

    ::kill(pid_t(watch.processId()), SIGTERM);
    QVERIFY(watch.waitForFinished(5000));
}

// The message column is a fragment that must occur somewhere on standard error. The rows name no
// working device, as each mistake has to be noticed before one is looked for.
void TestCtl::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("jsonOnly"); // bad usage only with --json

    QTest::newRow("no verb") << QStringList{} << "usage: qelvo-ctl" << false;
    QTest::newRow("unknown verb") << words("frobnicate") << "unknown verb" << false;
    QTest::newRow("unknown option") << words("status --frob") << "no option --frob" << false;
    QTest::newRow("missing arguments") << words("route 3") << "needs more arguments" << false;
    QTest::newRow("extra argument") << words("status now") << "unexpected argument" << false;
    QTest::newRow("input not a number") << words("route x 1") << "not a port number" << false;
    // Port numbers run from 1 to 255; this row and the next test the values just outside that
    // range.
    QTest::newRow("port zero") << words("route 0 1") << "not a port number" << false;
    QTest::newRow("port above 255") << words("route 1 256") << "not a port number" << false;
    QTest::newRow("side") << words("name sideways 1 X") << "say output or input" << false;
    QTest::newRow("name without text") << words("name output 1") << "TEXT or --default" << false;
    QTest::newRow("default with text")
        << words("name output 1 X --default") << "--default" << false;
    QTest::newRow("raw not hex") << words("raw 94 zz") << "not a hexadecimal byte" << false;
    QTest::newRow("raw odd digits") << words("raw 940") << "not a hexadecimal byte" << false;
    QTest::newRow("wait not a number") << words("raw 12 00 --wait soon") << "--wait" << false;
    // The option stands last, so there is no word left that it could take as its value.
    QTest::newRow("value missing") << words("status --port") << "needs a value" << false;
    QTest::newRow("bad net") << words("status --net carrier-pigeon") << "usage:" << false;
    QTest::newRow("port and net") << words("status --port /dev/null --net udp:1.2.3.4:1:2")
                                  << "exclude each other" << false;
    QTest::newRow("no snapshot") << words("routes load /no/such/file.json") << "cannot read"
                                 << false;
    QTest::newRow("extender unit") << words("extender both") << "say tx or rx" << false;
    // A file on standard output would be mixed into the JSON document.
    QTest::newRow("EDID to standard output") << words("edid read -") << "FILE cannot be -" << true;
    QTest::newRow("snapshot to standard output")
        << words("routes save -") << "FILE cannot be -" << true;
    QTest::newRow("glyphs to standard output")
        << words("font read 1 -") << "FILE cannot be -" << true;
}

// Runs each row with --json and, unless it is marked jsonOnly, without it as well. Each check uses
// a fresh copy of the program.
void TestCtl::badUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(bool, jsonOnly);
    // Without --json a "-" as FILE is not bad usage, so these rows have no refusal to check in the
    // plain form.
    if (!jsonOnly) {
        const QString fault = usageRefusalFault(arguments, message);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
    // With --json every failure is a document with "error", bad usage included.
    const QString jsonFault = jsonUsageRefusalFault(arguments, message);
    QVERIFY2(jsonFault.isEmpty(), qPrintable(jsonFault));
}

void TestCtl::helpAndVersion()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    const CtlResult version = ctl.run({"--version"});
    QCOMPARE(version.exitCode, 0);
    QVERIFY(version.out.startsWith("qelvo-ctl "));
    const CtlResult help = ctl.run({"--help"});
    QCOMPARE(help.exitCode, 0);
    // The line break and two blanks tie the match to the start of a line in the verb list. The
    // blank at the end keeps "route" from being found in "routes" and "name" from being found in
    // "names".
    for (const char *verb : {"status", "route", "routes save", "routes load", "names", "name",
                             "extender", "raw", "watch"})
        QVERIFY2(help.out.contains(QByteArray("\n  ") + verb + ' '), verb);
    // Help for a verb is given even though the required FILE is absent, so --help has to be
    // handled before the arguments are counted.
    const CtlResult verbHelp = ctl.run({"routes", "load", "--help"});
    QCOMPARE(verbHelp.exitCode, 0);
    QVERIFY(verbHelp.out.startsWith("usage: qelvo-ctl [OPTIONS] routes load [--force] FILE"));

    // A snapshot that is not one is refused before any device is looked for.
    QFile bad(ctl.filePath("bad.json"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // Output 5 contradicts the file's own size of 4, so the fault can be found without a device.
    // The message must point at the entry by its position, counted from 0.
    bad.write(R"({"outputs": 4, "inputs": 4, "routes": [{"output": 5, "input": 1}]})");
    bad.close();
    const CtlResult refused = ctl.run({"routes", "load", bad.fileName()});
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains("routes[0].output"), refused.err.constData());
}

// Creates a QCoreApplication instead of a GUI one, so the tests need no display. The include after
// it brings in the meta-object code that Q_OBJECT requires for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCtl)
#include "tst_ctl.moc"
