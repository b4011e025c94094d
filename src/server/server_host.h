// The control server as a program hosts it: the service over the host's session and routing
// model, and the listeners of both protocols on the options' address. qelvo-ctl serve and
// qelvo-pc-tool --serve each build one; the host keeps the session connected.
#pragma once

#include "server/control_service.h"
#include "server/router_server.h"
#include "server/server_options.h"

#include <QObject>
#include <memory>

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
    const ServerOptions &options() const { return m_options; }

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

    ServerOptions m_options;
    ControlService m_service;
    RouterServer m_router;
};
