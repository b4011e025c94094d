// qelvo-ctl's own share of its run time against qelvo-devsim on a pseudo-terminal paced at
// 57600 baud: "status" on a 16 x 16 matrix next to the time its connect reads take on the wire,
// and "route" next to those reads plus the writer's pause and one exchange. The wire times come
// from the simulator's traffic log of the same run; the counters are the ratios. The floor that
// the protocol allows, computed from the bytes and pauses alone, is what tools/measure_wire.sh
// compares with.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <optional>

namespace {

constexpr int PauseMs = 50;

struct Logged
{
    qint64 timeMs = 0;
    bool toDevice = false;
    QByteArray bytes;
};

QString binDir()
{
    const QString dir = qEnvironmentVariable("QELVO_BIN_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
}

// The log lines written after offset.
QList<Logged> readLog(const QString &path, qint64 offset)
{
    QList<Logged> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return lines;
    while (!file.atEnd()) {
        const QJsonObject record = QJsonDocument::fromJson(file.readLine()).object();
        if (record.isEmpty())
            continue;
        lines.append({record.value("t_ms").toInteger(), record.value("dir").toString() == "rx",
                      QByteArray::fromHex(record.value("hex").toString().toLatin1())});
    }
    return lines;
}

bool isMultiRoute(const QByteArray &bytes)
{
    return bytes.size() > 2 && uint8_t(bytes[0]) == 0x7B && uint8_t(bytes[2]) == 0x94;
}

struct Rig
{
    QTemporaryDir dir;
    QProcess devsim;
    QString tty;
    QString log;

    bool start()
    {
        tty = dir.filePath("tty");
        log = dir.filePath("devsim.jsonl");
        devsim.start(binDir() + "/qelvo-devsim",
                     {"--pty", tty, "--no-search", "--log", log, "--pace-baud", "57600"});
        return devsim.waitForStarted(5000) && devsim.waitForReadyRead(5000);
    }
    // Runs qelvo-ctl to its end and returns its wall time in milliseconds.
    std::optional<double> run(const QStringList &arguments)
    {
        QProcess ctl;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        ctl.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        ctl.start(binDir() + "/qelvo-ctl", QStringList{"--quiet", "--port", tty} + arguments);
        if (!ctl.waitForFinished(60000) || ctl.exitCode() != 0)
            return std::nullopt;
        return clock.nsecsElapsed() / 1e6;
    }
    ~Rig()
    {
        devsim.terminate();
        devsim.waitForFinished(3000);
    }
};

void BM_StatusAgainstWire(benchmark::State &state)
{
    Rig rig;
    if (!rig.start()) {
        state.SkipWithError("qelvo-devsim did not start");
        return;
    }
    double ctlMs = 0;
    double wireMs = 0;
    for (auto _ : state) {
        const qint64 offset = QFile(rig.log).size();
        const std::optional<double> elapsed = rig.run({"status"});
        const QList<Logged> lines = readLog(rig.log, offset);
        if (!elapsed || lines.isEmpty()) {
            state.SkipWithError("qelvo-ctl status failed");
            return;
        }
        // From the first request the device received to the last answer it sent.
        const double wire = double(lines.last().timeMs - lines.first().timeMs);
        state.SetIterationTime(*elapsed / 1000.0);
        ctlMs += *elapsed;
        wireMs += wire;
    }
    state.counters["ctl_ms"] = benchmark::Counter(ctlMs, benchmark::Counter::kAvgIterations);
    state.counters["wire_ms"] = benchmark::Counter(wireMs, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = ctlMs / wireMs;
}

void BM_RouteAgainstWire(benchmark::State &state)
{
    Rig rig;
    if (!rig.start()) {
        state.SkipWithError("qelvo-devsim did not start");
        return;
    }
    double ctlMs = 0;
    double floorMs = 0;
    int input = 1;
    for (auto _ : state) {
        const qint64 offset = QFile(rig.log).size();
        input = input % 16 + 1;
        const std::optional<double> elapsed = rig.run({"route", QString::number(input), "3"});
        const QList<Logged> lines = readLog(rig.log, offset);
        qsizetype request = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].toDevice && isMultiRoute(lines[i].bytes))
                request = i;
        }
        if (!elapsed || request <= 0 || request + 1 >= lines.size()) {
            state.SkipWithError("qelvo-ctl route failed");
            return;
        }
        // The connect reads on the wire, the pause after their last answer, one exchange.
        const double reads = double(lines[request - 1].timeMs - lines.first().timeMs);
        const double exchange = double(lines[request + 1].timeMs - lines[request].timeMs);
        state.SetIterationTime(*elapsed / 1000.0);
        ctlMs += *elapsed;
        floorMs += reads + PauseMs + exchange;
    }
    state.counters["ctl_ms"] = benchmark::Counter(ctlMs, benchmark::Counter::kAvgIterations);
    state.counters["floor_ms"] = benchmark::Counter(floorMs, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = ctlMs / floorMs;
}

} // namespace

BENCHMARK(BM_StatusAgainstWire)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteAgainstWire)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
