// TCP and UDP transports of the simulated device.
#include "devsim/network_endpoints.h"

#include "devsim/socket_link.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

namespace Devsim {

namespace {

// Carries the simulated device's traffic over TCP and UDP, and hands each connection or UDP sender
// to listeners as a SimLink through linkOpened. The server wraps accepted sockets, and the client
// dials out and dials again after a failure or once its link is destroyed. UDP has no connections,
// so a link is made up for each sender address and port, and all such links write through the one
// bound socket. A listener should connect to linkOpened before listen, bind or start is called, so
// that no link is missed.
QString endpointText(const QString &kind, const QHostAddress &address, quint16 port)
{
    return QStringLiteral("%1 %2:%3").arg(kind, address.toString()).arg(port);
}

// Stands for one remote sender on the shared socket. It borrows the socket and must not close it,
// since the other peers and the endpoint use it too.
class UdpPeerLink : public SimLink
{
public:
    UdpPeerLink(QUdpSocket *socket, const QHostAddress &address, quint16 port, QObject *parent)
        : SimLink(QStringLiteral("udp"), parent), m_socket(socket), m_address(address), m_port(port)
    {
    }
    void send(const QByteArray &bytes) override
    {
        m_socket->writeDatagram(bytes, m_address, m_port);
    }
    // Datagrams have no connection to close.
    void closeLink() override {}
    void deliver(const QByteArray &bytes) { emit received(bytes); }

private:
    QUdpSocket *m_socket;
    QHostAddress m_address;
    quint16 m_port;
};

} // namespace

TcpServerEndpoint::TcpServerEndpoint(QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal can stand for several queued clients, so the queue is emptied
        // until nextPendingConnection returns null.
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            emit linkOpened(new SocketLink(QStringLiteral("tcp-server"), socket, this));
    });
}

bool TcpServerEndpoint::listen(const QHostAddress &address, quint16 port, QString *errorText)
{
    if (!m_server->listen(address, port)) {
        *errorText = QStringLiteral("cannot listen on %1:%2: %3")
                         .arg(address.toString())
                         .arg(port)
                         .arg(m_server->errorString());
        return false;
    }
    return true;
}

QString TcpServerEndpoint::description() const
{
    return endpointText(QStringLiteral("tcp-server"), m_server->serverAddress(),
                        m_server->serverPort());
}

// After listening on port 0 the system picks a free port, and this returns the number actually in
// use.
quint16 TcpServerEndpoint::serverPort() const
{
    return m_server->serverPort();
}

TcpClientEndpoint::TcpClientEndpoint(const QString &host, quint16 port, QObject *parent)
    : QObject(parent), m_host(host), m_port(port)
{
    // Single shot, because each failed attempt or lost link asks for its own next try through
    // scheduleRetry.
    m_retry.setSingleShot(true);
    m_retry.setInterval(RetryMs);
    connect(&m_retry, &QTimer::timeout, this, &TcpClientEndpoint::tryConnect);
}

void TcpClientEndpoint::start()
{
    tryConnect();
}

QString TcpClientEndpoint::description() const
{
    return QStringLiteral("tcp-client %1:%2").arg(m_host).arg(m_port);
}

// A timer that is already running is left alone, so several requests in a row neither postpone the
// next attempt nor start a second one.
void TcpClientEndpoint::scheduleRetry()
{
    if (!m_retry.isActive())
        m_retry.start();
}

void TcpClientEndpoint::tryConnect()
{
    // Every attempt gets a fresh socket. It ends up either wrapped in a link or deleted by the
    // error handler below.
    auto *socket = new QTcpSocket(this);
    m_attempt = socket;
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        m_attempt = nullptr;
        // Drops both handlers of this attempt. Otherwise a later error on the established
        // connection would run the error handler, which deletes the socket under the link and
        // starts a retry besides the one tied to the link's destruction.
        socket->disconnect(this);
        auto *link = new SocketLink(QStringLiteral("tcp-client"), socket, this);
        // Once the connection is gone, the device looks for the tool again.
        connect(link, &QObject::destroyed, this, &TcpClientEndpoint::scheduleRetry);
        emit linkOpened(link);
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
        if (m_attempt == socket)
            m_attempt = nullptr;
        // Deletion is deferred because the socket is still emitting the signal that led here.
        socket->deleteLater();
        scheduleRetry();
    });
    socket->connectToHost(m_host, m_port);
}

UdpEndpoint::UdpEndpoint(QObject *parent) : QObject(parent), m_socket(new QUdpSocket(this))
{
    connect(m_socket, &QUdpSocket::readyRead, this, &UdpEndpoint::readDatagrams);
}

bool UdpEndpoint::bind(const QHostAddress &address, quint16 port, QString *errorText)
{
    if (!m_socket->bind(address, port)) {
        *errorText = QStringLiteral("cannot bind udp %1:%2: %3")
                         .arg(address.toString())
                         .arg(port)
                         .arg(m_socket->errorString());
        return false;
    }
    return true;
}

QString UdpEndpoint::description() const
{
    return endpointText(QStringLiteral("udp"), m_socket->localAddress(), m_socket->localPort());
}

quint16 UdpEndpoint::localPort() const
{
    return m_socket->localPort();
}

void UdpEndpoint::readDatagrams()
{
    // One readyRead may cover several datagrams, and Qt does not signal again for those left
    // unread, so the loop runs until none is pending.
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (!datagram.isValid())
            continue;
        const QString key = QStringLiteral("%1:%2")
                                .arg(datagram.senderAddress().toString())
                                .arg(datagram.senderPort());
        // The downcast holds because UdpPeerLink objects are the only ones put into m_peers.
        auto *peer = static_cast<UdpPeerLink *>(m_peers.value(key));
        if (!peer) {
            peer = new UdpPeerLink(m_socket, datagram.senderAddress(),
                                   static_cast<quint16>(datagram.senderPort()), this);
            m_peers.insert(key, peer);
            // Announced before the first delivery, so a directly connected listener can attach to
            // received in time to get this datagram too.
            emit linkOpened(peer);
        }
        peer->deliver(datagram.data());
    }
}

} // namespace Devsim
