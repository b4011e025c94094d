// Byte times of a paced serial line.
#include "devsim/serial_line_pace.h"

#include <algorithm>

namespace Devsim {

// One byte at 9600 baud: (10000000 + 4800) / 9600 gives 1042, where the exact time is 1041.67.
qint64 SerialLinePace::durationUs(qsizetype bytes) const
{
    if (m_baud <= 0 || bytes <= 0)
        return 0;
    // Rounded to the nearest microsecond.
    return (qint64(bytes) * BitsPerByte * 1000000 + m_baud / 2) / m_baud;
}

qint64 SerialLinePace::requestArrival(qint64 nowUs, qsizetype bytes)
{
    if (!isOn())
        return nowUs;
    // An idle line starts at once, a busy one when it is free: busy until 5000, a 1042 microsecond
    // byte handed over at 3000 arrives at 6042.
    m_toDeviceFreeUs = std::max(nowUs, m_toDeviceFreeUs) + durationUs(bytes);
    return m_toDeviceFreeUs;
}

qint64 SerialLinePace::answerArrival(qint64 readyUs, qsizetype bytes)
{
    if (!isOn())
        return readyUs;
    m_toToolFreeUs = std::max(readyUs, m_toToolFreeUs) + durationUs(bytes);
    return m_toToolFreeUs;
}

void SerialLinePace::reset()
{
    m_toDeviceFreeUs = 0;
    m_toToolFreeUs = 0;
}

} // namespace Devsim
