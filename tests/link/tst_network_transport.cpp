// The network transport on loopback against real sockets playing the network module: UDP
// peer rules, the PC as TCP server and as TCP client, and the failure texts.
#include "base/text_tables.h"
#include "common/recording_notifier.h"
#include "link/network_transport.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

using Settings = NetworkConnectionSettings;

namespace {

const QHostAddress Loopback(QHostAddress::LocalHost);
const QHostAddress OtherLoopbackHost(QStringLiteral("127.0.0.2"));
// What the system says after "Error Code" when nothing listens on a port.
const QString RefusedText = QStringLiteral("Connection refused");

// Joins the first argument of every recorded signal. TCP may split or merge what was sent, so the
// tests compare the bytes in total and not signal by signal.
QByteArray joined(const QSignalSpy &spy)
{
    QByteArray bytes;
    for (const auto &arguments : spy)
        bytes += arguments.at(0).toByteArray();
    return bytes;
}

QByteArray nextDatagram(QUdpSocket &socket, quint16 *senderPort = nullptr)
{
    // waitForReadyRead may return false although a datagram is already waiting, so the pending
    // state is checked too.
    if (!socket.waitForReadyRead(5000) && !socket.hasPendingDatagrams())
        return "<none>";
    const QNetworkDatagram datagram = socket.receiveDatagram();
    if (senderPort)
        *senderPort = quint16(datagram.senderPort());
    return datagram.data();
}

// A PC port of 0 lets the system choose a free one, which keeps tests from colliding. The role at
// the end matters only once a test switches the protocol to TCP.
Settings udpSettings(quint16 devicePort, quint16 pcPort = 0)
{
    return {Loopback, devicePort, pcPort, Settings::Protocol::Udp, Settings::PcRole::Server};
}

} // namespace

// Each test opens its own sockets on ports chosen by the system. The transport works through
// signals, so the tests poll with QTRY macros, which keep the event loop running.
class TstNetworkTransport : public QObject
{
    Q_OBJECT
private slots:
    void udpListensToTheDeviceOnly();
    void udpEmptyDatagramFromDeviceEndsTheLink();
    void secondBindOfThePcPortFails_data();
    void secondBindOfThePcPortFails();
    void pcServerWaitsForTheModuleAndAcceptsAgain();
    void pcServerTellsOnceWhichHostItRefused();
    void pcClientReconnectsOnceAfterTheModuleCloses();
    void pcClientConnectFailure();
};

// The peer is recognised by its host address and not by its port: another host is ignored, while a
// new port of the same host becomes the destination.
void TstNetworkTransport::udpListensToTheDeviceOnly()
{
    QUdpSocket device;
    QVERIFY(device.bind(Loopback, 0));
    NetworkTransport transport(udpSettings(device.localPort()));
    QSignalSpy received(&transport, &Transport::bytesReceived);
    QVERIFY(transport.open(nullptr));
    QCOMPARE(transport.localAddress(), Loopback);

    quint16 pcPort = 0;
    QVERIFY(transport.write("A"));
    QCOMPARE(nextDatagram(device, &pcPort), QByteArray("A"));
    // Requests leave from the same port on which the transport listens, so the device can answer
    // to the sender's port.
    QCOMPARE(pcPort, transport.localPort());

    QUdpSocket stranger;
    QVERIFY(stranger.bind(OtherLoopbackHost, 0));
    // Sent before the module's "B", so if it were accepted it would show up in the joined bytes.
    stranger.writeDatagram("S", Loopback, pcPort);
    // The device's module answers from another port: requests follow it there.
    QUdpSocket moduleSecondPort;
    QVERIFY(moduleSecondPort.bind(Loopback, 0));
    moduleSecondPort.writeDatagram("B", Loopback, pcPort);
    QTRY_COMPARE(joined(received), QByteArray("B"));
    // The destination was the port of device until "B" arrived. The write of "C" below confirms
    // that requests really go to the new port.
    QCOMPARE(transport.destinationPort(), moduleSecondPort.localPort());

    QVERIFY(transport.write("C"));
    QCOMPARE(nextDatagram(moduleSecondPort), QByteArray("C"));
    QCOMPARE(joined(received), QByteArray("B")); // the stranger's datagram never counted
}

void TstNetworkTransport::udpEmptyDatagramFromDeviceEndsTheLink()
{
    RecordingNotifier notifier;
    QUdpSocket device;
    QVERIFY(device.bind(Loopback, 0));
    NetworkTransport transport(udpSettings(device.localPort()));
    notifier.listenTo(transport);
    QSignalSpy lost(&transport, &Transport::lost);
    QVERIFY(transport.open(nullptr));

    QUdpSocket stranger;
    QVERIFY(stranger.bind(OtherLoopbackHost, 0));
    stranger.writeDatagram(QByteArray(), Loopback, transport.localPort());
    // UDP allows a datagram without any bytes. Coming from the device, it is taken as the end of
    // the connection, not as data.
    device.writeDatagram(QByteArray(), Loopback, transport.localPort());
    QTRY_COMPARE(lost.size(), 1);
    QCOMPARE(lost.at(0).at(0).toString(), NetworkTransport::peerGoneText());
    QVERIFY(!transport.isOpen());
    // The user is told once, as an error, in addition to the lost signal.
    QCOMPARE(notifier.count(), 1);
    QCOMPARE(notifier.messages().at(0).severity, Severity::Error);
    QCOMPARE(notifier.lastText(), uiText("Info_Connection_Closed"));
}

void TstNetworkTransport::secondBindOfThePcPortFails_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::newRow("udp") << false;
    QTest::newRow("pc as tcp server") << true;
}

void TstNetworkTransport::secondBindOfThePcPortFails()
{
    QFETCH(bool, tcp);
    // Nothing listens on device port 4001, and nothing has to: only the binding of the PC's own
    // port is tested.
    Settings settings = udpSettings(4001);
    if (tcp)
        settings.protocol = Settings::Protocol::Tcp;
    NetworkTransport first(settings);
    QVERIFY(first.open(nullptr));
    // Asks for the very port the system gave to the first transport, which still holds it.
    settings.pcPort = first.localPort();
    NetworkTransport second(settings);
    QString error;
    QVERIFY(!second.open(&error));
    QVERIFY(!second.isOpen());
    const QString role = uiText(tcp ? "NAMESPACE_SETTING_NETWORK::String_TCP_Server"
                                    : "NAMESPACE_SETTING_NETWORK::String_UDP");
    // The message is put together as "<PC tool as> <role>:<bind failed> <system text>", then a
    // line break and the hint. This checks the front part, and the last check covers the hint.
    QVERIFY2(error.startsWith(uiText("Info_PC_tool_as") + " " + role + ":" +
                              uiText("Info_BindFailed") + " "),
             qPrintable(error));
    // The system's words for the taken port follow, not a number of Qt's.
    QVERIFY2(error.contains(QStringLiteral("already in use")), qPrintable(error));
    QVERIFY2(error.endsWith(" \n" + uiText("Info_BindFailedHint")), qPrintable(error));
}

void TstNetworkTransport::pcServerWaitsForTheModuleAndAcceptsAgain()
{
    RecordingNotifier notifier;
    NetworkTransport transport({Loopback, 0, 0, Settings::Protocol::Tcp, Settings::PcRole::Server});
    notifier.listenTo(transport);
    QSignalSpy received(&transport, &Transport::bytesReceived);
    QSignalSpy ready(&transport, &Transport::peerReadyChanged);
    QSignalSpy lost(&transport, &Transport::lost);
    QVERIFY(transport.open(nullptr));
    const quint16 pcPort = transport.localPort();

    // Nothing is taken before a module connected: the writer holds until then.
    QVERIFY(!transport.isPeerReady());
    // A refused write is not kept for later: the module receives "first" only because it is
    // written again after connecting.
    QVERIFY(!transport.write("first"));

    QTcpSocket stranger;
    stranger.bind(OtherLoopbackHost, 0);
    stranger.connectToHost(Loopback, pcPort);
    // The system completes the connection before the transport can look at the address, so the
    // refusal shows as a close from the other side. The stranger must never make the peer ready.
    QTRY_COMPARE(stranger.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(ready.size(), 0);

    QTcpSocket module;
    module.connectToHost(Loopback, pcPort);
    QVERIFY(module.waitForConnected(5000));
    QTRY_COMPARE(ready.size(), 1);
    QCOMPARE(ready.at(0).at(0).toBool(), true);
    QVERIFY(transport.write("first"));
    QByteArray atModule;
    // QTRY_COMPARE evaluates the expression on each poll, so += gathers pieces that arrive
    // separately. A plain readAll would lose the earlier ones.
    QTRY_COMPARE((atModule += module.readAll()), QByteArray("first"));

    module.write("answer");
    QTRY_COMPARE(joined(received), QByteArray("answer"));

    module.disconnectFromHost();
    // A module that leaves only makes the peer not ready. The transport goes on listening on the
    // same port, so the next connection works without a new open, and lost stays silent.
    QTRY_COMPARE(ready.size(), 2);
    QCOMPARE(ready.at(1).at(0).toBool(), false);
    QTcpSocket again;
    again.connectToHost(Loopback, pcPort);
    QVERIFY(again.waitForConnected(5000));
    QTRY_COMPARE(ready.size(), 3);
    QVERIFY(transport.write("second"));
    QByteArray atAgain;
    QTRY_COMPARE((atAgain += again.readAll()), QByteArray("second"));
    QCOMPARE(lost.size(), 0);
    // Only the stranger was worth a word.
    QCOMPARE(notifier.texts(),
             QStringList{NetworkTransport::peerRefusedText(OtherLoopbackHost, Loopback)});
}

void TstNetworkTransport::pcServerTellsOnceWhichHostItRefused()
{
    RecordingNotifier notifier;
    NetworkTransport transport({Loopback, 0, 0, Settings::Protocol::Tcp, Settings::PcRole::Server});
    notifier.listenTo(transport);
    QSignalSpy ready(&transport, &Transport::peerReadyChanged);
    QVERIFY(transport.open(nullptr));
    // Connects the given number of times from the other address and waits each time until the
    // transport has closed the connection. It returns false on failure because QVERIFY can't be
    // used in a lambda that returns a value.
    const auto refusedAttempts = [&](int attempts) {
        for (int i = 0; i < attempts; ++i) {
            QTcpSocket stranger;
            if (!stranger.bind(OtherLoopbackHost, 0))
                return false;
            stranger.connectToHost(Loopback, transport.localPort());
            if (!QTest::qWaitFor(
                    [&] { return stranger.state() == QAbstractSocket::UnconnectedState; }, 5000))
                return false;
        }
        return true;
    };

    // A module behind a router keeps connecting from the router's address: told once, with
    // the address refused and the one expected, as the transport's message for the front end.
    QVERIFY(refusedAttempts(3));
    // Three refusals, one message.
    QTRY_COMPARE(notifier.count(), 1);
    const QString text = notifier.lastText();
    QCOMPARE(text, NetworkTransport::peerRefusedText(OtherLoopbackHost, Loopback));
    // A '%' left in the text would mean that an address placeholder was not filled in.
    QVERIFY2(text.contains("127.0.0.2") && text.contains("127.0.0.1") && !text.contains('%'),
             qPrintable(text));
    // Only information: the refusal neither closes the transport nor changes its readiness.
    QCOMPARE(notifier.messages().at(0).severity, Severity::Information);
    QCOMPARE(ready.size(), 0);
    QVERIFY(transport.isOpen());

    // A new connection of the PC tells it again.
    transport.close();
    // Opening again resets the memory of having told, so the next refusal brings the count to 2.
    QVERIFY(transport.open(nullptr));
    QVERIFY(refusedAttempts(1));
    QTRY_COMPARE(notifier.count(), 2);
    // Gives a surplus message time to arrive before the count is checked again.
    QTest::qWait(50);
    QCOMPARE(notifier.count(), 2);
}

void TstNetworkTransport::pcClientReconnectsOnceAfterTheModuleCloses()
{
    RecordingNotifier notifier;
    QTcpServer module;
    QVERIFY(module.listen(Loopback, 0));
    NetworkTransport transport(
        {Loopback, module.serverPort(), 0, Settings::Protocol::Tcp, Settings::PcRole::Client});
    notifier.listenTo(transport);
    QSignalSpy lost(&transport, &Transport::lost);
    QSignalSpy received(&transport, &Transport::bytesReceived);
    QSignalSpy ready(&transport, &Transport::peerReadyChanged);
    QVERIFY(transport.open(nullptr));
    // open returns before the connection is up, so this write is refused and dropped. The module
    // must later see "early" once, from the second write.
    QVERIFY(!transport.write("early")); // before the connection is up

    QTRY_VERIFY(module.hasPendingConnections());
    // The sockets returned here belong to the server, so the test does not delete them.
    QTcpSocket *first = module.nextPendingConnection();
    QTRY_COMPARE(ready.size(), 1);
    QVERIFY(transport.write("early"));
    QByteArray atModule;
    QTRY_COMPARE((atModule += first->readAll()), QByteArray("early"));
    first->write("reply");
    QTRY_COMPARE(joined(received), QByteArray("reply"));

    first->disconnectFromHost();
    // The transport connects again by itself after the close, without a new open and without
    // reporting a loss.
    QTRY_VERIFY(module.hasPendingConnections());
    QTcpSocket *second = module.nextPendingConnection();
    QTRY_VERIFY(transport.peerConnected());
    QVERIFY(transport.write("after"));
    QByteArray atSecond;
    QTRY_COMPARE((atSecond += second->readAll()), QByteArray("after"));
    QCOMPARE(lost.size(), 0);

    // The module closes and is gone: the one retry fails and ends the link.
    module.close();
    // The listener was closed first, so that the retry set off by this disconnect finds nobody on
    // the port.
    second->disconnectFromHost();
    QTRY_COMPARE(lost.size(), 1);
    const QString text = lost.at(0).at(0).toString();
    // A failed retry has its own text, different from that of a first connection that never came
    // up.
    QCOMPARE(text, NetworkTransport::retryFailureText(RefusedText));
    QVERIFY(!transport.isOpen());
    QCOMPARE(notifier.count(), 1);
    QCOMPARE(notifier.messages().at(0).severity, Severity::Error);
}

void TstNetworkTransport::pcClientConnectFailure()
{
    RecordingNotifier notifier;
    quint16 closedPort = 0;
    {
        // Listening briefly yields a port number that was free. The block then closes the server,
        // so that nothing answers there any more.
        QTcpServer probe;
        QVERIFY(probe.listen(Loopback, 0));
        closedPort = probe.serverPort();
    }
    NetworkTransport transport(
        {Loopback, closedPort, 0, Settings::Protocol::Tcp, Settings::PcRole::Client});
    notifier.listenTo(transport);
    QSignalSpy lost(&transport, &Transport::lost);
    // Opening succeeds because the connection is made in the background. The failure comes later
    // through lost, and the same text goes to the notifier.
    QVERIFY(transport.open(nullptr));
    QTRY_COMPARE(lost.size(), 1);
    QCOMPARE(lost.at(0).at(0).toString(), NetworkTransport::connectFailureText(RefusedText));
    QCOMPARE(notifier.lastText(), lost.at(0).at(0).toString());
    QCOMPARE(notifier.messages().at(0).caption, uiText("String_AppName"));
    QVERIFY(!transport.isOpen());
}

// The sockets need the event loop of a QCoreApplication, but no display.
QTEST_GUILESS_MAIN(TstNetworkTransport)
#include "tst_network_transport.moc"
