// The link thread: a worker object that owns the transport, the receive buffer and the writer
// machine, driven by the thread's event loop and one precise timer.
#include "link/link_channel.h"

#include "base/text_tables.h"
#include "link/control_frame.h"
#include "link/frame_extractor.h"
#include "link/writer_machine.h"

#include <QMetaMethod>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <QtDebug>
#include <algorithm>
#include <chrono>

namespace {

int64_t steadyNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Large deliveries are fed to the extractor in read-sized pieces, so that a burst of whole
// frames is never mistaken for an overflowing buffer.
constexpr int ReadChunkSize = 4096;

const char *threadName(LinkKind kind)
{
    switch (kind) {
    case LinkKind::Serial:
        return "link-serial";
    case LinkKind::Network:
        return "link-network";
    case LinkKind::Search:
        return "link-search";
    }
    return "link";
}

bool isErrorAnswer(const QByteArray &frame)
{
    return frame.size() >= 3 && static_cast<uint8_t>(frame[0]) == ControlFrame::HeaderByte &&
           static_cast<uint8_t>(frame[1]) == ControlFrame::HeaderByte &&
           static_cast<uint8_t>(frame[2]) == ControlFrame::ErrorAnswerCode;
}

} // namespace

class LinkWorker : public QObject, private WriterMachine::Output
{
public:
    LinkWorker(LinkChannel *channel, CommandQueue &queue)
        : m_channel(channel), m_queue(queue), m_machine(queue, *this)
    {
    }

    bool open(const LinkChannel::TransportFactory &factory, QString *errorText);
    void wake()
    {
        const quint64 seen = m_channel->pushCount();
        m_machine.wake(nowMs());
        reportIfDrained(seen);
    }
    // From any thread: one posted call, and none while one is still on its way (it finds every
    // message queued before it runs). It keeps its place among the thread's other posted calls:
    // a hold set by a reopen is posted before the first wake and must run first.
    void requestWake()
    {
        if (m_wakePosted.exchange(true))
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared first: a push while the machine runs posts the next wake.
                m_wakePosted.store(false);
                wake();
            },
            Qt::QueuedConnection);
    }
    // Returns the steady-clock time at which the device is done with what was written last.
    int64_t shutdown();
    // That time while running: 0 when nothing is waiting for its answer or its pause.
    int64_t quietAt() const;
    // Writes nothing before that time (a device still busy with another link's request).
    void holdUntil(int64_t quietAtMs);
    bool hasLost() const { return m_lost.load(); }

private:
    void write(const QByteArray &bytes) override;
    void armTimer(int delayMs) override;
    void cancelTimer() override;
    void reportTimeout() override;

    void onBytes(const QByteArray &bytes);
    void onMessage(const QByteArray &message);
    void onLost(const QString &text);
    void log(QByteArrayView message, TrafficDirection direction);
    // seen is the push count read before the machine last ran, so every push it counts had
    // its message in the queue when the machine looked.
    void reportIfDrained(quint64 seen);
    int64_t nowMs() const;

    LinkChannel *m_channel;
    CommandQueue &m_queue;
    WriterMachine m_machine;
    FrameExtractor m_extractor;
    std::unique_ptr<Transport> m_transport;
    QTimer *m_timer = nullptr;
    QTimer *m_quietTimer = nullptr;
    bool m_quietHold = false; // the writer is held until the previous link's wait is over
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_wakePosted{false};
};

bool LinkWorker::open(const LinkChannel::TransportFactory &factory, QString *errorText)
{
    m_transport = factory ? factory() : nullptr;
    if (!m_transport) {
        *errorText = QString();
        return false;
    }
    if (!m_transport->open(errorText)) {
        m_transport.reset();
        return false;
    }
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        const quint64 seen = m_channel->pushCount();
        m_machine.timerFired(nowMs());
        reportIfDrained(seen);
    });
    connect(m_transport.get(), &Transport::bytesReceived, this, &LinkWorker::onBytes);
    connect(m_transport.get(), &Transport::lost, this, &LinkWorker::onLost);
    connect(m_transport.get(), &Transport::messageRaised, m_channel, &LinkChannel::messageRaised,
            Qt::DirectConnection);
    // Requests wait for the peer untimed, so a module that connects late gets them one at a time.
    connect(m_transport.get(), &Transport::peerReadyChanged, this, [this](bool ready) {
        if (!ready)
            m_machine.hold();
        else if (!m_quietHold)
            m_machine.release(nowMs());
    });
    if (!m_transport->isPeerReady())
        m_machine.hold();
    return true;
}

void LinkWorker::holdUntil(int64_t quietAtMs)
{
    const int64_t quietMs = quietAtMs - nowMs();
    if (quietMs <= 0 || !m_transport)
        return;
    m_quietHold = true;
    m_machine.hold();
    if (!m_quietTimer) {
        m_quietTimer = new QTimer(this);
        m_quietTimer->setSingleShot(true);
        m_quietTimer->setTimerType(Qt::PreciseTimer);
        connect(m_quietTimer, &QTimer::timeout, this, [this] {
            m_quietHold = false;
            if (m_transport && m_transport->isPeerReady())
                m_machine.release(nowMs());
        });
    }
    // A later hold never shortens an earlier one.
    if (!m_quietTimer->isActive() || m_quietTimer->remainingTime() < quietMs)
        m_quietTimer->start(int(quietMs));
}

int64_t LinkWorker::quietAt() const
{
    if (!m_timer || !m_timer->isActive())
        return 0;
    const WriterMachine::State state = m_machine.state();
    if (state == WriterMachine::State::Waiting)
        return nowMs() + m_timer->remainingTime() + WriterMachine::PauseMs;
    if (state == WriterMachine::State::Pausing)
        return nowMs() + m_timer->remainingTime();
    return 0;
}

int64_t LinkWorker::shutdown()
{
    const int64_t quietAtMs = quietAt();
    m_machine.stop();
    m_queue.clear();
    m_extractor.clear();
    delete m_timer;
    m_timer = nullptr;
    delete m_quietTimer;
    m_quietTimer = nullptr;
    if (m_transport) {
        m_transport->disconnect(this);
        m_transport->close();
        m_transport.reset();
    }
    return quietAtMs;
}

void LinkWorker::write(const QByteArray &bytes)
{
    if (m_transport && !m_transport->write(bytes))
        qWarning("%s: write of %lld bytes failed", threadName(m_channel->kind()),
                 static_cast<long long>(bytes.size()));
    log(bytes, TrafficDirection::Sent);
}

void LinkWorker::armTimer(int delayMs)
{
    if (m_timer)
        m_timer->start(delayMs);
}

void LinkWorker::cancelTimer()
{
    if (m_timer)
        m_timer->stop();
}

void LinkWorker::reportTimeout()
{
    emit m_channel->timeoutReported();
}

void LinkWorker::onBytes(const QByteArray &bytes)
{
    if (m_channel->kind() == LinkKind::Search) {
        if (!bytes.isEmpty())
            onMessage(bytes);
        return;
    }
    for (qsizetype done = 0; done < bytes.size(); done += ReadChunkSize) {
        const int chunk = static_cast<int>(std::min<qsizetype>(ReadChunkSize, bytes.size() - done));
        m_extractor.extract(
            bytes.constData() + done, chunk,
            [this](const char *message, int length) { onMessage(QByteArray(message, length)); });
        // A handler of the last message may have stopped the link.
        if (!m_transport)
            return;
    }
}

void LinkWorker::onMessage(const QByteArray &message)
{
    log(message, TrafficDirection::Received);
    if (isErrorAnswer(message))
        m_queue.clear();
    const quint64 seen = m_channel->pushCount();
    m_machine.frameReceived(message, nowMs());
    emit m_channel->frameReceived(message);
    // After the frame, so that a receiver handles the answer before it hears the link is quiet.
    reportIfDrained(seen);
}

void LinkWorker::onLost(const QString &text)
{
    m_lost = true;
    m_machine.stop();
    m_queue.clear();
    if (m_timer)
        m_timer->stop();
    // The transport is closed now but deleted only by the stop that follows: it is still
    // inside its own signal.
    if (m_transport)
        m_transport->close();
    m_channel->workerLost(text);
}

void LinkWorker::log(QByteArrayView message, TrafficDirection direction)
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&LinkChannel::trafficLogged);
    if (!m_channel->isSignalConnected(signal))
        return;
    const QString line = trafficLogLine(message, m_channel->kind(), direction);
    if (!line.isEmpty())
        emit m_channel->trafficLogged(line);
}

void LinkWorker::reportIfDrained(quint64 seen)
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&LinkChannel::drained);
    const WriterMachine::State state = m_machine.state();
    if (state == WriterMachine::State::Waiting || state == WriterMachine::State::Stopped ||
        !m_queue.isEmpty() || !m_channel->isSignalConnected(signal))
        return;
    emit m_channel->drained(seen);
}

int64_t LinkWorker::nowMs() const
{
    return steadyNowMs();
}

LinkChannel::LinkChannel(Kind kind, QObject *parent) : QObject(parent), m_kind(kind) {}

LinkChannel::~LinkChannel()
{
    stop();
}

QString LinkChannel::timeoutText(Kind kind)
{
    return kind == Kind::Serial ? uiText("Hint_DeviceResponseTimeout")
                                : uiText("Info_Timeout_Network");
}

bool LinkChannel::start(TransportFactory factory, QString *errorText)
{
    const QMutexLocker life(&m_lifecycleMutex);
    if (m_started.load())
        return false;
    if (m_thread) {
        if (QThread::currentThread() == m_thread)
            return false;
        reapLocked();
    }

    auto *thread = new QThread;
    thread->setObjectName(QString::fromLatin1(threadName(m_kind)));
    auto *worker = new LinkWorker(this, m_queue);
    worker->moveToThread(thread);
    thread->start();

    bool opened = false;
    QString text;
    QMetaObject::invokeMethod(
        worker, [&] { opened = worker->open(factory, &text); }, Qt::BlockingQueuedConnection);
    if (!opened) {
        tearDown(worker, thread);
        if (errorText)
            *errorText = text;
        return false;
    }

    m_queue.clear();
    const QMutexLocker locker(&m_workerMutex);
    m_thread = thread;
    m_worker = worker;
    // A transport that went down between its open and this point leaves the link stopped.
    m_started = !worker->hasLost();
    if (!m_started)
        QMetaObject::invokeMethod(this, &LinkChannel::reapIfStopped, Qt::QueuedConnection);
    return true;
}

int64_t LinkChannel::stop()
{
    const QMutexLocker life(&m_lifecycleMutex);
    if (m_thread && QThread::currentThread() == m_thread) {
        qWarning("LinkChannel::stop called on its own link thread; ignored");
        return 0;
    }
    return reapLocked();
}

void LinkChannel::reapIfStopped()
{
    // A start since the loss has already reaped the old thread and must not be undone.
    const QMutexLocker life(&m_lifecycleMutex);
    if (!m_started.load() && m_thread)
        reapLocked();
}

int64_t LinkChannel::reapLocked()
{
    LinkWorker *worker = nullptr;
    QThread *thread = nullptr;
    {
        const QMutexLocker locker(&m_workerMutex);
        m_started = false;
        worker = m_worker;
        thread = m_thread;
        m_worker = nullptr;
        m_thread = nullptr;
    }
    m_queue.clear();
    return thread ? tearDown(worker, thread) : 0;
}

int64_t LinkChannel::tearDown(LinkWorker *worker, QThread *thread)
{
    int64_t quietAtMs = 0;
    QMetaObject::invokeMethod(
        worker, [worker, &quietAtMs] { quietAtMs = worker->shutdown(); },
        Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
    delete worker;
    delete thread;
    return quietAtMs;
}

int64_t LinkChannel::quietAtMs() const
{
    // The life lock keeps the worker from being deleted meanwhile; the worker lock is not held
    // across the wait, since the link thread takes it when its transport goes.
    const QMutexLocker life(&m_lifecycleMutex);
    LinkWorker *worker = nullptr;
    {
        const QMutexLocker locker(&m_workerMutex);
        if (!m_started.load() || !m_worker)
            return 0;
        worker = m_worker;
    }
    if (QThread::currentThread() == m_thread)
        return worker->quietAt();
    int64_t at = 0;
    QMetaObject::invokeMethod(
        worker, [worker, &at] { at = worker->quietAt(); }, Qt::BlockingQueuedConnection);
    return at;
}

void LinkChannel::holdWritesUntil(int64_t quietAtMs)
{
    const QMutexLocker locker(&m_workerMutex);
    if (quietAtMs <= 0 || !m_started.load() || !m_worker)
        return;
    LinkWorker *worker = m_worker;
    // Queued before any later push's wake, so the hold is in place when the writer looks.
    QMetaObject::invokeMethod(
        worker, [worker, quietAtMs] { worker->holdUntil(quietAtMs); }, Qt::QueuedConnection);
}

bool LinkChannel::pushThreadSafe(const QByteArray &bytes, const ReplyExpectation *expectation,
                                 int timeoutMs)
{
    QueuedMessage message;
    message.bytes = bytes;
    if (expectation) {
        message.expectation = *expectation;
    } else {
        message.expectation.awaiting = false;
        message.expectation.timeoutMs = timeoutMs;
    }
    const QMutexLocker locker(&m_workerMutex);
    if (!m_started.load() || !m_worker)
        return false;
    m_queue.push(std::move(message));
    // Counted after the push: a writer that reads the count finds the message queued.
    m_pushCount.fetch_add(1);
    m_worker->requestWake();
    return true;
}

void LinkChannel::workerLost(const QString &text)
{
    {
        const QMutexLocker locker(&m_workerMutex);
        m_started = false;
    }
    emit transportLost(text);
    // The thread cannot end itself; the channel's own thread reaps it.
    QMetaObject::invokeMethod(this, &LinkChannel::reapIfStopped, Qt::QueuedConnection);
}
