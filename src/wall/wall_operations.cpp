// Reading the device's wall and verifying a change of it.
#include "wall/wall_operations.h"

#include "base/text_tables.h"
#include "device/device_session.h"
#include "link/control_frame.h"
#include "link/matrix_commands.h"
#include "wall/wall_model.h"

#include <algorithm>

namespace {

// Compared with the command byte of an answer and with the code of a refusal, so that a read
// reacts to its own exchange only.
constexpr uint8_t LayoutCode = 0x93;
// How often a verification looks whether the wall's commands have all gone out.
constexpr int DrainPollMs = 20;

QString anotherWallText()
{
    return QStringLiteral("the device reported another wall than the one sent");
}

} // namespace

// Free screens are brought to one form: anchor -1, not excluded, no sync lock. A free screen that
// still carries anchor 3 from an earlier group therefore equals one that never had a group, and
// two shapes differ only where the walls do.
WallShape WallShape::of(const WallModel &wall)
{
    WallShape shape;
    shape.rows = wall.layout().rows;
    shape.columns = wall.layout().columns;
    // The grid settings can change before the screens are built again, so available may exceed the
    // vector; the smaller of the two keeps the index valid.
    const int shown = std::min(wall.layout().available, int(wall.screens().size()));
    for (int i = 0; i < shown; ++i) {
        const WallScreen &screen = wall.screens()[size_t(i)];
        const bool stitched = screen.stitched != 0;
        shape.screens.append({screen.output, stitched, stitched ? screen.anchorIndex : -1,
                              stitched && screen.excluded, stitched && screen.syncLock});
    }
    return shape;
}

ReadWallOperation::ReadWallOperation(DeviceSession &session, WallModel &wall, QObject *parent)
    : DeviceOperation(session, parent), m_wall(wall)
{
}

void ReadWallOperation::begin()
{
    connect(&m_wall, &WallModel::layoutReady, this, [this] {
        if (isFinished())
            return;
        // Applied before finishing, because whoever hears the end, such as the verification,
        // compares the model at once.
        m_wall.applyLayout();
        finish(OperationResult::done());
    });
    connect(&m_wall, &WallModel::layoutRejected, this, [this] {
        if (isFinished())
            return;
        // Set before finish, since the verification asks holdsNoLayout() while it handles the end.
        m_noLayout = true;
        finish(
            OperationResult::refused(uiText("NAMESPACE_TVWALL::Notification_NoDataSavedBefore")));
    });
    if (send(MatrixCommands::wallLayoutRead()))
        armTimeout(AnswerTimeoutMs, uiText("Hint_DeviceResponseTimeout"));
}

void ReadWallOperation::frameDispatched(const QByteArray &frame)
{
    // A chunked layout comes in several answers: each one restarts the wait.
    if (ControlFrame::isValid(frame) && ControlFrame::command(frame) == LayoutCode && !isFinished())
        armTimeout(AnswerTimeoutMs, uiText("Hint_DeviceResponseTimeout"));
}

QString ReadWallOperation::refusalMessage(const DeviceRefusal &refusal) const
{
    return refusal.code == LayoutCode ? refusal.text() : QString();
}

VerifyWallOperation::VerifyWallOperation(DeviceSession &session, WallModel &wall, bool upload,
                                         QObject *parent)
    : DeviceOperation(session, parent), m_wall(wall), m_upload(upload)
{
    m_poll.setInterval(DrainPollMs);
    connect(&m_poll, &QTimer::timeout, this, &VerifyWallOperation::checkDrained);
}

VerifyWallOperation::~VerifyWallOperation() = default;

void VerifyWallOperation::begin()
{
    // The read-back overwrites the model's wall, so what is expected must be recorded before
    // anything else happens.
    m_expected = WallShape::of(m_wall);
    if (m_upload) {
        if (const QString refusal = m_wall.uploadRefusal(m_wall.layout().available);
            !refusal.isEmpty()) {
            finish(OperationResult::refused(refusal));
            return;
        }
        m_wall.uploadLayout();
    }
    if (!session().link().activeTransportConnected()) {
        finish(OperationResult::notConnected(uiText("NAMESPACE_MATRIX::Hint_DeviceNotConnected")));
        return;
    }
    armTimeout(TimeoutMs, uiText("Hint_DeviceResponseTimeout"));
    m_poll.start();
}

void VerifyWallOperation::checkDrained()
{
    if (isFinished()) {
        m_poll.stop();
        return;
    }
    // Commands can wait in two places: behind a pause in the wall's own steps, or in the link.
    // Reading before both are empty could return the wall as it was before the change.
    if (m_wall.commandsPending() || !session().link().activeLinkQuiet())
        return;
    // Stopped first, so that a later tick cannot start a second read and destroy the one in
    // progress.
    m_poll.stop();
    readBack();
}

void VerifyWallOperation::readBack()
{
    m_read = std::make_unique<ReadWallOperation>(session(), m_wall);
    connect(m_read.get(), &DeviceOperation::finished, this, [this](const OperationResult &read) {
        // An empty device counts as a mismatch too. The shapes are compared only after a
        // successful read; a read that failed for another reason passes its own result on.
        if (m_read->holdsNoLayout() || (read.succeeded() && !(WallShape::of(m_wall) == m_expected)))
            finish(OperationResult::refused(anotherWallText()));
        else
            finish(read);
    });
    m_read->start();
}

QString VerifyWallOperation::refusalMessage(const DeviceRefusal &refusal) const
{
    // Every request of a change concerns it: the wall, the routes and the boards it set.
    return refusal.text();
}
