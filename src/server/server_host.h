// The control server as a program hosts it: the service over the host's session and routing
// model, and the listeners of both protocols on the options' address. qelvo-ctl serve and
// qelvo-pc-tool --serve each build one; the host keeps the session connected.
#pragma once

#include "link/network_transport.h"
#include "server/control_service.h"
#include "server/http_api_server.h"
#include "server/router_server.h"
#include "server/server_options.h"

#include <QObject>
#include <memory>
#include <optional>

class DeviceSession;
class RoutingModel;

class ServerHost final : public QObject
{
    Q_OBJECT
public:
    ServerHost(DeviceSession &session, RoutingModel &routing, const ServerOptions &options,
               QObject *parent = nullptr);
    ~ServerHost() override;

    ControlService &service() { return m_service; }
    RouterServer &router() { return m_router; }
    // The HTTP API once start() has succeeded, else null.
    HttpApiServer *http() { return m_http.get(); }
    // The token that requests from beyond the loopback must carry (see AccessToken); set before
    // start(). Without one, only the loopback can use the HTTP API.
    void setAccessToken(const QByteArray &token) { m_token = token; }
    const ServerOptions &options() const { return m_options; }
    // The data folder the desk and qelvo-ctl share, set before start(): the API serves its
    // presets, and while the host listens it keeps there the file by which qelvo-ctl finds it
    // (ServerDiscovery). net: the session's network connection, when it reaches the device so.
    void setDataFolder(const QString &folder,
                       std::optional<NetworkConnectionSettings> net = std::nullopt);

    // Starts every listener; false with the message when one cannot listen (none is left open).
    bool start(QString *error);
    // "router panels on 127.0.0.1:9990"; the HTTP listener adds its own.
    QStringList listeningText() const;
    // One line: device present or not, the size, the clients.
    QString statusText() const;

signals:
    // For the host's standard error or log.
    void note(const QString &text);
    // The status text may have changed.
    void statusChanged();

private:
    // The HTTP API and its WebSocket events on options().httpPort, on the same service.
    bool startHttp(QString *error);
    // Writes the discovery file with the device connection the session has now.
    void publish();

    DeviceSession &m_session;
    RoutingModel &m_routing;
    ServerOptions m_options;
    ControlService m_service;
    RouterServer m_router;
    QByteArray m_token;
    std::unique_ptr<HttpApiServer> m_http;
    QString m_dataFolder;
    std::optional<NetworkConnectionSettings> m_net;
    bool m_published = false;
    bool m_publishFailed = false;
};
