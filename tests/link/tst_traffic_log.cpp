// Traffic log lines: hex for frames and search datagrams, text for lines, the buffer limit, and
// the network module's credentials masked wherever a message carries them.
#include "link/control_frame.h"
#include "link/traffic_log.h"

#include <QTest>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The expected hex line of bytes, with the given byte positions shown as asterisks.
QString hexLine(const QByteArray &bytes, int maskFrom = -1, int maskCount = 0, int maskFrom2 = -1,
                int maskCount2 = 0)
{
    // A position is masked when it falls in either range. The defaults, from -1 with count 0,
    // cover no position. The second range is there for a message that carries credentials in two
    // places.
    QString line;
    for (int i = 0; i < bytes.size(); ++i) {
        const bool masked = (i >= maskFrom && i < maskFrom + maskCount) ||
                            (i >= maskFrom2 && i < maskFrom2 + maskCount2);
        // The cast matters where char is signed: without it a byte such as 0xFF would be widened
        // to a negative int and printed as FFFFFFFF.
        line += masked ? QStringLiteral("** ")
                       : QString::asprintf("%02X ", static_cast<uint8_t>(bytes[i]));
    }
    // Each byte leaves a space behind it; the last one goes before the line end is added.
    line.chop(1);
    return line + QStringLiteral("\r\n");
}

// Layout by position: FF at 0, length at 1, operation at 2, six bytes at 3 to 8, two six-byte
// credential fields at 9 to 20, data from 21, then the checksum. The mask positions in
// lines_data() rest on these offsets.
QByteArray searchRequest(uint8_t operation, const QByteArray &data)
{
    QByteArray datagram;
    datagram += char(0xFF);
    // The length counts from the operation byte to the end of the data: 1 + 6 + 6 + 6 = 19 bytes
    // plus the data. Lead byte, length byte and checksum are left out.
    datagram += char(19 + data.size());
    datagram += char(operation);
    datagram += hex("001122334455");
    // The explicit size keeps the zero byte that fills the field to six.
    datagram += QByteArray("quvel\0", 6);
    datagram += QByteArray("secret", 6);
    datagram += data;
    // The sum starts at the length byte, so the leading FF is not part of it, and wraps modulo
    // 256.
    uint8_t sum = 0;
    for (int i = 1; i < datagram.size(); ++i)
        sum += static_cast<uint8_t>(datagram[i]);
    return datagram + char(sum);
}

// A 67-byte block with two six-byte credential fields at 37 to 48, each padded with zeros. The
// replacement is as long as what it replaces, so the block keeps its size.
QByteArray baseBlock()
{
    QByteArray block(67, '\x01');
    block.replace(37, 12, QByteArray("admin\0pass\0\0", 12));
    return block;
}

} // namespace

// Both enums are columns of the test table, and Qt Test needs their meta types to store them.
Q_DECLARE_METATYPE(LinkKind)
Q_DECLARE_METATYPE(TrafficDirection)

class TestTrafficLog : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void longMessagesStopBeforeTheBufferEnd();
};

void TestTrafficLog::lines_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<LinkKind>("kind");
    QTest::addColumn<TrafficDirection>("direction");
    QTest::addColumn<QString>("expected");

    const auto serial = LinkKind::Serial;
    const auto search = LinkKind::Search;
    const auto sent = TrafficDirection::Sent;
    const auto received = TrafficDirection::Received;

    const QByteArray keepAlive = hex("7B7B120100037D7D");
    QTest::newRow("frame") << keepAlive << serial << sent
                           << QStringLiteral("7B 7B 12 01 00 03 7D 7D\r\n");
    QTest::newRow("line") << QByteArray("GET TX CPU-TEMP\r") << serial << sent
                          << QStringLiteral("GET TX CPU-TEMP\r\n");
    // The last character is cut whatever it is, and CR LF is added: "ABC" becomes "AB" and a line
    // end. A text line that ends in CR therefore comes out whole, as in the row before.
    QTest::newRow("text without CR loses its last character")
        << QByteArray("ABC") << LinkKind::Network << received << QStringLiteral("AB\r\n");

    // Tag 3 of the module configuration text: user name, comma, password.
    const QByteArray config = ControlFrame::make(0x9A, QByteArray("\x00"
                                                                  "V1.2"
                                                                  "\x03"
                                                                  "admin,12345"
                                                                  "\x04"
                                                                  "80",
                                                                  19));
    // Frame data starts at byte 4. Tag 3 is the sixth data byte, so its text begins at 4 + 6 = 10,
    // and "admin,12345" is 11 bytes long. The next tag at byte 21 is shown again.
    QTest::newRow("0x9A credentials") << config << serial << received << hexLine(config, 10, 11);
    // The literals are split after each tag because a hex escape takes in all hex digits that
    // follow: "\x03ab" in one piece would be read as a single character. Here no tag follows the
    // credentials, so the mask has to end with the data and leave the frame's tail visible.
    const QByteArray lastTag = ControlFrame::make(0x9A, QByteArray("\x08"
                                                                   "name"
                                                                   "\x03"
                                                                   "ab,cd",
                                                                   11));
    QTest::newRow("0x9A credentials as last tag")
        << lastTag << LinkKind::Network << received << hexLine(lastTag, 10, 5);
    // The data has the same tag 3 form, but under another command it is not masked.
    const QByteArray otherCommand = ControlFrame::make(0x9B, QByteArray("\x03"
                                                                        "ab,cd",
                                                                        6));
    QTest::newRow("other command untouched")
        << otherCommand << serial << sent << hexLine(otherCommand);

    const QByteArray read = searchRequest(3, {});
    QTest::newRow("search read request") << read << search << sent << hexLine(read, 9, 12);
    const QByteArray transmit = searchRequest(5, baseBlock());
    // Two places are masked: the header's fields at 9 to 20 and the block's own. The block starts
    // at 21, so its fields lie at 21 + 37 = 58 to 69.
    QTest::newRow("search base block request")
        << transmit << search << sent << hexLine(transmit, 9, 12, 21 + 37, 12);
    // An answer has no request header in front: 67 + 63 = 130 bytes with the block at position 0,
    // so the mask starts at 37 itself.
    const QByteArray answer = baseBlock() + QByteArray(63, '\x02');
    QByteArray answerFromModule = answer;
    answerFromModule[0] = char(0xFF);
    QTest::newRow("search configuration answer")
        << answerFromModule << search << received << hexLine(answerFromModule, 37, 12);
    // The second byte, 24 hex, equals the full size of 2 + 34 = 36 bytes. An answer of this form
    // is shown without a mask.
    const QByteArray found = hex("FF24") + QByteArray(34, '\x05');
    QTest::newRow("search answer shown whole") << found << search << received << hexLine(found);
    QTest::newRow("search request whole")
        << hex("FF010102") << search << sent << QStringLiteral("FF 01 01 02\r\n");
}

void TestTrafficLog::lines()
{
    QFETCH(QByteArray, message);
    QFETCH(LinkKind, kind);
    QFETCH(TrafficDirection, direction);
    QFETCH(QString, expected);
    QCOMPARE(trafficLogLine(message, kind, direction), expected);
}

void TestTrafficLog::longMessagesStopBeforeTheBufferEnd()
{
    // Conversion goes on while fewer than 61430 characters are written.
    const QByteArray longFrame = hex("7B7B") + QByteArray(30000, '\x11');
    const QString hexText = trafficLogLine(longFrame, LinkKind::Search, TrafficDirection::Received);
    // Each byte writes three characters. After 20476 bytes there are 61428, still under the limit,
    // so one more byte is converted: 61431. Dropping the last space and adding CR LF gives 61432.
    QCOMPARE(hexText.size(), 3 * 20477 + 1);
    QVERIFY(hexText.endsWith(QStringLiteral("11\r\n")));

    const QString text =
        trafficLogLine(QByteArray(70000, 'A'), LinkKind::Serial, TrafficDirection::Received);
    // Text is taken one character at a time, so it stops at exactly 61430. The last character is
    // then replaced by CR LF, which makes 61431.
    QCOMPARE(text.size(), 61430 + 1);
    QVERIFY(text.endsWith(QStringLiteral("A\r\n")));
    QVERIFY(text.size() <= TrafficLog::BufferSize);

    // An empty message gives no line at all, not a bare line end.
    QVERIFY(trafficLogLine({}, LinkKind::Serial, TrafficDirection::Sent).isEmpty());
}

// The line is built by a plain function call, so no application object is needed.
QTEST_APPLESS_MAIN(TestTrafficLog)
#include "tst_traffic_log.moc"
