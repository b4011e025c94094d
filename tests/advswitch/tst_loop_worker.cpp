// The switching loop on its own thread against qelvo-devsim: the frames reach the device in the
// planned order with the period between them (read from the simulator's log), Stop ends a pause
// at once, one loop ends with its message, an unreachable link drops frames without stopping
// the loop, and a loop without active outputs does not spin.
#include "advswitch/loop_worker.h"
#include "advswitch/switch_loop.h"
#include "base/text_tables.h"
#include "common/devsim_process.h"
#include "common/recording_notifier.h"
#include "link/control_frame.h"
#include "link/device_link.h"
#include "loop_cases.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <sys/resource.h>

Q_DECLARE_METATYPE(LoopSettings)

namespace {

struct LoggedFrame
{
    qint64 timeMs;
    QByteArray frame;
};

// The loop's frames (single and multi-route) the simulator received, in arrival order.
QList<LoggedFrame> loopFramesIn(const QString &logPath)
{
    QList<LoggedFrame> frames;
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return frames;
    while (!file.atEnd()) {
        const QJsonObject record = QJsonDocument::fromJson(file.readLine()).object();
        if (record.value("dir").toString() != "rx")
            continue;
        const QByteArray bytes = QByteArray::fromHex(record.value("hex").toString().toLatin1());
        if (!ControlFrame::isValid(bytes))
            continue;
        const uint8_t code = ControlFrame::command(bytes);
        if (code == 0x01 || code == 0x94)
            frames.append({record.value("t_ms").toInteger(), bytes});
    }
    return frames;
}

// An 8 x 8 matrix on a pseudo-terminal, logging what it receives, and the device link to it.
struct Bench
{
    QTemporaryDir dir;
    QString logPath = dir.filePath("devsim.jsonl");
    DevsimProcess devsim;
    DeviceLink link;

    bool start()
    {
        const QString pty = dir.path() + "/" + QFileInfo(dir.path()).fileName() + "-loop";
        if (!devsim.start(
                {"--pty", pty, "--no-search", "--outputs", "8", "--inputs", "8", "--log", logPath}))
            return false;
        link.setChosenPortName(pty);
        return true;
    }
};

// A send routine that only counts, for the runs that must not reach a device.
class CountingSender final : public RequestSender
{
public:
    bool sendThreadSafe(const QByteArray &, const ReplyExpectation *, int, int) override
    {
        ++sends;
        return true;
    }
    std::atomic<int> sends{0};
};

class CountingLink final : public LinkControl
{
public:
    void clearOpenSendQueues() override { ++clears; }
    std::atomic<int> clears{0};
};

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

class TestLoopWorker : public QObject
{
    Q_OBJECT
private slots:
    void framesArriveInOrderAtThePeriod_data();
    void framesArriveInOrderAtThePeriod();
    void stopInAPauseEndsTheThreadAtOnce();
    void unreachableLinkDropsFramesAndGoesOn();
    void withoutActiveOutputsTheLoopDoesNotSpin();
};

void TestLoopWorker::framesArriveInOrderAtThePeriod_data()
{
    QTest::addColumn<LoopSettings>("loop");
    QTest::addColumn<QList<QByteArray>>("expected");
    constexpr int Period = 300;
    QTest::newRow("not combined, one loop")
        << loopSettings(false, false, true, Period)
        << QList<QByteArray>{singleRoute(2, 0x01), singleRoute(3, 0x01), singleRoute(4, 0x02),
                             singleRoute(5, 0x02), singleRoute(6, 0x02)};
    QTest::newRow("combined, wait others, one loop")
        << loopSettings(true, true, true, Period)
        << QList<QByteArray>{routePairs({2, 0, 4, 1}), routePairs({3, 0, 5, 1}),
                             routePairs({6, 1})};
    // Without one loop: the six steps of the cycle, then the first again.
    QTest::newRow("combined, repeating")
        << loopSettings(true, false, false, Period)
        << QList<QByteArray>{routePairs({2, 0, 4, 1}), routePairs({3, 0, 5, 1}),
                             routePairs({2, 0, 6, 1}), routePairs({3, 0, 4, 1}),
                             routePairs({2, 0, 5, 1}), routePairs({3, 0, 6, 1}),
                             routePairs({2, 0, 4, 1})};
}

void TestLoopWorker::framesArriveInOrderAtThePeriod()
{
    QFETCH(LoopSettings, loop);
    QFETCH(QList<QByteArray>, expected);
    RecordingNotifier notifier;
    Bench bench;
    QVERIFY2(bench.start(), qPrintable(bench.devsim.errorText()));
    SwitchLoop switchLoop(bench.link, &bench.link);
    notifier.listenTo(switchLoop);
    QSignalSpy finished(&switchLoop, &SwitchLoop::oneLoopFinished);
    switchLoop.setActiveOutputs(twoOutputs());
    QVERIFY(switchLoop.start(loop, false));
    QVERIFY(switchLoop.isRunning());

    const int timeout = loop.periodMs * (int(expected.size()) + 6);
    if (loop.oneLoop) {
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, timeout);
        QVERIFY(!switchLoop.isRunning());
        QCOMPARE(notifier.texts(),
                 QStringList{uiText("NAMESPACE_ADVANCED_SWITCH::String_One_Loop_Finished")});
        QCOMPARE(notifier.messages().first().caption,
                 uiText("NAMESPACE_ADVANCED_SWITCH::String_Info"));
        QTest::qWait(loop.periodMs); // nothing follows the end
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(loopFramesIn(bench.logPath).size() >= expected.size(), timeout);
        switchLoop.stop();
        QVERIFY(notifier.texts().isEmpty());
    }

    const QList<LoggedFrame> frames = loopFramesIn(bench.logPath);
    QList<QByteArray> received;
    for (const LoggedFrame &frame : frames.first(qMin(frames.size(), expected.size())))
        received.append(frame.frame);
    QCOMPARE(received, expected);
    if (loop.oneLoop)
        QCOMPARE(frames.size(), expected.size());
    // The simulator's clock: never less than a period between the steps (give or take the
    // link's pacing), and typically one period; a busy machine may stretch a single gap.
    // The first frame also waits for the port to open, so the gap after it may be short.
    QList<qint64> gaps;
    for (qsizetype i = 2; i < received.size(); ++i) {
        const qint64 gap = frames[i].timeMs - frames[i - 1].timeMs;
        QVERIFY2(gap >= loop.periodMs - 60,
                 qPrintable(QStringLiteral("gap %1 ms before frame %2").arg(gap).arg(i)));
        gaps.append(gap);
    }
    if (!gaps.isEmpty()) {
        std::sort(gaps.begin(), gaps.end());
        const qint64 median = gaps.at(gaps.size() / 2);
        QVERIFY2(median <= loop.periodMs + 150,
                 qPrintable(QStringLiteral("median gap %1 ms").arg(median)));
    }
}

void TestLoopWorker::stopInAPauseEndsTheThreadAtOnce()
{
    Bench bench;
    QVERIFY2(bench.start(), qPrintable(bench.devsim.errorText()));
    std::atomic<bool> ended{false};
    std::atomic<bool> onItsOwn{true};
    LoopWorker worker(
        loopSettings(false, false, false, 60000), false, bench.link, &bench.link,
        [] { return twoOutputs(); },
        [&](bool own) {
            onItsOwn = own;
            ended = true;
        });
    QString error;
    QVERIFY(worker.start(&error));
    QTRY_COMPARE(loopFramesIn(bench.logPath).size(), 1);
    worker.requestStop();
    // A pause of a minute that ends within the wait proves the stop cut it short.
    QTRY_VERIFY_WITH_TIMEOUT(ended.load(), 5000);
    QVERIFY(!onItsOwn.load());
    worker.join();
    QCOMPARE(loopFramesIn(bench.logPath).size(), 1);
}

void TestLoopWorker::unreachableLinkDropsFramesAndGoesOn()
{
    RecordingNotifier notifier;
    QTemporaryDir dir;
    DeviceLink link;
    notifier.listenTo(link);
    link.setChosenPortName(dir.filePath("missing-port"));
    SwitchLoop switchLoop(link, &link);
    notifier.listenTo(switchLoop);
    QSignalSpy finished(&switchLoop, &SwitchLoop::oneLoopFinished);
    switchLoop.setActiveOutputs(twoOutputs());
    QVERIFY(switchLoop.start(loopSettings(false, false, true, 100), false));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
    // The port's own message once (the latch fails the later sends silently), then the end.
    QCOMPARE(notifier.count(), 2);
    QCOMPARE(notifier.lastText(), uiText("NAMESPACE_ADVANCED_SWITCH::String_One_Loop_Finished"));
    QVERIFY(link.serialOpenFailed());
}

void TestLoopWorker::withoutActiveOutputsTheLoopDoesNotSpin()
{
    CountingSender sender;
    CountingLink link;
    std::atomic<int> snapshots{0};
    std::atomic<bool> ended{false};
    constexpr int Period = 100;
    constexpr int RunMs = 1500;
    {
        LoopWorker worker(
            loopSettings(true, true, false, Period), true, sender, &link,
            [&] {
                ++snapshots;
                return ActiveOutputs{};
            },
            [&](bool) { ended = true; });
        const double cpuBefore = processCpuSeconds();
        QString error;
        QVERIFY(worker.start(&error));
        QTest::qWait(RunMs);
        const double cpuUsed = processCpuSeconds() - cpuBefore;
        worker.requestStop();
        worker.join();
        QVERIFY2(cpuUsed < 0.3, qPrintable(QStringLiteral("%1 s of CPU").arg(cpuUsed)));
    }
    QVERIFY(ended.load());
    QCOMPARE(sender.sends.load(), 0);
    // One look per period, not a busy loop.
    QVERIFY2(snapshots.load() <= RunMs / Period + 2, qPrintable(QString::number(snapshots.load())));
    QVERIFY(snapshots.load() >= 5);
    QCOMPARE(link.clears.load(), 2); // before the first cycle and at the end
}

QTEST_MAIN(TestLoopWorker)
#include "tst_loop_worker.moc"
