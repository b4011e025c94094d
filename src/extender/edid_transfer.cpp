// The extender's EDID transfer: starting it, judging the part answers, and ending it.
#include "extender/edid_transfer.h"

#include "base/text_tables.h"
#include "device/connect_flow.h"
#include "edid/edid_buffer.h"
#include "edid/edid_requests.h"
#include "extender/extender_state.h"
#include "link/link_control.h"

#include <optional>

namespace {

constexpr int LastPartOffset = (Edid::PartCount - 1) * Edid::PartSize;

// (p + 1) x 6.25 percent, truncated: 6, 12, 18, 25, ... 93, 100.
int percentAfterPart(int partIndex)
{
    return (partIndex + 1) * 100 / Edid::PartCount;
}

} // namespace

EdidTransfer::EdidTransfer(ExtenderState &state, RequestSender &sender, TimerDriver &timers,
                           LinkControl *link, QObject *parent)
    : QObject(parent), m_state(state), m_sender(sender), m_timers(timers), m_link(link)
{
}

void EdidTransfer::tell(const UserMessage &message)
{
    emit messageRaised(message.severity, message.caption, message.text);
}

bool EdidTransfer::startWrite()
{
    if (const UserMessage busy = EdidTransferReport::busyRefusal(m_flags); !busy.isEmpty()) {
        tell(busy);
        return false;
    }
    m_flags.writing = true;
    UserMessage refusal;
    const std::optional<EdidBuffer> buffer =
        parseEdidViewOrRefuse(m_state.text(ExtenderState::EdidText), &refusal);
    if (!buffer || !EdidRequests::sendWrite(m_sender, *buffer)) {
        m_flags.writing = false;
        if (!refusal.isEmpty())
            tell(refusal);
        return false;
    }
    watchForStall();
    return true;
}

bool EdidTransfer::startRead()
{
    if (const UserMessage busy = EdidTransferReport::busyRefusal(m_flags); !busy.isEmpty()) {
        tell(busy);
        return false;
    }
    m_flags.reading = true;
    const bool queued = EdidRequests::sendRead(m_sender);
    // Reading only guards the queuing; the answers complete the transfer.
    m_flags.reading = false;
    if (queued)
        watchForStall();
    return queued;
}

QString EdidTransfer::progressText() const
{
    return QStringLiteral("%1: %2%")
        .arg(uiText("NAMESPACE_MATRIX::String_EDID_Progress"))
        .arg(qMax(m_progress, 0));
}

void EdidTransfer::resetProgress()
{
    if (m_progress == -1)
        return;
    m_progress = -1;
    emit progressChanged();
}

void EdidTransfer::showProgress(int percent)
{
    if (m_progress == percent)
        return;
    m_progress = percent;
    emit progressChanged();
}

void EdidTransfer::edidPart(int, bool readAnswer, int offset, QByteArrayView data)
{
    // A device answer with fewer than sixteen bytes carries no whole part.
    if (data.size() < Edid::PartSize || offset < 0 || offset > LastPartOffset)
        return;
    const int part = offset / Edid::PartSize;
    const uint16_t bit = uint16_t(1u << part);
    if (offset < Edid::PartSize) {
        m_byteSum = 0;
        m_receivedMask = bit;
    } else {
        m_receivedMask |= bit;
    }
    showProgress(percentAfterPart(part));

    if (readAnswer) {
        const auto *bytes = reinterpret_cast<const uint8_t *>(data.data());
        const QString line = formatEdidLine(bytes);
        const QString text = m_state.text(ExtenderState::EdidText);
        m_state.setText(ExtenderState::EdidText,
                        offset < Edid::PartSize ? line : text + QLatin1String("\r\n") + line);
        for (int i = 0; i < Edid::PartSize; ++i)
            m_byteSum = uint8_t(m_byteSum + bytes[i]);
    }

    if (offset < LastPartOffset) {
        watchForStall();
        return;
    }
    const bool complete = m_receivedMask == AllParts;
    // A written transfer counts as done only with its message, after the pause.
    std::optional<bool> outcome;
    if (readAnswer) {
        // A valid two-block EDID sums to 0 over its 256 bytes.
        const bool good = complete && m_byteSum == 0;
        emit messageRaised(Severity::Information, Edid::caption(),
                           uiText(good ? "Info_ReadEDID_Success" : "Info_ReadEDID_Failed"));
        outcome = good;
    } else if (complete) {
        m_timers.start(WriteDoneTimer);
    } else {
        emit messageRaised(Severity::Information, Edid::caption(), uiText("Info_WriteEDID_Failed"));
        outcome = false;
    }
    endTransfer();
    if (outcome)
        emit finished(*outcome);
}

void EdidTransfer::clearBusyFlags()
{
    // The device refused the transfer and the queue behind it is gone: it is over.
    endTransfer();
    emit finished(false);
}

void EdidTransfer::edidReadFailed(int port)
{
    tell(EdidTransferReport::reportTransferError(m_flags, EdidTransferKind::Read, port));
}

void EdidTransfer::edidWriteFailed(int port)
{
    tell(EdidTransferReport::reportTransferError(m_flags, EdidTransferKind::Write, port));
}

void EdidTransfer::onTimer(int id)
{
    if (id == WriteDoneTimer) {
        emit messageRaised(Severity::Information, Edid::caption(),
                           uiText("Info_WriteEDID_Success"));
        emit finished(true);
        return;
    }
    if (id != StallTimer)
        return;
    // Parts still waiting behind other requests are not lost yet.
    if (m_link && m_link->activeQueuedCount() > 0 && m_stallRechecks < MaxStallRechecks) {
        ++m_stallRechecks;
        m_timers.start(StallTimer);
        return;
    }
    // A part went unanswered for good (the link has reported the timeout and dropped the rest),
    // or the queue was dropped: without this the transfer would hold the buttons forever.
    endTransfer();
    emit finished(false);
}

void EdidTransfer::watchForStall()
{
    m_stallRechecks = 0;
    m_timers.start(StallTimer);
}

void EdidTransfer::endTransfer()
{
    m_timers.stop(StallTimer);
    m_stallRechecks = 0;
    m_flags.clear();
    m_receivedMask = 0;
    m_byteSum = 0;
    resetProgress();
}
