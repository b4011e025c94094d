// The TCP server handed to the HTTP server: it counts each connection's bytes before the HTTP
// server reads them and closes a connection that floods, sends a request beyond the bounds,
// stalls in the middle of a request or idles too long, and refuses clients beyond the limit.
// Qt's HTTP server has no bounds of its own; this puts them in front of it.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <memory>

class QTcpSocket;

class HttpConnectionGuard final : public QTcpServer
{
    Q_OBJECT
public:
    explicit HttpConnectionGuard(QObject *parent = nullptr);
    ~HttpConnectionGuard() override;

    // Connections alive now (the HTTP ones and those that became WebSockets).
    int openConnections() const { return *m_open; }

    // The HTTP server has taken a whole request off the socket: the next one starts.
    void requestTaken(QTcpSocket *socket);
    // The connection of that peer became a WebSocket: the HTTP deadlines no longer hold for it
    // (the WebSocket side bounds it from now on). It still counts as a client until it closes.
    void becameWebSocket(const QHostAddress &peer, quint16 peerPort);

    // Answers with this status and {"error": reason}, reads and drops what follows for a short
    // while, then closes. The HTTP server no longer sees the connection.
    static void refuse(QTcpSocket *socket, int status, const QString &reason);

signals:
    // A connection was closed for passing a bound; the reason is for the host's status line.
    void connectionRefused(const QString &reason);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    class GuardedSocket;

    std::shared_ptr<int> m_open;
    QList<QPointer<GuardedSocket>> m_sockets; // the accepted ones, until they are gone
};
