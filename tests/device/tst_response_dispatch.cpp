// The answer dispatch: device state, owner hand-over, port report unpacking and error answers.
#include "base/text_tables.h"
#include "device/board_states.h"
#include "device/connect_flow.h"
#include "device/device_state.h"
#include "device/response_dispatch.h"
#include "dispatch_fixtures.h"
#include "link/control_frame.h"
#include "link/matrix_commands.h"
#include "recording_owners.h"

#include <QtTest>

namespace {

// Feeds answers, each a code with its payload, into ResponseDispatch and compares everything that
// comes out: fields of DeviceState, board records in BoardStates, event strings from
// RecordingOwners, frames on the sender and boxes on the notifier. All parts share one
// DeviceState, so a matrix or chassis size set by a test or by one answer changes how the next
// answer is read. The owners' take returns the events so far and empties the list, so each step
// compares only its own. Flow, boards and dispatch are built from the members above them, which
// fixes the declaration order.
struct Rig
{
    RecordingNotifier notifier;
    DeviceState device;
    RecordingSender sender;
    VirtualTimers timers;
    RecordingOwners owners;
    ConnectFlow flow{device, sender, timers, &owners};
    BoardStates boards{device, sender};
    ResponseDispatch dispatch{device, boards, sender, &flow};
    NotifierMessages messages{notifier};

    Rig()
    {
        dispatch.setTargets(owners.targets());
        flow.setMessages(&messages);
        dispatch.setMessages(&messages);
    }
    void answer(uint8_t code, const char *payloadHex)
    {
        dispatch.dispatch(code, QByteArray::fromHex(payloadHex));
    }
    QList<QByteArray> sentFrames() { return sender.frames(); }
};

QByteArray frame(uint8_t code, const char *payloadHex)
{
    // Expected frames go through the same ControlFrame::make as real ones, so the comparisons are
    // about code and payload and do not test the framing itself.
    return ControlFrame::make(code, QByteArray::fromHex(payloadHex));
}

} // namespace

class TestResponseDispatch : public QObject
{
    Q_OBJECT
private slots:
    void deviceInformation_data();
    void deviceInformation();
    void deviceInformationIgnored_data();
    void deviceInformationIgnored();
    void deviceInformationSequence();
    void routeReport();
    void firstRouteTableStartsReads();
    void readsStopAtFirstFailedSend();
    void largeChassisSkipsSceneRead();
    void errorAnswer_data();
    void errorAnswer();
    void portReportStatusOrder();
    void portReportFollowUps();
    void osdAutomaticRead();
    void moduleAnswers();
    void extenderAnswers();
    void wallLayout();
    void sceneCapability();
    void valueAnswers();
};

void TestResponseDispatch::deviceInformation_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("chassis");
    QTest::addColumn<int>("modes");
    QTest::addColumn<bool>("large");
    QTest::addColumn<bool>("enhanced");
    QTest::addColumn<bool>("altUhd");

    // Byte 1 is the output count and byte 2 the input count. Without a fourth byte the chassis
    // size is taken from the outputs and the mode count is 8. Going from 8 to 9 outputs turns the
    // matrix into a large one.
    QTest::newRow("3 bytes, 8x4") << hexBytes("000804") << 8 << 4 << 8 << 8 << false << false
                                  << false;
    QTest::newRow("3 bytes, 9x4") << hexBytes("000904") << 9 << 4 << 9 << 8 << true << false
                                  << false;
    // The fourth byte gives the chassis size, but the mode count is still not in the payload and
    // is derived: 25 for chassis 0x50, 30 for the chassis sizes 32 and 8 below.
    QTest::newRow("4 bytes, chassis 0x50")
        << hexBytes("00101050") << 16 << 16 << 0x50 << 25 << true << false << false;
    QTest::newRow("4 bytes, chassis 32")
        << hexBytes("00101020") << 16 << 16 << 32 << 30 << true << false << false;
    // Large follows the chassis size and not the port count: 16x16 on chassis 8 is not large.
    QTest::newRow("chassis 8 on 16x16")
        << hexBytes("00101008") << 16 << 16 << 8 << 30 << false << false << false;
    // Traced through: bit 7 of 0x80 means enhanced, 0x20 twice gives 32x32, 0x0a is chassis 10,
    // 0x12 is 18 modes, and the trailing 0xaf marks the alternative UHD formats.
    QTest::newRow("enhanced, alternative UHD")
        << hexBytes("8020200a12af") << 32 << 32 << 10 << 18 << true << true << true;
    QTest::newRow("enhanced, 5 bytes")
        << hexBytes("8010100a12") << 16 << 16 << 10 << 18 << true << true << false;
    // The same 0xaf after a first byte without bit 7 has no effect, so the marker counts on
    // enhanced devices only.
    QTest::newRow("marker without enhanced")
        << hexBytes("0010100a12af") << 16 << 16 << 10 << 18 << true << false << false;
}

void TestResponseDispatch::deviceInformation()
{
    QFETCH(QByteArray, payload);
    Rig rig;
    // Both flags start as true so that the checks below prove the report resets them.
    rig.device.entryHasInputByte = true;
    rig.device.setDeviceAnswered(true);
    rig.dispatch.dispatch(0x95, payload);

    QTEST(rig.device.g_iMatrix_M, "outputs");
    QTEST(rig.device.g_iMatrix_N, "inputs");
    QTEST(rig.device.chassisSize, "chassis");
    QTEST(rig.device.modeCount, "modes");
    QTEST(rig.device.largeMatrix, "large");
    QTEST(rig.device.enhancedDevice, "enhanced");
    QTEST(rig.device.altUhdFormats, "altUhd");
    QVERIFY(!rig.device.entryHasInputByte);
    // The board records have to follow the reported size, since later port reports are stored in
    // them by port number.
    QCOMPARE(rig.boards.outputCount(), rig.device.g_iMatrix_M);
    QCOMPARE(rig.boards.inputCount(), rig.device.g_iMatrix_N);
    // The read-all timers restart without a probe.
    QVERIFY(!rig.device.deviceAnswered());
    QVERIFY(rig.timers.isRunning(ConnectFlow::RxProbeTimer));
    QVERIFY(rig.sender.sent.isEmpty());
}

void TestResponseDispatch::deviceInformationIgnored_data()
{
    QTest::addColumn<QByteArray>("payload");
    // The size in this payload would be a valid 16x16; bit 0 of the first byte alone makes the
    // dispatch drop it.
    QTest::newRow("bit 0 set") << hexBytes("011010");
    QTest::newRow("no outputs") << hexBytes("000010");
    QTest::newRow("no inputs") << hexBytes("000800");
    QTest::newRow("two bytes") << hexBytes("0008");
    QTest::newRow("empty") << QByteArray();
}

void TestResponseDispatch::deviceInformationIgnored()
{
    QFETCH(QByteArray, payload);
    Rig rig;
    rig.device.setDeviceAnswered(true);
    rig.dispatch.dispatch(0x95, payload);
    QVERIFY(rig.owners.events.isEmpty());
    // 16 is the value a fresh DeviceState starts with, so an ignored report has left the size
    // alone.
    QCOMPARE(rig.device.g_iMatrix_M, 16);
    QVERIFY(rig.device.deviceAnswered());
    QVERIFY(rig.timers.started.isEmpty());
}

void TestResponseDispatch::deviceInformationSequence()
{
    Rig rig;
    const QString lastMode = uiText("NAMESPACE_MATRIX::String_Mode") + "8";
    rig.answer(0x95, "000804");
    // The comparison includes the order: titles, menus and the mode list are updated before the
    // rebuild, and the relayout comes last.
    QCOMPARE(rig.owners.take(),
             (QStringList{"fineTitle 0", "osdTab 1", "retitle", "wallMenus", "modes 8 " + lastMode,
                          "rebuild 8x4", "linkState", "relayout"}));
    // The same size again: no rebuild, only the engineer controls are adjusted.
    rig.answer(0x95, "800804");
    // Bit 7 of 0x80 swaps the fine title and OSD tab values, while the unchanged 8x4 puts
    // "engineer" where the first report had "rebuild 8x4" and "linkState".
    QCOMPARE(rig.owners.take(), (QStringList{"fineTitle 1", "osdTab 0", "retitle", "wallMenus",
                                             "modes 8 " + lastMode, "engineer", "relayout"}));
    // A mode count of 0 still lists eight modes.
    rig.answer(0x95, "0008040800");
    // The fifth byte is the mode count. Its 0 is stored as reported, and only the list shown to
    // the user falls back to eight.
    QCOMPARE(rig.device.modeCount, 0);
    QVERIFY(rig.owners.take().contains("modes 8 " + lastMode));
}

void TestResponseDispatch::routeReport()
{
    Rig rig;
    rig.device.setMatrixSize(16, 16);
    // At 16x16 the pair is input, then output number: 02 05 puts input 2 on output 5.
    rig.answer(0x01, "0205");
    QCOMPARE(rig.owners.take(), QStringList{"route 5<-2"});

    rig.device.setMatrixSize(8, 8);
    // At 8x8 the second byte is a bit mask of outputs instead. 0x05 has bits 0 and 2 set, so input
    // 2 goes to both, and the next pair, 01 80, puts input 1 on output 7.
    rig.answer(0x01, "0205"
                     "0180");
    QCOMPARE(rig.owners.take(), (QStringList{"route 0<-2", "route 2<-2", "route 7<-1"}));

    // Outputs beyond the matrix are not reported.
    rig.device.setMatrixSize(4, 4);
    // 0xf1 has bits 0 and 4 to 7 set; with four outputs only bit 0 names an existing one.
    rig.answer(0x01, "03f1");
    QCOMPARE(rig.owners.take(), QStringList{"route 0<-3"});
    rig.device.setMatrixSize(16, 16);
    // Read as a number, 0x20 is output 32, beyond the 16 of this matrix; the next answer has an
    // input but no output byte. Neither may reach the owner.
    rig.answer(0x01, "0320");
    rig.answer(0x01, "03");
    QVERIFY(rig.owners.take().isEmpty());
}

void TestResponseDispatch::firstRouteTableStartsReads()
{
    Rig rig;
    // The size is set by hand here, so the device state and the board records must both get it; a
    // device information answer would set the two together.
    rig.device.setMatrixSize(2, 3);
    rig.boards.resize(2, 3);
    rig.device.chassisSize = 8;
    // The table holds one input number per output, in output order: 02 01 means output 0 shows
    // input 2 and output 1 shows input 1.
    rig.answer(0x11, "0201");

    QVERIFY(rig.device.deviceAnswered());
    QVERIFY(rig.device.allInformationPending);
    QVERIFY(rig.device.osdReadPending);
    QCOMPARE(rig.owners.take(),
             (QStringList{"scenes", "reset in", "reset out", "5001", "route 0<-2", "route 1<-1"}));
    // One scene read, then one read for each of the 3 inputs, then one for each of the 2 outputs.
    // The first payload byte is the port; the second is 0xe0 for inputs and 0x80 for outputs.
    QCOMPARE(rig.sentFrames(),
             (QList<QByteArray>{frame(0x99, "00"), frame(0xB0, "00e000"), frame(0xB0, "01e000"),
                                frame(0xB0, "02e000"), frame(0xB7, "00800000000000"),
                                frame(0xB7, "01800000000000")}));

    // Later tables only report routes; bytes beyond M are not outputs.
    rig.sender.sent.clear();
    // The matrix has two outputs, so the third byte of this table is left out.
    rig.answer(0x11, "010000");
    QCOMPARE(rig.owners.take(), (QStringList{"route 0<-1", "route 1<-0"}));
    QVERIFY(rig.sender.sent.isEmpty());
}

void TestResponseDispatch::readsStopAtFirstFailedSend()
{
    Rig rig;
    rig.device.setMatrixSize(4, 4);
    rig.boards.resize(4, 4);
    rig.device.chassisSize = 4;
    rig.sender.acceptedSends = 2; // the scene read and the first input read
    rig.answer(0x11, "00");
    // The input loop stops at its second read; the output loop then stops at its first.
    QCOMPARE(rig.sentFrames(), (QList<QByteArray>{frame(0x99, "00"), frame(0xB0, "00e000")}));
    // The answer itself has arrived, so the device counts as answering even though the follow-up
    // reads broke off.
    QVERIFY(rig.device.deviceAnswered());
}

void TestResponseDispatch::largeChassisSkipsSceneRead()
{
    Rig rig;
    rig.device.setMatrixSize(1, 1);
    rig.boards.resize(1, 1);
    // Chassis 36 gets no 0x99 scene read, whereas the sizes 8 and 4 in the tests above do; the
    // port reads go out either way.
    rig.device.chassisSize = 36;
    rig.answer(0x11, "00");
    QCOMPARE(rig.sentFrames(),
             (QList<QByteArray>{frame(0xB0, "00e000"), frame(0xB7, "00800000000000")}));
}

void TestResponseDispatch::errorAnswer_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("text");

    const QString failed = uiText("String_Failed");
    const QString osd = uiText("String_OSD_CTRL");
    // The payload is the port, the code of the refused request and a detail byte. For 0xb8 the
    // detail picks the event: 1 is a failed read, 0 a failed write, and other values only end the
    // EDID wait.
    QTest::newRow("EDID read failed")
        << hexBytes("03b801") << QStringList{"flush", "edidIdle", "edidReadFailed 3"} << QString();
    QTest::newRow("EDID write failed")
        << hexBytes("05b800") << QStringList{"flush", "edidIdle", "edidWriteFailed 5"} << QString();
    QTest::newRow("EDID other code")
        << hexBytes("03b802") << QStringList{"flush", "edidIdle"} << QString();
    // Only a payload of three bytes is taken apart. Both this row and the next carry 0x80, which
    // shows a box in the three-byte row below, yet here nothing but the flush happens.
    QTest::newRow("length 2") << hexBytes("0380") << QStringList{"flush"} << QString();
    QTest::newRow("length 4") << hexBytes("03800100") << QStringList{"flush"} << QString();
    QTest::newRow("OSD transparency")
        << hexBytes("0080ff") << QStringList{"flush"}
        << QString("%1:%2 %3!").arg(osd, uiText("String_Transparent"), failed);
    QTest::newRow("OSD text header")
        << hexBytes("008401") << QStringList{"flush"} << QString("%1: %2!").arg(osd, failed);
    QTest::newRow("OSD size") << hexBytes("008901") << QStringList{"flush"}
                              << QString("%1:%2 %3!").arg(osd, uiText("String_OSD_Size"), failed);
    QTest::newRow("position fine-tune")
        << hexBytes("02b301") << QStringList{"flush", "resetPosition"}
        << uiText("NAMESPACE_PQ::String_PositionFinetuneError") + "\r\n" +
               uiText("NAMESPACE_PQ::String_PositionFinetuneCondition");
    // Failed reads (0x9a) and failed writes (0x9b) of the module show this one text, so both rows
    // share it.
    const QString module = uiText("NAMESPACE_MATRIX::Hint_NetworkModuleError") + "\r\n\r\n" +
                           uiText("NAMESPACE_MATRIX::Hint_NetworkModuleError_Reason1") +
                           "\r\n\r\n" +
                           uiText("NAMESPACE_MATRIX::Hint_NetworkModuleError_Reason2") +
                           "\r\n\r\n" + uiText("NAMESPACE_MATRIX::Hint_NetworkModuleError_Reason3");
    QTest::newRow("module read") << hexBytes("009a00") << QStringList{"flush"} << module;
    QTest::newRow("module write") << hexBytes("009b00") << QStringList{"flush"} << module;
    QTest::newRow("other code") << hexBytes("00b001") << QStringList{"flush"} << QString();
}

void TestResponseDispatch::errorAnswer()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, text);
    Rig rig;
    rig.dispatch.dispatch(0xFF, payload);
    QTEST(rig.owners.take(), "events");
    // An empty text in the row means that no box may appear, which is checked apart from the owner
    // events.
    if (text.isEmpty()) {
        QCOMPARE(rig.notifier.count(), 0);
    } else {
        QCOMPARE(rig.notifier.count(), 1);
        const auto box = rig.notifier.messages().first();
        QCOMPARE(box.severity, Severity::Information);
        QCOMPARE(box.caption, uiText("String_AppName"));
        QCOMPARE(box.text, text);
    }
}

void TestResponseDispatch::portReportStatusOrder()
{
    Rig rig;
    // The report covers port 3, with 0x80 marking an output, and carries the values 03 04 05 06.
    // The feed type is told first, and the own type is followed at once by portType, before any
    // format.
    rig.answer(0xB7, "03800f03040506");
    // Type (bit 5 set) = feed type, type (bit 5 clear) = own type, then the two formats.
    QCOMPARE(rig.owners.take(), (QStringList{"board out3 1", "portType out3=4", "board out3 0",
                                             "board out3 3", "board out3 2"}));
    const OutputBoardState &board = rig.boards.output(3);
    QCOMPARE(board.feedType, 3);
    QCOMPARE(board.type, 4);
    QVERIFY(board.typeKnown);
    QCOMPARE(board.feedFormatCode, 5);
    QCOMPARE(board.outputFormat, 6);

    // An input's report fills the input record.
    rig.answer(0xB7, "01c00808000000");
    // 0xc0 differs from the output's 0x80 by bit 6, which sends the values to the input record
    // with the same kind of port number.
    QCOMPARE(rig.boards.input(1).type, 8);
    QVERIFY(rig.sender.sent.isEmpty());
}

void TestResponseDispatch::portReportFollowUps()
{
    Rig rig;
    // An HDBST own type makes the dispatch read the variant.
    rig.answer(0xB7, "02800400020000");
    // Own type 2 is the case that needs a second question, so exactly one 0xB0 read for output 2
    // follows the report.
    QCOMPARE(rig.sentFrames(), QList<QByteArray>{frame(0xB0, "028000")});
    QCOMPARE(rig.boards.output(2).type, 2);
    rig.answer(0xB0, "028001");
    QVERIFY(rig.boards.output(2).variantKnown);
    QCOMPARE(rig.boards.output(2).variant, uint8_t(1));
    // Output 2 already has a known type, so the 1 in this answer is stored as its variant and must
    // not replace the 2.
    QCOMPARE(rig.boards.output(2).type, 2);

    // A timing report of an HDMI-Direct output reads its HDCP setting.
    rig.sender.sent.clear();
    // This answer tells the type of output 4; without it the timing report below would trigger no
    // HDCP read.
    rig.answer(0xB0, "048008");
    // After the port and 0xa0 come width 0x0780 = 1920, height 0x0438 = 1080 and 0xbc, whose bit 7
    // means progressive and whose low bits, 0x3c, are the rate of 60.
    rig.answer(0xB7, "04a007800438bc");
    const OutputBoardState &board = rig.boards.output(4);
    QCOMPARE(board.width, 1920);
    QCOMPARE(board.height, 1080);
    QCOMPARE(board.progressive, 1);
    QCOMPARE(board.rate, 60);
    QVERIFY(board.signalPresent);
    QVERIFY(board.formatKnown);
    QCOMPARE(rig.sentFrames(), QList<QByteArray>{frame(0xB9, "048000")});

    // Other boards, and inputs, send nothing after a timing report.
    rig.sender.sent.clear();
    // Output 5 has no known type, and 0xe0 in the next report marks input 4, not the output 4 used
    // above.
    rig.answer(0xB7, "05a007800438bc");
    rig.answer(0xB7, "04e007800438bc");
    QVERIFY(rig.sender.sent.isEmpty());
    QCOMPARE(rig.boards.input(4).width, 1920);
    // The rate byte is missing here, so the whole report is dropped and the earlier values stay.
    rig.answer(0xB7, "04a0078004");
    QCOMPARE(rig.boards.output(4).rate, 60);
}

void TestResponseDispatch::osdAutomaticRead()
{
    Rig rig;
    rig.device.osdReadPending = true;
    rig.answer(0xB7, "0e800000000000"); // output 14 of 16: not the last
    QVERIFY(!rig.owners.take().contains("osdRead"));
    rig.answer(0xB7, "0fc00000000000"); // input 15: not an output
    QVERIFY(!rig.owners.take().contains("osdRead"));

    // The owner declines to start the read. The flag then has to stay set, so that the next report
    // of the last output, number 15, tries again.
    rig.owners.osdReadStarts = false;
    rig.answer(0xB7, "0f800000000000");
    QVERIFY(rig.owners.take().contains("osdRead"));
    QVERIFY(rig.device.osdReadPending);

    rig.owners.osdReadStarts = true;
    rig.answer(0xB7, "0f800000000000");
    QVERIFY(rig.owners.take().contains("osdRead"));
    QVERIFY(!rig.device.osdReadPending);
    // The flag went down when the read started, so the same report no longer asks for one;
    // otherwise each refresh would repeat it.
    rig.answer(0xB7, "0f800000000000");
    QVERIFY(!rig.owners.take().contains("osdRead"));
}

void TestResponseDispatch::moduleAnswers()
{
    Rig rig;
    // This dispatch gets neither a flow nor targets. With nobody to take the write confirmation,
    // it shows the success box itself instead of passing on "moduleWritten".
    ResponseDispatch bare(rig.device, rig.boards, rig.sender); // no network page at all
    bare.setMessages(&rig.messages);
    bare.dispatch(0x9B, {});
    QCOMPARE(rig.notifier.count(), 1);
    QCOMPARE(rig.notifier.lastText(), uiText("String_Success"));

    rig.answer(0x9B, "");
    QCOMPARE(rig.owners.take(), QStringList{"moduleWritten"});

    // The pieces are joined at run time because inside one literal the escape \x01 would run on
    // into the hex digits A1B2 that follow it.
    const QByteArray text = QByteArray("\x08") + "Hall" + '\x01' + "A1B2C3D4E5F6";
    rig.dispatch.dispatch(0x9A, text);
    QCOMPARE(rig.owners.take(), QStringList{"module"});
    QCOMPARE(rig.owners.lastModule.deviceName(), QString("Hall"));
    QCOMPARE(rig.owners.lastModule.macText(), QString("A1 B2 C3 D4 E5 F6"));

    // An empty answer, one of plain letters and one that starts with 0x01 do not parse as module
    // data, and each is dropped without an event.
    rig.answer(0x9A, "");
    rig.answer(0x9A, "414243");
    rig.answer(0x9A, "01313233");
    QVERIFY(rig.owners.take().isEmpty());
}

void TestResponseDispatch::extenderAnswers()
{
    Rig rig;
    rig.answer(0xAE, "01");
    QCOMPARE(rig.owners.take(), QStringList{"upgrade"});
    // The upgrade answer reaches its owner but does not count as a sign of a device that answers;
    // the 0xDD answer below does.
    QVERIFY(!rig.device.deviceAnswered());

    rig.answer(0xDD, "010203040506");
    QCOMPARE(rig.owners.take(), QStringList{"extender dd"});
    QVERIFY(rig.device.deviceAnswered());
    rig.answer(0xA0, "0001");
    rig.answer(0xDF, "070501");
    // These two answers produce no extender event, so the list holds only a0 and df.
    rig.answer(0xD9, "00");
    rig.answer(0xB4, "00");
    QCOMPARE(rig.owners.take(), (QStringList{"extender a0", "extender df"}));
}

void TestResponseDispatch::wallLayout()
{
    Rig rig;
    rig.device.chassisSize = 36;
    rig.device.allInformationPending = true;
    // On the large chassis, bit 7 of the second byte marks a chunk and the rest is its number:
    // 0x83 is chunk 3, followed by its data aabb.
    rig.answer(0x93, "0083aabb");
    QCOMPARE(rig.owners.take(), QStringList{"chunk 3 aabb"});
    // The arrival of layout data ends the full read that the test marked as pending.
    QVERIFY(!rig.device.allInformationPending);
    rig.answer(0x93, "0003aabb"); // a large chassis without the chunk bit: nothing to pass
    QVERIFY(rig.owners.take().isEmpty());

    rig.device.chassisSize = 16;
    // On a smaller chassis the same bytes are not split; the owner gets the whole payload as one
    // layout.
    rig.answer(0x93, "0083aabb");
    QCOMPARE(rig.owners.take(), QStringList{"layout 0083aabb"});
}

void TestResponseDispatch::sceneCapability()
{
    Rig rig;
    // The first byte is the scene count, 0x20 = 32. A single 0xaf after it means that entries have
    // an input byte.
    rig.answer(0x99, "20af");
    QCOMPARE(rig.device.deviceSceneCount, 32);
    QVERIFY(rig.device.entryHasInputByte);
    // With a second 0xaf the flag goes back to false, so the length of the answer matters and not
    // just the marker.
    rig.answer(0x99, "10afaf");
    QCOMPARE(rig.device.deviceSceneCount, 16);
    QVERIFY(!rig.device.entryHasInputByte);
    QCOMPARE(rig.owners.take(), (QStringList{"scenes", "scenes"}));
    // An empty answer has no count to take, so the 16 from before stays.
    rig.answer(0x99, "");
    QCOMPARE(rig.device.deviceSceneCount, 16);
}

void TestResponseDispatch::valueAnswers()
{
    Rig rig;
    // Bit 7 of the second byte marks a read answer. 0xa3 has it and is split into item 3 with
    // value 5, while 0x23 in the next answer lacks it.
    rig.answer(0xB2, "01a305");
    rig.answer(0xB2, "012305"); // an acknowledgement, not a read answer
    rig.answer(0xB3, "02e10a");
    rig.answer(0xB8, "0280100102");
    rig.answer(0xB8, "01"); // too short
    // Here too bit 7 of the second byte decides: 0x81 yields the loop names event and 0x01 yields
    // nothing.
    rig.answer(0x44, "0081");
    rig.answer(0x44, "0001");
    rig.answer(0x82, "01800283");
    // Eight answers leave five events; the acknowledgement, the short EDID answer and the second
    // 0x44 are the three that pass nothing on.
    QCOMPARE(rig.owners.take(), (QStringList{"pq 1 a3 3 5", "pos 2 e1 1 10", "edid 2 1 16 0102",
                                             "loopNames", "osd 82 01800283"}));
}

QTEST_APPLESS_MAIN(TestResponseDispatch)
#include "tst_response_dispatch.moc"
