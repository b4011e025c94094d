// Where the control server listens and who beyond the loopback may change things: the options
// both hosts (qelvo-ctl serve, qelvo-pc-tool --serve) take, and the peer rule both protocols keep.
#pragma once

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>

struct ServerOptions
{
    static constexpr quint16 DefaultRouterPort = 9990;
    static constexpr quint16 DefaultHttpPort = 8080;

    quint16 routerPort = DefaultRouterPort; // 0 picks a free port
    quint16 httpPort = DefaultHttpPort;
    QHostAddress listenAddress = QHostAddress(QHostAddress::LocalHost);
    QList<QPair<QHostAddress, int>> routerAllow; // networks that may change routes

    // One option of the command line, by its name without dashes ("router-port", "http",
    // "listen", "router-allow"); false with the message for a bad value.
    bool set(const QString &option, const QString &value, QString *error);

    // A peer on this machine.
    static bool isLoopback(const QHostAddress &peer);
    // The peer may change routes, names and locks, and force locks: it is on the loopback or in
    // a --router-allow network. Everyone else only reads.
    bool mayChange(const QHostAddress &peer) const;
};
