// Board states: the answers that fill them, the read-all loops and the timing text.
#include "base/text_tables.h"
#include "device/board_states.h"
#include "device/device_state.h"
#include "dispatch_fixtures.h"
#include "link/control_frame.h"
#include "recording_owners.h"

#include <QtTest>

namespace {

// A four by four device with its boards wired to a recording sender and recorder. Members are
// built in declaration order, so device and sender must stay above boards, which is constructed
// from them.
struct Rig
{
    DeviceState device;
    RecordingSender sender;
    RecordingOwners owners;
    BoardStates boards{device, sender};

    Rig()
    {
        device.setMatrixSize(4, 4);
        // The boards are sized separately from the device, so both calls must use the same
        // numbers.
        boards.resize(4, 4);
        // One recorder plays all three roles, which puts their calls into one ordered list.
        boards.setTargets(&owners, &owners, &owners);
    }
};

// Builds the complete frame expected at the sender. fromHex() skips blanks, so payloads may be
// spaced for reading.
QByteArray frame(uint8_t code, const char *payloadHex)
{
    return ControlFrame::make(code, QByteArray::fromHex(payloadHex));
}

} // namespace

// Feeds raw answer payloads to BoardStates and checks the stored state, the calls to the owners
// and the requests sent. The first byte is the port counted from zero and the second holds flags:
// in type answers 0x40 marks an input, and 0x20 selects between the two types a port keeps. Later
// tests build on the reset values checked first, since an ignored answer must leave exactly those.
class TestBoardStates : public QObject
{
    Q_OBJECT
private slots:
    void resetValues();
    void inputTypeAnswers();
    void outputTypeAnswers();
    void badAnswersChangeNothing_data();
    void badAnswersChangeNothing();
    void inputFormatAnswers_data();
    void inputFormatAnswers();
    void outputFormatAnswers();
    void timingAnswer();
    void hdcpAndAudio();
    void readAllLoops();
    void timingText_data();
    void timingText();
};

void TestBoardStates::resetValues()
{
    Rig rig;
    const InputBoardState &in = rig.boards.input(0);
    // Types start at a default instead of an invalid number, so typeKnown is what tells a real
    // answer from the starting value.
    QCOMPARE(in.type, 3);
    QCOMPARE(in.audioSelect, uint8_t(255));
    QCOMPARE(in.formatIndex, -1);
    QVERIFY(!in.typeKnown);
    const OutputBoardState &out = rig.boards.output(3);
    QCOMPARE(out.type, 7);
    QCOMPARE(out.outputFormat, -1);
    QVERIFY(!out.variantKnown);
}

void TestBoardStates::inputTypeAnswers()
{
    Rig rig;
    // Port 1, flags E0 for an input's own type, type 6.
    rig.boards.onTypeAnswer(hexBytes("01e006"));
    QCOMPARE(rig.boards.input(1).type, 6);
    QVERIFY(rig.boards.input(1).typeKnown);
    QCOMPARE(rig.boards.input(1).audioSelect, uint8_t(0));
    // The order counts: first the type, then the board change, then change 6 for the audio
    // selection going from 255 to 0.
    QCOMPARE(rig.owners.take(), (QStringList{"portType in1=6", "board in1 0", "board in1 6"}));

    rig.boards.onTypeAnswer(hexBytes("01c009")); // bit 5 clear: the second type only
    QCOMPARE(rig.boards.input(1).secondType, 9);
    QCOMPARE(rig.boards.input(1).type, 6);

    // A UHD input of an enhanced device has its audio selection read instead.
    rig.device.enhancedDevice = true;
    rig.boards.onTypeAnswer(hexBytes("02e00a"));
    // Type 0A is 10, a UHD board. The selection stays at 255 until the requested C4 answer
    // arrives.
    QCOMPARE(rig.sender.frames(), QList<QByteArray>{frame(0xC4, "02e000")});
    QCOMPARE(rig.boards.input(2).audioSelect, uint8_t(255));
    rig.device.enhancedDevice = false;
    rig.boards.onTypeAnswer(hexBytes("03e00a"));
    // Still one message in all: without the enhanced flag the same type sends no read and sets the
    // selection to 0 directly.
    QCOMPARE(rig.sender.sent.size(), 1);
    QCOMPARE(rig.boards.input(3).audioSelect, uint8_t(0));
}

void TestBoardStates::outputTypeAnswers()
{
    Rig rig;
    // Flags 80 mean an output's own type, here 2 on port 0.
    rig.boards.onTypeAnswer(hexBytes("008002"));
    QCOMPARE(rig.boards.output(0).type, 2);
    QVERIFY(rig.boards.output(0).typeKnown);
    // The HDBST board's next own-type answer is its variant; the type stays.
    rig.boards.onTypeAnswer(hexBytes("008001"));
    QCOMPARE(rig.boards.output(0).type, 2);
    QVERIFY(rig.boards.output(0).variantKnown);
    QCOMPARE(rig.boards.output(0).variant, uint8_t(1));
    // Only a three-byte answer is a variant.
    rig.boards.onTypeAnswer(hexBytes("00800300"));
    QCOMPARE(rig.boards.output(0).type, 3);

    // With 0x20 set, an output answer describes the feed. The board's own type stays at 7 and
    // unknown.
    rig.boards.onTypeAnswer(hexBytes("01a004"));
    QCOMPARE(rig.boards.output(1).feedType, 4);
    QCOMPARE(rig.boards.output(1).type, 7);
    QVERIFY(!rig.boards.output(1).typeKnown);
}

void TestBoardStates::badAnswersChangeNothing_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("payload");
    // 0D is 13, the first type out of range.
    QTest::newRow("type above 12") << 0xB0 << hexBytes("00800d");
    QTest::newRow("input type above 12") << 0xB0 << hexBytes("00e0ff");
    // Ports count from zero, so 4 is the first one beyond four outputs.
    QTest::newRow("type, port beyond M") << 0xB0 << hexBytes("048008");
    QTest::newRow("type, input beyond N") << 0xB0 << hexBytes("fee003");
    QTest::newRow("type, two bytes") << 0xB0 << hexBytes("0080");
    QTest::newRow("format, port beyond M") << 0xB1 << hexBytes("098001");
    QTest::newRow("format, short") << 0xB1 << hexBytes("00");
    // A complete timing has eight bytes: port, flags, two each for width and height, scan and
    // rate. This one is valid apart from its flags, 20 where A0 is needed, so only the missing bit
    // can cause the refusal.
    QTest::newRow("timing without read bit") << 0xB6 << hexBytes("00200780043801 3c");
    QTest::newRow("timing without item bit") << 0xB6 << hexBytes("00800780043801 3c");
    // The rate byte is missing.
    QTest::newRow("timing, seven bytes") << 0xB6 << hexBytes("00a00780043801");
    QTest::newRow("timing, port beyond M") << 0xB6 << hexBytes("04a00780043801 3c");
    QTest::newRow("hdcp, port beyond M") << 0xB9 << hexBytes("fe8002");
    QTest::newRow("hdcp, short") << 0xB9 << hexBytes("0080");
    QTest::newRow("audio, port beyond N") << 0xC4 << hexBytes("04e001");
}

void TestBoardStates::badAnswersChangeNothing()
{
    QFETCH(int, code);
    QFETCH(QByteArray, payload);
    Rig rig;
    switch (code) {
    case 0xB0:
        rig.boards.onTypeAnswer(payload);
        break;
    case 0xB1:
        rig.boards.onFormatAnswer(payload);
        break;
    case 0xB6:
        rig.boards.onTimingAnswer(payload);
        break;
    case 0xB9:
        rig.boards.onHdcpAnswer(payload);
        break;
    // Stands for 0xC4. A row with a new code needs its own case, or it would be fed to the audio
    // handler.
    default:
        rig.boards.onAudioAnswer(payload);
        break;
    }
    QVERIFY(rig.owners.events.isEmpty());
    QVERIFY(rig.sender.sent.isEmpty());
    // All four ports are checked, so a bad port number that ended up on another board would be
    // noticed too.
    for (int port = 0; port < 4; ++port) {
        QCOMPARE(rig.boards.output(port).type, 7);
        QVERIFY(!rig.boards.output(port).signalPresent && !rig.boards.output(port).variantKnown);
        QCOMPARE(rig.boards.output(port).outputFormat, -1);
        QCOMPARE(rig.boards.input(port).type, 3);
        QCOMPARE(rig.boards.input(port).audioSelect, uint8_t(255));
    }
}

void TestBoardStates::inputFormatAnswers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("known");
    // In the standard list the position and the code differ: position 0 holds code 9 and position
    // 6 holds code 8. For UHD types both are the same number.
    QTest::newRow("standard entry 0 is code 9") << 3 << hexBytes("004000") << 9 << 0 << true;
    QTest::newRow("standard entry 6 is code 8") << 3 << hexBytes("004006") << 8 << 6 << true;
    // The list ends at entry 6, so 7 leaves the reset values -1, -1 and false.
    QTest::newRow("past the standard list") << 3 << hexBytes("004007") << -1 << -1 << false;
    QTest::newRow("standard, bit 5 set ignored") << 3 << hexBytes("006002") << -1 << -1 << false;
    QTest::newRow("UHD entry 15") << 9 << hexBytes("00c00f") << 15 << 15 << true;
    // Hex 10 is 16, one past the last UHD entry.
    QTest::newRow("UHD above 15 ignored") << 9 << hexBytes("00c010") << -1 << -1 << false;
    QTest::newRow("UHD, bit 5 set ignored") << 12 << hexBytes("00e003") << -1 << -1 << false;
}

void TestBoardStates::inputFormatAnswers()
{
    QFETCH(int, type);
    QFETCH(QByteArray, answer);
    Rig rig;
    // The type has to be set first, because it decides which flags and which list apply to the
    // format answer.
    rig.boards.onTypeAnswer(QByteArray::fromHex("00e0") + char(type));
    rig.boards.onFormatAnswer(answer);
    QTEST(rig.boards.input(0).formatCode, "code");
    QTEST(rig.boards.input(0).formatIndex, "index");
    QTEST(rig.boards.input(0).formatKnown, "known");
}

void TestBoardStates::outputFormatAnswers()
{
    Rig rig;
    rig.boards.onFormatAnswer(hexBytes("00a015")); // feed format 21: 21 mod 14 = 7 -> entry 5
    QCOMPARE(rig.boards.output(0).feedFormatCode, 21);
    QCOMPARE(rig.boards.output(0).feedFormatIndex, 5);
    QVERIFY(rig.boards.output(0).signalPresent); // an HDMI board has a signal once it reports
    // Without 0x20 the answer is the board's own output format, kept apart from the feed format
    // stored above.
    rig.boards.onFormatAnswer(hexBytes("008004"));
    QCOMPARE(rig.boards.output(0).outputFormat, 4);
    QVERIFY(rig.boards.output(0).formatKnown);

    // A UHD board keeps the feed code as its own index; HDMI-Direct has no signal from formats.
    rig.boards.onTypeAnswer(hexBytes("01800a"));
    rig.boards.onFormatAnswer(hexBytes("01a00c"));
    QCOMPARE(rig.boards.output(1).feedFormatIndex, 12);
    // Type 8 is the HDMI-Direct board. Its feed format 7 must set neither the signal nor the known
    // flag.
    rig.boards.onTypeAnswer(hexBytes("028008"));
    rig.boards.onFormatAnswer(hexBytes("02a007"));
    QVERIFY(!rig.boards.output(2).signalPresent);
    QVERIFY(!rig.boards.output(2).formatKnown);
}

void TestBoardStates::timingAnswer()
{
    Rig rig;
    // The bytes 07 80 give 1920. The size is stored even though the zero rate means there is no
    // signal.
    rig.boards.onTimingAnswer(hexBytes("02e0078004380000"));
    QCOMPARE(rig.boards.input(2).width, 1920);
    QVERIFY(!rig.boards.input(2).signalPresent); // rate 0
    // 05 00 is 1280, 02 D0 is 720, the next 00 means interlaced and 32 is a rate of 50.
    rig.boards.onTimingAnswer(hexBytes("02e00500 02d0 00 32"));
    QCOMPARE(rig.boards.input(2).height, 720);
    QCOMPARE(rig.boards.input(2).progressive, 0);
    QVERIFY(rig.boards.input(2).signalPresent);

    // Format 3 is set before the timing arrives, so that an overwrite would show.
    rig.boards.onFormatAnswer(hexBytes("018003"));
    rig.boards.onTimingAnswer(hexBytes("01a00780043801 3c"));
    QCOMPARE(rig.boards.output(1).outputFormat, 3); // the timing does not replace the format
    QVERIFY(rig.boards.output(1).formatKnown);
    QCOMPARE(rig.boards.output(1).rate, 60);
    // A fibre or HDMI-Direct board shows its timing as its one format.
    rig.boards.onTypeAnswer(hexBytes("028008"));
    rig.boards.onTimingAnswer(hexBytes("02a00780043801 3c"));
    // Format 0 replaces the reset value -1 although no format answer came for this port.
    QCOMPARE(rig.boards.output(2).outputFormat, 0);
    QVERIFY(rig.boards.output(2).formatKnown);
}

void TestBoardStates::hdcpAndAudio()
{
    Rig rig;
    // An HDCP answer fills the same variant fields as the second type answer of an HDBST board.
    rig.boards.onHdcpAnswer(hexBytes("038002"));
    QVERIFY(rig.boards.output(3).variantKnown);
    QCOMPARE(rig.boards.output(3).variant, uint8_t(2));
    rig.boards.onAudioAnswer(hexBytes("03e001"));
    QCOMPARE(rig.boards.input(3).audioSelect, uint8_t(1));
    // Change 5 reports the variant and change 6 the audio selection.
    QCOMPARE(rig.owners.take(), (QStringList{"board out3 5", "board in3 6"}));
}

void TestBoardStates::readAllLoops()
{
    Rig rig;
    rig.boards.onTypeAnswer(hexBytes("01e006"));
    rig.boards.onTypeAnswer(hexBytes("018002"));
    // Drops the lines from the setup, so the later comparison sees only the two resets.
    rig.owners.take();
    QVERIFY(rig.boards.readAllInputs());
    // The old type is forgotten as soon as the reading starts, not when the new answer comes.
    QCOMPARE(rig.boards.input(1).type, 3);
    QVERIFY(!rig.boards.input(1).typeKnown);
    QVERIFY(rig.boards.readAllOutputs());
    QCOMPARE(rig.boards.output(1).type, 7);
    QCOMPARE(rig.owners.take(), (QStringList{"reset in", "reset out"}));
    // One request for each of four inputs and four outputs.
    QCOMPARE(rig.sender.sent.size(), 8);
    QCOMPARE(rig.sender.sent[3].bytes, frame(0xB0, "03e000"));
    // The inputs fill places 0 to 3, so place 4 is the first output request. Outputs are asked
    // with code B7 and a seven-byte payload.
    QCOMPARE(rig.sender.sent[4].bytes, frame(0xB7, "00800000000000"));

    RecordingSender down;
    // The first request is accepted and the second refused, so the loop must stop and report
    // failure.
    down.acceptedSends = 1;
    BoardStates failing(rig.device, down);
    QVERIFY(!failing.readAllInputs());
    QCOMPARE(down.sent.size(), 1);
    QVERIFY(!failing.readAllOutputs());
    // The sender still refuses, so the output loop fails without adding a message.
    QCOMPARE(down.sent.size(), 1);
}

void TestBoardStates::timingText_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("progressive");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("text");
    // Looked up in the text table, so the rows follow a change of wording there.
    const QString none = uiText("NAMESPACE_SETTING_SIGNAL::String_NoSignal");
    QTest::newRow("1080p60") << 1920 << 1080 << 1 << 60 << "1920x1080p60";
    QTest::newRow("interlaced") << 1920 << 1080 << 0 << 50 << "1920x1080i50";
    // A zero in width, height or rate is enough on its own to give the no-signal text.
    QTest::newRow("no width") << 0 << 1080 << 1 << 60 << none;
    QTest::newRow("no height") << 1920 << 0 << 1 << 60 << none;
    QTest::newRow("no rate") << 1920 << 1080 << 1 << 0 << none;
}

void TestBoardStates::timingText()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, progressive);
    QFETCH(int, rate);
    QTEST(BoardFormats::timingText(width, height, progressive, rate), "text");
}

// The tests call the boards directly and wait for no events, so no application object is needed.
QTEST_APPLESS_MAIN(TestBoardStates)
#include "tst_board_states.moc"
