// The shape every device operation shares: what a user asks of the device (switch and wait for the
// report, change a wall and verify it, ...) started once, ending once with an OperationResult.
// Front ends (desktop pages, qelvo-ctl verbs, the control server) start an operation and show its
// result; the operation itself sends through the session's link and watches the session's answers.
#pragma once

#include "device/device_refusal.h"
#include "device/operation_result.h"

#include <QObject>
#include <QTimer>

class DeviceSession;
struct MatrixRequest;

class DeviceOperation : public QObject
{
    Q_OBJECT
public:
    explicit DeviceOperation(DeviceSession &session, QObject *parent = nullptr);
    ~DeviceOperation() override;

    // Starts the operation. finished() always follows on a later turn of the event loop, also when
    // the operation ends at once (bad input, no link), so a caller may connect after start().
    void start();

    bool isFinished() const { return m_finished; }
    const OperationResult &result() const { return m_result; }

    // Runs the event loop until the operation has finished and returns its result; for front ends
    // without an event loop of their own (qelvo-ctl, tests).
    static OperationResult run(DeviceOperation &operation);

signals:
    void finished(const OperationResult &result);

protected:
    DeviceSession &session() { return m_session; }

    // The operation's own work; called once by start().
    virtual void begin() = 0;
    // Every frame after the dispatch has handled it, until the operation has finished.
    virtual void frameDispatched(const QByteArray & /*frame*/) {}
    // The message for a refusal of the device that concerns this operation, empty for one that
    // does not (the default: no refusal concerns it). A non-empty message ends it as Refused.
    virtual QString refusalMessage(const DeviceRefusal & /*refusal*/) const { return {}; }

    // Queues a request; when the link cannot take it the operation ends as NotConnected with the
    // link's message, and false is returned.
    bool send(const MatrixRequest &request);
    // Ends the operation as TimedOut with the message when it has not finished within ms; a new
    // call restarts the wait.
    void armTimeout(int ms, const QString &message);
    // Ends the operation once; later calls are ignored.
    void finish(const OperationResult &result);

private:
    void onFrame(const QByteArray &frame);

    DeviceSession &m_session;
    QTimer m_timeout;
    QString m_timeoutMessage;
    OperationResult m_result;
    bool m_started = false;
    bool m_finished = false;
    bool m_announced = false; // finished() was emitted
};
