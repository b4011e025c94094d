// Fault injection of the simulated devices.
#include "devsim/fault_injector.h"

#include <QString>

namespace Devsim {

bool FaultInjector::dropRequest()
{
    ++m_requests;
    return m_settings.dropEvery > 0 && m_requests % m_settings.dropEvery == 0;
}

bool FaultInjector::closeDue()
{
    if (m_closed || m_settings.closeAfter <= 0 || m_requests < m_settings.closeAfter)
        return false;
    m_closed = true;
    return true;
}

QByteArray FaultInjector::damageAnswer(const QByteArray &answer, bool isFrame, QString *note)
{
    QByteArray result = answer;
    ++m_answers;
    if (isFrame) {
        ++m_frames;
        if (m_settings.badChecksumEvery > 0 && m_frames % m_settings.badChecksumEvery == 0 &&
            result.size() >= 7) {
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
