// The control server's JSON API over HTTP and its WebSocket event stream, on Qt's HTTP server
// behind the connection guard. Every request passes the access rule, then its path, method and
// body are read; a change goes to the control service and is answered with its outcome (a
// route once the device has reported it).
#pragma once

#include "server/server_options.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class BoardStates;
class ControlService;
class HttpConnectionGuard;
class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;
class QTcpSocket;
class RoutingModel;
class WebSocketEvents;

class HttpApiServer final : public QObject
{
    Q_OBJECT
public:
    // One answer: the status, the JSON body and any header beyond the usual ones.
    struct Reply
    {
        int status = 200;
        QJsonObject body;
        QList<QPair<QByteArray, QByteArray>> headers{};
        // A page's bytes and type instead of the JSON body, when the type is set.
        QByteArray contentType{};
        QByteArray content{};
    };
    // A file of the web panel: its type and bytes.
    struct Page
    {
        QByteArray contentType;
        QByteArray content;
    };
    // What GET answers for a path outside /api/ and for the panel's words (ApiRequests::TextsPath):
    // the web panel's files, which hold no secret and need no token; none: 404. Without a source
    // every such path is 404. The URL carries the query (the words' language).
    using PageSource = std::function<std::optional<Page>(const QUrl &url)>;

    HttpApiServer(ControlService &service, RoutingModel &routing, BoardStates &boards,
                  const ServerOptions &options, const QByteArray &token, QObject *parent = nullptr);
    ~HttpApiServer() override;

    // Listens on the options' address and HTTP port; false with the message.
    bool listen(QString *error);
    quint16 port() const;
    // HTTP connections and WebSockets open now.
    int clientCount() const;
    int eventClientCount() const;

    // For tests: the address the access rules see for a peer (by default the peer's own), so
    // that a client on the loopback can stand for one beyond it.
    void setPeerAddressForRules(std::function<QHostAddress(const QHostAddress &)> map);
    void setPageSource(PageSource source) { m_pages = std::move(source); }

signals:
    // Something the person running the server should know (a connection closed for a bound).
    void note(const QString &text);
    void clientCountChanged();

private:
    struct Pending;
    struct Connection;

    void handle(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    // The reply at once, or none when answer() follows later for the ticket.
    std::optional<Reply> process(const QHttpServerRequest &request, quint64 connection,
                                 quint64 ticket);
    Reply switchRoutes(const QByteArray &body, const QString &clientId, quint64 connection,
                       quint64 ticket, bool *deferred);
    Reply setName(bool input, int port, const QByteArray &body, const QString &clientId);
    Reply setLock(int output, const QByteArray &body, const QString &clientId,
                  const QHostAddress &peer);
    void answer(quint64 connection, quint64 ticket, Reply reply);
    void flush(Connection &connection);
    void acceptWebSockets();
    void forgetClosedConnections();
    QHostAddress rulesAddress(const QHostAddress &peer) const;

    ControlService &m_service;
    RoutingModel &m_routing;
    BoardStates &m_boards;
    ServerOptions m_options;
    QByteArray m_token;
    std::unique_ptr<QHttpServer> m_http;
    HttpConnectionGuard *m_guard = nullptr; // owned by m_http once bound
    std::unique_ptr<WebSocketEvents> m_events;
    std::function<QHostAddress(const QHostAddress &)> m_peerMap;
    PageSource m_pages;
    // Answers go out in the order of the requests of each connection, also when an earlier one
    // waits for the device.
    QHash<quint64, Connection *> m_connections;
    quint64 m_nextConnection = 1;
    quint64 m_nextTicket = 1;
};
