// Fuzz target for qelvo-ctl's routing snapshot reader: any file is a snapshot or refused with a
// message, and an accepted snapshot written again reads back the same.
#include "ctl/route_snapshot.h"

#include <QJsonDocument>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString error;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<RouteSnapshot> snapshot = RouteSnapshot::fromJson(bytes, &error);
    if (!snapshot) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    if (snapshot->routes.size() != snapshot->outputs)
        std::abort();
    for (int input : snapshot->routes) {
        if (input < -1 || input >= snapshot->inputs)
            std::abort();
    }
    const QByteArray written = QJsonDocument(snapshot->toJson()).toJson();
    const std::optional<RouteSnapshot> again = RouteSnapshot::fromJson(written, &error);
    if (!again || again->routes != snapshot->routes ||
        again->outputNames != snapshot->outputNames || again->inputNames != snapshot->inputNames)
        std::abort();
    return 0;
}
