// The switching loop as a state machine without threads or I/O: cycles of steps, one period of
// pause after every step, the active outputs taken anew at the start of every cycle. Its driver
// passes the time in and carries the actions out.
#pragma once

#include "advswitch/loop_settings.h"

#include <QByteArray>
#include <cstdint>

class SwitchLoopMachine
{
public:
    class Output
    {
    public:
        virtual ~Output() = default;
        // Drops what the open transports still have queued.
        virtual void clearSendQueues() = 0;
        // The outputs that take part in the cycle about to start, as the page shows them now.
        virtual ActiveOutputs activeOutputs() = 0;
        // Hands one frame to the transport; the link waits at most waitMs for any answer.
        virtual void send(const QByteArray &frame, int waitMs) = 0;
    };

    enum class State { Idle, Pausing, Finished };

    SwitchLoopMachine(const LoopSettings &settings, bool largeMatrix, Output &output);

    // Clears the send queues and runs the first step of the first cycle.
    void start(int64_t nowMs);
    // The pause ended (nowMs >= deadline()): the next step, the next cycle, or the end.
    void pauseEnded(int64_t nowMs);
    // "Stop": ends the loop at once, in a pause or before it started.
    void stop();

    State state() const { return m_state; }
    // When the current pause ends.
    int64_t deadline() const { return m_deadline; }
    // The loop ran its one cycle to the end by itself (oneLoop), not stopped by the user.
    bool endedOnItsOwn() const { return m_endedOnItsOwn; }
    const LoopSettings &settings() const { return m_settings; }

private:
    void beginCycle(int64_t nowMs);
    void runStep(int64_t nowMs);
    void finish(bool onItsOwn);

    const LoopSettings m_settings;
    const bool m_largeMatrix;
    Output &m_output;
    State m_state = State::Idle;
    ActiveOutputs m_outputs;
    uint64_t m_step = 0;
    int64_t m_deadline = 0;
    bool m_endedOnItsOwn = false;
};
