// The HTTP API: access, paths, bodies and answers, and the hand-over of WebSockets.
#include "server/http_api_server.h"

#include "device/board_states.h"
#include "routing/routing_model.h"
#include "server/access_token.h"
#include "server/api_access.h"
#include "server/api_documents.h"
#include "server/api_requests.h"
#include "server/control_service.h"
#include "server/http_connection_guard.h"
#include "server/http_limits.h"
#include "server/websocket_events.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>
#include <deque>

namespace {

// The connection's number, kept on the socket itself: Qt's HTTP server drops every signal
// connection of a socket it gives up, so nothing but a property reliably stays with it.
constexpr char ConnectionProperty[] = "qelvoHttpConnection";

// Qt's HTTP and WebSocket modules write request URLs into their debug output, and a WebSocket's
// URL carries the token: their debug and info output stays off whatever the logging rules say.
QLoggingCategory::CategoryFilter previousFilter = nullptr;

// Wraps whatever category filter was installed before: that one applies the logging rules first,
// then the two token-carrying families lose debug and info. The order matters, since a rule that
// enables them would otherwise win.
void quietTokenLeakingCategories(QLoggingCategory *category)
{
    // Qt passes the categories that already exist through a new filter while installFilter is
    // still running, so previousFilter is null during that first pass.
    if (previousFilter)
        previousFilter(category);
    const QByteArrayView name(category->categoryName());
    // A prefix match, so subcategories are silenced too. Warnings and worse still come through.
    if (name.startsWith("qt.httpserver") || name.startsWith("qt.websockets")) {
        category->setEnabled(QtDebugMsg, false);
        category->setEnabled(QtInfoMsg, false);
    }
}

void installLogFilterOnce()
{
    // The static initialiser runs once per process, however many servers are created. A second
    // installation would return this same filter as the previous one, and it would then call
    // itself without end.
    static const bool installed = [] {
        previousFilter = QLoggingCategory::installFilter(quietTokenLeakingCategories);
        return true;
    }();
    Q_UNUSED(installed);
}

using Status = QHttpServerResponder::StatusCode;

// Takes every request, whatever its path and method: the API reads paths and methods itself, so
// that a wrong one gets a reason (404, 405) and every request passes the same access rule.
class EveryRequestRule final : public QHttpServerRouterRule
{
public:
    using QHttpServerRouterRule::QHttpServerRouterRule;

protected:
    bool matches(const QHttpServerRequest &, QRegularExpressionMatch *) const override
    {
        return true;
    }
};

// A request that Qt's HTTP server hands to its WebSocket server once a rule has taken it.
bool isWebSocketUpgrade(const QHttpServerRequest &request)
{
    // Connection is a list, as in "keep-alive, Upgrade", hence the search inside it, while Upgrade
    // has to be the one word in any case.
    return request.value("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0 &&
           request.value("Connection").toLower().contains("upgrade");
}

HttpApiServer::Reply errorReply(int status, const QString &text)
{
    return {status, ApiDocuments::error(text)};
}

// The status of an outcome of the control service.
int statusOf(OperationResult::Outcome outcome)
{
    // There is no default, so a compiler can point out an outcome that was added without a status.
    // The 500 below answers a value outside the list.
    switch (outcome) {
    case OperationResult::Outcome::Done:
        return 200;
    // Two callers replace this 409 with their own status: a refused save of a name becomes 500 and
    // a refused force becomes 403.
    case OperationResult::Outcome::Refused:
        return 409;
    case OperationResult::Outcome::TimedOut:
        return 504;
    case OperationResult::Outcome::NotConnected:
        return 503;
    case OperationResult::Outcome::Invalid:
        return 400;
    }
    return 500;
}

QString newPanelId()
{
    // Padded to 16 hex digits so that ids have one length: the number 0xabc gives
    // "panel-0000000000000abc". That is 22 characters, within the length and character set
    // demanded of ids that clients choose.
    return QStringLiteral("panel-") +
           QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0');
}

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    // Methods not listed share one word, which is also what the 405 text then shows as the method
    // received.
    default:
        return "OTHER";
    }
}

// The Host a WebSocket's handshake named, in the form of a Host header.
QByteArray webSocketHost(const QWebSocket &socket)
{
    // The header as sent is preferred. The address is rebuilt from the request URL when the
    // handshake kept no such header.
    const QByteArray header = socket.request().rawHeader("Host");
    if (!header.isEmpty())
        return header;
    const QUrl url = socket.requestUrl();
    QString host = url.host();
    // QUrl gives an IPv6 host without brackets, but a Host header needs them to set the port
    // apart: "::1" with port 8080 becomes "[::1]:8080".
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    // QUrl reports -1 when the URL names no port, and the host then stands alone.
    return (url.port() < 0 ? host : host + QLatin1Char(':') + QString::number(url.port()))
        .toLatin1();
}

} // namespace

// One request that has been taken and not yet answered on the wire. It owns the responder, so the
// means to answer lives exactly as long as the entry.
struct HttpApiServer::Pending
{
    quint64 ticket = 0;
    std::unique_ptr<QHttpServerResponder> responder;
    // Empty while the answer is outstanding; flush stops at the first entry in this state.
    std::optional<Reply> reply;
};

// The unanswered requests of one socket, oldest first. HTTP/1.1 wants answers in the order of the
// requests, but a route switch finishes later than a request that is answered at once, so finished
// answers wait here for their turn.
struct HttpApiServer::Connection
{
    // Becomes null by itself when Qt deletes the socket, which is how forgetClosedConnections and
    // flush notice it.
    QPointer<QTcpSocket> socket;
    std::deque<Pending> pending;
};

HttpApiServer::HttpApiServer(ControlService &service, RoutingModel &routing, BoardStates &boards,
                             const ServerOptions &options, const QByteArray &token, QObject *parent)
    : QObject(parent), m_service(service), m_routing(routing), m_boards(boards), m_options(options),
      m_token(token), m_http(std::make_unique<QHttpServer>()),
      m_events(std::make_unique<WebSocketEvents>(service, routing, boards))
{
    installLogFilterOnce();
    // The "/" has no effect on what is taken, because the rule accepts every request. The handler
    // either leaves the responder untouched for an upgrade or moves it into handle.
    m_http->route<EveryRequestRule>(QStringLiteral("/"), [this](const QHttpServerRequest &request,
                                                                QHttpServerResponder &&responder) {
        // Qt's HTTP server turns a request into a WebSocket only once a rule has taken it;
        // the WebSocket's path and token are checked when it arrives.
        if (isWebSocketUpgrade(request))
            return;
        handle(request, std::move(responder));
    });
    connect(m_http.get(), &QAbstractHttpServer::newWebSocketConnection, this,
            &HttpApiServer::acceptWebSockets);
    connect(m_events.get(), &WebSocketEvents::clientRefused, this, &HttpApiServer::note);
    connect(m_events.get(), &WebSocketEvents::clientCountChanged, this,
            &HttpApiServer::clientCountChanged);
}

HttpApiServer::~HttpApiServer()
{
    // The answers still waiting go before the server and its sockets.
    qDeleteAll(m_connections);
    // The map holds plain pointers that were just deleted, so it is emptied before anything else
    // can look a connection up.
    m_connections.clear();
    m_events.reset();
    m_http.reset();
}

// Opens the port through a guard socket server and then gives that to Qt's HTTP server. On failure
// it fills in error, which must not be null, and leaves m_guard as it was.
bool HttpApiServer::listen(QString *error)
{
    // Held by the unique_ptr until listening has succeeded, so the early return deletes it.
    auto guard = std::make_unique<HttpConnectionGuard>();
    if (!guard->listen(m_options.listenAddress, m_options.httpPort)) {
        *error = QStringLiteral("Cannot listen for the HTTP API on %1 port %2: %3")
                     .arg(m_options.listenAddress.toString())
                     .arg(m_options.httpPort)
                     .arg(guard->errorString());
        return false;
    }
    // Ownership is let go here because bind below makes the HTTP server the owner; m_guard is just
    // a way to reach it and must not be deleted separately.
    m_guard = guard.release();
    connect(m_guard, &HttpConnectionGuard::connectionRefused, this, [this](const QString &reason) {
        emit note(QStringLiteral("closed an HTTP connection: %1").arg(reason));
    });
    m_http->bind(m_guard);
    return true;
}

quint16 HttpApiServer::port() const
{
    // The port really in use, which matters when the options ask for port 0 and the system picks
    // one. It is 0 before a successful listen.
    return m_guard ? m_guard->serverPort() : 0;
}

int HttpApiServer::clientCount() const
{
    return m_guard ? m_guard->openConnections() : 0;
}

int HttpApiServer::eventClientCount() const
{
    return m_events->clientCount();
}

// Sets a translation of peer addresses that is applied before the loopback and network rules, for
// requests and WebSockets alike. An empty function means the real address is used.
void HttpApiServer::setPeerAddressForRules(std::function<QHostAddress(const QHostAddress &)> map)
{
    m_peerMap = std::move(map);
}

QHostAddress HttpApiServer::rulesAddress(const QHostAddress &peer) const
{
    return m_peerMap ? m_peerMap(peer) : peer;
}

// Drops the records of sockets that no longer exist, along with their unanswered entries. It runs
// at the start of each request instead of on a disconnect signal, since such signal connections do
// not last on these sockets.
void HttpApiServer::forgetClosedConnections()
{
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if (it.value()->socket.isNull()) {
            delete it.value();
            it = m_connections.erase(it);
        } else {
            ++it;
        }
    }
}

// Files the request in its connection's queue, then works out the reply. A reply that is ready
// goes through answer like a late one, so both keep the same order.
void HttpApiServer::handle(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    QTcpSocket *socket = responder.socket();
    if (m_guard)
        m_guard->requestTaken(socket);
    forgetClosedConnections();
    bool known = false;
    // The property is missing on a socket's first request, which leaves known false. Later
    // requests on a kept-alive socket read the number back and join the same queue.
    quint64 number = socket->property(ConnectionProperty).toULongLong(&known);
    if (!known || !m_connections.contains(number)) {
        number = m_nextConnection++;
        socket->setProperty(ConnectionProperty, number);
        m_connections.insert(number, new Connection{socket, {}});
    }
    Connection &connection = *m_connections.value(number);
    const quint64 ticket = m_nextTicket++;
    // Queued before process runs, because answer finds the entry by its ticket, and a route switch
    // may complete at any time after it has been started.
    connection.pending.push_back(
        {ticket, std::make_unique<QHttpServerResponder>(std::move(responder)), std::nullopt});
    // No value means the switch's completion will call answer with these two numbers.
    std::optional<Reply> reply = process(request, number, ticket);
    if (reply)
        answer(number, ticket, std::move(*reply));
}

// Takes numbers instead of pointers, since a late answer may outlive its connection. If the
// connection has been forgotten meanwhile, the reply is dropped without a word.
void HttpApiServer::answer(quint64 connectionNumber, quint64 ticket, Reply reply)
{
    Connection *connection = m_connections.value(connectionNumber);
    if (!connection)
        return;
    for (Pending &pending : connection->pending) {
        // Tickets are not reused between connections or requests, so at most one entry matches and
        // the reply is moved once.
        if (pending.ticket == ticket)
            pending.reply = std::move(reply);
    }
    flush(*connection);
}

// Sends finished answers from the front of the queue up to the first unfinished one. With tickets
// 7 and 8 waiting and 8 finished first, nothing is sent; once 7 is finished, both go out, 7 before
// 8.
void HttpApiServer::flush(Connection &connection)
{
    while (!connection.pending.empty() && connection.pending.front().reply) {
        Pending pending = std::move(connection.pending.front());
        connection.pending.pop_front();
        // The entry has already left the queue, so an answer for a closed socket is discarded and
        // the loop goes on to the next.
        if (connection.socket.isNull() ||
            connection.socket->state() != QAbstractSocket::ConnectedState)
            continue;
        const Reply &reply = *pending.reply;
        // A content type marks a ready-made page whose bytes are sent as they are. Without one the
        // reply's JSON body is sent, so errorReply needs to set no type.
        const bool page = !reply.contentType.isEmpty();
        const QByteArray body =
            page ? reply.content : QJsonDocument(reply.body).toJson(QJsonDocument::Compact);
        QHttpServerResponder &responder = *pending.responder;
        responder.writeStatusLine(Status(reply.status));
        responder.writeHeader("Content-Type", page ? reply.contentType : "application/json");
        // The headers are written one by one here, so the length has to be given too: on a
        // kept-alive connection the client uses it to find the end of the body.
        responder.writeHeader("Content-Length", QByteArray::number(body.size()));
        responder.writeHeader("Cache-Control", "no-store");
        for (const auto &header : reply.headers)
            responder.writeHeader(header.first, header.second);
        responder.writeBody(body);
    }
}

// Works through a request in a fixed order: pages, access, path, method, size, client id, then the
// endpoint. The first step that fails decides the status, so a caller without access gets no hint
// whether a path exists. Returns no value when the answer comes later.
std::optional<HttpApiServer::Reply> HttpApiServer::process(const QHttpServerRequest &request,
                                                           quint64 connection, quint64 ticket)
{
    const QHostAddress peer = rulesAddress(request.remoteAddress());
    const QString path = request.url().path();
    // Pages are tried before the access decision, and for GET alone. Under "/api/" just the texts
    // path can be a page. When the page function has nothing for the URL, the request carries on
    // as an API call.
    if (m_pages &&
        (!path.startsWith(QLatin1String("/api/")) ||
         path == QLatin1String(ApiRequests::TextsPath)) &&
        request.method() == QHttpServerRequest::Method::Get) {
        if (const std::optional<Page> page = m_pages(request.url())) {
            Reply reply;
            reply.contentType = page->contentType;
            reply.content = page->content;
            return reply;
        }
    }
    ApiAccess::Request access;
    access.peerIsLocal = ServerOptions::isLoopback(peer);
    access.authorization = request.value("Authorization");
    access.host = request.value("Host");
    access.origin = request.value("Origin");
    const ApiAccess::Decision decision = ApiAccess::decide(access, m_token);
    if (!decision.allowed()) {
        Reply reply = errorReply(decision.status, decision.error);
        // HTTP requires a 401 to name the scheme that is expected.
        if (decision.status == 401)
            reply.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer")));
        return reply;
    }

    // The matrix size is passed in as it is now, so which port numbers are accepted follows the
    // connected device.
    const ApiRequests::Target target = ApiRequests::parsePath(
        request.url().path(), m_service.outputCount(), m_service.inputCount());
    if (!target.endpoint)
        return errorReply(404, target.error);
    const QByteArray method = methodName(request.method());
    if (method != target.method) {
        Reply reply =
            errorReply(405, QStringLiteral("%1 takes %2, not %3")
                                .arg(request.url().path(), QString::fromLatin1(target.method),
                                     QString::fromLatin1(method)));
        // A 405 has to list the methods that the path does take; each endpoint here has one.
        reply.headers.append(qMakePair(QByteArray("Allow"), QByteArray(target.method)));
        return reply;
    }
    // Real upgrades were left to Qt before handle was called, so what arrives here is an ordinary
    // request to the events path.
    if (*target.endpoint == ApiRequests::Endpoint::Events) {
        Reply reply = errorReply(426, QStringLiteral("%1 is a WebSocket: connect with "
                                                     "\"Upgrade: websocket\"")
                                          .arg(QLatin1String(ApiRequests::EventsPath)));
        reply.headers.append(qMakePair(QByteArray("Upgrade"), QByteArray("websocket")));
        return reply;
    }
    const QByteArray body = request.body();
    if (body.size() > HttpLimits::MaxBodyBytes)
        return errorReply(413, QStringLiteral("a request body may hold at most %1 bytes")
                                   .arg(HttpLimits::MaxBodyBytes));
    const QByteArray clientHeader = request.value("X-Client-Id");
    const QString clientId = QString::fromUtf8(clientHeader);
    // A missing header is fine and leaves the id empty; setLock is where a lock without an id is
    // turned down.
    if (!clientHeader.isEmpty() && !ApiRequests::isValidClientId(clientId))
        return errorReply(400, QStringLiteral("X-Client-Id must be 1 to 64 letters, digits, "
                                              "'.', '_' or '-'"));

    switch (*target.endpoint) {
    case ApiRequests::Endpoint::State:
        return Reply{200, ApiDocuments::state(m_service, m_routing, m_boards)};
    case ApiRequests::Endpoint::Routes: {
        bool deferred = false;
        Reply reply = switchRoutes(body, clientId, connection, ticket, &deferred);
        if (deferred)
            return std::nullopt;
        return reply;
    }
    case ApiRequests::Endpoint::OutputName:
    case ApiRequests::Endpoint::InputName:
        return setName(*target.endpoint == ApiRequests::Endpoint::InputName, target.port, body,
                       clientId);
    case ApiRequests::Endpoint::Lock:
        return setLock(target.port, body, clientId, peer);
    // Already answered with 426 above; the case is here so that the switch covers every endpoint.
    case ApiRequests::Endpoint::Events:
        break;
    }
    return errorReply(404, QStringLiteral("no such path"));
}

// Checks first, so that a refusal can be explained at once, then starts the switch and sets
// deferred. The reply that is returned counts only while deferred is false.
HttpApiServer::Reply HttpApiServer::switchRoutes(const QByteArray &body, const QString &clientId,
                                                 quint64 connection, quint64 ticket, bool *deferred)
{
    // Asked before the body is parsed, so an absent device gives 503 whatever the body holds.
    if (!m_service.devicePresent())
        return errorReply(503, QStringLiteral("the device is not connected"));
    QString error;
    const std::optional<ApiRequests::RouteRequest> request =
        ApiRequests::parseRoutes(body, m_service.outputCount(), m_service.inputCount(), &error);
    if (!request)
        return errorReply(400, error);
    const OperationResult check =
        m_service.checkRoutes(request->routes, clientId, request->wallRule);
    if (!check.succeeded()) {
        Reply reply = errorReply(statusOf(check.outcome), check.message);
        if (check.outcome == OperationResult::Outcome::Refused) {
            // The wall is checked before the locks: a request that passes as a whole group, or
            // fails there for another reason, was refused for the wall.
            const OperationResult asGroup =
                m_service.checkRoutes(request->routes, clientId, WallRule::WholeGroup);
            // An output locked by another client fails both checks with the same text, giving
            // "locked". A stitched output that nobody has locked passes as a whole group, giving
            // "wall". A request that already asked for the whole group gets the same result twice
            // and so counts as "locked".
            const bool wall = asGroup.succeeded() || asGroup.message != check.message;
            reply.body.insert(QStringLiteral("reason"),
                              wall ? QStringLiteral("wall") : QStringLiteral("locked"));
            for (const RoutePair &route : request->routes) {
                const QString holder = m_service.lockHolder(route.output);
                // Names the first requested output that someone else holds. A lock of the client's
                // own is no obstacle, and without a foreign lock among these outputs the field is
                // left out.
                if (!wall && !holder.isEmpty() && holder != clientId) {
                    reply.body.insert(QStringLiteral("holder"), holder);
                    break;
                }
            }
        }
        return reply;
    }
    *deferred = true;
    // The switch can finish after this server is gone, so the completion tests a guarded pointer
    // and carries numbers, not the request or the socket.
    QPointer<HttpApiServer> self(this);
    m_service.switchRoutes(request->routes, clientId, request->wallRule,
                           [self, connection, ticket](const OperationResult &result,
                                                      const QList<RoutePair> &reported) {
                               if (!self)
                                   return;
                               // The routes the device reported are sent with a failure as well,
                               // so the client can see what did change.
                               Reply reply{statusOf(result.outcome),
                                           ApiDocuments::reportedRoutes(self->m_routing, reported)};
                               if (!result.succeeded())
                                   reply.body.insert(QStringLiteral("error"), result.message);
                               // The wall and the locks passed the check just before, so a refusal
                               // at this stage is put down to the device.
                               if (result.outcome == OperationResult::Outcome::Refused)
                                   reply.body.insert(QStringLiteral("reason"),
                                                     QStringLiteral("device"));
                               self->answer(connection, ticket, std::move(reply));
                           });
    return {};
}

HttpApiServer::Reply HttpApiServer::setName(bool input, int port, const QByteArray &body,
                                            const QString &clientId)
{
    QString error;
    const std::optional<QString> name = ApiRequests::parseName(body, &error);
    if (!name)
        return errorReply(400, error);
    const PortSide side = input ? PortSide::Input : PortSide::Output;
    if (const OperationResult check = m_service.checkName(side, port, *name); !check.succeeded())
        return errorReply(statusOf(check.outcome), check.message);
    const OperationResult result = m_service.setName(side, port, *name, clientId);
    if (result.outcome == OperationResult::Outcome::Refused) {
        // Only the save refuses once the check has passed: the name is in use but not on disk.
        return errorReply(500, QStringLiteral("the name is changed for this session but could "
                                              "not be saved: %1")
                                   .arg(result.message));
    }
    if (!result.succeeded())
        return errorReply(statusOf(result.outcome), result.message);
    // Built from the routing model after the rename, so the client sees the name as stored, for
    // instance after it was cut to the maximum length.
    return {200, ApiDocuments::portName(m_routing, side, port)};
}

HttpApiServer::Reply HttpApiServer::setLock(int output, const QByteArray &body,
                                            const QString &clientId, const QHostAddress &peer)
{
    QString error;
    const std::optional<ApiRequests::LockRequest> request = ApiRequests::parseLock(body, &error);
    if (!request)
        return errorReply(400, error);
    OperationResult result;
    // Force is looked at first, so the locked value plays no part in a forced request. The right
    // to force comes from the peer's address after mapping, not from the client id.
    if (request->force) {
        result = m_service.force(output, clientId, m_options.mayChange(peer));
        // A refusal here concerns permission, so it becomes 403 and names no holder, unlike the
        // 409 of a lock or unlock.
        if (result.outcome == OperationResult::Outcome::Refused)
            return errorReply(403, result.message);
    } else if (request->locked) {
        // An empty holder means "unlocked" in the control service, so a lock without an id could
        // not be told from no lock.
        if (clientId.isEmpty())
            return errorReply(400, QStringLiteral("a lock belongs to a client: send X-Client-Id"));
        result = m_service.lock(output, clientId);
    } else {
        result = m_service.unlock(output, clientId);
    }
    if (!result.succeeded()) {
        Reply reply = errorReply(statusOf(result.outcome), result.message);
        // Tells the client who has the output, so that its panel can show it.
        if (result.outcome == OperationResult::Outcome::Refused)
            reply.body.insert(QStringLiteral("holder"), m_service.lockHolder(output));
        return reply;
    }
    return {200, ApiDocuments::lock(m_service, output)};
}

void HttpApiServer::acceptWebSockets()
{
    // One signal may stand for several waiting sockets, so the queue is emptied each time.
    while (m_http->hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = m_http->nextPendingWebSocketConnection();
        if (!socket)
            continue;
        // QWebSocket does not give out its TCP socket, so the guard is told by address and port.
        // These are the real ones, not the mapped address used for the rules.
        if (m_guard)
            m_guard->becameWebSocket(socket->peerAddress(), socket->peerPort());
        const QUrl url = socket->requestUrl();
        if (url.path() != QLatin1String(ApiRequests::EventsPath)) {
            // The socket is moved away by each refusal, so it is null afterwards and the loop has
            // to continue at once.
            WebSocketEvents::refuse(std::move(socket), QStringLiteral("no such path"));
            continue;
        }
        const QUrlQuery query(url);
        ApiAccess::Request access;
        access.peerIsLocal = ServerOptions::isLoopback(rulesAddress(socket->peerAddress()));
        access.authorization = socket->request().rawHeader("Authorization");
        // Kept apart from the value so that "token=" with nothing after it differs from no token
        // at all. Browsers cannot set an Authorization header on a WebSocket, which is why the
        // query may carry the token.
        access.hasQueryToken = query.hasQueryItem(QStringLiteral("token"));
        access.queryToken =
            query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).toUtf8();
        access.host = webSocketHost(*socket);
        access.origin = socket->origin().toUtf8();
        const ApiAccess::Decision decision = ApiAccess::decide(access, m_token);
        if (!decision.allowed()) {
            WebSocketEvents::refuse(std::move(socket), decision.status == 401
                                                           ? QStringLiteral("access token needed")
                                                           : QStringLiteral("refused"));
            continue;
        }
        QString clientId = query.queryItemValue(QStringLiteral("client"), QUrl::FullyDecoded);
        // An id that was given is checked even when it is empty; leaving "client" out is allowed
        // and gets a made-up id below.
        if (query.hasQueryItem(QStringLiteral("client")) &&
            !ApiRequests::isValidClientId(clientId)) {
            WebSocketEvents::refuse(std::move(socket), QStringLiteral("bad client id"));
            continue;
        }
        if (clientId.isEmpty())
            clientId = newPanelId();
        m_events->add(std::move(socket), clientId);
    }
}
