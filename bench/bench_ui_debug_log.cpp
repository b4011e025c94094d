// Cost of the debug window during the traffic of a 255 x 255 connect read: the traffic log fed
// with every frame's log line, with no window, with the window hidden and with it shown, side
// by side. The window shown must cost little next to the log alone.
#include "debug/traffic_log_model.h"
#include "debug/ui/debug_window.h"
#include "link/control_frame.h"
#include "link/traffic_log.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int Ports = 255;
// Frames arrive in bursts between passes of the event loop.
constexpr int LinesPerPass = 32;

// The log lines of one read of every port: a request and its answer for the route, type,
// format and timing of each output and each input.
QStringList readTraffic()
{
    QStringList lines;
    for (int side = 0; side < 2; ++side) {
        for (int port = 0; port < Ports; ++port) {
            for (const uint8_t code : {0x01, 0xB0, 0xB1, 0xB6}) {
                const QByteArray request =
                    ControlFrame::make(code, QByteArray(1, char(port)) + char(side ? 0xC0 : 0x80));
                const QByteArray answer = ControlFrame::make(
                    code, QByteArray(1, char(port)) + char(side ? 0xC0 : 0x80) + "\x07\x00\x3C");
                lines.append(trafficLogLine(request, LinkKind::Serial, TrafficDirection::Sent));
                lines.append(trafficLogLine(answer, LinkKind::Serial, TrafficDirection::Received));
            }
        }
    }
    return lines;
}

// range(0): 0 no window, 1 window hidden, 2 window shown.
void BM_TrafficLogDuringRead255(benchmark::State &state)
{
    const QStringList lines = readTraffic();
    TrafficLogModel log;
    DebugWindow window;
    if (state.range(0) > 0)
        window.setTrafficLog(&log);
    if (state.range(0) == 2)
        window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            log.append(lines.at(i));
            if (i % LinesPerPass == LinesPerPass - 1)
                QApplication::processEvents();
        }
        QApplication::processEvents();
        // The read is over when the window shows all of it.
        window.showPendingTraffic();
    }
    state.counters["lines"] = double(lines.size());
}
BENCHMARK(BM_TrafficLogDuringRead255)
    ->ArgName("window")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
