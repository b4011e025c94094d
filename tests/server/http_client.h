// Test clients of the control server's HTTP side: one HTTP/1.1 request on a socket of its own,
// with the headers the test chooses, and a WebSocket that collects the events it is sent.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QWebSocket>
#include <memory>

struct HttpReply
{
    int status = 0; // 0: no answer (the connection closed or timed out)
    QByteArray headers;
    QByteArray body;

    QJsonObject json() const;
    QString error() const { return json().value(QStringLiteral("error")).toString(); }
};

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// Sends one request with "Host: 127.0.0.1:PORT" (unless headers name another) and
// "Connection: close", and reads the answer to the end.
HttpReply httpRequest(quint16 port, const QByteArray &method, const QByteArray &path,
                      const QByteArray &body = {}, const HeaderList &headers = {},
                      int timeoutMs = 10000);

class EventClient
{
public:
    EventClient();
    ~EventClient();
    // Opens ws://127.0.0.1:PORT + pathAndQuery, with the headers; true once open.
    bool open(quint16 port, const QByteArray &pathAndQuery, const HeaderList &headers = {},
              int timeoutMs = 5000);
    // The next event, or an empty object after the time.
    QJsonObject next(int timeoutMs = 8000);
    // The next event named so (others skipped); an empty object after the time.
    QJsonObject waitFor(const QString &event, int timeoutMs = 8000);
    // Waits for the server to close; its close code then, or -1.
    int waitForClose(int timeoutMs = 5000);
    QWebSocket &socket() { return *m_socket; }

private:
    std::unique_ptr<QWebSocket> m_socket;
    QList<QJsonObject> m_events;
    bool m_closed = false;
};
