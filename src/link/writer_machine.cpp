// Pacing, retries and timeouts of a link's writer, in the driver's time.
#include "link/writer_machine.h"

#include "link/command_queue.h"

#include <algorithm>

WriterMachine::WriterMachine(CommandQueue &queue, Output &output) : m_queue(queue), m_output(output)
{
}

void WriterMachine::wake(int64_t nowMs)
{
    if (m_state == State::Idle)
        startNext(nowMs);
}

AnswerMatch WriterMachine::frameReceived(QByteArrayView frame, int64_t nowMs)
{
    if (m_state == State::Stopped)
        return {};
    // The expectation stays current after its wait, as the link keeps it until the next message.
    const AnswerMatch match = matchAnswer(m_current, frame);
    applyAnswerMatch(m_current, match);
    if (match.flushQueue)
        m_queue.clear();
    if (match.endsWait && m_state == State::Waiting)
        pause(nowMs);
    // The answer made it after all: the message need not go out again, but the pause after it
    // holds as after any answer, so a release within it does not send at once.
    if (match.endsWait && m_state == State::Holding)
        pause(nowMs);
    return match;
}

void WriterMachine::timerFired(int64_t nowMs)
{
    if (m_state != State::Waiting && m_state != State::Pausing)
        return;
    // A timer may fire a little early; the deadline is what counts.
    if (nowMs < m_deadline) {
        m_output.armTimer(static_cast<int>(m_deadline - nowMs));
        return;
    }
    if (m_state == State::Pausing) {
        m_state = State::Idle;
        startNext(nowMs);
        return;
    }
    --m_triesLeft;
    if (m_current.awaiting) {
        if (m_triesLeft > 0) {
            sendCurrent(nowMs);
            return;
        }
        if (m_current.reportTimeout) {
            m_queue.clear();
            m_current.awaiting = false;
            m_output.reportTimeout();
        }
    }
    pause(nowMs);
}

void WriterMachine::stop()
{
    if (m_state == State::Stopped)
        return;
    const bool timerRunning = m_state == State::Waiting || m_state == State::Pausing;
    m_state = State::Stopped;
    m_bytes.clear();
    m_current = ReplyExpectation{};
    m_queue.clear();
    if (timerRunning)
        m_output.cancelTimer();
}

void WriterMachine::hold()
{
    if (m_state == State::Stopped || m_held)
        return;
    m_held = true;
    // A running pause may run out on its own: startNext then finds the writer held.
    if (m_state == State::Waiting) {
        m_state = State::Holding;
        m_output.cancelTimer();
    }
}

void WriterMachine::release(int64_t nowMs)
{
    if (m_state == State::Stopped || !m_held)
        return;
    m_held = false;
    if (m_state == State::Holding)
        sendCurrent(nowMs);
    else if (m_state == State::Idle)
        startNext(nowMs);
}

void WriterMachine::startNext(int64_t nowMs)
{
    if (m_held) {
        m_state = State::Idle;
        return;
    }
    std::optional<QueuedMessage> message = m_queue.pop();
    if (!message) {
        m_state = State::Idle;
        return;
    }
    m_bytes = std::move(message->bytes);
    m_current = message->expectation;
    m_triesLeft = m_current.tries;
    if (m_bytes.isEmpty()) {
        pause(nowMs);
        return;
    }
    sendCurrent(nowMs);
}

void WriterMachine::sendCurrent(int64_t nowMs)
{
    m_state = State::Waiting;
    m_output.write(m_bytes);
    // The driver may have stopped the machine from inside write (the transport went down).
    if (m_state != State::Waiting)
        return;
    arm(nowMs, std::max(0, m_current.timeoutMs));
}

void WriterMachine::pause(int64_t nowMs)
{
    m_state = State::Pausing;
    m_bytes.clear();
    arm(nowMs, PauseMs);
}

void WriterMachine::arm(int64_t nowMs, int delayMs)
{
    m_deadline = nowMs + delayMs;
    m_output.armTimer(delayMs);
}
