/*
 * Parses the server's command line options one at a time and answers whether a peer may change
 * things. set() checks a value before storing it and words the message for a bad one. The peer
 * checks first bring the address to its plain IPv4 form where it has one, so that one rule fits
 * both kinds of socket.
 */
#include "server/server_options.h"

#include <QStringList>

namespace {

// IPv4 peers of a dual-stack socket come as ::ffff:a.b.c.d.
QHostAddress plain(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

bool parsePort(const QString &value, quint16 *port)
{
    bool ok = false;
    const uint number = value.toUInt(&ok);
    // The range is checked before narrowing: 65536 cast to 16 bits would become 0, which means any
    // free port.
    if (!ok || number > 65535)
        return false;
    *port = quint16(number);
    return true;
}

} // namespace

bool ServerOptions::set(const QString &option, const QString &value, QString *error)
{
    if (option == QLatin1String("router-port") || option == QLatin1String("http")) {
        quint16 *port = option == QLatin1String("http") ? &httpPort : &routerPort;
        if (!parsePort(value, port)) {
            *error =
                QStringLiteral("--%1 takes a port number (0-65535), not \"%2\"").arg(option, value);
            return false;
        }
        return true;
    }
    if (option == QLatin1String("listen")) {
        // Parsed into a local, so a bad value leaves the earlier address in place. Host names such
        // as "localhost" are refused, as nothing is looked up.
        QHostAddress address;
        if (!address.setAddress(value)) {
            *error = QStringLiteral("--listen takes an IP address, not \"%1\"").arg(value);
            return false;
        }
        listenAddress = address;
        return true;
    }
    if (option == QLatin1String("router-allow")) {
        for (const QString &network : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(network.trimmed());
            // parseSubnet() also takes text without a slash and infers the bits, "10.1" becoming a
            // 16-bit network. The slash is demanded so that the size of the network is always
            // spelled out.
            if (subnet.first.isNull() || !network.contains(QLatin1Char('/'))) {
                *error = QStringLiteral("--router-allow takes networks as ADDR/BITS "
                                        "(192.168.1.0/24), not \"%1\"")
                             .arg(network);
                return false;
            }
            routerAllow.append(subnet);
        }
        return true;
    }
    *error = QStringLiteral("no server option --%1").arg(option);
    return false;
}

bool ServerOptions::isLoopback(const QHostAddress &peer)
{
    return plain(peer).isLoopback();
}

bool ServerOptions::mayChange(const QHostAddress &peer) const
{
    if (isLoopback(peer))
        return true;
    // With no networks listed the loop finds nothing, and only the loopback may change things.
    const QHostAddress address = plain(peer);
    for (const auto &network : routerAllow) {
        if (address.isInSubnet(network))
            return true;
    }
    return false;
}
