// Speed of the routing views on the offscreen platform up to the largest matrix (255 x 255):
// rebuilding the pages for a new matrix size, and repainting after a route report.
#include "base/settings.h"
#include "base/user_notifier.h"
#include "device/connect_flow.h"
#include "device/device_state.h"
#include "extender/extender_state.h"
#include "extender/ui/extender_panel.h"
#include "link/device_link.h"
#include "routing/port_name_store.h"
#include "routing/routing_model.h"
#include "routing/ui/port_button_side_panel.h"
#include "routing/ui/port_button_view.h"
#include "routing/ui/routing_page.h"
#include "shell/device_page.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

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
          m_timers([](int) {}), m_flow(m_device, m_link, m_timers, &m_link),
          m_window(m_device, m_model, m_names)
    {
        m_window.setRequestSender(&m_link);
        m_window.setMainPageReady([this](DevicePage *page) {
            page->setExtenderPanel(new ExtenderPanel(m_extender, m_link, &m_flow, &m_link));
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
    DeviceState m_device;
    RoutingModel m_model;
    PortNameStore m_names;
    DeviceLink m_link;
    QtTimerDriver m_timers;
    ConnectFlow m_flow;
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
// view for repainting and the event loop paints what the scroll area shows of it.
void BM_ReportRouteRepaint(benchmark::State &state)
{
    constexpr int Size = 255;
    ShownRoutingPage shown(Size);
    int output = 0;
    for (auto _ : state) {
        shown.model().reportRoute(output, (output * 7) % Size);
        QApplication::processEvents();
        output = (output + 1) % Size;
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
