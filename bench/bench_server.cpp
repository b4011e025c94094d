// The control server's cost against qelvo-devsim on a pseudo-terminal, in one process: a route
// request of a router panel next to the same request sent straight to the link (both timed from
// the request to the link's write, in the same run; the counters are the difference and the
// ratio), a device report reaching 64 panels and 64 WebSocket event streams, and the resident
// memory 64 idle panels add.
// Panels are plain POSIX sockets, so that their own memory does not count.
#include "base/settings.h"
#include "device/device_session.h"
#include "link/matrix_commands.h"
#include "routing/routing_model.h"
#include "server/server_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Longer than the writer's pause between requests, so that every request finds the link idle.
constexpr int IdleMs = 120;

QString binDir()
{
    // QELVO_BIN_DIR wins when it is set and not empty. The fallback, applicationDirPath(), needs a
    // QCoreApplication to exist, which main() creates before any benchmark runs.
    const QString dir = qEnvironmentVariable("QELVO_BIN_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
}

// Keeps the event loop turning instead of sleeping, because the Qt objects of the rig live on this
// thread and would stand still in a plain sleep. The limit of 5 ms on each pass brings the clock
// check back regularly; a slow handler can still stretch the wait beyond ms.
void runEventsFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The condition is tested before any event is processed and again after each pass, always ahead of
// the clock. A condition that already holds returns at once, and one met in the last pass still
// counts as success. The condition may have side effects: Panel::seen() reads its socket here.
bool runEventsUntil(const std::function<bool()> &done, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

// The second field of statm is the resident set in pages, so it is scaled by the page size: with
// 4096-byte pages, 2500 pages give 2500 * 4 = 10000 kB. A file that cannot be opened or parsed
// gives 0.
long residentKb()
{
    long pages = 0;
    long resident = 0;
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    std::fclose(statm);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A router panel as a bare socket.
struct Panel
{
    // Stays -1 until open() gets a socket, and the destructor closes whatever is there, so a panel
    // whose connect failed needs no cleanup by the caller.
    int fd = -1;
    // Everything read since the last clear(). It is kept across calls of seen(), so a text split
    // over two reads is still found.
    QByteArray received;

    bool open(quint16 port)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // This connect still blocks, which is no deadlock with a server on the same thread: the
        // kernel completes a loopback connection from the listen queue, before the server accepts
        // it. Only afterwards does the socket become non-blocking, which seen() relies on to
        // return when nothing more has come.
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            return false;
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        return true;
    }
    // Opens the HTTP API's event stream as a WebSocket: the handshake by hand, the frames read as
    // raw bytes (the server's frames are unmasked, so an event's text lies in them as it is).
    bool openEvents(quint16 port)
    {
        if (!open(port))
            return false;
        const QByteArray handshake =
            "GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
            "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
            "Sec-WebSocket-Version: 13\r\n\r\n";
        // Success means only that the whole request was handed to the socket. The server's reply
        // is not checked here; callers wait for the "ready" event, which lies behind the reply in
        // the received bytes.
        return ::write(fd, handshake.constData(), size_t(handshake.size())) == handshake.size();
    }
    // Reads what has come; true once text has arrived since the last clear().
    bool seen(const QByteArray &text)
    {
        char buffer[65536];
        for (;;) {
            // A result of 0 or less ends the reading, be it an empty non-blocking socket, a closed
            // peer or an error. The search then covers what has been gathered so far.
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            received.append(buffer, qsizetype(got));
        }
        return received.contains(text);
    }
    // Forgets only what seen() has already read. Bytes still waiting in the socket would turn up
    // after it, so callers drain with seen() first.
    void clear() { received.clear(); }
    ~Panel()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// One simulator, one link and one server, shared by all benchmarks here. The member order matters:
// host comes after session and routing, so it is destroyed before the two objects it was built on.
struct Rig
{
    QTemporaryDir dir;
    QProcess devsim;
    DeviceSession session;
    RoutingModel routing;
    std::unique_ptr<ServerHost> host;
    // When the first traffic line after arming was logged, on the rig's clock; -1 means armed and
    // nothing seen yet. It is atomic because the direct connection in start() runs the handler on
    // whichever thread emits the signal.
    std::atomic<qint64> wireAtNs{-1};
    QElapsedTimer clock;

    bool start()
    {
        const QString data = dir.filePath("data");
        QDir().mkpath(data);
        // Settings and data go into the temporary directory, before the session is configured from
        // them.
        settings().setPaths(AppPaths{dir.path(), data, true});
        const QString tty = dir.filePath("tty");
        devsim.start(binDir() + "/qelvo-devsim", {"--pty", tty, "--no-search"});
        if (!devsim.waitForStarted(5000) || !devsim.waitForReadyRead(5000))
            return false;
        session.configure(settings(), tty);
        routing.build(16, 16);
        DispatchTargets targets;
        targets.routing = &routing;
        session.setTargets(targets);
        ServerOptions options;
        // The panels never use these zeros as addresses: they ask router().port() and
        // http()->port() for the real numbers once the server has started.
        options.routerPort = 0;
        options.httpPort = 0;
        host = std::make_unique<ServerHost>(session, routing, options);
        QString error;
        if (!host->start(&error))
            return false;
        // Must run before the link opens, since the traffic handler reads this clock. All times of
        // the benchmarks come from it and can therefore be subtracted from each other.
        clock.start();
        // The first traffic line after a request is its write.
        QObject::connect(
            &session.link(), &DeviceLink::trafficLogged, &session.link(),
            [this](const QString &) {
                // Stores the time only while the value is still -1. If a line at 500 ns is
                // followed by one at 900 ns, the second finds 500 and leaves it. The expected
                // value is a fresh local each time because a failed exchange overwrites it.
                qint64 unset = -1;
                wireAtNs.compare_exchange_strong(unset, clock.nsecsElapsed());
            },
            Qt::DirectConnection);
        session.start();
        session.link().setChosenPortName(tty);
        if (!session.link().connectOrToggle())
            return false;
        session.flow().readAll();
        // An open port is not enough: the benchmarks need a server that already knows its device,
        // so this waits up to 15 s for the answers to the reads.
        return runEventsUntil([this] { return host->service().devicePresent(); }, 15000);
    }
    // Closes the link while the simulator still holds the other end, then gives the simulator 3 s
    // to exit. It also runs for a rig whose start() gave up halfway.
    ~Rig()
    {
        session.link().disconnectAll();
        devsim.terminate();
        devsim.waitForFinished(3000);
    }
};

// The first caller pays for the start. A failed start leaves a null pointer for good, so later
// benchmarks skip at once instead of waiting through the timeouts again.
Rig *sharedRig()
{
    static std::unique_ptr<Rig> rig = [] {
        auto made = std::make_unique<Rig>();
        return made->start() ? std::move(made) : nullptr;
    }();
    return rig.get();
}

void BM_RouteRequestToWire(benchmark::State &state)
{
    Rig *rig = sharedRig();
    if (!rig) {
        // SkipWithError() only marks the run as failed; the return is what leaves the function.
        state.SkipWithError("the simulator or the server did not start");
        return;
    }
    Panel panel;
    // Waiting for the end of the initial dump keeps the server's work on it out of the first
    // measurement.
    if (!panel.open(rig->host->router().port()) ||
        !runEventsUntil([&] { return panel.seen("END PRELUDE:"); })) {
        state.SkipWithError("no dump");
        return;
    }
    double directNs = 0;
    double serverNs = 0;
    int input = 0;
    // Times one request in nanoseconds, or gives -1 if nothing is logged within the default 5 s.
    // Arming comes after the idle wait, so traffic logged during that wait cannot pass for this
    // request's write.
    const auto timed = [&](const std::function<void()> &request) -> double {
        runEventsFor(IdleMs);
        rig->wireAtNs = -1;
        const qint64 start = rig->clock.nsecsElapsed();
        request();
        if (!runEventsUntil([&] { return rig->wireAtNs.load() >= 0; }))
            return -1;
        return double(rig->wireAtNs.load() - start);
    };
    for (auto _ : state) {
        // The input advances before each of the two requests, so neither repeats the input of the
        // one before: the first iteration sends 1 directly and 2 through the server, and 15 is
        // followed by 0. Both go to output 4.
        input = (input + 1) % 16;
        const double direct = timed([&] {
            sendRequest(rig->session.link(), MatrixCommands::multiRoutePairs({{input, 4}}));
        });
        input = (input + 1) % 16;
        const QByteArray block = "VIDEO OUTPUT ROUTING:\n4 " + QByteArray::number(input) + "\n\n";
        const double server = timed([&] {
            if (::write(panel.fd, block.constData(), size_t(block.size())) != block.size())
                state.SkipWithError("cannot write to the server");
        });
        if (direct < 0 || server < 0) {
            state.SkipWithError("a request never reached the wire");
            return;
        }
        directNs += direct;
        serverNs += server;
        // Only the server's path becomes the benchmark's time; the direct path shows up in the
        // counters alone.
        state.SetIterationTime(server / 1e9);
        // Called for its reading, not its result: it empties the socket of the server's replies so
        // that they do not pile up over the iterations.
        panel.seen("");
        panel.clear();
    }
    const double n = double(state.iterations());
    // Sums in nanoseconds become means in microseconds. Over 40 iterations, 4,000,000 ns direct
    // and 6,000,000 ns through the server give 100 and 150, so 50 added and a ratio of 1.5.
    state.counters["direct_us"] = directNs / n / 1000;
    state.counters["server_us"] = serverNs / n / 1000;
    state.counters["added_us"] = (serverNs - directNs) / n / 1000;
    state.counters["ratio"] = directNs > 0 ? serverNs / directNs : 0;
}
// Manual time keeps the two idle waits, 240 ms in each iteration, out of the result. The fixed
// count stops the library from raising the iterations to fill its minimum time.
BENCHMARK(BM_RouteRequestToWire)->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);

void BM_ReportToSixtyFourPanels(benchmark::State &state)
{
    Rig *rig = sharedRig();
    if (!rig) {
        state.SkipWithError("the simulator or the server did not start");
        return;
    }
    // The panels of the benchmark before have gone.
    runEventsUntil([rig] { return rig->host->router().clientCount() == 0; });
    std::vector<std::unique_ptr<Panel>> panels;
    for (int i = 0; i < 64; ++i) {
        panels.push_back(std::make_unique<Panel>());
        if (!panels.back()->open(rig->host->router().port())) {
            state.SkipWithError("cannot connect 64 panels");
            return;
        }
        // Gives the server a turn to accept after each connect, rather than letting all 64 wait in
        // the listen queue together.
        QCoreApplication::processEvents();
    }
    if (!runEventsUntil([&] {
            for (auto &panel : panels) {
                if (!panel->seen("END PRELUDE:"))
                    return false;
            }
            return true;
        })) {
        state.SkipWithError("no dump for every panel");
        return;
    }
    // Negative means no report since the last reset. Only the first report after it sets the start
    // of the measurement; later ones leave it alone.
    qint64 reportedAt = -1;
    QObject::connect(&rig->routing, &RoutingModel::routeReported, &rig->routing, [&](int, int) {
        if (reportedAt < 0)
            reportedAt = rig->clock.nsecsElapsed();
    });
    int input = 0;
    for (auto _ : state) {
        runEventsFor(IdleMs);
        for (auto &panel : panels) {
            // Drains, then clears, so that an update from an earlier iteration cannot satisfy this
            // one's search.
            panel->seen("");
            panel->clear();
        }
        input = (input + 1) % 16;
        reportedAt = -1;
        sendRequest(rig->session.link(), MatrixCommands::multiRoutePairs({{input, 7}}));
        // The newline after the number is part of the search: without it, input 1 would also match
        // a report of input 15.
        const QByteArray update = "VIDEO OUTPUT ROUTING:\n7 " + QByteArray::number(input) + "\n";
        const bool all = runEventsUntil([&] {
            // Without a report there is no start time to subtract, so text in the sockets alone
            // does not end the wait.
            if (reportedAt < 0)
                return false;
            for (auto &panel : panels) {
                if (!panel->seen(update))
                    return false;
            }
            return true;
        });
        if (!all) {
            state.SkipWithError("a panel missed the report");
            return;
        }
        // Ends when the last panel's text has been read, so the reading of the 64 sockets by this
        // loop is included.
        state.SetIterationTime(double(rig->clock.nsecsElapsed() - reportedAt) / 1e9);
    }
    QObject::disconnect(&rig->routing, &RoutingModel::routeReported, &rig->routing, nullptr);
}
BENCHMARK(BM_ReportToSixtyFourPanels)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMicrosecond);

// The same report reaching 64 WebSocket clients of the HTTP API as a route event.
void BM_ReportToSixtyFourEventStreams(benchmark::State &state)
{
    Rig *rig = sharedRig();
    // http() can be null, so it is tested before the port and the client counts are asked for.
    if (!rig || !rig->host->http()) {
        state.SkipWithError("the simulator or the server did not start");
        return;
    }
    runEventsUntil([rig] { return rig->host->http()->clientCount() == 0; });
    std::vector<std::unique_ptr<Panel>> streams;
    for (int i = 0; i < 64; ++i) {
        streams.push_back(std::make_unique<Panel>());
        if (!streams.back()->openEvents(rig->host->http()->port())) {
            state.SkipWithError("cannot open 64 event streams");
            return;
        }
        QCoreApplication::processEvents();
    }
    if (!runEventsUntil([&] {
            for (auto &stream : streams) {
                if (!stream->seen("\"event\":\"ready\""))
                    return false;
            }
            return true;
        })) {
        state.SkipWithError("no ready event for every stream");
        return;
    }
    qint64 reportedAt = -1;
    QObject::connect(&rig->routing, &RoutingModel::routeReported, &rig->routing, [&](int, int) {
        if (reportedAt < 0)
            reportedAt = rig->clock.nsecsElapsed();
    });
    int input = 0;
    for (auto _ : state) {
        runEventsFor(IdleMs);
        for (auto &stream : streams) {
            stream->seen("");
            stream->clear();
        }
        input = (input + 1) % 16;
        reportedAt = -1;
        // Sent straight to the link, so the route returns as a device report and reaches the
        // streams the same way as in the panel benchmark.
        sendRequest(rig->session.link(), MatrixCommands::multiRoutePairs({{input, 7}}));
        // Keys come sorted: "event", "input", "inputName", "output", ...
        const QByteArray event = "\"input\":" + QByteArray::number(input + 1) + ",\"inputName\"";
        // The event counts inputs from 1 while the request counts from 0: input 0 is awaited as 1.
        // The key that follows the number closes it off, so 1 does not match 16.
        const bool all = runEventsUntil([&] {
            if (reportedAt < 0)
                return false;
            for (auto &stream : streams) {
                if (!stream->seen(event))
                    return false;
            }
            return true;
        });
        if (!all) {
            state.SkipWithError("a stream missed the report");
            return;
        }
        state.SetIterationTime(double(rig->clock.nsecsElapsed() - reportedAt) / 1e9);
    }
    QObject::disconnect(&rig->routing, &RoutingModel::routeReported, &rig->routing, nullptr);
    // Read while the streams are still open; they close when the function returns.
    state.counters["streams"] = rig->host->http()->eventClientCount();
}
BENCHMARK(BM_ReportToSixtyFourEventStreams)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMicrosecond);

void BM_SixtyFourIdlePanelsMemory(benchmark::State &state)
{
    Rig *rig = sharedRig();
    if (!rig) {
        state.SkipWithError("the simulator or the server did not start");
        return;
    }
    runEventsUntil([rig] { return rig->host->router().clientCount() == 0; });
    for (auto _ : state) {
        // Lets the loop finish work left from clients that have just gone, so that it does not
        // fall between the two memory readings.
        runEventsFor(200);
        const long before = residentKb();
        std::vector<std::unique_ptr<Panel>> panels;
        for (int i = 0; i < 64; ++i) {
            panels.push_back(std::make_unique<Panel>());
            panels.back()->open(rig->host->router().port());
            QCoreApplication::processEvents();
        }
        runEventsUntil([&] {
            for (auto &panel : panels) {
                if (!panel->seen("END PRELUDE:"))
                    return false;
            }
            return true;
        });
        // The second reading is meant for idle panels, so the work that follows the dumps gets
        // half a second to settle.
        runEventsFor(500);
        state.counters["resident_added_kb"] = double(residentKb() - before);
        // Shows how many panels the server really held at the reading, since the results of open()
        // are not looked at here.
        state.counters["panels"] = rig->host->router().clientCount();
        // Closes the sockets, and the events after it let the server notice and drop its side.
        panels.clear();
        runEventsFor(200);
    }
}
// The result is the counter, not the time, which consists mostly of the fixed waits. One pass is
// enough, as a further one would overwrite the counters.
BENCHMARK(BM_SixtyFourIdlePanelsMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to exist before the benchmarks run: the event loop, the child process and the path
    // lookup in binDir() depend on it.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
