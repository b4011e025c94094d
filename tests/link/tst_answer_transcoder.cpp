// Answer lines in, pseudo-frames out: keyword matching and every value rule.
#include "link/answer_transcoder.h"
#include "link/control_frame.h"

#include <QTest>

namespace {

// Runs a whole line the way the frame extractor does: keyword first, then the value rules.
QByteArray transcodeLine(const QByteArray &line)
{
    // The index found here selects the value rule in transcode(), so both calls must get the same
    // line. A line without a known keyword and a line whose value is refused both end as an empty
    // array, which lets one data table cover both.
    const int index = AnswerTranscoder::matchKeyword(line.constData(), int(line.size()));
    if (index < 0)
        return {};
    uint8_t out[AnswerTranscoder::MaxPseudoFrameLength];
    const int length =
        AnswerTranscoder::transcode(line.constData(), int(line.size()), index, out, sizeof out);
    // Just the first length bytes of the buffer were written. A length of 0 gives an empty array.
    return QByteArray(reinterpret_cast<const char *>(out), length);
}

QByteArray bytes(std::initializer_list<int> values)
{
    // The cast keeps the low byte, so 0xFF and 0x80 can be written as plain ints without narrowing
    // errors in the braces.
    QByteArray result;
    for (const int value : values)
        result.append(char(value));
    return result;
}

QByteArray frame(uint8_t code, const QByteArray &payload)
{
    // The table rows state just the code and the payload; the bytes around them come from
    // ControlFrame, the same class that later checks the result.
    return ControlFrame::make(code, payload);
}

QByteArray edidWords(int count, bool lowerCase = false)
{
    // Builds " A0 A1 A2" and so on with a blank before each word, so it can be appended straight
    // after the part number. A count of 16 ends at AF, which matches edidBytes().
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        QByteArray word = QByteArray::number(0xA0 + i, 16).toUpper();
        text.append(' ').append(lowerCase ? word.toLower() : word);
    }
    return text;
}

QByteArray edidBytes()
{
    QByteArray result;
    for (int i = 0; i < 16; ++i)
        result.append(char(0xA0 + i));
    return result;
}

} // namespace

// The keyword search and the value rules are tested apart first, then together through
// transcodeLine(). The rows are whole lines with their ending, so a change to the prefix length, a
// keyword's position or a value rule shows up as a named row.
class TestAnswerTranscoder : public QObject
{
    Q_OBJECT

private slots:
    void keywordTable();
    void matchKeyword_data();
    void matchKeyword();
    void transcode_data();
    void transcode();
    void tooSmallDestinationYieldsNothing();
};

void TestAnswerTranscoder::keywordTable()
{
    QCOMPARE(AnswerTranscoder::keyword(0), std::string_view("HDBST-UPGRADE"));
    QCOMPARE(AnswerTranscoder::keyword(AnswerTranscoder::SignalError),
             std::string_view("SIGNAL-ERROR"));
    QCOMPARE(AnswerTranscoder::keyword(25), std::string_view("INPUT-HDCP-CONFIG"));
    // The table has the indexes 0 to 25. One step outside at either end must give an empty keyword
    // instead of reading past the table.
    QVERIFY(AnswerTranscoder::keyword(26).empty());
    QVERIFY(AnswerTranscoder::keyword(-1).empty());
}

void TestAnswerTranscoder::matchKeyword_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<int>("index");
    // The keyword is expected at offset 7, right after a prefix such as "SET TX " or "GET RX ".
    QTest::newRow("first entry") << QByteArray("SET TX HDBST-UPGRADE\r") << 0;
    QTest::newRow("last searched") << QByteArray("GET RX SIGNAL-ERROR 3\r") << 21;
    // Matching and dropping are separate steps: DEBUG-MODE is found at index 6 here, and it is
    // transcode() that writes no frame for it.
    QTest::newRow("dropped keyword still matches") << QByteArray("GET TX DEBUG-MODE 1\r") << 6;
    // The search covers the indexes 0 to 21, although the table itself goes on to 25. A keyword
    // behind that limit counts as unknown.
    QTest::newRow("outside the searched 22") << QByteArray("SET TX VKA-TIMEOUT 5\r") << -1;
    // The second blank moves the keyword to offset 8, and the search does not skip blanks to find
    // it.
    QTest::newRow("not at offset 7") << QByteArray("GET TX  CPU-TEMP 455\r") << -1;
    // The buffer ends inside the keyword. The length has to be checked before comparing, or the
    // match would read past the end.
    QTest::newRow("keyword cut off") << QByteArray("GET TX CPU-TE") << -1;
    QTest::newRow("shorter than the prefix") << QByteArray("GET") << -1;
    // SIGNAL-STATUS and SIGNAL-ERROR share their first seven characters, so the whole keyword has
    // to decide.
    QTest::newRow("signal status before error")
        << QByteArray("GET TX SIGNAL-STATUS ON\r") << int(AnswerTranscoder::SignalStatus);
}

void TestAnswerTranscoder::matchKeyword()
{
    QFETCH(QByteArray, buffer);
    QFETCH(int, index);
    QCOMPARE(AnswerTranscoder::matchKeyword(buffer.constData(), int(buffer.size())), index);
}

void TestAnswerTranscoder::transcode_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected"); // empty: no pseudo-frame

    // The side is told by the frame code here, 0xA9 for TX and 0xDC for RX, so the payload holds
    // the temperature alone.
    QTest::newRow("cpu temp tx") << QByteArray("GET TX CPU-TEMP 455\r") << frame(0xA9, bytes({43}));
    QTest::newRow("cpu temp rx") << QByteArray("GET RX CPU-TEMP 455\r") << frame(0xDC, bytes({43}));
    QTest::newRow("cpu temp truncates toward zero")
        << QByteArray("GET TX CPU-TEMP 10\r") << frame(0xA9, bytes({0}));
    // The result is below zero and is stored as its low byte: -1 becomes 0xFF. Clamping at zero
    // would break this row.
    QTest::newRow("cpu temp below zero keeps the low byte")
        << QByteArray("GET TX CPU-TEMP 0\r") << frame(0xA9, bytes({0xFF}));

    // The rows sit on both sides of the range limits. 1000 is still converted to 97, while 1001
    // and 10000, the two ends of the next range, both give 20, and 10001 gives 110. Moving a limit
    // by one changes a row.
    QTest::newRow("cable 229") << QByteArray("GET TX CABLE-LENGTH 229\r")
                               << frame(0xAD, bytes({20}));
    QTest::newRow("cable 1000") << QByteArray("GET TX CABLE-LENGTH 1000\r")
                                << frame(0xAD, bytes({97}));
    QTest::newRow("cable 1001") << QByteArray("GET TX CABLE-LENGTH 1001\r")
                                << frame(0xAD, bytes({20}));
    QTest::newRow("cable 10000") << QByteArray("GET RX CABLE-LENGTH 10000\r")
                                 << frame(0xDB, bytes({20}));
    QTest::newRow("cable 10001") << QByteArray("GET TX CABLE-LENGTH 10001\r")
                                 << frame(0xAD, bytes({110}));
    QTest::newRow("cable 20 truncates")
        << QByteArray("GET RX CABLE-LENGTH 20\r") << frame(0xDB, bytes({0}));

    // For the word values the payload is the value followed by the side, 1 for TX and 0 for RX. ON
    // from RX is therefore {1, 0} and OFF from TX is {0, 1}.
    QTest::newRow("link rx on") << QByteArray("GET RX LINK-STATUS ON\r")
                                << frame(0xAC, bytes({1, 0}));
    QTest::newRow("link tx off") << QByteArray("GET TX LINK-STATUS OFF\r")
                                 << frame(0xAC, bytes({0, 1}));
    QTest::newRow("signal status")
        << QByteArray("GET TX SIGNAL-STATUS ON\r") << frame(0xAB, bytes({1, 1}));
    QTest::newRow("pull hpd rx") << QByteArray("SET RX PULL-HPD ON\r")
                                 << frame(0xAA, bytes({1, 0}));
    QTest::newRow("display power")
        << QByteArray("GET TX DISPLAY-POWER OFF\r") << frame(0xA4, bytes({0, 1}));
    QTest::newRow("display connected")
        << QByteArray("GET TX READ-DISPLAY Connected\r") << frame(0xA5, bytes({1, 1}));
    QTest::newRow("display state is case sensitive")
        << QByteArray("GET TX READ-DISPLAY CONNECTED\r") << QByteArray();
    // An exception to the side byte: the line comes from RX, yet the second byte stays 1.
    QTest::newRow("protection from rx keeps the 1")
        << QByteArray("SET RX SAFE-TEMP-ONOFF ON\r") << frame(0xDE, bytes({1, 1}));
    QTest::newRow("hdcp set answer")
        << QByteArray("SET TX HDCP-OPTION FORCE-OFF\r") << frame(0xA3, bytes({3, 1}));
    QTest::newRow("4k handle") << QByteArray("GET TX 4K-HANDLE AUTO\r")
                               << frame(0xA2, bytes({2, 1}));
    QTest::newRow("no signal") << QByteArray("GET TX NO-SIGNAL-HANDLE NO-TIMING\r")
                               << frame(0xA1, bytes({1, 1}));
    // A word that is not in the keyword's list yields no frame at all, rather than a frame with a
    // default value.
    QTest::newRow("unknown word") << QByteArray("GET TX HDCP-OPTION FORCE-3.0\r") << QByteArray();
    QTest::newRow("word value missing") << QByteArray("GET TX LINK-STATUS\r") << QByteArray();

    // The value is the position of the name in the EDID list, counted from 0, so the 17th name
    // gives 16. MANUAL and PASS follow at 20 and 21.
    QTest::newRow("edid first name")
        << QByteArray("GET TX PREDEFINE-EDID 4K60-2.0\r") << frame(0xA0, bytes({0, 1}));
    QTest::newRow("edid 17th name")
        << QByteArray("GET TX PREDEFINE-EDID 1360x768\r") << frame(0xA0, bytes({16, 1}));
    QTest::newRow("edid MANUAL") << QByteArray("SET TX PREDEFINE-EDID MANUAL\r")
                                 << frame(0xA0, bytes({20, 1}));
    QTest::newRow("edid PASS") << QByteArray("GET TX PREDEFINE-EDID PASS\r")
                               << frame(0xA0, bytes({21, 1}));

    // Two words give two indexes and then the side: CHECKER-BOARD is 7, 1080P60 is 5 and TX is 1.
    QTest::newRow("pattern") << QByteArray("GET TX TEST-PATTERN CHECKER-BOARD 1080P60\r")
                             << frame(0xDF, bytes({7, 5, 1}));
    QTest::newRow("pattern short name")
        << QByteArray("GET TX TEST-PATTERN RED 4K60\r") << frame(0xDF, bytes({3, 0, 1}));
    // RED is the beginning of RED_RAMP, so the whole word must be compared: RED is 3 and RED_RAMP
    // is 9.
    QTest::newRow("pattern RED_RAMP")
        << QByteArray("SET TX TEST-PATTERN RED_RAMP 720P60\r") << frame(0xDF, bytes({9, 6, 1}));
    QTest::newRow("pattern BLUE_RAMP")
        << QByteArray("GET TX TEST-PATTERN BLUE_RAMP 4K24\r") << frame(0xDF, bytes({11, 4, 1}));
    QTest::newRow("pattern without timing")
        << QByteArray("GET TX TEST-PATTERN BLACK\r") << QByteArray();
    QTest::newRow("pattern unknown timing")
        << QByteArray("GET TX TEST-PATTERN BLACK 8K60\r") << QByteArray();

    QTest::newRow("safe temps tx")
        << QByteArray("GET TX SAFE-TEMP-VALUE 75 70 65\r") << frame(0xA8, bytes({75, 70, 65, 1}));
    QTest::newRow("safe temps rx")
        << QByteArray("SET RX SAFE-TEMP-VALUE 80 72 60\r") << frame(0xA8, bytes({80, 72, 60, 0}));
    // Number lists take exactly one blank between the numbers. A second blank makes an empty
    // token, and the whole line is refused.
    QTest::newRow("safe temps double space")
        << QByteArray("GET TX SAFE-TEMP-VALUE 75  70 65\r") << QByteArray();
    QTest::newRow("safe temps two numbers")
        << QByteArray("GET TX SAFE-TEMP-VALUE 75 70\r") << QByteArray();
    QTest::newRow("voltages rx") << QByteArray("GET RX SUPPOC-VOLTAGE 12 48\r")
                                 << frame(0xA7, bytes({12, 48, 0}));

    // Numbers are cut to their low byte: 300 is 256 + 44 and gives 44.
    QTest::newRow("number low byte")
        << QByteArray("GET TX SIGNAL-ERROR 300\r") << frame(0xDA, bytes({44}));
    // 4294967297 is 2^32 + 1, so the low byte is 1. The number is too large for 32 bits but is
    // still accepted, because it has ten digits.
    QTest::newRow("ten digits") << QByteArray("GET TX SIGNAL-ERROR 4294967297\r")
                                << frame(0xDA, bytes({1}));
    // The limit is on the digits and not on the value: this is 1 as well, but written with eleven
    // digits.
    QTest::newRow("eleven digits")
        << QByteArray("GET TX SIGNAL-ERROR 00000000001\r") << QByteArray();
    QTest::newRow("token ends at LF")
        << QByteArray("GET TX SIGNAL-ERROR 7\n\r") << frame(0xDA, bytes({7}));
    QTest::newRow("non-digit token") << QByteArray("GET TX SIGNAL-ERROR 7a\r") << QByteArray();
    QTest::newRow("signed token") << QByteArray("GET TX SIGNAL-ERROR -7\r") << QByteArray();
    QTest::newRow("empty value") << QByteArray("GET TX SIGNAL-ERROR \r") << QByteArray();
    QTest::newRow("no value") << QByteArray("GET TX SIGNAL-ERROR\r") << QByteArray();

    // Eleven numbers become thirteen bytes, as the first and the third take two bytes, high byte
    // first: 3840 is 15, 0 and 2160 is 8, 112. The second number leaves no trace, since 0 here and
    // 9 in the next row both give 0x78. 1001 and 2000 are reduced to 1, and 1000 to 0.
    QTest::newRow("input signals")
        << QByteArray("GET TX INPUT-HDMISIGNALS 3840 0 2160 60 10 1001 1000 48 2 2000 150\r")
        << frame(0xA6, bytes({15, 0, 0x78, 8, 112, 60, 10, 1, 0, 48, 2, 1, 1}));
    // The last number is sorted into ranges: 150 gives 1, 151 gives 2 and 3001 gives 0.
    QTest::newRow("input hdcp 151")
        << QByteArray("GET TX INPUT-HDMISIGNALS 1920 9 1080 50 8 0 0 44 8 0 151\r")
        << frame(0xA6, bytes({7, 128, 0x78, 4, 56, 50, 8, 0, 0, 44, 8, 0, 2}));
    QTest::newRow("input hdcp 3001")
        << QByteArray("GET TX INPUT-HDMISIGNALS 1920 9 1080 50 8 0 0 44 8 0 3001\r")
        << frame(0xA6, bytes({7, 128, 0x78, 4, 56, 50, 8, 0, 0, 44, 8, 0, 0}));
    QTest::newRow("input signals ten numbers")
        << QByteArray("GET TX INPUT-HDMISIGNALS 1920 9 1080 50 8 0 0 44 8 0\r") << QByteArray();

    QByteArray txInfo = "GET TX SYSTEM-INFO";
    QByteArray txPayload;
    // The 34 values run from 0 to 330, so the later ones no longer fit a byte and test the cut as
    // well: 260 becomes 4.
    for (int i = 0; i < 34; ++i) {
        txInfo += ' ' + QByteArray::number(i * 10);
        txPayload += char((i * 10) & 0xFF);
    }
    QTest::newRow("system info tx") << txInfo + '\r' << frame(0xAF, txPayload);
    // Cutting at the last blank leaves 33 numbers, one too few, and a short list gives no frame.
    QTest::newRow("system info tx short")
        << txInfo.left(txInfo.lastIndexOf(' ')) + '\r' << QByteArray();
    QTest::newRow("system info rx") << QByteArray("GET RX SYSTEM-INFO 38 75 70 65 11 48\r")
                                    << frame(0xDD, bytes({38, 75, 70, 65, 11, 48}));
    QTest::newRow("system info rx short")
        << QByteArray("GET RX SYSTEM-INFO 38 75 70 65 11\r") << QByteArray();

    // The third payload byte is the offset of the part, (2 - 1) * 16 = 16. The second tells a GET
    // answer, 0x80, from a SET answer, 0.
    QTest::newRow("edid get part 2") << "GET TX MANUAL-EDID-DATA PART2" + edidWords(16) + '\r'
                                     << frame(0xB8, bytes({0, 0x80, 16}) + edidBytes());
    QTest::newRow("edid set part 2") << "SET TX MANUAL-EDID-DATA PART2" + edidWords(16) + '\r'
                                     << frame(0xB8, bytes({0, 0, 16}) + edidBytes());
    // The last part starts at (16 - 1) * 16 = 240, the highest offset. The hex words may be in
    // lower case.
    QTest::newRow("edid part 16 lower case")
        << "GET TX MANUAL-EDID-DATA PART16" + edidWords(16, true) + '\r'
        << frame(0xB8, bytes({0, 0x80, 240}) + edidBytes());
    // A blank before the part number is accepted, unlike the extra blank in a number list.
    QTest::newRow("edid blank before number")
        << "GET TX MANUAL-EDID-DATA PART 1" + edidWords(16) + '\r'
        << frame(0xB8, bytes({0, 0x80, 0}) + edidBytes());
    QTest::newRow("edid 15 words")
        << "GET TX MANUAL-EDID-DATA PART2" + edidWords(15) + '\r' << QByteArray();
    // Valid parts are 1 to 16. Part 17 would need the offset 256, which does not fit in one byte.
    QTest::newRow("edid part 0") << "GET TX MANUAL-EDID-DATA PART0" + edidWords(16) + '\r'
                                 << QByteArray();
    QTest::newRow("edid part 17") << "GET TX MANUAL-EDID-DATA PART17" + edidWords(16) + '\r'
                                  << QByteArray();
    QTest::newRow("edid no part number")
        << "GET TX MANUAL-EDID-DATA PART" + edidWords(16) + '\r' << QByteArray();
    QTest::newRow("edid non-hex word")
        << "GET TX MANUAL-EDID-DATA PART2" + edidWords(15) + " GG\r" << QByteArray();

    // The payload is just the side, and a value after the keyword is ignored, as the OK in the
    // next row shows.
    QTest::newRow("upgrade tx") << QByteArray("SET TX HDBST-UPGRADE\r") << frame(0xAE, bytes({1}));
    QTest::newRow("upgrade rx with value")
        << QByteArray("SET RX HDBST-UPGRADE OK\r") << frame(0xAE, bytes({0}));
    QTest::newRow("debug mode dropped") << QByteArray("GET TX DEBUG-MODE ON\r") << QByteArray();
    QTest::newRow("valens i2c dropped") << QByteArray("GET TX TEST-VALENS-I2C 1\r") << QByteArray();
    QTest::newRow("vka timeout not searched")
        << QByteArray("SET TX VKA-TIMEOUT 5\r") << QByteArray();
}

void TestAnswerTranscoder::transcode()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);
    const QByteArray result = transcodeLine(line);
    // Comparing as hex text makes a failure print readable bytes.
    QCOMPARE(result.toHex(' '), expected.toHex(' '));
    // A refused line has no frame to validate, so the check is limited to lines that gave one.
    if (!result.isEmpty())
        QVERIFY(ControlFrame::isValid(result));
}

void TestAnswerTranscoder::tooSmallDestinationYieldsNothing()
{
    const QByteArray line("GET RX SYSTEM-INFO 38 75 70 65 11 48\r");
    // The frame needs 13 bytes, the 6 payload bytes and 7 around them. With room for 12 the result
    // must be 0 and not a truncated frame; 13 is just enough.
    uint8_t out[13] = {};
    QCOMPARE(AnswerTranscoder::transcode(line.constData(), int(line.size()),
                                         AnswerTranscoder::SystemInfo, out, 12),
             0);
    QCOMPARE(AnswerTranscoder::transcode(line.constData(), int(line.size()),
                                         AnswerTranscoder::SystemInfo, out, 13),
             13);
}

QTEST_APPLESS_MAIN(TestAnswerTranscoder)
#include "tst_answer_transcoder.moc"
