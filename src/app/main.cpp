// Entry point of the desktop program: the command line, then the application and its event loop.
#include "app/application.h"
#include "app/screenshot_request.h"
#include "base/termination_signals.h"
#include "link/serial_ports.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

// Turns the command line into ApplicationOptions, then builds and runs the application. The exit
// code is 2 for a rejected option value or combination, 1 when the control server could not start,
// and otherwise what the event loop returns.
int main(int argc, char *argv[])
{
    // Declared before the application so that it is destroyed after it: widgets need a living
    // QApplication.
    QApplication qtApplication(argc, argv);

    QApplication::setApplicationVersion(QStringLiteral(QELVO_VERSION));
    // Lets the desktop match the window to the installed desktop entry and its icon.
    QApplication::setDesktopFileName(QStringLiteral("com.ostrelkit.QelvoPcTool"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Qelvo PC Tool " QELVO_VERSION ": controls a video matrix switcher, its "
                       "HDBaseT extender pairs and its network module."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({"port", "Serial port to connect to, e.g. /dev/ttyUSB0.", "NAME"});
    parser.addOption({"net",
                      "Connect over the network instead: udp:HOST:DEVICEPORT:PCPORT, "
                      "tcp-client:HOST:PORT or tcp-server:[HOST:]PCPORT; \"search\" connects to "
                      "the first network module the search finds.",
                      "SPEC"});
    parser.addOption({"serve", "Serve the matrix to router panels (Companion, show control) on "
                               "this program's connection."});
    parser.addOption(
        {"router-port", "With --serve: the router protocol's port (default 9990).", "P"});
    parser.addOption({"http", "With --serve: the HTTP API's port (default 8080).", "P"});
    parser.addOption({"listen",
                      "With --serve: the address to listen on (default 127.0.0.1, the loopback "
                      "only).",
                      "ADDR"});
    parser.addOption({"router-allow",
                      "With --serve: networks beyond this PC that may change routes, names and "
                      "locks, comma-separated (192.168.1.0/24).",
                      "ADDR/BITS"});
    parser.addOption(
        {"serve-honour-locks", "With --serve: a click on the desk honours the panels' locks."});
    addScreenshotOptions(parser);
    // Answers --help and --version, and rejects unknown options, by ending the process itself. The
    // version therefore has to be set before this call.
    parser.process(qtApplication);

    ApplicationOptions options;
    options.commandLinePort = parser.value("port");
    if (parser.isSet("port")) {
        QString error;
        if (!checkCommandLinePort(options.commandLinePort, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 2;
        }
    }
    // The word "search" is taken out before parsing, as it is no address: it sets searchNetwork
    // and leaves network empty. Other values go through parseNetOption, where an empty result
    // means the text was rejected.
    if (parser.value("net") == QLatin1String("search")) {
        options.searchNetwork = true;
    } else if (parser.isSet("net")) {
        QString error;
        options.network = parseNetOption(parser.value("net"), &error);
        if (!options.network) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 2;
        }
    }

    if (parser.isSet("serve")) {
        ServerOptions serve;
        for (const char *name : {"router-port", "http", "listen", "router-allow"}) {
            QString error;
            // Only options actually given are passed on, so the others keep the defaults of
            // ServerOptions. The first bad value ends the program.
            if (parser.isSet(name) && !serve.set(name, parser.value(name), &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 2;
            }
        }
        options.serve = serve;
        options.serveHonourLocks = parser.isSet("serve-honour-locks");
    } else {
        // Without --serve these options would have no effect, so they are refused rather than
        // ignored: "--http 8080" alone prints "--http works only with --serve" and returns 2.
        for (const char *name :
             {"router-port", "http", "listen", "router-allow", "serve-honour-locks"}) {
            if (parser.isSet(name)) {
                std::fprintf(stderr, "--%s works only with --serve\n", name);
                return 2;
            }
        }
    }

    // SIGTERM and SIGINT close the program like closing its window, without waiting for a click.
    Application *running = nullptr;
    // The handler captures the pointer by reference, so it can be installed before the application
    // exists and still sees each later change. While the pointer is null it only closes windows
    // and quits.
    handleTerminationSignals(
        [&running] {
            if (running) {
                running->endOnSignal();
                return;
            }
            QApplication::closeAllWindows();
            QApplication::quit();
        },
        nullptr);

    // Settings and texts are read only for a command line that will run.
    Application application;
    // Set only after the constructor has finished, so a signal cannot reach a half-built
    // application.
    running = &application;
    application.start(options);
    // hostServer has already printed the reason, so only the exit code is left to give.
    if (!application.serverFailure().isEmpty()) {
        // The handler stays installed while the locals are destroyed, so the pointer must be
        // cleared before the application goes.
        running = nullptr;
        return 1;
    }
    // Must follow start(), which creates the window that window() dereferences.
    scheduleScreenshot(application.window(), parser);
    const int exitCode = qtApplication.exec();
    running = nullptr;
    return exitCode;
}
