// The switching loop's steps as tables: one cycle in every sending mode, the cycle length of
// lists of different lengths, the two forms of the single route and the multi-route split.
#include "advswitch/step_planner.h"
#include "link/control_frame.h"
#include "loop_cases.h"

#include <QTest>

// Checks the planner's frames by calling StepPlanner directly with a step number, so no thread,
// clock or link takes part. Two tests read whole cycles as text: cycle() asks for step after step
// until the planner reports the end, and describe() turns the frames into one-based pairs. The
// other two look at the raw payload bytes, where the form of the output byte and the split into
// frames show.
Q_DECLARE_METATYPE(LoopSettings)
Q_DECLARE_METATYPE(ActiveOutputs)

namespace {

// A step's frames as one-based "input>output" pairs; frames separated by " | ".
QString describe(const QList<QByteArray> &frames, bool largeMatrix)
{
    // One string per step: commas join the pairs inside a frame, bars join the frames, so a step
    // split over two frames reads differently from the same pairs in one.
    QStringList parts;
    for (const QByteArray &frame : frames) {
        const QByteArrayView payload = ControlFrame::payload(frame);
        QStringList pairs;
        if (ControlFrame::command(frame) == 0x01) {
            // The casts to uint8_t matter because char may be signed: the bit of output 8 is 0x80
            // and would otherwise turn negative.
            int output = uint8_t(payload.at(1));
            // On the small matrix the byte is a bit mask with one bit set, so its position is the
            // index: 0x20 has five trailing zeros, index 5, shown as output 6.
            if (!largeMatrix)
                output = qCountTrailingZeroBits(quint32(output));
            pairs.append(QStringLiteral("%1>%2").arg(uint8_t(payload.at(0)) + 1).arg(output + 1));
        } else if (ControlFrame::command(frame) == 0x94 && payload.at(0) == 1) {
            // After the leading 1 come input and output in turn, both zero-based; 02 00 04 01
            // reads as "3>1,5>2".
            for (qsizetype i = 1; i + 1 < payload.size(); i += 2)
                pairs.append(QStringLiteral("%1>%2")
                                 .arg(uint8_t(payload.at(i)) + 1)
                                 .arg(uint8_t(payload.at(i + 1)) + 1));
        } else {
            // Any other frame still leaves a mark in the text, so it cannot slip through a
            // comparison unseen.
            pairs.append(QStringLiteral("?"));
        }
        parts.append(pairs.join(','));
    }
    return parts.join(QStringLiteral(" | "));
}

// Every step of one cycle, up to the step after which the cycle ends.
QStringList cycle(const ActiveOutputs &outputs, const LoopSettings &settings, bool largeMatrix)
{
    QStringList steps;
    // The bound turns a cycle that never ends into a failed comparison instead of a hanging test;
    // the longest cycle in the tables has 60 steps.
    for (uint64_t step = 0; step < 1000; ++step) {
        steps.append(
            describe(StepPlanner::stepFrames(outputs, settings, step, largeMatrix), largeMatrix));
        // Asked after the step has been added, so the last step belongs to the list.
        if (StepPlanner::cycleEndsAfter(outputs, settings, step))
            return steps;
    }
    steps.append(QStringLiteral("no end"));
    return steps;
}

} // namespace

class TestStepPlanner : public QObject
{
    Q_OBJECT
private slots:
    void oneCycleInEveryMode_data();
    void oneCycleInEveryMode();
    void combinedCycleIsTheLeastCommonMultiple_data();
    void combinedCycleIsTheLeastCommonMultiple();
    void singleRouteFormFollowsTheMatrixSize_data();
    void singleRouteFormFollowsTheMatrixSize();
    void multiRouteFramesCloseAbove101Bytes_data();
    void multiRouteFramesCloseAbove101Bytes();
};

void TestStepPlanner::oneCycleInEveryMode_data()
{
    QTest::addColumn<LoopSettings>("settings");
    QTest::addColumn<QStringList>("steps");

    // Output 1 has two inputs and output 2 has three. In the third step output 1 has run through
    // its list and drops out, leaving 7>2 alone.
    const QStringList shortestFirstOut{"3>1,5>2", "4>1,6>2", "7>2"};
    QTest::newRow("combined, wait others") << loopSettings(true, true, false) << shortestFirstOut;
    QTest::newRow("combined, wait others, one loop")
        << loopSettings(true, true, true) << shortestFirstOut;
    // Here the shorter list wraps round: step 2 takes position 2 % 2 = 0 for output 1 and 2 % 3 =
    // 2 for output 2, giving 3>1,7>2. Both lists are back at their start after six steps.
    QTest::newRow("combined") << loopSettings(true, false, false)
                              << QStringList{"3>1,5>2", "4>1,6>2", "3>1,7>2",
                                             "4>1,5>2", "3>1,6>2", "4>1,7>2"};
    // One loop ends with the longest list, so no input is repeated even though waitOthers is off:
    // three steps, not six.
    QTest::newRow("combined, one loop") << loopSettings(true, false, true) << shortestFirstOut;
    // Not combined, the outputs take turns: the whole list of the first, then that of the second,
    // one route per step, 2 + 3 = 5 steps.
    const QStringList singles{"3>1", "4>1", "5>2", "6>2", "7>2"};
    QTest::newRow("not combined") << loopSettings(false, false, false) << singles;
    QTest::newRow("not combined, one loop") << loopSettings(false, false, true) << singles;
    // waitOthers only means something together with combined.
    QTest::newRow("not combined, wait others") << loopSettings(false, true, false) << singles;
}

void TestStepPlanner::oneCycleInEveryMode()
{
    QFETCH(LoopSettings, settings);
    QFETCH(QStringList, steps);
    QCOMPARE(cycle(twoOutputs(), settings, true), steps);
}

void TestStepPlanner::combinedCycleIsTheLeastCommonMultiple_data()
{
    QTest::addColumn<QList<int>>("lengths");
    QTest::addColumn<int>("steps");
    QTest::newRow("one list") << QList<int>{4} << 4;
    QTest::newRow("2 and 4") << QList<int>{2, 4} << 4;
    QTest::newRow("2, 3 and 4") << QList<int>{2, 3, 4} << 12;
    QTest::newRow("3, 4 and 5") << QList<int>{3, 4, 5} << 60;
    QTest::newRow("single inputs") << QList<int>{1, 1, 1} << 1;
}

void TestStepPlanner::combinedCycleIsTheLeastCommonMultiple()
{
    QFETCH(QList<int>, lengths);
    QFETCH(int, steps);
    ActiveOutputs outputs;
    // Each list holds the inputs 0 to length - 1, so only the lengths differ from row to row.
    for (int output = 0; output < lengths.size(); ++output) {
        std::vector<int> inputs;
        for (int input = 0; input < lengths[output]; ++input)
            inputs.push_back(input);
        outputs.push_back({output, inputs});
    }
    const QStringList planned = cycle(outputs, loopSettings(true, false, false), true);
    QCOMPARE(planned.size(), steps);
    // Every step carries every output, each at its own position in its list.
    const QString last = planned.last();
    QCOMPARE(last.count('>'), lengths.size());
}

void TestStepPlanner::singleRouteFormFollowsTheMatrixSize_data()
{
    QTest::addColumn<bool>("largeMatrix");
    QTest::addColumn<int>("output");
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("16 outputs: index 0") << true << 0 << QByteArray::fromHex("0200");
    QTest::newRow("16 outputs: index 15") << true << 15 << QByteArray::fromHex("020f");
    QTest::newRow("8 outputs: bit of output 1") << false << 0 << QByteArray::fromHex("0201");
    // Index 5 becomes 1 << 5 = 0x20, while the large form would send 05.
    QTest::newRow("8 outputs: bit of output 6") << false << 5 << QByteArray::fromHex("0220");
    QTest::newRow("8 outputs: bit of output 8") << false << 7 << QByteArray::fromHex("0280");
}

void TestStepPlanner::singleRouteFormFollowsTheMatrixSize()
{
    QFETCH(bool, largeMatrix);
    QFETCH(int, output);
    QFETCH(QByteArray, payload);
    const QList<QByteArray> frames =
        StepPlanner::stepFrames({{output, {2}}}, loopSettings(false, false, false), 0, largeMatrix);
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames[0], ControlFrame::make(0x01, payload));
}

void TestStepPlanner::multiRouteFramesCloseAbove101Bytes_data()
{
    QTest::addColumn<int>("activeOutputs");
    QTest::addColumn<QList<int>>("pairsPerFrame");
    QTest::newRow("50 pairs: 101 bytes, one frame") << 50 << QList<int>{50};
    // The limit is checked after a pair is added: a payload of 1 + 2 * 50 = 101 bytes is not above
    // 101 and takes one more pair, and only 103 closes the frame. A full frame therefore holds 51
    // pairs.
    QTest::newRow("51 pairs: 103 bytes, still one") << 51 << QList<int>{51};
    QTest::newRow("52 pairs") << 52 << QList<int>{51, 1};
    QTest::newRow("60 pairs") << 60 << QList<int>{51, 9};
    QTest::newRow("103 pairs") << 103 << QList<int>{51, 51, 1};
}

void TestStepPlanner::multiRouteFramesCloseAbove101Bytes()
{
    QFETCH(int, activeOutputs);
    QFETCH(QList<int>, pairsPerFrame);
    ActiveOutputs outputs;
    for (int output = 0; output < activeOutputs; ++output)
        outputs.push_back({output, {output % 7, (output + 1) % 7}});

    // Both modes must give the same frames here, as at step 1 no list of two inputs has run out
    // yet.
    for (const bool waitOthers : {true, false}) {
        const QList<QByteArray> frames =
            StepPlanner::stepFrames(outputs, loopSettings(true, waitOthers, false), 1, true);
        QList<int> pairs;
        // Counts on across the frames of a step, so an output lost or doubled at a frame border
        // shows up.
        int next = 0;
        for (const QByteArray &frame : frames) {
            QVERIFY(ControlFrame::isValid(frame));
            const QByteArrayView payload = ControlFrame::payload(frame);
            QCOMPARE(payload.at(0), '\x01');
            // The leading byte is not part of a pair: (103 - 1) / 2 = 51.
            pairs.append(int(payload.size() - 1) / 2);
            // The outputs follow each other across the frames, each with its second input.
            for (qsizetype i = 1; i + 1 < payload.size(); i += 2, ++next) {
                QCOMPARE(int(payload.at(i + 1)), next);
                QCOMPARE(int(payload.at(i)), (next + 1) % 7);
            }
        }
        QCOMPARE(pairs, pairsPerFrame);
    }
}

QTEST_APPLESS_MAIN(TestStepPlanner)
#include "tst_step_planner.moc"
