// The control server's HTTP test clients.
#include "server/http_client.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

// A body that is empty, malformed or not an object at its top level gives an empty object, so
// error() then returns an empty string.
QJsonObject HttpReply::json() const
{
    return QJsonDocument::fromJson(body).object();
}

// One clock covers connecting and reading, so timeoutMs bounds the whole exchange. Status stays 0
// until the full header block has arrived; a body cut short after that is still returned with its
// status.
HttpReply httpRequest(quint16 port, const QByteArray &method, const QByteArray &path,
                      const QByteArray &body, const HeaderList &headers, int timeoutMs)
{
    // Driven by the event loop rather than blocking waits, so that a server in the same thread
    // goes on working meanwhile.
    HttpReply reply;
    QTcpSocket socket;
    QElapsedTimer clock;
    clock.start();
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    // A socket that falls back to unconnected was refused, which ends the wait before the time is
    // up.
    while (socket.state() != QAbstractSocket::ConnectedState && clock.elapsed() < timeoutMs &&
           socket.state() != QAbstractSocket::UnconnectedState)
        QTest::qWait(2);
    if (socket.state() != QAbstractSocket::ConnectedState)
        return reply;
    QByteArray text = method + ' ' + path + " HTTP/1.1\r\n";
    bool hasHost = false;
    for (const auto &header : headers) {
        // A Host header from the caller suppresses the default one below, so a test can send any
        // host it likes.
        hasHost = hasHost || header.first.toLower() == "host";
        text += header.first + ": " + header.second + "\r\n";
    }
    if (!hasHost)
        text += "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    // A POST or PUT without a body still states a length of 0.
    if (!body.isEmpty() || method == "POST" || method == "PUT")
        text +=
            "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\n";
    text += "Connection: close\r\n\r\n" + body;
    socket.write(text);

    QByteArray received;
    qsizetype headerEnd = -1;
    qsizetype length = -1;
    while (clock.elapsed() < timeoutMs) {
        QTest::qWait(2);
        received += socket.readAll();
        // The headers are parsed once, when the blank line first shows up. Lines split at the
        // newline keep their carriage return, which trimmed() removes.
        if (headerEnd < 0 && (headerEnd = received.indexOf("\r\n\r\n")) >= 0) {
            const QList<QByteArray> lines = received.left(headerEnd).split('\n');
            for (const QByteArray &line : lines) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
        }
        // With headerEnd at 100 and a length of 20 the answer is complete at 124 bytes. Without a
        // Content-Length, length stays -1 and reading goes on until the connection closes.
        if (headerEnd >= 0 && length >= 0 && received.size() >= headerEnd + 4 + length)
            break;
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
    }
    if (headerEnd < 0)
        return reply;
    const QList<QByteArray> statusWords = received.left(received.indexOf("\r\n")).split(' ');
    reply.status = statusWords.value(1).toInt();
    reply.headers = received.left(headerEnd);
    reply.body = received.mid(headerEnd + 4);
    return reply;
}

EventClient::EventClient() : m_socket(std::make_unique<QWebSocket>()) {}

EventClient::~EventClient()
{
    // The handlers write to members that are destroyed before m_socket. Disconnecting first keeps
    // abort() and the socket's destructor from calling them.
    m_socket->disconnect();
    m_socket->abort();
}

bool EventClient::open(quint16 port, const QByteArray &pathAndQuery, const HeaderList &headers,
                       int timeoutMs)
{
    // Connected before the socket opens, so an event sent right after the handshake is not lost.
    QObject::connect(m_socket.get(), &QWebSocket::textMessageReceived, m_socket.get(),
                     [this](const QString &text) {
                         m_events.append(QJsonDocument::fromJson(text.toUtf8()).object());
                     });
    QObject::connect(m_socket.get(), &QWebSocket::disconnected, m_socket.get(),
                     [this] { m_closed = true; });
    QNetworkRequest request(
        QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port) + QString::fromUtf8(pathAndQuery)));
    for (const auto &header : headers)
        request.setRawHeader(header.first, header.second);
    QSignalSpy connected(m_socket.get(), &QWebSocket::connected);
    m_socket->open(request);
    // wait() reports only a signal that arrives while it runs; the second test accepts one that
    // came earlier.
    return connected.wait(timeoutMs) || !connected.isEmpty();
}

QJsonObject EventClient::next(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Events still queued are handed out even after the close.
    while (m_events.isEmpty() && !m_closed && clock.elapsed() < timeoutMs)
        QTest::qWait(5);
    return m_events.isEmpty() ? QJsonObject() : m_events.takeFirst();
}

QJsonObject EventClient::waitFor(const QString &event, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        // Each round gets the time that is left, at least 1 ms. Events passed over are consumed,
        // so a later call cannot find them.
        const QJsonObject object = next(int(qMax<qint64>(1, timeoutMs - clock.elapsed())));
        if (object.value(QStringLiteral("event")).toString() == event)
            return object;
        if (object.isEmpty() && m_closed)
            break;
    }
    return {};
}

int EventClient::waitForClose(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!m_closed && clock.elapsed() < timeoutMs)
        QTest::qWait(5);
    return m_closed ? int(m_socket->closeCode()) : -1;
}
