// The search link's sockets on loopback: every datagram goes out from each socket to the
// broadcast address, answers come back whole, and our own broadcasts are dropped.
#include "base/text_tables.h"
#include "link/search_transport.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

namespace {

const QHostAddress First(QStringLiteral("127.0.0.1"));
const QHostAddress Second(QStringLiteral("127.0.0.2"));

quint16 freeUdpPort(const QHostAddress &address)
{
    QUdpSocket probe;
    probe.bind(address, 0);
    return probe.localPort();
}

} // namespace

class TstSearchLink : public QObject
{
    Q_OBJECT
private slots:
    void broadcastsFromEverySocket();
    void dropsOwnBroadcastsAndPassesAnswersWhole();
    void bindFailureClosesAndReports();
    void answersToOtherAddressesArrive();
};

void TstSearchLink::broadcastsFromEverySocket()
{
    QUdpSocket module;
    QVERIFY(module.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0));
    SearchLinkConfig config;
    config.bindAddresses = {First, Second};
    config.port = freeUdpPort(First);
    config.broadcastAddress = module.localAddress();
    config.broadcastPort = module.localPort();
    SearchTransport link(config);
    QVERIFY(link.open(nullptr));

    const QByteArray search = QByteArray::fromHex("ff010102");
    QVERIFY(link.write(search));
    QList<QHostAddress> senders;
    while (senders.size() < 2 && (module.hasPendingDatagrams() || module.waitForReadyRead(5000))) {
        const QNetworkDatagram datagram = module.receiveDatagram();
        QCOMPARE(datagram.data(), search);
        QCOMPARE(quint16(datagram.senderPort()), config.port);
        senders.append(datagram.senderAddress());
    }
    QCOMPARE(senders, (QList<QHostAddress>{First, Second}));
}

void TstSearchLink::dropsOwnBroadcastsAndPassesAnswersWhole()
{
    // Broadcasting to our own second socket makes both sockets' copies come back to us.
    SearchLinkConfig config;
    config.bindAddresses = {First, Second};
    config.port = freeUdpPort(First);
    config.broadcastAddress = Second;
    config.broadcastPort = config.port;
    SearchTransport link(config);
    QSignalSpy received(&link, &Transport::bytesReceived);
    QVERIFY(link.open(nullptr));
    QVERIFY(link.write(QByteArray::fromHex("ff010102")));

    // A module on one of our addresses but on its own port is a real answer; sent after the
    // echoes to the same socket, it arrives after them.
    QUdpSocket sameHostModule;
    QVERIFY(sameHostModule.bind(First, 0));
    QByteArray answer(36, '\x11');
    answer[0] = char(0xFF);
    sameHostModule.writeDatagram(answer, Second, config.port);
    sameHostModule.writeDatagram(QByteArray(), Second, config.port); // empty: ignored
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.at(0).at(0).toByteArray(), answer);
    const QByteArray marker = "marker";
    sameHostModule.writeDatagram(marker, Second, config.port);
    QTRY_COMPARE(received.size(), 2);
    QCOMPARE(received.at(1).at(0).toByteArray(), marker);
}

void TstSearchLink::bindFailureClosesAndReports()
{
    const quint16 port = freeUdpPort(First);
    QUdpSocket squatter;
    QVERIFY(squatter.bind(Second, port));
    SearchLinkConfig config;
    config.bindAddresses = {First, Second};
    config.port = port;
    SearchTransport link(config);
    QString error;
    QVERIFY(!link.open(&error));
    QVERIFY(!link.isOpen());
    // After "Error Code" the system's words for the taken port, not a number of Qt's.
    QUdpSocket again;
    QVERIFY(!again.bind(Second, port, QAbstractSocket::DontShareAddress));
    QCOMPARE(error, SearchTransport::bindFailureText(again.errorString(), Second, port));
    QVERIFY(error.contains(uiText("String_Error_Code") + " " + again.errorString() + " \n"));
    // The first socket was closed again: its address and port are free.
    QUdpSocket after;
    QVERIFY(after.bind(First, port, QAbstractSocket::DontShareAddress));
}

void TstSearchLink::answersToOtherAddressesArrive()
{
    // A broadcast answer is addressed to no socket's own address; on loopback an answer to
    // another local address stands in for it: only the any-address receiver can take it.
    SearchLinkConfig config;
    config.bindAddresses = {First};
    config.port = freeUdpPort(First);
    SearchTransport link(config);
    QSignalSpy received(&link, &Transport::bytesReceived);
    QVERIFY(link.open(nullptr));
    QUdpSocket module;
    QVERIFY(module.bind(QHostAddress(QStringLiteral("127.0.0.9")), 0));
    module.writeDatagram("by broadcast", QHostAddress(QStringLiteral("127.0.0.7")), config.port);
    module.writeDatagram("by unicast", First, config.port);
    QTRY_COMPARE(received.size(), 2);
    QStringList texts{received.at(0).at(0).toString(), received.at(1).at(0).toString()};
    texts.sort();
    QCOMPARE(texts, (QStringList{"by broadcast", "by unicast"}));
}

QTEST_GUILESS_MAIN(TstSearchLink)
#include "tst_search_link.moc"
