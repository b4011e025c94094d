// Click to wire through a real X server (run under Xvfb: tools/measure_click.sh): a mouse press
// injected with XTest travels through the server to the window, and the time runs until the
// whole switch frame has arrived on the far side of a pseudo-terminal. Measured on the whole main
// window and on the routing page alone, at 16 x 16 (the crosspoint grid, which switches on the
// press) and 255 x 255 ("Switch" in the port button view, which switches on the release), beside
// the reference in the same process: a trivial window that writes the same frame to the same kind
// of pseudo-terminal on the same mouse event.
#include "base/click_guard.h"
#include "base/settings.h"
#include "base/user_notifier.h"
#include "device/device_session.h"
#include "device/device_state.h"
#include "extender/extender_state.h"
#include "link/control_frame.h"
#include "link/device_link.h"
#include "link/matrix_commands.h"
#include "routing/port_name_store.h"
#include "routing/routing_model.h"
#include "routing/ui/crosspoint_grid_view.h"
#include "routing/ui/port_button_side_panel.h"
#include "routing/ui/routing_page.h"
#include "shell/connection_bar.h"
#include "shell/device_page.h"
#include "shell/main_window.h"
#include "wire_end.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <memory>

// libXtst without its development header: the two calls used here.
extern "C" int XTestFakeButtonEvent(Display *display, unsigned int button, int isPress,
                                    unsigned long delay);
extern "C" int XTestFakeMotionEvent(Display *display, int screen, int x, int y,
                                    unsigned long delay);

namespace {

void settle(int milliseconds)
{
    const int64_t until = steadyNs() + int64_t(milliseconds) * 1'000'000;
    while (steadyNs() < until)
        QApplication::processEvents(QEventLoop::AllEvents, 2);
}

// The bench's own connection to the X server, that plays the mouse.
class XMouse
{
public:
    XMouse() : m_display(XOpenDisplay(nullptr)) {}
    ~XMouse()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool isValid() const { return m_display != nullptr; }
    void moveTo(QPoint global)
    {
        XTestFakeMotionEvent(m_display, -1, global.x(), global.y(), 0);
        XSync(m_display, 0);
    }
    void button(bool press)
    {
        XTestFakeButtonEvent(m_display, 1, press ? 1 : 0, 0);
        XFlush(m_display);
    }

private:
    Display *m_display;
};

// The reference window: the frame goes straight into the pseudo-terminal on the mouse event.
class ReferenceWindow final : public QWidget
{
public:
    ReferenceWindow(int device, QByteArray frame, bool onRelease)
        : m_device(device), m_frame(std::move(frame)), m_onRelease(onRelease)
    {
    }

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        if (!m_onRelease)
            write();
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (m_onRelease)
            write();
    }

private:
    void write()
    {
        [[maybe_unused]] const ssize_t written =
            ::write(m_device, m_frame.constData(), size_t(m_frame.size()));
    }
    int m_device;
    QByteArray m_frame;
    bool m_onRelease;
};

// The program's main window with its device page, as the application wires it, on a link open
// on the pseudo-terminal.
class ProgramWindow
{
public:
    explicit ProgramWindow(int size)
        : m_settings(AppPaths{m_dir.path(), m_dir.path(), true}), m_names(m_model, m_settings),
          m_window(m_device, m_model, m_names)
    {
        m_device.setMatrixSize(size, size);
        m_device.largeMatrix = size > 8;
        m_settings.g_iMatrix_M = size;
        m_settings.g_iMatrix_N = size;
        m_window.setRequestSender(&m_session.link());
        m_window.setMainPageReady([this](DevicePage *page) {
            page->setConnectionBar(new ConnectionBar(m_session, m_extender));
        });
        m_window.create();
        m_window.show();
    }
    MainWindow &window() { return m_window; }
    RoutingModel &model() { return m_model; }
    DeviceLink &link() { return m_session.link(); }

private:
    QTemporaryDir m_dir;
    Settings m_settings;
    DeviceSession m_session;
    DeviceState &m_device = m_session.device();
    RoutingModel m_model;
    PortNameStore m_names;
    ExtenderState m_extender;
    MainWindow m_window;
};

// The page alone in a window of its own.
class PageWindow
{
public:
    explicit PageWindow(int size) : m_page(m_model, m_device)
    {
        m_device.setMatrixSize(size, size);
        m_device.largeMatrix = size > 8;
        m_page.setRequestSender(&m_link);
        m_page.resize(DevicePage::PageWidth, ControlPanel::MaxHeight + 20);
        m_page.show();
        m_model.build(size, size);
    }
    RoutingPage &page() { return m_page; }
    RoutingModel &model() { return m_model; }
    DeviceLink &link() { return m_link; }

private:
    DeviceState m_device;
    RoutingModel m_model;
    RoutingPage m_page;
    DeviceLink m_link;
};

enum Target { Reference = 0, RoutingPageAlone = 1, WholeMainWindow = 2 };

// One measured click: the press (for the grid) or the release (for "Switch") is timed, and the
// frame's arrival ends it. Before each, prepare() chooses the ports the click switches.
template <typename Prepare>
void measureClicks(benchmark::State &state, WireEnd &wire, QWidget *target, QPoint at,
                   bool onRelease, Prepare prepare)
{
    XMouse mouse;
    if (!mouse.isValid()) {
        state.SkipWithError("no X server (run under Xvfb: tools/measure_click.sh)");
        return;
    }
    target->window()->raise();
    target->window()->activateWindow();
    settle(300);
    mouse.moveTo(target->mapToGlobal(at));
    settle(50);
    int sent = wire.framesArrived();
    for (auto _ : state) {
        clickGuardInstance().release();
        prepare();
        settle(5);
        int64_t start = 0;
        if (onRelease) {
            mouse.button(true);
            settle(20);
            start = steadyNs();
            mouse.button(false);
        } else {
            start = steadyNs();
            mouse.button(true);
        }
        const int64_t deadline = start + 2'000'000'000;
        while (wire.framesArrived() <= sent && steadyNs() < deadline)
            QApplication::processEvents(QEventLoop::AllEvents);
        if (wire.framesArrived() <= sent) {
            state.SkipWithError("the frame did not arrive");
            break;
        }
        ++sent;
        state.SetIterationTime(double(wire.lastArrivalNs() - start) / 1e9);
        if (!onRelease)
            mouse.button(false);
        // The answer, the writer's pause and the repaints the click asked for.
        settle(70);
    }
}

void BM_XClickToWire(benchmark::State &state)
{
    const auto target = Target(state.range(0));
    const int size = int(state.range(1));
    const bool grid = size <= 16; // the view the size chooses
    const int output = size / 2;
    const bool largeMatrix = size > 8;
    const QByteArray frame = grid ? MatrixCommands::singleSwitch(3, output, largeMatrix).frame
                                  : ControlFrame::make(RoutingModel::MultiRouteCommand,
                                                       QByteArray(3 + output / 8, '\0'));
    WireEnd wire;
    wire.expect(int(frame.size()));

    if (target == Reference) {
        const int device = ::open(qPrintable(wire.devicePath()), O_RDWR | O_NOCTTY);
        termios raw{};
        ::tcgetattr(device, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(device, TCSANOW, &raw);
        ReferenceWindow window(device, frame, !grid);
        window.resize(DevicePage::PageWidth, 600);
        window.show();
        measureClicks(state, wire, &window, QPoint(500, 300), !grid, [] {});
        ::close(device);
        return;
    }

    std::unique_ptr<ProgramWindow> program;
    std::unique_ptr<PageWindow> alone;
    RoutingPage *page = nullptr;
    RoutingModel *model = nullptr;
    DeviceLink *link = nullptr;
    if (target == WholeMainWindow) {
        program = std::make_unique<ProgramWindow>(size);
        page = program->window().mainPage()->routingPage();
        model = &program->model();
        link = &program->link();
    } else {
        alone = std::make_unique<PageWindow>(size);
        page = &alone->page();
        model = &alone->model();
        link = &alone->link();
    }
    settle(200);
    link->setChosenPortName(wire.devicePath());
    if (!link->connectOrToggle()) {
        state.SkipWithError("the pseudo-terminal did not open");
        return;
    }
    if ((page->viewMode() == ViewMode::Grid) != grid) {
        state.SkipWithError("the size chose another view");
        return;
    }
    // The probe of the connect goes out first and is not a click's.
    settle(300);
    QWidget *widget = grid ? static_cast<QWidget *>(page->grid())
                           : static_cast<QWidget *>(page->controlPanel()->switchButton());
    const QPoint at = grid ? page->grid()->crosspointRect(output, 3).center()
                           : page->controlPanel()->switchButton()->rect().center();
    measureClicks(state, wire, widget, at, !grid, [&] {
        if (!grid) {
            model->click(model->inputIndex(3));
            model->click(model->outputIndex(output));
        }
    });
    link->disconnectAll();
}
BENCHMARK(BM_XClickToWire)
    ->ArgNames({"target", "size"})
    ->ArgsProduct({{Reference, RoutingPageAlone, WholeMainWindow}, {16, 255}})
    ->UseManualTime()
    ->Iterations(60)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// Boxes from the pages would wait for a click; the bench only counts them.
class SilentNotifier final : public UserNotifier
{
public:
    void notify(Severity, const QString &, const QString &) override {}
    bool ask(const QString &, const QString &) override { return false; }
};

} // namespace

int main(int argc, char **argv)
{
    // The X path is the point of this bench.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    SilentNotifier notifier;
    setUserNotifier(&notifier);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    setUserNotifier(nullptr);
    return 0;
}
