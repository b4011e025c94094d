// The extender buttons: the exact lines each one sends, its gates and its number fields.
#include "base/click_guard.h"
#include "base/text_tables.h"
#include "common/recording_notifier.h"
#include "common/recording_sender.h"
#include "device/connect_flow.h"
#include "device/device_state.h"
#include "extender/extender_actions.h"
#include "extender/extender_state.h"
#include "link/extender_lines.h"
#include "link/request_sender.h"

#include <QTest>

using A = ExtenderActions;
using S = ExtenderState;

namespace {

// Notes each start and lets nothing expire; a test that needs an expiry calls flow.onTimer()
// itself. Stops are not recorded, so started also keeps timers that were stopped since.
struct RecordingTimers final : TimerDriver
{
    QList<int> started;
    void start(int id) override { started.append(id); }
    void stop(int) override {}
};

// The page's objects as the main window wires them, with a free click guard before each click.
struct Page
{
    S state;
    RecordingSender sender;
    RecordingTimers timers;
    DeviceState device;
    // The flow and the actions refer to the members above them, so the order of declaration must
    // be kept.
    ConnectFlow flow{device, sender, timers, nullptr};
    A actions{state, sender, &flow};

    Page()
    {
        // The guard is shared by the whole process, so a click in an earlier test could still hold
        // it.
        clickGuardInstance().release();
        // Gives the flow the page's state, so that an expired display power timer can release the
        // buttons again.
        flow.setExtender(&state);
    }
    // Returns whether the click was carried out. The guard is released first, so a false here
    // comes from another gate or from a failed send.
    bool click(int id)
    {
        clickGuardInstance().release();
        return actions.click(id);
    }
};

} // namespace

class TestExtenderActions : public QObject
{
    Q_OBJECT

private slots:
    void linesSent_data();
    void linesSent();
    void getButtonsEmptyTheirFieldsFirst();
    void radioChoiceThenSetSendsTheRememberedChoice();
    void testPatternSetNeedsBothSelections();
    void listSetButtonsSendTheChosenEntry();
    void numberFieldsAreCheckedBeforeSending_data();
    void numberFieldsAreCheckedBeforeSending();
    void displayPowerPendingIgnoresEveryButton();
    void secondClickWithinTheGuardIsIgnored();
    void timersArmedByRefreshVoltageAndDisplayPower();
    void failedSendLeavesProtectionAndPendingFlagAlone();
};

// Each row selects a unit with targetRx, clicks one button and lists the lines in the order they
// must go out. The readKind belongs to the first line; -1 leaves it unchecked, for rows that send
// nothing.
void TestExtenderActions::linesSent_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("targetRx");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<int>("readKind");

    // The temperature buttons name their unit themselves: here RX is asked while TX is selected,
    // and the next row does the reverse.
    QTest::newRow("Get Rx Temp") << int(A::GetRxTemp) << false
                                 << QByteArrayList{"GET RX CPU-TEMP\r"} << 5;
    QTest::newRow("Get Tx Temp") << int(A::GetTxTemp) << true << QByteArrayList{"GET TX CPU-TEMP\r"}
                                 << 6;
    QTest::newRow("Read Rx") << int(A::ReadRxLimits) << false
                             << QByteArrayList{"GET RX SAFE-TEMP-VALUE\r"} << 8;
    // The cable length is asked of the selected unit, so the same button appears twice with
    // different lines.
    QTest::newRow("cable to RX") << int(A::GetCableLength) << true
                                 << QByteArrayList{"GET RX CABLE-LENGTH\r"} << 1;
    QTest::newRow("cable to TX") << int(A::GetCableLength) << false
                                 << QByteArrayList{"GET TX CABLE-LENGTH\r"} << 1;
    QTest::newRow("link to RX") << int(A::GetLinkStatus) << true
                                << QByteArrayList{"GET RX LINK-STATUS\r"} << 2;
    QTest::newRow("signal to TX") << int(A::GetSignalStatus) << false
                                  << QByteArrayList{"GET TX SIGNAL-STATUS\r"} << 3;
    QTest::newRow("HPD to RX") << int(A::PulseHpd) << true << QByteArrayList{"SET RX PULL-HPD\r"}
                               << 4;
    QTest::newRow("signal error to RX")
        << int(A::GetSignalError) << true << QByteArrayList{"GET RX SIGNAL-ERROR\r"} << 24;
    // RX is selected, yet the question still goes to TX.
    QTest::newRow("read info") << int(A::ReadInputInfo) << true
                               << QByteArrayList{"GET TX INPUT-HDMISIGNALS\r"} << 11;
    QTest::newRow("Vol-") << int(A::VolumeDown) << false << QByteArrayList{"SET TX CEC-VOLDEC\r"}
                          << 12;
    QTest::newRow("Vol+") << int(A::VolumeUp) << false << QByteArrayList{"SET TX CEC-VOLADD\r"}
                          << 13;
    QTest::newRow("Mute") << int(A::Mute) << false << QByteArrayList{"SET TX CEC-MUTE\r"} << 14;
    QTest::newRow("Display On") << int(A::DisplayOn) << false
                                << QByteArrayList{"SET TX DISPLAY-ON\r"} << 15;
    QTest::newRow("Display Off") << int(A::DisplayOff) << true
                                 << QByteArrayList{"SET TX DISPLAY-OFF\r"} << 16;
    QTest::newRow("Display") << int(A::ReadDisplay) << false
                             << QByteArrayList{"GET TX READ-DISPLAY\r"} << 17;
    QTest::newRow("Display power")
        << int(A::ReadDisplayPower) << false << QByteArrayList{"GET TX DISPLAY-POWER\r"} << 18;
    QTest::newRow("HDCP Get") << int(A::HdcpGet) << false << QByteArrayList{"GET TX HDCP-OPTION\r"}
                              << 19;
    QTest::newRow("4K Get") << int(A::ScalingGet) << false << QByteArrayList{"GET TX 4K-HANDLE\r"}
                            << 20;
    QTest::newRow("no-signal Get")
        << int(A::NoSignalGet) << false << QByteArrayList{"GET TX NO-SIGNAL-HANDLE\r"} << 21;
    QTest::newRow("EDID Get") << int(A::EdidGet) << false
                              << QByteArrayList{"GET TX PREDEFINE-EDID\r"} << 22;
    QTest::newRow("pattern Get") << int(A::TestPatternGet) << false
                                 << QByteArrayList{"GET TX TEST-PATTERN\r"} << 23;
    // Just the TX question goes out with the click; the one for RX follows when the voltage timer
    // expires.
    QTest::newRow("voltage Get") << int(A::VoltageGet) << true
                                 << QByteArrayList{"GET TX SUPPOC-VOLTAGE\r"} << 9;
    // Here too the RX question is left to a timer and is not part of the click.
    QTest::newRow("Refresh all") << int(A::RefreshAll) << true
                                 << QByteArrayList{"GET TX SYSTEM-INFO\r"} << 0;
    QTest::newRow("Reset, RX first")
        << int(A::Reset) << false << QByteArrayList{"SET RX RESET-ALL\r", "SET TX RESET-ALL\r"}
        << 0;
    // Protection is off in a fresh state, so the first click switches it on. The order is the
    // reverse of the reset above, where RX comes first.
    QTest::newRow("protection on, TX first")
        << int(A::TemperatureProtection) << false
        << QByteArrayList{"SET TX SAFE-TEMP-ONOFF ON\r", "SET RX SAFE-TEMP-ONOFF ON\r"} << 0;
    // No radio has been clicked, so the Set button sends the choice the page starts with.
    QTest::newRow("HDCP Set, default choice")
        << int(A::HdcpSet) << false << QByteArrayList{"SET TX HDCP-OPTION FOLLOW-INPUT\r"} << 0;
    // Nothing is selected in the EDID list, so there is no entry to send.
    QTest::newRow("EDID Set without a choice")
        << int(A::EdidSet) << false << QByteArrayList{} << -1;
    QTest::newRow("hidden RX voltage") << int(A::VoltageRxGet) << false << QByteArrayList{} << -1;
    QTest::newRow("EDID file, later") << int(A::LoadEdidFile) << false << QByteArrayList{} << -1;
    QTest::newRow("radio sends nothing") << int(A::Hdcp22) << false << QByteArrayList{} << -1;
}

void TestExtenderActions::linesSent()
{
    QFETCH(int, id);
    QFETCH(bool, targetRx);
    QFETCH(QByteArrayList, lines);
    QFETCH(int, readKind);
    Page page;
    page.state.setUnitIsRx(targetRx);
    page.click(id);
    QCOMPARE(page.sender.frames(), lines);
    // Rows without lines have no first kind, and first() must not be called on an empty list.
    if (readKind >= 0)
        QCOMPARE(page.sender.readKinds().first(), readKind);
}

void TestExtenderActions::getButtonsEmptyTheirFieldsFirst()
{
    Page page;
    // A filler in each field from 1 on tells a field that was emptied from one that was left
    // alone. Field 0 is not used here.
    for (int n = 1; n < S::FieldCount; ++n)
        page.state.setText(S::Field(n), QStringLiteral("x"));

    page.click(A::ReadTxLimits);
    for (const S::Field f : {S::TxShutDown, S::TxWarning, S::TxRePower})
        QCOMPARE(page.state.text(f), QString());
    // Reading the limits of one unit leaves the other unit's fields as they are.
    QCOMPARE(page.state.text(S::RxShutDown), QStringLiteral("x"));

    page.click(A::VoltageGet);
    // The fields of both units are emptied at once, although the RX question is sent later.
    for (const S::Field f : {S::TxSupply, S::TxIpoc, S::RxSupply, S::RxIpoc})
        QCOMPARE(page.state.text(f), QString());

    page.click(A::RefreshAll);
    for (int n = 1; n < S::FieldCount; ++n) {
        const S::Field f = S::Field(n);
        // These five fields survive a refresh. A field added to the enum is expected to be emptied
        // unless it is named here.
        const bool kept = f == S::Hpd || f == S::DisplayState || f == S::DisplayPower ||
                          f == S::KeepAliveTimeout || f == S::OffTimer;
        QCOMPARE(page.state.text(f), kept ? QStringLiteral("x") : QString());
    }
}

void TestExtenderActions::radioChoiceThenSetSendsTheRememberedChoice()
{
    Page page;
    // A radio click only stores the choice. The three lines compared below come from the Set
    // buttons, so the radios have sent nothing.
    page.click(A::Hdcp22);
    QCOMPARE(page.state.checked(S::HdcpGroup), 2);
    page.click(A::Scaling4k60);
    page.click(A::NoSignalNoTiming);
    page.click(A::HdcpSet);
    page.click(A::ScalingSet);
    page.click(A::NoSignalSet);
    QCOMPARE(page.sender.frames(),
             (QByteArrayList{"SET TX HDCP-OPTION FORCE-2.2\r", "SET TX 4K-HANDLE 4K60-420\r",
                             "SET TX NO-SIGNAL-HANDLE NO-TIMING\r"}));

    // Set checks the remembered choice's button again, whatever the radios showed meanwhile.
    page.state.extenderAnswer(0xA3, QByteArray("\x09\x01", 2));
    page.click(A::HdcpSet);
    QCOMPARE(page.state.checked(S::HdcpGroup), 2);
}

void TestExtenderActions::testPatternSetNeedsBothSelections()
{
    Page page;
    // First the pattern is chosen without a timing, then a timing without a pattern; -1 means no
    // selection. Neither click may send a line.
    page.state.select(S::Pattern, 7);
    page.click(A::TestPatternSet);
    page.state.select(S::Pattern, -1);
    page.state.select(S::PatternTiming, 3);
    page.click(A::TestPatternSet);
    QVERIFY(page.sender.frames().isEmpty());

    // The timing chosen above is still 3, so both selections are now present.
    page.state.select(S::Pattern, 7);
    page.click(A::TestPatternSet);
    QCOMPARE(page.sender.frames(), QByteArrayList{"SET TX TEST-PATTERN CHECKER-BOARD 1080P60\r"});

    // With mode names the list positions still go out, reduced into the tables.
    page.state.setModeNames({"Mode1", "Mode2", "Mode3", "Mode4", "Mode5", "Mode6", "Mode7", "Mode8",
                             "Mode9", "Mode10", "Mode11", "Mode12", "Mode13", "Mode14"});
    // Position 13 is the last of the 14 names, yet the line carries the table's word BLUE and not
    // "Mode14".
    page.state.select(S::Pattern, 13);
    page.state.select(S::PatternTiming, 6);
    page.click(A::TestPatternSet);
    QCOMPARE(page.sender.frames().last(), QByteArray("SET TX TEST-PATTERN BLUE 4K50\r"));
}

void TestExtenderActions::listSetButtonsSendTheChosenEntry()
{
    Page page;
    // Both lists are still without a selection, so these two clicks must send nothing.
    page.click(A::HdcpConfig);
    page.click(A::AutoOnOff);
    QVERIFY(page.sender.frames().isEmpty());
    // The list position decides the word that is sent: 21 gives PASS here, and 2 and 1 give OFF
    // and ON in the lists below.
    page.state.select(S::PredefinedEdid, 21);
    page.state.select(S::InputHdcpConfig, 2);
    page.state.select(S::AutoOnOff, 1);
    page.click(A::EdidSet);
    page.click(A::HdcpConfig);
    page.click(A::AutoOnOff);
    QCOMPARE(page.sender.frames(),
             (QByteArrayList{"SET TX PREDEFINE-EDID PASS\r", "SET TX INPUT-HDCP-CONFIG OFF\r",
                             "SET TX AUTO-ONOFF-CONFIG ON\r"}));
}

void TestExtenderActions::numberFieldsAreCheckedBeforeSending_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QStringList>("texts"); // the fields the button reads, in its order
    QTest::addColumn<QByteArray>("line");   // empty: nothing may go out

    // The leading blank in the third text is accepted and does not reach the line.
    QTest::newRow("Set Tx") << int(A::SetTxLimits) << QStringList{"75", "70", " 65"}
                            << QByteArray("SET TX SAFE-TEMP-VALUE 75 70 65\r");
    QTest::newRow("Set Rx") << int(A::SetRxLimits) << QStringList{"90", "85", "80"}
                            << QByteArray("SET RX SAFE-TEMP-VALUE 90 85 80\r");
    // The second text ends in the letter O, not a zero. One bad field holds back the whole line.
    QTest::newRow("Set Tx, letters")
        << int(A::SetTxLimits) << QStringList{"75", "7O", "65"} << QByteArray();
    QTest::newRow("Set Rx, empty")
        << int(A::SetRxLimits) << QStringList{"75", "70", ""} << QByteArray();
    // 65535 is the largest value accepted; the next row is one above it and sends nothing.
    QTest::newRow("Time Out") << int(A::KeepAliveTimeOut) << QStringList{"65535"}
                              << QByteArray("SET TX VKA-TIMEOUT 65535\r");
    QTest::newRow("Time Out, too large")
        << int(A::KeepAliveTimeOut) << QStringList{"65536"} << QByteArray();
    // The line is built from the number and not from the text, so the leading zeros are gone.
    QTest::newRow("Off Timer") << int(A::OffTimer) << QStringList{"007"}
                               << QByteArray("SET TX AUTO-OFF-TIMER 7\r");
}

void TestExtenderActions::numberFieldsAreCheckedBeforeSending()
{
    QFETCH(int, id);
    QFETCH(QStringList, texts);
    QFETCH(QByteArray, line);
    RecordingNotifier notifier;
    Page page;
    notifier.listenTo(page.actions);
    // The fields stand in the same order as the texts of a row: shut down, warning, re-power. An
    // id that is not named here falls through to the keep-alive field, so a row for a new button
    // needs its own branch.
    const QList<S::Field> fields =
        id == A::SetTxLimits   ? QList{S::TxShutDown, S::TxWarning, S::TxRePower}
        : id == A::SetRxLimits ? QList{S::RxShutDown, S::RxWarning, S::RxRePower}
        : id == A::OffTimer    ? QList{S::OffTimer}
                               : QList{S::KeepAliveTimeout};
    for (int i = 0; i < fields.size(); ++i)
        page.state.setText(fields[i], texts[i]);
    page.click(id);
    if (line.isEmpty()) {
        QVERIFY(page.sender.frames().isEmpty());
        // A refused click gives one warning, and its text names the same range for each of these
        // buttons.
        QCOMPARE(notifier.count(), 1);
        QCOMPARE(notifier.messages().first().severity, Severity::Warning);
        QCOMPARE(notifier.lastText(),
                 uiText("NAMESPACE_MATRIX::wcsString_Invalid") + ": 0 - 65535");
    } else {
        QCOMPARE(page.sender.frames(), QByteArrayList{line});
        QCOMPARE(notifier.count(), 0);
    }
}

void TestExtenderActions::displayPowerPendingIgnoresEveryButton()
{
    Page page;
    QVERIFY(page.click(A::ReadDisplayPower));
    // The flag is set once the question is sent. It is cleared by the 0xA4 answer or by the
    // display power timer, and both ways are tried below.
    QVERIFY(page.state.displayPowerPending());
    QVERIFY(!page.click(A::GetTxTemp));
    QVERIFY(!page.click(A::UnitRx));
    // The unit radio is held back as well, so the selection has not moved.
    QVERIFY(!page.state.unitIsRx());
    QCOMPARE(page.sender.frames().size(), 1);

    page.state.extenderAnswer(0xA4, QByteArray("\x01\x01", 2));
    QVERIFY(page.click(A::GetTxTemp));
    QCOMPARE(page.sender.frames().last(), QByteArray("GET TX CPU-TEMP\r"));

    // The 10 s timer releases the buttons when no answer comes.
    page.click(A::ReadDisplayPower);
    QVERIFY(!page.click(A::Mute));
    // Stands for the ten seconds passing without an answer.
    page.flow.onTimer(ConnectFlow::DisplayPowerTimer);
    QVERIFY(page.click(A::Mute));
    // Commands by id do not pass the click gates.
    page.state.setDisplayPowerPending(true);
    QVERIFY(page.actions.run(A::Mute));
}

// Calls actions.click() directly, because the page's own click() releases the guard each time and
// would hide what is tested.
void TestExtenderActions::secondClickWithinTheGuardIsIgnored()
{
    Page page;
    QVERIFY(page.actions.click(A::GetTxTemp));
    // A different button is refused too: the guard is shared and not kept per button.
    QVERIFY(!page.actions.click(A::GetRxTemp));
    QCOMPARE(page.sender.frames(), QByteArrayList{"GET TX CPU-TEMP\r"});
    clickGuardInstance().release();
    QVERIFY(page.actions.click(A::GetRxTemp));
    QCOMPARE(page.sender.frames().size(), 2);
}

void TestExtenderActions::timersArmedByRefreshVoltageAndDisplayPower()
{
    Page page;
    // Set beforehand so that the check below can see the refresh clear it.
    page.device.setDeviceAnswered(true);
    page.click(A::RefreshAll);
    // The click only arms the timer. The question to RX goes out when it expires, which the next
    // call brings about.
    QCOMPARE(page.timers.started, QList<int>{ConnectFlow::RxProbeTimer});
    QVERIFY(!page.device.deviceAnswered());
    page.flow.onTimer(ConnectFlow::RxProbeTimer);
    QCOMPARE(page.sender.frames().last(), QByteArray("GET RX SYSTEM-INFO\r"));

    // Emptied so that the next comparison sees just the timer of the next button.
    page.timers.started.clear();
    page.click(A::VoltageGet);
    QCOMPARE(page.timers.started, QList<int>{ConnectFlow::VoltageTimer});
    page.flow.onTimer(ConnectFlow::VoltageTimer);
    QCOMPARE(page.sender.frames().last(), QByteArray("GET RX SUPPOC-VOLTAGE\r"));

    page.timers.started.clear();
    page.click(A::ReadDisplayPower);
    QCOMPARE(page.timers.started, QList<int>{ConnectFlow::DisplayPowerTimer});
}

void TestExtenderActions::failedSendLeavesProtectionAndPendingFlagAlone()
{
    Page page;
    // With 0 the sender refuses every line, as a closed link would.
    page.sender.acceptedSends = 0;
    QVERIFY(!page.click(A::TemperatureProtection));
    // The state changes only after a successful send, so the page does not show a protection that
    // was never switched on.
    QVERIFY(!page.state.protectionOn());
    QVERIFY(!page.click(A::ReadDisplayPower));
    // A pending flag without a question on its way would block the buttons until the timer ran
    // out.
    QVERIFY(!page.state.displayPowerPending());
    page.sender.acceptedSends = -1;
    QVERIFY(page.click(A::TemperatureProtection));
    QVERIFY(page.state.protectionOn());
    QCOMPARE(page.state.protectionCaption(), QStringLiteral("Enable"));
    page.click(A::TemperatureProtection);
    // Protection is on by now, so this click switches it off. The TX line goes first, which makes
    // the RX line the last.
    QCOMPARE(page.sender.frames().last(), QByteArray("SET RX SAFE-TEMP-ONOFF OFF\r"));
}

// The actions are tested without widgets, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestExtenderActions)
#include "tst_extender_actions.moc"
