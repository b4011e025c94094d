// The writer machine and the answer match in virtual time: pacing, retries, timeouts, content
// matching and flushes, checked to the millisecond.
#include "link/answer_match.h"
#include "link/command_queue.h"
#include "link/control_frame.h"
#include "link/writer_machine.h"

#include <QTest>

namespace {

// Runs the writer machine and the answer matching against a simulated clock, so ten seconds cost
// no real time and writes can be checked to the millisecond. VirtualLink is the machine's output:
// a push queues a message and wakes the machine, which writes through VirtualLink and arms its
// timer, and advanceTo fires that timer. A written message waits for a frame or its timeout, then
// a pause of 50 ms passes before the next one goes out. The answerMatch tests call the matching
// functions directly, without a machine.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Drives a writer machine with one virtual timer and records what it does.
struct VirtualLink : WriterMachine::Output
{
    CommandQueue queue;
    // Built from the queue, which must stay declared above it. The clock and lists below are not
    // initialised yet, so the machine's constructor must not call back.
    WriterMachine machine{queue, *this};
    int64_t now = 0;
    int64_t deadline = -1;
    QList<QPair<int64_t, QByteArray>> writes;
    QList<int64_t> timeouts;

    void write(const QByteArray &bytes) override { writes.append({now, bytes}); }
    void armTimer(int delayMs) override { deadline = now + delayMs; }
    void cancelTimer() override { deadline = -1; }
    void reportTimeout() override { timeouts.append(now); }

    // Queues before waking, so an idle machine finds the message and writes it at the current
    // virtual time; a waiting or held one leaves it queued.
    void push(const QByteArray &bytes, const ReplyExpectation &expectation)
    {
        queue.push({bytes, expectation});
        machine.wake(now);
    }
    void receive(const QByteArray &frame) { machine.frameReceived(frame, now); }
    void advanceTo(int64_t time)
    {
        // The clock is set and the timer disarmed before each firing, because the machine may arm
        // it again inside timerFired. A new deadline that still lies within time fires in the same
        // loop: one advanceTo(10000) can pass 300, 600 and 650.
        while (deadline >= 0 && deadline <= time) {
            now = deadline;
            deadline = -1;
            machine.timerFired(now);
        }
        now = time;
    }
    QList<int64_t> writeTimes() const
    {
        QList<int64_t> times;
        for (const auto &write : writes)
            times.append(write.first);
        return times;
    }
};

ReplyExpectation noExpectation(int timeoutMs)
{
    ReplyExpectation expectation;
    expectation.timeoutMs = timeoutMs;
    return expectation;
}

// Accepts a frame by its length alone. The -1 entries end the list, and tries counts the first
// write too: 300 ms and two tries write at 0 and 300 and give up at 600.
ReplyExpectation awaitingLength(int length, int timeoutMs, int tries, bool reportTimeout)
{
    ReplyExpectation expectation;
    expectation.awaiting = true;
    expectation.expectedLengths = {length, -1, -1};
    expectation.timeoutMs = timeoutMs;
    expectation.tries = tries;
    expectation.reportTimeout = reportTimeout;
    return expectation;
}

// The HDCP read of an output: answers are 7B 7B B9 03 port ..., errors 7B 7B FF 03 port ...
ReplyExpectation hdcpExpectation(uint8_t port)
{
    ReplyExpectation expectation = awaitingLength(10, 1000, 1, false);
    expectation.matchContent = true;
    // The port goes in as a raw byte, not as a digit: port 5 gives 7B 7B B9 03 05, so an answer
    // for port 6 differs in the fifth byte.
    expectation.patterns[0] = hex("7B7BB903") + char(port);
    expectation.patterns[1] = hex("7B7BFF03") + char(port);
    expectation.patternCount = 2;
    return expectation;
}

// Eight bytes long, so the tests also feed it back as an answer that satisfies an expected length
// of 8.
const QByteArray Request = hex("7B7B120100037D7D");
const QByteArray Other = ControlFrame::make(0x30, hex("01"));

} // namespace

// QTest keeps table columns through Qt's metatype system, where this registers our own type; the
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ReplyExpectation)

class TestWriterMachine : public QObject
{
    Q_OBJECT

private slots:
    void answerMatch_data();
    void answerMatch();
    void retriesThenDropsSilently();
    void reportsTimeoutAndFlushes();
    void noExpectationEndsOnAnyFrame_data();
    void noExpectationEndsOnAnyFrame();
    void contentMatchingWithPortPatterns();
    void emptyMessageSkippedWithPause();
    void stopWhileWaitingAbandons();
    void earlyTimerIsRearmed();
    void heldUntilThePeerIsUp();
    void peerGoneWhileWaitingWritesAgainOnReturn();
    void answerWhileHeldStillPauses();
};

void TestWriterMachine::answerMatch_data()
{
    QTest::addColumn<ReplyExpectation>("expectation");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("endsWait");
    QTest::addColumn<bool>("flush");
    QTest::addColumn<int>("lengthIndex");
    QTest::addColumn<int>("patternIndex");

    const QByteArray route = ControlFrame::make(0xB9, hex("030501"));
    const QByteArray error = ControlFrame::make(0xFF, hex("05B900"));

    QTest::newRow("not awaiting: any frame")
        << noExpectation(100) << error << true << false << -1 << -1;
    QTest::newRow("length differs")
        << awaitingLength(8, 100, 1, false) << route << false << false << -1 << -1;
    ReplyExpectation second = awaitingLength(8, 100, 1, false);
    second.expectedLengths = {8, 10, -1};
    QTest::newRow("second expected length") << second << route << true << false << 1 << -1;
    ReplyExpectation ended = awaitingLength(-1, 100, 1, false);
    ended.expectedLengths = {-1, 10, -1};
    QTest::newRow("-1 ends the length list") << ended << route << false << false << -1 << -1;

    // The first pattern is longer than the frame and cannot match; the second is the frame's first
    // five bytes, so patterns are compared as prefixes. The reported index is the position in the
    // array, hence 1 and not 0.
    ReplyExpectation patterns = awaitingLength(10, 100, 1, false);
    patterns.matchContent = true;
    patterns.patterns[0] = route + "longer than the frame";
    patterns.patterns[1] = route.left(5);
    patterns.patternCount = 2;
    QTest::newRow("too long pattern skipped") << patterns << route << true << false << 0 << 1;
    patterns.patternCount = 1;
    QTest::newRow("pattern beyond count unused") << patterns << route << false << false << -1 << -1;
    ReplyExpectation empty = awaitingLength(10, 100, 1, false);
    empty.matchContent = true;
    // Counts one pattern that was left empty, and an empty prefix fits any frame. With a count of
    // 0 and matchContent still set, the frame is refused despite its right length.
    empty.patternCount = 1;
    QTest::newRow("empty pattern accepts") << empty << route << true << false << 0 << 0;
    empty.patternCount = 0;
    QTest::newRow("no patterns rejects") << empty << route << false << false << -1 << -1;
    // Matching pattern 1 is not in itself what flushes: the row with the too long pattern also
    // ends on index 1 and leaves the queue alone.
    QTest::newRow("error answer accepted flushes")
        << hdcpExpectation(5) << error << true << true << 0 << 1;
}

void TestWriterMachine::answerMatch()
{
    QFETCH(ReplyExpectation, expectation);
    QFETCH(QByteArray, frame);

    const AnswerMatch match = matchAnswer(expectation, frame);
    QTEST(match.endsWait, "endsWait");
    QTEST(match.flushQueue, "flush");
    QTEST(match.matchedLengthIndex, "lengthIndex");
    QTEST(match.matchedPatternIndex, "patternIndex");

    // Applying a match that ends the wait must clear awaiting; when the wait goes on, the combined
    // check allows awaiting to stay set.
    applyAnswerMatch(expectation, match);
    QCOMPARE(expectation.awaiting && match.endsWait, false);
}

void TestWriterMachine::retriesThenDropsSilently()
{
    VirtualLink link;
    link.push(Request, awaitingLength(8, 300, 2, false));
    link.push(Other, noExpectation(100));
    link.advanceTo(10000);
    // Written at 0 and again after its timeout; dropped at 600, the next one after the pause.
    QCOMPARE(link.writeTimes(), (QList<int64_t>{0, 300, 650}));
    QCOMPARE(link.writes[1].second, Request);
    QCOMPARE(link.writes[2].second, Other);
    QVERIFY(link.timeouts.isEmpty());
    QCOMPARE(link.machine.state(), WriterMachine::State::Idle);
}

void TestWriterMachine::reportsTimeoutAndFlushes()
{
    VirtualLink link;
    // Three tries of 100 ms write at 0, 100 and 200 and give up at 300. With reportTimeout set,
    // giving up also drops the two messages queued behind.
    link.push(Request, awaitingLength(8, 100, 3, true));
    link.push(Other, noExpectation(100));
    link.push(Other, noExpectation(100));
    link.advanceTo(10000);
    QCOMPARE(link.writeTimes(), (QList<int64_t>{0, 100, 200}));
    QCOMPARE(link.timeouts, QList<int64_t>{300});
    QCOMPARE(link.queue.size(), 0);

    // The link carries on with what is pushed later.
    link.push(Other, noExpectation(100));
    QCOMPARE(link.writes.size(), 4);
    QCOMPARE(link.writes.last().first, int64_t(10000));
}

void TestWriterMachine::noExpectationEndsOnAnyFrame_data()
{
    QTest::addColumn<qint64>("frameAt");
    QTest::addColumn<qint64>("nextWrite");
    // The pause runs from the frame's arrival: 700 + 50 = 750. Without a frame it starts at the
    // timeout instead: 2000 + 50 = 2050.
    QTest::newRow("frame after 700 ms") << qint64(700) << qint64(750);
    QTest::newRow("frame at once") << qint64(0) << qint64(50);
    QTest::newRow("no frame") << qint64(-1) << qint64(2050);
}

void TestWriterMachine::noExpectationEndsOnAnyFrame()
{
    QFETCH(qint64, frameAt);
    VirtualLink link;
    link.push(hex("474554"), noExpectation(2000));
    link.push(Other, noExpectation(2000));
    if (frameAt >= 0) {
        link.advanceTo(frameAt);
        link.receive(Other);
    }
    link.advanceTo(2100);
    QCOMPARE(link.writes.size(), 2);
    QTEST(qint64(link.writes[1].first), "nextWrite");
}

void TestWriterMachine::contentMatchingWithPortPatterns()
{
    VirtualLink link;
    link.push(Request, hdcpExpectation(5));
    link.push(Other, noExpectation(100));
    link.advanceTo(10);
    // The answer for port 6 has the right length and command but not the port.
    const AnswerMatch otherPort =
        link.machine.frameReceived(ControlFrame::make(0xB9, hex("060101")), 10);
    QVERIFY(!otherPort.endsWait);
    QCOMPARE(link.machine.state(), WriterMachine::State::Waiting);

    link.advanceTo(20);
    const AnswerMatch error =
        link.machine.frameReceived(ControlFrame::make(0xFF, hex("05B900")), 20);
    QVERIFY(error.endsWait);
    QVERIFY(error.flushQueue);
    QCOMPARE(link.machine.currentExpectation().matchedPatternIndex, 1);
    QCOMPARE(link.queue.size(), 0);
    link.advanceTo(5000);
    QCOMPARE(link.writes.size(), 1);
    QCOMPARE(link.machine.state(), WriterMachine::State::Idle);
}

void TestWriterMachine::emptyMessageSkippedWithPause()
{
    VirtualLink link;
    // With nothing to write, no wait starts, so neither the three tries nor the timeout report
    // apply; only the pause passes before Request goes out.
    link.push(QByteArray(), awaitingLength(8, 1000, 3, true));
    link.push(Request, noExpectation(100));
    link.advanceTo(1000);
    QCOMPARE(link.writeTimes(), QList<int64_t>{50});
    QVERIFY(link.timeouts.isEmpty());
}

void TestWriterMachine::stopWhileWaitingAbandons()
{
    VirtualLink link;
    link.push(Request, awaitingLength(8, 5000, 3, true));
    link.push(Other, noExpectation(100));
    link.advanceTo(100);
    // Stopping cancels the timer and empties the queue. Neither a later push nor a frame starts
    // the writing again, and the abandoned request reports no timeout.
    link.machine.stop();
    QCOMPARE(link.deadline, int64_t(-1));
    QCOMPARE(link.queue.size(), 0);
    link.push(Other, noExpectation(100));
    link.receive(Other);
    link.advanceTo(60000);
    QCOMPARE(link.writes.size(), 1);
    QVERIFY(link.timeouts.isEmpty());
    QCOMPARE(link.machine.state(), WriterMachine::State::Stopped);
}

void TestWriterMachine::earlyTimerIsRearmed()
{
    VirtualLink link;
    link.push(Request, awaitingLength(8, 300, 2, false));
    // The clock is moved by hand, as advanceTo fires only on the deadline. The missing 5 ms are
    // armed from now, so 295 + 5 gives 300 again and no retry goes out early.
    link.now = 295;
    link.machine.timerFired(295);
    QCOMPARE(link.writes.size(), 1);
    QCOMPARE(link.deadline, int64_t(300));
}

void TestWriterMachine::heldUntilThePeerIsUp()
{
    VirtualLink link;
    link.machine.hold();
    const QByteArray answer = ControlFrame::make(0x12, hex("00"));
    for (int i = 0; i < 3; ++i)
        link.push(Request, awaitingLength(int(answer.size()), 1000, 2, true));
    // Several seconds without a peer: nothing written, nothing timed, nothing reported.
    link.advanceTo(6000);
    QVERIFY(link.writes.isEmpty());
    QVERIFY(link.timeouts.isEmpty());
    QCOMPARE(link.deadline, int64_t(-1));
    QCOMPARE(link.queue.size(), 3);

    // Then one request at a time, each after the answer to the one before and the pause.
    link.machine.release(6000);
    link.advanceTo(6010);
    link.receive(answer);
    link.advanceTo(6100);
    link.receive(answer);
    link.advanceTo(6300);
    QCOMPARE(link.writeTimes(), (QList<int64_t>{6000, 6060, 6150}));
    link.advanceTo(8200); // the last one times out in its own time, after both tries
    QCOMPARE(link.writeTimes(), (QList<int64_t>{6000, 6060, 6150, 7150}));
    QCOMPARE(link.timeouts, QList<int64_t>{8150});
}

void TestWriterMachine::peerGoneWhileWaitingWritesAgainOnReturn()
{
    VirtualLink link;
    link.push(Request, awaitingLength(8, 1000, 1, true));
    link.push(Other, noExpectation(100));
    link.advanceTo(400);
    // Calls off the timeout that was due at 1000. The write after the release does not count as
    // another try: it goes out although tries is 1.
    link.machine.hold();
    link.advanceTo(5000);
    QCOMPARE(link.writeTimes(), QList<int64_t>{0});
    QVERIFY(link.timeouts.isEmpty());

    // The new peer gets the waiting request whole, with its full timeout.
    link.machine.release(5000);
    QCOMPARE(link.writeTimes(), (QList<int64_t>{0, 5000}));
    link.advanceTo(5999);
    QVERIFY(link.timeouts.isEmpty());
    // One millisecond before the second write's timeout at 6000, these eight bytes meet the
    // expected length; 5999 + 50 puts the next write at 6049.
    link.receive(Request);
    link.advanceTo(6100);
    QCOMPARE(link.writeTimes(), (QList<int64_t>{0, 5000, 6049}));

    // A pause that runs out while held starts nothing.
    link.machine.hold();
    link.push(Request, noExpectation(100));
    link.advanceTo(7000);
    QCOMPARE(link.writes.size(), 3);
    link.machine.release(7000);
    QCOMPARE(link.writeTimes().last(), int64_t(7000));
}

void TestWriterMachine::answerWhileHeldStillPauses()
{
    // The peer went while A waited and its answer came in before the writer was released: the
    // next request keeps its pause after that answer, as it would without the hold.
    VirtualLink link;
    link.push(Request, awaitingLength(8, 1000, 1, true));
    link.advanceTo(100);
    link.machine.hold();
    link.advanceTo(120);
    link.receive(Request);
    link.push(Other, noExpectation(100));
    link.advanceTo(130);
    // The pause began with the answer at 120 and runs on through the hold, so this release must
    // not write yet: Other goes out at 170.
    link.machine.release(130);
    link.advanceTo(1000);
    QCOMPARE(link.writeTimes(), (QList<int64_t>{0, 170}));
    QCOMPARE(link.writes[1].second, Other);
    QVERIFY(link.timeouts.isEmpty());

    // A release after the pause ran out sends at once.
    link.push(Request, awaitingLength(8, 1000, 1, true));
    link.advanceTo(1100);
    link.machine.hold();
    link.receive(Request);
    link.push(Other, noExpectation(100));
    link.advanceTo(1400);
    link.machine.release(1400);
    QCOMPARE(link.writeTimes().last(), int64_t(1400));
    QCOMPARE(link.writes.size(), 4);
}

QTEST_APPLESS_MAIN(TestWriterMachine)
#include "tst_writer_machine.moc"
