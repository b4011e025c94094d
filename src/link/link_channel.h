// One device link (serial, network or search): its send queue and the thread that owns the
// transport, cuts the received stream into frames and runs the writer.
#pragma once

#include "base/user_notifier.h"
#include "link/command_queue.h"
#include "link/reply_expectation.h"
#include "link/traffic_log.h"
#include "link/transport.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QThread;
class LinkWorker;

class LinkChannel : public QObject
{
    Q_OBJECT
public:
    using Kind = LinkKind;

    explicit LinkChannel(Kind kind, QObject *parent = nullptr);
    ~LinkChannel() override; // stops

    using TransportFactory = std::function<std::unique_ptr<Transport>()>;
    // Creates the link thread, makes the transport there and opens it (Transport::open runs on
    // the link thread). Returns false, with the user's message in *errorText, when the open
    // fails; the link is then not started. Refuses (false) when already started.
    bool start(TransportFactory factory, QString *errorText);
    // Clears the queue, ends a running wait at once (the message is abandoned), closes the
    // transport and ends the thread. Returns the steady-clock time (ms) at which the device will
    // be done with an abandoned message (see quietAtMs()), 0 when nothing was waiting. Safe to call
    // twice and from any thread except the link thread itself (from there it does nothing).
    int64_t stop();
    bool isStarted() const { return m_started.load(); }
    Kind kind() const { return m_kind; }

    // The queue push of the send routine: copies bytes and expectation (none: awaiting nothing
    // and this timeout) and wakes the writer. Thread-safe. Returns false when the link is not
    // started.
    bool pushThreadSafe(const QByteArray &bytes, const ReplyExpectation *expectation,
                        int timeoutMs);
    void clearQueueThreadSafe() { m_queue.clear(); }
    int queuedCount() const { return m_queue.size(); }
    // How many messages were ever pushed; drained() tells how many of them the writer had seen.
    quint64 pushCount() const { return m_pushCount.load(); }

    // The steady-clock time (ms) at which the device will be done with what this link wrote last:
    // the end of the running wait for an answer and the pause after it; 0 when nothing waits.
    int64_t quietAtMs() const;
    // The writer writes nothing before that time (the device is still busy with a request of
    // another link); a later push waits for it.
    void holdWritesUntil(int64_t quietAtMs);

    // The text of the timeout warning of this kind of link.
    static QString timeoutText(Kind kind);

signals:
    // Every received frame (search link: every datagram whole), after the answer match; emitted
    // on the link thread.
    void frameReceived(const QByteArray &frame);
    // One traffic log line per written and per received message; emitted on the link thread.
    void trafficLogged(const QString &line);
    // The transport went down on its own; the link has stopped itself. Emitted on the link thread.
    void transportLost(const QString &text);
    // No message waits for its answer and nothing is queued; every one of the first pushCount
    // pushes has been written and answered, given up or cleared. A receiver that still reads the
    // same pushCount() knows the link is quiet. Emitted on the link thread, only when connected.
    void drained(quint64 pushCount);
    // Every try of a message went unanswered (the text is timeoutText()). On the link thread.
    void timeoutReported();
    // What the transport tells the user (why it went down). On the link thread.
    void messageRaised(Severity severity, const QString &caption, const QString &text);

private:
    friend class LinkWorker;
    void workerLost(const QString &text);
    void reapIfStopped();
    int64_t reapLocked();
    // Shuts the worker down on its thread, ends the thread and deletes both; returns the time the
    // device is done with what the worker wrote last.
    static int64_t tearDown(LinkWorker *worker, QThread *thread);

    const Kind m_kind;
    CommandQueue m_queue;
    mutable QMutex m_lifecycleMutex; // serialises start and stop
    mutable QMutex m_workerMutex; // guards m_worker against a concurrent stop while a push wakes it
    std::atomic<bool> m_started{false};
    std::atomic<quint64> m_pushCount{0};
    QThread *m_thread = nullptr;
    LinkWorker *m_worker = nullptr;
};
