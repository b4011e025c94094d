// Throughput of the frame extractor on a mixed stream of frames and extender answer lines, fed
// in serial-port-sized and socket-sized reads, and on frames or lines alone.
#include "link/control_frame.h"
#include "link/frame_extractor.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

QByteArray stream(int linesPerFour)
{
    QRandomGenerator random(42);
    const QByteArray lines[] = {"GET TX CPU-TEMP 45\r", "GET RX CABLE-LENGTH 30\r",
                                "GET TX LINK-STATUS 1\r"};
    QByteArray stream;
    while (stream.size() < (1 << 20)) {
        if (random.bounded(4) < linesPerFour) {
            stream += lines[random.bounded(3)];
            continue;
        }
        QByteArray payload(random.bounded(0, 64), Qt::Uninitialized);
        for (char &byte : payload)
            byte = static_cast<char>(random.bounded(256));
        stream += ControlFrame::make(static_cast<uint8_t>(random.bounded(256)), payload);
    }
    return stream;
}

// range(0): read size; range(1): how many of every four messages are answer lines.
void extract(benchmark::State &state)
{
    const QByteArray stream = ::stream(static_cast<int>(state.range(1)));
    const int readSize = static_cast<int>(state.range(0));
    FrameExtractor extractor;
    int64_t messages = 0;
    for (auto _ : state) {
        for (qsizetype done = 0; done < stream.size(); done += readSize) {
            const int count = static_cast<int>(qMin<qsizetype>(readSize, stream.size() - done));
            messages += extractor.extract(stream.constData() + done, count,
                                          [](const char *data, int length) {
                                              benchmark::DoNotOptimize(data);
                                              benchmark::DoNotOptimize(length);
                                          });
        }
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
    state.counters["messages"] =
        benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(extract)
    ->ArgNames({"read", "linesPerFour"})
    ->Args({64, 1})
    ->Args({4096, 1})
    ->Args({4096, 0})
    ->Args({4096, 4});

BENCHMARK_MAIN();
