// The network transports of the simulated device: TCP server, TCP client that keeps reconnecting,
// and UDP. Each announces every new connection or peer as a SimLink.
#pragma once

#include "devsim/sim_link.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

// Declares three transports with one shape: begin with listen, start or bind, then receive links
// through linkOpened. TCP links wrap a socket of their own, while UDP links share the endpoint's
// socket. Failure to listen or bind is returned with a text, whereas a failed client attempt is
// simply repeated.
class QTcpServer;
class QTcpSocket;
class QUdpSocket;

namespace Devsim {

class TcpServerEndpoint : public QObject
{
    Q_OBJECT
public:
    explicit TcpServerEndpoint(QObject *parent = nullptr);
    bool listen(const QHostAddress &address, quint16 port, QString *errorText);
    QString description() const;
    quint16 serverPort() const;

signals:
    void linkOpened(SimLink *link);

private:
    QTcpServer *m_server;
};

class TcpClientEndpoint : public QObject
{
    Q_OBJECT
public:
    // Pause in milliseconds between a failed attempt or a lost link and the next try.
    static constexpr int RetryMs = 500;

    TcpClientEndpoint(const QString &host, quint16 port, QObject *parent = nullptr);
    void start();
    QString description() const;

signals:
    void linkOpened(SimLink *link);

private:
    void tryConnect();
    void scheduleRetry();

    QString m_host;
    quint16 m_port;
    // The socket still trying to connect, or null once it has connected or failed.
    QTcpSocket *m_attempt = nullptr;
    QTimer m_retry;
};

class UdpEndpoint : public QObject
{
    Q_OBJECT
public:
    explicit UdpEndpoint(QObject *parent = nullptr);
    bool bind(const QHostAddress &address, quint16 port, QString *errorText);
    QString description() const;
    quint16 localPort() const;

signals:
    void linkOpened(SimLink *link);

private:
    void readDatagrams();

    QUdpSocket *m_socket;
    // Links by sender, keyed "address:port". The endpoint owns them as their QObject parent; the
    // hash just finds them again.
    QHash<QString, SimLink *> m_peers;
};

} // namespace Devsim
