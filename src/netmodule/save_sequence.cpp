// The reporting rule of a save sequence.
#include "netmodule/save_sequence.h"

// Opens a timed window and lets through one answer per operation group, remembered as bits that
// the next start clears.
void SaveSequence::start(int64_t nowMs)
{
    m_running = true;
    m_endMs = nowMs + DurationMs;
    m_reported = 0;
}

bool SaveSequence::running(int64_t nowMs) const
{
    // The end is exclusive: started at 1000, it still runs at 4499 but not at 4500.
    return m_running && nowMs < m_endMs;
}

int SaveSequence::groupBit(int operation)
{
    if (operation == 4)
        return 0x01;
    if (operation == 5)
        return 0x02;
    if (operation >= 6 && operation <= 8)
        return 0x04;
    return 0;
}

bool SaveSequence::admit(int operation, int64_t nowMs)
{
    const int bit = groupBit(operation);
    if (!bit || !running(nowMs)) {
        if (m_running && nowMs >= m_endMs)
            m_running = false;
        return false;
    }
    if (m_reported & bit)
        return false;
    m_reported = uint8_t(m_reported | bit);
    return true;
}
