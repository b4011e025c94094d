// The network transport on QUdpSocket, QTcpServer and QTcpSocket.
#include "link/network_transport.h"

#include "base/own_texts.h"
#include "base/text_tables.h"
#include "link/local_address.h"

#include <QNetworkDatagram>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <algorithm>

namespace {

// Upper limit of one socket read, not of a message: 2500 waiting bytes leave onSocketReadyRead as
// pieces of 1024, 1024 and 452, so receivers must not take one piece for one frame.
constexpr qint64 ReceiveChunk = 1024;
constexpr int ListenBacklog = 10;

// Port 0 is refused along with text that is no number, which leaves 0 free to stand for "no port
// given" in the settings. "65535" passes, while "0", "65536" and "-1" give nullopt.
std::optional<quint16> parsePort(const QString &text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value == 0 || value > 65535)
        return std::nullopt;
    return quint16(value);
}

// setAddress also takes IPv6 text, hence the protocol check. Host names are not looked up, so
// "localhost" gives nullopt.
std::optional<QHostAddress> parseIPv4(const QString &text)
{
    QHostAddress address;
    if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;
    return address;
}

bool sameHost(const QHostAddress &a, const QHostAddress &b)
{
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}

QString withCode(const char *key, const QString &error)
{
    return QStringLiteral("%1 %2 %3").arg(uiText(key), uiText("String_Error_Code"), error);
}

} // namespace

std::optional<NetworkConnectionSettings> parseNetOption(const QString &value, QString *errorText)
{
    using Settings = NetworkConnectionSettings;
    const QStringList parts = value.split(QLatin1Char(':'));
    const QString kind = parts.value(0).toLower();
    Settings settings;
    bool ok = false;
    if (kind == QLatin1String("udp") && parts.size() == 4) {
        const auto host = parseIPv4(parts[1]);
        const auto devicePort = parsePort(parts[2]);
        const auto pcPort = parsePort(parts[3]);
        if (host && devicePort && pcPort) {
            // UDP has no client or server side, so the role here only fills the field; open()
            // looks at the protocol first.
            settings = {*host, *devicePort, *pcPort, Settings::Protocol::Udp,
                        Settings::PcRole::Server};
            ok = true;
        }
    } else if (kind == QLatin1String("tcp-client") && parts.size() == 3) {
        const auto host = parseIPv4(parts[1]);
        const auto devicePort = parsePort(parts[2]);
        if (host && devicePort) {
            // The PC port stays 0 because a client never binds one itself; the system picks it
            // when connecting.
            settings = {*host, *devicePort, 0, Settings::Protocol::Tcp, Settings::PcRole::Client};
            ok = true;
        }
    } else if (kind == QLatin1String("tcp-server") && (parts.size() == 2 || parts.size() == 3)) {
        // With three parts a bad host leaves this empty, and the check below then refuses the
        // whole option instead of listening for anyone. With two parts an empty host is allowed.
        const auto host = parts.size() == 3 ? parseIPv4(parts[1]) : std::optional<QHostAddress>{};
        const auto pcPort = parsePort(parts.last());
        if (pcPort && (parts.size() == 2 || host)) {
            // A null device address makes the server accept a connection from any host, see
            // takeNextConnection.
            settings = {host.value_or(QHostAddress()), 0, *pcPort, Settings::Protocol::Tcp,
                        Settings::PcRole::Server};
            ok = true;
        }
    }
    if (!ok) {
        if (errorText) {
            *errorText = QStringLiteral("--net %1: expected udp:HOST:DEVICEPORT:PCPORT, "
                                        "tcp-client:HOST:PORT or tcp-server:[HOST:]PCPORT")
                             .arg(value);
        }
        return std::nullopt;
    }
    return settings;
}

NetworkTransport::NetworkTransport(const NetworkConnectionSettings &settings, QObject *parent)
    : Transport(parent), m_settings(settings), m_destinationPort(settings.devicePort)
{
}

NetworkTransport::~NetworkTransport()
{
    close();
}

// Only UDP and the TCP server bind a port, so the role needs just these two names. The values go
// in through one arg call, so a percent sign inside the system's error text is not taken for a
// placeholder.
QString NetworkTransport::bindFailureText(NetworkConnectionSettings::Protocol protocol,
                                          const QString &error)
{
    const char *role = protocol == NetworkConnectionSettings::Protocol::Tcp
                           ? "NAMESPACE_SETTING_NETWORK::String_TCP_Server"
                           : "NAMESPACE_SETTING_NETWORK::String_UDP";
    return QStringLiteral("%1 %2:%3 %4 \n%5")
        .arg(uiText("Info_PC_tool_as"), uiText(role), uiText("Info_BindFailed"), error,
             uiText("Info_BindFailedHint"));
}

QString NetworkTransport::createSocketFailureText(const QString &error)
{
    return withCode("Info_CreateSocketFailed", error);
}

QString NetworkTransport::listenFailureText(const QString &error)
{
    return withCode("Info_TCPServer_ListenFailed", error);
}

QString NetworkTransport::acceptFailureText(const QString &error)
{
    return withCode("Info_TCPServer_AcceptFailed", error);
}

QString NetworkTransport::connectFailureText(const QString &error)
{
    return QStringLiteral("%1 %2: %3")
        .arg(uiText("Info_TCPClient_ConnectionFailed"), uiText("String_Error_Code"), error);
}

// Replaces connectFailureText when the failed attempt was the one made after the device had closed
// an established connection.
QString NetworkTransport::retryFailureText(const QString &error)
{
    return QStringLiteral("%1 %2 %3: %4")
        .arg(uiText("Info_Connection_Closed"), uiText("Info_Retry_Failed"),
             uiText("String_Error_Code"), error);
}

QString NetworkTransport::peerGoneText()
{
    return uiText("Info_Connection_Closed");
}

QString NetworkTransport::connectionClosedText()
{
    return uiText("NAMESPACE_MATRIX::Hint_NetworkConnectionClosed");
}

QString NetworkTransport::peerRefusedText(const QHostAddress &refused, const QHostAddress &device)
{
    // Shows an IPv6-mapped IPv4 address in dotted form, so both addresses in the message look
    // alike.
    const auto plain = [](const QHostAddress &address) {
        bool isIPv4 = false;
        const quint32 ipv4 = address.toIPv4Address(&isIPv4);
        return isIPv4 ? QHostAddress(ipv4).toString() : address.toString();
    };
    return ownText("Info_TCPServer_PeerRefused").arg(plain(refused), plain(device));
}

// For UDP and the server, true means the port is bound. For a client it only means the attempt has
// begun: the outcome comes later, as peerReadyChanged(true) or as messageRaised and lost. A failed
// open leaves no socket behind and may be repeated.
bool NetworkTransport::open(QString *errorText)
{
    if (m_open)
        return true;
    m_destinationPort = m_settings.devicePort;
    m_socketConnected = false;
    m_reconnecting = false;
    // Refused hosts are remembered for one opening only, so each is reported again after a reopen.
    m_refused.clear();
    const bool client = m_settings.protocol == NetworkConnectionSettings::Protocol::Tcp &&
                        m_settings.pcRole == NetworkConnectionSettings::PcRole::Client;
    m_localAddress = client ? QHostAddress() : localAddressFor(m_settings.deviceAddress);
    bool ok = true;
    if (m_settings.protocol == NetworkConnectionSettings::Protocol::Udp)
        ok = openUdp(errorText);
    else if (!client)
        ok = openServer(errorText);
    if (!ok)
        return false;
    // Must be set before the client connects, because the socket handlers and failWith do nothing
    // while the transport is not open.
    m_open = true;
    if (client)
        startClientConnection();
    return true;
}

namespace {

// Errors that mean no socket could be made at all, as opposed to the address being refused.
bool isCreateError(QAbstractSocket::SocketError error)
{
    return error == QAbstractSocket::SocketResourceError ||
           error == QAbstractSocket::UnsupportedSocketOperationError;
}

// Errors of the bind step: the port is taken or the address is not ours to use.
bool isAddressError(QAbstractSocket::SocketError error)
{
    return error == QAbstractSocket::AddressInUseError ||
           error == QAbstractSocket::SocketAddressNotAvailableError ||
           error == QAbstractSocket::SocketAccessError;
}

} // namespace

bool NetworkTransport::openUdp(QString *errorText)
{
    m_udp = new QUdpSocket(this);
    // Not shared: a second program on the same PC port must see the bind fail.
    if (!m_udp->bind(m_localAddress, m_settings.pcPort, QAbstractSocket::DontShareAddress)) {
        const auto error = m_udp->error();
        if (errorText) {
            *errorText = isCreateError(error)
                             ? createSocketFailureText(m_udp->errorString())
                             : bindFailureText(NetworkConnectionSettings::Protocol::Udp,
                                               m_udp->errorString());
        }
        // Deleted at once, as no signal is connected yet and nothing of this socket is on the call
        // stack. The null pointer matters: localPort and write choose UDP by it.
        delete m_udp;
        m_udp = nullptr;
        return false;
    }
    connect(m_udp, &QUdpSocket::readyRead, this, &NetworkTransport::onUdpReadyRead);
    return true;
}

// A failure is sorted into three texts: no socket could be made, the address or port cannot be
// used (a port already in use lands here), or anything else as a listen failure.
bool NetworkTransport::openServer(QString *errorText)
{
    m_server = new QTcpServer(this);
    // Has to come before listen(), which is when the size is handed to the system.
    m_server->setListenBacklogSize(ListenBacklog);
    if (!m_server->listen(m_localAddress, m_settings.pcPort)) {
        const auto error = m_server->serverError();
        if (errorText) {
            if (isCreateError(error))
                *errorText = createSocketFailureText(m_server->errorString());
            else if (isAddressError(error))
                *errorText = bindFailureText(NetworkConnectionSettings::Protocol::Tcp,
                                             m_server->errorString());
            else
                *errorText = listenFailureText(m_server->errorString());
        }
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QTcpServer::newConnection, this, &NetworkTransport::takeNextConnection);
    connect(m_server, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        // The text is built before failWith runs, whose close() sets m_server to null.
        failWith(acceptFailureText(m_server->errorString()), true);
    });
    return true;
}

void NetworkTransport::startClientConnection()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    auto *socket = new QTcpSocket(this);
    m_socketConnected = false;
    // Handlers are attached before connectToHost so that an early failure is not missed. With
    // m_socketConnected false, onSocketError reads any error as a failed attempt.
    attachSocket(socket);
    connect(socket, &QTcpSocket::connected, this, &NetworkTransport::onPeerReady);
    socket->connectToHost(m_settings.deviceAddress, m_settings.devicePort);
}

// Shared by outgoing and accepted connections. The error and disconnect handlers carry their
// socket along and compare it with m_socket, so a signal from a replaced socket is ignored. All
// use this object as receiver, so socket->disconnect(this) removes them together.
void NetworkTransport::attachSocket(QTcpSocket *socket)
{
    m_socket = socket;
    connect(socket, &QTcpSocket::readyRead, this, &NetworkTransport::onSocketReadyRead);
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { onSocketError(socket); });
    connect(socket, &QTcpSocket::disconnected, this,
            [this, socket] { onSocketDisconnected(socket); });
}

// The server serves one module at a time; later connections wait in the server's queue until
// the current one closes. With a known device address, other hosts are turned away.
void NetworkTransport::takeNextConnection()
{
    if (!m_open || !m_server || m_socket)
        return;
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (!m_settings.deviceAddress.isNull() &&
            !sameHost(socket->peerAddress(), m_settings.deviceAddress)) {
            // Copied before abort(), which resets the socket's peer address.
            const QHostAddress refused = socket->peerAddress();
            socket->abort();
            socket->deleteLater();
            const bool told =
                std::any_of(m_refused.cbegin(), m_refused.cend(),
                            [&](const QHostAddress &a) { return sameHost(a, refused); });
            if (!told) {
                m_refused.append(refused);
                emit messageRaised(Severity::Information, uiText("String_AppName"),
                                   peerRefusedText(refused, m_settings.deviceAddress));
                if (!m_open || !m_server)
                    return; // a receiver took the transport down
            }
            continue;
        }
        // A pending connection belongs to the server object; taking it over ties its life to the
        // transport instead.
        socket->setParent(this);
        attachSocket(socket);
        onPeerReady();
        // Bytes that came in before readyRead was connected raise no signal of their own, so they
        // are fetched here, after the peer has been announced.
        if (socket->bytesAvailable() > 0)
            onSocketReadyRead();
        return;
    }
}

// Reached from the client's connected signal and from an accepted connection; UDP never announces
// a peer. Clearing m_reconnecting gives a later disconnect its own new attempt and the right
// failure text.
void NetworkTransport::onPeerReady()
{
    if (!m_open || !m_socket)
        return;
    m_socketConnected = true;
    m_reconnecting = false;
    emit peerReadyChanged(true);
}

void NetworkTransport::onUdpReadyRead()
{
    // Every waiting datagram is taken in one go, as readyRead is not repeated for those left
    // unread. The condition is checked anew each round because a receiver of bytesReceived may
    // close the transport.
    while (m_open && m_udp && m_udp->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_udp->receiveDatagram();
        // Only the device is listened to; anything else could steer where requests go.
        if (!sameHost(datagram.senderAddress(), m_settings.deviceAddress))
            continue;
        // An empty datagram from the device counts as its goodbye and takes the link down.
        if (datagram.data().isEmpty()) {
            failWith(peerGoneText(), true);
            return;
        }
        // Later writes go to the port the device last sent from: configured for 5000 but heard
        // from 5001, it is answered on 5001 until the next open() restores 5000.
        m_destinationPort = quint16(datagram.senderPort());
        emit bytesReceived(datagram.data());
    }
}

void NetworkTransport::onSocketReadyRead()
{
    while (m_open && m_socket && m_socket->bytesAvailable() > 0) {
        const QByteArray chunk = m_socket->read(ReceiveChunk);
        // Ends the loop if a read yields nothing although bytes were announced; it would otherwise
        // spin.
        if (chunk.isEmpty())
            break;
        emit bytesReceived(chunk);
    }
}

// Before the connection is up any error ends the link with an error box; afterwards the user gets
// a plain notice.
void NetworkTransport::onSocketError(QTcpSocket *socket)
{
    if (!m_open || socket != m_socket)
        return;
    const auto error = socket->error();
    if (!m_socketConnected) {
        // Only the PC's own connection attempt fails before it is up.
        const QString text = socket->errorString();
        failWith(m_reconnecting ? retryFailureText(text) : connectFailureText(text), true);
        return;
    }
    // The device closing its end is handled when the socket reports the disconnect; anything
    // else (a reset connection, a network gone) takes the link down.
    if (error != QAbstractSocket::RemoteHostClosedError)
        failWith(connectionClosedText(), false);
}

void NetworkTransport::onSocketDisconnected(QTcpSocket *socket)
{
    if (!m_open || socket != m_socket)
        return;
    socket->disconnect(this);
    socket->deleteLater();
    // Cleared before the signal, so a receiver that writes at once gets false, and
    // takeNextConnection, which refuses while a socket is set, can take the next one.
    m_socket = nullptr;
    m_socketConnected = false;
    emit peerReadyChanged(false);
    if (m_settings.pcRole == NetworkConnectionSettings::PcRole::Server) {
        takeNextConnection(); // listen and accept again
        return;
    }
    // The device closed the PC's connection: one new attempt; its failure ends the link.
    m_reconnecting = true;
    startClientConnection();
}

// Closing first makes isOpen() false for the receivers and turns a nested failure into a no-op, so
// one breakdown is reported once: the message, then lost.
void NetworkTransport::failWith(const QString &text, bool errorBox)
{
    if (!m_open)
        return;
    close();
    if (errorBox)
        emit messageRaised(Severity::Error, uiText("String_AppName"), text);
    else
        emit messageRaised(Severity::Information, text, text);
    emit lost(text);
}

// Often runs inside a signal of the very socket it drops, hence deleteLater instead of delete.
// Disconnecting before abort() or close() keeps their signals from coming back into the handlers.
void NetworkTransport::dropSockets()
{
    if (m_socket) {
        QTcpSocket *socket = m_socket;
        m_socket = nullptr;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    if (m_server) {
        m_server->disconnect(this);
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
    if (m_udp) {
        m_udp->disconnect(this);
        m_udp->close();
        m_udp->deleteLater();
        m_udp = nullptr;
    }
}

// Can be called repeatedly, and emits neither lost nor peerReadyChanged; whoever closes on purpose
// gets no signal.
void NetworkTransport::close()
{
    m_open = false;
    dropSockets();
}

bool NetworkTransport::isOpen() const
{
    return m_open;
}

// The listening port takes precedence over that of an accepted connection; 0 means there is no
// socket or it has no port yet.
quint16 NetworkTransport::localPort() const
{
    if (m_udp)
        return m_udp->localPort();
    if (m_server)
        return m_server->serverPort();
    return m_socket ? m_socket->localPort() : 0;
}

// UDP has no connection to wait for, so being open is enough.
bool NetworkTransport::peerConnected() const
{
    if (m_settings.protocol == NetworkConnectionSettings::Protocol::Udp)
        return m_open;
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

// True means the bytes were handed to the system or the socket, not that the device has them. A
// failed datagram only returns false, while a failed TCP write also ends the link.
bool NetworkTransport::write(const QByteArray &bytes)
{
    if (!m_open)
        return false;
    if (m_udp)
        return m_udp->writeDatagram(bytes, m_settings.deviceAddress, m_destinationPort) >= 0;
    // The writer holds while there is no peer; bytes kept for later would all go out at once.
    if (!peerConnected())
        return false;
    if (m_socket->write(bytes) != bytes.size()) {
        // A connection that refuses bytes is broken; later requests would only pile up.
        failWith(connectionClosedText(), false);
        return false;
    }
    // Sends what it can now instead of waiting for the event loop.
    m_socket->flush();
    return true;
}
