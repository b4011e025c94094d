// What the control server's HTTP API takes in, read without side effects: the paths with their
// port numbers, the JSON bodies of routes, names and locks, and client ids. Each reader either
// returns what the request asks or says why it cannot, in words for the "error" of a 4xx answer.
// Ports are counted from 1 in paths and bodies and from 0 in what the readers return.
#pragma once

#include "server/control_service.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace ApiRequests {

inline constexpr char ApiPrefix[] = "/api/v1/";
inline constexpr char EventsPath[] = "/api/v1/events";
// The web panel's words (?lang=en or zh), served with its files as a page, without the token.
inline constexpr char TextsPath[] = "/api/v1/texts";

enum class Endpoint {
    State,      // GET /api/v1/state
    Routes,     // POST /api/v1/routes
    OutputName, // PUT /api/v1/names/outputs/N
    InputName,  // PUT /api/v1/names/inputs/N
    Lock,       // PUT /api/v1/locks/N
    Events,     // GET /api/v1/events, a WebSocket
};

struct Target
{
    std::optional<Endpoint> endpoint; // none: no such path (error says why)
    int port = -1;                    // the 0-based port of a names or locks path
    QString error;
    const char *method = nullptr; // the one method the endpoint takes
};

// The endpoint a path names, with its port checked against the matrix size.
Target parsePath(QStringView path, int outputs, int inputs);

struct RouteRequest
{
    QList<RoutePair> routes;
    WallRule wallRule = WallRule::Refuse;
};
// {"routes": [{"output": 5, "input": 3}, ...], "wall": "group"}; "wall" may be left out.
std::optional<RouteRequest> parseRoutes(QByteArrayView body, int outputs, int inputs,
                                        QString *error);

// {"name": "..."}: the new name, 1 to MaxPortNameLength characters.
std::optional<QString> parseName(QByteArrayView body, QString *error);

struct LockRequest
{
    bool locked = false;
    bool force = false; // end whoever's lock it is
};
// {"locked": true} locks, {"locked": false} unlocks one's own lock, and
// {"locked": false, "force": true} ends anyone's.
std::optional<LockRequest> parseLock(QByteArrayView body, QString *error);

// 1 to 64 letters, digits, '.', '_' and '-': what X-Client-Id and a panel's ?client= may be.
bool isValidClientId(QStringView id);

} // namespace ApiRequests
