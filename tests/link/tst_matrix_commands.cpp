// The matrix request builders: payload bytes and the answer wait of each request.
#include "common/recording_sender.h"
#include "link/control_frame.h"
#include "link/matrix_commands.h"

#include <QtTest>

using namespace MatrixCommands;

// Lets a MatrixRequest be stored in a QVariant, which the data table needs for its "request"
// column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(MatrixRequest)

namespace {

// Expected frames come from the same ControlFrame::make as the real ones, so these tests check
// code and payload, not the framing around them.
QByteArray frame(uint8_t code, const char *payloadHex)
{
    return ControlFrame::make(code, QByteArray::fromHex(payloadHex));
}

} // namespace

class TestMatrixCommands : public QObject
{
    Q_OBJECT
private slots:
    void payloadAndWait_data();
    void payloadAndWait();
    void portAnswerExpectation();
    void portReportExpectation();
    void echoExpectation();
    void switchLoopNames();
    void typeSetReadBack();
    void oversizedPayloadIsNotSent();
};

// "expects" says only that a request carries an expectation, not that it waits for an answer: the
// type set row has true, though its expectation is not awaiting. "timeout" is checked on the
// request and, where there is one, on the expectation too.
void TestMatrixCommands::payloadAndWait_data()
{
    QTest::addColumn<MatrixRequest>("request");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("expects");
    QTest::addColumn<int>("timeout");

    // On 8x8 the output is sent as a bit, 1 << 5 = 0x20. On 16x16, in the next row, it is sent as
    // the number 05.
    QTest::newRow("switch 3->5 on 8x8")
        << singleSwitch(3, 5, false) << frame(0x01, "0320") << false << 2000;
    QTest::newRow("switch 3->5 on 16x16")
        << singleSwitch(3, 5, true) << frame(0x01, "0305") << false << 2000;
    // Output 0 becomes bit 0, so 01. The fourth argument replaces the default wait of 2000 ms.
    QTest::newRow("switch from the loop")
        << singleSwitch(1, 0, false, 750) << frame(0x01, "0101") << false << 750;
    QTest::newRow("keep-alive") << keepAlive() << frame(0x12, "00") << false << 2000;
    // White is sent as FE FE FE and black as 01 01 01. The replacement is not made byte by byte:
    // in 0x00FF3311 below, the single FF stays FF.
    QTest::newRow("colour white") << osdColour(2, 0, 0xFFFFFF) << frame(0x83, "0200fefefe") << false
                                  << 2000;
    QTest::newRow("colour black") << osdColour(2, 1, 0) << frame(0x83, "0201010101") << false
                                  << 2000;
    QTest::newRow("colour bytes low first")
        << osdColour(2, 0, 0x00FF3311) << frame(0x83, "02001133ff") << false << 2000;
    // The size sits in the upper three bits: 4 << 5 = 0x80. Sizes 4, 5 and 7 also set the low bits
    // 3, giving 0x83, 0xA3 and 0xE3, while size 3 is plain 3 << 5 = 0x60.
    QTest::newRow("font size 4 -> 0x83")
        << osdFont(1, 2, 4) << frame(0x82, "01000283") << false << 2000;
    QTest::newRow("font size 5 -> 0xA3")
        << osdFont(1, 0, 5) << frame(0x82, "010000a3") << false << 2000;
    QTest::newRow("font size 7 -> 0xE3")
        << osdFont(1, 0, 7) << frame(0x82, "010000e3") << false << 2000;
    QTest::newRow("font size 3 unchanged")
        << osdFont(1, 0, 3) << frame(0x82, "01000060") << false << 2000;
    // A read sets 0x80 on the selector, so 1 becomes 0x81, and the rest of the payload is zero.
    QTest::newRow("osd read colour background")
        << osdRead(0x83, 4, 1) << frame(0x83, "0481000000") << false << 2000;
    // Relative placement packs both anchors into one byte, 2 | 1 << 2 = 0x06, and sends zeros for
    // the coordinates. Absolute placement drops the anchors, sends 0x10 and then the coordinates
    // high byte first: 300 = 01 2C, 400 = 01 90.
    QTest::newRow("osd position relative")
        << osdPosition(1, false, 2, 1, 300, 400) << frame(0x81, "010600000000") << true << 2000;
    QTest::newRow("osd position absolute")
        << osdPosition(1, true, 2, 1, 300, 400) << frame(0x81, "0110012c0190") << true << 2000;
    // 0xFF goes out as 3, and with 0x20 for the busy device the byte is 0x23. The idle row sends
    // its 1 as it is, carries no expectation and has a wait of 0.
    QTest::newRow("text line, busy device")
        << osdTextLine(0xFE, 0xFF, 0, "AB", true) << frame(0x85, "fe2300004142") << true << 6000;
    QTest::newRow("text line, idle device")
        << osdTextLine(3, 1, 2, "A", false) << frame(0x85, "0301020041") << false << 0;
    QTest::newRow("glyph to all ports")
        << osdGlyph(0xFE, false, 5, QByteArray(32, '\x11'))
        << frame(0xBB, "fe0005" + QByteArray(32, '\x11').toHex()) << false << 300;
    // A read without glyph data still sends 32 zero bytes, so the payload keeps the length of a
    // write.
    QTest::newRow("glyph read") << osdGlyph(2, true, 5, {})
                                << frame(0xBB, "028005" + QByteArray(32, '\0').toHex()) << false
                                << 2000;
    QTest::newRow("wall leave") << wallLeave(7) << frame(0x90, "070000000000") << false << 40;
    QTest::newRow("wall layout read")
        << wallLayoutRead() << frame(0x93, "0080000000") << false << 2000;
    QTest::newRow("multi-route pairs")
        << multiRoutePairs({{1, 2}, {3, 4}}) << frame(0x94, "0101020304") << false << 2000;
    QTest::newRow("board version")
        << boardVersion(0, 0x44) << frame(0x96, "004400000000000000") << false << 2000;
    QTest::newRow("scene recall") << sceneRecall(3) << frame(0x98, "03") << false << 6000;
    // The type code is sent modulo 13: 16 % 13 = 3.
    QTest::newRow("type set code mod 13")
        << portType(2, 0x60, 16) << frame(0xB0, "026003") << true << 1400;
    // A read ignores the type passed in: 5 is given, 00 is sent.
    QTest::newRow("type read") << portType(2, 0xE0, 5) << frame(0xB0, "02e000") << true << 1000;
    QTest::newRow("format of an input")
        << portFormat(2, 0x40, 6) << frame(0xB1, "024006") << false << 500;
    QTest::newRow("format of an output")
        << portFormat(2, 0x80, 0) << frame(0xB1, "028000") << false << 1000;
    QTest::newRow("position step")
        << positionValue(1, 0x51, 2) << frame(0xB3, "015102") << false << 300;
    QTest::newRow("position set") << positionValue(1, 0x61, 2) << frame(0xB3, "016102") << true
                                  << 1000;
    // The read flag 0x80 is set and the value 2 is not sent. The audio read below drops its value
    // in the same way.
    QTest::newRow("hdcp read") << hdcp(4, true, 2) << frame(0xB9, "048000") << true << 1000;
    QTest::newRow("audio read") << audioSelect(4, true, 1) << frame(0xC4, "04e000") << false
                                << 1000;
    QTest::newRow("audio set") << audioSelect(4, false, 1) << frame(0xC4, "046001") << false
                               << 1000;
}

void TestMatrixCommands::payloadAndWait()
{
    QFETCH(MatrixRequest, request);
    QFETCH(QByteArray, frame);
    QFETCH(bool, expects);
    QFETCH(int, timeout);
    // Compared as spaced hex so that a failure shows readable bytes.
    QCOMPARE(request.frame.toHex(' '), frame.toHex(' '));
    QCOMPARE(request.expectation.has_value(), expects);
    QCOMPARE(request.timeoutMs, timeout);
    // The optional may be read only when it has a value, which the comparison above has already
    // confirmed.
    if (expects)
        QCOMPARE(request.expectation->timeoutMs, timeout);
}

void TestMatrixCommands::portAnswerExpectation()
{
    // A read waits for its own port's answer or error, twice; a set waits for any frame.
    const MatrixRequest read = portType(5, 0xE0, 0);
    QVERIFY(read.expectation->awaiting);
    QVERIFY(read.expectation->matchContent);
    QVERIFY(!read.expectation->reportTimeout);
    QCOMPARE(read.expectation->tries, 2);
    QCOMPARE(read.expectation->patternCount, 2);
    // A pattern covers the start of the answer: 7B 7B, the code, the payload length 03 and port
    // 05. The second one has the error code FF in place of B0, so errors of other ports don't
    // match.
    QCOMPARE(read.expectation->patterns[0], QByteArray::fromHex("7b7bb00305"));
    QCOMPARE(read.expectation->patterns[1], QByteArray::fromHex("7b7bff0305"));
    // Lengths pair with patterns by index. Three payload bytes and seven bytes of framing make 10.
    QCOMPARE(read.expectation->expectedLengths[0], 10);
    QCOMPARE(read.expectation->expectedLengths[1], 10);

    // The set still carries an expectation, but one that does not wait for an answer.
    QVERIFY(!portType(5, 0x60, 3).expectation->awaiting);
    // 0xA2 is 0x22 with the read bit 0x80. Unlike a port type read, this read reports its timeout.
    QVERIFY(pictureValue(1, 0xA2, 0).expectation->reportTimeout);
    QVERIFY(pictureValue(1, 0xA2, 0).expectation->awaiting);
    QVERIFY(!pictureValue(1, 0x22, 9).expectation->awaiting);
}

void TestMatrixCommands::portReportExpectation()
{
    const MatrixRequest report = portReportRead(3);
    QCOMPARE(report.frame, frame(0xB7, "03800000000000"));
    // Refers into report, which has to stay alive as long as e is used.
    const ReplyExpectation &e = *report.expectation;
    QVERIFY(e.awaiting && e.matchContent && !e.reportTimeout);
    QCOMPARE(e.patterns[0], QByteArray::fromHex("7b7bb70703"));
    QCOMPARE(e.patterns[1], QByteArray::fromHex("7b7bff0303"));
    // The report answer has seven payload bytes and so is 14 long. The error answer has three and
    // is 10 long, so each pattern needs its own length.
    QCOMPARE(e.expectedLengths[0], 14);
    QCOMPARE(e.expectedLengths[1], 10);
    QCOMPARE(e.expectedLengths[2], -1);
    QCOMPARE(e.timeoutMs, 1000);
    QCOMPARE(e.tries, 2);
}

// The device is expected to echo the write, so the whole frame serves as the only pattern and its
// size as the only length. There is one try of 20000 ms and no resend.
void TestMatrixCommands::echoExpectation()
{
    const MatrixRequest header = osdTextHeaderWrite(QByteArray::fromHex("01020304"));
    const ReplyExpectation &e = *header.expectation;
    QVERIFY(e.awaiting && e.matchContent);
    QCOMPARE(e.patternCount, 1);
    QCOMPARE(e.patterns[0], header.frame);
    QCOMPARE(e.expectedLengths[0], int(header.frame.size()));
    QCOMPARE(e.expectedLengths[1], -1);
    QCOMPARE(e.timeoutMs, 20000);
    QCOMPARE(e.tries, 1);

    QCOMPARE(osdTextHeaderFlags(true, 2, 1, 0), uint8_t((((1 << 5) | 1) << 2) | 2));
    QCOMPARE(osdTextHeaderFlags(false, 0xFF, 0, 1), uint8_t(3 + 0x10 + 8));
}

void TestMatrixCommands::switchLoopNames()
{
    const MatrixRequest write = switchLoopNamesWrite("Loop A", QByteArray(25, 'x'));
    // A view into write.frame, valid only while write exists.
    const QByteArrayView payload = ControlFrame::payload(write.frame);
    // Two leading bytes and two name fields of 21 bytes each make 44.
    QCOMPARE(payload.size(), 44);
    QCOMPARE(uint8_t(payload[1]), uint8_t(0x01));
    // A short name is padded with blanks to 20 characters and closed by a zero byte. The second
    // name, 25 characters long, is cut to 20 before its zero byte.
    QCOMPARE(payload.sliced(2, 21), QByteArray("Loop A              ") + '\0');
    QCOMPARE(payload.sliced(23, 21), QByteArray(20, 'x') + '\0');
    QCOMPARE(switchLoopNamesRead().frame, frame(0x44, "00810000"));
    // Back to the device's own text: no names at all, not blanks.
    QCOMPARE(switchLoopNamesDefault().frame,
             frame(0x44, ("0041" + QByteArray(84, '0')).constData()));
}

// A successful set is followed by a read of the same port. An input is read back with code B0, an
// output with the format request B1, so the order and the codes of all four frames matter.
void TestMatrixCommands::typeSetReadBack()
{
    RecordingSender sender;
    QVERIFY(sendPortTypeWithReadBack(sender, 2, 0x60, 3)); // an input's own type
    QVERIFY(sendPortTypeWithReadBack(sender, 4, 0x00, 7)); // an output
    QCOMPARE(sender.frames(), (QList<QByteArray>{frame(0xB0, "026003"), frame(0xB0, "02e000"),
                                                 frame(0xB0, "040007"), frame(0xB1, "048000")}));

    RecordingSender failing;
    // Makes the sender refuse the first frame, and that refusal must come back as false.
    failing.acceptedSends = 0;
    QVERIFY(!sendPortTypeWithReadBack(failing, 2, 0x60, 3));
}

void TestMatrixCommands::oversizedPayloadIsNotSent()
{
    RecordingSender sender;
    // The payload length takes a single byte of the frame, so 255 is the largest that fits. A
    // payload of 256 bytes must be refused before anything reaches the sender, as the count of 1
    // below shows.
    QVERIFY(!sendRequest(sender, moduleConfigWrite(QByteArray(256, 'a'))));
    QVERIFY(sendRequest(sender, moduleConfigWrite(QByteArray(255, 'a'))));
    QCOMPARE(sender.sent.size(), 1);
    QVERIFY(!sender.sent[0].expectation);
    QCOMPARE(sender.sent[0].timeoutMs, 2000);
}

// No application object is needed, as nothing here uses an event loop.
QTEST_APPLESS_MAIN(TestMatrixCommands)
#include "tst_matrix_commands.moc"
