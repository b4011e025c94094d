// The advanced switch page's model and the LCM display: input lists and their "Input Signal"
// texts, the active outputs and the start check, and the display's requests and answer.
#include "advswitch/lcm_display.h"
#include "advswitch/switch_assignments.h"
#include "common/recording_sender.h"
#include "link/control_frame.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Adds the zero that closes a line in the device's messages: 20 characters become 21 bytes.
QByteArray field(const QByteArray &text)
{
    return text + '\0';
}

} // namespace

// The two classes are tested without a page: SwitchAssignments through its texts, lists and
// signals, LcmDisplay through the frames it hands to a recording sender and the content it reads
// from an answer. Ports are zero-based here, while the texts count from one.
class TestAdvswitchModels : public QObject
{
    Q_OBJECT
private slots:
    void inputSignalText();
    void activeOutputsAndStartCheck_data();
    void activeOutputsAndStartCheck();
    void lcmRequests();
    void lcmLinesArePaddedAndPlain_data();
    void lcmLinesArePaddedAndPlain();
    void lcmAnswer_data();
    void lcmAnswer();
};

void TestAdvswitchModels::inputSignalText()
{
    SwitchAssignments assignments;
    assignments.build(4, 8);
    QSignalSpy changed(&assignments, &SwitchAssignments::outputChanged);
    QCOMPARE(assignments.inputSignalText(0), QStringLiteral(" ")); // nothing assigned yet

    assignments.assign({0, 2}, {1, 4, 6});
    QCOMPARE(assignments.inputSignalText(0), QStringLiteral("Input 2,5,7"));
    QCOMPARE(assignments.inputSignalText(2), QStringLiteral("Input 2,5,7"));
    QCOMPARE(assignments.inputSignalText(1), QStringLiteral(" "));
    // One signal for each output that was given inputs, although it was a single call.
    QCOMPARE(changed.size(), 2);

    assignments.assign({2}, {});
    // Emptied by hand, the text is empty; the single space is kept for outputs that never had
    // inputs.
    QCOMPARE(assignments.inputSignalText(2), QString());
    QVERIFY(assignments.inputs(2).empty());

    // Ports the matrix does not have are left out instead of reaching the device.
    assignments.assign({0, 9, -1}, {3, 8, -2});
    QCOMPARE(assignments.inputs(0), std::vector<int>{3});
    QCOMPARE(assignments.inputSignalText(9), QString());
}

void TestAdvswitchModels::activeOutputsAndStartCheck_data()
{
    using Problem = SwitchAssignments::StartProblem;
    QTest::addColumn<int>("outputs");
    QTest::addColumn<QList<int>>("checked");
    QTest::addColumn<int>("active");
    QTest::addColumn<Problem>("problem");
    // Output 1 has inputs (3, 4), output 3 has input 1, output 2 and 4 have none.
    QTest::newRow("no outputs at all") << 0 << QList<int>{} << 0 << Problem::NoOutputChecked;
    QTest::newRow("nothing checked") << 4 << QList<int>{} << 0 << Problem::NoOutputChecked;
    QTest::newRow("checked without inputs")
        << 4 << QList<int>{1, 3} << 0 << Problem::NoInputSelected;
    // One ticked output with inputs is enough to start. Port 1 has none and is left out of the
    // active list, so the count is 1 and not 2.
    QTest::newRow("one of two with inputs") << 4 << QList<int>{1, 2} << 1 << Problem::None;
    QTest::newRow("both with inputs") << 4 << QList<int>{0, 2} << 2 << Problem::None;
}

void TestAdvswitchModels::activeOutputsAndStartCheck()
{
    using Problem = SwitchAssignments::StartProblem;
    QFETCH(int, outputs);
    QFETCH(QList<int>, checked);
    QFETCH(int, active);
    QFETCH(Problem, problem);
    SwitchAssignments assignments;
    assignments.build(outputs, 8);
    // In the row with no outputs at all, these two calls name ports that do not exist and must
    // leave no trace.
    assignments.assign({0}, {2, 3});
    assignments.assign({2}, {0});
    for (int output : checked)
        assignments.setChecked(output, true);
    QCOMPARE(int(assignments.activeOutputs().size()), active);
    QCOMPARE(assignments.startProblem(), problem);
    if (problem == Problem::None) {
        // Kept in a variable so that both iterators belong to the same list. The order is by
        // output port; only the row with two active outputs really puts it to the test.
        const ActiveOutputs list = assignments.activeOutputs();
        QVERIFY(std::is_sorted(list.begin(), list.end(),
                               [](const auto &a, const auto &b) { return a.output < b.output; }));
    }
}

void TestAdvswitchModels::lcmRequests()
{
    RecordingSender sender;
    LcmDisplay lcm(sender);
    QVERIFY(lcm.read());
    QVERIFY(lcm.setDefault());
    QVERIFY(lcm.setCustom(QStringLiteral("HELLO"), QString()));

    const QByteArray read = ControlFrame::make(0x44, QByteArray::fromHex("00810000"));
    QByteArray defaultForm = QByteArray::fromHex("0041") + QByteArray(42, '\0');
    QByteArray custom = QByteArray::fromHex("0001") + field("HELLO" + QByteArray(15, ' ')) +
                        field(QByteArray(20, ' '));
    // Three calls make four frames: setDefault() sends a read after its own frame, setCustom()
    // does not.
    QCOMPARE(sender.frames(), (QList<QByteArray>{read, ControlFrame::make(0x44, defaultForm), read,
                                                 ControlFrame::make(0x44, custom)}));
    // Two head bytes and two lines of 20 characters with a closing zero: 2 + 2 * 21.
    QCOMPARE(custom.size(), 44);
    for (const SentMessage &message : sender.sent) {
        // No reply is tied to the request; the answer comes in separately through
        // switchLoopNames().
        QVERIFY(!message.expectation);
        QCOMPARE(message.timeoutMs, 2000);
    }

    RecordingSender refusing;
    // With no sends accepted, the refusal has to come back to the caller as false.
    refusing.acceptedSends = 0;
    LcmDisplay offline(refusing);
    QVERIFY(!offline.setDefault());
    QVERIFY(refusing.sent.isEmpty());
}

void TestAdvswitchModels::lcmLinesArePaddedAndPlain_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    QTest::newRow("empty") << QString() << QString(20, ' ');
    QTest::newRow("short") << "HELLO"
                           << "HELLO" + QString(15, ' ');
    QTest::newRow("exactly 20") << "12345678901234567890"
                                << "12345678901234567890";
    QTest::newRow("cut at 20") << "12345678901234567890xyz"
                               << "12345678901234567890";
    // Each character that is not plain becomes one "?", whatever its length in UTF-8, and so does
    // the tab. That makes 9 characters, and 11 spaces fill them up to 20.
    QTest::newRow("not one byte each")
        << QStringLiteral("Größe 温度\t") << "Gr??e ???" + QString(11, ' ');
}

void TestAdvswitchModels::lcmLinesArePaddedAndPlain()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    QCOMPARE(LcmDisplay::padLine(typed), sent);
}

void TestAdvswitchModels::lcmAnswer_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("isDefault");
    const QByteArray hello = field("HELLO" + QByteArray(15, ' '));
    // The first line keeps its trailing spaces; they are not trimmed on reading.
    QTest::newRow("custom") << QByteArray::fromHex("0081") + hello + field("WORLD")
                            << "HELLO" + QString(15, ' ') << "WORLD" << false;
    QTest::newRow("default") << QByteArray::fromHex("00c1") + field("QELVO MATRIX") + field("")
                             << "QELVO MATRIX" << QString() << true;
    // The text ends at a zero or at the end of its 21 bytes, so here all 21 letters count and the
    // second line is empty.
    QTest::newRow("line without its zero") << QByteArray::fromHex("0081") + QByteArray(21, 'A')
                                           << QString(21, 'A') << QString() << false;
    // An answer that breaks off within the first line still gives what has arrived.
    QTest::newRow("cut short") << QByteArray::fromHex("0081") + QByteArray("AB") << QString("AB")
                               << QString() << false;
}

void TestAdvswitchModels::lcmAnswer()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, isDefault);
    RecordingSender sender;
    LcmDisplay lcm(sender);
    QSignalSpy read(&lcm, &LcmDisplay::contentRead);
    lcm.switchLoopNames(payload);
    // The content is announced during the call itself, exactly once, so nothing has to be waited
    // for.
    QCOMPARE(read.size(), 1);
    const LcmContent content = read.at(0).at(0).value<LcmContent>();
    QCOMPARE(content.firstLine, first);
    QCOMPARE(content.secondLine, second);
    QCOMPARE(content.isDefault, isDefault);
}

// No application object is created, since neither class under test needs widgets or an event loop
// here.
QTEST_APPLESS_MAIN(TestAdvswitchModels)
#include "tst_advswitch_models.moc"
