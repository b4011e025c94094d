// The file by which qelvo-ctl finds a control server on this machine: which device connection
// the server holds (its serial port or network setting) and where its HTTP API listens. The host
// writes it, owner-only, into the data folder once it listens and removes it when it stops; the
// process id in it tells a file of a server that died from one of a running server.
#pragma once

#include "link/network_transport.h"

#include <QHostAddress>
#include <QString>
#include <optional>

struct ServerDiscovery
{
    // The file in the data folder.
    static constexpr char FileName[] = "control_server.json";

    qint64 pid = 0;
    QString serialPort;   // the device's serial port; empty when the server uses none
    QString net;          // the network setting as netKey() writes it; empty when none
    QHostAddress address; // where the HTTP API listens
    quint16 httpPort = 0;

    static QString pathIn(const QString &dataFolder);

    // "udp:HOST:DEVICEPORT:PCPORT", "tcp-client:HOST:PORT", "tcp-server:HOST:PCPORT" (HOST "*" for
    // any module): one text for equal settings, however the option was written.
    static QString netKey(const NetworkConnectionSettings &settings);
    // The same serial port: the names, or the files they lead to, are the same.
    static bool sameSerialPort(const QString &a, const QString &b);

    // Writes the file for this process (owner-only, atomically). False with the message.
    bool write(const QString &dataFolder, QString *error) const;
    // Removes the file if it is this process's own, so that a second server's stays.
    static void removeOwn(const QString &dataFolder);
    // The file's server when it names a process that still runs; nothing for no file, a damaged
    // one or one left behind by a process that ended.
    static std::optional<ServerDiscovery> findRunning(const QString &dataFolder);

    // The file's content and its reading (nothing for anything that is not such a file).
    QByteArray toJson() const;
    static std::optional<ServerDiscovery> fromJson(const QByteArray &content);
};
