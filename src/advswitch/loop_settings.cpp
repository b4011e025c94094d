// The period rule of the switching loop.
#include "advswitch/loop_settings.h"

#include <algorithm>
#include <climits>

int LoopSettings::usablePeriod(long long periodMs)
{
    return int(std::clamp<long long>(periodMs, MinimumPeriodMs, INT_MAX));
}
