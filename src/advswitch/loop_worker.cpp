// The switching loop's own thread: pauses that a stop ends at once, frames through the send
// routine with the period as their wait and no expected answer.
#include "advswitch/loop_worker.h"

#include "link/link_control.h"
#include "link/request_sender.h"

#include <system_error>

LoopWorker::LoopWorker(const LoopSettings &settings, bool largeMatrix, RequestSender &sender,
                       LinkControl *link, Snapshot snapshot, Ended ended)
    : m_sender(sender), m_link(link), m_snapshot(std::move(snapshot)), m_ended(std::move(ended)),
      m_machine(settings, largeMatrix, *this)
{
}

LoopWorker::~LoopWorker()
{
    requestStop();
    join();
}

bool LoopWorker::start(QString *errorText)
{
    m_origin = std::chrono::steady_clock::now();
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error &error) {
        if (errorText)
            *errorText = QStringLiteral("%1:%2")
                             .arg(QStringLiteral("Create Thread Error"))
                             .arg(error.code().value());
        return false;
    }
    return true;
}

void LoopWorker::requestStop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    m_wake.notify_all();
}

void LoopWorker::join()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

int64_t LoopWorker::nowMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 m_origin)
        .count();
}

void LoopWorker::run()
{
    bool stopped = false;
    {
        const std::lock_guard lock(m_mutex);
        stopped = m_stopRequested;
    }
    if (!stopped)
        m_machine.start(nowMs());
    std::unique_lock lock(m_mutex);
    while (!m_stopRequested && m_machine.state() == SwitchLoopMachine::State::Pausing) {
        const auto deadline = m_origin + std::chrono::milliseconds(m_machine.deadline());
        if (m_wake.wait_until(lock, deadline, [this] { return m_stopRequested; }))
            break;
        // The frames go out without the lock, so a stop never waits for a send.
        lock.unlock();
        m_machine.pauseEnded(nowMs());
        lock.lock();
    }
    lock.unlock();
    m_machine.stop(); // clears the send queues again unless the loop already finished
    if (m_ended)
        m_ended(m_machine.endedOnItsOwn());
}

void LoopWorker::clearSendQueues()
{
    if (m_link)
        m_link->clearOpenSendQueues();
}

ActiveOutputs LoopWorker::activeOutputs()
{
    return m_snapshot ? m_snapshot() : ActiveOutputs{};
}

void LoopWorker::send(const QByteArray &frame, int waitMs)
{
    // A link that cannot be brought up drops this frame; the loop goes on, and the pause after
    // the step is kept.
    m_sender.sendThreadSafe(frame, nullptr, waitMs, 0);
}
