// Step planning of the switching loop: single routes output by output, or every output at once
// in multi-route frames, with or without waiting for the longest input list.
#include "advswitch/step_planner.h"

#include "link/matrix_commands.h"

#include <algorithm>

namespace StepPlanner {
namespace {

size_t longestList(const ActiveOutputs &outputs)
{
    size_t longest = 0;
    for (const ActiveOutput &output : outputs)
        longest = std::max(longest, output.inputs.size());
    return longest;
}

uint64_t totalInputs(const ActiveOutputs &outputs)
{
    uint64_t total = 0;
    for (const ActiveOutput &output : outputs)
        total += output.inputs.size();
    return total;
}

// Not combined: step k is the k-th (input, output) of the outputs' lists taken one after the
// other.
QList<QByteArray> singleRouteStep(const ActiveOutputs &outputs, uint64_t step, bool largeMatrix)
{
    for (const ActiveOutput &output : outputs) {
        if (step < output.inputs.size()) {
            const int input = output.inputs[size_t(step)];
            return {MatrixCommands::singleSwitch(input, output.output, largeMatrix).frame};
        }
        step -= output.inputs.size();
    }
    return {};
}

QList<QPair<int, int>> combinedPairs(const ActiveOutputs &outputs, const LoopSettings &settings,
                                     uint64_t step)
{
    // With waitOthers, and likewise with oneLoop, an output whose list is used up stays out;
    // otherwise every output starts its list again.
    const bool leaveUsedUpOut = settings.waitOthers || settings.oneLoop;
    QList<QPair<int, int>> pairs;
    for (const ActiveOutput &output : outputs) {
        const size_t length = output.inputs.size();
        if (length == 0 || (leaveUsedUpOut && step >= length))
            continue;
        pairs.append({output.inputs[size_t(step % length)], output.output});
    }
    return pairs;
}

} // namespace

QList<QByteArray> multiRouteFrames(const QList<QPair<int, int>> &inputOutputPairs)
{
    // Payload: the form byte and two bytes per pair.
    constexpr qsizetype PairsPerFrame = (MaxMultiRoutePayload - 1) / 2 + 1;
    QList<QByteArray> frames;
    for (qsizetype first = 0; first < inputOutputPairs.size(); first += PairsPerFrame)
        frames.append(
            MatrixCommands::multiRoutePairs(inputOutputPairs.mid(first, PairsPerFrame)).frame);
    return frames;
}

QList<QByteArray> stepFrames(const ActiveOutputs &outputs, const LoopSettings &settings,
                             uint64_t step, bool largeMatrix)
{
    if (!settings.combined)
        return singleRouteStep(outputs, step, largeMatrix);
    return multiRouteFrames(combinedPairs(outputs, settings, step));
}

bool cycleEndsAfter(const ActiveOutputs &outputs, const LoopSettings &settings, uint64_t step)
{
    if (!settings.combined)
        return step + 1 >= totalInputs(outputs);
    if (settings.waitOthers || settings.oneLoop)
        return step + 1 >= longestList(outputs);
    // Every output back at the start of its list: one cycle is the least common multiple of
    // the list lengths.
    return std::all_of(outputs.begin(), outputs.end(), [step](const ActiveOutput &output) {
        return output.inputs.empty() || (step + 1) % output.inputs.size() == 0;
    });
}

} // namespace StepPlanner
