// The shape every operation shares: one result, always announced on a later turn, a timeout that
// ends the wait, and a refusal of the device that ends it only when it concerns the operation.
#include "device/device_operation.h"
#include "device/device_session.h"
#include "link/control_frame.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Tests the DeviceOperation base through a probe whose behaviour each test supplies. The onBegin
// callback plays the part of a real operation's begin and may finish, arm a timeout or emit
// session frames, and the using declarations open finish and armTimeout to it.
// DeviceOperation::run then waits for the result, which the test compares by outcome and message.
class ProbeOperation final : public DeviceOperation
{
public:
    using DeviceOperation::DeviceOperation;
    std::function<void(ProbeOperation &)> onBegin;
    uint8_t concernedCode = 0;
    int framesSeen = 0;
    using DeviceOperation::armTimeout;
    using DeviceOperation::finish;

protected:
    void begin() override
    {
        if (onBegin)
            onBegin(*this);
    }
    void frameDispatched(const QByteArray &) override { ++framesSeen; }
    QString refusalMessage(const DeviceRefusal &refusal) const override
    {
        // An empty string tells the base class that the refusal belongs to another request, so the
        // wait goes on; any other text ends the operation with that message.
        return refusal.code == concernedCode ? refusal.text() : QString();
    }
};

QByteArray errorAnswer(uint8_t code)
{
    // The refused code is the second payload byte: errorAnswer(0x21) carries 02 21 03.
    return ControlFrame::make(ControlFrame::ErrorAnswerCode,
                              QByteArray("\x02", 1) + char(code) + char(3));
}

} // namespace

class TestDeviceOperation : public QObject
{
    Q_OBJECT
private slots:
    void endsOnceOnALaterTurn()
    {
        DeviceSession session;
        ProbeOperation operation(session);
        operation.onBegin = [](ProbeOperation &self) {
            // The first finish decides the result. The second one is ignored, so neither its
            // outcome nor a second signal may show up.
            self.finish(OperationResult::invalid(QStringLiteral("no such port")));
            self.finish(OperationResult::done());
        };
        QSignalSpy spy(&operation, &DeviceOperation::finished);
        operation.start();
        QCOMPARE(spy.count(), 0); // not from inside start()
        // The operation was already started above; run picks up the pending result instead of
        // beginning anew, and the spy still counts one signal.
        const OperationResult result = DeviceOperation::run(operation);
        QCOMPARE(result.outcome, OperationResult::Outcome::Invalid);
        QCOMPARE(result.message, QStringLiteral("no such port"));
        QCOMPARE(spy.count(), 1);
    }

    void timeoutEndsTheWait()
    {
        DeviceSession session;
        ProbeOperation operation(session);
        operation.onBegin = [](ProbeOperation &self) {
            self.armTimeout(20, QStringLiteral("no report"));
        };
        const OperationResult result = DeviceOperation::run(operation);
        QCOMPARE(result.outcome, OperationResult::Outcome::TimedOut);
        QCOMPARE(result.message, QStringLiteral("no report"));
    }

    void onlyAConcernedRefusalEndsIt()
    {
        DeviceSession session;
        ProbeOperation operation(session);
        operation.concernedCode = 0x21;
        operation.onBegin = [&session](ProbeOperation &self) {
            // The timeout is a backstop: if the refusal were missed, the test would fail with
            // TimedOut after five seconds instead of hanging.
            self.armTimeout(5000, QStringLiteral("no report"));
            emit session.frameDispatched(errorAnswer(0x30)); // another request's refusal
            emit session.frameDispatched(errorAnswer(0x21));
        };
        const OperationResult result = DeviceOperation::run(operation);
        QCOMPARE(result.outcome, OperationResult::Outcome::Refused);
        QVERIFY(result.message.contains(QStringLiteral("0x21")));
        // Two frames were emitted, yet only one reaches frameDispatched.
        QCOMPARE(operation.framesSeen, 1);
    }
};

QTEST_GUILESS_MAIN(TestDeviceOperation)
#include "tst_device_operation.moc"
