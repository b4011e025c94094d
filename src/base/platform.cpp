// Linux and Windows versions of the calls that differ between them, termination signals included.
#include "base/platform.h"

#include "base/termination_signals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#ifdef Q_OS_WIN
#include <cstdio>
#include <io.h>
#include <windows.h>
#else
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Platform {

#ifdef Q_OS_WIN

// Windows has no SIGPIPE, so there is nothing to switch off.
void ignoreBrokenPipe() {}

bool standardErrorIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

QString serialAccessHint(const QString &)
{
    return {};
}

bool serialPortHeldByOther(const QString &)
{
    return true;
}

#else

void ignoreBrokenPipe()
{
    // This holds for the whole process, and programs it starts inherit the ignored signal.
    std::signal(SIGPIPE, SIG_IGN);
}

bool standardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) != 0;
}

QString serialAccessHint(const QString &portName)
{
    const QByteArray path = QFile::encodeName(portName);
    struct stat status
    {
    };
    // No hint for a path that cannot be examined, a port the user may already open, or a failure
    // other than refused permission. The order matters: errno has to be the value access() just
    // left.
    if (::stat(path.constData(), &status) != 0 || ::access(path.constData(), R_OK | W_OK) == 0 ||
        errno != EACCES)
        return {};
    const struct group *owner = ::getgrgid(status.st_gid);
    // A group id without an entry in the group database gives no name, so the usual one stands in.
    const QString group =
        owner ? QString::fromLocal8Bit(owner->gr_name) : QStringLiteral("dialout");
    // Both %1 marks take the group name in one call; $USER stays as it is for the user's shell to
    // fill in.
    return QStringLiteral("Add your user to the group \"%1\" (sudo usermod -aG %1 $USER) and log "
                          "in again.")
        .arg(group);
}

bool serialPortHeldByOther(const QString &portName)
{
    const QByteArray path = QFile::encodeName(portName);
    // With the access rights in order, a failed open is put down to another program without
    // searching for a lock file.
    if (::access(path.constData(), R_OK | W_OK) == 0)
        return true;
    // Only the last part of the path counts: "/dev/ttyUSB0" gives "LCK..ttyUSB0".
    const QString lockName = QStringLiteral("LCK..") + QFileInfo(portName).fileName();
    const QStringList folders = {
        QStringLiteral("/var/lock"),       QStringLiteral("/run/lock"),
        QStringLiteral("/etc/locks"),      QStringLiteral("/var/spool/locks"),
        QStringLiteral("/var/spool/uucp"), QDir::tempPath()};
    for (const QString &folder : folders) {
        QFile lock(folder + u'/' + lockName);
        if (!lock.open(QIODevice::ReadOnly))
            continue;
        bool isNumber = false;
        // The process id may be padded with blanks, so "      1234" reads as 1234; content that is
        // not a number leaves isNumber false and the next folder is tried.
        const qint64 pid = QString::fromLatin1(lock.readLine(32)).trimmed().toLongLong(&isNumber);
        // Signal 0 sends nothing and only tests whether the process exists; EPERM means it does
        // but belongs to another user. Zero and negative ids are excluded because kill() takes
        // them as process groups.
        if (isNumber && pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM))
            return true;
    }
    return false;
}

#endif

} // namespace Platform

#ifdef Q_OS_WIN

namespace {

std::function<void()> g_onSignal;

// Runs on a thread of its own that Windows starts for the console event.
BOOL WINAPI consoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    // Queued, so the callback runs in the application object's thread and not in this one; that
    // needs a running event loop.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { g_onSignal(); }, Qt::QueuedConnection);
    return TRUE;
}

} // namespace

bool handleTerminationSignals(std::function<void()> onSignal, QString *errorText)
{
    // Stored before the handler is registered, since an event may arrive right after that.
    g_onSignal = std::move(onSignal);
    if (!SetConsoleCtrlHandler(consoleEvent, TRUE)) {
        if (errorText)
            *errorText =
                QStringLiteral("cannot set up console event handling: %1").arg(GetLastError());
        return false;
    }
    return true;
}

#else

namespace {

// A self-pipe, since a signal handler may not touch Qt.
int g_signalPipe[2] = {-1, -1};

// Runs inside the signal handler, where write() is among the few calls allowed; the byte's value
// carries no meaning.
void writeSignalByte(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

bool handleTerminationSignals(std::function<void()> onSignal, QString *errorText)
{
    // Index 0 is read by the notifier, index 1 written by the handler. Close-on-exec keeps both
    // from programs started later.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) {
        if (errorText)
            *errorText = QStringLiteral("cannot set up signal handling: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // The application object must exist by now: it owns the notifier and its event loop serves it.
    auto *notifier =
        new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(),
                     [onSignal = std::move(onSignal)] {
                         char byte;
                         // One byte is taken per activation, so two signals in a row lead to two
                         // calls of onSignal.
                         [[maybe_unused]] const ssize_t count = ::read(g_signalPipe[0], &byte, 1);
                         onSignal();
                     });
    // The handler is installed last, when the socket pair it writes to is ready.
    struct sigaction action
    {
    };
    action.sa_handler = writeSignalByte;
    sigemptyset(&action.sa_mask);
    // Lets restartable system calls that a signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    return true;
}

#endif
