// The pure rules of the transports: local address choice, the --net option, the port listing
// and the line-setting tables.
#include "link/local_address.h"
#include "link/network_transport.h"
#include "link/serial_ports.h"

#include <QTest>

using Settings = NetworkConnectionSettings;

class TstTransportRules : public QObject
{
    Q_OBJECT
private slots:
    void localAddress_data();
    void localAddress();
    void netOption_data();
    void netOption();
    void portListing_data();
    void portListing();
    void lineTables();
    void commandLinePort_data();
    void commandLinePort();
};

// In the rows that match an interface, the host name is another address than the expected one or
// is empty, so a fallback to it cannot pass for a match.
void TstTransportRules::localAddress_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("interfaces");
    QTest::addColumn<QString>("hostName");
    QTest::addColumn<QString>("expected");

    const QStringList two{"10.0.0.5", "192.168.1.20"};
    QTest::newRow("same /24") << "192.168.1.200" << two << "10.0.0.5"
                              << "192.168.1.20";
    QTest::newRow("same /16 only") << "192.168.7.9" << two << "10.0.0.5"
                                   << "192.168.1.20";
    QTest::newRow("same /8 only") << "10.9.9.9" << two << "192.168.1.20"
                                  << "10.0.0.5";
    QTest::newRow("narrowest mask wins over list order")
        << "192.168.1.200" << QStringList{"192.168.2.5", "192.168.1.20"} << ""
        << "192.168.1.20";
    // No interface begins with 172, so even the /8 comparison fails and the host name's address is
    // used.
    QTest::newRow("no match: host name address") << "172.16.0.1" << two << "10.0.0.5"
                                                 << "10.0.0.5";
    // A loopback address could not reach a device outside this machine, so the fallback becomes
    // the any-address.
    QTest::newRow("no match, host name on loopback: any") << "172.16.0.1" << two << "127.0.1.1"
                                                          << "0.0.0.0";
    QTest::newRow("loopback interface never chosen")
        << "127.0.0.9" << QStringList{"127.0.0.1"} << "10.0.0.5"
        << "127.0.0.1";
    // The result is in neither the interface list nor the host name: a loopback device gets the
    // loopback address without an interface to match.
    QTest::newRow("device on loopback") << "127.0.0.1" << two << "10.0.0.5"
                                        << "127.0.0.1";
    // An empty text makes a null address. The result is then the any-address, although a usable
    // host name address is given.
    QTest::newRow("no device address") << "" << two << "10.0.0.5"
                                       << "0.0.0.0";
}

void TstTransportRules::localAddress()
{
    QFETCH(QString, device);
    QFETCH(QStringList, interfaces);
    QFETCH(QString, hostName);
    QFETCH(QString, expected);
    QList<QHostAddress> addresses;
    for (const QString &text : interfaces)
        addresses.append(QHostAddress(text));
    const QHostAddress chosen =
        chooseLocalAddress(QHostAddress(device), addresses, QHostAddress(hostName));
    QCOMPARE(chosen.toString(), expected);
}

// Rows that are not valid carry fillers in the later columns; netOption() returns before it
// fetches them.
void TstTransportRules::netOption_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("devicePort");
    QTest::addColumn<int>("pcPort");
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<bool>("pcClient");

    // The order is device address, device port, PC port, and UDP needs all three.
    QTest::newRow("udp") << "udp:192.168.1.200:20108:20105" << true << "192.168.1.200" << 20108
                         << 20105 << false << false;
    // The PC dials out here, so no PC port is given and it stays 0.
    QTest::newRow("tcp-client") << "tcp-client:10.0.0.7:4001" << true << "10.0.0.7" << 4001 << 0
                                << true << true;
    // With one value after the kind, that value is the port the PC listens on; the device address
    // stays null and the device port 0.
    QTest::newRow("tcp-server") << "tcp-server:20105" << true << "" << 0 << 20105 << true << false;
    // The module's address may come before the port, and the kind is accepted in capitals too.
    QTest::newRow("tcp-server with module")
        << "TCP-SERVER:10.0.0.7:20105" << true << "10.0.0.7" << 0 << 20105 << true << false;
    QTest::newRow("udp missing pc port")
        << "udp:192.168.1.200:20108" << false << "" << 0 << 0 << false << false;
    // Port 0 and, in the next row, 65536 lie just outside the accepted range of 1 to 65535.
    QTest::newRow("port 0") << "tcp-server:0" << false << "" << 0 << 0 << false << false;
    QTest::newRow("port too big") << "tcp-client:10.0.0.7:65536" << false << "" << 0 << 0 << false
                                  << false;
    // A name is refused and not looked up, so parsing needs no network.
    QTest::newRow("host name, not address")
        << "tcp-client:matrix.local:4001" << false << "" << 0 << 0 << false << false;
    QTest::newRow("unknown kind") << "serial:COM3" << false << "" << 0 << 0 << false << false;
    QTest::newRow("empty") << "" << false << "" << 0 << 0 << false << false;
}

void TstTransportRules::netOption()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QString error;
    const auto settings = parseNetOption(text, &error);
    QCOMPARE(settings.has_value(), valid);
    // The error text is filled exactly when parsing fails: an accepted option must leave it empty.
    QCOMPARE(error.isEmpty(), valid);
    if (!valid)
        return;
    QFETCH(QString, device);
    QFETCH(int, devicePort);
    QFETCH(int, pcPort);
    QFETCH(bool, tcp);
    QFETCH(bool, pcClient);
    QCOMPARE(settings->deviceAddress, device.isEmpty() ? QHostAddress() : QHostAddress(device));
    QCOMPARE(int(settings->devicePort), devicePort);
    QCOMPARE(int(settings->pcPort), pcPort);
    QCOMPARE(settings->protocol == Settings::Protocol::Tcp, tcp);
    // The role is compared for TCP alone; for UDP the column is a filler.
    if (tcp)
        QCOMPARE(settings->pcRole == Settings::PcRole::Client, pcClient);
}

void TstTransportRules::portListing_data()
{
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("last port listed") << QStringList{"COM3", "COM5"} << "COM5" << 1 << "COM5";
    QTest::newRow("last port first") << QStringList{"COM3", "COM5"} << "COM3" << 0 << "COM3";
    // A remembered port that is gone falls back to the last entry, index 1, and not to the first.
    QTest::newRow("last port gone: last listed")
        << QStringList{"COM3", "COM5"} << "COM7" << 1 << "COM5";
    QTest::newRow("no last port") << QStringList{"/dev/ttyUSB0"} << "" << 0 << "/dev/ttyUSB0";
}

void TstTransportRules::portListing()
{
    QFETCH(QStringList, found);
    QFETCH(QString, last);
    QFETCH(int, selected);
    QFETCH(QString, chosen);
    const SerialPortListing listing = buildSerialPortListing(found, last);
    QVERIFY(listing.detected);
    QCOMPARE(listing.names, found);
    QCOMPARE(listing.selectedIndex, selected);
    QCOMPARE(listing.chosenName, chosen);
}

void TstTransportRules::lineTables()
{
    // With no port found the listing still offers ten names, but selects and chooses none, even
    // though the remembered COM5 was passed in. Callers must therefore expect an index of -1 and
    // an empty name.
    const SerialPortListing none = buildSerialPortListing({}, "COM5");
    QVERIFY(!none.detected);
    QCOMPARE(none.names.size(), 10);
    QCOMPARE(none.selectedIndex, -1);
    QVERIFY(none.chosenName.isEmpty());

    // Ties the default indexes to their meaning, 57600 baud with 8 data bits, no parity and one
    // stop bit. Reordering a table without changing the defaults fails here.
    const SerialLineSettings defaults;
    QCOMPARE(SerialLine::baudRate(defaults.baudIndex), std::optional<qint32>(57600));
    QCOMPARE(SerialLine::dataBits(defaults.dataBitsIndex), std::optional(QSerialPort::Data8));
    QCOMPARE(SerialLine::parity(defaults.parityIndex), std::optional(QSerialPort::NoParity));
    QCOMPARE(SerialLine::stopBits(defaults.stopBitsIndex), std::optional(QSerialPort::OneStop));

    // The stored indexes are the DCB codes, whose order differs from QSerialPort's enums.
    QCOMPARE(SerialLine::parity(1), std::optional(QSerialPort::OddParity));
    QCOMPARE(SerialLine::parity(2), std::optional(QSerialPort::EvenParity));
    // A plain cast would go wrong: Qt's own value 3 is odd parity, while the stored 3 means mark.
    QCOMPARE(SerialLine::parity(3), std::optional(QSerialPort::MarkParity));
    QCOMPARE(SerialLine::parity(4), std::optional(QSerialPort::SpaceParity));
    // Here too a cast would mislead, as Qt's value 1 is one stop bit and the stored 1 means one
    // and a half.
    QCOMPARE(SerialLine::stopBits(1), std::optional(QSerialPort::OneAndHalfStop));
    QCOMPARE(SerialLine::stopBits(2), std::optional(QSerialPort::TwoStop));
    QCOMPARE(SerialLine::baudRate(8), std::optional<qint32>(115200));
    QVERIFY(!SerialLine::dataBits(0)); // 4 data bits: no QSerialPort value
    // Index 8 above is the last speed. An index past the end or below zero gives an empty
    // optional, so a damaged stored setting does not read outside the table.
    QVERIFY(!SerialLine::baudRate(9));
    QVERIFY(!SerialLine::parity(-1));
}

void TstTransportRules::commandLinePort_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("reason");
    // A bare name is accepted without a check that such a port exists; the refusals below concern
    // paths and the empty name.
    QTest::newRow("system name") << "COM3" << true << "";
    // A device node passes even if it is no serial port. That shows later, when it is opened.
    QTest::newRow("device node") << "/dev/null" << true << "";
    QTest::newRow("missing path") << "/dev/qelvo-no-such-tty" << false << "no such device";
    QTest::newRow("folder") << "/tmp" << false << "is a folder";
    // The test's own source serves as a regular file that exists, so it must still be at its build
    // path when the test runs.
    QTest::newRow("regular file") << QString::fromUtf8(__FILE__) << false << "is a regular file";
    QTest::newRow("empty") << "" << false << "no port named";
}

void TstTransportRules::commandLinePort()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QFETCH(QString, reason);
    QString error;
    QCOMPARE(checkCommandLinePort(name, &error), accepted);
    // Accepted rows have an empty reason, which every text contains, so this check has force for
    // refused names alone.
    QVERIFY2(error.contains(reason), qPrintable(error));
    if (!accepted)
        QVERIFY(error.startsWith(QStringLiteral("--port ")));
}

QTEST_APPLESS_MAIN(TstTransportRules)
#include "tst_transport_rules.moc"
