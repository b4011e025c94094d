// The network page's fields coded into the module's base block and port records and back.
#include "netmodule/module_fields.h"

#include <QTest>
#include <numeric>

using namespace ModuleFields;
using R = ModuleConfigRecord;

namespace {

// A block whose every byte differs, so a byte written where it should not be shows.
BaseBlock patternedBlock()
{
    // Byte i holds 0x90 + i, so a wrong byte in a hex dump tells where it came from: 0x95 belongs
    // to offset 5.
    BaseBlock block{};
    std::iota(block.begin(), block.end(), uint8_t(0x90));
    return block;
}

// Byte i holds 0x40 + i, far above the small codes the lists store, such as 5 to 8 for data bits.
// The lists therefore start out unselected, and a test sets just the entries it wants written.
PortRecord patternedRecord()
{
    PortRecord record{};
    std::iota(record.begin(), record.end(), uint8_t(0x40));
    return record;
}

} // namespace

class TestModuleFields : public QObject
{
    Q_OBJECT
private slots:
    void addressesShowLastOctetFirst();
    void unshownBytesSurviveASave();
    void basicCoding();
    void unparsableFieldsKeepTheirBytes_data();
    void unparsableFieldsKeepTheirBytes();
    void portCoding_data();
    void portCoding();
    void portDisplay();
    void wannLine();
};

void TestModuleFields::addressesShowLastOctetFirst()
{
    BaseBlock block{};
    const uint8_t stored[] = {100, 1, 168, 192};
    std::copy(std::begin(stored), std::end(stored), block.begin() + R::IpAddressOffset);
    QCOMPARE(basicFieldsFrom(block).staticIp, QString("192.168.1.100"));
    const auto parsed = storedAddress("192.168.1.100");
    // The result is empty for text that is no address, so it has to be checked before it is
    // dereferenced.
    QVERIFY(parsed);
    QVERIFY(std::equal(parsed->begin(), parsed->end(), std::begin(stored)));
}

void TestModuleFields::unshownBytesSurviveASave()
{
    // What the page shows for a block, written back, gives the same block: nothing it does not
    // show (bytes 0-2, 5, 7, 8, 49, 59-66) and nothing it shows is changed by the round trip,
    // except the IP type, which the page writes as 0x00 or 0x80, and the ID type as 0 or 1.
    BaseBlock block = patternedBlock();
    block[R::IpTypeOffset] = 0x80;
    block[R::DeviceIdTypeOffset] = 1;
    // The text fields get real, zero-padded text in place of the pattern, so the comparison does
    // not depend on how bytes such as 0x95 pass through a QString.
    std::fill_n(block.begin() + R::DeviceNameOffset, R::DeviceNameSize, 0);
    std::copy_n("HALL-7", 6, block.begin() + R::DeviceNameOffset);
    // User name and password lie next to each other with 6 bytes each, so one fill of 12 clears
    // both.
    std::fill_n(block.begin() + R::UserNameOffset, 12, 0);
    std::copy_n("admin", 5, block.begin() + R::UserNameOffset);
    std::copy_n("pw", 2, block.begin() + R::PasswordOffset);
    BaseBlock written = block;
    // written starts as a copy of block, so addresses that were never written back would still
    // match. Wiping the 12 bytes of IP, gateway and mask makes the test fail if applyBasicFields()
    // skips them.
    std::fill(written.begin() + R::IpAddressOffset, written.begin() + R::IpAddressOffset + 12, 0);
    applyBasicFields(basicFieldsFrom(block), written);
    // Compared as hex text so that a failure prints the bytes instead of raw data.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(written.data()), R::BaseBlockSize).toHex(),
             QByteArray(reinterpret_cast<const char *>(block.data()), R::BaseBlockSize).toHex());
}

// The same block is written twice with opposite values, so the second half shows that the IP type
// and the ID type can also be switched back.
void TestModuleFields::basicCoding()
{
    BaseBlock block = patternedBlock();
    BasicFields fields = basicFieldsFrom(block);
    fields.ipTypeIndex = 0;
    // The ID type is stored as a flag: 7 becomes 1 here, and 0 stays 0 further down.
    fields.deviceIdType = "7";
    fields.upnpPort = "1900";
    fields.deviceName = "ROOM";
    applyBasicFields(fields, block);
    QCOMPARE(block[R::IpTypeOffset], uint8_t(0x00));
    QCOMPARE(block[R::DeviceIdTypeOffset], uint8_t(1));
    // Ports are stored low byte first: 1900 is 0x076C, so 0x6C comes first and 0x07 after it.
    QCOMPARE(block[R::UpnpPortOffset] | block[R::UpnpPortOffset + 1] << 8, 1900);
    // The name field is 16 bytes long. A four-letter name must overwrite the other 12 with zeros,
    // or the rest of an older, longer name would show behind it.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(block.data()) + R::DeviceNameOffset, 16),
             QByteArray("ROOM").leftJustified(16, '\0'));
    fields.ipTypeIndex = 1;
    fields.deviceIdType = "0";
    applyBasicFields(fields, block);
    QCOMPARE(block[R::IpTypeOffset], uint8_t(0x80));
    QCOMPARE(block[R::DeviceIdTypeOffset], uint8_t(0));
}

// Each row gives a text that cannot be stored, and the offset and size of the bytes that have to
// stay as they were.
void TestModuleFields::unparsableFieldsKeepTheirBytes_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("size");
    // Cut to 16 bits, 70000 would be stored as 4464, so the value must be refused and not
    // shortened.
    QTest::newRow("UPNP port above 65535") << "upnp"
                                           << "70000" << R::UpnpPortOffset << 2;
    // The text is the digit 8 followed by the letter O.
    QTest::newRow("HTTP port not a number") << "http"
                                            << "8O" << R::HttpPortOffset << 2;
    // Cut to 16 bits, -1 would be stored as 65535.
    QTest::newRow("negative device ID") << "id"
                                        << "-1" << R::DeviceIdOffset << 2;
    QTest::newRow("empty ID type") << "idtype"
                                   << "" << R::DeviceIdTypeOffset << 1;
    QTest::newRow("static IP of three octets") << "ip"
                                               << "192.168.1" << R::IpAddressOffset << 4;
    // Cut to one byte, 256 would become 0 and give a mask that looks valid.
    QTest::newRow("octet above 255") << "mask"
                                     << "255.256.0.0" << R::SubnetMaskOffset << 4;
    // Split at the dots this has four parts, the second one empty, so counting the parts alone
    // would let it through.
    QTest::newRow("empty octet") << "gateway"
                                 << "10..0.1" << R::GatewayOffset << 4;
    // Emptying the name does not clear it: the module keeps the 16 bytes it had.
    QTest::newRow("emptied name") << "name"
                                  << "" << R::DeviceNameOffset << 16;
}

// Only the field's own bytes are compared. Others may change on a save; the patterned IP type, for
// one, is written back as 0x00 or 0x80.
void TestModuleFields::unparsableFieldsKeepTheirBytes()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(int, size);
    const BaseBlock before = patternedBlock();
    BasicFields fields = basicFieldsFrom(before);
    // A field name that is not listed ends at the device name, so a data row for another field
    // needs a branch here as well.
    QString *target = field == "upnp"      ? &fields.upnpPort
                      : field == "http"    ? &fields.httpPort
                      : field == "id"      ? &fields.deviceId
                      : field == "idtype"  ? &fields.deviceIdType
                      : field == "ip"      ? &fields.staticIp
                      : field == "mask"    ? &fields.subnetMask
                      : field == "gateway" ? &fields.gateway
                                           : &fields.deviceName;
    *target = text;
    BaseBlock after = before;
    applyBasicFields(fields, after);
    QVERIFY(std::equal(before.begin() + offset, before.begin() + offset + size,
                       after.begin() + offset));
}

// The lists are coded differently. Data bits run from index 0 as 5 to index 3 as 8, parity from 0
// as 1 to 4 as 5, the work mode stores its index, and flow control has gaps: 1, 3, 5.
void TestModuleFields::portCoding_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("stored");
    QTest::newRow("data bits 5") << R::DataBitsOffset << 0 << 5;
    QTest::newRow("data bits 8") << R::DataBitsOffset << 3 << 8;
    QTest::newRow("parity none") << R::ParityOffset << 0 << 1;
    QTest::newRow("parity space") << R::ParityOffset << 4 << 5;
    QTest::newRow("stop bits 2") << R::StopBitsOffset << 1 << 2;
    QTest::newRow("flow none") << R::FlowControlOffset << 0 << 1;
    QTest::newRow("flow hardware") << R::FlowControlOffset << 1 << 3;
    QTest::newRow("flow RS485") << R::FlowControlOffset << 2 << 5;
    QTest::newRow("work mode TCP Auto") << R::WorkModeOffset << 6 << 6;
}

void TestModuleFields::portCoding()
{
    QFETCH(int, offset);
    QFETCH(int, index);
    QFETCH(int, stored);
    PortRecord record = patternedRecord();
    PortFields fields = portFieldsFrom(record).fields;
    // The offset of the data row also picks the field, and an offset not listed falls through to
    // the work mode.
    int *target = offset == R::DataBitsOffset      ? &fields.dataBitsIndex
                  : offset == R::ParityOffset      ? &fields.parityIndex
                  : offset == R::StopBitsOffset    ? &fields.stopBitsIndex
                  : offset == R::FlowControlOffset ? &fields.flowIndex
                                                   : &fields.workModeIndex;
    *target = index;
    applyPortFields(fields, record);
    QCOMPARE(int(record[size_t(offset)]), stored);
    // And the page shows it back at the same entry.
    PortFields shown = portFieldsFrom(record).fields;
    // This must stay in step with the choice above, or the test would write one list and read back
    // another.
    int *back = offset == R::DataBitsOffset      ? &shown.dataBitsIndex
                : offset == R::ParityOffset      ? &shown.parityIndex
                : offset == R::StopBitsOffset    ? &shown.stopBitsIndex
                : offset == R::FlowControlOffset ? &shown.flowIndex
                                                 : &shown.workModeIndex;
    QCOMPARE(*back, index);
}

void TestModuleFields::portDisplay()
{
    PortRecord record = patternedRecord();
    // 0x43424140 is no baud rate of the list, and the other patterned bytes are outside every
    // list's coding: the lists show nothing rather than a wrong entry.
    const PortDisplay odd = portFieldsFrom(record);
    QVERIFY(!odd.baudSupported);
    // -1 is the index of a list with no entry selected.
    QCOMPARE(odd.fields.baudIndex, -1);
    QCOMPARE(odd.fields.dataBitsIndex, -1);
    QCOMPARE(odd.fields.workModeIndex, -1);
    // An unselected list writes nothing.
    PortRecord written = record;
    // The baud rate and the other lists keep their -1; only what is set below may reach the
    // record.
    PortFields fields = odd.fields;
    fields.modbusIndex = 1;
    fields.syncBaud = true;
    fields.connectionCountIndex = 7;
    fields.serverStyleIndex = 2;
    fields.packageLength = "1024";
    applyPortFields(fields, written);
    // The baud rate fills the first four of these 8 bytes. Writing an index of -1 as if it were an
    // entry would show up here.
    QVERIFY(std::equal(record.begin(), record.begin() + 8, written.begin()));
    // Modbus and baud synchronization share this byte: both on give 4 + 8 = 12, and both off give
    // 0 further down, so nothing of the patterned byte is kept.
    QCOMPARE(written[R::FlagsOffset], uint8_t((1 << 2) + 8));
    // One byte holds two lists, each as index + 1: the connection count in the upper half and the
    // server style in the lower. Indexes 7 and 2 give 8 << 4 | 3 = 0x83.
    QCOMPARE(written[R::ServerStyleOffset], uint8_t(0x83));
    QCOMPARE(written[R::PackageLengthOffset] | written[R::PackageLengthOffset + 1] << 8, 1024);
    // The length takes four bytes, low byte first, so 1024 is 00 04 00 00; the patterned upper
    // bytes must be cleared too.
    QCOMPARE(written[R::PackageLengthOffset + 2] | written[R::PackageLengthOffset + 3], 0);

    // The second pass works on the record the first one wrote, so it also shows that set flags are
    // cleared again and that the connection count and the style survive.
    fields.baudIndex = 8;
    fields.modbusIndex = 0;
    fields.syncBaud = false;
    applyPortFields(fields, written);
    const PortDisplay shown = portFieldsFrom(written);
    QVERIFY(shown.baudSupported);
    QCOMPARE(shown.fields.baudIndex, 8);
    QCOMPARE(written[R::FlagsOffset], uint8_t(0));
    QCOMPARE(shown.fields.connectionCountIndex, 7);
    QCOMPARE(shown.fields.serverStyleIndex, 2);
}

// The block stores IP, gateway and mask in this order, while the AT line names IP, mask and
// gateway.
void TestModuleFields::wannLine()
{
    BaseBlock block{};
    block[R::IpTypeOffset] = 0x80;
    const uint8_t address[] = {100, 1, 168, 192, 1, 1, 168, 192, 0, 255, 255, 255};
    std::copy(std::begin(address), std::end(address), block.begin() + R::IpAddressOffset);
    QCOMPARE(ModuleFields::wannLine(block),
             QByteArray("AT+WANN=STATIC,192.168.1.100,255.255.255.0,192.168.1.1\r"));
    // 0x7F is the largest value below 0x80 and still means DHCP, so a check for a nonzero type
    // would fail here.
    block[R::IpTypeOffset] = 0x7F;
    QVERIFY(ModuleFields::wannLine(block).startsWith("AT+WANN=DHCP,"));
}

// The coding works on plain byte arrays, so these tests need no application object and no event
// loop.
QTEST_APPLESS_MAIN(TestModuleFields)
#include "tst_module_fields.moc"
