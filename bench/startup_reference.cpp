// The reference of the start-up, memory and click measurements (tools/measure_startup.sh,
// tools/measure_memory.sh, tools/measure_click.sh): the least a Qt Widgets program does that
// links the same Qt modules as the tool, draws with the same font and speaks to a device. It
// writes the probe line the tool sends first to the serial port given with --port, then shows a
// window with a line of text (in that order, as the tool does), and marks its first paint like
// the tool. With --click-frame HEX it writes those bytes to the port on every mouse press in the
// window, as the tool writes a switch request on a click.
#include "widgets/first_paint_mark.h"
#include "widgets/look.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSerialPort>
#include <QStringList>
#include <QTcpSocket>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

class ClickWindow final : public QWidget
{
public:
    ClickWindow(int port, QByteArray frame) : m_port(port), m_frame(std::move(frame)) {}

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (!m_frame.isEmpty() &&
            ::write(m_port, m_frame.constData(), size_t(m_frame.size())) != m_frame.size())
            std::perror("write");
        QWidget::mousePressEvent(event);
    }

private:
    int m_port;
    QByteArray m_frame;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const qsizetype option = arguments.indexOf(QStringLiteral("--port"));
    if (option < 0 || option + 1 >= arguments.size()) {
        std::fprintf(stderr, "usage: startup_reference --port DEVICE [--click-frame HEX]\n");
        return 2;
    }
    const qsizetype clickOption = arguments.indexOf(QStringLiteral("--click-frame"));
    const QByteArray clickFrame = clickOption >= 0 && clickOption + 1 < arguments.size()
                                      ? QByteArray::fromHex(arguments[clickOption + 1].toLatin1())
                                      : QByteArray();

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

    // The tool's other Qt modules are loaded as they are in the tool; these objects cost nothing.
    QSerialPort unusedSerial;
    QTcpSocket unusedSocket;

    ClickWindow window(port, clickFrame);
    window.setFont(UiLook::uiFont());
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Qelvo PC Tool reference"), &window));
    window.resize(1000, 600);
    FirstPaintMark::install(window);
    window.show();
    const int result = app.exec();
    ::close(port);
    return result;
}
