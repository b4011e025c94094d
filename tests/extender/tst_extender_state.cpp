// The extender page model: what each answer pseudo-frame makes the page show.
#include "extender/extender_state.h"

#include <QSignalSpy>
#include <QTest>
#include <map>

using S = ExtenderState;
using Unit = ExtenderLines::Unit;
using Colour = ExtenderState::TextColour;

namespace {

// One pseudo-frame: the answer code, then its payload.
using Frame = QByteArray;
using Frames = QList<Frame>;

// Builds the raw bytes the way feed() expects them, code first. Values are passed as int so that a
// table can write plain numbers, and each is cut to its low eight bits, so a number above 255
// would wrap instead of failing.
Frame frame(uint8_t code, std::initializer_list<int> payload)
{
    Frame bytes(1, char(code));
    for (const int value : payload)
        bytes.append(char(uint8_t(value)));
    return bytes;
}

// A TX system information; every number 0 unless overridden.
Frame txInfo(const std::map<int, int> &values)
{
    // The result has 35 bytes, the code 0xAF and 34 payload bytes. Indexes in the map count from
    // the first payload byte, hence the 1 + below, and must stay within 0 to 33 because the loop
    // overwrites bytes and does not grow the array.
    Frame bytes(1, char(0xAF));
    bytes.append(QByteArray(34, '\0'));
    for (const auto &[index, value] : values)
        bytes[1 + index] = char(uint8_t(value));
    return bytes;
}

// Splits each frame into the code and a view of the bytes behind it, the form extenderAnswer()
// takes. Frames are delivered in list order to the same state, so a later one meets whatever the
// earlier ones left. A frame needs at least its code byte; one without payload arrives as an empty
// view.
void feed(S &state, const Frames &frames)
{
    for (const Frame &f : frames)
        state.extenderAnswer(uint8_t(f[0]), QByteArrayView(f).sliced(1));
}

// A complete TX report, keyed by payload index. Index 0 is 1 for a TX unit and 0 for an RX unit.
// Two-byte numbers have the high byte first: 14 and 15 give 7 * 256 + 128 = 1920, 16 and 17 give 4
// * 256 + 56 = 1080. Bytes 11 to 13 are the shut-down, warning and re-power limits, in that order.
// Several tests share this table, so a changed value has to be followed in each of them.
const std::map<int, int> TypicalTx = {
    {0, 1},   {1, 7},   {2, 5},   {3, 2},   {4, 3},   {5, 1},   {6, 1},    {7, 1},  {8, 1},
    {9, 45},  {10, 50}, {11, 75}, {12, 70}, {13, 65}, {14, 7},  {15, 128}, {16, 4}, {17, 56},
    {18, 60}, {19, 8},  {20, 1},  {21, 7},  {22, 2},  {23, 0},  {24, 1},   {25, 2}, {26, 12},
    {27, 48}, {28, 1},  {29, 3},  {30, 15}, {31, 1},  {32, 90}, {33, 2}};

} // namespace

// The macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace. It lets a whole list of frames be one column of the shownText table.
Q_DECLARE_METATYPE(Frames)

class TestExtenderState : public QObject
{
    Q_OBJECT

private slots:
    void shownText_data();
    void shownText();
    void temperatureStatesFollowLimitsWithHysteresis();
    void signalErrorColoursStatusFieldsOfTargetedUnitOnly();
    void txSystemInformationFillsThePage();
    void systemInformationFromRxUnitFillsRxSideAndTargetsRx();
    void inputSignalsWithoutAudioDisableAudioFieldsAndKeepTexts();
    void listAndRadioSelections();
    void displayPowerAnswerReleasesTheButtons();
    void modeNamesReplacePatternListsAndSelectFirst();
    void truncatedOrUnknownFramesChangeNothing();
    void numberParsing_data();
    void numberParsing();
};

// Each row gives the frames to feed into a fresh state, the field to look at and the exact text
// expected there. The field travels as int and is cast back in shownText().
void TestExtenderState::shownText_data()
{
    QTest::addColumn<Frames>("frames");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");

    // In the cable answers 20 and 110 stand for the open ends of the range, so they gain a minus
    // or plus sign, while a value between them such as 97 is shown as it is.
    QTest::newRow("TX cable class 20") << Frames{frame(0xAD, {20})} << int(S::CableLength) << "20-";
    QTest::newRow("RX cable class 110")
        << Frames{frame(0xDB, {110})} << int(S::CableLength) << "110+";
    QTest::newRow("cable 97 m") << Frames{frame(0xAD, {97})} << int(S::CableLength) << "97";
    // A system information marks the ends differently from the cable answers: 0 becomes 20- and
    // 255 becomes 110+, whereas 20 is an ordinary length here and stays 20.
    QTest::newRow("system info cable 0")
        << Frames{txInfo({{0, 1}, {9, 0}})} << int(S::CableLength) << "20-";
    QTest::newRow("system info cable 20")
        << Frames{txInfo({{0, 1}, {9, 20}})} << int(S::CableLength) << "20";
    QTest::newRow("system info cable 255")
        << Frames{txInfo({{0, 1}, {9, 255}})} << int(S::CableLength) << "110+";
    QTest::newRow("link ON") << Frames{frame(0xAC, {1, 0})} << int(S::LinkStatus) << "ON";
    QTest::newRow("signal OFF") << Frames{frame(0xAB, {0, 1})} << int(S::SignalStatus) << "OFF";
    // Any reading of this byte as exactly 1 would fail here: 2 also shows ON. Display power, a few
    // rows below, treats the same value as OFF.
    QTest::newRow("HPD non-zero") << Frames{frame(0xAA, {2, 1})} << int(S::Hpd) << "ON";
    QTest::newRow("display connected")
        << Frames{frame(0xA5, {1, 1})} << int(S::DisplayState) << "Connected";
    QTest::newRow("display 0") << Frames{frame(0xA5, {0, 1})} << int(S::DisplayState)
                               << "Disconnected";
    QTest::newRow("display power 2 is OFF")
        << Frames{frame(0xA4, {2, 1})} << int(S::DisplayPower) << "OFF";
    // The last byte names the side, 1 for TX and 0 for RX. The same answer code therefore fills
    // different fields in this row and the next.
    QTest::newRow("TX voltages") << Frames{frame(0xA7, {12, 48, 1})} << int(S::TxIpoc) << "48";
    QTest::newRow("RX voltages") << Frames{frame(0xA7, {11, 47, 0})} << int(S::RxSupply) << "11";
    QTest::newRow("RX limits") << Frames{frame(0xA8, {80, 72, 60, 0})} << int(S::RxRePower) << "60";
    // Limits marked as TX must not leak into the RX fields, which are still empty because the
    // state is new.
    QTest::newRow("TX limits not RX")
        << Frames{frame(0xA8, {80, 72, 60, 1})} << int(S::RxRePower) << "";
    QTest::newRow("signal error") << Frames{frame(0xDA, {31})} << int(S::SignalError) << "31";
    // Width is in bytes 0 and 1, height in bytes 3 and 4, high byte first. Then follow refresh
    // rate, colour depth, HDR, audio present, audio rate, channels, HBR and the HDCP class.
    QTest::newRow("input resolution")
        << Frames{frame(0xA6, {7, 128, 0x78, 4, 56, 60, 10, 1, 1, 48, 2, 0, 2})}
        << int(S::Resolution) << "1920 x 1080";
    QTest::newRow("input HDCP class 1")
        << Frames{frame(0xA6, {0, 0, 0x78, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1})} << int(S::InputHdcp)
        << "1.4";
    QTest::newRow("input HBR") << Frames{frame(0xA6, {0, 0, 0x78, 0, 0, 0, 0, 0, 1, 192, 8, 1, 0})}
                               << int(S::HbrPresent) << "YES";
    // The audio rate in a system information is a code, not the rate itself as in 0xA6. Code 3
    // shows 88 and 8 shows STRM, while 12 has no name and falls back to the bare number.
    QTest::newRow("rate code 8") << Frames{txInfo({{0, 1}, {24, 1}, {21, 8}})} << int(S::AudioRate)
                                 << "STRM";
    QTest::newRow("rate code 3") << Frames{txInfo({{0, 1}, {24, 1}, {21, 3}})} << int(S::AudioRate)
                                 << "88";
    QTest::newRow("rate code 12") << Frames{txInfo({{0, 1}, {24, 1}, {21, 12}})}
                                  << int(S::AudioRate) << "12";
    // Rate code 7 alone is enough for YES, even though the separate byte at index 23 says 0.
    QTest::newRow("HBR from rate code 7")
        << Frames{txInfo({{0, 1}, {24, 1}, {21, 7}, {23, 0}})} << int(S::HbrPresent) << "YES";
    // The payload order is temperature, the three limits, supply, then the RxIpoc value, so 46 is
    // the sixth byte.
    QTest::newRow("RX system info")
        << Frames{frame(0xDD, {41, 85, 80, 70, 11, 46})} << int(S::RxIpoc) << "46";
}

// A new state for every row keeps one row's texts and flags from reaching the next, which the rows
// that expect an empty text rely on.
void TestExtenderState::shownText()
{
    QFETCH(Frames, frames);
    QFETCH(int, field);
    QFETCH(QString, text);
    S state;
    feed(state, frames);
    QCOMPARE(state.text(S::Field(field)), text);
}

void TestExtenderState::temperatureStatesFollowLimitsWithHysteresis()
{
    S state;
    // Sets the TX limits to shut-down 75, warning 70 and re-power 65; the final 1 selects TX.
    feed(state, {frame(0xA8, {75, 70, 65, 1})});
    // The order of the readings matters. 72 lies between warning and shut-down, and 80 raises the
    // alarm. 66 is already below the warning limit but keeps the alarm, because only a fall below
    // the re-power limit of 65 ends it; 64 does. Fed to a fresh state, 66 would not show the hold.
    const std::pair<int, Colour> readings[] = {{60, Colour::Normal}, {72, Colour::Warning},
                                               {80, Colour::Alarm},  {76, Colour::Alarm},
                                               {66, Colour::Alarm},  {64, Colour::Normal}};
    for (const auto &[reading, colour] : readings) {
        feed(state, {frame(0xA9, {reading})});
        QCOMPARE(state.text(S::TxTemp), QString::number(reading));
        QCOMPARE(state.colour(S::TxTemp), colour);
        // The RX side has had no reading, so a TX alarm must leave its colour alone.
        QCOMPARE(state.colour(S::RxTemp), Colour::Normal);
    }
    QCOMPARE(S::rgb(Colour::Warning), 0xFFA500u);
    QCOMPARE(S::rgb(Colour::Alarm), 0xFF0000u);

    // RX readings are judged against the RX limits, which the user may have typed.
    state.setText(S::RxShutDown, "50");
    state.setText(S::RxWarning, "40");
    state.setText(S::RxRePower, "30");
    feed(state, {frame(0xDC, {45})});
    // 45 lies between the typed warning limit 40 and the typed shut-down limit 50. The TX limits
    // would have called it normal.
    QCOMPARE(state.colour(S::RxTemp), Colour::Warning);
    QCOMPARE(state.colour(S::TxTemp), Colour::Normal);
    // The RX system information writes its limits before it judges its temperature.
    feed(state, {frame(0xDD, {55, 60, 50, 40, 0, 0})});
    // The frame brings reading 55 with limits 60, 50 and 40, which makes a warning. Judged against
    // the typed shut-down limit of 50 it would have been an alarm, so this result proves the
    // order.
    QCOMPARE(state.tempState(Unit::Rx), S::TempWarning);
}

void TestExtenderState::signalErrorColoursStatusFieldsOfTargetedUnitOnly()
{
    S state;
    // The error count goes first because the link or signal answer that follows is coloured by the
    // count already received. 29 is the last count that leaves it normal, and 30 is the first that
    // does not.
    feed(state, {frame(0xDA, {29}), frame(0xAC, {1, 1})});
    QCOMPARE(state.colour(S::LinkStatus), Colour::Normal);

    feed(state, {frame(0xDA, {30}), frame(0xAC, {1, 1})});
    QCOMPARE(state.colour(S::LinkStatus), Colour::Alarm);
    // Only the link answer has arrived since the count rose, so the signal field is not marked
    // yet. Each field gets its own flag.
    QCOMPARE(state.colour(S::SignalStatus), Colour::Normal);
    QVERIFY(state.errorHigh(Unit::Tx, S::LinkStatusFlag));

    // Flags are kept per unit and the page shows those of the targeted one. The RX unit has none
    // so far, so the colour goes back to normal although the TX flag is still set.
    state.setUnitIsRx(true);
    QCOMPARE(state.colour(S::LinkStatus), Colour::Normal);
    // The final 0 makes this an RX answer. The count of 30 is still remembered, so the RX signal
    // flag is raised without a new error frame.
    feed(state, {frame(0xAB, {1, 0})});
    QCOMPARE(state.colour(S::SignalStatus), Colour::Alarm);
    // Back on TX the two colours swap: the RX signal flag is hidden and the earlier TX link flag
    // shows again.
    state.setUnitIsRx(false);
    QCOMPARE(state.colour(S::SignalStatus), Colour::Normal);
    QCOMPARE(state.colour(S::LinkStatus), Colour::Alarm);

    // A system information sets both flags of its unit from its own error count.
    feed(state, {txInfo({{0, 1}, {29, 2}})});
    // Index 29 carries the error count. With 2 the old link alarm is cleared, and the 40 below
    // raises both fields at once without separate status answers.
    QCOMPARE(state.colour(S::LinkStatus), Colour::Normal);
    feed(state, {txInfo({{0, 1}, {29, 40}})});
    QCOMPARE(state.colour(S::LinkStatus), Colour::Alarm);
    QCOMPARE(state.colour(S::SignalStatus), Colour::Alarm);
}

void TestExtenderState::txSystemInformationFillsThePage()
{
    S state;
    QSignalSpy changed(&state, &S::changed);
    feed(state, {txInfo(TypicalTx)});
    // However many fields one answer fills, the page is told once.
    QCOMPARE(changed.count(), 1);

    // The last two entries are RX fields and must stay empty, since a TX report describes its own
    // side only. AudioRate shows HBR because the rate code is 7.
    const std::pair<S::Field, QString> shown[] = {
        {S::LinkStatus, "ON"},  {S::SignalStatus, "ON"},
        {S::CableLength, "45"}, {S::TxTemp, "50"},
        {S::TxShutDown, "75"},  {S::TxWarning, "70"},
        {S::TxRePower, "65"},   {S::Resolution, "1920 x 1080"},
        {S::RefreshRate, "60"}, {S::ColourDepth, "8"},
        {S::HdrPresent, "YES"}, {S::AudioPresent, "YES"},
        {S::AudioRate, "HBR"},  {S::Channels, "2"},
        {S::HbrPresent, "YES"}, {S::InputHdcp, "2.2"},
        {S::TxSupply, "12"},    {S::TxIpoc, "48"},
        {S::SignalError, "3"},  {S::KeepAliveTimeout, "15"},
        {S::OffTimer, "90"},    {S::RxShutDown, ""},
        {S::RxSupply, ""}};
    for (const auto &[field, text] : shown)
        QCOMPARE(state.text(field), text);

    QCOMPARE(state.selection(S::Pattern), 7);
    // The frame says timing 5, but the list leaves out timings 0 and 1, so the row is 5 - 2 = 3.
    QCOMPARE(state.selection(S::PatternTiming), 3);
    QCOMPARE(state.selection(S::PredefinedEdid), 3);
    QCOMPARE(state.selection(S::AutoOnOff), 1);
    QCOMPARE(state.selection(S::InputHdcpConfig), 2);
    QCOMPARE(state.checked(S::HdcpGroup), 2);
    QCOMPARE(state.checked(S::FourKGroup), 1);
    QCOMPARE(state.checked(S::NoSignalGroup), 1);
    // choice() is the remembered option and checked() the button shown as set. They agree here; an
    // answer with an unknown option is where choice() must hold on to the old value.
    QCOMPARE(state.choice(S::HdcpGroup), 2);
    QVERIFY(state.protectionOn());
    QCOMPARE(state.protectionCaption(), QStringLiteral("Enable"));
    // Two separate facts: which unit sent the last report, and which unit the page is targeting. A
    // system information sets both.
    QVERIFY(state.reportingUnitIsTx());
    QVERIFY(!state.unitIsRx());
    QVERIFY(state.audioFieldsEnabled());
}

void TestExtenderState::systemInformationFromRxUnitFillsRxSideAndTargetsRx()
{
    S state;
    QSignalSpy unitChanged(&state, &S::reportingUnitChanged);
    // The same numbers as the TX report with only the unit byte and the protection byte changed,
    // so the differing results below come from those two bytes alone.
    std::map<int, int> rx = TypicalTx;
    rx[0] = 0;
    rx[28] = 0;
    feed(state, {txInfo(rx)});

    QVERIFY(!state.reportingUnitIsTx());
    QVERIFY(state.unitIsRx());
    // A new state counts as TX, so the first RX report is already a change.
    QCOMPARE(unitChanged.count(), 1);
    QCOMPARE(state.text(S::RxShutDown), QStringLiteral("75"));
    QCOMPARE(state.text(S::RxTemp), QStringLiteral("50"));
    QCOMPARE(state.text(S::RxSupply), QStringLiteral("12"));
    QCOMPARE(state.text(S::TxShutDown), QString());
    QCOMPARE(state.text(S::TxTemp), QString());
    QCOMPARE(state.text(S::TxSupply), QString());
    // The TX report filled this field with 15 from the same byte; from an RX unit it is left
    // untouched.
    QCOMPARE(state.text(S::KeepAliveTimeout), QString());
    QCOMPARE(state.protectionCaption(), QStringLiteral("Disable"));

    // Repeating a report from the same unit must not signal again; only the switch back to TX
    // raises the count to 2.
    feed(state, {txInfo(rx)});
    QCOMPARE(unitChanged.count(), 1);
    feed(state, {txInfo(TypicalTx)});
    QCOMPARE(unitChanged.count(), 2);
    QVERIFY(!state.unitIsRx());
}

void TestExtenderState::inputSignalsWithoutAudioDisableAudioFieldsAndKeepTexts()
{
    S state;
    // Audio present is byte 8, here 1. The size is 15 * 256 = 3840 by 8 * 256 + 112 = 2160.
    feed(state, {frame(0xA6, {15, 0, 0x78, 8, 112, 30, 12, 0, 1, 48, 6, 0, 0})});
    QVERIFY(state.audioFieldsEnabled());
    QCOMPARE(state.text(S::Resolution), QStringLiteral("3840 x 2160"));
    QCOMPARE(state.text(S::AudioRate), QStringLiteral("48"));
    QCOMPARE(state.text(S::HdrPresent), QStringLiteral("NO"));
    QCOMPARE(state.text(S::InputHdcp), QStringLiteral("OFF"));

    // Byte 8 is now 0, so the audio rate 96 and the 8 channels in this frame are ignored and 48
    // and 6 stay visible. The picture fields are not held back and take the new values.
    feed(state, {frame(0xA6, {7, 128, 0x78, 4, 56, 60, 8, 1, 0, 96, 8, 1, 2})});
    QVERIFY(!state.audioFieldsEnabled());
    QCOMPARE(state.text(S::AudioPresent), QStringLiteral("NO"));
    QCOMPARE(state.text(S::AudioRate), QStringLiteral("48"));
    QCOMPARE(state.text(S::Channels), QStringLiteral("6"));
    QCOMPARE(state.text(S::Resolution), QStringLiteral("1920 x 1080"));

    // In a system information the audio flag sits at index 24, and it switches the fields off and
    // on in the same way.
    feed(state, {txInfo({{0, 1}, {24, 0}})});
    QVERIFY(!state.audioFieldsEnabled());
    feed(state, {txInfo({{0, 1}, {24, 1}})});
    QVERIFY(state.audioFieldsEnabled());
}

void TestExtenderState::listAndRadioSelections()
{
    S state;
    // -1 means that nothing is selected; 0 would be the first entry.
    for (int list = 0; list < S::ListCount; ++list)
        QCOMPARE(state.selection(S::List(list)), -1);
    QCOMPARE(state.checked(S::HdcpGroup), -1);

    // Pattern 7 is used as the row directly, while timing 5 becomes row 3. Reading the entries as
    // well proves that the rows carry the right names, not just matching numbers.
    feed(state, {frame(0xDF, {7, 5, 1})});
    QCOMPARE(state.selection(S::Pattern), 7);
    QCOMPARE(state.selection(S::PatternTiming), 3);
    QCOMPARE(state.entries(S::PatternTiming).at(3), QStringLiteral("1080P60"));
    QCOMPARE(state.entries(S::Pattern).at(7), QStringLiteral("Checker Board"));
    // Timings 0 and 1 are not offered, so the list shows no choice.
    feed(state, {frame(0xDF, {1, 0, 1})});
    QCOMPARE(state.selection(S::PatternTiming), -1);

    // Predefined EDIDs are numbered like their rows, without the shift the timings have.
    feed(state, {frame(0xA0, {16, 1})});
    QCOMPARE(state.selection(S::PredefinedEdid), 16);
    QCOMPARE(state.entries(S::PredefinedEdid).at(16), QStringLiteral("1360x768"));
    // Three answers in one go, each for its own radio group, to show that none of them disturbs
    // another. The first byte is the option number.
    feed(state, {frame(0xA3, {3, 1}), frame(0xA2, {2, 1}), frame(0xA1, {0, 1})});
    QCOMPARE(state.checked(S::HdcpGroup), 3);
    QCOMPARE(state.checked(S::FourKGroup), 2);
    QCOMPARE(state.checked(S::NoSignalGroup), 0);
    // An option the group does not have leaves the remembered choice alone.
    feed(state, {frame(0xA3, {9, 1})});
    QCOMPARE(state.choice(S::HdcpGroup), 3);

    feed(state, {frame(0xDE, {1, 1})});
    QVERIFY(state.protectionOn());
    feed(state, {frame(0xDE, {0, 1})});
    QVERIFY(!state.protectionOn());
}

void TestExtenderState::displayPowerAnswerReleasesTheButtons()
{
    S state;
    // The state does not set this by itself here: the caller marks the request as pending, and the
    // power answer ends the wait while it also updates the text.
    state.setDisplayPowerPending(true);
    feed(state, {frame(0xA4, {1, 1})});
    QVERIFY(!state.displayPowerPending());
    QCOMPARE(state.text(S::DisplayPower), QStringLiteral("ON"));
}

void TestExtenderState::modeNamesReplacePatternListsAndSelectFirst()
{
    S state;
    const QStringList names{"Mode1", "Mode2", "Mode3"};
    // Both lists take the same names, and row 0 is selected in each even though no answer has
    // arrived.
    state.setModeNames(names);
    QCOMPARE(state.entries(S::Pattern), names);
    QCOMPARE(state.entries(S::PatternTiming), names);
    QCOMPARE(state.selection(S::Pattern), 0);
    QCOMPARE(state.selection(S::PatternTiming), 0);
    // With three names, pattern 7 and timing row 5 - 2 = 3 are both past the end. The selection
    // has to be cleared; keeping the old row would show a mode the device does not use.
    feed(state, {frame(0xDF, {7, 5, 1})});
    QCOMPARE(state.selection(S::Pattern), -1);
    QCOMPARE(state.selection(S::PatternTiming), -1);
    feed(state, {frame(0xDF, {2, 3, 1})});
    QCOMPARE(state.selection(S::Pattern), 2);
    // The shift by two still applies to the replaced list: timing 3 is row 1.
    QCOMPARE(state.selection(S::PatternTiming), 1);
}

void TestExtenderState::truncatedOrUnknownFramesChangeNothing()
{
    S state;
    feed(state, {txInfo(TypicalTx)});
    // Created after the first report, so the count covers only the bad frames.
    QSignalSpy changed(&state, &S::changed);
    // 34 bytes including the code, one payload byte too few. Its unit byte is 0, so taking it
    // anyway would switch the page to RX, which the check of the reporting unit below would
    // notice.
    const Frame shortInfo = txInfo({{0, 0}}).left(34);
    // Several of these stop one byte short: 0xDD needs six payload bytes and 0xA8 needs four. A
    // frame must be refused as a whole, because filling the fields that did arrive would already
    // emit changed.
    feed(state,
         {shortInfo, frame(0xDD, {1, 2, 3, 4, 5}), frame(0xA6, {1, 2, 3}), frame(0xA8, {1, 2, 3}),
          frame(0xA9, {}), frame(0xDF, {1}), frame(0xB0, {1, 2}), frame(0xAE, {1})});
    QCOMPARE(changed.count(), 0);
    QVERIFY(state.reportingUnitIsTx());
    QCOMPARE(state.text(S::TxTemp), QStringLiteral("50"));
}

// The rows mark the edges of what a typed limit may be: digits only, with blanks around them
// allowed, up to 65535. Leading zeros are fine, so 0070 is 70.
void TestExtenderState::numberParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value"); // -1: not a number

    QTest::newRow("plain") << "75" << 75;
    QTest::newRow("blanks around") << " 80 " << 80;
    QTest::newRow("largest") << "65535" << 65535;
    QTest::newRow("leading zeros") << "0070" << 70;
    QTest::newRow("too large") << "65536" << -1;
    QTest::newRow("too long") << "100000" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("letters") << "7a" << -1;
    QTest::newRow("sign") << "-5" << -1;
}

void TestExtenderState::numberParsing()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    const auto parsed = S::number(text);
    // -1 can stand for a refused text because accepted values start at 0. The conversion to int
    // gives both sides of the comparison the same type.
    QCOMPARE(parsed ? int(*parsed) : -1, value);
}

// Runs without an application object. That is enough as long as signals are delivered directly;
// anything that needs an event loop would need a different main.
QTEST_APPLESS_MAIN(TestExtenderState)
#include "tst_extender_state.moc"
