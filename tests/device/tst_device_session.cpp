// The device session against qelvo-devsim on a pseudo-terminal: one connect sequence that clears
// the connection and reads the device with its progress told, the device's presence and size told
// as signals, and a click on a lost device answered once with "connect first".
#include "base/click_guard.h"
#include "base/text_tables.h"
#include "common/devsim_process.h"
#include "common/recording_notifier.h"
#include "device/device_session.h"
#include "link/matrix_commands.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Serial ports are locked by their file name, so every pseudo-terminal gets a unique one.
QString ptyPath(const QTemporaryDir &dir, const char *tag)
{
    return dir.path() + "/" + QFileInfo(dir.path()).fileName() + "-" + tag;
}

// A click on a page that sends: the click guard admits it, then the request goes out.
bool click(DeviceSession &session)
{
    clickGuardInstance().release();
    clickGuardInstance().admit();
    return sendRequest(session.link(), MatrixCommands::keepAlive());
}

} // namespace

class TestDeviceSession : public QObject
{
    Q_OBJECT
private slots:
    void connectReadsTheDeviceAndTellsItsPresence();
    void connectWithoutPortAsksForOne();
    void lostDeviceSaysConnectFirstOncePerAttempt();
};

void TestDeviceSession::connectReadsTheDeviceAndTellsItsPresence()
{
    QTemporaryDir dir;
    const QString pty = ptyPath(dir, "a");
    DevsimProcess devsim;
    QVERIFY(devsim.start(
        {"--pty", pty, "--no-search", "--outputs", "8", "--inputs", "12", "--scene-count", "3"}));
    DeviceSession session;
    session.start();
    QSignalSpy present(&session, &DeviceSession::connectionChanged);
    QSignalSpy size(&session, &DeviceSession::matrixSizeChanged);
    QSignalSpy reset(&session, &DeviceSession::connectionReset);
    QSignalSpy progress(&session, &DeviceSession::connectProgress);
    QSignalSpy opened(&session, &DeviceSession::serialPortOpened);
    session.device().deviceSceneCount = 9; // what a device before had

    const ConnectResult result = session.connect({pty});
    QVERIFY(result.connected());
    QVERIFY(result.message.isEmpty());
    QCOMPARE(reset.size(), 1);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(session.device().deviceSceneCount, 0);
    QVERIFY(session.readsRunning());

    QTRY_VERIFY_WITH_TIMEOUT(!session.readsRunning(), 20000);
    QCOMPARE(present.size(), 1);
    QCOMPARE(present.at(0).at(0).toBool(), true);
    QCOMPARE(size.size(), 1);
    QCOMPARE(size.at(0).at(0).toInt(), 8);
    QCOMPARE(size.at(0).at(1).toInt(), 12);
    QCOMPARE(session.device().deviceSceneCount, 3); // set again from the device's answer
    // The progress counts up to all the requests of the read, which ends with done == total.
    QVERIFY(progress.size() > 2);
    const int total = progress.last().at(1).toInt();
    QVERIFY2(total > 10, qPrintable(QString::number(total)));
    QCOMPARE(progress.last().at(0).toInt(), total);
    for (const auto &step : progress)
        QVERIFY(step.at(0).toInt() <= step.at(1).toInt());

    // Connect on the open port disconnects: not a failure, and the device is no longer there.
    const ConnectResult again = session.connect({pty});
    QCOMPARE(again.outcome, ConnectResult::Outcome::Disconnected);
    QVERIFY(again.message.isEmpty());
    QTRY_COMPARE(present.size(), 2);
    QCOMPARE(present.at(1).at(0).toBool(), false);
}

void TestDeviceSession::connectWithoutPortAsksForOne()
{
    DeviceSession session;
    QSignalSpy reset(&session, &DeviceSession::connectionReset);
    const ConnectResult result = session.connect({QString()});
    QCOMPARE(result.outcome, ConnectResult::Outcome::Failed);
    QCOMPARE(result.severity, Severity::Warning);
    QCOMPARE(result.message, uiText("Hint_PleaseSelectPort"));
    QCOMPARE(reset.size(), 0); // nothing was touched
    QVERIFY(!session.link().isConnected(TransportMode::Uart));

    const ConnectResult missing = session.connect({QStringLiteral("/nonexistent/tty-qelvo")});
    QCOMPARE(missing.outcome, ConnectResult::Outcome::Failed);
    QVERIFY(missing.message.startsWith(QStringLiteral("/nonexistent/tty-qelvo")));
}

void TestDeviceSession::lostDeviceSaysConnectFirstOncePerAttempt()
{
    QTemporaryDir dir;
    const QString pty = ptyPath(dir, "b");
    DevsimProcess devsim;
    QVERIFY(devsim.start({"--pty", pty, "--no-search"}));
    RecordingNotifier notifier;
    DeviceSession session;
    notifier.listenTo(session);
    session.start();
    QSignalSpy present(&session, &DeviceSession::connectionChanged);
    QVERIFY(session.connect({pty}).connected());
    QTRY_VERIFY_WITH_TIMEOUT(!session.readsRunning(), 20000);
    QTRY_VERIFY(session.devicePresent());

    devsim.stop(); // the port goes away under the link
    QTRY_VERIFY_WITH_TIMEOUT(!session.link().isConnected(TransportMode::Uart), 5000);
    QTRY_VERIFY(!session.devicePresent());
    QCOMPARE(present.last().at(0).toBool(), false);
    notifier.clear();
    const QString connectFirst = uiText("NAMESPACE_MATRIX::Hint_DeviceNotConnected");

    QVERIFY(!click(session));
    QTRY_COMPARE(notifier.texts(), QStringList{connectFirst});
    QVERIFY(!click(session));
    // A request of the program's own, with no click, says nothing either.
    clickGuardInstance().release();
    QVERIFY(!sendRequest(session.link(), MatrixCommands::keepAlive()));
    QTest::qWait(50);
    QCOMPARE(notifier.texts(), QStringList{connectFirst});

    // The next connect attempt fails with its own message; then a click says it once more.
    const ConnectResult failed = session.connect({pty});
    QVERIFY(!failed.connected());
    QVERIFY(!click(session));
    QTRY_COMPARE(notifier.texts(), (QStringList{connectFirst, connectFirst}));
    clickGuardInstance().release();
}

QTEST_GUILESS_MAIN(TestDeviceSession)
#include "tst_device_session.moc"
