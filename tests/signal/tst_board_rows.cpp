// What a signal settings row shows for every board type: type lists with their selection,
// enabled state and width, format lists, audio, and the feed-format text.
#include "base/text_tables.h"
#include "signal/board_lists.h"

#include <QtTest>

namespace {

// Checks the BoardRows functions, which turn the state of one input or output board into what its
// settings row displays. The helpers here build a state from a type number and a timing, the tests
// fill in the remaining fields, and the returned ChoiceList or text is compared with literal
// expectations. No window, model or sender takes part, and no state is shared between tests. Most
// tests are table driven, with one row for each board type or edge case.
QString noSignal()
{
    return uiText("NAMESPACE_SETTING_SIGNAL::String_NoSignal");
}

// A type with known set to false still decides which list is offered; only the selection is
// withheld.
InputBoardState inputOf(int type, bool known = true)
{
    InputBoardState board;
    board.type = type;
    board.typeKnown = known;
    return board;
}

OutputBoardState outputOf(int type, bool known = true)
{
    OutputBoardState board;
    board.type = type;
    board.typeKnown = known;
    return board;
}

// The auto parameter lets input and output states share this helper. The scan is fixed to
// progressive, so 1920, 1080, 60 reads as "1920x1080p60". signalPresent is not touched, and the
// label test sets it separately.
void setTiming(auto &board, int width, int height, int rate)
{
    board.width = width;
    board.height = height;
    board.progressive = 1;
    board.rate = rate;
}

} // namespace

// Qt Test calls a slot ending in _data before the slot of the same name and then runs that slot
// once for each row. The column names must therefore match the names used in QFETCH and QTEST
// exactly.
class TestBoardRows : public QObject
{
    Q_OBJECT
private slots:
    void inputTypeList_data();
    void inputTypeList();
    void inputFormatList_data();
    void inputFormatList();
    void inputAudioAndLabels();
    void outputTypeList_data();
    void outputTypeList();
    void outputFormatList_data();
    void outputFormatList();
    void uhdOutputLists();
    void outputFeedText_data();
    void outputFeedText();
};

void TestBoardRows::inputTypeList_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("wide");
    // Types 3 to 6 share this list and the selected index is the type minus 3, so VGA, type 6,
    // selects entry 3.
    const QString multi = "DVI|CVBS|YPbPr|VGA";
    QTest::newRow("0 Fiber") << 0 << true << "Fiber" << 0 << false << false;
    QTest::newRow("1 SDI") << 1 << true << "SDI" << 0 << false << false;
    QTest::newRow("2 HDBST") << 2 << true << "HDBST" << 0 << false << false;
    QTest::newRow("3 DVI known") << 3 << true << multi << 0 << true << false;
    // The same list as for a known DVI board, but with nothing selected until the type has been
    // reported.
    QTest::newRow("3 DVI unknown") << 3 << false << multi << -1 << true << false;
    QTest::newRow("4 CVBS") << 4 << true << multi << 1 << true << false;
    QTest::newRow("5 YPbPr") << 5 << true << multi << 2 << true << false;
    QTest::newRow("6 VGA") << 6 << true << multi << 3 << true << false;
    // The input list stops at VGA, so type 7 would need index 4, which does not exist; the result
    // is -1. The output list does have that fifth entry.
    QTest::newRow("7 HDMI has no entry") << 7 << true << multi << -1 << true << false;
    QTest::newRow("8 HDMI-Direct") << 8 << true << "HDMI-Direct" << 0 << false << false;
    // A UHD input gets a list of one entry that is still enabled, unlike the other lists of one
    // entry above.
    QTest::newRow("9 UHD-HDMI") << 9 << true << "UHD-HDMI" << 0 << true << true;
    QTest::newRow("10 UHD-DVI") << 10 << true << "UHD-DVI" << 0 << true << true;
    QTest::newRow("11 UHD-HDMI-1.4") << 11 << true << "UHD-HDMI-1.4" << 0 << true << true;
    QTest::newRow("12 UHD-HDMI-2.2") << 12 << true << "UHD-HDMI-2.2" << 0 << true << true;
}

void TestBoardRows::inputTypeList()
{
    QFETCH(int, type);
    QFETCH(bool, known);
    const ChoiceList list = BoardRows::inputTypeList(inputOf(type, known));
    QTEST(list.entries.join('|'), "entries");
    QTEST(list.selected, "selected");
    QTEST(list.enabled, "enabled");
    QTEST(list.wide, "wide");
}

void TestBoardRows::inputFormatList_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("formatIndex");
    QTest::addColumn<bool>("altUhd");
    QTest::addColumn<bool>("timed");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("shown"); // the selected entry, or "-" for none
    // Types 0 and 8 have no list of formats: their single entry is the measured timing, which is
    // selected although formatIndex is -1.
    QTest::newRow("Fiber shows the timing") << 0 << -1 << false << true << 1 << "1920x1080p60";
    // Without a timing the single entry is an empty text that still counts as selected, so "" is
    // expected here and not "-".
    QTest::newRow("HDMI-Direct without timing") << 8 << -1 << false << false << 1 << "";
    // The list has seven entries, so index 6 is the last valid one.
    QTest::newRow("DVI, entry 6") << 3 << 6 << false << false << 7 << "1920x1080p60";
    QTest::newRow("SDI uses the standard list") << 1 << 0 << false << false << 7 << "1024x768p60";
    QTest::newRow("VGA, not reported") << 6 << -1 << false << false << 7 << "-";
    // altUhd picks between two UHD lists of equal length, so the same index can name different
    // formats in them.
    QTest::newRow("UHD list A") << 9 << 5 << false << false << 16 << "4K";
    QTest::newRow("UHD list B") << 12 << 0 << true << false << 16 << "3840x2160@60";
}

void TestBoardRows::inputFormatList()
{
    QFETCH(int, type);
    QFETCH(int, formatIndex);
    QFETCH(bool, altUhd);
    QFETCH(bool, timed);
    QFETCH(QString, shown);
    InputBoardState board = inputOf(type);
    board.formatIndex = formatIndex;
    if (timed)
        setTiming(board, 1920, 1080, 60);
    // Both lock states run on the same board, which shows that unlocking leaves the entries, the
    // selection and the width as they were.
    for (const bool unlocked : {false, true}) {
        const ChoiceList list = BoardRows::inputFormatList(board, altUhd, unlocked);
        QTEST(int(list.entries.size()), "count");
        // The dash keeps "nothing selected" apart from a selected entry whose text is empty, and
        // avoids indexing the list with -1.
        QCOMPARE(list.selected < 0 ? QStringLiteral("-") : list.entries.at(list.selected), shown);
        QCOMPARE(list.enabled, unlocked); // only the format hot key unlocks them
        QCOMPARE(list.wide, BoardType::isUhd(type));
    }
}

void TestBoardRows::inputAudioAndLabels()
{
    InputBoardState board = inputOf(3);
    ChoiceList audio = BoardRows::inputAudioList(board);
    QCOMPARE(audio.entries, (QStringList{"Auto", "External"}));
    QCOMPARE(audio.selected, -1); // 255: not reported
    QVERIFY(!audio.enabled);
    // The same board turns from DVI into a UHD type: the audio list becomes enabled, and
    // audioSelect is used directly as the index, so 1 selects "External".
    board.type = 10;
    board.audioSelect = 1;
    audio = BoardRows::inputAudioList(board);
    QCOMPARE(audio.selected, 1);
    QVERIFY(audio.enabled);

    // No timing has been set yet, so the text reports no signal and the HDMI label stays empty.
    QCOMPARE(BoardRows::inputTimingText(board), noSignal());
    QCOMPARE(BoardRows::inputHdmiLabel(board), QString());
    setTiming(board, 1920, 1080, 60);
    board.signalPresent = true;
    QCOMPARE(BoardRows::inputTimingText(board), QStringLiteral("1920x1080p60"));
    QCOMPARE(BoardRows::inputHdmiLabel(board), QStringLiteral("HDMI"));
    // A width of zero counts as no signal even though signalPresent is still true.
    board.width = 0;
    QCOMPARE(BoardRows::inputTimingText(board), noSignal());

    // For an output the label depends on whether the type is known and not on which type it is:
    // unknown type 7 gives an empty text, while known type 0 gives "HDMI".
    QCOMPARE(BoardRows::outputHdmiLabel(outputOf(7, false)), QString());
    QCOMPARE(BoardRows::outputHdmiLabel(outputOf(0, true)), QStringLiteral("HDMI"));
}

void TestBoardRows::outputTypeList_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("variant"); // -1: variant not known
    QTest::addColumn<QString>("entries");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("wide");
    // As for inputs, the index is the type minus 3, but here HDMI, type 7, reaches entry 4.
    const QString multi = "DVI|CVBS|YPbPr|VGA|HDMI";
    const QString uhd = "UHD-HDMI|UHD-DVI|UHD-HDMI-1.4|UHD-HDMI-2.2";
    QTest::newRow("0 Fiber") << 0 << true << -1 << "Fiber" << 0 << false << false;
    QTest::newRow("1 SDI") << 1 << true << -1 << "SDI" << 0 << false << false;
    QTest::newRow("2 HDBST, variant unknown") << 2 << true << -1 << "HDBST" << 0 << false << false;
    // Once the variant is known, HDBST offers two entries and the variant is the index itself, so
    // 1 selects "HDBST-DVI".
    QTest::newRow("2 HDBST-DVI") << 2 << true << 1 << "HDBST-HDMI|HDBST-DVI" << 1 << true << false;
    QTest::newRow("3 DVI") << 3 << true << -1 << multi << 0 << true << false;
    QTest::newRow("4 CVBS") << 4 << true << -1 << multi << 1 << true << false;
    QTest::newRow("5 YPbPr") << 5 << true << -1 << multi << 2 << true << false;
    QTest::newRow("6 VGA") << 6 << true << -1 << multi << 3 << true << false;
    QTest::newRow("7 HDMI") << 7 << true << -1 << multi << 4 << true << false;
    QTest::newRow("7 before the type is known") << 7 << false << -1 << multi << -1 << true << false;
    QTest::newRow("8 HDMI-Direct, no HDCP yet")
        << 8 << true << -1 << "HDMI-Direct" << 0 << false << false;
    // The HDCP variant counts from one: 2 selects entry 1, "HDCP-ON". A value of 0 would give
    // index -1, so nothing is selected, although the list is offered and enabled.
    QTest::newRow("8 HDCP-ON") << 8 << true << 2 << "HDCP-OFF|HDCP-ON" << 1 << true << false;
    QTest::newRow("8 HDCP not 1 or 2")
        << 8 << true << 0 << "HDCP-OFF|HDCP-ON" << -1 << true << false;
    // The UHD outputs share one list, unlike the UHD inputs, and the index is the type minus 9.
    QTest::newRow("9 UHD-HDMI") << 9 << true << -1 << uhd << 0 << true << true;
    QTest::newRow("10 UHD-DVI") << 10 << true << -1 << uhd << 1 << true << true;
    QTest::newRow("11 UHD-HDMI-1.4") << 11 << true << -1 << uhd << 2 << true << true;
    QTest::newRow("12 UHD-HDMI-2.2") << 12 << true << -1 << uhd << 3 << true << true;
}

void TestBoardRows::outputTypeList()
{
    QFETCH(int, type);
    QFETCH(bool, known);
    QFETCH(int, variant);
    OutputBoardState board = outputOf(type, known);
    // A negative variant in the table means not reported. The stored value is then raised to 0, so
    // variantKnown is what separates that case from a reported 0.
    board.variantKnown = variant >= 0;
    board.variant = uint8_t(qMax(0, variant));
    const ChoiceList list = BoardRows::outputTypeList(board);
    QTEST(list.entries.join('|'), "entries");
    QTEST(list.selected, "selected");
    QTEST(list.enabled, "enabled");
    QTEST(list.wide, "wide");
}

void TestBoardRows::outputFormatList_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("altUhd");
    QTest::addColumn<int>("outputFormat");
    QTest::addColumn<bool>("formatKnown");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("enabled");
    // Taken from BoardLists instead of being spelled out, so these rows check which list is chosen
    // and not its wording.
    const QString output = BoardLists::outputList().join('|');
    QTest::newRow("0 Fiber: the timing") << 0 << false << 0 << true << "1920x1080p60" << 0 << false;
    // An output without a timing shows the no-signal text, where the matching input shows an empty
    // entry.
    QTest::newRow("8 HDMI-Direct, no timing")
        << 8 << false << 0 << true << noSignal() << 0 << false;
    QTest::newRow("1 SDI") << 1 << false << 2 << true << "1280x720p60|1920x1080p30|1920x1080p60"
                           << 2 << true;
    QTest::newRow("2 HDBST") << 2 << false << 7 << true << output << 7 << true;
    // Index 7 is valid in this list, as the HDBST row shows, but an unknown format must select
    // nothing.
    QTest::newRow("3 DVI, format unknown") << 3 << false << 7 << false << output << -1 << true;
    QTest::newRow("4 CVBS") << 4 << false << 1 << true << "NTSC|PAL" << 1 << true;
    QTest::newRow("5 YPbPr") << 5 << false << 0 << true << "1280x720p60|1920x1080p60" << 0 << true;
    // Entry 7 is the last one, so 8 gives no selection instead of an index past the end.
    QTest::newRow("6 VGA, past the list") << 6 << false << 8 << true << output << -1 << true;
    QTest::newRow("7 HDMI") << 7 << false << 0 << true << output << 0 << true;
}

void TestBoardRows::outputFormatList()
{
    QFETCH(int, type);
    QFETCH(bool, altUhd);
    QFETCH(int, outputFormat);
    QFETCH(bool, formatKnown);
    OutputBoardState board = outputOf(type);
    board.outputFormat = outputFormat;
    board.formatKnown = formatKnown;
    // Only Fiber gets a timing, which leaves the HDMI-Direct row to cover the case without one.
    if (type == 0)
        setTiming(board, 1920, 1080, 60);
    const ChoiceList list = BoardRows::outputFormatList(board, altUhd);
    QTEST(list.entries.join('|'), "entries");
    QTEST(list.selected, "selected");
    QTEST(list.enabled, "enabled");
}

// The UHD output lists differ from the input ones in the sixth entry and in "Auto".
void TestBoardRows::uhdOutputLists()
{
    OutputBoardState uhd = outputOf(11);
    uhd.formatKnown = true;
    // Index 16 is chosen to separate the two lists: list A ends at 15, so nothing is selected,
    // while list B has a seventeenth entry at exactly that index.
    uhd.outputFormat = 16;
    const ChoiceList listA = BoardRows::outputFormatList(uhd, false);
    QCOMPARE(listA.entries.size(), 16);
    QCOMPARE(listA.entries.at(5), QStringLiteral("4K2Kp30"));
    QCOMPARE(listA.selected, -1);
    QVERIFY(listA.wide);
    const ChoiceList listB = BoardRows::outputFormatList(uhd, true);
    QCOMPARE(listB.entries.size(), 17);
    QCOMPARE(listB.entries.at(listB.selected), QStringLiteral("Auto"));
}

void TestBoardRows::outputFeedText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("altUhd");
    QTest::addColumn<int>("feed"); // feedFormatCode, and its standard entry for other boards
    QTest::addColumn<QString>("text");
    // The timing wins for Fiber; the feed value 3 is there to show that it is ignored.
    QTest::newRow("Fiber: timing") << 0 << false << 3 << "1920x1080p60";
    QTest::newRow("HDMI: entry 6") << 7 << false << 6 << "1920x1080p60";
    QTest::newRow("HDMI: no entry") << 7 << false << -1 << noSignal();
    QTest::newRow("UHD A: code 4") << 9 << false << 4 << "4K2Kp25";
    QTest::newRow("UHD B: code 15") << 10 << true << 15 << "1024x768@60";
    QTest::newRow("UHD: above 15") << 10 << false << 16 << noSignal();
}

void TestBoardRows::outputFeedText()
{
    QFETCH(int, type);
    QFETCH(bool, altUhd);
    QFETCH(int, feed);
    OutputBoardState board = outputOf(type);
    // Both fields get the same number because the row does not say which one its board type reads.
    board.feedFormatCode = feed;
    board.feedFormatIndex = feed;
    if (type == 0)
        setTiming(board, 1920, 1080, 60);
    QTEST(BoardRows::outputFeedText(board, altUhd), "text");
}

QTEST_APPLESS_MAIN(TestBoardRows)
#include "tst_board_rows.moc"
