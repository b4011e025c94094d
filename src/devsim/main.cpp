// qelvo-devsim: the simulated matrix switcher, extender pair and network module, served on
// pseudo-terminals, TCP and UDP until SIGTERM or SIGINT.
#include "base/termination_signals.h"
#include "devsim/devsim_options.h"
#include "devsim/front_panel_console.h"
#include "devsim/json_traffic_log.h"
#include "devsim/module_search_endpoint.h"
#include "devsim/network_endpoints.h"
#include "devsim/network_module_model.h"
#include "devsim/pty_link.h"
#include "devsim/simulated_device.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <memory>

using namespace Devsim;

namespace {

// Returns the exit status so that main() can report and leave in one statement; 1 marks a failed
// start, while unusable arguments give 2.
int fail(const QString &message)
{
    std::fprintf(stderr, "qelvo-devsim: %s\n", qPrintable(message));
    return 1;
}

// The module hands the tool the connection of the first transport, so that search, read and
// connect lead to this process.
void describeModuleLink(const DevsimOptions &options, quint16 tcpServerPort, quint16 udpPort,
                        NetworkModuleSettings *module)
{
    // The gateway is the module's address with its last part replaced by 1: a.b.c.d gives a.b.c.1.
    const QStringList octets = module->address.split(QLatin1Char('.'));
    module->gateway = QStringList{octets.mid(0, 3)}.join(QLatin1Char('.')) + QStringLiteral(".1");
    // The kinds are tried in a fixed order, TCP server, TCP client, UDP, whatever their order on
    // the command line. With none of them, or only pseudo-terminals, the work mode and ports keep
    // the values from the options.
    if (!options.tcpServers.isEmpty()) {
        module->workMode = 3;
        module->devicePort = tcpServerPort;
    } else if (!options.tcpClients.isEmpty()) {
        module->workMode = 1;
        // A client dials out, so the module reports the peer's host and port as given in the
        // options, not a port of this process.
        module->pcPort = options.tcpClients.first().port;
        module->pcAddress = options.tcpClients.first().host;
    } else if (!options.udpPorts.isEmpty()) {
        module->workMode = 0;
        module->devicePort = udpPort;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Writing to a connection whose peer has gone would otherwise end the process by signal; now
    // the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);

    DevsimOptions options;
    QString errorText;
    if (!parseDevsimOptions(app.arguments().mid(1), &options, &errorText)) {
        std::fprintf(stderr, "qelvo-devsim: %s\n\n%s", qPrintable(errorText),
                     qPrintable(devsimUsage()));
        return 2;
    }
    if (options.versionRequested) {
        std::printf("qelvo-devsim %s\n", QELVO_VERSION);
        return 0;
    }
    if (options.helpRequested) {
        std::printf("%s", qPrintable(devsimUsage()));
        return 0;
    }

    JsonTrafficLog log;
    if (!log.open(options.logPath, &errorText))
        return fail(errorText);
    // Quitting the event loop, rather than exiting, lets app.exec() return so that the teardown at
    // the end of main() runs.
    if (!handleTerminationSignals([] { QCoreApplication::quit(); }, &errorText))
        return fail(errorText);

    // Endpoints are bound before the module is described, so ports picked by the system are known.
    auto endpoints = std::make_unique<QObject>();
    QStringList descriptions;
    QList<PtyLink *> ptys;
    for (const QString &path : options.ptyPaths) {
        // The parent object owns each endpoint, so an early return also deletes those already
        // opened; the lists hold plain pointers for wiring them up later.
        auto *pty = new PtyLink(path, endpoints.get());
        if (!pty->open(&errorText))
            return fail(errorText);
        ptys.append(pty);
        descriptions.append(pty->description());
    }
    QList<TcpServerEndpoint *> servers;
    for (const HostPort &at : options.tcpServers) {
        auto *server = new TcpServerEndpoint(endpoints.get());
        if (!server->listen(QHostAddress(at.host), at.port, &errorText))
            return fail(errorText);
        servers.append(server);
        descriptions.append(server->description());
    }
    QList<UdpEndpoint *> udps;
    for (const HostPort &at : options.udpPorts) {
        auto *udp = new UdpEndpoint(endpoints.get());
        if (!udp->bind(QHostAddress(at.host), at.port, &errorText))
            return fail(errorText);
        udps.append(udp);
        descriptions.append(udp->description());
    }
    QList<TcpClientEndpoint *> clients;
    for (const HostPort &at : options.tcpClients) {
        // Only constructed here; start() waits until the linkOpened signal is connected to the
        // device, so no opened link goes unnoticed.
        auto *client = new TcpClientEndpoint(at.host, at.port, endpoints.get());
        clients.append(client);
        descriptions.append(client->description());
    }

    // Must run before the model is built from options.module. The 0 passed for a missing server or
    // UDP port is never used, because describeModuleLink() tests the matching option list first.
    describeModuleLink(options, servers.isEmpty() ? 0 : servers.first()->serverPort(),
                       udps.isEmpty() ? 0 : udps.first()->localPort(), &options.module);
    NetworkModuleModel module(options.module);
    SimulatedDevice device(options.matrix, &module, options.faults, &log);
    device.setPaceBaud(options.paceBaud);
    // These links are already open and are attached directly; the network endpoints announce
    // theirs through linkOpened.
    for (PtyLink *pty : ptys)
        device.attach(pty);
    for (TcpServerEndpoint *server : servers)
        QObject::connect(server, &TcpServerEndpoint::linkOpened, &device, &SimulatedDevice::attach);
    for (UdpEndpoint *udp : udps)
        QObject::connect(udp, &UdpEndpoint::linkOpened, &device, &SimulatedDevice::attach);
    for (TcpClientEndpoint *client : clients) {
        QObject::connect(client, &TcpClientEndpoint::linkOpened, &device, &SimulatedDevice::attach);
        client->start();
    }
    FrontPanelConsole console(&device);
    if (options.console && !console.start(&errorText))
        return fail(errorText);

    // Outputs come first: 8 outputs and 4 inputs read "matrix 8x4".
    QString summary = QStringLiteral("qelvo-devsim: matrix %1x%2 on %3")
                          .arg(options.matrix.outputs)
                          .arg(options.matrix.inputs)
                          .arg(descriptions.isEmpty() ? QStringLiteral("no transport")
                                                      : descriptions.join(QStringLiteral(", ")));
    std::unique_ptr<ModuleSearchEndpoint> search;
    if (options.search) {
        search = std::make_unique<ModuleSearchEndpoint>(&module, &log, options.faults);
        if (!options.moduleAnswerAddress.isEmpty())
            search->setAnswerAddress(QHostAddress(options.moduleAnswerAddress));
        // A failed bind ends the start only if the search is required; otherwise the message goes
        // to standard error and the device runs without the search.
        if (search->bind(QHostAddress(options.searchBind.host), options.searchBind.port,
                         &errorText)) {
            summary += QStringLiteral("; network module search on ") + search->description();
        } else if (options.searchRequired) {
            return fail(errorText);
        } else {
            std::fprintf(stderr, "qelvo-devsim: %s; running without it\n", qPrintable(errorText));
            search.reset();
        }
    }
    if (options.paceBaud > 0)
        summary += QStringLiteral("; paced at %1 baud").arg(options.paceBaud);
    // Printed once every requested endpoint has been set up, so a caller can wait for this line.
    // Without the flush it could sit in the buffer while standard output is a pipe.
    std::printf("%s\n", qPrintable(summary));
    std::fflush(stdout);

    const int result = app.exec();
    // The links and their sessions go before the device they talk to.
    search.reset();
    // The endpoints were declared before the device and would outlive it if left to the end of
    // scope, so they are deleted by hand while the device, module and log still exist.
    endpoints.reset();
    return result;
}
