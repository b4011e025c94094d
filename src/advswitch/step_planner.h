// The frames of each step of a switching-loop cycle, as pure functions of the active outputs,
// the loop settings and the step number, so a cycle of any length is planned step by step.
#pragma once

#include "advswitch/loop_settings.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <cstdint>

namespace StepPlanner {

// A multi-route frame is closed as soon as its payload grows beyond this (at 51 pairs).
inline constexpr int MaxMultiRoutePayload = 101;

// The frames of step `step` (counted from 0 within the cycle), in send order; the pause of one
// period follows the last of them. Not combined, a step is one single route; combined, a step
// is one or more multi-route frames.
QList<QByteArray> stepFrames(const ActiveOutputs &outputs, const LoopSettings &settings,
                             uint64_t step, bool largeMatrix);

// True when the cycle ends after step `step`: the active outputs are evaluated again (or, with
// oneLoop, the loop ends).
bool cycleEndsAfter(const ActiveOutputs &outputs, const LoopSettings &settings, uint64_t step);

// (input, output) pairs as multi-route frames of at most 51 pairs each.
QList<QByteArray> multiRouteFrames(const QList<QPair<int, int>> &inputOutputPairs);

} // namespace StepPlanner
