// Speed of the routing views on the offscreen platform up to the largest matrix (255 x 255):
// rebuilding the pages for a new matrix size, repainting after a route report, and a switch
// click until its frame is on the wire, beside the pseudo-terminal's own write time.
#include "base/click_guard.h"
#include "base/settings.h"
#include "base/user_notifier.h"
#include "device/connect_flow.h"
#include "device/device_session.h"
#include "device/device_state.h"
#include "extender/extender_state.h"
#include "extender/ui/extender_panel.h"
#include "link/control_frame.h"
#include "link/device_link.h"
#include "link/matrix_commands.h"
#include "routing/port_name_store.h"
#include "routing/routing_model.h"
#include "routing/ui/crosspoint_grid_view.h"
#include "routing/ui/port_button_side_panel.h"
#include "routing/ui/port_button_view.h"
#include "routing/ui/routing_page.h"
#include "shell/connection_bar.h"
#include "shell/device_page.h"
#include "shell/main_window.h"
#include "wire_end.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// What the user sees happen: posted deletions and the repaint of every exposed widget.
void processPendingWork()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

void BM_RoutingModelBuild(benchmark::State &state)
{
    const int size = int(state.range(0));
    RoutingModel model;
    for (auto _ : state) {
        model.build(size, size);
        benchmark::DoNotOptimize(model.ports().data());
    }
}
BENCHMARK(BM_RoutingModelBuild)->Arg(16)->Arg(144)->Arg(255)->Unit(benchmark::kMicrosecond);

// The routing page alone, as a shown window: a new matrix size reaches it through the model's
// rebuilt signal (grid or port buttons chosen, buttons laid out) and the first paint follows.
void BM_RoutingPageRebuild(benchmark::State &state)
{
    const int size = int(state.range(0));
    DeviceState device;
    RoutingModel model;
    RoutingPage page(model, device);
    page.resize(DevicePage::PageWidth, 420);
    page.show();
    processPendingWork();
    for (auto _ : state) {
        model.build(size, size);
        processPendingWork();
    }
}
BENCHMARK(BM_RoutingPageRebuild)->Arg(16)->Arg(144)->Arg(255)->Unit(benchmark::kMillisecond);

// The program's own objects, wired as main() wires them for the main window's rebuild: device
// state, model, port names, the (unconnected) device link, the connect flow and the extender
// controls that every new main page receives.
class ProgramWindow
{
public:
    ProgramWindow()
        : m_settings(AppPaths{m_dir.path(), m_dir.path(), true}), m_names(m_model, m_settings),
          m_window(m_device, m_model, m_names)
    {
        m_window.setRequestSender(&m_link);
        m_window.setMainPageReady([this](DevicePage *page) {
            page->setConnectionBar(new ConnectionBar(m_session, m_extender));
            page->setExtenderPanel(new ExtenderPanel(m_extender, m_link, &m_session.flow()));
        });
        m_window.create();
        m_window.show();
        processPendingWork();
    }

    // What the answer dispatch does when the device reports a new size.
    void rebuild(int outputs, int inputs)
    {
        m_device.setMatrixSize(outputs, inputs);
        m_settings.g_iMatrix_M = outputs;
        m_settings.g_iMatrix_N = inputs;
        m_settings.rebuildPortNameKeys();
        m_window.rebuildLayout();
        m_window.relayoutMainWindow();
        processPendingWork();
    }

    MainWindow &window() { return m_window; }
    RoutingModel &model() { return m_model; }

private:
    QTemporaryDir m_dir;
    Settings m_settings;
    DeviceSession m_session;
    DeviceState &m_device = m_session.device();
    RoutingModel m_model;
    PortNameStore m_names;
    DeviceLink &m_link = m_session.link();
    ExtenderState m_extender;
    MainWindow m_window;
};

void BM_MainWindowRebuild(benchmark::State &state)
{
    const int size = int(state.range(0));
    ProgramWindow program;
    for (auto _ : state)
        program.rebuild(size, size);
}
BENCHMARK(BM_MainWindowRebuild)->Arg(16)->Arg(144)->Arg(255)->Unit(benchmark::kMillisecond);

// The routing page on its own, shown at the main page's width with the port button view at its
// full 400-pixel height, for the repaint measurements.
class ShownRoutingPage
{
public:
    explicit ShownRoutingPage(int size) : m_page(m_model, m_device)
    {
        m_page.resize(DevicePage::PageWidth, ControlPanel::MaxHeight + 20);
        m_page.show();
        processPendingWork();
        m_model.build(size, size);
        processPendingWork();
    }

    RoutingModel &model() { return m_model; }
    ControlPanel &panel() { return *m_page.controlPanel(); }

private:
    DeviceState m_device;
    RoutingModel m_model;
    RoutingPage m_page;
};

// From a route report to the screen, as the program does it: the report marks the port button
// view for repainting and the event loop paints what the scroll area shows of it. The reported
// outputs are those of the first output row, scrolled into view, so the paint is real.
void BM_ReportRouteRepaint(benchmark::State &state)
{
    constexpr int Size = 255;
    ShownRoutingPage shown(Size);
    PortButtonView *view = shown.panel().view();
    const int columns = qMax(1, view->layout().columns);
    shown.panel().scrollArea()->verticalScrollBar()->setValue(view->layout().outputTop);
    processPendingWork();
    for (int output = 0; output < columns; ++output) {
        const QRect button = view->buttonRect(shown.model().outputIndex(output));
        if (!view->visibleRegion().contains(button)) {
            state.SkipWithError("a reported button is not in view");
            return;
        }
    }
    int output = 0;
    for (auto _ : state) {
        shown.model().reportRoute(output, (output * 7) % Size);
        QApplication::processEvents();
        output = (output + 1) % columns;
    }
}
BENCHMARK(BM_ReportRouteRepaint)->Unit(benchmark::kMicrosecond);

// The repaint of one output's button alone, scrolled into view: what a route report would cost
// if it repainted only its own port (the model's share is in BM_ReportRouteRepaint).
void BM_RepaintReportedButton(benchmark::State &state)
{
    constexpr int Size = 255;
    ShownRoutingPage shown(Size);
    PortButtonView *view = shown.panel().view();
    const int columns = qMax(1, view->layout().columns);
    shown.panel().scrollArea()->verticalScrollBar()->setValue(view->layout().outputTop);
    processPendingWork();
    int output = 0;
    for (auto _ : state) {
        view->repaint(view->buttonRect(shown.model().outputIndex(output)));
        output = (output + 1) % columns;
    }
}
BENCHMARK(BM_RepaintReportedButton)->Unit(benchmark::kMicrosecond);

// The reference: the same frame written straight into the device side of the pseudo-terminal,
// until the far side has read it whole.
void BM_PtyWriteReference(benchmark::State &state)
{
    WireEnd wire;
    const int device = ::open(qPrintable(wire.devicePath()), O_RDWR | O_NOCTTY);
    termios raw{};
    ::tcgetattr(device, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(device, TCSANOW, &raw);
    const QByteArray frame =
        ControlFrame::make(RoutingModel::MultiRouteCommand, QByteArray::fromHex("02000080"));
    wire.expect(int(frame.size()));
    int sent = 0;
    for (auto _ : state) {
        const int64_t start = steadyNs();
        [[maybe_unused]] const ssize_t written =
            ::write(device, frame.constData(), size_t(frame.size()));
        if (!wire.waitForFrames(++sent)) {
            state.SkipWithError("the frame did not arrive");
            break;
        }
        state.SetIterationTime(double(wire.lastArrivalNs() - start) / 1e9);
        // Read the answer away, as the program does.
        char answer[64];
        while (::read(device, answer, sizeof answer) == 0) {
        }
    }
    ::close(device);
}
BENCHMARK(BM_PtyWriteReference)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

// A click that switches, from the mouse release to the whole frame on the far side of the
// pseudo-terminal: a crosspoint of the grid (16 x 16) or "Switch" in the port button view with
// an input and one output chosen. Between clicks the link's pacing runs out untimed.
void BM_ClickToWire(benchmark::State &state)
{
    const int size = int(state.range(0));
    WireEnd wire;
    DeviceState device;
    RoutingModel model;
    RoutingPage page(model, device);
    DeviceLink link;
    page.setRequestSender(&link);
    page.resize(DevicePage::PageWidth, ControlPanel::MaxHeight + 20);
    page.show();
    model.build(size, size);
    processPendingWork();
    link.setChosenPortName(wire.devicePath());
    if (!link.connectOrToggle()) {
        state.SkipWithError("the pseudo-terminal did not open");
        return;
    }
    const bool grid = page.viewMode() == ViewMode::Grid;
    QWidget *target = grid ? static_cast<QWidget *>(page.grid())
                           : static_cast<QWidget *>(page.controlPanel()->switchButton());
    const int output = size / 2;
    const QPoint at = grid ? page.grid()->crosspointRect(output, 3).center()
                           : page.controlPanel()->switchButton()->rect().center();
    const QByteArray frame =
        grid
            ? MatrixCommands::singleSwitch(3, output, device.largeMatrix).frame
            : ControlFrame::make(RoutingModel::MultiRouteCommand, QByteArray(3 + output / 8, '\0'));
    wire.expect(int(frame.size()));
    int sent = 0;
    int64_t handlerTime = 0;
    for (auto _ : state) {
        clickGuardInstance().release();
        if (!grid) {
            model.click(model.inputIndex(3));
            model.click(model.outputIndex(output));
        }
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        // A button acts on its release; the press and its repaint come well before that.
        QApplication::sendEvent(target, &press);
        processPendingWork();
        const int64_t start = steadyNs();
        QApplication::sendEvent(target, &release);
        handlerTime += steadyNs() - start;
        if (!wire.waitForFrames(++sent)) {
            state.SkipWithError("the frame did not arrive");
            break;
        }
        state.SetIterationTime(double(wire.lastArrivalNs() - start) / 1e9);
        // The answer, the writer's pause and the repaints the click asked for.
        const int64_t settle = steadyNs() + 70'000'000;
        while (steadyNs() < settle)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // How long the click handler itself ran, the frame's share included.
    state.counters["handler_us"] = double(handlerTime) / 1e3 / double(qMax(sent, 1));
    link.disconnectAll();
}
BENCHMARK(BM_ClickToWire)
    ->Arg(16)
    ->Arg(32)
    ->Arg(144)
    ->Arg(255)
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);

// Boxes from the pages would wait for a click; the benchmark only counts them.
class SilentNotifier final : public UserNotifier
{
public:
    void notify(Severity, const QString &, const QString &) override {}
    bool ask(const QString &, const QString &) override { return false; }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
