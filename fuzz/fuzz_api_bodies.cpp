// Fuzz target for the HTTP API's readers: any bytes as a route, name and lock body and as a path
// must be read or refused with a reason, and what is read must lie within the matrix: every
// port in range, each output once, a name no longer than a port holds.
#include "routing/port_names.h"
#include "server/api_requests.h"

#include <QSet>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void readRoutes(QByteArrayView data, int outputs, int inputs)
{
    QString error;
    const std::optional<ApiRequests::RouteRequest> request =
        ApiRequests::parseRoutes(data, outputs, inputs, &error);
    check(request.has_value() == error.isEmpty());
    if (!request)
        return;
    check(!request->routes.isEmpty());
    QSet<int> seen;
    for (const RoutePair &route : request->routes) {
        check(route.output >= 0 && route.output < outputs);
        check(route.input >= 0 && route.input < inputs);
        check(!seen.contains(route.output));
        seen.insert(route.output);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    readRoutes(bytes, 16, 16);
    readRoutes(bytes, 255, 72);

    QString error;
    const std::optional<QString> name = ApiRequests::parseName(bytes, &error);
    check(name.has_value() == error.isEmpty());
    check(!name || name->size() <= MaxPortNameLength);

    error.clear();
    const std::optional<ApiRequests::LockRequest> lock = ApiRequests::parseLock(bytes, &error);
    check(lock.has_value() == error.isEmpty());
    check(!lock || !(lock->locked && lock->force));

    const ApiRequests::Target target = ApiRequests::parsePath(QString::fromUtf8(bytes), 16, 8);
    check(target.endpoint.has_value() == target.error.isEmpty());
    if (target.endpoint == ApiRequests::Endpoint::InputName)
        check(target.port >= 0 && target.port < 8);
    if (target.endpoint == ApiRequests::Endpoint::OutputName ||
        target.endpoint == ApiRequests::Endpoint::Lock)
        check(target.port >= 0 && target.port < 16);
    return 0;
}
