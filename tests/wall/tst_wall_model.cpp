// The wall model without windows: building and selecting, stitching and its refusals, the
// timed input resolution steps, the wall-aware switch, bezels, excluding, the layout upload and
// the read-back with every check an answer has to pass.
#include "base/text_tables.h"
#include "device/response_dispatch.h"
#include "wall/layout_exchange.h"
#include "wall_fixture.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// fromHex skips characters that are not hex digits, so expected payloads can be written with
// spaces between their groups.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A single-form answer {count, rows, columns, 4-byte entries}.
QByteArray wholeAnswer(int rows, int columns, const QList<QByteArray> &entries)
{
    // The count byte comes from the list, while rows and columns are taken as given. That lets a
    // test pair a correct count with a grid that does not fit: 17 entries with 3 and 6 start 11 03
    // 06.
    QByteArray payload = WallFixture::bytes({int(entries.size()), rows, columns});
    for (const QByteArray &entry : entries)
        payload += entry;
    return payload;
}

// The last byte packs both margins: the high half goes to left and right, the low half to top and
// bottom. 0x12 reads back as 1 pixel at the sides and 2 above and below.
QByteArray compact(int flags, int anchor, int output, int hv = 0)
{
    return WallFixture::bytes({flags, anchor, output, hv});
}

// Expected messages are looked up by key, so a test checks which message is chosen and does not
// depend on its wording.
QString text(const char *key)
{
    return uiText(key);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. The class has no data members: each test builds
// what it needs as locals, so none depends on what an earlier one left behind.
class TestWallModel : public QObject
{
    Q_OBJECT
private slots:
    void screensRepeatOutputs_data();
    void screensRepeatOutputs();
    void selectRect_data();
    void selectRect();
    void stitchTwoByThree();
    void stitchRefusals_data();
    void stitchRefusals();
    void stitchFromInputWithoutScaler();
    void ensureInput1080p60_data();
    void ensureInput1080p60();
    void wallSwitch();
    void wallSwitchQueuesBehindPause();
    void bezel_data();
    void bezel();
    void excludeAndInclude();
    void cancelAndDissolve();
    void reassignStitchedOutput();
    void uploadPayloads_data();
    void uploadPayloads();
    void uploadOfThreeScreens();
    void uploadTooLongIsRefused();
    void readBackRebuildsGroups();
    void malformedAnswers_data();
    void malformedAnswers();
    void chunkedRead();
    void connectReadsLayout();
};

void TestWallModel::screensRepeatOutputs_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("output");
    QTest::newRow("2 x 4 on 20 outputs, screen 5") << 2 << 4 << 20 << 4 << 4;
    // Outputs are handed out in turn and start again at 0 when they run out. Screen 13 has index
    // 12, and 12 mod 12 is output 0.
    QTest::newRow("4 x 4 on 12 outputs, screen 13") << 4 << 4 << 12 << 12 << 0;
}

void TestWallModel::screensRepeatOutputs()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, outputs);
    QFETCH(int, index);
    QFETCH(int, output);
    WallFixture f(outputs, 16);
    f.grid(rows, columns, rows * columns);
    QCOMPARE(f.screen(index).output, output);
    QCOMPARE(f.screen(index).name, QStringLiteral("Screen %1").arg(index + 1));
}

void TestWallModel::selectRect_data()
{
    QTest::addColumn<int>("blocker"); // 0 none, 1 not in use, 2 stitched, 3 Fiber, 4 HDMI-Direct
    QTest::addColumn<int>("moveBy");  // pixels the drag ends away from its start, 0: to screen 6
    QTest::addColumn<int>("selected");
    // Dragging from screen 0 to screen 6 on the 2 x 4 wall covers two rows and three columns, the
    // screens 0, 1, 2, 4, 5 and 6. The blockers 2 to 4 act on screen 2, which lies inside that
    // rectangle, and one unsuitable screen is enough to make the whole selection 0.
    QTest::newRow("drag over free screens") << 0 << 0 << 6;
    QTest::newRow("a drag of 4 pixels is a click") << 0 << 4 << 0;
    QTest::newRow("a screen not in use") << 1 << 0 << 0;
    QTest::newRow("an already stitched screen") << 2 << 0 << 0;
    QTest::newRow("a Fiber output") << 3 << 0 << 0;
    QTest::newRow("an HDMI-Direct output") << 4 << 0 << 0;
}

void TestWallModel::selectRect()
{
    QFETCH(int, blocker);
    QFETCH(int, moveBy);
    QFETCH(int, selected);
    WallFixture f;
    // With 6 of the 8 cells in use, screens 6 and 7 exist but are not available. The drag for this
    // case ends on screen 7 and so covers both.
    f.grid(2, 4, blocker == 1 ? 6 : 8);
    if (blocker == 2)
        QVERIFY(f.stitch(2, 3));
    // Type 0 is the Fiber board and type 8 HDMI-Direct. Screen 2 shows output 2, so changing that
    // output's board affects the screen.
    if (blocker == 3 || blocker == 4)
        f.outputType(2, blocker == 3 ? 0 : 8);
    // An earlier selection must not survive a drag that selects nothing.
    QCOMPARE(f.wall().selectRect(f.centre(4), f.centre(5)), 2);

    const QPoint start = f.centre(blocker == 1 ? 0 : 0);
    const QPoint end = moveBy ? start + QPoint(moveBy, -moveBy) : f.centre(blocker == 1 ? 7 : 6);
    QCOMPARE(f.wall().selectRect(start, end), selected);
    QCOMPARE(f.wall().layout().selectedCount, selected);
    // The flags are counted separately because the layout keeps selectedCount beside them, and the
    // two have to agree after a refused drag as well.
    int flagged = 0;
    for (const WallScreen &screen : f.wall().screens())
        flagged += screen.selected;
    QCOMPARE(flagged, selected);
    // checkRect tells a click from a refused drag, which selectRect cannot do because it returns 0
    // for both. The 4 pixel move gives true, and a real drag over a blocked screen gives false.
    QCOMPARE(f.wall().checkRect(start, end), moveBy != 0 || selected > 0);
}

void TestWallModel::stitchTwoByThree()
{
    WallFixture f;
    f.grid(2, 3, 6);
    // Outputs 2 and 4 start on inputs 3 and 5, the other four already on input 1. Only those two
    // should need a new route when the group takes over the anchor's input.
    const int inputs[] = {1, 1, 3, 1, 5, 1};
    for (int output = 0; output < 6; ++output)
        f.route(output, inputs[output]);
    QSignalSpy lines(&f.wall(), &WallModel::debugLine);

    QCOMPARE(f.wall().selectRect(f.centre(0), f.centre(5)), 6);
    QVERIFY(f.wall().stitchSelection());
    // The anchor's input board goes to 1080p60 first; the rest waits until it has settled.
    QCOMPARE(f.payloads(), QList{hex("014006")});
    // This fixture is not an enhanced device, so the resolution command goes out a second time
    // after the gap. The settling time starts after that repeat, which is why one millisecond
    // before its end there are still just two commands.
    f.clock.advance(WallModel::RepeatGapMs);
    QCOMPARE(f.payloads(), (QList{hex("014006"), hex("014006")}));
    f.clock.advance(WallModel::InputSettleMs - 1);
    QCOMPARE(f.sender.sent.size(), 2);
    f.clock.advance(1);

    // After the leading 01 come pairs of input and output: input 1 to output 2 and input 1 to
    // output 4. Outputs already on input 1 are left out.
    QCOMPARE(f.payloads(0x94), QList{hex("01 0102 0104")});
    QList<QByteArray> joins;
    // Positions count from 1 and are relative to the group. With three columns, index 5 is row 5 /
    // 3 + 1 = 2 and column 5 mod 3 + 1 = 3.
    const int positions[6][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}};
    for (int i = 0; i < 6; ++i) {
        // A short join holds the output, the anchor, the group's rows and columns, and then the
        // row and column of this screen. The long form for enhanced devices swaps rows and columns
        // of the group, see excludeAndInclude.
        joins.append(WallFixture::bytes({i, 0, 2, 3, positions[i][0], positions[i][1]}));
        QCOMPARE(f.screen(i).rowPosition, positions[i][0]);
        QCOMPARE(f.screen(i).columnPosition, positions[i][1]);
        QCOMPARE(f.screen(i).anchorIndex, 0);
        QCOMPARE(f.screen(i).input, 1);
        QCOMPARE(f.screen(i).outputFormat, WallModel::Format1080p60);
    }
    QCOMPARE(f.payloads(0x90), joins);
    QCOMPARE(f.codes().indexOf(0x94), 2); // routes before the joins
    QVERIFY(f.screen(0).isAnchor && !f.screen(1).isAnchor);
    // The group's rectangle runs from the top left corner of its first cell to the bottom right
    // corner of its last.
    QCOMPARE(f.screen(0).groupRect,
             (WallRect{f.screen(0).cellRect.left, f.screen(0).cellRect.top,
                       f.screen(5).cellRect.right, f.screen(5).cellRect.bottom}));
    // The routing table has to follow the commands as well as the screens do, since other lookups
    // of a port's current input read it.
    QCOMPARE(f.routing.port(2).currentInput, 1);
    QCOMPARE(f.routing.port(4).currentInput, 1);
    QCOMPARE(lines.size(), 6);
    // The debug line counts from 1. Index 2 is screen 3 on output 3, and its input 1 appears as
    // Input2.
    QCOMPARE(lines.at(2).at(0).toString(),
             QStringLiteral("----------- Screen3-Output3-Input2 -----------\r\n"));
    // Input 3 fed output 2 before the stitch. Once the group has moved that output to input 1,
    // input 3 no longer belongs to the wall.
    QVERIFY(f.wall().isOutputInWall(5) && f.wall().isInputInWall(1) && !f.wall().isInputInWall(3));
    QCOMPARE(f.notifier.count(), 0);
}

void TestWallModel::stitchRefusals_data()
{
    // The number selects which condition is broken in the test body, and the message is the single
    // text expected for it.
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QString>("message");
    QTest::newRow("an output that cannot stitch")
        << 0 << text("NAMESPACE_TVWALL::Notification_ScreenStichingNotSupport");
    QTest::newRow("an input without scaler on an output not at 1080p60")
        << 1
        << text("NAMESPACE_TVWALL::Notification_ScreenStichingNotSupport_OutputBoard_S_Input_NG");
    QTest::newRow("no device has answered")
        << 2 << text("NAMESPACE_TVWALL::Notification_ConnectToMatrixFirst");
}

void TestWallModel::stitchRefusals()
{
    QFETCH(int, refusal);
    QFETCH(QString, message);
    WallFixture f;
    f.grid(2, 2, 4);
    // The selection is made while everything is still in order, and the obstacle comes afterwards.
    // So stitchSelection has to check the conditions itself and cannot rely on what selectRect
    // accepted.
    QCOMPARE(f.wall().selectRect(f.centre(0), f.centre(3)), 4);
    if (refusal == 0)
        f.outputType(1, 8); // the board changed after the drag
    // Type 0 has no scaler, so the program cannot bring this input to 1080p60, and no format has
    // been reported that would show it is already there.
    if (refusal == 1)
        f.inputType(f.screen(0).input, 0);
    if (refusal == 2)
        f.device.setDeviceAnswered(false);
    // The copy is taken after the obstacle is in place, so the later comparison covers only what
    // the refused stitch does to the screens.
    const std::vector<WallScreen> before = f.wall().screens();

    QVERIFY(!f.wall().stitchSelection());
    // Moving the clock on gives a timed step the chance to run. A command queued in spite of the
    // refusal would then show up in the sent list.
    f.clock.advance(5000);
    QCOMPARE(f.notifier.texts(), QStringList{message});
    QVERIFY(f.sender.sent.isEmpty());
    QVERIFY(f.wall().screens() == before);
}

void TestWallModel::stitchFromInputWithoutScaler()
{
    WallFixture f;
    f.grid(1, 2, 2);
    f.inputType(f.screen(0).input, 8);
    // This 1080p60 report is what separates the case from the second refusal row, where an input
    // without a scaler is turned down for lack of it.
    f.boards.onFormatAnswer(WallFixture::bytes({0, 0x20, WallModel::ReceivedCode1080p60}));
    QVERIFY(f.stitch(0, 1));
    // Nothing to set on that board, so the joins go at once and the reminder follows them.
    QCOMPARE(f.codes(), (QList<int>{0x90, 0x90}));
    QCOMPARE(
        f.notifier.texts(),
        QStringList{text("NAMESPACE_TVWALL::Notification_Resolution_Must_be_1080P60_for_TVWall") +
                    "\r\n" +
                    text("NAMESPACE_TVWALL::Notification_Otherwise_Picture_error_in_TVWall")});
}

void TestWallModel::ensureInput1080p60_data()
{
    // busyMs is the time from the call until nothing is pending: gap plus settling time when the
    // command is sent twice, the settling time alone when it is sent once, and 0 when nothing is
    // sent.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("reportedFormat"); // -1: none
    QTest::addColumn<bool>("enhanced");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QList<QByteArray>>("sent");
    QTest::addColumn<int>("busyMs");
    // The payload is input 2, then 40, then the index of the resolution. DVI boards take index 6
    // for 1080p60 and UHD boards index 5, so the two families need different commands for the same
    // goal.
    const QByteArray dvi = hex("024006");
    const QByteArray uhd = hex("024005");
    // False means the input cannot be set by command. It leaves nothing sent and nothing pending,
    // and it is up to the caller to refuse or to go on with a reminder.
    QTest::newRow("Fiber has no scaler") << 0 << -1 << false << false << QList<QByteArray>{} << 0;
    QTest::newRow("HDMI-Direct has no scaler")
        << 8 << -1 << false << false << QList<QByteArray>{} << 0;
    QTest::newRow("DVI, twice on an older device")
        << 3 << -1 << false << true << QList{dvi, dvi}
        << WallModel::RepeatGapMs + WallModel::InputSettleMs;
    QTest::newRow("DVI, once on an enhanced device")
        << 3 << -1 << true << true << QList{dvi} << WallModel::InputSettleMs;
    QTest::newRow("UHD on an older device") << 9 << -1 << false << true << QList{uhd, uhd}
                                            << WallModel::RepeatGapMs + WallModel::InputSettleMs;
    // A UHD input on an enhanced device needs no command at all, yet the result is true. The
    // caller may continue at once instead of waiting.
    QTest::newRow("UHD on an enhanced device")
        << 9 << -1 << true << true << QList<QByteArray>{} << 0;
    QTest::newRow("UHD already at index 5") << 10 << 5 << false << true << QList<QByteArray>{} << 0;
}

void TestWallModel::ensureInput1080p60()
{
    QFETCH(int, type);
    QFETCH(int, reportedFormat);
    QFETCH(bool, enhanced);
    QFETCH(bool, result);
    QFETCH(QList<QByteArray>, sent);
    QFETCH(int, busyMs);
    WallFixture f(16, 16, enhanced);
    f.inputType(2, type);
    // The report goes in before the call under test, as the board would have answered earlier.
    // With index 5 already known for a UHD input, nothing has to be sent.
    if (reportedFormat >= 0)
        f.boards.onFormatAnswer(WallFixture::bytes({2, 0x40, reportedFormat}));
    f.sender.sent.clear(); // a UHD input of an enhanced device reads its audio selection

    // The result is available at once, before the clock moves. Callers decide on it and leave the
    // repeat and the settling to the pending queue.
    QCOMPARE(f.wall().ensureInput1080p60(2), result);
    f.clock.advance(busyMs - 1);
    // One millisecond before the end the queue must still be busy, and at the end it must be
    // empty. Together the two checks pin the exact duration.
    QCOMPARE(f.wall().commandsPending(), busyMs > 0);
    f.clock.advance(1);
    QVERIFY(!f.wall().commandsPending());
    QCOMPARE(f.payloads(), sent);
    // The board now reports the resolution it was given, so a second call sends nothing.
    f.sender.sent.clear();
    QCOMPARE(f.wall().ensureInput1080p60(2), result);
    QVERIFY(f.sender.sent.isEmpty());
}

void TestWallModel::wallSwitch()
{
    // Twenty outputs are needed to have stitched screens on both sides of the boundary: 0 and 1
    // below output 16, and 16 and 17 from there on.
    WallFixture f(20, 16);
    f.grid(4, 5, 20);
    QVERIFY(f.stitch(0, 1));
    QVERIFY(f.stitch(16, 17));
    f.sender.sent.clear();

    // Outputs from 17 on are not the grid's: no question, a plain switch.
    QVERIFY(!f.wall().switchInput(16, 3));
    // The plain switch carries input 3 and output 0x10, which is 16. The call returned false
    // although this was sent: the result says whether a group was switched, not whether anything
    // went out.
    QCOMPARE(f.payloads(), QList{hex("0310")});
    QCOMPARE(f.screen(16).input, 3);
    QVERIFY(f.notifier.questions().isEmpty());

    f.sender.sent.clear();
    // When the user declines, the result is false too, but here nothing may be sent.
    f.notifier.askAnswer = false;
    QVERIFY(!f.wall().switchInput(0, 3));
    QCOMPARE(f.notifier.questions().size(), 1);
    QVERIFY(f.sender.sent.isEmpty());

    // An input without scaler must already bring 1080p60.
    f.inputType(5, 0);
    QVERIFY(!f.wall().switchInput(0, 5));
    QCOMPARE(f.notifier.questions().size(), 1);
    QCOMPARE(f.notifier.lastText(),
             text("NAMESPACE_TVWALL::Notification_Resolution_Not_Support_for_TVWall") + "\r\n" +
                 text("NAMESPACE_TVWALL::Notification_Resolution_Must_be_1080P60_for_TVWall"));

    f.notifier.askAnswer = true;
    // Output 1 is not the anchor, and still both screens of the group change to input 3. A switch
    // on one member moves the whole group, because its screens show parts of one picture.
    QVERIFY(f.wall().switchInput(1, 3));
    f.clock.advance(5000);
    QCOMPARE(f.codes(), (QList<int>{0xB1, 0xB1, 0x94, 0x93}));
    // One byte more than 20 div 8: three bytes, outputs 1 and 2 in the first.
    QCOMPARE(f.payloads(0x94), QList{hex("0203C00000")});
    QCOMPARE(f.screen(0).input, 3);
    QCOMPARE(f.screen(1).input, 3);
    QCOMPARE(f.routing.port(0).currentInput, 3);
    QCOMPARE(f.screen(16).input, 3); // the other group stays where it was
}

void TestWallModel::wallSwitchQueuesBehindPause()
{
    WallFixture f;
    f.grid(1, 4, 4);
    QVERIFY(f.stitch(0, 1));
    f.sender.sent.clear();
    f.notifier.askAnswer = true;
    // This switch has to set input 4 to 1080p60 first, so its route and the layout upload are held
    // back until the repeat and the settling time are over.
    QVERIFY(f.wall().switchInput(0, 4));
    // A second switch while the first waits for its input board goes out after it, in order.
    QVERIFY(!f.wall().switchInput(3, 6));
    // Screen 3 is free and its switch needs no preparation of its own. It must wait all the same,
    // or it would reach the device ahead of the commands that were asked for earlier.
    QCOMPARE(f.codes(), QList<int>{0xB1});
    QVERIFY(f.wall().commandsPending());
    f.clock.advance(WallModel::RepeatGapMs + WallModel::InputSettleMs);
    QCOMPARE(f.codes(), (QList<int>{0xB1, 0xB1, 0x94, 0x93, 0x01}));
    QVERIFY(!f.wall().commandsPending());
}

void TestWallModel::bezel_data()
{
    QTest::addColumn<bool>("enhanced");
    QTest::addColumn<int>("mode");
    // In pixel mode the four values are the left, right, top and bottom margins. In millimetre
    // mode they are outer width, inner width, outer height and inner height, and the margins are
    // worked out from them.
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<QList<int>>("topLeft"); // left, right, top, bottom
    QTest::addColumn<QList<int>>("bottomRight");
    QTest::newRow("pixels as entered")
        << false << 0 << QList{5, 6, 7, 8} << QList{5, 6, 7, 8} << QList{5, 6, 7, 8};
    // The frame takes 10 mm of the width, 5 mm on each side. Scaled to 1920 pixels that is about
    // 7.9, and the expected margin is 7: the fraction is dropped. Both heights are 0, so the
    // vertical margins stay 0.
    QTest::newRow("1220/1210 mm on 1920 pixels")
        << false << 1 << QList{1220, 1210, 0, 0} << QList{7, 7, 0, 0} << QList{7, 7, 0, 0};
    // An inner size of 0 cannot serve as a scale, so that direction gets no margin. The other is
    // still worked out: 5 mm of about 680 mm on 1080 pixels is 7.9, again 7.
    QTest::newRow("inner width 0 gives no margin")
        << false << 1 << QList{1220, 0, 690, 680} << QList{0, 0, 7, 7} << QList{0, 0, 7, 7};
    // Screen 0 sits in the top left corner of the group, so its left and top margins drop to 0
    // while right and bottom keep 7. Screen 3 in the opposite corner has it the other way round.
    QTest::newRow("enhanced: outer edges 0")
        << true << 1 << QList{1220, 1210, 690, 680} << QList{0, 7, 0, 7} << QList{7, 0, 7, 0};
}

void TestWallModel::bezel()
{
    QFETCH(bool, enhanced);
    QFETCH(int, mode);
    QFETCH(QList<int>, values);
    QFETCH(QList<int>, topLeft);
    QFETCH(QList<int>, bottomRight);
    WallFixture f(16, 16, enhanced);
    f.grid(2, 2, 4);
    QVERIFY(f.stitch(0, 3));
    f.sender.sent.clear();
    // Only screen 3 is selected, but the bezel applies to its whole group. Hence the four margin
    // commands and the check that screen 0 changed as well.
    f.wall().selectPanel(3);
    f.wall().applyBezel(mode ? WallModel::BezelMode::Millimetres : WallModel::BezelMode::Pixels,
                        {values[0], values[1], values[2], values[3]});
    f.clock.advance(100);

    const auto margins = [&f](int index) {
        const WallScreen &s = f.screen(index);
        return QList{s.marginLeft, s.marginRight, s.marginTop, s.marginBottom};
    };
    QCOMPARE(margins(0), topLeft);
    QCOMPARE(margins(3), bottomRight);
    QCOMPARE(f.payloads(0x91).size(), 4);
    QCOMPARE(f.payloads(0x91).first(),
             WallFixture::bytes({0, 0, topLeft[0], topLeft[1], topLeft[2], topLeft[3]}));
    // The layout upload comes last, after the margin commands have gone out.
    QCOMPARE(f.codes().last(), 0x93);
    // The millimetres entered are kept too, and on a screen that was not the selected one.
    if (mode == 1)
        QCOMPARE(f.screen(2).outerWidth, values[0]);
}

void TestWallModel::excludeAndInclude()
{
    // An enhanced device is used because it takes the long join with its twelve bytes. On other
    // devices the same step would send the six byte form.
    WallFixture f(16, 16, true);
    f.grid(1, 3, 3);
    QVERIFY(f.stitch(0, 2));
    f.sender.sent.clear();

    f.wall().selectPanel(2);
    QVERIFY(f.wall().toggleExclude());
    // Leaving is a join for output 2 with zeros in every other place. The screen stays stitched
    // while excluded, so it keeps its position and can return to it.
    QCOMPARE(f.payloads(), QList{hex("020000000000")});
    QVERIFY(f.screen(2).excluded && f.screen(2).stitched);

    // Back in, on the group's input already: the long join (columns before rows), no switch.
    f.sender.sent.clear();
    QVERIFY(f.wall().toggleExclude());
    // Output 2 and anchor 0 are followed by the group's 3 columns and 1 row, then the screen's own
    // place, row 1 and column 3.
    QCOMPARE(f.payloads(), QList{WallFixture::bytes({2, 0, 3, 1, 1, 3, 0, 0, 0, 0, 0, 0})});
    QVERIFY(!f.screen(2).excluded);

    // Back in after its output was switched away: it takes the group's input with a plain
    // switch and asks nothing.
    QVERIFY(f.wall().toggleExclude());
    f.route(2, 7);
    f.sender.sent.clear();
    // With yes as the prepared answer a question would not stop the switch, so only the empty list
    // of questions proves that none was asked.
    f.notifier.askAnswer = true;
    QVERIFY(f.wall().toggleExclude());
    QCOMPARE(f.codes(), (QList<int>{0x90, 0x01}));
    // Input 0 goes to output 2. The group's input wins over input 7, which the output was given
    // while the screen was out.
    QCOMPARE(f.payloads(0x01), QList{hex("0002")});
    QVERIFY(f.notifier.questions().isEmpty());

    // Excluding every member dissolves the group.
    for (int index : {0, 1}) {
        // Screen 0 is the anchor, and excluding it does not end the group while another member
        // remains. toggleExclude goes on returning true until the last member leaves, then it
        // returns false.
        f.wall().selectPanel(index);
        QVERIFY(f.wall().toggleExclude());
    }
    f.wall().selectPanel(2);
    QVERIFY(!f.wall().toggleExclude());
    for (int index = 0; index < 3; ++index)
        QVERIFY(!f.screen(index).stitched && !f.screen(index).groupValid);
}

void TestWallModel::cancelAndDissolve()
{
    WallFixture f;
    f.grid(2, 3, 6);
    // Screens 0 and 4 are opposite corners, so the group holds 0, 1, 3 and 4 of the three-column
    // grid. Screens 2 and 5 stay free.
    QVERIFY(f.stitch(0, 4));
    f.sender.sent.clear();
    f.wall().selectPanel(5);
    QVERIFY(!f.wall().cancelGroup()); // a free screen
    f.wall().selectPanel(4);
    QVERIFY(f.wall().cancelGroup());
    QCOMPARE(f.payloads(0x90).size(), 4);
    // cancelGroup clears stitched but leaves the old span in place, while dissolveAll sets it back
    // to 0. Code that asks whether a screen is in a group has to look at stitched, not at the
    // span.
    QVERIFY(!f.screen(4).stitched && f.screen(4).spanColumns == 2);

    // Screens 1 and 4 belonged to the cancelled group. What is left in their fields must not keep
    // them out of a new one.
    QVERIFY(f.stitch(1, 5));
    f.sender.sent.clear();
    f.wall().dissolveAll();
    QCOMPARE(f.payloads(0x90).size(), 4);
    QVERIFY(!f.wall().isOutputInWall(1));
    QCOMPARE(f.screen(5).spanColumns, 0);
}

void TestWallModel::reassignStitchedOutput()
{
    WallFixture f;
    f.grid(1, 3, 3);
    // Input 4 on the anchor becomes the group's input. Output 9 is put on input 2 below, so it
    // needs a switch before it can show the group's picture.
    f.route(0, 4);
    QVERIFY(f.stitch(0, 1));
    f.route(9, 2);
    f.outputType(9, 6);
    f.sender.sent.clear();
    // A free screen on an output that feeds the group may not change.
    f.wall().selectPanel(2);
    // This move is accepted: the free screen goes from output 2 to output 0 and now shares it with
    // the group's anchor. The next one, to output 5, is refused for that reason and gives the
    // single message checked at the end.
    f.wall().reassignOutput(0);
    QCOMPARE(f.screen(2).output, 0);
    f.wall().reassignOutput(5);
    QCOMPARE(f.screen(2).output, 0);

    f.wall().selectPanel(1);
    f.wall().reassignOutput(9);
    f.clock.advance(100);
    // The first 0x90 goes out before output 9 is touched. Output 9 then gets the group's input and
    // its board settings, and only after that does it join. The upload comes last.
    QCOMPARE(f.codes(), (QList<int>{0x90, 0x01, 0xB0, 0xB1, 0x90, 0x93}));
    QCOMPARE(f.payloads(0x01), QList{hex("0409")});
    // Output 9 takes over the place of the screen it now serves: anchor 0, one row and two
    // columns, row 1 and column 2.
    QCOMPARE(f.payloads(0x90).last(), hex("090001020102"));
    QCOMPARE(f.screen(1).output, 9);
    // The output started as type 6 and has to be type 7 once it belongs to the group.
    QCOMPARE(f.boards.output(9).type, 7);
    QCOMPARE(f.notifier.texts(),
             QStringList{text("NAMESPACE_TVWALL::Notification_PortUsedInTVWall")});
}

void TestWallModel::uploadPayloads_data()
{
    QTest::addColumn<int>("chassis");
    QTest::addColumn<bool>("enhanced");
    QTest::addColumn<bool>("inputByte");
    QTest::addColumn<int>("count");
    // One number for each expected payload, giving the entries in it. An empty list means no
    // payload at all.
    QTest::addColumn<QList<int>>("chunkEntries");
    QTest::addColumn<int>("entrySize");
    QTest::newRow("single, compact") << 16 << false << false << 8 << QList{8} << 4;
    QTest::newRow("single, with the input byte") << 16 << false << true << 8 << QList{8} << 5;
    // 31 entries of 8 bytes and the 5 byte header make 253 bytes. One more would make 261, which
    // uploadTooLongIsRefused shows being turned down.
    QTest::newRow("single, enhanced") << 16 << true << false << 31 << QList{31} << 8;
    QTest::newRow("36 ports: two chunks of 18") << 36 << false << false << 36 << QList{18, 18} << 4;
    // From 36 ports on the layout goes out in chunks, 18 entries each at 36 ports and 20 at the
    // larger sizes. Entries in chunks are compact whatever the device supports, so the enhanced
    // row below expects the same sizes.
    QTest::newRow("72 ports: 20, 20 and 10")
        << 72 << false << false << 50 << QList{20, 20, 10} << 4;
    QTest::newRow("72 ports enhanced: still compact")
        << 72 << true << false << 50 << QList{20, 20, 10} << 4;
    QTest::newRow("40 screens fill two chunks") << 40 << false << false << 40 << QList{20, 20} << 4;
    QTest::newRow("nothing to send in chunks") << 72 << false << false << 0 << QList<int>{} << 4;
}

void TestWallModel::uploadPayloads()
{
    QFETCH(int, chassis);
    QFETCH(bool, enhanced);
    QFETCH(bool, inputByte);
    QFETCH(int, count);
    QFETCH(QList<int>, chunkEntries);
    QFETCH(int, entrySize);
    QList<LayoutEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.append({0x01, 0, uint8_t(i), 2, 2, 3, 3, uint8_t(i % 7)});
    const LayoutExchange::Upload upload =
        LayoutExchange::uploadPayloads(entries, 5, 10, {enhanced, inputByte, chassis});
    QVERIFY(!upload.tooLong);
    QCOMPARE(upload.payloads.size(), chunkEntries.size());
    int first = 0;
    for (int k = 0; k < chunkEntries.size(); ++k) {
        const QByteArray &payload = upload.payloads[k];
        // Each chunk repeats the whole count and the grid, and only its number changes. The third
        // chunk of 50 screens starts 00 02 32 05 0A and has 5 + 10 x 4 = 45 bytes.
        QCOMPARE(payload.left(5), WallFixture::bytes({0, chassis >= 36 ? k : 0, count, 5, 10}));
        QCOMPARE(payload.size(), 5 + chunkEntries[k] * entrySize);
        // Each chunk starts with its own first screen.
        QCOMPARE(uint8_t(payload.at(5 + 2)), uint8_t(first));
        const QByteArray firstEntry = payload.mid(5, entrySize);
        // The 8 byte form writes all four margins. The shorter forms pack them into one byte, 2
        // and 3 becoming 0x23, which works because left equals right and top equals bottom. The
        // input byte follows only in the 5 byte form, so left() cuts it off for compact entries.
        if (entrySize == 8)
            QCOMPARE(firstEntry, WallFixture::bytes({1, 0, first, 2, 2, 3, 3, first % 7}));
        else
            QCOMPARE(firstEntry,
                     WallFixture::bytes({1, 0, first, 0x23, first % 7}).left(entrySize));
        first += chunkEntries[k];
    }
}

void TestWallModel::uploadOfThreeScreens()
{
    WallFixture f;
    f.grid(1, 3, 3);
    QVERIFY(f.stitch(0, 2));
    f.wall().selectPanel(0);
    // The horizontal step sets left and right together and the vertical one top and bottom. Only
    // the last payloads are compared, as they hold the result of both steps.
    f.wall().adjustMargins(WallModel::Edge::Horizontal, 2);
    f.wall().adjustMargins(WallModel::Edge::Vertical, 3);
    // The header says 3 screens in 1 row and 3 columns. Each entry is stitched, anchored at 0, on
    // its own output, with the margins 2 and 3 packed as 0x23.
    QCOMPARE(f.payloads(0x93).last(), hex("0000030103 01000023 01000123 01000223"));
    QCOMPARE(f.payloads(0x91).last(), hex("020002020303"));
}

void TestWallModel::uploadTooLongIsRefused()
{
    WallFixture f(32, 32, true);
    f.device.chassisSize = 32;
    f.grid(4, 8, 32);
    QVERIFY(!f.wall().uploadLayout());
    QVERIFY(f.sender.sent.isEmpty());
    QVERIFY(f.notifier.lastText().contains("31"));
    // The grid still has 32 cells but only 31 are in use. Only those count for the upload, so it
    // now fits.
    f.grid(4, 8, 31);
    QVERIFY(f.wall().uploadLayout());
    QCOMPARE(f.payloads(0x93).first().size(), 5 + 31 * 8);
}

void TestWallModel::readBackRebuildsGroups()
{
    WallFixture f;
    f.wall().setPageOnDisplay(true);
    QList<QByteArray> entries;
    // Two 2 x 2 groups on a 3 x 4 wall: anchored at screen 0 and at screen 6 (row 1, column 2).
    for (int i = 0; i < 12; ++i) {
        // The numbers are zero-based in a row of four. Screen 6 is at row 1 and column 2, so its 2
        // x 2 group holds 6, 7, 10 and 11.
        const bool first = i == 0 || i == 1 || i == 4 || i == 5;
        const bool second = i == 6 || i == 7 || i == 10 || i == 11;
        // A free screen carries anchor 0 just like the members of the first group, so the flag
        // alone tells them apart. The checks on screens 2 and 8 depend on it.
        entries.append(compact(first || second ? 1 : 0, second ? 6 : 0, i, second ? 0x12 : 0));
    }
    QSignalSpy ready(&f.wall(), &WallModel::layoutReady);
    // The answer is only staged here and announced with layoutReady. The screens change when
    // applyLayout takes it, and a second call finds nothing left to take.
    f.wall().layoutWhole(wholeAnswer(3, 4, entries));
    QCOMPARE(ready.size(), 1);
    QVERIFY(f.wall().applyLayout());
    QVERIFY(!f.wall().applyLayout()); // taken once

    QCOMPARE(f.wall().layout().rows, 3);
    QCOMPARE(f.wall().layout().columns, 4);
    QCOMPARE(f.wall().layout().available, 12);
    const WallScreen &anchor = f.screen(6);
    QVERIFY(anchor.isAnchor && anchor.stitched && anchor.groupValid);
    QCOMPARE(anchor.spanRows, 2);
    QCOMPARE(anchor.spanColumns, 2);
    // Entries carry neither span nor position, so both are worked out from the anchor. Screen 11
    // is at row 2 and column 3, the anchor at 1 and 2, which gives position 2 and 2 when counted
    // from 1.
    QCOMPARE(f.screen(11).rowPosition, 2);
    QCOMPARE(f.screen(11).columnPosition, 2);
    QCOMPARE(f.screen(10).columnPosition, 1);
    QCOMPARE(f.screen(7).marginLeft, 1);
    QCOMPARE(f.screen(7).marginBottom, 2);
    QCOMPARE(anchor.groupRect,
             (WallRect{anchor.cellRect.left, anchor.cellRect.top, f.screen(11).cellRect.right,
                       f.screen(11).cellRect.bottom}));
    QCOMPARE(f.screen(5).anchorIndex, 0);
    QVERIFY(!f.screen(2).stitched && !f.screen(8).stitched);
    QVERIFY(f.notifier.lastText().startsWith(
        text("NAMESPACE_TVWALL::Notification_ReadBoardDataSuccess")));
}

void TestWallModel::malformedAnswers_data()
{
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("chassis");
    QTest::addColumn<int>("chunk"); // -1: single form
    QTest::addColumn<bool>("afterChunk0");
    QTest::addColumn<QByteArray>("payload");
    const QByteArray one = compact(1, 0, 0);
    // Two entries need 3 + 2 x 4 = 11 bytes, and one is cut off.
    QTest::newRow("length count x 4 + 2")
        << 16 << 16 << -1 << false << wholeAnswer(1, 2, {one, one}).chopped(1);
    QTest::newRow("count 0") << 16 << 16 << -1 << false << hex("000102");
    QTest::newRow("rows 0xFF") << 16 << 16 << -1 << false << wholeAnswer(0xFF, 1, {one});
    QTest::newRow("anchor beyond the count")
        << 16 << 16 << -1 << false << wholeAnswer(1, 2, {one, compact(1, 5, 1)});
    // Outputs count from 0, so 16 is the first one that a matrix of 16 does not have.
    QTest::newRow("output beyond the matrix")
        << 16 << 16 << -1 << false << wholeAnswer(1, 1, {compact(0, 0, 16)});
    QTest::newRow("more screens than the grid")
        << 16 << 16 << -1 << false << wholeAnswer(1, 2, {one, one, one});
    QTest::newRow("a grid of 17 rows") << 16 << 16 << -1 << false << wholeAnswer(17, 1, {one});
    QList<QByteArray> seventeen;
    // Seventeen screens fit the 3 x 6 grid, and mod 16 keeps each output number valid. That leaves
    // the number of screens as the one thing wrong with this answer.
    for (int i = 0; i < 17; ++i)
        seventeen.append(compact(0, 0, i % 16));
    QTest::newRow("more screens than outputs")
        << 16 << 16 << -1 << false << wholeAnswer(3, 6, seventeen);
    // The header promises 50 screens, so chunk 0 should bring 20 entries. Five of them are too
    // few.
    QByteArray fiveOfFifty = WallFixture::bytes({50, 5, 10});
    for (int i = 0; i < 5; ++i)
        fiveOfFifty += one;
    QTest::newRow("a chunk shorter than its entries") << 72 << 72 << 0 << false << fiveOfFifty;
    // Filled up to 20 entries this is a proper chunk. Chunk 13 would start at entry 13 x 20 = 260,
    // far beyond 50, and chunk 1 has nothing staged to continue.
    QByteArray lateChunk = fiveOfFifty;
    for (int i = 5; i < 20; ++i)
        lateChunk += one;
    QTest::newRow("a chunk beyond the staged screens") << 72 << 72 << 13 << true << lateChunk;
    QTest::newRow("a later chunk without chunk 0") << 72 << 72 << 1 << false << lateChunk;
}

void TestWallModel::malformedAnswers()
{
    QFETCH(int, outputs);
    QFETCH(int, chassis);
    QFETCH(int, chunk);
    QFETCH(bool, afterChunk0);
    QFETCH(QByteArray, payload);
    WallFixture f(outputs, 16);
    f.device.chassisSize = chassis;
    if (afterChunk0)
        f.wall().layoutChunk(0, payload);
    f.wall().setPageOnDisplay(true);
    const std::vector<WallScreen> before = f.wall().screens();
    QSignalSpy ready(&f.wall(), &WallModel::layoutReady);

    if (chunk < 0)
        f.wall().layoutWhole(payload);
    else
        f.wall().layoutChunk(chunk, payload);
    QVERIFY(ready.isEmpty());
    // A refused answer must not leave anything staged, or a later applyLayout would install a
    // half-read wall.
    QVERIFY(!f.wall().staging().ready());
    QVERIFY(!f.wall().applyLayout());
    QVERIFY(f.wall().screens() == before);
    QCOMPARE(f.notifier.texts(),
             QStringList{text("NAMESPACE_TVWALL::Notification_NoDataSavedBefore")});
}

void TestWallModel::chunkedRead()
{
    WallFixture f(36, 36);
    f.device.chassisSize = 36;
    QSignalSpy ready(&f.wall(), &WallModel::layoutReady);
    const auto chunk = [](int k) {
        // Both chunks carry the full header. Chunk 0 holds screens 0 to 17 and chunk 1 the rest,
        // so the stitched screens 0 to 11 all arrive in the first one and form two full rows of
        // six.
        QByteArray data = WallFixture::bytes({36, 6, 6});
        for (int i = k * 18; i < k * 18 + 18; ++i)
            data += compact(i < 12 ? 1 : 0, 0, i, 0x21);
        return data;
    };
    f.wall().layoutChunk(0, chunk(0));
    // The first half alone must not be announced, since applying it would leave half the wall
    // without data.
    QVERIFY(ready.isEmpty());
    f.wall().layoutChunk(1, chunk(1));
    QCOMPARE(ready.size(), 1);
    QVERIFY(f.wall().applyLayout());
    QCOMPARE(f.wall().layout().available, 36);
    QCOMPARE(f.screen(35).output, 35);
    QCOMPARE(f.screen(0).spanRows, 2);
    QCOMPARE(f.screen(0).spanColumns, 6);
    QCOMPARE(f.screen(11).marginTop, 1);
}

void TestWallModel::connectReadsLayout()
{
    WallFixture f;
    ResponseDispatch dispatch(f.device, f.boards, f.sender);
    DispatchTargets targets;
    targets.wall = &f.wall();
    targets.routing = &f.routing;
    dispatch.setTargets(targets);
    // The device counts as not yet connected, so the route table below is taken as its first
    // answer and triggers the reading of the layout.
    f.device.setDeviceAnswered(false);

    QByteArray table;
    // Output n is on input n. The last check relies on this: a compact entry has no input, so
    // screen 1 on output 4 can only get input 4 from this table.
    for (int output = 0; output < 16; ++output)
        table.append(char(output));
    dispatch.dispatch(0x11, table);
    QCOMPARE(f.payloads(0x93), QList{hex("0080000000")});

    // A device without a stored layout answers zeros: no message while another page is shown.
    dispatch.dispatch(0x93, hex("000000"));
    QCOMPARE(f.notifier.count(), 0);

    QSignalSpy ready(&f.wall(), &WallModel::layoutReady);
    dispatch.dispatch(0x93, wholeAnswer(1, 2, {compact(1, 0, 3), compact(1, 0, 4)}));
    QCOMPARE(ready.size(), 1);
    QVERIFY(f.wall().applyLayout());
    QCOMPARE(f.screen(1).output, 4);
    QCOMPARE(f.screen(1).input, 4); // from the route table
}

// The model needs no widgets, so the tests run on a QCoreApplication and without a display.
QTEST_GUILESS_MAIN(TestWallModel)
#include "tst_wall_model.moc"
