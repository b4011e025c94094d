// The EDID read and write operations: the part lines out, the part answers judged.
#include "edid/edid_operations.h"

#include "base/text_tables.h"
#include "device/device_session.h"
#include "edid/edid_busy_flags.h"
#include "edid/edid_requests.h"
#include "link/control_frame.h"

#include <algorithm>

namespace {

// Runs an EDID transfer as sixteen part lines sent at once and sixteen answers judged as they come
// in. begin() queues the lines through the subclass and starts the stall timer; frameDispatched()
// filters the answers, lets partArrived() accept each and records it in a bit mask. The part at
// offset 240 ends the transfer, and verdict() then decides from the mask, for a read also from the
// byte sum. Silence ends it through onStall() instead.
constexpr int LastPartOffset = (Edid::PartCount - 1) * Edid::PartSize;
// The device's error code for a failed read of the EDID command; 0 is a failed write.
constexpr uint8_t ReadErrorCode = 1;

} // namespace

EdidTransferOperation::EdidTransferOperation(DeviceSession &session, bool read, QObject *parent)
    : DeviceOperation(session, parent), m_read(read)
{
    m_stall.setSingleShot(true);
    m_stall.setInterval(StallMs);
    connect(&m_stall, &QTimer::timeout, this, &EdidTransferOperation::onStall);
}

// Counts mask bits, so a part that arrives twice counts once.
int EdidTransferOperation::partsReceived() const
{
    return qPopulationCount(m_receivedMask);
}

void EdidTransferOperation::begin()
{
    if (!queueParts()) {
        finish(OperationResult::notConnected(uiText("NAMESPACE_MATRIX::Hint_DeviceNotConnected")));
        return;
    }
    m_stall.start();
}

void EdidTransferOperation::frameDispatched(const QByteArray &frame)
{
    if (!ControlFrame::isValid(frame) ||
        ControlFrame::command(frame) != EdidRequests::PartAnswerCode)
        return;
    const QByteArrayView payload = ControlFrame::payload(frame);
    // The code below reads payload bytes 0 to 18: flags at 1, offset at 2 and sixteen data bytes
    // from 3.
    if (payload.size() < EdidRequests::PartAnswerPayload)
        return;
    const bool readAnswer = uint8_t(payload[1]) & EdidRequests::ReadAnswerFlag;
    const int offset = uint8_t(payload[2]);
    // Answers of the other direction or with an offset off the 16-byte grid are ignored and do not
    // restart the stall timer.
    if (readAnswer != m_read || offset % Edid::PartSize != 0 || offset > LastPartOffset)
        return;
    if (partArrived(offset, reinterpret_cast<const uint8_t *>(payload.constData() + 3))) {
        // Offset 32 is the third part and sets bit 2, 0x0004.
        m_receivedMask |= uint16_t(1u << (offset / Edid::PartSize));
        emit progressed(partsReceived());
    }
    // The last part ends the transfer, as on the extender page, whether or not all came.
    if (offset == LastPartOffset) {
        m_stall.stop();
        finish(verdict());
        return;
    }
    // Reached even when partArrived() turned the part down: the device is still answering, and the
    // missing bit settles the verdict later.
    m_stallRechecks = 0;
    m_stall.start();
}

QString EdidTransferOperation::refusalMessage(const DeviceRefusal &refusal) const
{
    if (refusal.code != EdidRequests::PartAnswerCode)
        return {};
    return EdidTransferReport::errorText(refusal.error == ReadErrorCode ? EdidTransferKind::Read
                                                                        : EdidTransferKind::Write,
                                         refusal.port);
}

// With requests still queued the timer is armed again up to ten times, so silence lasts at most 11
// x 5 s = 55 s before the timeout.
void EdidTransferOperation::onStall()
{
    // Parts still waiting behind other requests are not lost yet.
    if (session().link().activeQueuedCount() > 0 && m_stallRechecks < MaxStallRechecks) {
        ++m_stallRechecks;
        m_stall.start();
        return;
    }
    finish(OperationResult::timedOut(uiText("Hint_DeviceResponseTimeout")));
}

EdidReadOperation::EdidReadOperation(DeviceSession &session, QObject *parent)
    : EdidTransferOperation(session, true, parent)
{
}

// Wraps at 256: 200 + 100 gives 44.
uint8_t EdidReadOperation::byteSum() const
{
    uint8_t sum = 0;
    for (const uint8_t byte : m_edid)
        sum = uint8_t(sum + byte);
    return sum;
}

bool EdidReadOperation::queueParts()
{
    return EdidRequests::sendRead(session().link());
}

bool EdidReadOperation::partArrived(int offset, const uint8_t *bytes)
{
    std::copy_n(bytes, Edid::PartSize, m_edid.begin() + offset);
    return true;
}

// Both tests are needed, since a missing part stays zero and the sum could still come out as 0.
OperationResult EdidReadOperation::verdict() const
{
    // A valid two-block EDID sums to 0 over its 256 bytes.
    if (receivedMask() == AllParts && byteSum() == 0)
        return OperationResult::done(uiText("Info_ReadEDID_Success"));
    return OperationResult::refused(uiText("Info_ReadEDID_Failed"));
}

EdidWriteOperation::EdidWriteOperation(DeviceSession &session, const EdidBuffer &edid,
                                       QObject *parent)
    : EdidTransferOperation(session, false, parent), m_edid(edid)
{
}

bool EdidWriteOperation::queueParts()
{
    return EdidRequests::sendWrite(session().link(), m_edid);
}

bool EdidWriteOperation::partArrived(int offset, const uint8_t *bytes)
{
    // A differing echo leaves its bit clear, so the write is refused at the last part, not at
    // once.
    return std::equal(bytes, bytes + Edid::PartSize, m_edid.begin() + offset);
}

OperationResult EdidWriteOperation::verdict() const
{
    // No sum is checked here: a buffer with a wrong checksum still counts as written once it is
    // echoed in full.
    if (receivedMask() == AllParts)
        return OperationResult::done(uiText("Info_WriteEDID_Success"));
    return OperationResult::refused(uiText("Info_WriteEDID_Failed"));
}
