// The OSD page's model against a recording sender: what each control queues, the read order,
// the answers it takes or ignores, the text content in the three modes and the clock.
#include "base/settings.h"
#include "osd_model_fixture.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Answers go straight to the board list and the model without a link, so a test sees the effect of
// each payload as soon as the call returns.
struct Fixture : OsdModelFixture
{
    // The second byte tells the side: 0x80 for an output here, 0xE0 for the inputs in
    // portKindsSetTheAccess. The array has no closing zero, so its length of 3 is passed along.
    void setOutputType(int port, int type)
    {
        const char bytes[] = {char(port), char(0x80), char(type)};
        boards.onTypeAnswer(QByteArrayView(bytes, 3));
    }
    void answer(uint8_t code, const char *payloadHex) { model.osdAnswer(code, hex(payloadHex)); }
};

} // namespace

class TstOsdModel : public QObject
{
    Q_OBJECT

private slots:
    void readQueuesInOrder();
    void readNeedsAnOsdBoardAndAnAnswer();
    void readStopsAtFirstRefusedSend();
    void portKindsSetTheAccess();
    void settingCommands();
    void colourButtonLogsItsYuv();
    void answersFillTheFields();
    void answersForOtherPortsOrInputsAreIgnored();
    void transparencyWaitsInGridModes();
    void modeAnswerReadsBackAndTells_data();
    void modeAnswerReadsBackAndTells();
    void normalTextSequence();
    void gridTextSequence();
    void hiddenMarkSequence();
    void tooManyCharactersSendNothing();
    void lineAnswersRebuildTheText();
    void clockIsSetThreeTimes();
    void storedSettingsShownAndWrittenBack();
};

void TstOsdModel::readQueuesInOrder()
{
    Fixture f;
    f.model.selectPort(2);
    QVERIFY(f.model.read());
    // The colours are read with two 0x83 requests, told apart by their second byte: 0x80 for the
    // text and 0x81 for the background. In each request checked here the bit 0x80 of that byte
    // marks a read; the same bytes without it set a value.
    QCOMPARE(f.codes(), (QList<int>{0x87, 0x80, 0x89, 0x82, 0x86, 0x81, 0x83, 0x83, 0x84}));
    QCOMPARE(f.payload(6), hex("0280000000"));
    QCOMPARE(f.payload(7), hex("0281000000"));
    // The header read is as long as a header that is sent, 14 bytes, with zeros after the port and
    // the read mark.
    QCOMPARE(f.payload(8), hex("0280000000000000000000000000"));
    QCOMPARE(f.device.deviceBusy, 5);
    QVERIFY(!f.model.sizeShown());
    QVERIFY(!f.model.settings().selfClocking);
}

void TstOsdModel::readNeedsAnOsdBoardAndAnAnswer()
{
    Fixture f;
    f.setOutputType(1, 8); // HDMI-Direct has no OSD
    f.model.selectPort(1);
    // The board type alone does not narrow the access. Only the refused read takes it down to
    // PortListOnly, so the order of these checks matters.
    QCOMPARE(f.model.access(), OsdModel::Access::All);
    QVERIFY(!f.model.read());
    QCOMPARE(f.model.access(), OsdModel::Access::PortListOnly);

    // Ports from 16 on are inputs, so 16 is the first input. Reading is refused there even though
    // the device has answered.
    f.model.selectPort(16); // an input
    QVERIFY(!f.model.read());
    f.device.setDeviceAnswered(false);
    f.model.selectPort(0);
    QVERIFY(!f.model.read());
    // This covers all three refusals above: the board without OSD, the input and the device that
    // has not answered.
    QVERIFY(f.sender.sent.isEmpty());

    // An enhanced device blocks the automatic read even after it has answered; clearing the flag
    // alone is enough to let the read start.
    f.device.enhancedDevice = true;
    f.device.setDeviceAnswered(true);
    QVERIFY(!f.model.startAutomaticRead());
    f.device.enhancedDevice = false;
    QVERIFY(f.model.startAutomaticRead());
}

void TstOsdModel::readStopsAtFirstRefusedSend()
{
    Fixture f;
    // Three requests pass and the fourth is refused. The read then gives up instead of trying the
    // remaining ones, and deviceBusy stays 0 where a complete read sets it to 5.
    f.sender.acceptedSends = 3;
    QVERIFY(!f.model.read());
    QCOMPARE(f.codes(), (QList<int>{0x87, 0x80, 0x89}));
    QCOMPARE(f.device.deviceBusy, 0);
}

void TstOsdModel::portKindsSetTheAccess()
{
    Fixture f;
    // The bytes are the input, counted from 0, the input side 0xE0 and the board type. Type 6
    // leaves only the display switch usable, and type 0 below not even that.
    const char vga[] = {3, char(0xE0), 6};
    f.boards.onTypeAnswer(QByteArrayView(vga, 3));
    f.model.selectPort(16 + 3);
    QCOMPARE(f.model.access(), OsdModel::Access::DisplayOnly);
    QCOMPARE(f.model.portLabel(19), QString("Input4"));
    QVERIFY(f.model.setDisplay(true));
    // Port 19 goes out as input 3 with 0x40 as the mark of the input side; the last byte 01
    // switches the display on. The label counts from 1, hence Input4 for the same port.
    QCOMPARE(f.payload(0), hex("034001"));
    QVERIFY(!f.model.sendFont());

    const char fiber[] = {4, char(0xE0), 0};
    f.boards.onTypeAnswer(QByteArrayView(fiber, 3));
    f.model.selectPort(16 + 4);
    QCOMPARE(f.model.access(), OsdModel::Access::PortListOnly);
    QVERIFY(!f.model.setDisplay(true));
}

void TstOsdModel::settingCommands()
{
    Fixture f;
    f.model.selectPort(5);
    f.model.setFontLists(1, 4);
    QVERIFY(f.model.sendFont());
    // The height is limited to 10, so 20 goes out as 0x0a and the settings keep 10 as well; the
    // width 100 passes unchanged as 0x64.
    QVERIFY(f.model.sendSize(100, 20));
    QCOMPARE(f.model.settings().width, 100);
    QCOMPARE(f.model.settings().height, 10);
    // Slider 50 is sent as 0x80, yet answersFillTheFields reads 0x80 back as 49. The two
    // conversions are not exact inverses, so a read after a set can move the slider by one.
    f.model.setSlider(50);
    QVERIFY(f.model.sendAlpha());
    QVERIFY(f.model.sendPaletteColour(OsdModel::TextColour, 3)); // white
    QVERIFY(f.model.sendPaletteColour(OsdModel::BackColour, 4)); // black
    // Both alignments share one byte: horizontal 2 plus vertical 1 times 4 gives the 06 expected
    // below.
    f.model.setAlignment(2, 1);
    QVERIFY(f.model.sendRelativePosition());
    // Coordinates are limited before sending: 5000 becomes 1920, sent as 0780, and -4 becomes 0.
    // The second byte 0x10 marks the position as absolute.
    QVERIFY(f.model.sendAbsolutePosition(5000, -4));
    QCOMPARE(f.model.xField(), 1920);
    QCOMPARE(f.model.yField(), 0);
    QVERIFY(f.model.recallMode(7));
    // Port 0xFE addresses all ports of one side. The second byte is 00 for the outputs and 40 for
    // the inputs, and the last byte is the display state.
    QVERIFY(f.model.allOutputsDisplay(false));
    QVERIFY(f.model.allInputsDisplay(true));
    QVERIFY(f.model.allOutputsReset());
    const QList<QByteArray> expected{hex("05000183"),     hex("0500640a"),   hex("050080"),
                                     hex("0500fefefe"),   hex("0501010101"), hex("050600000000"),
                                     hex("051007800000"), hex("058007"),     hex("fe0000"),
                                     hex("fe4001"),       hex("fe8008")};
    // The count is compared first, because a failed QCOMPARE leaves the test and so keeps the loop
    // from indexing past the recorded sends.
    QCOMPARE(f.sender.sent.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(f.payload(i), expected.at(i));
    // The position set waits for its echo; the reset asks first and the recording notifier
    // answers no.
    QVERIFY(f.sender.sent.at(5).expectation.has_value());
    QVERIFY(!f.model.resetToFactory());
}

void TstOsdModel::colourButtonLogsItsYuv()
{
    Fixture f;
    QSignalSpy log(&f.model, &OsdModel::logAppended);
    QVERIFY(f.model.sendPaletteColour(OsdModel::TextColour, 0));
    QCOMPARE(log.size(), 1);
    QVERIFY(log.at(0).at(0).toString().contains("Y601:28, U:EF, V:6D"));
    // The limit counts the sends already recorded. The first colour has used it up, so the second
    // is refused, and a refused colour must not reach the log.
    f.sender.acceptedSends = 1;
    QVERIFY(!f.model.sendPaletteColour(OsdModel::TextColour, 1));
    QCOMPARE(log.size(), 1);
}

void TstOsdModel::answersFillTheFields()
{
    Fixture f;
    f.model.selectPort(5);
    // The size byte 83 is the one settingCommands sends for size 4. The family byte is 05 here but
    // 01 there, and both stand for entry 1, so it must not be compared as a whole.
    f.answer(0x82, "05 80 05 83");
    QCOMPARE(f.model.settings().fontFamily, 1);
    QCOMPARE(f.model.settings().fontSize, 4);
    QCOMPARE(f.device.deviceBusy, 3);
    f.answer(0x86, "05 80 80");
    QCOMPARE(f.model.slider(), 49);
    // 0x90 joins the read mark 0x80 with the absolute mark 0x10. Each coordinate has its high byte
    // first: 01 2c is 300 and 00 64 is 100.
    f.answer(0x81, "05 90 01 2c 00 64");
    QVERIFY(f.model.absoluteList());
    QCOMPARE(f.model.xField(), 300);
    QCOMPARE(f.model.yField(), 100);
    // Without the bit 0x10 the answer is relative: 0x86 less the read mark is 6, which splits into
    // horizontal 2 and vertical 1, and the coordinates are left out of account.
    f.answer(0x81, "05 86 00 00 00 00");
    QVERIFY(!f.model.absoluteList());
    QCOMPARE(f.model.horizontal(), 2);
    QCOMPARE(f.model.vertical(), 1);
    f.answer(0x83, "05 81 10 20 30");
    // The first colour byte of the answer ends up lowest in the stored value, so 10 20 30 becomes
    // 0x302010.
    QCOMPARE(f.model.settings().backColour, 0x302010);
    f.answer(0x89, "05 80 20 03");
    QCOMPARE(f.model.settings().width, 32);
    f.answer(0x87, "05 80 01");
    QCOMPARE(f.model.settings().display, 1);
    QVERIFY(f.model.displayShown());
}

void TstOsdModel::answersForOtherPortsOrInputsAreIgnored()
{
    Fixture f;
    f.model.selectPort(4); // output 5
    // The spy is set up after the port is selected, so that anything the selection tells stays out
    // of the count.
    QSignalSpy changed(&f.model, &OsdModel::changed);
    f.answer(0x86, "02 80 00"); // output 3
    f.answer(0x89, "02 80 10 02");
    // The port number matches the selected one, but 0xc0 carries the input bit 0x40 beside the
    // read mark. Comparing the number alone would mistake input 5 for output 5.
    f.answer(0x87, "04 c0 01"); // input side
    f.answer(0x82, "04 c0 02 e3");
    f.answer(0x87, "04"); // too short
    QCOMPARE(changed.size(), 0);
    QCOMPARE(f.model.slider(), 50);
    QCOMPARE(f.model.settings().display, 0);
}

void TstOsdModel::transparencyWaitsInGridModes()
{
    Fixture f;
    QSignalSpy waiting(&f.model, &OsdModel::waitingChanged);
    QVERIFY(f.model.setTransparent(true));
    QCOMPARE(waiting.size(), 0);
    f.model.setTextModeList(1);
    QVERIFY(f.model.setTransparent(false));
    QCOMPARE(waiting.size(), 1);
    QVERIFY(f.model.waitingForDevice());
    // The answer to the transparency request ends the wait. The signal therefore comes twice, once
    // when the wait begins and once when it ends.
    f.answer(0x80, "00 80 00");
    QCOMPARE(waiting.size(), 2);
    QVERIFY(!f.model.waitingForDevice());
    QCOMPARE(f.payload(1), hex("000000"));
}

void TstOsdModel::modeAnswerReadsBackAndTells_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("text");
    QTest::newRow("save") << hex("000002") << "Save OSD mode done!";
    // The second byte separates recall, 80, from save, 00. Value 08 is the factory reset, which
    // shares the recall mark and must be told apart by the value.
    QTest::newRow("recall") << hex("008002") << "Recall OSD mode done!";
    QTest::newRow("factory") << hex("008008") << "OSD operation success!";
}

void TstOsdModel::modeAnswerReadsBackAndTells()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, text);
    Fixture f;
    f.model.osdAnswer(0x88, answer);
    // The header is requested once ahead of the full read of nine requests, whose own last request
    // asks for it again.
    QCOMPARE(f.codes(), (QList<int>{0x84, 0x87, 0x80, 0x89, 0x82, 0x86, 0x81, 0x83, 0x83, 0x84}));
    QCOMPARE(f.notifier.lastText(), text);
}

void TstOsdModel::normalTextSequence()
{
    Fixture f;
    f.model.selectPort(1);
    f.model.setTextModeList(0);
    f.model.setText("Hall\nB");
    f.model.setSelfClocking(true);
    f.model.setClockPlacement(0, 0, 1, 0);
    QVERIFY(f.model.sendText());
    // The display goes off first, 010000, and comes on again, 010001, after the header but before
    // the lines. Position and size are sent in this mode only; the grid sequence leaves both out.
    QCOMPARE(f.codes(), (QList<int>{0x87, 0x82, 0x81, 0x89, 0x84, 0x87, 0x85, 0x85}));
    QCOMPARE(f.payload(0), hex("010000"));
    QCOMPARE(f.payload(3), hex("01000e02")); // "Hall2026/12/17" is 14 bytes, 2 lines
    // Bytes 04 and 01 are the columns where date and time begin, after "Hall" and "B". Then come
    // the characters used, once each in code order, so the second l is missing. The four
    // separators are listed although - and . occur in neither line, and digits are not listed.
    QCOMPARE(f.payload(4), hex("010c00010a01040100") + "-./:BHal");
    QCOMPARE(f.payload(5), hex("010001"));
    // The date and time are written into the lines themselves. The literal holds only because the
    // model's clock stands at 2026/12/17 09:05:30.
    QCOMPARE(f.payload(6), hex("01230000") + "Hall2026/12/17");
    QCOMPARE(f.payload(7), hex("01230100") + "B09:05:30");
    // Busy for 20 s: the header and the lines wait for their echo.
    QCOMPARE(f.sender.sent.at(4).expectation->timeoutMs, 20000);
    QCOMPARE(f.sender.sent.at(6).expectation->timeoutMs, 6000);
    QCOMPARE(f.model.clockSendsLeft(), 3);
    QCOMPARE(f.model.settings().width, 14);
}

void TstOsdModel::gridTextSequence()
{
    Fixture f;
    f.model.setTextModeList(1);
    f.model.setSelfClocking(false);
    f.model.setLineField(0, "North gate 123456");
    // A field in 3x3 mode holds 14 bytes, so the model cuts "456" off as soon as the field is set,
    // before anything is sent.
    QCOMPARE(f.model.lineFields()[0], QString("North gate 123"));
    QVERIFY(f.model.sendText());
    QCOMPARE(f.codes(),
             (QList<int>{0x87, 0x82, 0x84, 0x87, 0x85, 0x85, 0x85, 0x85, 0x85, 0x85, 0x85, 0x85}));
    QCOMPARE(uint8_t(f.payload(2).at(1)), 0x09); // 3x3, last part
    QCOMPARE(f.payload(4), hex("00230000") + "North gate 123");
    // Sending a grid text turns transparency on in the settings without a 0x80 request of its own
    // in the sequence.
    QCOMPARE(f.model.settings().transparent, 1);
    QCOMPARE(f.model.clockSendsLeft(), 3);
}

void TstOsdModel::hiddenMarkSequence()
{
    Fixture f;
    f.model.setHidden(true);
    f.model.setHiddenMark(1, true, true, 7);
    f.model.setLineField(0, "Studio 4, camera 2");
    QVERIFY(f.model.sendText());
    QCOMPARE(f.codes(),
             (QList<int>{0x87, 0x82, 0x84, 0x87, 0x85, 0x85, 0x85, 0x85, 0x85, 0x85, 0x85, 0x85}));
    // The header ends in 0007, the last argument given to setHiddenMark. The text comes from the
    // line fields, cut to 14 bytes as in 3x3 mode.
    QCOMPARE(f.payload(2), hex("001d44550a015050250338560007"));
    QCOMPARE(f.payload(4), hex("00230000") + "Studio 4, came");
    QCOMPARE(f.model.settings().transparent, 1);
}

void TstOsdModel::tooManyCharactersSendNothing()
{
    Fixture f;
    QString text;
    for (int i = 0; i < 122; ++i)
        text += QChar(0x4E00 + i);
    f.model.setText(text);
    QVERIFY(!f.model.sendText());
    QVERIFY(f.sender.sent.isEmpty());
    QCOMPARE(f.notifier.messages().last().severity, Severity::Warning);
    QVERIFY(f.notifier.lastText().contains("248"));
}

void TstOsdModel::lineAnswersRebuildTheText()
{
    Fixture f;
    // Without a header read the date and time are cut by their shown length.
    f.model.setSelfClocking(true);
    // The line is 14 characters long and the date takes the last 10 of them, which leaves "Hall".
    f.answer(0x85, "00 a3 00 00 48 61 6c 6c 32 30 32 36 2f 31 32 2f 31 37");
    QCOMPARE(f.model.text(), QString("Hall"));
    QCOMPARE(f.device.deviceBusy, 2);

    // The header tells where date and time begin.
    f.answer(0x84, "00 8c 00 01 0a 01 02 01 00 00 00 00 00 00");
    QVERIFY(f.model.headerKnown());
    // The same bytes now give "Ha", because the header puts the start of the date at column 2. Its
    // next byte, 01, cuts the time line down to "B" in the same way.
    f.answer(0x85, "00 a3 00 00 48 61 6c 6c 32 30 32 36 2f 31 32 2f 31 37");
    QCOMPARE(f.model.text(), QString("Ha"));
    f.answer(0x85, "00 a3 01 00 42 30 39 3a 30 35 3a 33 30");
    // A line of blanks becomes an empty line but still counts, which is why the text ends in a
    // line break.
    f.answer(0x85, "00 a3 02 00 20 20 20");
    f.answer(0x85, "00 23 03 00 58"); // an echo, not a read answer
    QCOMPARE(f.model.text(), QString("Ha\nB\n"));

    // In 3x3 mode each line goes to its field.
    f.answer(0x84, "00 89 00 01 0a 01 00 00 00 00 00 00 00 00");
    QCOMPARE(f.model.textModeList(), 1);
    // Text travels in the GBK encoding: d6 d0 is one Chinese character in two bytes, followed by
    // the single byte 41 for A.
    f.answer(0x85, "00 a3 05 00 d6 d0 41");
    f.answer(0x85, "00 a3 09 00 41");
    QCOMPARE(f.model.lineFields()[5], QString::fromUtf8("中A"));
}

void TstOsdModel::clockIsSetThreeTimes()
{
    Fixture f;
    struct Loop final : SwitchingLoopState
    {
        bool isRunning() const override { return running; }
        bool running = true;
    } loop;
    f.model.setSwitchingLoop(&loop);
    // A running switching loop holds the clock updates back without using them up: all three are
    // still sent once it stops.
    f.model.tick();
    QVERIFY(f.sender.sent.isEmpty());
    loop.running = false;
    for (int second = 0; second < 5; ++second)
        f.model.tick();
    // One byte for each digit: 2026, 12, 17, 09, 05, 30.
    const QByteArray digits = hex("0200020601020107000900050300");
    // Five ticks give three updates, sent to all ports. The last one carries 23 instead of 00 in
    // its second byte, the value that whole text lines use.
    QCOMPARE(f.sender.frames(),
             (QList<QByteArray>{ControlFrame::make(0x85, hex("fe000000") + digits),
                                ControlFrame::make(0x85, hex("fe000000") + digits),
                                ControlFrame::make(0x85, hex("fe230000") + digits)}));
    QVERIFY(!f.sender.sent.at(0).expectation.has_value());
    f.model.updateClock();
    // The update waits while the device is busy: with a count of 2, two ticks pass without a send
    // and the third one sends.
    f.device.deviceBusy = 2;
    f.model.tick();
    f.model.tick();
    QCOMPARE(f.sender.sent.size(), 3);
    f.model.tick();
    QCOMPARE(f.sender.sent.size(), 4);
}

void TstOsdModel::storedSettingsShownAndWrittenBack()
{
    Fixture f;
    Settings stored;
    stored.OSD_OH_SETTING = 1; // forced off: the file does not enable the hidden mark
    stored.OSD_Mode = 2;
    stored.OSD_ID = 42;
    stored.gbSyncTime = 0;
    stored.OSD_Date_Line = 3;
    stored.OSD_Time_Foramt = 2;
    stored.OSD_Update_Frequnce = 75;
    stored.gi_LastOSDWidth = 12;
    f.model.loadStored(stored);
    QCOMPARE(f.model.settings().hidden, 0);
    QCOMPARE(f.model.textModeList(), 2);
    QCOMPARE(f.model.settings().selfClocking, 0);
    QCOMPARE(f.model.settings().dateLine, 3);
    // The stored 75 is above the limit and is taken as 60.
    QCOMPARE(f.model.settings().updateEvery, 60);
    QVERIFY(!f.model.hiddenChoiceShown());

    // A fresh object receives the values, so what is compared comes from the model and not from
    // the settings that were loaded.
    Settings written;
    f.model.store(written);
    QCOMPARE(written.OSD_Mode, 2);
    QCOMPARE(written.OSD_ID, 42);
    QCOMPARE(written.OSD_Time_Foramt, 2);
    QCOMPARE(written.OSD_OH_SETTING, 0);
    QCOMPARE(written.gbSyncTime, 0);
    QCOMPARE(written.gi_LastOSDWidth, 12);

    stored.OSD_Enable_Hidden = 1;
    f.model.loadStored(stored);
    QCOMPARE(f.model.settings().hidden, 1);
    QCOMPARE(f.model.settings().id, 42);
}

// The model needs no window system, so a core application without GUI is enough.
QTEST_GUILESS_MAIN(TstOsdModel)
#include "tst_osd_model.moc"
