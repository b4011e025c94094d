// The router text protocol on TCP: every connection gets the dump, an ACK or NAK for each block
// it sends, and the status updates of every change the control service tells of.
#pragma once

#include "server/router_protocol.h"
#include "server/server_options.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QTimer>
#include <memory>

class ControlService;
class QTcpServer;
class QTcpSocket;
enum class PortSide;

class RouterServer final : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxClients = 64;
    // Switches of one connection still waiting for the device; more is a flood.
    static constexpr int MaxPendingSwitches = 64;
    // Bytes waiting to be written to a connection that does not read them.
    static constexpr qint64 MaxBacklogBytes = 4 * 1024 * 1024;

    RouterServer(ControlService &service, const ServerOptions &options, QObject *parent = nullptr);
    ~RouterServer() override;

    // Listens on the options' address and router port; false with the message.
    bool listen(QString *error);
    quint16 port() const;
    int clientCount() const { return int(m_clients.size()); }

    // The blocks of the dump, as this connection sees them (lock states are per connection).
    QByteArray dump(const QString &clientId, bool withPreamble) const;

signals:
    // Something a person running the server should know (a connection closed for a bound, a
    // rename that could not be saved).
    void note(const QString &text);
    void clientCountChanged(int count);

private:
    struct Client;

    void accept();
    void readFrom(Client *client);
    void handle(Client *client, const RouterProtocol::RawBlock &block);
    void drop(Client *client, const QString &why);
    void send(Client *client, const QByteArray &bytes);
    void broadcast(const QByteArray &bytes);
    void flushUpdates();

    QByteArray blockFor(const QByteArray &header, const QString &clientId) const;
    QByteArray deviceBlock() const;
    QByteArray labelsBlock(PortSide side, const QList<int> &ports) const;
    QByteArray locksBlock(const QString &clientId, const QList<int> &outputs) const;
    QByteArray routingBlock(const QList<int> &outputs) const;

    void onRouteChanged(int output, int input);
    void onNameChanged(PortSide side, int port);
    void onLockChanged(int output);
    void onConnectionChanged(bool present);

    ControlService &m_service;
    ServerOptions m_options;
    std::unique_ptr<QTcpServer> m_server;
    QHash<QTcpSocket *, Client *> m_clients;
    int m_nextClientNumber = 1;
    // Routes and names reported in one turn of the event loop go out as one block.
    QMap<int, bool> m_pendingRoutes;
    QMap<int, bool> m_pendingInputNames;
    QMap<int, bool> m_pendingOutputNames;
    QTimer m_flush;
};
