// The OSD page's one-second step.
#include "osd/osd_clock.h"

// Tests busy before counting it down, so a busy of 1 still blocks this second and frees the next.
OsdClockStep OsdClock::tick(bool deviceAnswered, bool loopRunning, int &busy)
{
    OsdClockStep step;
    if (deviceAnswered && busy == 0 && !loopRunning && m_sendsLeft > 0) {
        --m_sendsLeft;
        step.sendClock = true;
        step.lastUpdate = m_sendsLeft == 0;
    }
    if (busy > 0)
        --busy;
    return step;
}
