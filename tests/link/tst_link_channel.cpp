// The link thread end to end over an in-memory transport: pacing, answers ending the wait,
// stop during a wait, error answers, timeout reports, transport loss and concurrent pushes.
#include "base/text_tables.h"
#include "base/user_notifier.h"
#include "common/recording_notifier.h"
#include "link/control_frame.h"
#include "link/link_channel.h"
#include "link/memory_transport.h"

#include <QMutex>
#include <QTest>
#include <QThread>
#include <vector>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Builds an expectation with one accepted answer length. The two unused length slots hold -1, and
// fields not set here keep the defaults of ReplyExpectation.
ReplyExpectation awaiting(int length, int timeoutMs, int tries = 1, bool reportTimeout = false)
{
    ReplyExpectation expectation;
    expectation.awaiting = true;
    expectation.expectedLengths = {length, -1, -1};
    expectation.timeoutMs = timeoutMs;
    expectation.tries = tries;
    expectation.reportTimeout = reportTimeout;
    return expectation;
}

// A started link over a memory transport, with everything it emits collected thread-safely.
struct Fixture
{
    // Connects the collectors before any start, so nothing emitted by the first run can be missed.
    // The kind decides how the channel treats incoming bytes and which timeout text it reports.
    explicit Fixture(LinkChannel::Kind kind = LinkChannel::Kind::Serial) : channel(kind)
    {
        // A direct connection runs the handler in whichever thread emits, so the list fills
        // without the test's event loop having to deliver anything. That is also why each handler
        // takes the mutex before it appends.
        QObject::connect(
            &channel, &LinkChannel::frameReceived, &channel,
            [this](const QByteArray &frame) {
                const QMutexLocker locker(&mutex);
                frames.append(frame);
            },
            Qt::DirectConnection);
        QObject::connect(
            &channel, &LinkChannel::trafficLogged, &channel,
            [this](const QString &line) {
                const QMutexLocker locker(&mutex);
                log.append(line);
            },
            Qt::DirectConnection);
        QObject::connect(
            &channel, &LinkChannel::transportLost, &channel,
            [this](const QString &text) {
                const QMutexLocker locker(&mutex);
                lost.append(text);
            },
            Qt::DirectConnection);
    }

    // Can be called again after the link has ended. Each run of the factory makes a new transport
    // over the same record, so write and close counts add up across restarts instead of beginning
    // at zero.
    bool start()
    {
        QString error;
        return channel.start(
            [this] {
                auto created = std::make_unique<MemoryTransport>(record);
                // Keeps a plain pointer for injecting bytes before ownership passes to the
                // channel. It may be used only while the channel holds this transport, and a later
                // start replaces it.
                transport = created.get();
                return created;
            },
            &error);
    }
    int writes() const { return record->writeCountThreadSafe(); }
    // Returns a copy taken under the lock, because the link thread may append while the test
    // compares. The QTRY macros call it repeatedly until the expected frames are there.
    QList<QByteArray> framesSeen() const
    {
        const QMutexLocker locker(&mutex);
        return frames;
    }
    QStringList logSeen() const
    {
        const QMutexLocker locker(&mutex);
        return log;
    }
    QStringList lostSeen() const
    {
        const QMutexLocker locker(&mutex);
        return lost;
    }

    // Shared by the fixture and the transports it creates, so the counts can still be read after a
    // stop or a loss has ended the transport.
    std::shared_ptr<MemoryTransportRecord> record = std::make_shared<MemoryTransportRecord>();
    // Mutable so that the const readers can lock it.
    mutable QMutex mutex;
    QList<QByteArray> frames;
    QStringList log;
    QStringList lost;
    // Last, so that it is destroyed first: its thread must not log into lists already gone.
    LinkChannel channel;
    MemoryTransport *transport = nullptr;
};

// Eight bytes long, so awaiting(Answer.size(), ...) accepts frames of length 8. The tests use it
// both as a message to push and as the answer that ends a wait.
const QByteArray Answer = hex("7B7B120100037D7D");

} // namespace

// The tests share no members: each builds its own channel, so a thread or queue left by one can't
// affect the next.
class TestLinkChannel : public QObject
{
    Q_OBJECT

private slots:
    void startFailureAndRefusals();
    void pacesOneMessageAtATime();
    void stopDuringWaitAbandonsAtOnce();
    void errorAnswerFlushesQueue();
    void timeoutReport_data();
    void timeoutReport();
    void transportLossStopsLink();
    void searchLinkPassesDatagramsWhole();
    void concurrentPushes();
    void drainedOnlyWhenNothingWaits();
};

// Goes through the ways a start is refused: a transport that fails to open, a factory that returns
// null, and a link that is already running. A push to a link that never started is refused as
// well.
void TestLinkChannel::startFailureAndRefusals()
{
    LinkChannel channel(LinkChannel::Kind::Serial);
    QString error;
    QVERIFY(!channel.start(
        [] {
            auto transport = std::make_unique<MemoryTransport>();
            transport->failOpen(QStringLiteral("Open COM3 failed!"));
            return transport;
        },
        &error));
    // The transport's own text has to reach the caller unchanged.
    QCOMPARE(error, QStringLiteral("Open COM3 failed!"));
    QVERIFY(!channel.isStarted());
    QVERIFY(!channel.pushThreadSafe(Answer, nullptr, 100));
    QVERIFY(!channel.start([] { return std::unique_ptr<Transport>(); }, &error));

    Fixture fixture;
    QVERIFY(fixture.start());
    QVERIFY(fixture.channel.isStarted());
    QVERIFY(!fixture.start());
    fixture.channel.stop();
    // A second stop must do nothing. The close count of 1 below shows that the transport was not
    // closed again.
    fixture.channel.stop();
    QVERIFY(!fixture.channel.isStarted());
    QCOMPARE(fixture.record->closeCountThreadSafe(), 1);
}

// The wait of 60000 ms is far longer than the polling limits here, so a second or third write can
// only come from an answer that matched, not from a timeout.
void TestLinkChannel::pacesOneMessageAtATime()
{
    Fixture fixture;
    QVERIFY(fixture.start());
    const ReplyExpectation expectation = awaiting(Answer.size(), 60000);
    for (char id : {'1', '2', '3'})
        QVERIFY(fixture.channel.pushThreadSafe(QByteArray("GET TX CPU-TEMP") + id + '\r',
                                               &expectation, 0));
    // Three messages were pushed and one is out waiting for its answer, which leaves two in the
    // queue.
    QTRY_COMPARE(fixture.writes(), 1);
    QCOMPARE(fixture.channel.queuedCount(), 2);

    // A frame of the wrong length is dispatched but does not end the wait.
    const QByteArray wrongLength = ControlFrame::make(0x30, hex("0102"));
    // The leading 00 belongs to no frame and must be dropped, since only the frame after it shows
    // up in framesSeen. That frame carries two payload bytes and is 9 bytes long, so it misses the
    // expected 8.
    fixture.transport->injectThreadSafe(hex("00") + wrongLength);
    fixture.transport->injectThreadSafe(Answer);
    QTRY_COMPARE(fixture.writes(), 2);
    QCOMPARE(fixture.framesSeen(), (QList<QByteArray>{wrongLength, Answer}));
    fixture.transport->injectThreadSafe(Answer);
    QTRY_COMPARE(fixture.writes(), 3);

    const QList<int64_t> times = fixture.record->writeTimesThreadSafe();
    // The answers are injected as soon as the writes are seen, so the gap comes from the link's
    // own spacing. QVERIFY2 prints the measured gap when it is too small.
    QVERIFY2(times[1] - times[0] >= 49, qPrintable(QString::number(times[1] - times[0])));
    QVERIFY(times[2] - times[1] >= 49);
    // The digit appended to each message shows the order: the third write must be the third push.
    QCOMPARE(fixture.record->writesThreadSafe()[2], QByteArray("GET TX CPU-TEMP3\r"));
    QCOMPARE(fixture.framesSeen(), (QList<QByteArray>{wrongLength, Answer, Answer}));
    // Three writes and three received frames give six lines. Polled, because the last line may be
    // logged after its frame was collected. Text messages are logged as text and control frames as
    // spaced hex.
    QTRY_COMPARE(fixture.logSeen().size(), 6);
    QCOMPARE(fixture.logSeen().first(), QStringLiteral("GET TX CPU-TEMP1\r\n"));
    QVERIFY(fixture.logSeen().contains(QStringLiteral("7B 7B 12 01 00 03 7D 7D\r\n")));
}

// With a wait of 600000 ms and five tries, a stop that sat out the wait would hold the test for
// minutes. The tries still left must not cause another write either.
void TestLinkChannel::stopDuringWaitAbandonsAtOnce()
{
    Fixture fixture;
    QVERIFY(fixture.start());
    const ReplyExpectation expectation = awaiting(Answer.size(), 600000, 5, true);
    QVERIFY(fixture.channel.pushThreadSafe(Answer, &expectation, 0));
    QVERIFY(fixture.channel.pushThreadSafe(Answer, &expectation, 0));
    QTRY_COMPARE(fixture.writes(), 1);
    fixture.channel.stop();
    QVERIFY(!fixture.channel.isStarted());
    // The second message was still queued, and stop drops it unsent.
    QCOMPARE(fixture.channel.queuedCount(), 0);
    QCOMPARE(fixture.writes(), 1);
    QCOMPARE(fixture.record->closeCountThreadSafe(), 1);
    QVERIFY(!fixture.channel.pushThreadSafe(Answer, nullptr, 0));

    // The link starts again with a fresh transport and queue.
    QVERIFY(fixture.start());
    QVERIFY(fixture.channel.pushThreadSafe(Answer, nullptr, 0));
    // The record is shared by both runs: one write before the stop and one after it make two.
    QTRY_COMPARE(fixture.writes(), 2);
}

void TestLinkChannel::errorAnswerFlushesQueue()
{
    Fixture fixture;
    QVERIFY(fixture.start());
    const ReplyExpectation expectation = awaiting(Answer.size(), 600000);
    for (int i = 0; i < 4; ++i)
        QVERIFY(fixture.channel.pushThreadSafe(Answer, &expectation, 0));
    QTRY_COMPARE(fixture.writes(), 1);
    // An error answer of another length does not match but still drops the queued requests.
    const QByteArray error = ControlFrame::make(0xFF, hex("0012FF"));
    // The error frame has three payload bytes and so is 10 bytes long, not the expected 8. Only
    // its code 0xFF sets it apart from an ordinary mismatch, which leaves the queue alone.
    fixture.transport->injectThreadSafe(error);
    QTRY_COMPARE(fixture.framesSeen(), QList<QByteArray>{error});
    // Checked without polling, so the three queued messages must be gone by the time the frame
    // reaches its listeners. The write count stays at 1 because none of them may follow.
    QCOMPARE(fixture.channel.queuedCount(), 0);
    QCOMPARE(fixture.writes(), 1);
}

// The kind travels as an int and is cast back in the test, which spares a metatype declaration.
// Network and search links share one text, while the serial link has its own.
void TestLinkChannel::timeoutReport_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("serial") << int(LinkChannel::Kind::Serial)
                            << uiText("Hint_DeviceResponseTimeout");
    QTest::newRow("network") << int(LinkChannel::Kind::Network) << uiText("Info_Timeout_Network");
    QTest::newRow("search") << int(LinkChannel::Kind::Search) << uiText("Info_Timeout_Network");
}

void TestLinkChannel::timeoutReport()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    // Declared outside the inner block so that it outlives the channel that reports to it.
    RecordingNotifier notifier;

    {
        Fixture fixture(static_cast<LinkChannel::Kind>(kind));
        notifier.listenToChannel(fixture.channel);
        QVERIFY(fixture.start());
        // Two tries of 20 ms each, then the report.
        const ReplyExpectation expectation = awaiting(Answer.size(), 20, 2, true);
        QVERIFY(fixture.channel.pushThreadSafe(Answer, &expectation, 0));
        QVERIFY(fixture.channel.pushThreadSafe(Answer, &expectation, 0));
        QTRY_COMPARE(notifier.messages().size(), 1);
        // Both writes are tries of the first message. The second message is dropped with the
        // report; had it been sent, there would be more writes and a second report.
        QCOMPARE(fixture.writes(), 2);
        QCOMPARE(fixture.channel.queuedCount(), 0);
    }
    setUserNotifier(nullptr);
    const auto note = notifier.messages().first();
    QCOMPARE(note.severity, Severity::Warning);
    QCOMPARE(note.caption, uiText("String_AppName"));
    QCOMPARE(note.text, text);
}

void TestLinkChannel::transportLossStopsLink()
{
    Fixture fixture;
    QVERIFY(fixture.start());
    const ReplyExpectation expectation = awaiting(Answer.size(), 600000);
    QVERIFY(fixture.channel.pushThreadSafe(Answer, &expectation, 0));
    QVERIFY(fixture.channel.pushThreadSafe(Answer, &expectation, 0));
    QTRY_COMPARE(fixture.writes(), 1);
    // Breaks the transport in the middle of a wait of 600000 ms, so the loss itself has to end the
    // wait.
    fixture.transport->loseThreadSafe(QStringLiteral("unplugged"));
    QTRY_COMPARE(fixture.lostSeen(), QStringList{QStringLiteral("unplugged")});
    // Checked as soon as the loss was seen, so the link must already count as stopped when it
    // emits the signal. The start below then works without a call to stop.
    QVERIFY(!fixture.channel.isStarted());
    QVERIFY(!fixture.channel.pushThreadSafe(Answer, nullptr, 0));
    QCOMPARE(fixture.channel.queuedCount(), 0);
    QVERIFY(fixture.start());
    QVERIFY(fixture.channel.isStarted());
}

void TestLinkChannel::searchLinkPassesDatagramsWhole()
{
    Fixture fixture(LinkChannel::Kind::Search);
    QVERIFY(fixture.start());
    // The datagram is full of 7B, the byte that opens a control frame. A link that searched it for
    // frames would cut it up or hold it back, but a search link must hand on each datagram as it
    // came.
    const QByteArray datagram = hex("FF24") + QByteArray(34, '\x7B');
    fixture.transport->injectThreadSafe(datagram);
    fixture.transport->injectThreadSafe(hex("FF01034B"));
    QTRY_COMPARE(fixture.framesSeen(), (QList<QByteArray>{datagram, hex("FF01034B")}));
}

void TestLinkChannel::concurrentPushes()
{
    Fixture fixture;
    QVERIFY(fixture.start());
    constexpr int Threads = 4;
    constexpr int PerThread = 8;
    std::vector<std::unique_ptr<QThread>> pushers;
    for (int t = 0; t < Threads; ++t) {
        // t is captured by value because the loop changes it while the thread is already running.
        pushers.emplace_back(QThread::create([&fixture, t] {
            // The text encodes thread and index: thread 2 pushes its sixth message as "205", which
            // is split again below into 205 / 100 = 2 and 205 % 100 = 5. This holds while
            // PerThread is at most 100.
            for (int i = 0; i < PerThread; ++i)
                fixture.channel.pushThreadSafe(QByteArray::number(t * 100 + i), nullptr, 0);
        }));
        pushers.back()->start();
    }
    for (auto &pusher : pushers)
        QVERIFY(pusher->wait(10000));
    // Expects 4 * 8 = 32 writes and allows 10 s for them instead of the usual 5 s of QTRY_COMPARE.
    QTRY_COMPARE_WITH_TIMEOUT(fixture.writes(), Threads * PerThread, 10000);

    // Each message written once, and each thread's messages in the order it pushed them.
    const QList<QByteArray> writes = fixture.record->writesThreadSafe();
    // Starts at -1 so that the first index expected from each thread is 0.
    QList<int> last(Threads, -1);
    for (const QByteArray &write : writes) {
        const int value = write.toInt();
        const int thread = value / 100;
        // After "203" the next message of thread 2 must be "204", so a lost, doubled or swapped
        // message fails here. Messages of different threads may mix freely.
        QCOMPARE(value % 100, last[thread] + 1);
        last[thread] = value % 100;
    }
    QCOMPARE(last, QList<int>(Threads, PerThread - 1));
}

void TestLinkChannel::drainedOnlyWhenNothingWaits()
{
    Fixture fixture;
    QList<quint64> drained;
    QObject::connect(
        &fixture.channel, &LinkChannel::drained, &fixture.channel,
        [&fixture, &drained](quint64 seen) {
            const QMutexLocker locker(&fixture.mutex);
            drained.append(seen);
        },
        Qt::DirectConnection);
    // Copies the list under the fixture's mutex, the same one the handler above takes.
    const auto drainedSeen = [&fixture, &drained] {
        const QMutexLocker locker(&fixture.mutex);
        return drained;
    };
    QVERIFY(fixture.start());
    const ReplyExpectation expectation = awaiting(Answer.size(), 600000);
    QVERIFY(fixture.channel.pushThreadSafe(Answer, &expectation, 0));
    QVERIFY(fixture.channel.pushThreadSafe(Answer, &expectation, 0));
    QTRY_COMPARE(fixture.writes(), 1);
    // The first answer leaves one message queued; an answer that does not match ends nothing.
    fixture.transport->injectThreadSafe(Answer);
    QTRY_COMPARE(fixture.writes(), 2);
    fixture.transport->injectThreadSafe(ControlFrame::make(0x30, hex("0102")));
    // Once both frames have been seen, the mismatch has been handled. The second message is still
    // waiting for its answer, so an empty queue alone must not count as drained.
    QTRY_COMPARE(fixture.framesSeen().size(), 2);
    QVERIFY(drainedSeen().isEmpty());
    fixture.transport->injectThreadSafe(Answer);
    QTRY_VERIFY(!drainedSeen().isEmpty());
    // The signal carries the number of pushes it covers. It equals pushCount here, which tells a
    // listener that nothing was pushed in between.
    QCOMPARE(drainedSeen().first(), quint64(2));
    QCOMPARE(fixture.channel.pushCount(), quint64(2));

    // A message nobody answers drains the link once its wait has run out.
    const ReplyExpectation brief = awaiting(Answer.size(), 30);
    QVERIFY(fixture.channel.pushThreadSafe(Answer, &brief, 0));
    // Compares the last entry because the earlier 2 stays in the list. The push count goes on from
    // before, so the third push makes it 3.
    QTRY_VERIFY(drainedSeen().last() == 3);
}

// Provides a QCoreApplication without needing a display.
QTEST_GUILESS_MAIN(TestLinkChannel)
#include "tst_link_channel.moc"
