// Entry point of the desktop program.
#include "shell/text_tables.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMainWindow>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void forwardSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT close the program exactly like closing its window.
void closeOnTerminationSignals(QApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        [[maybe_unused]] auto got = ::read(signalPipe[0], &byte, 1);
        QApplication::closeAllWindows();
        QApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(uiText("String_AppName"));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"port", "Serial port to connect to, e.g. /dev/ttyUSB0.", "NAME"});
    parser.process(app);

    closeOnTerminationSignals(app);

    QMainWindow window;
    window.setWindowTitle(uiText("String_AppName"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
