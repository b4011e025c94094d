/*
 * Lets a verb work through a control server that already runs, instead of opening the device a
 * second time. A caller first finds the server and goes on only if it serves the same connection
 * the command line or settings name. It then sends one blocking HTTP request per connection and
 * gets back a status and a JSON object, or an error text. No state is kept between calls.
 */
#include "ctl/server_client.h"

#include "base/settings.h"
#include "ctl/verb_context.h"
#include "server/access_token.h"
#include "server/server_options.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QUrl>

namespace ServerClient {

namespace {

// Stops the read loop in request(); a last read may still go a little beyond it.
constexpr qint64 MaxAnswerBytes = 16 * 1024 * 1024;

// The status and body of an answer read to its end; false when it is not HTTP.
bool parseAnswer(const QByteArray &raw, int *status, QByteArray *body)
{
    // The blank line ends the head; without it the answer was cut off or is not HTTP.
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (!raw.startsWith("HTTP/1.") || end < 0)
        return false;
    // "HTTP/1.1 200 OK" splits into three parts, and part 1 is 200. value() gives an empty array
    // when the part is missing, so the conversion fails instead of reading past the list.
    const QList<QByteArray> statusLine = raw.left(raw.indexOf("\r\n")).split(' ');
    bool number = false;
    *status = statusLine.value(1).toInt(&number);
    *body = raw.mid(end + 4);
    return number;
}

// The whole answer is in: its head and as many body bytes as Content-Length names.
bool complete(const QByteArray &raw)
{
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    // Lines keep their "\r" after this split; trimmed() removes it before the number is read.
    for (const QByteArray &line : raw.left(end).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 &&
            line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
            return raw.size() - (end + 4) >= line.mid(colon + 1).trimmed().toLongLong();
    }
    // Without a Content-Length the end cannot be known, so the caller reads until the server
    // closes or time runs out.
    return false;
}

} // namespace

std::optional<ServerDiscovery> find(VerbContext &context)
{
    const QString dataFolder = context.settings().paths().dataFolder;
    std::optional<ServerDiscovery> server = ServerDiscovery::findRunning(dataFolder);
    if (!server)
        return std::nullopt;
    // A net option decides alone: the serial port is not looked at, and text that does not parse
    // matches no server.
    if (!context.netOption().isEmpty()) {
        QString error;
        const std::optional<NetworkConnectionSettings> net =
            parseNetOption(context.netOption(), &error);
        if (net && !server->net.isEmpty() && server->net == ServerDiscovery::netKey(*net))
            return server;
        return std::nullopt;
    }
    Settings &settings = context.settings();
    // Without a port option the last port used stands in, as saved in the settings.
    const QString port = context.portOption().isEmpty() ? settings.text(settings.g_wcsCOMPort_Last)
                                                        : context.portOption();
    if (ServerDiscovery::sameSerialPort(port, server->serialPort))
        return server;
    return std::nullopt;
}

// Encoding the name keeps a space or slash from splitting the request line or path: "A/B 1"
// becomes "A%2FB%201". The suffix is added as it is.
QByteArray presetPath(const QString &name, const QByteArray &suffix)
{
    return "/api/v1/presets/" + QUrl::toPercentEncoding(name) + suffix;
}

ServerAnswer request(const ServerDiscovery &server, const QString &dataFolder,
                     const QByteArray &method, const QByteArray &path, const QByteArray &body,
                     int timeoutMs)
{
    ServerAnswer answer;
    // A server that listens on every address is reached on the loopback, where no token is due.
    const bool anyAddress = server.address == QHostAddress(QHostAddress::AnyIPv4) ||
                            server.address == QHostAddress(QHostAddress::AnyIPv6) ||
                            server.address == QHostAddress(QHostAddress::Any);
    const QHostAddress address =
        anyAddress ? QHostAddress(QHostAddress::LocalHost) : server.address;
    QByteArray token;
    // Only a server reached beyond the loopback needs the token, so a missing token file does not
    // matter for a local one.
    if (!ServerOptions::isLoopback(address)) {
        QFile file(QDir(dataFolder).filePath(QLatin1String(AccessToken::FileName)));
        if (file.open(QIODevice::ReadOnly))
            token = file.read(128).trimmed();
        if (!AccessToken::isWellFormed(token)) {
            answer.error = QStringLiteral("the control server's access token cannot be read");
            return answer;
        }
    }
    QTcpSocket socket;
    socket.connectToHost(address, server.httpPort);
    // Covers connecting and answering together. With 10000 ms, connecting may use up to 3000 and
    // the answer gets what is left.
    const QDeadlineTimer deadline(timeoutMs);
    if (!socket.waitForConnected(qMin(timeoutMs, 3000))) {
        answer.error =
            QStringLiteral("cannot reach the control server: %1").arg(socket.errorString());
        return answer;
    }
    // Stays true if the answer fails later, so a caller can tell a server that was not there from
    // one that may have acted on the request.
    answer.reached = true;
    // An IPv6 address needs brackets, or its colons would run into the one before the port.
    const QString hostName = address.protocol() == QAbstractSocket::IPv6Protocol
                                 ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                                 : address.toString();
    QByteArray head =
        method + ' ' + path + " HTTP/1.1\r\nHost: " + hostName.toLatin1() + ':' +
        QByteArray::number(server.httpPort) +
        "\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: " +
        QByteArray::number(body.size()) + "\r\n";
    if (!token.isEmpty())
        head += "Authorization: Bearer " + token + "\r\n";
    socket.write(head + "\r\n" + body);
    QByteArray raw;
    // Read up to the end of the body its Content-Length names: an answer that waited for the
    // device may leave the connection open.
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired() &&
           raw.size() < MaxAnswerBytes && !complete(raw)) {
        // At least 1 ms, because a negative time would mean waiting without limit.
        if (socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            raw += socket.readAll();
    }
    // Picks up bytes that arrived together with the close, after which the loop no longer runs.
    raw += socket.readAll();
    QByteArray content;
    if (!parseAnswer(raw, &answer.status, &content)) {
        answer.error = deadline.hasExpired()
                           ? QStringLiteral("the control server did not answer in time")
                           : QStringLiteral("the control server's answer is not HTTP");
        return answer;
    }
    // Content that is not a JSON object gives an empty object; the status is still valid.
    answer.body = QJsonDocument::fromJson(content).object();
    return answer;
}

} // namespace ServerClient
