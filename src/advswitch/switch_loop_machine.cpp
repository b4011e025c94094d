// Cycles, steps and pauses of the switching loop in virtual time.
#include "advswitch/switch_loop_machine.h"

#include "advswitch/step_planner.h"

SwitchLoopMachine::SwitchLoopMachine(const LoopSettings &settings, bool largeMatrix, Output &output)
    : m_settings(settings), m_largeMatrix(largeMatrix), m_output(output)
{
}

void SwitchLoopMachine::start(int64_t nowMs)
{
    if (m_state != State::Idle)
        return;
    m_output.clearSendQueues();
    beginCycle(nowMs);
}

void SwitchLoopMachine::beginCycle(int64_t nowMs)
{
    m_outputs = m_output.activeOutputs();
    m_step = 0;
    if (m_outputs.empty()) {
        // Every output was unticked while the loop runs: wait one period and look again, so
        // the loop neither spins nor ends behind the user's back.
        m_state = State::Pausing;
        m_deadline = nowMs + m_settings.periodMs;
        return;
    }
    runStep(nowMs);
}

void SwitchLoopMachine::runStep(int64_t nowMs)
{
    for (const QByteArray &frame :
         StepPlanner::stepFrames(m_outputs, m_settings, m_step, m_largeMatrix))
        m_output.send(frame, m_settings.periodMs);
    m_state = State::Pausing;
    m_deadline = nowMs + m_settings.periodMs;
}

void SwitchLoopMachine::pauseEnded(int64_t nowMs)
{
    if (m_state != State::Pausing || nowMs < m_deadline)
        return;
    if (m_outputs.empty()) {
        beginCycle(nowMs);
        return;
    }
    if (!StepPlanner::cycleEndsAfter(m_outputs, m_settings, m_step)) {
        ++m_step;
        runStep(nowMs);
        return;
    }
    if (m_settings.oneLoop)
        finish(true);
    else
        beginCycle(nowMs);
}

void SwitchLoopMachine::stop()
{
    if (m_state != State::Finished)
        finish(false);
}

void SwitchLoopMachine::finish(bool onItsOwn)
{
    m_state = State::Finished;
    m_endedOnItsOwn = onItsOwn;
    m_outputs.clear();
    m_output.clearSendQueues();
}
