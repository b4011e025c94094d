#include "server/server_host.h"

ServerHost::ServerHost(DeviceSession &session, RoutingModel &routing, const ServerOptions &options,
                       QObject *parent)
    : QObject(parent), m_options(options), m_service(session, routing),
      m_router(m_service, m_options)
{
    connect(&m_router, &RouterServer::note, this, &ServerHost::note);
    connect(&m_router, &RouterServer::clientCountChanged, this, &ServerHost::statusChanged);
    connect(&m_service, &ControlService::connectionChanged, this, &ServerHost::statusChanged);
}

ServerHost::~ServerHost() = default;

bool ServerHost::start(QString *error)
{
    return m_router.listen(error) && startHttp(error);
}

bool ServerHost::startHttp(QString *)
{
    // The HTTP API joins here; until then only the router protocol is served.
    return true;
}

QStringList ServerHost::listeningText() const
{
    return {QStringLiteral("router panels on %1:%2")
                .arg(m_options.listenAddress.toString())
                .arg(m_router.port())};
}

QString ServerHost::statusText() const
{
    const QString device = m_service.devicePresent() ? QStringLiteral("device %1x%2")
                                                           .arg(m_service.outputCount())
                                                           .arg(m_service.inputCount())
                                                     : QStringLiteral("no device");
    return QStringLiteral("%1, %2 router panel(s)").arg(device).arg(m_router.clientCount());
}
