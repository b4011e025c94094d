// qelvo-ctl's way to a control server that runs on this machine for the same device connection:
// found by the file the server keeps in the data folder, and spoken to over HTTP, so that a verb
// does not open the device a second time and read it again.
#pragma once

#include "server/server_discovery.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

class VerbContext;

struct ServerAnswer
{
    bool reached = false; // false: no connection could be made (nothing was sent)
    int status = 0;
    QJsonObject body;
    QString error; // why there is no answer, for the user
};

namespace ServerClient {

// The running server whose device connection is the one this run would open (--port, --net, or
// the port last used); nothing when there is none.
std::optional<ServerDiscovery> find(VerbContext &context);

// One request with a JSON body, answered within timeoutMs. On the loopback no token is needed;
// elsewhere the token of the data folder goes with it (never printed).
ServerAnswer request(const ServerDiscovery &server, const QString &dataFolder,
                     const QByteArray &method, const QByteArray &path, const QByteArray &body,
                     int timeoutMs);

// A preset's path: /api/v1/presets/NAME with NAME percent-encoded, then suffix.
QByteArray presetPath(const QString &name, const QByteArray &suffix = {});

} // namespace ServerClient
