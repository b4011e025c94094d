// What one run of the switching loop works with: the settings taken from the page when "Start"
// is pressed, and the outputs that take part in a cycle.
#pragma once

#include <vector>

struct LoopSettings
{
    static constexpr int DefaultPeriodMs = 2000;
    // Every frame costs the link at least its answer plus the writer's 50 ms pause, so a shorter
    // period would only pile frames up in the send queue (and 0 would never pause at all).
    static constexpr int MinimumPeriodMs = 100;

    int periodMs = DefaultPeriodMs;
    bool combined = false;
    bool waitOthers = false;
    bool oneLoop = false;

    // The period the loop runs with for a number typed into the period field.
    static int usablePeriod(long long periodMs);
};

// An output that is checked and has at least one input, with its inputs in list order; both
// numbers zero-based within their kind.
struct ActiveOutput
{
    int output = 0;
    std::vector<int> inputs;

    bool operator==(const ActiveOutput &) const = default;
};

using ActiveOutputs = std::vector<ActiveOutput>;
