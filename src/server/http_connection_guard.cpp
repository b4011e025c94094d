// Counting and bounding the HTTP server's connections before the HTTP server reads from them.
#include "server/http_connection_guard.h"

#include "server/http_limits.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

// Builds the whole answer by hand, because a refused connection may never have reached the HTTP
// server. Content-Length counts the bytes of the compact JSON: the reason "x" gives {"error":"x"}
// and a length of 13.
QByteArray refusalResponse(int status, const QString &reason)
{
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("error"), reason}})
                                .toJson(QJsonDocument::Compact);
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
           "\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

// One accepted connection. Its own readyRead slot is connected before the HTTP server's, so it
// sees every chunk first and can stop the connection before the HTTP server buffers it.
class HttpConnectionGuard::GuardedSocket final : public QTcpSocket
{
public:
    GuardedSocket(HttpConnectionGuard &guard, std::shared_ptr<int> open)
        : QTcpSocket(&guard), m_guard(&guard), m_open(std::move(open))
    {
        // Counted from construction on, so incomingConnection() compares a number that already
        // includes the new socket. The count is shared because the sockets are children of the
        // guard: those it still owns are deleted after its own members are gone, and their
        // destructors still decrement it.
        ++*m_open;
        // The HTTP server keeps a whole request in memory; the socket reads no further than
        // one bounded request ahead of it.
        setReadBufferSize(HttpLimits::MaxRequestBytes + 1);
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this] { onDeadline(); });
        connect(this, &QIODevice::readyRead, this, [this] { onReadyRead(); });
        m_window.start();
        m_deadline.start(HttpLimits::IdleTimeoutMs);
    }
    ~GuardedSocket() override { --*m_open; }

    void requestTaken()
    {
        // Zero also means "no request under way": the next chunk then starts the request deadline,
        // and a timeout closes the connection without an answer.
        m_requestBytes = 0;
        if (!m_webSocket && !m_refusing)
            m_deadline.start(HttpLimits::IdleTimeoutMs);
    }
    void becameWebSocket()
    {
        m_webSocket = true;
        m_deadline.stop();
    }
    bool refusing() const { return m_refusing; }

    void refuse(int status, const QString &reason)
    {
        if (m_refusing)
            return;
        // Set before anything is written, so a second refusal does nothing and requestTaken()
        // cannot replace the linger time with the idle one.
        m_refusing = true;
        // Nobody but this socket reads from now on: the HTTP server must not answer as well.
        disconnect(this, &QIODevice::readyRead, nullptr, nullptr);
        connect(this, &QIODevice::readyRead, this, [this] { dropInput(); });
        dropInput();
        write(refusalResponse(status, reason));
        // When this runs out, onDeadline() finds m_refusing set and closes the socket.
        m_deadline.start(HttpLimits::RefusalLingerMs);
        if (m_guard)
            emit m_guard->connectionRefused(reason);
    }

private:
    void dropInput()
    {
        // An open read transaction keeps the bytes already read in the buffer for a rollback.
        // Committing it releases them, so that skip() leaves nothing to fill the bounded buffer.
        if (isTransactionStarted())
            commitTransaction();
        skip(bytesAvailable());
    }

    void onReadyRead()
    {
        if (m_webSocket || m_refusing)
            return;
        const qint64 arrived = bytesAvailable();
        // The window is fixed, not sliding: the first chunk at least 1000 ms after its start opens
        // a new one with a count of zero.
        if (m_window.elapsed() >= 1000) {
            m_window.restart();
            m_windowBytes = 0;
        }
        m_windowBytes += arrived;
        // Only the first chunk of a request starts this deadline. Later chunks leave it running,
        // so a client that trickles single bytes gains no time.
        if (m_requestBytes == 0 && arrived > 0)
            m_deadline.start(HttpLimits::RequestDeadlineMs);
        m_requestBytes += arrived;
        if (m_windowBytes > HttpLimits::MaxBytesPerSecond) {
            refuse(429, QStringLiteral("the connection sent more than %1 bytes within a second")
                            .arg(HttpLimits::MaxBytesPerSecond));
        } else if (m_requestBytes > HttpLimits::MaxRequestBytes) {
            // The bound is 16384 + 65536 = 81920 bytes. The read buffer takes one byte more, so an
            // oversized request shows even if nothing has been read from the socket yet.
            refuse(413, QStringLiteral("the request is larger than %1 bytes: its body may hold "
                                       "at most %2 bytes")
                            .arg(HttpLimits::MaxRequestBytes)
                            .arg(HttpLimits::MaxBodyBytes));
        } else {
            // Runs after the HTTP server's slot: a request it could not parse leaves the socket
            // with no reader at all, which only a refusal ends.
            QTimer::singleShot(0, this, [this] {
                // The constructor's own readyRead slot counts as a connection too, so this holds
                // only after every slot was disconnected, this class's included.
                if (!m_webSocket && !m_refusing &&
                    !isSignalConnected(QMetaMethod::fromSignal(&QIODevice::readyRead)))
                    refuse(400, QStringLiteral("the request is not valid HTTP/1.1"));
            });
        }
    }

    void onDeadline()
    {
        if (m_webSocket)
            return;
        // Bytes counted but no request taken means one is stuck halfway. With the first byte at 0
        // s, the 408 goes out at 10 s and the timer set by refuse() closes the connection at 12 s.
        if (!m_refusing && m_requestBytes > 0) {
            refuse(408, QStringLiteral("the request was not complete within %1 s")
                            .arg(HttpLimits::RequestDeadlineMs / 1000));
            return;
        }
        // Idle, or done lingering after a refusal.
        abort();
        // Deferred, because this runs inside the timeout signal of m_deadline, a member of the
        // object being deleted.
        deleteLater();
    }

    QPointer<HttpConnectionGuard> m_guard;
    std::shared_ptr<int> m_open;
    QTimer m_deadline;
    QElapsedTimer m_window;
    qint64 m_windowBytes = 0;
    qint64 m_requestBytes = 0;
    bool m_webSocket = false;
    bool m_refusing = false;
};

HttpConnectionGuard::HttpConnectionGuard(QObject *parent)
    : QTcpServer(parent), m_open(std::make_shared<int>(0))
{
}

HttpConnectionGuard::~HttpConnectionGuard() = default;

void HttpConnectionGuard::incomingConnection(qintptr descriptor)
{
    auto *socket = new GuardedSocket(*this, m_open);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // With 64 connections open the new one makes 65 and is refused. It is never added as a pending
    // connection, so the HTTP server does not see it, yet it counts until its linger time ends.
    if (*m_open > HttpLimits::MaxClients) {
        socket->refuse(
            503,
            QStringLiteral("the server serves %1 clients already").arg(HttpLimits::MaxClients));
        return;
    }
    // Sockets delete themselves without telling the guard. Their QPointers turn null and are
    // cleared out here, so the list does not grow with every past connection.
    m_sockets.removeAll(nullptr);
    m_sockets.append(socket);
    addPendingConnection(socket);
}

void HttpConnectionGuard::requestTaken(QTcpSocket *socket)
{
    if (auto *guarded = dynamic_cast<GuardedSocket *>(socket))
        guarded->requestTaken();
}

void HttpConnectionGuard::becameWebSocket(const QHostAddress &peer, quint16 peerPort)
{
    m_sockets.removeAll(nullptr);
    for (GuardedSocket *socket : std::as_const(m_sockets)) {
        // Peer address and port together pick out one connection among those open on this
        // listener. Without a match nothing changes.
        if (socket->peerPort() == peerPort && socket->peerAddress() == peer) {
            socket->becameWebSocket();
            return;
        }
    }
}

void HttpConnectionGuard::refuse(QTcpSocket *socket, int status, const QString &reason)
{
    if (auto *guarded = dynamic_cast<GuardedSocket *>(socket))
        guarded->refuse(status, reason);
}
