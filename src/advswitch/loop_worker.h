// The thread of one switching-loop run: it drives the loop machine on the real clock, hands the
// frames to the one thread-safe send routine and ends a pause at once when asked to stop.
#pragma once

#include "advswitch/switch_loop_machine.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class LinkControl;
class RequestSender;

class LoopWorker final : private SwitchLoopMachine::Output
{
public:
    // The outputs of the next cycle; called on the worker thread, so it must be thread-safe.
    using Snapshot = std::function<ActiveOutputs()>;
    // Called once on the worker thread when the run is over; onItsOwn: oneLoop completed.
    using Ended = std::function<void(bool onItsOwn)>;

    LoopWorker(const LoopSettings &settings, bool largeMatrix, RequestSender &sender,
               LinkControl *link, Snapshot snapshot, Ended ended);
    ~LoopWorker() override; // stops and waits for the thread
    LoopWorker(const LoopWorker &) = delete;
    LoopWorker &operator=(const LoopWorker &) = delete;

    // Starts the thread; false with the reason in *errorText when the system refuses one.
    bool start(QString *errorText);
    // Thread-safe; the thread ends after the send it may be in the middle of.
    void requestStop();
    void join();

private:
    void run();
    int64_t nowMs() const;

    void clearSendQueues() override;
    ActiveOutputs activeOutputs() override;
    void send(const QByteArray &frame, int waitMs) override;

    RequestSender &m_sender;
    LinkControl *m_link;
    Snapshot m_snapshot;
    Ended m_ended;
    SwitchLoopMachine m_machine;
    std::chrono::steady_clock::time_point m_origin;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopRequested = false;
    std::thread m_thread;
};
