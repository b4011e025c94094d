/*
 * Ties one control service to its two listeners, the router protocol and the HTTP API, and sums up
 * their state as text. The router server lives as long as the host, while the HTTP server is built
 * in start() and kept only if it can listen. Notes and client counts of both are passed on as the
 * host's own signals, so a program need only watch this object.
 */
#include "server/server_host.h"

#include "device/device_session.h"
#include "server/panel_files.h"

ServerHost::ServerHost(DeviceSession &session, RoutingModel &routing, const ServerOptions &options,
                       QObject *parent)
    : QObject(parent), m_session(session), m_routing(routing), m_options(options),
      m_service(session, routing), m_router(m_service, m_options)
{
    connect(&m_router, &RouterServer::note, this, &ServerHost::note);
    connect(&m_router, &RouterServer::clientCountChanged, this, &ServerHost::statusChanged);
    connect(&m_service, &ControlService::connectionChanged, this, &ServerHost::statusChanged);
}

// Members are destroyed in reverse order of declaration, so both listeners go before the service
// they were built on.
ServerHost::~ServerHost() = default;

bool ServerHost::start(QString *error)
{
    // The router listens first; if it fails, the HTTP server is not even built and the error is
    // the router's.
    return m_router.listen(error) && startHttp(error);
}

bool ServerHost::startHttp(QString *error)
{
    auto http = std::make_unique<HttpApiServer>(m_service, m_routing, m_session.boards(), m_options,
                                                m_token);
    auto panel = std::make_shared<PanelFiles>(PanelFiles::shippedChineseFile());
    // The lambda shares ownership of the panel, which therefore outlives this function for as long
    // as the page source is held.
    http->setPageSource([panel](const QUrl &url) { return panel->page(url); });
    if (!http->listen(error))
        return false;
    // Kept only once it listens: after a failure the local pointer destroys the server and http()
    // stays null.
    m_http = std::move(http);
    connect(m_http.get(), &HttpApiServer::note, this, &ServerHost::note);
    connect(m_http.get(), &HttpApiServer::clientCountChanged, this, &ServerHost::statusChanged);
    return true;
}

QStringList ServerHost::listeningText() const
{
    // The ports are asked of the listeners, since an option of 0 only means any free port.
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
    // Outputs come first: 16 outputs and 8 inputs read "device 16x8".
    const QString device = m_service.devicePresent() ? QStringLiteral("device %1x%2")
                                                           .arg(m_service.outputCount())
                                                           .arg(m_service.inputCount())
                                                     : QStringLiteral("no device");
    return QStringLiteral("%1, %2 router panel(s), %3 event stream(s)")
        .arg(device)
        .arg(m_router.clientCount())
        .arg(m_http ? m_http->eventClientCount() : 0);
}
