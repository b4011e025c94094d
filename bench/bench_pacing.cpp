// The writer's pace on a real serial line: from an answer's arrival to the next request's
// write should take the fixed 50 ms pause and hardly more. Runs against qelvo-devsim on a
// pseudo-terminal and reports the program's own share at the 50th and 99th percentile.
#include "link/control_frame.h"
#include "link/link_channel.h"
#include "link/serial_transport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int PauseMs = 50;

struct Timestamps
{
    std::mutex mutex;
    std::vector<double> gapsMs; // from the latest arrival to the following write
    Clock::time_point lastArrival{};
    bool answered = false;
    std::atomic<int> writes{0};
};

// Passes everything to the real serial transport and notes when bytes arrive and leave.
class TimedSerialTransport final : public Transport
{
public:
    TimedSerialTransport(const SerialLineSettings &settings, Timestamps &times)
        : m_port(settings), m_times(times)
    {
        connect(&m_port, &Transport::bytesReceived, this, [this](const QByteArray &bytes) {
            {
                const std::lock_guard lock(m_times.mutex);
                m_times.lastArrival = Clock::now();
                m_times.answered = true;
            }
            emit bytesReceived(bytes);
        });
        connect(&m_port, &Transport::lost, this, &Transport::lost);
    }
    bool open(QString *errorText) override { return m_port.open(errorText); }
    void close() override { m_port.close(); }
    bool isOpen() const override { return m_port.isOpen(); }
    bool write(const QByteArray &bytes) override
    {
        {
            const std::lock_guard lock(m_times.mutex);
            if (m_times.answered) {
                const std::chrono::duration<double, std::milli> gap =
                    Clock::now() - m_times.lastArrival;
                m_times.gapsMs.push_back(gap.count());
                m_times.answered = false;
            }
        }
        const bool written = m_port.write(bytes);
        ++m_times.writes;
        return written;
    }

private:
    SerialTransport m_port;
    Timestamps &m_times;
};

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size())));
    return values[index];
}

void BM_AnswerToNextWrite(benchmark::State &state)
{
    const int requests = int(state.range(0));
    QTemporaryDir dir;
    const QString pty = dir.path() + "/" + QFileInfo(dir.path()).fileName() + "-bench";
    QString devsimPath = qEnvironmentVariable("QELVO_BIN_DIR");
    if (devsimPath.isEmpty())
        devsimPath = QCoreApplication::applicationDirPath();
    QProcess devsim;
    devsim.start(devsimPath + "/qelvo-devsim", {"--pty", pty, "--no-search"});
    if (!devsim.waitForStarted(5000) || !devsim.waitForReadyRead(5000)) {
        state.SkipWithError("qelvo-devsim did not start");
        return;
    }

    for (auto _ : state) {
        Timestamps times;
        LinkChannel link(LinkChannel::Kind::Serial);
        SerialLineSettings settings;
        settings.portName = pty;
        QString error;
        if (!link.start([&] { return std::make_unique<TimedSerialTransport>(settings, times); },
                        &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        // The keep-alive, which the device echoes; any answer ends its wait.
        const QByteArray request = ControlFrame::make(0x12, QByteArray(1, '\0'));
        for (int i = 0; i < requests; ++i)
            link.pushThreadSafe(request, nullptr, 2000);
        // Wait without spinning, so the waiting itself does not disturb the link thread.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (times.writes.load() >= requests && link.queuedCount() == 0)
                loop.quit();
        });
        poll.start(20);
        loop.exec();
        link.stop();

        std::vector<double> overheads;
        {
            const std::lock_guard lock(times.mutex);
            for (double gap : times.gapsMs)
                overheads.push_back(gap - PauseMs);
        }
        state.counters["answers"] = double(overheads.size());
        state.counters["p50_added_ms"] = percentile(overheads, 0.50);
        state.counters["p99_added_ms"] = percentile(overheads, 0.99);
        state.counters["max_added_ms"] = percentile(overheads, 1.0);
    }
    devsim.terminate();
    devsim.waitForFinished(3000);
}

BENCHMARK(BM_AnswerToNextWrite)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
