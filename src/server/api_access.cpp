// The access rule of the HTTP API.
#include "server/api_access.h"

#include "server/access_token.h"

#include <QHostAddress>
#include <QUrl>
#include <optional>

namespace ApiAccess {

namespace {

// The host and port of a Host header, lower-cased, the port left as written.
QByteArray hostWithoutPort(QByteArrayView host)
{
    // Gives the bare name or address for the loopback test. Trimming and lower-casing come first,
    // so " LocalHost:8080" comes out as "localhost".
    const QByteArray text = host.toByteArray().trimmed().toLower();
    // An IPv6 address has colons of its own, so its brackets mark where it ends: "[::1]:8080"
    // gives "::1". An unclosed bracket gives an empty name, which isLoopbackHost() does not take
    // for the loopback.
    if (text.startsWith('[')) {
        const qsizetype close = text.indexOf(']');
        return close < 0 ? QByteArray() : text.mid(1, close - 1);
    }
    const qsizetype colon = text.indexOf(':');
    return colon < 0 ? text : text.left(colon);
}

// The "host:port" an Origin names, in the form a Host header has it.
QByteArray originAuthority(QByteArrayView origin)
{
    const QUrl url(QString::fromLatin1(origin));
    // An Origin that names no host, such as "null", gives an empty result. hostAuthority() ends in
    // a port at least, so the two cannot be equal and decide() refuses the request.
    if (!url.isValid() || url.host().isEmpty())
        return {};
    QString host = url.host().toLower();
    // QUrl gives an IPv6 host without its brackets, while a Host header has them.
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    return (host + QLatin1Char(':') + QString::number(port)).toLatin1();
}

// A Host header in the same "host:port" form; the port is 80 when it has none.
QByteArray hostAuthority(QByteArrayView host)
{
    const QByteArray text = host.toByteArray().trimmed().toLower();
    const qsizetype close = text.lastIndexOf(']');
    const qsizetype colon = text.lastIndexOf(':');
    // Only a colon after the closing bracket starts a port. In "[::1]" the last colon comes before
    // the bracket, so ":80" is added; "[::1]:8080" is returned as it is.
    if (colon > close && colon >= 0)
        return text;
    return text + ":80";
}

std::optional<QByteArray> bearerToken(QByteArrayView authorization)
{
    const QByteArray text = authorization.toByteArray().trimmed();
    static const QByteArray scheme = QByteArrayLiteral("bearer ");
    // The scheme's case does not matter. The text is already trimmed, so "Bearer" with nothing
    // after it is shorter than the scheme with its space and counts as malformed.
    if (text.size() < scheme.size() || text.left(scheme.size()).toLower() != scheme)
        return std::nullopt;
    return text.mid(scheme.size()).trimmed();
}

} // namespace

bool isLoopbackHost(QByteArrayView host)
{
    const QByteArray name = hostWithoutPort(host);
    if (name == "localhost")
        return true;
    const QHostAddress address(QString::fromLatin1(name));
    return !address.isNull() && address.isLoopback();
}

Decision decide(const Request &request, QByteArrayView token)
{
    const Decision unauthorized{401, QStringLiteral("this request needs the server's access "
                                                    "token (Authorization: Bearer TOKEN)")};
    // Tested before the token, so that even the right token does not admit a page of another site.
    if (!request.origin.isEmpty() &&
        originAuthority(request.origin) != hostAuthority(request.host)) {
        return {403, QStringLiteral("requests from a page of another site are refused")};
    }

    const bool hasHeader = !request.authorization.isEmpty();
    if (hasHeader || request.hasQueryToken) {
        std::optional<QByteArray> given;
        if (hasHeader) {
            given = bearerToken(request.authorization);
            if (!given)
                return {401, QStringLiteral("the Authorization header must be \"Bearer TOKEN\"")};
        }
        if (request.hasQueryToken) {
            if (given && *given != request.queryToken)
                return {401, QStringLiteral("the request carries two different tokens")};
            given = request.queryToken;
        }
        // given is set here, by the header, the query or both; when both came they are equal, so
        // one comparison covers them.
        if (!AccessToken::matches(token, *given))
            return {401, QStringLiteral("the access token is wrong")};
        return {};
    }
    if (!request.peerIsLocal)
        return unauthorized;
    if (!isLoopbackHost(request.host)) {
        return {403, QStringLiteral("without the access token, a request must name the "
                                    "loopback (localhost or 127.0.0.1) as its host")};
    }
    return {};
}

} // namespace ApiAccess
