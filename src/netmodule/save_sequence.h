// Which status answers of a network "Save Config" are shown: while the sequence runs (3500 ms
// from its start) only the first answer of each group (Save Config; Transmission; Config Port).
// Time is passed in, so the rule is tested without waiting.
#pragma once

#include <cstdint>

class SaveSequence
{
public:
    static constexpr int DurationMs = 3500;

    // Starts a sequence: running, nothing reported yet.
    void start(int64_t nowMs);
    bool running(int64_t nowMs) const;
    // Whether the answer for the operation gets its box; the first answer of a group marks it.
    // Operations outside 4..8 are not part of a save sequence and return false.
    bool admit(int operation, int64_t nowMs);

private:
    static int groupBit(int operation);

    bool m_running = false;
    int64_t m_endMs = 0;
    uint8_t m_reported = 0; // bit 0 Save Config, bit 1 Transmission, bit 2 Config Port
};
