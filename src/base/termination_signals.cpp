// SIGTERM and SIGINT handling through a self-pipe, since a signal handler may not touch Qt.
#include "base/termination_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Carries a signal from the handler to the event loop over a socket pair: writeSignalByte() writes
// to element 1, and a notifier watching element 0 reads the byte and calls the caller's function.
// handleTerminationSignals() needs an existing application object, which owns the notifier.
int g_signalPipe[2] = {-1, -1};

void writeSignalByte(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

bool handleTerminationSignals(std::function<void()> onSignal, QString *errorText)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) {
        if (errorText)
            *errorText = QStringLiteral("cannot set up signal handling: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    auto *notifier =
        new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(),
                     [onSignal = std::move(onSignal)] {
                         char byte;
                         [[maybe_unused]] const ssize_t count = ::read(g_signalPipe[0], &byte, 1);
                         onSignal();
                     });
    struct sigaction action
    {
    };
    // Installed only after the socket pair and the notifier exist, so the handler never writes to
    // descriptor -1.
    action.sa_handler = writeSignalByte;
    sigemptyset(&action.sa_mask);
    // Lets system calls interrupted by the signal resume, where possible, instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    return true;
}
