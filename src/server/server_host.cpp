#include "server/server_host.h"

#include "device/device_session.h"
#include "routing/preset_store.h"
#include "server/panel_files.h"
#include "server/server_discovery.h"

#include <QCoreApplication>

ServerHost::ServerHost(DeviceSession &session, RoutingModel &routing, const ServerOptions &options,
                       QObject *parent)
    : QObject(parent), m_session(session), m_routing(routing), m_options(options),
      m_service(session, routing), m_router(m_service, m_options)
{
    connect(&m_router, &RouterServer::note, this, &ServerHost::note);
    connect(&m_router, &RouterServer::clientCountChanged, this, &ServerHost::statusChanged);
    connect(&m_service, &ControlService::connectionChanged, this, &ServerHost::statusChanged);
}

ServerHost::~ServerHost()
{
    if (m_published)
        ServerDiscovery::removeOwn(m_dataFolder);
}

void ServerHost::setDataFolder(const QString &folder, std::optional<NetworkConnectionSettings> net)
{
    m_dataFolder = folder;
    m_net = std::move(net);
}

bool ServerHost::start(QString *error)
{
    if (!m_router.listen(error) || !startHttp(error))
        return false;
    if (!m_dataFolder.isEmpty()) {
        publish();
        // The serial port is known once the link is open, and may change with a reconnection.
        connect(&m_session.link(), &DeviceLink::linkStateChanged, this, [this](int, bool up) {
            if (up)
                publish();
        });
    }
    return true;
}

void ServerHost::publish()
{
    DeviceLink &link = m_session.link();
    ServerDiscovery entry;
    entry.pid = QCoreApplication::applicationPid();
    if (link.transportMode() == TransportMode::Uart)
        entry.serialPort = link.serialSettings().portName;
    else if (m_net)
        entry.net = ServerDiscovery::netKey(*m_net);
    entry.address = m_options.listenAddress;
    entry.httpPort = m_http->port();
    QString error;
    if (entry.write(m_dataFolder, &error)) {
        m_published = true;
    } else if (!m_publishFailed) {
        m_publishFailed = true;
        emit note(error);
    }
}

bool ServerHost::startHttp(QString *error)
{
    auto http = std::make_unique<HttpApiServer>(m_service, m_routing, m_session.boards(), m_options,
                                                m_token);
    if (!m_dataFolder.isEmpty())
        http->setPresetsFile(PresetStore::pathIn(m_dataFolder));
    auto panel = std::make_shared<PanelFiles>(PanelFiles::shippedChineseFile());
    http->setPageSource([panel](const QUrl &url) { return panel->page(url); });
    if (!http->listen(error))
        return false;
    m_http = std::move(http);
    connect(m_http.get(), &HttpApiServer::note, this, &ServerHost::note);
    connect(m_http.get(), &HttpApiServer::clientCountChanged, this, &ServerHost::statusChanged);
    return true;
}

QStringList ServerHost::listeningText() const
{
    QStringList lines{QStringLiteral("router panels on %1:%2")
                          .arg(m_options.listenAddress.toString())
                          .arg(m_router.port())};
    if (m_http) {
        lines.append(QStringLiteral("the HTTP API on http://%1:%2/api/v1/")
                         .arg(m_options.listenAddress.toString())
                         .arg(m_http->port()));
        lines.append(QStringLiteral("the web panel on http://%1:%2/")
                         .arg(m_options.listenAddress.toString())
                         .arg(m_http->port()));
    }
    return lines;
}

QString ServerHost::statusText() const
{
    const QString device = m_service.devicePresent() ? QStringLiteral("device %1x%2")
                                                           .arg(m_service.outputCount())
                                                           .arg(m_service.inputCount())
                                                     : QStringLiteral("no device");
    return QStringLiteral("%1, %2 router panel(s), %3 event stream(s)")
        .arg(device)
        .arg(m_router.clientCount())
        .arg(m_http ? m_http->eventClientCount() : 0);
}
