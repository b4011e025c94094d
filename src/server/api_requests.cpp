// Reading the HTTP API's paths and JSON bodies.
#include "server/api_requests.h"

#include "routing/port_names.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>

namespace ApiRequests {

namespace {

constexpr qsizetype MaxClientIdLength = 64;

QString sideWords(bool input)
{
    return input ? QStringLiteral("inputs") : QStringLiteral("outputs");
}

// The object of a body, or why the body is not one.
std::optional<QJsonObject> bodyObject(QByteArrayView body, QString *error)
{
    // The readers share one contract: on failure they write error and return nothing, on success
    // they leave error alone. The callers can therefore pass a failure on without adding to it. An
    // empty body is a parse error too.
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("the body is not JSON: %1 at offset %2")
                     .arg(parseError.errorString())
                     .arg(parseError.offset);
        return std::nullopt;
    }
    // Valid JSON may still be a list at its top level, which has no fields to read.
    if (!document.isObject()) {
        *error = QStringLiteral("the body must be a JSON object");
        return std::nullopt;
    }
    return document.object();
}

// Refuses a field the request does not know, so that a misspelt one is not silently ignored.
bool onlyKnownFields(const QJsonObject &object, std::initializer_list<const char *> known,
                     const QString &where, QString *error)
{
    // The first unknown field ends the search and is the one named in the error. where is empty
    // for the outer object and " in route 2" for a pair in a list.
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool found = false;
        for (const char *name : known)
            found = found || it.key() == QLatin1String(name);
        if (!found) {
            *error = QStringLiteral("unknown field \"%1\"%2").arg(it.key(), where);
            return false;
        }
    }
    return true;
}

// A port number counted from 1, within count; returned counted from 0.
std::optional<int> portNumber(const QJsonValue &value, const QString &field, int count,
                              const QString &where, QString *error)
{
    // Undefined means that the field is absent. A JSON null is present, so it gets the
    // whole-number message below instead.
    if (value.isUndefined()) {
        *error = QStringLiteral("\"%1\" is missing%2").arg(field, where);
        return std::nullopt;
    }
    const double number = value.toDouble(-1);
    if (!value.isDouble() || std::floor(number) != number) {
        *error = QStringLiteral("\"%1\" must be a whole number%2").arg(field, where);
        return std::nullopt;
    }
    // The range is tested while the number is still a double, because converting one such as 1e20
    // to int is undefined. With a count of 8, the number 8 returns 7 and 9 is refused.
    if (number < 1 || number > count) {
        *error = QStringLiteral("there is no %1 %2%3: the matrix has %4 %1s")
                     .arg(field)
                     .arg(number, 0, 'f', 0)
                     .arg(where)
                     .arg(count);
        return std::nullopt;
    }
    return int(number) - 1;
}

// "7" of a path: digits only, counted from 1, within count.
std::optional<int> pathPort(QStringView text, bool input, int count, QString *error)
{
    // Four digits at most keep toInt() far from overflow. Checking each character refuses "+7" and
    // " 7", which toInt() alone would accept. Leading zeros do no harm: "007" is port 6 counted
    // from 0.
    bool digits = !text.isEmpty() && text.size() <= 4;
    for (const QChar c : text)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const int number = digits ? text.toInt() : 0;
    // Text that is no number and a number out of range get the same message. It quotes only the
    // first 16 characters, so a long path does not make a long error.
    if (!digits || number < 1 || number > count) {
        *error = QStringLiteral("there is no %1 %2: the matrix has %3 %4, counted from 1")
                     .arg(input ? QStringLiteral("input") : QStringLiteral("output"),
                          text.left(16).toString())
                     .arg(count)
                     .arg(sideWords(input));
        return std::nullopt;
    }
    return number - 1;
}

} // namespace

Target parsePath(QStringView path, int outputs, int inputs)
{
    // The endpoint stays empty until the whole path is accepted, so a caller must test it before
    // using port or method. The method is only named here; comparing it with the request's is left
    // to the caller.
    Target target;
    const QString prefix = QString::fromLatin1(ApiPrefix);
    if (!path.startsWith(prefix)) {
        target.error = QStringLiteral("no such path; the API lies under %1").arg(prefix);
        return target;
    }
    const QStringView rest = path.sliced(prefix.size());
    // The fixed paths must match exactly: a trailing slash or a query string left on the path
    // makes it no such path.
    if (rest == u"state") {
        target.endpoint = Endpoint::State;
        target.method = "GET";
    } else if (rest == u"routes") {
        target.endpoint = Endpoint::Routes;
        target.method = "POST";
    } else if (rest == u"events") {
        target.endpoint = Endpoint::Events;
        target.method = "GET";
    } else if (rest.startsWith(u"names/outputs/") || rest.startsWith(u"names/inputs/")) {
        const bool input = rest.startsWith(u"names/inputs/");
        // The lengths of "names/inputs/" and "names/outputs/" are 13 and 14. What is left must be
        // the number alone, so "names/inputs/3" gives port 2 and "names/inputs/3/x" is refused.
        const QStringView number = rest.sliced(input ? 13 : 14);
        const std::optional<int> port =
            pathPort(number, input, input ? inputs : outputs, &target.error);
        // When the number is bad, pathPort() has already written the error and the endpoint stays
        // empty.
        if (port) {
            target.endpoint = input ? Endpoint::InputName : Endpoint::OutputName;
            target.port = *port;
            target.method = "PUT";
        }
    } else if (rest.startsWith(u"locks/")) {
        const std::optional<int> port = pathPort(rest.sliced(6), false, outputs, &target.error);
        if (port) {
            target.endpoint = Endpoint::Lock;
            target.port = *port;
            target.method = "PUT";
        }
    } else {
        target.error = QStringLiteral("no such path");
    }
    return target;
}

std::optional<RouteRequest> parseRoutes(QByteArrayView body, int outputs, int inputs,
                                        QString *error)
{
    // The order of the two tests matters: the object is looked into only when there is one, and
    // the error is that of the first test to fail.
    const std::optional<QJsonObject> object = bodyObject(body, error);
    if (!object || !onlyKnownFields(*object, {"routes", "wall"}, QString(), error))
        return std::nullopt;
    RouteRequest request;
    const QJsonValue wall = object->value(QStringLiteral("wall"));
    // Without "wall" the request keeps WallRule::Refuse. Anything present other than the string
    // "group" is an error, null included, so a mistaken value does not quietly become the default.
    if (wall == QJsonValue(QStringLiteral("group"))) {
        request.wallRule = WallRule::WholeGroup;
    } else if (!wall.isUndefined()) {
        *error = QStringLiteral("\"wall\" may only be \"group\"");
        return std::nullopt;
    }
    const QJsonValue routes = object->value(QStringLiteral("routes"));
    if (!routes.isArray() || routes.toArray().isEmpty()) {
        *error = QStringLiteral("\"routes\" must be a list of {\"output\", \"input\"} pairs, at "
                                "least one");
        return std::nullopt;
    }
    const QJsonArray list = routes.toArray();
    // One flag for each output finds duplicates in a single pass. The index is within the list
    // because portNumber() has checked it against the same count.
    QList<bool> named(outputs, false);
    for (qsizetype i = 0; i < list.size(); ++i) {
        // The text starts with a space because it is appended directly to the messages. Routes are
        // counted from 1 in them, as ports are.
        const QString where = QStringLiteral(" in route %1").arg(i + 1);
        if (!list[i].isObject()) {
            *error =
                QStringLiteral("route %1 must be an object {\"output\", \"input\"}").arg(i + 1);
            return std::nullopt;
        }
        const QJsonObject pair = list[i].toObject();
        if (!onlyKnownFields(pair, {"output", "input"}, where, error))
            return std::nullopt;
        const std::optional<int> output = portNumber(
            pair.value(QStringLiteral("output")), QStringLiteral("output"), outputs, where, error);
        if (!output)
            return std::nullopt;
        const std::optional<int> input = portNumber(pair.value(QStringLiteral("input")),
                                                    QStringLiteral("input"), inputs, where, error);
        if (!input)
            return std::nullopt;
        // A second route for an output is refused even when it names the same input, since the
        // request would otherwise depend on the order of its list.
        if (named[*output]) {
            *error = QStringLiteral("output %1 is named twice").arg(*output + 1);
            return std::nullopt;
        }
        named[*output] = true;
        // With enough ports, {"output": 5, "input": 3} is stored as {4, 2}. The list reaches the
        // caller only when every pair is good; one bad pair drops the whole request.
        request.routes.append({*output, *input});
    }
    return request;
}

std::optional<QString> parseName(QByteArrayView body, QString *error)
{
    const std::optional<QJsonObject> object = bodyObject(body, error);
    if (!object || !onlyKnownFields(*object, {"name"}, QString(), error))
        return std::nullopt;
    const QJsonValue name = object->value(QStringLiteral("name"));
    if (!name.isString()) {
        *error = QStringLiteral("\"name\" must be a string");
        return std::nullopt;
    }
    // The name is taken as sent, without trimming. Control characters are not looked for here;
    // ControlService::checkName() refuses them.
    const QString text = name.toString();
    if (text.isEmpty()) {
        *error = QStringLiteral("a name may not be empty");
        return std::nullopt;
    }
    // The length counts UTF-16 units, so a character outside the basic plane, such as an emoji,
    // counts as two.
    if (text.size() > MaxPortNameLength) {
        *error = QStringLiteral("a name holds at most %1 characters").arg(MaxPortNameLength);
        return std::nullopt;
    }
    return text;
}

std::optional<LockRequest> parseLock(QByteArrayView body, QString *error)
{
    const std::optional<QJsonObject> object = bodyObject(body, error);
    if (!object || !onlyKnownFields(*object, {"locked", "force"}, QString(), error))
        return std::nullopt;
    const QJsonValue locked = object->value(QStringLiteral("locked"));
    const QJsonValue force = object->value(QStringLiteral("force"));
    // "locked" has no default: a missing field is not a bool either and gets this message, so an
    // empty object neither locks nor unlocks.
    if (!locked.isBool()) {
        *error = QStringLiteral("\"locked\" must be true or false");
        return std::nullopt;
    }
    if (!force.isUndefined() && !force.isBool()) {
        *error = QStringLiteral("\"force\" must be true or false");
        return std::nullopt;
    }
    // A missing "force" is undefined, which toBool() turns into false.
    LockRequest request{locked.toBool(), force.toBool()};
    // Forcing only removes a lock. Taking over an output that another client holds needs two
    // requests, one to force the lock off and one to lock.
    if (request.locked && request.force) {
        *error = QStringLiteral("\"force\" ends a lock: it goes with \"locked\": false");
        return std::nullopt;
    }
    return request;
}

bool isValidClientId(QStringView id)
{
    // The length is tested first, so the loop below runs at most 64 times.
    if (id.isEmpty() || id.size() > MaxClientIdLength)
        return false;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        // The ranges are spelt out because only ASCII is wanted: QChar's own letter and digit
        // tests would also accept other scripts.
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                             (u >= '0' && u <= '9') || u == '.' || u == '_' || u == '-';
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace ApiRequests
