// The switching loop in virtual time: the period between steps, a new snapshot at every cycle,
// the end of one loop, Stop in a pause, and a cycle without active outputs.
#include "advswitch/switch_loop_machine.h"
#include "link/control_frame.h"
#include "loop_cases.h"

#include <QTest>

namespace {

struct Sent
{
    int64_t atMs;
    QByteArray frame;
    int waitMs;
};

// Plays the driver: one virtual clock, the outputs the page would publish, and a record of
// everything the machine asks for.
struct VirtualLoop : SwitchLoopMachine::Output
{
    ActiveOutputs published;
    int64_t now = 0;
    QList<Sent> sent;
    QList<int64_t> snapshots;
    QList<int64_t> clears;
    SwitchLoopMachine machine;

    explicit VirtualLoop(const LoopSettings &settings, ActiveOutputs outputs)
        : published(std::move(outputs)), machine(settings, true, *this)
    {
    }

    void clearSendQueues() override { clears.append(now); }
    ActiveOutputs activeOutputs() override
    {
        snapshots.append(now);
        return published;
    }
    void send(const QByteArray &frame, int waitMs) override { sent.append({now, frame, waitMs}); }

    // Lets the pauses run out up to the given time.
    void runUntil(int64_t time)
    {
        while (machine.state() == SwitchLoopMachine::State::Pausing && machine.deadline() <= time) {
            now = machine.deadline();
            machine.pauseEnded(now);
        }
        now = time;
    }
    QList<int64_t> sendTimes() const
    {
        QList<int64_t> times;
        for (const Sent &s : sent)
            times.append(s.atMs);
        return times;
    }
};

} // namespace

class TestSwitchLoopMachine : public QObject
{
    Q_OBJECT
private slots:
    void stepsArePeriodApartAndCyclesRepeat();
    void oneLoopEndsAfterTheLastPause();
    void stopInAPauseEndsAtOnce();
    void checkChangesTakeEffectAtTheNextCycle();
    void cycleWithoutActiveOutputsWaitsOnePeriod();
    void framesWaitThePeriodForAnAnswer();
};

void TestSwitchLoopMachine::stepsArePeriodApartAndCyclesRepeat()
{
    VirtualLoop loop(loopSettings(true, true, false), twoOutputs());
    loop.machine.start(0);
    loop.runUntil(7999);
    QCOMPARE(loop.sendTimes(), (QList<int64_t>{0, 2000, 4000, 6000}));
    QCOMPARE(loop.sent[0].frame, routePairs({2, 0, 4, 1}));
    QCOMPARE(loop.sent[1].frame, routePairs({3, 0, 5, 1}));
    QCOMPARE(loop.sent[2].frame, routePairs({6, 1}));
    QCOMPARE(loop.sent[3].frame, routePairs({2, 0, 4, 1})); // the cycle starts again
    QCOMPARE(loop.snapshots, (QList<int64_t>{0, 6000}));
    QCOMPARE(loop.clears, QList<int64_t>{0}); // before the first cycle only
}

void TestSwitchLoopMachine::oneLoopEndsAfterTheLastPause()
{
    VirtualLoop loop(loopSettings(false, false, true), twoOutputs());
    loop.machine.start(0);
    loop.runUntil(60000);
    QCOMPARE(loop.sendTimes(), (QList<int64_t>{0, 2000, 4000, 6000, 8000}));
    QCOMPARE(loop.machine.state(), SwitchLoopMachine::State::Finished);
    QVERIFY(loop.machine.endedOnItsOwn());
    QCOMPARE(loop.clears, (QList<int64_t>{0, 10000}));
    QCOMPARE(loop.snapshots.size(), 1);
}

void TestSwitchLoopMachine::stopInAPauseEndsAtOnce()
{
    VirtualLoop loop(loopSettings(true, false, true), twoOutputs());
    loop.machine.start(0);
    loop.runUntil(3000);
    loop.machine.stop();
    QCOMPARE(loop.machine.state(), SwitchLoopMachine::State::Finished);
    QVERIFY(!loop.machine.endedOnItsOwn());
    QCOMPARE(loop.clears, (QList<int64_t>{0, 3000}));
    loop.machine.pauseEnded(4000); // a late wake-up sends nothing more
    QCOMPARE(loop.sendTimes(), (QList<int64_t>{0, 2000}));

    VirtualLoop never(loopSettings(true, false, false), twoOutputs());
    never.machine.stop();
    never.machine.start(0);
    QVERIFY(never.sent.isEmpty());
}

void TestSwitchLoopMachine::checkChangesTakeEffectAtTheNextCycle()
{
    VirtualLoop loop(loopSettings(false, false, false, 500), twoOutputs());
    loop.machine.start(0);
    loop.runUntil(600);
    loop.published = {{3, {0}}}; // the user ticks output 4 and unticks the others
    loop.runUntil(3000);
    QCOMPARE(loop.snapshots, (QList<int64_t>{0, 2500, 3000}));
    QCOMPARE(loop.sent.size(), 7);
    QCOMPARE(loop.sent[4].frame, ControlFrame::make(0x01, QByteArray::fromHex("0601")));
    QCOMPARE(loop.sent[5].frame, ControlFrame::make(0x01, QByteArray::fromHex("0003")));
    QCOMPARE(loop.sent[6].atMs, 3000);
}

void TestSwitchLoopMachine::cycleWithoutActiveOutputsWaitsOnePeriod()
{
    VirtualLoop loop(loopSettings(true, true, true, 1000), {});
    loop.machine.start(0);
    loop.runUntil(4500);
    // One look per period, nothing sent, and the empty cycles do not count as the one loop.
    QCOMPARE(loop.snapshots, (QList<int64_t>{0, 1000, 2000, 3000, 4000}));
    QVERIFY(loop.sent.isEmpty());
    QCOMPARE(loop.machine.state(), SwitchLoopMachine::State::Pausing);

    loop.published = {{0, {1}}};
    loop.runUntil(7000);
    QCOMPARE(loop.sendTimes(), QList<int64_t>{5000});
    QVERIFY(loop.machine.endedOnItsOwn());
}

void TestSwitchLoopMachine::framesWaitThePeriodForAnAnswer()
{
    VirtualLoop loop(loopSettings(true, false, false, 750), twoOutputs());
    loop.machine.start(0);
    loop.runUntil(2000);
    QVERIFY(!loop.sent.isEmpty());
    for (const Sent &sent : loop.sent)
        QCOMPARE(sent.waitMs, 750);
    // A pause ended early (the clock read before the deadline) changes nothing.
    const qsizetype before = loop.sent.size();
    loop.machine.pauseEnded(loop.machine.deadline() - 1);
    QCOMPARE(loop.sent.size(), before);
}

QTEST_APPLESS_MAIN(TestSwitchLoopMachine)
#include "tst_switch_loop_machine.moc"
