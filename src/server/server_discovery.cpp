/*
 * Turns the record of a running server into a small JSON file and back, and decides whether a file
 * found in the data folder still speaks for a live process. write() saves the fields its caller
 * has filled in. removeOwn() and findRunning() both read the file back through fromJson(), so a
 * damaged file counts as none, and then compare its process id with that of their own process.
 * netKey() and sameSerialPort() give one way of comparing device connections.
 */
#include "server/server_discovery.h"

#include "base/atomic_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#endif

namespace {

// Bounds what is read back: a longer file is cut off here, and a record cut short does not parse,
// so it counts as no entry.
constexpr qint64 MaxFileBytes = 4096;

bool processRuns(qint64 pid)
{
    // kill() takes zero and negative ids for process groups, so they must not reach it.
    if (pid <= 0)
        return false;
#ifdef Q_OS_UNIX
    // Signal 0 sends nothing and only checks that the process exists. EPERM means that it exists
    // but belongs to another user, so it counts as running.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#else
    return true; // the connection attempt tells a dead server from a running one
#endif
}

QString hostText(const QHostAddress &address)
{
    return address.isNull() ? QStringLiteral("*") : address.toString();
}

} // namespace

QString ServerDiscovery::pathIn(const QString &dataFolder)
{
    return dataFolder.isEmpty() ? QString() : QDir(dataFolder).filePath(QLatin1String(FileName));
}

QString ServerDiscovery::netKey(const NetworkConnectionSettings &settings)
{
    using Protocol = NetworkConnectionSettings::Protocol;
    using Role = NetworkConnectionSettings::PcRole;
    // Each form holds only the ports that matter to its mode. UDP with no device address, device
    // port 4000 and PC port 5000 gives "udp:*:4000:5000"; a TCP client leaves out the PC port, a
    // TCP server the device port.
    if (settings.protocol == Protocol::Udp)
        return QStringLiteral("udp:%1:%2:%3")
            .arg(hostText(settings.deviceAddress))
            .arg(settings.devicePort)
            .arg(settings.pcPort);
    if (settings.pcRole == Role::Client)
        return QStringLiteral("tcp-client:%1:%2")
            .arg(hostText(settings.deviceAddress))
            .arg(settings.devicePort);
    return QStringLiteral("tcp-server:%1:%2")
        .arg(hostText(settings.deviceAddress))
        .arg(settings.pcPort);
}

bool ServerDiscovery::sameSerialPort(const QString &a, const QString &b)
{
    // An empty name means no serial port, so two empty names must not count as the same port.
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b)
        return true;
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    // canonicalFilePath() follows symbolic links and is empty for a path that does not exist.
    // Without the check for empty, two different missing ports would compare equal.
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

QByteArray ServerDiscovery::toJson() const
{
    return QJsonDocument(QJsonObject{{QStringLiteral("pid"), pid},
                                     {QStringLiteral("port"), serialPort},
                                     {QStringLiteral("net"), net},
                                     {QStringLiteral("address"), address.toString()},
                                     {QStringLiteral("httpPort"), httpPort}})
        .toJson(QJsonDocument::Indented);
}

std::optional<ServerDiscovery> ServerDiscovery::fromJson(const QByteArray &content)
{
    const QJsonDocument document = QJsonDocument::fromJson(content);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    ServerDiscovery entry;
    // A missing or non-numeric value becomes -1, which the range checks below reject.
    const double pid = object.value(QStringLiteral("pid")).toDouble(-1);
    const double port = object.value(QStringLiteral("httpPort")).toDouble(-1);
    entry.address = QHostAddress(object.value(QStringLiteral("address")).toString());
    entry.serialPort = object.value(QStringLiteral("port")).toString();
    entry.net = object.value(QStringLiteral("net")).toString();
    // The casts there and back reject fractions: 8080.5 becomes 8080 and no longer matches. Port 0
    // fails too, since nobody can connect to it. The serial port and net may be missing and are
    // then empty.
    if (pid < 1 || pid != double(qint64(pid)) || port < 1 || port > 65535 ||
        port != double(int(port)) || entry.address.isNull())
        return std::nullopt;
    entry.pid = qint64(pid);
    entry.httpPort = quint16(port);
    return entry;
}

bool ServerDiscovery::write(const QString &dataFolder, QString *error) const
{
    const QString path = pathIn(dataFolder);
    if (path.isEmpty()) {
        *error = QStringLiteral("there is no data folder for the control server's file");
        return false;
    }
    if (!writeFileAtomically(path, toJson())) {
        *error = QStringLiteral("Cannot write %1; qelvo-ctl will not go through this server")
                     .arg(QDir::toNativeSeparators(path));
        return false;
    }
    // A new file is made owner-only; one left by an earlier server keeps its permissions, so
    // they are set again.
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        // A file whose permissions could not be narrowed is taken away again, so a false result
        // here leaves no record that others might read.
        QFile::remove(path);
        *error = QStringLiteral("Cannot make %1 readable by its owner only")
                     .arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

void ServerDiscovery::removeOwn(const QString &dataFolder)
{
    const QString path = pathIn(dataFolder);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    const std::optional<ServerDiscovery> entry = fromJson(file.read(MaxFileBytes));
    // Closed before the removal, because Windows does not delete a file that is still open.
    file.close();
    if (entry && entry->pid == QCoreApplication::applicationPid())
        QFile::remove(path);
}

std::optional<ServerDiscovery> ServerDiscovery::findRunning(const QString &dataFolder)
{
    QFile file(pathIn(dataFolder));
    if (dataFolder.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<ServerDiscovery> entry = fromJson(file.read(MaxFileBytes));
    // A record with this process's own id is no other server: it is either its own or a leftover
    // whose id the system has given out again.
    if (!entry || !processRuns(entry->pid) || entry->pid == QCoreApplication::applicationPid())
        return std::nullopt;
    return entry;
}
