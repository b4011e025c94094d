// Reading and writing routing snapshots.
#include "ctl/route_snapshot.h"

#include "ctl/user_files.h"

#include <QJsonArray>

namespace {

// Converts a routing snapshot to JSON and back. In memory, routes is a list indexed by output that
// holds an input counted from 0, or -1 for none; in the file both are counted from 1 and none is
// null. Reading checks the sizes first, because the limits for routes and names depend on them,
// then the routes, then the optional names. The first problem found sets the error text and ends
// the read without a snapshot.
constexpr int MaxSide = 255;

bool readNames(const QJsonValue &value, int limit, const QString &where, QStringList *names,
               QString *error)
{
    // Names are optional: a missing or null list succeeds and leaves the target empty. A list
    // shorter than the limit is accepted as well, so a caller cannot count on one name per port.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isArray() || value.toArray().size() > limit) {
        *error = QStringLiteral("%1 must be a list of at most %2 names").arg(where).arg(limit);
        return false;
    }
    const QJsonArray array = value.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        // A single entry that is not a string rejects the whole list. Skipping it would shift the
        // later names onto the wrong ports.
        if (!array[i].isString()) {
            *error = QStringLiteral("%1[%2] is not a text").arg(where).arg(i);
            return false;
        }
        names->append(array[i].toString());
    }
    return true;
}

} // namespace

QJsonObject RouteSnapshot::toJson() const
{
    QJsonArray routeArray;
    for (qsizetype output = 0; output < routes.size(); ++output) {
        const int input = routes[output];
        // The position in the list is the output, so routes[2] == 4 is written as output 3, input
        // 5.
        routeArray.append(QJsonObject{
            {QStringLiteral("output"), int(output) + 1},
            {QStringLiteral("input"), input < 0 ? QJsonValue() : QJsonValue(input + 1)}});
    }
    return {{QStringLiteral("outputs"), outputs},
            {QStringLiteral("inputs"), inputs},
            {QStringLiteral("routes"), routeArray},
            {QStringLiteral("names"),
             QJsonObject{{QStringLiteral("outputs"), QJsonArray::fromStringList(outputNames)},
                         {QStringLiteral("inputs"), QJsonArray::fromStringList(inputNames)}}}};
}

std::optional<RouteSnapshot> RouteSnapshot::fromJson(const QByteArray &data, QString *error)
{
    const std::optional<QJsonObject> file =
        UserFiles::jsonObject(data, QStringLiteral("routing snapshot"), error);
    if (!file)
        return std::nullopt;
    const QJsonObject &object = *file;
    RouteSnapshot snapshot;
    const std::optional<int> outputs =
        UserFiles::countedValue(object.value(QStringLiteral("outputs")), MaxSide);
    const std::optional<int> inputs =
        UserFiles::countedValue(object.value(QStringLiteral("inputs")), MaxSide);
    if (!outputs || !inputs) {
        *error =
            QStringLiteral("\"outputs\" and \"inputs\" must be numbers from 1 to %1").arg(MaxSide);
        return std::nullopt;
    }
    snapshot.outputs = *outputs;
    snapshot.inputs = *inputs;
    // Each output starts at -1, so one that the file does not list ends up the same as one listed
    // with a null input.
    snapshot.routes = QList<int>(*outputs, -1);

    const QJsonValue routes = object.value(QStringLiteral("routes"));
    if (!routes.isArray()) {
        *error = QStringLiteral("\"routes\" must be a list");
        return std::nullopt;
    }
    // Tracks which outputs were listed. The routes list cannot tell this, since an output given
    // with a null input also holds -1.
    QList<bool> given(*outputs, false);
    const QJsonArray routeArray = routes.toArray();
    for (qsizetype i = 0; i < routeArray.size(); ++i) {
        const QJsonObject route = routeArray[i].toObject();
        const std::optional<int> output =
            UserFiles::countedValue(route.value(QStringLiteral("output")), *outputs);
        // This check must come before the lookups below, which use the output less one as an
        // index. The position in the message counts from 0, unlike the output numbers.
        if (!output) {
            *error = QStringLiteral("routes[%1].output is not one of the %2 outputs")
                         .arg(i)
                         .arg(*outputs);
            return std::nullopt;
        }
        if (given[*output - 1]) {
            *error = QStringLiteral("routes[%1]: output %2 is given twice").arg(i).arg(*output);
            return std::nullopt;
        }
        // Set before the null test, so that an output listed first with null and then with an
        // input still counts as given twice.
        given[*output - 1] = true;
        const QJsonValue inputValue = route.value(QStringLiteral("input"));
        if (inputValue.isNull())
            continue;
        const std::optional<int> input = UserFiles::countedValue(inputValue, *inputs);
        if (!input) {
            *error =
                QStringLiteral("routes[%1].input is not one of the %2 inputs").arg(i).arg(*inputs);
            return std::nullopt;
        }
        // Back to counting from 0: output 3 with input 5 stores 4 in routes[2].
        snapshot.routes[*output - 1] = *input - 1;
    }

    const QJsonValue names = object.value(QStringLiteral("names"));
    if (!names.isUndefined() && !names.isNull() && !names.isObject()) {
        *error = QStringLiteral("\"names\" must be an object");
        return std::nullopt;
    }
    const QJsonObject nameObject = names.toObject();
    // The output names are read first, and a failure there skips the input names, so the error
    // text describes the first problem. An absent "names" gives an empty object here, and both
    // lists stay empty.
    if (!readNames(nameObject.value(QStringLiteral("outputs")), *outputs,
                   QStringLiteral("names.outputs"), &snapshot.outputNames, error) ||
        !readNames(nameObject.value(QStringLiteral("inputs")), *inputs,
                   QStringLiteral("names.inputs"), &snapshot.inputNames, error))
        return std::nullopt;
    return snapshot;
}
