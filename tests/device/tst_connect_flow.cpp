// The connect flow in virtual time: probes, response check, keep-alive and the other timers.
#include "base/text_tables.h"
#include "device/connect_flow.h"
#include "device/device_state.h"
#include "dispatch_fixtures.h"
#include "link/control_frame.h"
#include "link/extender_lines.h"
#include "recording_owners.h"

#include <QtTest>

namespace {

// Runs ConnectFlow without a real clock. VirtualTimers only notes which timer ids are started and
// stopped, and a test makes one expire by calling onTimer with its id. The flow reacts by sending
// requests to the RecordingSender, arming or stopping timers, and showing a box through
// NotifierMessages, while DeviceState carries the flag that tells whether the device has answered.
// Members are built in declaration order, so the objects handed to the flow and to the messages
// have to stand before them.
struct Rig
{
    RecordingNotifier notifier;
    DeviceState device;
    RecordingSender sender;
    VirtualTimers timers;
    RecordingOwners link;
    ConnectFlow flow{device, sender, timers, &link};
    NotifierMessages messages{notifier};

    Rig() { flow.setMessages(&messages); }
};

} // namespace

class TestConnectFlow : public QObject
{
    Q_OBJECT
private slots:
    void readAllProbesThenChecks();
    void responseCheck_data();
    void responseCheck();
    void stateOnlyVariant();
    void readRequests_data();
    void readRequests();
    void voltageAndDisplayPowerTimers();
    void keepAliveOnlyAfterAnswer();
    void requestIdTable();
};

void TestConnectFlow::readAllProbesThenChecks()
{
    Rig rig;
    // The flag is raised first so that the check after readAll proves it was cleared; a new read
    // must not count an answer to an earlier one.
    rig.device.setDeviceAnswered(true);
    QVERIFY(rig.flow.readAll());
    QVERIFY(!rig.device.deviceAnswered());
    QCOMPARE(rig.sender.sent.size(), 1);
    QCOMPARE(rig.sender.sent[0].bytes, QByteArray("GET TX SYSTEM-INFO\r"));
    QCOMPARE(rig.sender.sent[0].readKind, 0);
    QCOMPARE(rig.sender.sent[0].timeoutMs, 2000);
    QVERIFY(!rig.sender.sent[0].expectation);
    // Comparing the whole list also proves that no other timer was armed: the response check may
    // not run before the second probe is out.
    QCOMPARE(rig.timers.running, QList<int>{500});
    QVERIFY(rig.flow.probePending());
    QVERIFY(!rig.flow.responseCheckPending());

    // VirtualTimers does not drop an id when it expires, so 500 leaves the running list only
    // because the flow stops it. The same call sends the second probe and arms 2500.
    rig.flow.onTimer(500);
    QVERIFY(!rig.flow.probePending());
    QVERIFY(rig.flow.responseCheckPending());
    QCOMPARE(rig.sender.sent.size(), 2);
    QCOMPARE(rig.sender.sent[1].bytes, QByteArray("GET RX SYSTEM-INFO\r"));
    QCOMPARE(rig.sender.sent[1].readKind, 25);
    QCOMPARE(rig.timers.running, QList<int>{2500});

    // The device has stayed silent since readAll and the link counts as connected, so the expiry
    // has to end in exactly one hint.
    rig.flow.onTimer(2500);
    QVERIFY(rig.timers.running.isEmpty());
    QVERIFY(!rig.flow.responseCheckPending());
    QCOMPARE(rig.notifier.count(), 1);
    const auto box = rig.notifier.messages().first();
    QCOMPARE(box.severity, Severity::Information);
    QCOMPARE(box.caption, uiText("String_AppName"));
    QCOMPARE(box.text, uiText("Hint_DeviceResponseTimeout"));
}

void TestConnectFlow::responseCheck_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<int>("boxes");
    // The box needs both conditions, a live link and no answer; the other two rows each take one
    // of them away.
    QTest::newRow("silent device on a live link") << true << false << 1;
    QTest::newRow("link down") << false << false << 0;
    QTest::newRow("device answered") << true << true << 0;
}

void TestConnectFlow::responseCheck()
{
    QFETCH(bool, connected);
    QFETCH(bool, answered);
    Rig rig;
    rig.link.connected = connected;
    rig.flow.readAll();
    rig.flow.onTimer(500);
    // This has to come after readAll, which clears the flag, and before the check expires, which
    // reads it. Set any earlier, the "device answered" row would lose its value.
    rig.device.setDeviceAnswered(answered);
    rig.flow.onTimer(2500);
    QTEST(rig.notifier.count(), "boxes");
}

void TestConnectFlow::stateOnlyVariant()
{
    Rig rig;
    rig.device.setDeviceAnswered(true);
    // It clears the flag and arms timer 500 just as readAll does, but leaves out the first probe.
    rig.flow.readAllStateOnly();
    QVERIFY(!rig.device.deviceAnswered());
    QVERIFY(rig.sender.sent.isEmpty());
    QCOMPARE(rig.timers.running, QList<int>{500});
}

void TestConnectFlow::readRequests_data()
{
    QTest::addColumn<int>("requestId");
    QTest::addColumn<int>("readKind");
    QTest::addColumn<QList<int>>("timers");
    QTest::newRow("read all") << 2080 << 0 << QList<int>{500};
    // An id missing from the table falls back to the full read, with kind 0 and timer 500, instead
    // of being refused.
    QTest::newRow("unknown id reads all") << 1234 << 0 << QList<int>{500};
    // Kind 18 still sends its request but arms no response check, so the list of running timers
    // stays empty.
    QTest::newRow("display power: no timer") << 2060 << 18 << QList<int>{};
    QTest::newRow("cable length") << 2043 << 1 << QList<int>{2500};
    QTest::newRow("RX system information") << 2082 << 25 << QList<int>{2500};
}

void TestConnectFlow::readRequests()
{
    QFETCH(int, requestId);
    Rig rig;
    rig.device.setDeviceAnswered(true);
    QVERIFY(rig.flow.readRequest(requestId));
    QVERIFY(!rig.device.deviceAnswered());
    QCOMPARE(rig.sender.sent.size(), 1);
    // The bytes are the same for every row. What tells the requests apart is the read kind
    // recorded with the message and the timer that follows.
    QCOMPARE(rig.sender.sent[0].bytes, QByteArray("GET TX SYSTEM-INFO\r"));
    QTEST(rig.sender.sent[0].readKind, "readKind");
    QTEST(rig.timers.running, "timers");

    // A sender that accepts nothing makes readRequest return false whichever id was asked for, so
    // the caller learns that no request went out.
    RecordingSender down;
    down.acceptedSends = 0;
    ConnectFlow failing(rig.device, down, rig.timers, &rig.link);
    QVERIFY(!failing.readRequest(requestId));
}

void TestConnectFlow::voltageAndDisplayPowerTimers()
{
    Rig rig;
    rig.flow.startVoltageTimer();
    QCOMPARE(rig.timers.running, QList<int>{510});
    // Expiry of 510 sends the voltage request and then arms the response check, so a device that
    // does not answer this read is noticed as well.
    rig.flow.onTimer(510);
    QCOMPARE(rig.timers.running, QList<int>{2500});
    QCOMPARE(rig.sender.sent.size(), 1);
    QCOMPARE(rig.sender.sent[0].bytes, QByteArray("GET RX SUPPOC-VOLTAGE\r"));
    QCOMPARE(rig.sender.sent[0].readKind, 10);

    struct WaitingExtender : ExtenderTarget
    {
        int timeouts = 0;
        void displayPowerTimedOut() override { ++timeouts; }
    } extender;
    // The flow tells the timeout to the extender set here, so it has to be in place before timer
    // 10000 expires.
    rig.flow.setExtender(&extender);
    rig.flow.startDisplayPowerTimer();
    QVERIFY(rig.timers.isRunning(10000));
    rig.flow.onTimer(10000);
    QCOMPARE(extender.timeouts, 1);
    QVERIFY(!rig.timers.isRunning(10000));
}

void TestConnectFlow::keepAliveOnlyAfterAnswer()
{
    Rig rig;
    rig.flow.start();
    QCOMPARE(rig.timers.running, QList<int>{600000});
    // No answer has been seen yet, so the tick sends nothing, but the timer must stay armed or no
    // later tick could send the keep-alive.
    rig.flow.onTimer(600000);
    QVERIFY(rig.sender.sent.isEmpty());
    QVERIFY(rig.timers.isRunning(600000));

    rig.device.setDeviceAnswered(true);
    rig.flow.onTimer(600000);
    QCOMPARE(rig.sender.sent.size(), 1);
    // The payload is a single zero byte, built with an explicit length so that the NUL is kept.
    QCOMPARE(rig.sender.sent[0].bytes, ControlFrame::make(0x12, QByteArray(1, '\0')));
    QCOMPARE(rig.sender.sent[0].timeoutMs, 2000);
    QVERIFY(rig.timers.isRunning(600000));
}

void TestConnectFlow::requestIdTable()
{
    // The round trip fails if two kinds share an id, because the way back could then give only one
    // of them.
    for (int kind = 1; kind <= 25; ++kind)
        QCOMPARE(ReadRequests::kindForRequestId(ReadRequests::requestIdForKind(kind)), kind);
    QCOMPARE(ReadRequests::requestIdForKind(0), 2080);
    // Kind 26 is just past the last one and gets the read-all id, as kind 0 does; it must not read
    // beyond the table.
    QCOMPARE(ReadRequests::requestIdForKind(26), 2080);
    // The ids are no fixed offset from the kind: kind 5 has 2035, while kind 1 has the larger
    // 2043.
    QCOMPARE(ReadRequests::requestIdForKind(5), 2035);
    QCOMPARE(ReadRequests::requestIdForKind(24), 2081);
    QCOMPARE(ReadRequests::kindForRequestId(2080), 0);
}

QTEST_APPLESS_MAIN(TestConnectFlow)
#include "tst_connect_flow.moc"
