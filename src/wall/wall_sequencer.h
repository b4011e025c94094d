// The wall's device commands in order, with the pauses some of them need (an input board takes
// about a second to change its resolution before the routes that depend on it may follow). A
// pure machine with time passed in, driven by a thin timer owner, so the window never waits.
#pragma once

#include "link/matrix_commands.h"

#include <QObject>
#include <cstdint>
#include <deque>
#include <functional>

class QTimer;
class RequestSender;

class WallSequence
{
public:
    struct Step
    {
        enum class Kind { Send, Wait, Call };
        Kind kind = Kind::Send;
        MatrixRequest request; // Send
        int waitMs = 0;        // Wait
        std::function<void()> call;
    };

    class Output
    {
    public:
        virtual ~Output() = default;
        virtual void sendNow(const MatrixRequest &request) = 0;
        // One deadline at a time; arming again replaces it.
        virtual void armTimer(int delayMs) = 0;
    };

    explicit WallSequence(Output &output) : m_output(output) {}

    // Runs the step at once when nothing waits, else queues it behind the waiting ones.
    void push(Step step, int64_t nowMs);
    void timerFired(int64_t nowMs);
    // Drops every queued step (the link went away).
    void clear();
    // True while a pause runs or steps wait behind one.
    bool busy(int64_t nowMs) const { return !m_steps.empty() || nowMs < m_readyAtMs; }

private:
    void runDue(int64_t nowMs);

    Output &m_output;
    std::deque<Step> m_steps;
    int64_t m_readyAtMs = 0;
    bool m_running = false; // a step that pushes another one only queues it
};

// Where the sequence reads its time and arms its timer; tests pass a virtual clock.
class StepClock
{
public:
    virtual ~StepClock() = default;
    virtual int64_t nowMs() const = 0;
    virtual void arm(int delayMs, std::function<void()> expired) = 0;
};

// The sequence with its sends going to the link and a QTimer (or a test clock) driving it.
class WallSequencer : public QObject, private WallSequence::Output
{
    Q_OBJECT
public:
    explicit WallSequencer(RequestSender &sender, QObject *parent = nullptr);
    ~WallSequencer() override;

    // A clock of the caller's (tests); null returns to the real one.
    void setClock(StepClock *clock);

    void send(const MatrixRequest &request);
    void wait(int ms);
    void call(std::function<void()> function);
    void clear();
    bool busy() const;

private:
    void sendNow(const MatrixRequest &request) override;
    void armTimer(int delayMs) override;
    int64_t now() const;
    void push(WallSequence::Step step);

    RequestSender &m_sender;
    WallSequence m_sequence;
    StepClock *m_clock = nullptr;
    QTimer *m_timer = nullptr;
};
