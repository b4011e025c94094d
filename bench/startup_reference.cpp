// The reference of the start-up measurement (tools/measure_startup.sh): the least a Qt Widgets
// program does before it can speak to a device, its application object and a shown window, and
// then the probe line the tool sends first, written to the serial port given with --port.
#include <QApplication>
#include <QStringList>
#include <QWidget>
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const qsizetype option = arguments.indexOf(QStringLiteral("--port"));
    if (option < 0 || option + 1 >= arguments.size()) {
        std::fprintf(stderr, "usage: startup_reference --port DEVICE\n");
        return 2;
    }
    QWidget window;
    window.resize(1000, 600);
    window.show();

    const int port = ::open(qPrintable(arguments[option + 1]), O_RDWR | O_NOCTTY);
    if (port < 0) {
        std::perror("open");
        return 1;
    }
    termios line{};
    ::tcgetattr(port, &line);
    ::cfmakeraw(&line);
    ::tcsetattr(port, TCSANOW, &line);
    static const char Probe[] = "GET TX SYSTEM-INFO\r";
    if (::write(port, Probe, sizeof Probe - 1) != ssize_t(sizeof Probe - 1))
        std::perror("write");
    const int result = app.exec();
    ::close(port);
    return result;
}
