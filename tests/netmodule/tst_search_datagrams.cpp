// The search link's datagrams: requests byte for byte, the waits they make, and the decoder that
// tells the module's answers apart.
#include "module_fixtures.h"
#include "netmodule/search_datagrams.h"

#include <QTest>
#include <algorithm>

using namespace SearchDatagrams;

namespace {

// Checks the request builders, the reply expectations and the decoder as plain functions, with no
// socket or session involved. One frame shape runs through the request tests: ff, a length that
// counts the bytes from the operation up to the checksum, and last the low byte of the sum over
// everything between ff and the checksum. The tables in the _data() methods feed the test of the
// same name row by row. A datagram that doesn't fit is expected back as Ignored, not as an error.
const QByteArray TestMac = QByteArray::fromHex("001122334455");

// Copies no more than the address holds; a shorter input leaves the rest zero.
SearchDatagrams::Mac macOf(const QByteArray &bytes)
{
    SearchDatagrams::Mac mac{};
    std::copy_n(bytes.cbegin(), std::min(bytes.size(), qsizetype(mac.size())), mac.begin());
    return mac;
}

} // namespace

class TestSearchDatagrams : public QObject
{
    Q_OBJECT
private slots:
    void searchRequest();
    void readRequestWithDefaultCredentials();
    void requestWithData();
    void expectations_data();
    void expectations();
    void decode_data();
    void decode();
    void searchAnswerFields();
    void macText_data();
    void macText();
};

void TestSearchDatagrams::searchRequest()
{
    // Length 01 for the operation alone, operation 01, and their sum 02; the leading ff is not
    // summed.
    QCOMPARE(SearchDatagrams::searchRequest(), QByteArray::fromHex("ff010102"));
}

void TestSearchDatagrams::readRequestWithDefaultCredentials()
{
    const QByteArray bytes =
        request(ReadConfig, macOf(TestMac), Credentials::fromText("quvel", "quvel"));
    // 0x13 is 19: one operation byte, 6 of MAC address and two credential fields of 6. The
    // explicit size 12 keeps the zeros that pad the fields; without it the text would end at the
    // first one.
    QByteArray expected =
        QByteArray::fromHex("ff1303") + TestMac + QByteArray("quvel\0quvel\0", 12);
    unsigned sum = 0;
    // Starting at 1 leaves out ff. The sum is 19 + 3 + 255 + 1114 = 1391, of which the low byte
    // 0x6f is sent.
    for (int i = 1; i < expected.size(); ++i)
        sum += uint8_t(expected[i]);
    expected.append(char(sum & 0xFF));
    QCOMPARE(bytes.size(), 22);
    QCOMPARE(bytes, expected);
}

void TestSearchDatagrams::requestWithData()
{
    const QByteArray block(ModuleConfigRecord::BaseBlockSize, '\x5A');
    const QByteArray bytes =
        request(Transmission, macOf(TestMac), Credentials::fromText("longername", "pw"), block);
    QCOMPARE(bytes.size(), 22 + 67);
    QCOMPARE(uint8_t(bytes[1]), uint8_t(19 + 67));
    QCOMPARE(uint8_t(bytes[2]), uint8_t(Transmission));
    // A credential longer than its field is cut, a shorter one zero-padded.
    QCOMPARE(bytes.mid(9, 12), QByteArray("longerpw\0\0\0\0", 12));
    QCOMPARE(bytes.mid(21, 67), block);
    QCOMPARE(uint8_t(bytes.back()), byteSum(bytes.mid(1, bytes.size() - 2)));
}

void TestSearchDatagrams::expectations_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QList<int>>("lengths");
    QTest::addColumn<QByteArray>("pattern");
    // 0x24 is 36, the same as the expected length; -1 fills the unused places.
    QTest::newRow("search") << int(Search) << QList<int>{36, -1, -1} << QByteArray::fromHex("ff24");
    // A base block of 67 bytes and 63 for each port: 67 + 3 * 63 = 256, then 193 for two ports and
    // 130 for one.
    QTest::newRow("read") << int(ReadConfig) << QList<int>{256, 193, 130}
                          << QByteArray::fromHex("ff");
    // Save, port and default requests expect a four-byte status, recognised by ff, 01 and the
    // operation's own number.
    QTest::newRow("save") << int(SaveConfig) << QList<int>{4, -1, -1}
                          << QByteArray::fromHex("ff0104");
    QTest::newRow("port 3") << int(ConfigPort3) << QList<int>{4, -1, -1}
                            << QByteArray::fromHex("ff0108");
    QTest::newRow("load default") << int(LoadDefault) << QList<int>{4, -1, -1}
                                  << QByteArray::fromHex("ff010b");
}

void TestSearchDatagrams::expectations()
{
    QFETCH(int, operation);
    QFETCH(QList<int>, lengths);
    QFETCH(QByteArray, pattern);
    const ReplyExpectation expectation = expectationFor(uint8_t(operation));
    QVERIFY(expectation.awaiting && expectation.matchContent && expectation.reportTimeout);
    QCOMPARE(expectation.timeoutMs, 500);
    QCOMPARE(expectation.tries, 5);
    QCOMPARE(QList<int>(expectation.expectedLengths.begin(), expectation.expectedLengths.end()),
             lengths);
    QCOMPARE(expectation.patternCount, 1);
    QCOMPARE(expectation.patterns[0], pattern);
}

void TestSearchDatagrams::decode_data()
{
    using namespace ModuleFixtures;
    using K = Datagram::Kind;
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("detail"); // status or port count

    const QByteArray ip = QByteArray::fromHex("c0a80164");
    QTest::newRow("status K for save") << statusAnswer(4, 'K') << int(K::Status) << int('K');
    QTest::newRow("status P for read") << statusAnswer(3, 'P') << int(K::Status) << int('P');
    QTest::newRow("status E for load default")
        << statusAnswer(11, 'E') << int(K::Status) << int('E');
    QTest::newRow("status for the search") << statusAnswer(1, 'K') << int(K::Ignored) << 0;
    QTest::newRow("status for operation 9") << statusAnswer(9, 'K') << int(K::Ignored) << 0;
    QTest::newRow("unknown status") << statusAnswer(4, 'X') << int(K::Ignored) << 0;
    // Has the length, operation and status K of a valid answer, so the second byte alone decides.
    QTest::newRow("status with a wrong second byte")
        << QByteArray::fromHex("ff02044b") << int(K::Ignored) << 0;
    QTest::newRow("search answer") << searchAnswer(ip, TestMac, 261, "NAME") << int(K::Search) << 0;
    QTest::newRow("search answer with a wrong sum")
        << searchAnswer(ip, TestMac, 261, "NAME", 1) << int(K::Ignored) << 0;
    // Sixteen characters leave no room for a closing zero, and a name without one is refused.
    QTest::newRow("search answer whose name runs to the end")
        << searchAnswer(ip, TestMac, 261, QByteArray(16, 'N')) << int(K::Ignored) << 0;
    // Zeros have a length that fits and a byte sum of zero, so a decoder going by these two alone
    // would accept them.
    QTest::newRow("all zero 36 bytes") << QByteArray(36, '\0') << int(K::Ignored) << 0;
    QTest::newRow("all zero 130 bytes") << QByteArray(130, '\0') << int(K::Ignored) << 0;
    QTest::newRow("one port record")
        << configurationAnswer(TestMac, 1) << int(K::Configuration) << 1;
    QTest::newRow("two port records")
        << configurationAnswer(TestMac, 2) << int(K::Configuration) << 2;
    QTest::newRow("three port records")
        << configurationAnswer(TestMac, 3) << int(K::Configuration) << 3;
    // 193 - 1 = 192 bytes match none of the lengths 130, 193 and 256.
    QTest::newRow("a record cut short")
        << configurationAnswer(TestMac, 2).chopped(1) << int(K::Ignored) << 0;
    QTest::newRow("the base block alone")
        << configurationAnswer(TestMac, 1).left(67) << int(K::Ignored) << 0;
    QTest::newRow("empty") << QByteArray() << int(K::Ignored) << 0;
    // Four bytes with 01 in second place, like a status, but for operation 1 and with 02 where the
    // status letter goes.
    QTest::newRow("our own search request")
        << QByteArray::fromHex("ff010102") << int(K::Ignored) << 0;
}

void TestSearchDatagrams::decode()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, kind);
    QFETCH(int, detail);
    const Datagram decoded = SearchDatagrams::decode(datagram);
    QCOMPARE(int(decoded.kind), kind);
    if (decoded.kind == Datagram::Kind::Status)
        QCOMPARE(int(decoded.status.status), detail);
    if (decoded.kind == Datagram::Kind::Configuration) {
        QCOMPARE(decoded.configuration.portCount, detail);
        // Compares the last record with the last 63 bytes, which also proves where it starts: with
        // three ports the third record begins at 67 + 126 = 193.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(
                                decoded.configuration.portRecords[size_t(detail - 1)].data()),
                            63),
                 datagram.right(63));
    }
}

void TestSearchDatagrams::searchAnswerFields()
{
    const Datagram decoded = SearchDatagrams::decode(ModuleFixtures::searchAnswer(
        QByteArray::fromHex("c0a80164"), QByteArray::fromHex("0a1b2c3d4e5f"), 0x0105, "HALL"));
    QCOMPARE(decoded.search.ipAddress, QString("192.168.1.100"));
    QCOMPARE(decoded.search.macAddress, QString("0A 1B 2C 3D 4E 5F"));
    // 0x0105 is shown in decimal: 1 * 256 + 5 = 261.
    QCOMPARE(decoded.search.version, QString("261"));
    QCOMPARE(decoded.search.name, QString("HALL"));
}

void TestSearchDatagrams::macText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("mac"); // empty: refused
    QTest::newRow("as shown") << "00 11 22 33 44 55" << TestMac;
    QTest::newRow("lower case") << "0a 1b 2c 3d 4e 5f" << QByteArray::fromHex("0a1b2c3d4e5f");
    QTest::newRow("without blanks") << "001122334455" << TestMac;
    QTest::newRow("too short") << "00 11 22 33 44" << QByteArray();
    QTest::newRow("not hex") << "00 11 22 33 44 5G" << QByteArray();
    // Number parsing that allows a sign would read +0 as zero, so a plain conversion of each pair
    // is not enough to refuse this.
    QTest::newRow("signs") << "+0 11 22 33 44 55" << QByteArray();
}

void TestSearchDatagrams::macText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, mac);
    SearchDatagrams::Mac parsed{};
    QCOMPARE(parseMacText(text, &parsed), !mac.isEmpty());
    if (!mac.isEmpty()) {
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(parsed.data()), 6), mac);
        // 17 characters are six pairs and five blanks, so such text must come back the same but in
        // upper case; the form without blanks gains them.
        QCOMPARE(SearchDatagrams::macText(parsed.data()),
                 text.size() == 17 ? text.toUpper() : QString("00 11 22 33 44 55"));
    }
}

QTEST_APPLESS_MAIN(TestSearchDatagrams)
#include "tst_search_datagrams.moc"
