// Sending the control service's changes to the WebSocket clients.
#include "server/websocket_events.h"

#include "device/board_states.h"
#include "routing/port_reports.h"
#include "routing/routing_model.h"
#include "server/api_documents.h"
#include "server/control_service.h"
#include "server/http_limits.h"

#include <QJsonDocument>
#include <QWebSocket>

// One connected peer. The list holds plain pointers that this class owns, and the signal handlers
// capture them, so a client may be deleted only after its socket has been disconnected from this
// object.
struct WebSocketEvents::Client
{
    std::unique_ptr<QWebSocket> socket;
    QElapsedTimer lastHeard; // any message or pong
    QElapsedTimer window;    // the second in which messages are counted
    int messagesInWindow = 0;
};

WebSocketEvents::WebSocketEvents(ControlService &service, RoutingModel &routing,
                                 BoardStates &boards, QObject *parent)
    : QObject(parent), m_service(service), m_routing(routing), m_boards(boards)
{
    connect(&service, &ControlService::routeChanged, this, &WebSocketEvents::onRoute);
    connect(&service, &ControlService::boardChanged, this, &WebSocketEvents::onBoard);
    // The text in the signal is left out because onName() builds its event from the routing model.
    connect(&service, &ControlService::nameChanged, this,
            [this](PortSide side, int port, const QString &) { onName(side, port); });
    connect(&service, &ControlService::lockChanged, this,
            [this](int output, const QString &) { onLock(output); });
    connect(&service, &ControlService::connectionChanged, this, &WebSocketEvents::onConnection);
    // Only the interval is set here; the timer runs from the first add() until take() removes the
    // last client.
    m_ping.setInterval(PingIntervalMs);
    connect(&m_ping, &QTimer::timeout, this, &WebSocketEvents::checkAlive);
}

WebSocketEvents::~WebSocketEvents()
{
    for (Client *client : std::as_const(m_clients)) {
        // Destroying an open socket can emit disconnected(), which would call remove() and change
        // the list during this loop.
        client->socket->disconnect(this);
        delete client;
    }
}

void WebSocketEvents::add(std::unique_ptr<QWebSocket> socket, const QString &clientId)
{
    auto *client = new Client{std::move(socket), {}, {}, 0};
    QWebSocket *webSocket = client->socket.get();
    // Both limits are needed: the second catches a large message split into many small frames.
    webSocket->setMaxAllowedIncomingFrameSize(quint64(HttpLimits::MaxWebSocketMessageBytes));
    webSocket->setMaxAllowedIncomingMessageSize(quint64(HttpLimits::MaxWebSocketMessageBytes));
    // Started before any handler is connected, since elapsed() means nothing on a timer that was
    // never started.
    client->lastHeard.start();
    client->window.start();
    m_clients.append(client);
    connect(webSocket, &QWebSocket::textMessageReceived, this,
            [this, client] { onMessage(client); });
    connect(webSocket, &QWebSocket::binaryMessageReceived, this,
            [this, client] { onMessage(client); });
    // A pong proves the peer alive but does not count towards the message limit.
    connect(webSocket, &QWebSocket::pong, this, [client] { client->lastHeard.restart(); });
    connect(webSocket, &QWebSocket::disconnected, this, [this, client] { remove(client); });
    if (!m_ping.isActive())
        m_ping.start();
    // Goes to this socket alone and carries the whole state, so that later events have something
    // to build on.
    const QJsonObject ready =
        ApiDocuments::readyEvent(clientId, ApiDocuments::state(m_service, m_routing, m_boards));
    webSocket->sendTextMessage(
        QString::fromUtf8(QJsonDocument(ready).toJson(QJsonDocument::Compact)));
    emit clientCountChanged(clientCount());
}

void WebSocketEvents::broadcast(const QJsonObject &event)
{
    if (m_clients.isEmpty())
        return;
    const QString text = QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact));
    // Iterates over a copy, because drop() takes the client out of m_clients.
    const QList<Client *> clients = m_clients;
    for (Client *client : clients) {
        // Checked before sending, so a backlog just under the bound may still grow by one event;
        // the client is then dropped at a later broadcast if it has not caught up.
        if (client->socket->bytesToWrite() > HttpLimits::MaxWebSocketBacklogBytes) {
            drop(client, QStringLiteral("it does not read its events"));
            continue;
        }
        client->socket->sendTextMessage(text);
    }
}

void WebSocketEvents::onRoute(int output, int input)
{
    broadcast(PortReports::routeEvent(m_routing, output, input));
}

void WebSocketEvents::onBoard(PortSide side, int port, BoardChange change)
{
    // Board events are checked against the size of the board states, name events against that of
    // the routing model. A port outside it is passed over without an event.
    const int count = side == PortSide::Input ? m_boards.inputCount() : m_boards.outputCount();
    if (port < 0 || port >= count)
        return;
    broadcast(PortReports::boardEvent(m_boards, side, port, change));
}

void WebSocketEvents::onName(PortSide side, int port)
{
    const int count = side == PortSide::Input ? m_routing.inputCount() : m_routing.outputCount();
    if (port < 0 || port >= count)
        return;
    broadcast(ApiDocuments::nameEvent(m_routing, side, port));
}

void WebSocketEvents::onLock(int output)
{
    broadcast(ApiDocuments::lockEvent(m_service, output));
}

void WebSocketEvents::onConnection(bool present, int outputs, int inputs)
{
    broadcast(ApiDocuments::connectionEvent(present, outputs, inputs));
}

void WebSocketEvents::onMessage(Client *client)
{
    // The stream carries events one way; a client may send a little (a keep-alive of its own)
    // but no stream of messages.
    client->lastHeard.restart();
    // The window is fixed, not sliding: a message 999 ms after its start still counts in it, one
    // at 1000 ms opens a new window and is its first.
    if (client->window.elapsed() >= 1000) {
        client->window.restart();
        client->messagesInWindow = 0;
    }
    // drop() deletes the client, so nothing may use it after this.
    if (++client->messagesInWindow > HttpLimits::MaxWebSocketMessagesPerSecond)
        drop(client, QStringLiteral("it sent more than %1 messages within a second")
                         .arg(HttpLimits::MaxWebSocketMessagesPerSecond));
}

void WebSocketEvents::checkAlive()
{
    const QList<Client *> clients = m_clients;
    for (Client *client : clients) {
        // The limit is 60000 ms, but it is tested only at each tick. A client last heard 10 s
        // after a tick is pinged at 20 s and 50 s of silence and dropped at 80 s.
        if (client->lastHeard.elapsed() > 2 * PingIntervalMs)
            drop(client, QStringLiteral("it answered no ping"));
        else
            client->socket->ping();
    }
}

void WebSocketEvents::refuse(std::unique_ptr<QWebSocket> socket, const QString &reason)
{
    // From here the socket looks after its own deletion, so this works without any WebSocketEvents
    // object.
    QWebSocket *webSocket = socket.release();
    connect(webSocket, &QWebSocket::disconnected, webSocket, &QObject::deleteLater);
    // With the socket as context, the timer does nothing if the peer's close has already led to
    // its deletion. Otherwise abort() ends the wait; a second deleteLater() does no harm.
    QTimer::singleShot(CloseWaitMs, webSocket, [webSocket] {
        webSocket->abort();
        webSocket->deleteLater();
    });
    webSocket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason.left(60));
}

void WebSocketEvents::drop(Client *client, const QString &reason)
{
    emit clientRefused(QStringLiteral("closed an event stream: %1").arg(reason));
    // Forgotten first, so that nothing more is sent to it while it closes.
    std::unique_ptr<QWebSocket> socket = take(client);
    // Null when the client was already taken, and then there is nothing left to close.
    if (socket)
        refuse(std::move(socket), reason);
}

void WebSocketEvents::remove(Client *client)
{
    // Reached when the peer goes by itself. A socket closed by drop() does not come here, as
    // take() has cut its signals.
    std::unique_ptr<QWebSocket> socket = take(client);
    // The socket may be inside one of its own signals: it goes once that has returned.
    if (socket)
        socket.release()->deleteLater();
}

std::unique_ptr<QWebSocket> WebSocketEvents::take(Client *client)
{
    // Only the pointer is compared, so a client that is no longer listed is not touched and the
    // caller gets null.
    if (!m_clients.removeOne(client))
        return {};
    std::unique_ptr<QWebSocket> socket = std::move(client->socket);
    // Must come before the delete: the connected lambdas hold this client and would otherwise run
    // on freed memory.
    socket->disconnect(this);
    delete client;
    if (m_clients.isEmpty())
        m_ping.stop();
    // Emitted after the removal, so listeners see the new count.
    emit clientCountChanged(clientCount());
    return socket;
}
