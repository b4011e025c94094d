// Fault injection of the simulated devices.
#include "devsim/fault_injector.h"

#include <QString>

namespace Devsim {

// Counts the request, so it has to be called once for each one, before the checks below that read
// the counter. With dropEvery 3, requests 3, 6 and 9 are dropped.
bool FaultInjector::dropRequest()
{
    ++m_requests;
    return m_settings.dropEvery > 0 && m_requests % m_settings.dropEvery == 0;
}

bool FaultInjector::closeDue()
{
    // This close recurs, while the one below fires a single time and is latched by m_closed.
    if (m_settings.closeEvery > 0 && m_requests % m_settings.closeEvery == 0)
        return true;
    if (m_closed || m_settings.closeAfter <= 0 || m_requests < m_settings.closeAfter)
        return false;
    m_closed = true;
    return true;
}

bool FaultInjector::switchDue() const
{
    return m_settings.switchEvery > 0 && m_requests % m_settings.switchEvery == 0;
}

int FaultInjector::answerDelayMs() const
{
    // Without delayEvery every answer is late.
    if (m_settings.delayEvery > 0 && m_requests % m_settings.delayEvery != 0)
        return 0;
    return m_settings.delayMs;
}

int FaultInjector::randomBelow(int limit)
{
    // A fixed generator, so that a failing soak can be run again with the same faults.
    m_random = m_random * 6364136223846793005ULL + 1442695040888963407ULL;
    // The upper bits are used because the low bits of such a generator repeat quickly.
    return limit > 0 ? int((m_random >> 33) % unsigned(limit)) : 0;
}

qsizetype FaultInjector::gapAt(const QByteArray &frame)
{
    if (m_settings.gapEvery <= 0 || frame.size() < 2)
        return 0;
    ++m_gapFrames;
    if (m_gapFrames % m_settings.gapEvery != 0)
        return 0;
    // The cut lies between 1 and size - 1, so neither piece is empty; 0 means no gap.
    return 1 + randomBelow(int(frame.size() - 1));
}

QByteArray FaultInjector::noiseAfterAnswer()
{
    // Relies on the count kept by damageAnswer(), which must run first for the same answer.
    if (m_settings.noiseEvery <= 0 || m_answers % m_settings.noiseEvery != 0)
        return {};
    QByteArray noise(1 + randomBelow(16), Qt::Uninitialized);
    for (char &byte : noise)
        byte = static_cast<char>(randomBelow(256));
    return noise;
}

QByteArray FaultInjector::damageAnswer(const QByteArray &answer, bool isFrame, QString *note)
{
    QByteArray result = answer;
    ++m_answers;
    if (isFrame) {
        ++m_frames;
        // The size is tested before junk is prepended, so it is that of the frame alone.
        if (m_settings.badChecksumEvery > 0 && m_frames % m_settings.badChecksumEvery == 0 &&
            result.size() >= 7) {
            // Counted from the end, so in a 7-byte frame index 4 changes.
            const qsizetype at = result.size() - 3;
            result[at] = static_cast<char>(result.at(at) + 1);
            note->append(QStringLiteral("bad checksum "));
        }
    }
    if (m_settings.junkEvery > 0 && m_answers % m_settings.junkEvery == 0) {
        result.prepend(JunkBytes, JunkSize);
        note->append(QStringLiteral("junk "));
    }
    *note = note->trimmed();
    return result;
}

} // namespace Devsim
