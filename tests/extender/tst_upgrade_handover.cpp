// The firmware upgrade hand-over in virtual time: which files are accepted, the three-second
// window for the acknowledgement, and the order of port release and start.
#include "device/dispatch_fixtures.h"
#include "extender/upgrade_handover.h"
#include "link/link_control.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Unit = ExtenderLines::Unit;

namespace {

// Notes the path and reports success without running anything, so a test can tell from the list
// whether and how often a start was asked for.
struct RecordingLauncher final : UpgradeLauncher
{
    QStringList launched;
    bool launch(const QString &path, QString *) override
    {
        launched.append(path);
        return true;
    }
};

// Counts the releases instead of closing a port, which lets a test check that the port was given
// up once or not at all.
struct ReleaseLink final : LinkControl
{
    int releases = 0;
    void releaseSerialPort() override { ++releases; }
};

struct Fixture
{
    RecordingNotifier notifier;
    RecordingSender sender;
    VirtualTimers timers;
    RecordingLauncher launcher;
    ReleaseLink link;
    UpgradeHandover handover{sender, timers, launcher, &link};
    QMetaObject::Connection handoverShown = notifier.listenTo(handover);
    QTemporaryDir dir;

    // Creates a small script in the temporary folder and returns its path. The local QFile closes
    // on return, so the content is on disk before the hand-over looks at the file.
    QString file(const QString &name)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write("exit 0\n");
        return path;
    }
};

} // namespace

class TestUpgradeHandover : public QObject
{
    Q_OBJECT

private slots:
    void acknowledgementInTimeReleasesThePortThenStartsTheFile_data();
    void acknowledgementInTimeReleasesThePortThenStartsTheFile();
    void lateOrUnaskedAcknowledgementStartsNothing();
    void unusableFilesAreRefusedBeforeAnythingIsSent_data();
    void unusableFilesAreRefusedBeforeAnythingIsSent();
    void fileGoneBeforeTheStartIsTold();
    void lineThatCannotBeQueuedLeavesNothingPending();
};

void TestUpgradeHandover::acknowledgementInTimeReleasesThePortThenStartsTheFile_data()
{
    QTest::addColumn<bool>("rx");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("TX board") << false << QByteArray("SET TX HDBST-UPGRADE\r");
    QTest::newRow("RX board") << true << QByteArray("SET RX HDBST-UPGRADE\r");
}

// Follows one request through both waits: the line goes out and the answer window starts, the
// acknowledgement ends that window and releases the port, and only the second timer starts the
// file.
void TestUpgradeHandover::acknowledgementInTimeReleasesThePortThenStartsTheFile()
{
    QFETCH(bool, rx);
    QFETCH(QByteArray, line);
    Fixture f;
    const QString script = f.file("flash.sh");
    QVERIFY(f.handover.request(rx ? Unit::Rx : Unit::Tx, script));
    QCOMPARE(f.sender.frames(), QList<QByteArray>{line});
    QCOMPARE(f.handover.pendingFile(), script);
    QVERIFY(f.timers.isRunning(UpgradeHandover::AnswerWindowTimer));

    f.handover.upgradeReady();
    QCOMPARE(f.link.releases, 1);
    // From here pendingFile is empty although the start is still to come, so it tells only whether
    // an acknowledgement is awaited. The path for the launcher is kept apart from it.
    QVERIFY(f.handover.pendingFile().isEmpty());
    QVERIFY(!f.timers.isRunning(UpgradeHandover::AnswerWindowTimer));
    QVERIFY(f.launcher.launched.isEmpty()); // the port gets 100 ms to close
    QVERIFY(f.timers.isRunning(UpgradeHandover::PortReleaseTimer));
    f.handover.onTimer(UpgradeHandover::PortReleaseTimer);
    QCOMPARE(f.launcher.launched, QStringList{script});

    // A second acknowledgement does not start it again.
    f.handover.upgradeReady();
    // The timer is fired by hand once more to show that the first start used up the path.
    f.handover.onTimer(UpgradeHandover::PortReleaseTimer);
    QCOMPARE(f.launcher.launched.size(), 1);
    QCOMPARE(f.link.releases, 1);
    QVERIFY(f.notifier.texts().isEmpty());
}

void TestUpgradeHandover::lateOrUnaskedAcknowledgementStartsNothing()
{
    Fixture f;
    // Nothing has been requested yet, so this acknowledgement must neither release the port nor
    // leave anything behind for the request that follows.
    f.handover.upgradeReady();
    QVERIFY(f.handover.request(Unit::Tx, f.file("flash.sh")));
    // The window runs out and the request is forgotten, which turns the next acknowledgement into
    // an unasked one.
    f.handover.onTimer(UpgradeHandover::AnswerWindowTimer);
    QVERIFY(f.handover.pendingFile().isEmpty());
    f.handover.upgradeReady();
    f.handover.onTimer(UpgradeHandover::PortReleaseTimer);
    QVERIFY(f.launcher.launched.isEmpty());
    // The port stays open too, since giving it up without a start would cut the connection for
    // nothing.
    QCOMPARE(f.link.releases, 0);
}

void TestUpgradeHandover::unusableFilesAreRefusedBeforeAnythingIsSent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("says");
    QTest::newRow("missing") << "gone.sh" << false << "does not exist";
    // Joined to the temporary folder, the dot names that folder itself, so the path exists but is
    // not a file.
    QTest::newRow("a folder") << "." << false << "not a regular file";
#ifndef Q_OS_WIN
    // These two files are really created, with the same content as the accepted script, so only
    // the ending of the name can cause the refusal.
    QTest::newRow("a batch file") << "flash.bat" << true << "cannot run on this system";
    QTest::newRow("another kind") << "flash.exe" << true << "not a shell script";
#endif
}

void TestUpgradeHandover::unusableFilesAreRefusedBeforeAnythingIsSent()
{
    QFETCH(QString, name);
    QFETCH(bool, create);
    QFETCH(QString, says);
    Fixture f;
    const QString path = create ? f.file(name) : QDir(f.dir.path()).filePath(name);
    QVERIFY(!f.handover.request(Unit::Tx, path));
    QVERIFY(f.sender.sent.isEmpty());
    QVERIFY(f.handover.pendingFile().isEmpty());
    // A refusal gives exactly one message, and it must contain the reason for that row.
    QCOMPARE(f.notifier.count(), 1);
    QVERIFY2(f.notifier.lastText().contains(says), qPrintable(f.notifier.lastText()));
}

void TestUpgradeHandover::fileGoneBeforeTheStartIsTold()
{
    Fixture f;
    const QString script = f.file("flash.sh");
    QVERIFY(f.handover.request(Unit::Tx, script));
    f.handover.upgradeReady();
    // The file passed the check at the request and disappears during the wait for the port, so it
    // has to be checked again just before the start.
    QVERIFY(QFile::remove(script));
    f.handover.onTimer(UpgradeHandover::PortReleaseTimer);
    QVERIFY(f.launcher.launched.isEmpty());
    QCOMPARE(f.notifier.count(), 1);
    QCOMPARE(f.notifier.messages().at(0).severity, Severity::Error);
    QVERIFY(f.notifier.lastText().contains("does not exist"));
}

void TestUpgradeHandover::lineThatCannotBeQueuedLeavesNothingPending()
{
    Fixture f;
    // The sender now refuses every line, so the device is never asked. A file left pending would
    // let a stray acknowledgement start it.
    f.sender.acceptedSends = 0;
    QVERIFY(!f.handover.request(Unit::Tx, f.file("flash.sh")));
    QVERIFY(f.handover.pendingFile().isEmpty());
    QVERIFY(!f.timers.isRunning(UpgradeHandover::AnswerWindowTimer));
}

QTEST_GUILESS_MAIN(TestUpgradeHandover)
#include "tst_upgrade_handover.moc"
