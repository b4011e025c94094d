// The network transport to the device's network module: a UDP socket, a TCP server the module
// connects to, or a TCP connection the PC makes; plus the connection settings it is made from.
#pragma once

#include "link/transport.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

struct NetworkConnectionSettings
{
    enum class Protocol { Udp, Tcp };
    enum class PcRole { Server, Client }; // TCP only: the PC's side of the connection

    QHostAddress deviceAddress; // may be null for a PC server that accepts any module
    quint16 devicePort = 0;
    quint16 pcPort = 0;
    Protocol protocol = Protocol::Udp;
    PcRole pcRole = PcRole::Server;

    friend bool operator==(const NetworkConnectionSettings &,
                           const NetworkConnectionSettings &) = default;
};

// The value of the command line's --net option: "udp:HOST:DEVICEPORT:PCPORT",
// "tcp-client:HOST:PORT" (the PC connects to the module's port) or "tcp-server:PCPORT" and
// "tcp-server:HOST:PCPORT" (the PC listens; with HOST only that module may connect). Returns
// nothing and a message for anything else.
std::optional<NetworkConnectionSettings> parseNetOption(const QString &value, QString *errorText);

class NetworkTransport final : public Transport
{
    Q_OBJECT
public:
    explicit NetworkTransport(const NetworkConnectionSettings &settings, QObject *parent = nullptr);
    ~NetworkTransport() override;

    // Binds the UDP socket or the listening server (on the address chosen for the device), or
    // starts the connection of the PC as client. A TCP connection itself comes up later
    // (peerReadyChanged); until then the writer holds and write() refuses.
    bool open(QString *errorText) override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray &bytes) override;
    bool isPeerReady() const override { return peerConnected(); }

    QHostAddress localAddress() const { return m_localAddress; }
    quint16 localPort() const;
    // Where UDP requests go: the device port until the device's first datagram, then that
    // datagram's source port.
    quint16 destinationPort() const { return m_destinationPort; }
    bool peerConnected() const;

    // The messages of the failures, built from the text tables. After "Error Code" they show the
    // system's description of the error (errorString()), since Qt keeps the system's own error
    // number to itself and its enum values would mean nothing to a user.
    static QString bindFailureText(NetworkConnectionSettings::Protocol protocol,
                                   const QString &error);
    static QString createSocketFailureText(const QString &error);
    static QString listenFailureText(const QString &error);
    static QString acceptFailureText(const QString &error);
    static QString connectFailureText(const QString &error);
    static QString retryFailureText(const QString &error);
    static QString peerGoneText();
    static QString connectionClosedText();
    // Why the PC's TCP server turned a module away: it connected from another address than the
    // device's.
    static QString peerRefusedText(const QHostAddress &refused, const QHostAddress &device);

private:
    bool openUdp(QString *errorText);
    bool openServer(QString *errorText);
    void startClientConnection();
    void takeNextConnection();
    void attachSocket(QTcpSocket *socket);
    void onUdpReadyRead();
    void onSocketReadyRead();
    void onSocketError(QTcpSocket *socket);
    void onSocketDisconnected(QTcpSocket *socket);
    void onPeerReady();
    void failWith(const QString &text, bool errorBox);
    void dropSockets();

    NetworkConnectionSettings m_settings;
    QHostAddress m_localAddress;
    quint16 m_destinationPort = 0;
    bool m_open = false;
    bool m_socketConnected = false; // m_socket's connection is up
    bool m_reconnecting = false;
    QUdpSocket *m_udp = nullptr;
    QTcpServer *m_server = nullptr;
    QPointer<QTcpSocket> m_socket; // accepted (server role) or own (client role) connection
    // The addresses the server has turned away since it opened; each is told once, as a module
    // that is refused keeps trying again.
    QList<QHostAddress> m_refused;
};
