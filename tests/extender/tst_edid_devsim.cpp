// The EDID transfer and the upgrade hand-over end to end: the real link on a pseudo-terminal to
// qelvo-devsim, which answers the part lines from a valid two-block EDID (or alters a byte, or
// leaves a part unanswered) and acknowledges HDBST-UPGRADE.
#include "base/text_tables.h"
#include "common/devsim_process.h"
#include "common/recording_notifier.h"
#include "device/device_session.h"
#include "devsim/extender_pair_sim.h"
#include "edid/edid_buffer.h"
#include "edid/edid_requests.h"
#include "extender/edid_transfer.h"
#include "extender/extender_state.h"
#include "extender/ui/upgrade_prompt.h"
#include "extender/upgrade_handover.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using S = ExtenderState;

namespace {

constexpr int TransferMs = 15000;

// The device session with the EDID and upgrade owners, on the simulator's pseudo-terminal.
struct Rig
{
    QTemporaryDir dir;
    RecordingNotifier notifier;
    DevsimProcess devsim;
    DeviceSession session;
    S state;
    QtTimerDriver edidTimers{[this](int id) { transfer.onTimer(id); }};
    EdidTransfer transfer{state, session.link(), edidTimers, &session.link()};
    QMetaObject::Connection transferShown = notifier.listenTo(transfer);
    DesktopUpgradeLauncher launcher;
    QtTimerDriver upgradeTimers{[this](int id) { handover.onTimer(id); }};
    UpgradeHandover handover{session.link(), upgradeTimers, launcher, &session.link()};
    QMetaObject::Connection handoverShown = notifier.listenTo(handover);
    QList<int> progress;

    bool start(const QStringList &faults)
    {
        notifier.listenTo(session);
        // Serial ports are locked by name, so every run gets a pseudo-terminal of its own.
        const QString pty = dir.path() + "/" + QFileInfo(dir.path()).fileName() + "-pty";
        if (!devsim.start(QStringList{"--pty", pty, "--no-search"} + faults))
            return false;
        session.link().setChosenPortName(pty);
        DispatchTargets targets;
        targets.extender = &state;
        targets.edid = &transfer;
        targets.upgrade = &handover;
        session.setTargets(targets);
        QObject::connect(&transfer, &EdidTransfer::progressChanged, &transfer, [this] {
            if (transfer.progressVisible())
                progress.append(transfer.progress());
        });
        return true;
    }
    bool told(const char *key) const { return notifier.texts().contains(uiText(key)); }
    // An upgrade script that leaves flashMarker() behind when it runs; empty if it cannot be
    // written.
    QString writeFlashScript()
    {
        const QString script = dir.filePath("flash.sh");
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write("echo started > \"$(dirname \"$0\")/flashed\"\n") < 0)
            return QString();
        return script;
    }
    QString flashMarker() const { return dir.filePath("flashed"); }
};

QString simulatorEdidView()
{
    return formatEdidView(ExtenderPairSim().manualEdid());
}

QList<int> allSteps()
{
    return {6, 12, 18, 25, 31, 37, 43, 50, 56, 62, 68, 75, 81, 87, 93, 100};
}

} // namespace

class TestEdidDevsim : public QObject
{
    Q_OBJECT

private slots:
    void readEndsDoneWithEveryProgressStep();
    void readOfAnAlteredByteFails();
    void lostPartShowsNoBoxUntilTheLastPartComes();
    void writeGoesOutAndReadsBack();
    void writeWhosePartTimesOutReleasesTheButtons();
    void upgradeAcknowledgedInTimeStartsTheScript();
    void upgradeAcknowledgedTooLateStartsNothing();
};

void TestEdidDevsim::readEndsDoneWithEveryProgressStep()
{
    Rig rig;
    QVERIFY2(rig.start({}), qPrintable(rig.devsim.errorText()));
    QVERIFY(rig.transfer.startRead());
    QTRY_VERIFY_WITH_TIMEOUT(rig.told("Info_ReadEDID_Success"), TransferMs);
    QCOMPARE(rig.progress, allSteps());
    QCOMPARE(rig.state.text(S::EdidText), simulatorEdidView());
    QVERIFY(!rig.told("Hint_DeviceResponseTimeout"));
}

void TestEdidDevsim::readOfAnAlteredByteFails()
{
    Rig rig;
    QVERIFY(rig.start({"--edid-alter-byte", "77"}));
    QVERIFY(rig.transfer.startRead());
    QTRY_VERIFY_WITH_TIMEOUT(rig.told("Info_ReadEDID_Failed"), TransferMs);
    QVERIFY(!rig.told("Info_ReadEDID_Success"));
    QCOMPARE(rig.progress, allSteps());
}

void TestEdidDevsim::lostPartShowsNoBoxUntilTheLastPartComes()
{
    Rig rig;
    QVERIFY(rig.start({"--edid-silent-part", "9"}));
    QVERIFY(rig.transfer.startRead());
    // Two tries of 2000 ms, then the link reports the timeout and drops parts 10 to 16.
    QTRY_VERIFY_WITH_TIMEOUT(rig.told("Hint_DeviceResponseTimeout"), TransferMs);
    QCOMPARE(rig.progress, allSteps().mid(0, 8));
    QTest::qWait(500);
    QVERIFY(!rig.told("Info_ReadEDID_Success") && !rig.told("Info_ReadEDID_Failed"));

    // Part 16 still answers: the mask lacks part 9, so the read fails.
    const ReplyExpectation last = EdidRequests::readExpectation(16);
    QVERIFY(ExtenderLines::getManualEdidPart(rig.session.link(), 16, &last));
    QTRY_VERIFY_WITH_TIMEOUT(rig.told("Info_ReadEDID_Failed"), TransferMs);
}

void TestEdidDevsim::writeGoesOutAndReadsBack()
{
    Rig rig;
    QVERIFY(rig.start({}));
    EdidBuffer written{};
    for (int i = 0; i < Edid::Size; ++i)
        written[size_t(i)] = uint8_t(255 - i);
    rig.state.setText(S::EdidText, formatEdidView(written));
    QVERIFY(rig.transfer.startWrite());
    QVERIFY(!rig.transfer.startWrite());
    QVERIFY(rig.told("Info_WaitPatiently"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.told("Info_WriteEDID_Success"), TransferMs);
    QVERIFY(!rig.transfer.writeBusy());
    QCOMPARE(rig.progress, allSteps());

    rig.state.setText(S::EdidText, QString());
    QVERIFY(rig.transfer.startRead());
    // These bytes do not sum to 0, so the read says so, but the text is what was written.
    QTRY_VERIFY_WITH_TIMEOUT(rig.told("Info_ReadEDID_Failed"), TransferMs);
    QCOMPARE(rig.state.text(S::EdidText), formatEdidView(written));
}

void TestEdidDevsim::writeWhosePartTimesOutReleasesTheButtons()
{
    Rig rig;
    QVERIFY(rig.start({"--edid-silent-part", "9"}));
    rig.state.setText(S::EdidText, simulatorEdidView());
    QVERIFY(rig.transfer.startWrite());
    QTRY_VERIFY_WITH_TIMEOUT(rig.told("Hint_DeviceResponseTimeout"), TransferMs);
    QVERIFY(rig.transfer.writeBusy());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.transfer.writeBusy(), TransferMs);
    QVERIFY(!rig.transfer.progressVisible());
    QVERIFY(!rig.told("Info_WriteEDID_Success") && !rig.told("Info_WriteEDID_Failed"));
    rig.notifier.clear();
    QVERIFY(rig.transfer.startRead());
    QVERIFY(!rig.told("Info_WaitPatiently"));
}

void TestEdidDevsim::upgradeAcknowledgedInTimeStartsTheScript()
{
    Rig rig;
    QVERIFY(rig.start({}));
    const QString marker = rig.flashMarker();
    const QString script = rig.writeFlashScript();
    QVERIFY(!script.isEmpty());

    QVERIFY(rig.handover.request(ExtenderLines::Unit::Tx, script));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 3000 + 2000);
    // The port was handed over: the link let it go and keeps off it.
    QVERIFY(!rig.session.link().isConnected(TransportMode::Uart));
    QVERIFY(!rig.session.link().sendThreadSafe("GET TX SYSTEM-INFO\r", nullptr, 2000));
    QVERIFY(rig.notifier.texts().isEmpty());
}

void TestEdidDevsim::upgradeAcknowledgedTooLateStartsNothing()
{
    Rig rig;
    QVERIFY(rig.start({"--delay-ms", "4000"}));
    const QString marker = rig.flashMarker();
    const QString script = rig.writeFlashScript();
    QVERIFY(!script.isEmpty());

    QVERIFY(rig.handover.request(ExtenderLines::Unit::Tx, script));
    QTest::qWait(5500);
    QVERIFY(!QFile::exists(marker));
    QVERIFY(rig.handover.pendingFile().isEmpty());
}

QTEST_MAIN(TestEdidDevsim)
#include "tst_edid_devsim.moc"
