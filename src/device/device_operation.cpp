/*
 * Carries one device operation from start() to a single result. The subclass's begin() does its
 * work through send() and armTimeout(), and frames then arrive through onFrame(), which checks
 * them for a refusal before the subclass sees them. A failed send, a refusal, the timeout and the
 * subclass itself all end it through finish(), where the first result stands.
 */
#include "device/device_operation.h"

#include "base/text_tables.h"
#include "device/device_session.h"
#include "link/matrix_commands.h"

#include <QEventLoop>

DeviceOperation::DeviceOperation(DeviceSession &session, QObject *parent)
    : QObject(parent), m_session(session)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this,
            [this] { finish(OperationResult::timedOut(m_timeoutMessage)); });
    connect(&m_session, &DeviceSession::frameDispatched, this, &DeviceOperation::onFrame);
}

DeviceOperation::~DeviceOperation() = default;

void DeviceOperation::start()
{
    if (m_started)
        return;
    m_started = true;
    begin();
}

OperationResult DeviceOperation::run(DeviceOperation &operation)
{
    QEventLoop loop;
    QObject::connect(&operation, &DeviceOperation::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    // An operation that ends inside begin() has m_finished set while its finished() is still
    // queued, so the loop must run to deliver it. With m_announced set the signal is already gone
    // and the loop would wait for nothing.
    operation.start();
    if (!operation.m_announced)
        loop.exec();
    return operation.result();
}

bool DeviceOperation::send(const MatrixRequest &request)
{
    if (m_finished)
        return false;
    if (sendRequest(m_session.link(), request))
        return true;
    finish(OperationResult::notConnected(uiText("NAMESPACE_MATRIX::Hint_DeviceNotConnected")));
    return false;
}

void DeviceOperation::armTimeout(int ms, const QString &message)
{
    m_timeoutMessage = message;
    m_timeout.start(ms);
}

void DeviceOperation::finish(const OperationResult &result)
{
    if (m_finished)
        return;
    m_finished = true;
    m_result = result;
    m_timeout.stop();
    // Always on a later turn, so that a caller that connects after start() still hears it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_announced = true;
            emit finished(m_result);
        },
        Qt::QueuedConnection);
}

void DeviceOperation::onFrame(const QByteArray &frame)
{
    if (m_finished || !m_started)
        return;
    // A refusal that does not concern this operation gives an empty message and goes on to
    // frameDispatched() like other frames.
    if (const std::optional<DeviceRefusal> refusal = deviceRefusal(frame)) {
        const QString message = refusalMessage(*refusal);
        if (!message.isEmpty()) {
            finish(OperationResult::refused(message));
            return;
        }
    }
    frameDispatched(frame);
}
