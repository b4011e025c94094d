// The WebSocket event stream of the HTTP API: every accepted WebSocket gets a "ready" event with
// the state document, then one JSON object per change the control service tells of (route,
// board, signal, name, lock, connection). Clients that flood, send oversized messages, stop
// reading or stop answering pings are closed.
#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTimer>
#include <memory>

class BoardStates;
class ControlService;
class QWebSocket;
class RoutingModel;
enum class BoardChange;
enum class PortSide;

class WebSocketEvents final : public QObject
{
    Q_OBJECT
public:
    // A silent client gets a ping this often; one that answers nothing for two of them is gone.
    static constexpr int PingIntervalMs = 30000;
    // How long a refused client has to answer the close before it is cut off.
    static constexpr int CloseWaitMs = 2000;

    WebSocketEvents(ControlService &service, RoutingModel &routing, BoardStates &boards,
                    QObject *parent = nullptr);
    ~WebSocketEvents() override;

    // Takes an accepted WebSocket: sends it the ready event for clientId and every event after.
    void add(std::unique_ptr<QWebSocket> socket, const QString &clientId);
    int clientCount() const { return int(m_clients.size()); }

    // Sends one event to every client (the event serialized once).
    void broadcast(const QJsonObject &event);

    // Closes with code 1008 and the reason (at most 123 bytes are sent), waits a little for the
    // peer's close so that it learns why, then deletes the socket.
    static void refuse(std::unique_ptr<QWebSocket> socket, const QString &reason);

signals:
    // A client was closed for passing a bound; for the host's status line.
    void clientRefused(const QString &reason);
    void clientCountChanged(int count);

private:
    struct Client;

    void onRoute(int output, int input);
    void onBoard(PortSide side, int port, BoardChange change);
    void onName(PortSide side, int port);
    void onLock(int output);
    void onConnection(bool present, int outputs, int inputs);
    void onMessage(Client *client);
    void checkAlive();
    void drop(Client *client, const QString &reason);
    void remove(Client *client);
    std::unique_ptr<QWebSocket> take(Client *client);

    ControlService &m_service;
    RoutingModel &m_routing;
    BoardStates &m_boards;
    QList<Client *> m_clients;
    QTimer m_ping;
};
