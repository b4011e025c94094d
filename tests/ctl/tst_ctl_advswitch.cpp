// The advanced switch verbs of qelvo-ctl against qelvo-devsim: the switching loop's frames in
// planned order and at the period (from the simulator's log), its end by itself, by SIGINT and
// during a pause, the front-panel display lines, a silent display and bad usage.
#include "ctl/devsim_requests.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <csignal>

namespace {

// Turns the program's --json output into one object for each line. A trailing newline leaves an
// empty last piece after the split, which the check drops. A line that is not a JSON object still
// adds an empty object, so it shows up in the callers' size and field checks instead of vanishing.
QList<QJsonObject> events(const QByteArray &out)
{
    QList<QJsonObject> list;
    for (const QByteArray &line : out.split('\n')) {
        if (!line.isEmpty())
            list.append(QJsonDocument::fromJson(line).object());
    }
    return list;
}

// Builds one display line as the set request carries it: the text padded with spaces to 20
// characters, then a zero byte, 21 bytes in all. leftJustified does not cut longer text, so the
// argument must stay within 20 characters.
QByteArray lcmLine(const char *text)
{
    return QByteArray(text).leftJustified(20, ' ') + '\0';
}

} // namespace

// The loop and display tests each start their own simulator, so the log they search holds nothing
// from another test. Where a test ends a loop itself, it first waits for a sign of progress
// (logged frames or a printed route) and then sends SIGINT, so the signal cannot arrive before the
// loop is running.
class TestCtlAdvswitch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loopSendsPlannedSteps_data();
    void loopSendsPlannedSteps();
    void combinedCycleRepeatsUntilInterrupted();
    void stopDuringPauseEndsAtOnce();
    void displayLinesAreSetAndReadBack();
    void silentDisplayTimesOut();
    void badUsage_data();
    void badUsage();

private:
    // This pair is started once in initTestCase and shared by the rows of badUsage, which must
    // leave the simulator's log free of switch requests. The simulator is declared second and is
    // therefore destroyed before the program object it was started with.
    CtlProgram m_ctl;
    PtySim m_usageSim;
};

// A failure here makes Qt Test skip the test functions. The size of 8 outputs and 4 inputs matters
// to the "output beyond" and "input beyond" rows of badUsage_data, whose messages name these two
// numbers.
void TestCtlAdvswitch::initTestCase()
{
    QVERIFY(m_ctl.isValid());
    QVERIFY2(m_usageSim.start(m_ctl, words("--outputs 8 --inputs 4")),
             qPrintable(m_usageSim.process.errorText()));
}

// Inputs travel counted from zero. In the first row 1:3,4 gives 02 01 (input 3, mask of output 1)
// and 03 01 (input 4), then 2:4,2,1 gives 03 02, 01 02 and 00 02, where 02 is the mask of output
// 2. The three rows hold five routes each, which the fixed counts in loopSendsPlannedSteps depend
// on.
void TestCtlAdvswitch::loopSendsPlannedSteps_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<QStringList>("loopArgs");
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<QByteArray>>("frames"); // payloads, one step each

    // Up to 8 outputs a single route carries the output as a bit mask, above as its number.
    QTest::newRow("one by one, mask form")
        << words("--outputs 8 --inputs 4") << words("1:3,4 2:4,2,1") << 0x01
        << QList<QByteArray>{hexBytes("02 01"), hexBytes("03 01"), hexBytes("03 02"),
                             hexBytes("01 02"), hexBytes("00 02")};
    // The assignments name output 2 first, yet the expected frames start with output 1: the plan
    // follows the output numbers, not the order of the arguments. The second byte is now the
    // output counted from zero, so output 2 is 01.
    QTest::newRow("one by one, index form")
        << words("") << words("2:4,2,1 1:3,4") << 0x01
        << QList<QByteArray>{hexBytes("02 00"), hexBytes("03 00"), hexBytes("03 01"),
                             hexBytes("01 01"), hexBytes("00 01")};
    // After the leading byte come pairs of input and output, both from zero: 02 00 04 01 routes
    // input 3 to output 1 and input 5 to output 2. Output 1 has run out of inputs by the third
    // step, so with --wait-others that frame carries output 2 alone.
    QTest::newRow("combined, waiting for the others")
        << words("") << words("1:3,4 2:5,6,7 --combined --wait-others") << 0x94
        << QList<QByteArray>{hexBytes("01 02 00 04 01"), hexBytes("01 03 00 05 01"),
                             hexBytes("01 06 01")};
}

void TestCtlAdvswitch::loopSendsPlannedSteps()
{
    QFETCH(QStringList, simArgs);
    QFETCH(QStringList, loopArgs);
    QFETCH(int, code);
    QFETCH(QList<QByteArray>, frames);
    constexpr int PeriodMs = 200;

    CtlProgram ctl;
    PtySim sim;
    QVERIFY2(sim.start(ctl, simArgs), qPrintable(sim.process.errorText()));
    const CtlResult result = ctl.run(QStringList{"--port", sim.port, "--json", "loop", "run",
                                                 "--once", "--period", QString::number(PeriodMs)} +
                                     loopArgs);
    QVERIFY2(result.exitCode == 0, result.err.constData());
    const QList<LoggedRequest> sent = loggedRequests(sim.log, uint8_t(code));
    // The whole list is compared, so an extra, missing or reordered frame fails as well as a wrong
    // byte.
    QCOMPARE(requestPayloads(sim.log, uint8_t(code)), frames);
    // One period between steps, as the simulator saw them arrive; a loaded machine may hold a
    // frame back on its way, so the bounds only tell a pause of the period from none or another.
    for (qsizetype step = 1; step < sent.size(); ++step) {
        const qint64 gap = sent[step].tMs - sent[step - 1].tMs;
        // With a period of 200 ms the gap may lie between 100 and 400 ms.
        QVERIFY2(gap >= PeriodMs / 2 && gap <= 2 * PeriodMs, qPrintable(QString::number(gap)));
    }

    const QList<QJsonObject> lines = events(result.out);
    QCOMPARE(lines.first().value("event").toString(), QStringLiteral("started"));
    QCOMPARE(lines.first().value("periodMs").toInt(), PeriodMs);
    QCOMPARE(lines.last().value("event").toString(), QStringLiteral("stopped"));
    QCOMPARE(lines.last().value("reason").toString(), QStringLiteral("finished"));
    QCOMPARE(lines.last().value("routesReported").toInt(), 5);
    // One line for the start, one for the stop and one for each of the five routes. The lines
    // count routes, not frames: the combined row sends three frames and still prints five route
    // lines.
    QCOMPARE(lines.size(), 2 + 5);
}

void TestCtlAdvswitch::combinedCycleRepeatsUntilInterrupted()
{
    CtlProgram ctl;
    PtySim sim;
    QVERIFY2(sim.start(ctl, {}), qPrintable(sim.process.errorText()));
    QProcess loop;
    ctl.start(loop, {"--port", sim.port, "--json", "loop", "run", "1:3,4", "2:5,6,7", "--combined",
                     "--period", "120"});
    // Seven frames are one more than the six-step cycle, so the last of them shows the restart.
    QTRY_VERIFY_WITH_TIMEOUT(loggedRequests(sim.log, 0x94).size() >= 7, 20000);
    ::kill(pid_t(loop.processId()), SIGINT);
    QVERIFY(loop.waitForFinished(5000));
    // A process killed by an unhandled SIGINT would be reported as CrashExit, so this proves that
    // the program catches the signal and ends by itself.
    QCOMPARE(loop.exitStatus(), QProcess::NormalExit);
    QCOMPARE(loop.exitCode(), 0);

    // Six steps make one cycle (the least common multiple of 2 and 3), then it starts again.
    const QList<QByteArray> expected{hexBytes("01 02 00 04 01"), hexBytes("01 03 00 05 01"),
                                     hexBytes("01 02 00 06 01"), hexBytes("01 03 00 04 01"),
                                     hexBytes("01 02 00 05 01"), hexBytes("01 03 00 06 01"),
                                     hexBytes("01 02 00 04 01")};
    // The loop may send more frames between the last poll and the signal, so only the first seven
    // are compared. In the third, output 1 is back at input 3 (02) while output 2 reaches input 7
    // (06): without --wait-others the shorter list starts over.
    QCOMPARE(requestPayloads(sim.log, 0x94).mid(0, 7), expected);
    const QList<QJsonObject> lines = events(loop.readAllStandardOutput());
    QCOMPARE(lines.last().value("reason").toString(), QStringLiteral("interrupted"));
    // Seven frames with two routes each make 14; frames sent before the signal took effect can
    // raise the count.
    QVERIFY(lines.last().value("routesReported").toInt() >= 14);
}

// Interrupts the loop between its first and second step. The printed route shows that step one is
// done, and the single logged frame at the end shows that the signal did not trigger the second
// step.
void TestCtlAdvswitch::stopDuringPauseEndsAtOnce()
{
    CtlProgram ctl;
    PtySim sim;
    QVERIFY2(sim.start(ctl, {}), qPrintable(sim.process.errorText()));
    QProcess loop;
    ctl.start(loop, {"--port", sim.port, "loop", "run", "1:2,3", "--period", "60000"});
    QByteArray out;
    // Output can arrive in pieces, so each poll appends what is new and searches the whole text so
    // far.
    QTRY_VERIFY_WITH_TIMEOUT((out += loop.readAllStandardOutput()).contains("output 1 <- input 2"),
                             20000);
    ::kill(pid_t(loop.processId()), SIGINT);
    // Far inside the minute the pause would last.
    QVERIFY(loop.waitForFinished(5000));
    QCOMPARE(loop.exitCode(), 0);
    QCOMPARE(loggedRequests(sim.log, 0x01).size(), 1);
}

void TestCtlAdvswitch::displayLinesAreSetAndReadBack()
{
    CtlProgram ctl;
    PtySim sim;
    QVERIFY2(sim.start(ctl, words("--outputs 8 --inputs 4")), qPrintable(sim.process.errorText()));
    const CtlResult before = ctl.run({"--port", sim.port, "--json", "lcm"});
    QVERIFY2(before.exitCode == 0, before.err.constData());
    QCOMPARE(before.json().value("mode").toString(), QStringLiteral("default"));

    const CtlResult custom = ctl.run({"--port", sim.port, "--json", "lcm", "set", "HELLO"});
    QVERIFY2(custom.exitCode == 0, custom.err.constData());
    QCOMPARE(custom.json().value("mode").toString(), QStringLiteral("custom"));
    QCOMPARE(custom.json().value("firstLine").toString(),
             QStringLiteral("HELLO").leftJustified(20));
    QCOMPARE(custom.json().value("secondLine").toString(), QString(20, QLatin1Char(' ')));
    // Two leading bytes and two lines of 21 bytes make a payload of 44 bytes; the line not given
    // is sent as spaces. The check looks for this exact payload anywhere among the logged ones, so
    // other requests with the same code do not disturb it.
    const QByteArray written = hexBytes("00 01") + lcmLine("HELLO") + lcmLine("");
    QVERIFY(requestPayloads(sim.log, 0x44).contains(written));

    const CtlResult text = ctl.run({"--port", sim.port, "lcm"});
    QVERIFY(text.out.contains("First line:   \"HELLO               \""));

    const CtlResult back = ctl.run({"--port", sim.port, "--json", "lcm", "set", "--default"});
    QVERIFY2(back.exitCode == 0, back.err.constData());
    QCOMPARE(back.json().value("mode").toString(), QStringLiteral("default"));
    // Going back to the default sends a payload of the same 44 bytes, with both line fields filled
    // with zeros instead of spaces.
    QVERIFY(requestPayloads(sim.log, 0x44).contains(hexBytes("00 41") + QByteArray(42, 0)));
}

// Measures first, then provokes: a run against an answering simulator counts the requests, and a
// second simulator drops the one with that number. This holds as long as both runs send the same
// sequence, so the two lcm calls must stay alike up to the display read.
void TestCtlAdvswitch::silentDisplayTimesOut()
{
    // How many requests a connect and the display read take: the read is the last of them.
    int requests = 0;
    {
        CtlProgram ctl;
        PtySim sim;
        QVERIFY2(sim.start(ctl, {}), qPrintable(sim.process.errorText()));
        QCOMPARE(ctl.run({"--port", sim.port, "lcm"}).exitCode, 0);
        requests = loggedRequestCount(sim.log);
    }
    CtlProgram ctl;
    PtySim sim;
    QVERIFY2(sim.start(ctl, {"--drop-every", QString::number(requests)}),
             qPrintable(sim.process.errorText()));
    const CtlResult result = ctl.run({"--port", sim.port, "--json", "lcm"}, 15000);
    // Tells a program that hung until the 15-second limit from one that gave up by itself, before
    // the exit code is looked at.
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.json().value("error").toString(), QStringLiteral("device response timeout"));
    QVERIFY2(result.err.contains("device response timeout"), result.err.constData());
}

void TestCtlAdvswitch::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("no assignment") << words("loop run") << "needs more arguments";
    QTest::newRow("no inputs") << words("loop run 1") << "\"1\" is not OUT:IN,IN...";
    QTest::newRow("empty input") << words("loop run 1:2,") << "is not an input number";
    QTest::newRow("input zero") << words("loop run 1:0") << "is not an input number";
    QTest::newRow("output twice") << words("loop run 1:2 1:3") << "output 1 is given twice";
    QTest::newRow("wait without combined")
        << words("loop run 1:2 --wait-others") << "--wait-others goes with --combined";
    QTest::newRow("period too short")
        << words("loop run 1:2 --period 50") << "--period needs milliseconds from 100";
    QTest::newRow("period not a number") << words("loop run 1:2 --period 2s") << "--period needs";
    QTest::newRow("no lines") << words("lcm set") << "give LINE1 [LINE2] or --default";
    QTest::newRow("lines and default") << words("lcm set a --default") << "--default takes no LINE";
    QTest::newRow("three lines") << words("lcm set a b c") << "unexpected argument";
    // This row and the next are well formed and fail only against the size of the connected
    // device, which is why badUsage runs with a simulator.
    QTest::newRow("output beyond") << words("loop run 9:1") << "the device has 8 outputs, not 9";
    QTest::newRow("input beyond") << words("loop run 1:2,5") << "the device has 4 inputs, not 5";
}

void TestCtlAdvswitch::badUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const CtlResult result = m_ctl.run(QStringList{"--port", m_usageSim.port} + arguments, 20000);
    const QString fault = usageRefusalFault(result, message);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // The log is shared by the rows, so a switch request sent by one row would also fail the rows
    // after it.
    QVERIFY(loggedRequests(m_usageSim.log, 0x01).isEmpty());
}

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCtlAdvswitch)
#include "tst_ctl_advswitch.moc"
