// The writer of a link as a state machine without I/O or threads: it sends one queued message
// at a time, waits for its answer, retries and paces, and leaves every effect to its driver.
#pragma once

#include "link/answer_match.h"
#include "link/reply_expectation.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

class CommandQueue;

class WriterMachine
{
public:
    static constexpr int PauseMs = 50;

    // What the machine asks its driver to do. Only one timer exists: arming it again replaces
    // the previous deadline.
    class Output
    {
    public:
        virtual ~Output() = default;
        virtual void write(const QByteArray &bytes) = 0;
        virtual void armTimer(int delayMs) = 0;
        virtual void cancelTimer() = 0;
        // Every try of a message with report timeout went unanswered; the queue is already flushed.
        virtual void reportTimeout() = 0;
    };

    // Holding: a message was on its way when the peer went; it is written again, whole, when
    // the peer is back.
    enum class State { Idle, Waiting, Pausing, Holding, Stopped };

    WriterMachine(CommandQueue &queue, Output &output);

    // A message was pushed: starts it at once when the writer is idle.
    void wake(int64_t nowMs);
    // A frame arrived: runs the answer match against the current message's expectation and ends
    // the wait when it is accepted. Returns the match, so the caller sees a requested flush
    // (already applied to the queue).
    AnswerMatch frameReceived(QByteArrayView frame, int64_t nowMs);
    void timerFired(int64_t nowMs);
    // Abandons a waiting message at once, drops the queue and ignores every later event.
    void stop();

    // The peer is not there to take bytes (a TCP module that has not connected yet, or has gone
    // and another is awaited): nothing is written and no wait is timed until release(). Messages
    // keep queueing; one that was waiting for its answer is written again on release.
    void hold();
    // The peer is up: the writer goes on with one message at a time and the pause.
    void release(int64_t nowMs);
    bool isHeld() const { return m_held; }

    State state() const { return m_state; }
    const ReplyExpectation &currentExpectation() const { return m_current; }

private:
    void startNext(int64_t nowMs);
    void sendCurrent(int64_t nowMs);
    void pause(int64_t nowMs);
    void arm(int64_t nowMs, int delayMs);

    CommandQueue &m_queue;
    Output &m_output;
    State m_state = State::Idle;
    bool m_held = false;
    QByteArray m_bytes;
    ReplyExpectation m_current;
    int m_triesLeft = 0;
    int64_t m_deadline = 0;
};
