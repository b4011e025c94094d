// The network module's configuration text (answer 0x9A) parsed into its record.
#include "link/module_config.h"

#include <QtTest>

namespace {

// A field is one tag byte followed by its text, with no terminator: the next tag ends it. Tag 0 is
// a real zero byte, so it is added by count and not as part of a C string.
QByteArray field(char tag, const char *text)
{
    return QByteArray(1, tag) + text;
}

// Reads a 16-bit value stored low byte first: 0x88 0x13 gives 0x1388 = 5000.
int le16(const uint8_t *bytes)
{
    return bytes[0] | bytes[1] << 8;
}

} // namespace

class TestModuleConfig : public QObject
{
    Q_OBJECT
private slots:
    void wholeText();
    void badFieldsAreSkipped_data();
    void badFieldsAreSkipped();
    void socketPortGoesByMode();
};

void TestModuleConfig::wholeText()
{
    // Some values are longer than their place in the record on purpose: "admin1" and "secret" have
    // six characters, the device name 20.
    const QByteArray text = field(0, "V1.7") + field(1, "0011223344AB") +
                            field(2, "STATIC,192.168.1.100,255.255.255.0,192.168.1.1") +
                            field(3, "admin1,secret") + field(4, "80") + field(5, "1900") +
                            field(6, "TCPC,10.0.0.7,5000") + field(7, "115200,8,1,EVEN,FC") +
                            field(8, "A name of 20 chars..");
    const ModuleConfigRecord record = ModuleConfigText::parse(text);
    QVERIFY(record.valid);
    QCOMPARE(record.portCount, 1);
    QCOMPARE(record.version, QString("V1.7"));
    QCOMPARE(record.macText(), QString("00 11 22 33 44 AB"));
    const uint8_t *block = record.baseBlock.data();
    // STATIC is stored as 0x80 in the address type byte.
    QCOMPARE(block[ModuleConfigRecord::IpTypeOffset], uint8_t(0x80));
    // Addresses are kept last octet first.
    QCOMPARE(block[ModuleConfigRecord::IpAddressOffset], uint8_t(100));
    // The text accessors turn the stored octets round again, so callers see the usual order.
    QCOMPARE(record.ipAddressText(), QString("192.168.1.100"));
    QCOMPARE(record.addressText(ModuleConfigRecord::SubnetMaskOffset), QString("255.255.255.0"));
    QCOMPARE(record.addressText(ModuleConfigRecord::GatewayOffset), QString("192.168.1.1"));
    // User name and password have six bytes each, from 37 and 43. Five characters and a closing
    // zero fit, so "admin1" is kept as "admin".
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(block + 37), 6), QByteArray("admin\0", 6));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(block + 43), 6), QByteArray("secre\0", 6));
    QCOMPARE(le16(block + ModuleConfigRecord::HttpPortOffset), 80);
    QCOMPARE(le16(block + ModuleConfigRecord::UpnpPortOffset), 1900);
    // The name is cut to 15 characters.
    QCOMPARE(record.deviceName(), QString("A name of 20 ch"));

    const uint8_t *port = record.portRecords[0].data();
    QCOMPARE(port[ModuleConfigRecord::WorkModeOffset], uint8_t(1));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(port + 16)), QByteArray("10.0.0.7"));
    // With the module as TCP client, the port in the text is the PC's. The device port stays 0.
    QCOMPARE(le16(port + ModuleConfigRecord::PcPortOffset), 5000);
    QCOMPARE(le16(port + ModuleConfigRecord::DevicePortOffset), 0);
    // The baud rate takes four bytes, low byte first: 115200 = 0x0001C200 is stored as 00 C2 01
    // 00.
    QCOMPARE(port[0] | port[1] << 8 | port[2] << 16 | port[3] << 24, 115200);
    QCOMPARE(port[ModuleConfigRecord::DataBitsOffset], uint8_t(8));
    QCOMPARE(port[ModuleConfigRecord::StopBitsOffset], uint8_t(1));
    QCOMPARE(port[ModuleConfigRecord::ParityOffset], uint8_t(3));
    QCOMPARE(port[ModuleConfigRecord::FlowControlOffset], uint8_t(3));
}

// Each row must leave the record untouched and invalid when it stands alone.
void TestModuleConfig::badFieldsAreSkipped_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no tag at all") << QByteArray("hello");
    QTest::newRow("MAC of 11 digits") << field(1, "00112233445");
    QTest::newRow("MAC not hex") << field(1, "00112233445G");
    // Twelve characters in signed pairs such as "-1" could pass a lenient number conversion, so
    // length and conversion alone are not enough to accept a MAC.
    QTest::newRow("MAC with signs") << field(1, "-1+2-3+4-5+6");
    QTest::newRow("MAC with a blank") << field(1, "0011 2233445");
    QTest::newRow("unknown address mode") << field(2, "AUTO,1.2.3.4,255.0.0.0,1.2.3.1");
    QTest::newRow("octet above 255") << field(2, "DHCP,1.2.3.400,255.0.0.0,1.2.3.1");
    QTest::newRow("credentials without comma") << field(3, "admin");
    // 70000 does not fit the 16-bit port and would wrap to 70000 - 65536 = 4464 if it were stored.
    QTest::newRow("port above 65535") << field(4, "70000");
    QTest::newRow("unknown socket mode") << field(6, "TCPX,host,80");
    QTest::newRow("unknown parity") << field(7, "9600,8,1,ODDS,NFC");
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end.
    QTest::newRow("empty tags") << QByteArray("\x00\x08\x0f", 3);
}

void TestModuleConfig::badFieldsAreSkipped()
{
    QFETCH(QByteArray, text);
    const ModuleConfigRecord record = ModuleConfigText::parse(text);
    QVERIFY(!record.valid);
    // Comparing the whole blocks with zeros shows that a rejected field leaves no half-written
    // bytes behind.
    QCOMPARE(record.baseBlock, (std::array<uint8_t, ModuleConfigRecord::BaseBlockSize>{}));
    QCOMPARE(record.portRecords[0], (std::array<uint8_t, ModuleConfigRecord::PortRecordSize>{}));

    // A bad field does not spoil the good ones around it.
    const ModuleConfigRecord mixed = ModuleConfigText::parse(text + field(8, "Hall"));
    // One good field is enough to make the record valid, even right after a bad one.
    QVERIFY(mixed.valid);
    QCOMPARE(mixed.deviceName(), QString("Hall"));
}

void TestModuleConfig::socketPortGoesByMode()
{
    // In server mode the module listens itself, so the port goes to the device port and the PC
    // port stays 0, the reverse of the client modes.
    const ModuleConfigRecord server = ModuleConfigText::parse(field(6, "UDPS,pc.example,4001"));
    const uint8_t *port = server.portRecords[0].data();
    QCOMPARE(port[ModuleConfigRecord::WorkModeOffset], uint8_t(2));
    QCOMPARE(le16(port + ModuleConfigRecord::DevicePortOffset), 4001);
    QCOMPARE(le16(port + ModuleConfigRecord::PcPortOffset), 0);

    // The host is longer than its place in the record. Its first 30 characters are kept, and the
    // port after it must still be read as 7.
    const QByteArray longHost(40, 'h');
    const ModuleConfigRecord client =
        ModuleConfigText::parse(field(6, ("UDPC," + longHost + ",7").constData()));
    const uint8_t *clientPort = client.portRecords[0].data();
    QCOMPARE(clientPort[ModuleConfigRecord::WorkModeOffset], uint8_t(0));
    QCOMPARE(le16(clientPort + ModuleConfigRecord::PcPortOffset), 7);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(clientPort + 16), 30), QByteArray(30, 'h'));
}

QTEST_APPLESS_MAIN(TestModuleConfig)
#include "tst_module_config.moc"
