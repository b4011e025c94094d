/*
 * Answers the preset requests of the HTTP API: list, save, rename, delete and recall. handle()
 * takes the path apart and picks the operation, which checks the body first and then loads a fresh
 * store from the presets file, so no presets are kept between requests. Saving reads the current
 * routes from the control service; recalling turns a preset into a plan, takes out what others
 * have locked and hands the rest to the service. Everything is answered at once except a recall
 * that reaches the switching step, which answers through the callback. Outputs and inputs count
 * from 0 inside and from 1 in the JSON.
 */
#include "server/preset_api.h"

#include "server/api_documents.h"
#include "server/control_service.h"
#include "wall/wall_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace {

constexpr char PresetsPath[] = "/api/v1/presets";

PresetApi::Answer refusal(int status, const QString &text)
{
    return {status, ApiDocuments::error(text)};
}

// No preset of that name: 404, unless the file was damaged (and set aside) just now.
PresetApi::Answer missing(const QString &name, const QString &problem)
{
    if (!problem.isEmpty())
        return refusal(500, problem);
    return refusal(404, QStringLiteral("There is no preset named \"%1\".").arg(name));
}

// The body's object; an empty body counts as {} where every field is optional.
std::optional<QJsonObject> bodyObject(const QByteArray &body, bool emptyAllowed, QString *error)
{
    // A body of nothing but white space counts as empty too.
    if (emptyAllowed && body.trimmed().isEmpty())
        return QJsonObject();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        *error = QStringLiteral("the body must be a JSON object");
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    return object;
}

// Refuses a misspelt optional field instead of ignoring it. Otherwise {"name": "Day", "output":
// [1]} would pass as a save without "outputs" and store every output.
bool onlyFields(const QJsonObject &object, QStringList known, QString *error)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!known.contains(it.key())) {
            *error = QStringLiteral("unknown field \"%1\"").arg(it.key());
            return false;
        }
    }
    return true;
}

// Shifts both numbers to the API's counting: output 0 on input 3 becomes {"output": 1, "input":
// 4}.
QJsonArray pairsJson(const RoutePairs &routes)
{
    QJsonArray list;
    for (const RoutePair &route : routes)
        list.append(QJsonObject{{QStringLiteral("output"), route.output + 1},
                                {QStringLiteral("input"), route.input + 1}});
    return list;
}

// The part of the answer that is known before switching. "routes" starts empty, so an answer that
// ends the recall early shows that nothing was switched; the callback later replaces it with the
// reported routes.
QJsonObject recallDocument(const QString &name, const RecallPlan &plan)
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("routes"), QJsonArray()},
            {QStringLiteral("outsideMatrix"), pairsJson(plan.outsideMatrix)},
            {QStringLiteral("inWall"), pairsJson(plan.inWall)},
            {QStringLiteral("locked"), pairsJson(plan.locked)}};
}

} // namespace

PresetApi::PresetApi(ControlService &service, RoutingModel &routing, QString presetsFile)
    : m_service(service), m_routing(routing), m_file(std::move(presetsFile))
{
}

bool PresetApi::isPresetPath(QStringView path)
{
    const QLatin1String base(PresetsPath);
    // The slash test keeps out longer words that merely begin the same: "/api/v1/presets/Day"
    // matches, "/api/v1/presetsX" does not.
    return path == base || (path.startsWith(base) && path.sliced(base.size()).startsWith(u'/'));
}

QJsonObject PresetApi::presetJson(const Preset &preset)
{
    return {{QStringLiteral("name"), preset.name},
            {QStringLiteral("outputs"), preset.outputs},
            {QStringLiteral("inputs"), preset.inputs},
            {QStringLiteral("routes"), pairsJson(preset.routes)}};
}

// Reads the file anew on every call. The caller decides what a problem means: list() fails on it,
// while rename, delete and recall mention it only when the name is not found.
PresetStore PresetApi::loaded(QString *problem) const
{
    PresetStore store(m_file);
    store.load(problem);
    return store;
}

std::optional<PresetApi::Answer> PresetApi::handle(const QByteArray &method,
                                                   QStringView encodedPath, const QByteArray &body,
                                                   const QString &clientId, Later later)
{
    // Needs a path that isPresetPath() accepted, since it cuts off the base's length unchecked.
    // The 1 taken off is the array's closing zero byte.
    const QStringView rest = encodedPath.sliced(qsizetype(sizeof(PresetsPath) - 1));
    if (rest.isEmpty() || rest == u"/") {
        if (method == "GET")
            return list();
        if (method == "POST")
            return save(body);
        return Answer{405,
                      ApiDocuments::error(
                          QStringLiteral("%1 takes GET or POST").arg(QLatin1String(PresetsPath))),
                      "GET, POST"};
    }
    const QList<QStringView> segments = rest.sliced(1).split(u'/');
    // Decoded only after the split, so an encoded slash stays inside the name: "A%2FB/recall"
    // gives the name "A/B" and the recall, not three segments.
    const QString name = QUrl::fromPercentEncoding(segments.first().toUtf8());
    const bool isRecall = segments.size() == 2 && segments[1] == u"recall";
    // A trailing slash counts as a segment: "Day/" splits into "Day" and an empty one, which is
    // not "recall", and gets 404.
    if (segments.size() > 2 || (segments.size() == 2 && !isRecall))
        return refusal(404, QStringLiteral("no such path"));
    // Checked before the method, so a bad name gets 400 whatever the method is.
    if (const QString bad = PresetStore::checkName(name); !bad.isEmpty())
        return refusal(400, bad);
    if (isRecall) {
        if (method != "POST")
            return Answer{405, ApiDocuments::error(QStringLiteral("a recall takes POST")), "POST"};
        return recall(name, body, clientId, std::move(later));
    }
    if (method == "PUT")
        return rename(name, body);
    if (method == "DELETE")
        return remove(name);
    return Answer{405, ApiDocuments::error(QStringLiteral("a preset takes PUT (rename) or DELETE")),
                  "PUT, DELETE"};
}

PresetApi::Answer PresetApi::list()
{
    QString problem;
    const PresetStore store = loaded(&problem);
    if (!problem.isEmpty())
        return refusal(500, problem);
    QJsonArray presets;
    for (const Preset &preset : store.presets())
        presets.append(presetJson(preset));
    return {200, {{QStringLiteral("presets"), presets}}};
}

PresetApi::Answer PresetApi::save(const QByteArray &body)
{
    QString error;
    const std::optional<QJsonObject> object = bodyObject(body, false, &error);
    if (!object || !onlyFields(*object, {"name", "outputs", "replace"}, &error))
        return refusal(400, error);
    const QJsonValue nameValue = object->value(QStringLiteral("name"));
    if (!nameValue.isString())
        return refusal(400, QStringLiteral("\"name\" must be a string"));
    const QString name = nameValue.toString();
    if (const QString bad = PresetStore::checkName(name); !bad.isEmpty())
        return refusal(400, bad);
    const QJsonValue replace = object->value(QStringLiteral("replace"));
    if (!replace.isUndefined() && !replace.isBool())
        return refusal(400, QStringLiteral("\"replace\" must be true or false"));
    // Everything below depends on the size and routes of the connected matrix, so the list of
    // outputs can be checked only from here on.
    if (!m_service.devicePresent())
        return refusal(503, QStringLiteral("the device is not connected"));
    const int outputs = m_service.outputCount();
    QList<int> chosen; // 0-based; empty for every output
    const QJsonValue listed = object->value(QStringLiteral("outputs"));
    if (!listed.isUndefined()) {
        if (!listed.isArray() || listed.toArray().isEmpty())
            return refusal(400, QStringLiteral("\"outputs\" must be a list of output numbers, at "
                                               "least one"));
        for (const QJsonValue &value : listed.toArray()) {
            const double number = value.toDouble(-1);
            // Accepts whole numbers from 1 to the output count. On an 8-output matrix 2.5 fails
            // the whole-number test, 0 and 9 fail the range, and a string fails isDouble().
            if (!value.isDouble() || number != double(int(number)) || number < 1 ||
                number > outputs)
                return refusal(400, QStringLiteral("there is no output %1: the matrix has %2 "
                                                   "outputs, counted from 1")
                                        .arg(value.isDouble() ? QString::number(number)
                                                              : QStringLiteral("\"?\""))
                                        .arg(outputs));
            // A repeated output counts once: [3, 3] leaves the single index 2.
            if (!chosen.contains(int(number) - 1))
                chosen.append(int(number) - 1);
        }
    }
    // Stores the size of the whole matrix even when only some outputs are chosen.
    Preset preset{name, outputs, m_service.inputCount(), {}};
    // Walks the matrix rather than the request's list, so routes are stored in ascending order of
    // output: [5, 2] saves output 2 first.
    for (int output = 0; output < outputs; ++output) {
        if (!chosen.isEmpty() && !chosen.contains(output))
            continue;
        const int input = m_service.routeOf(output);
        // An output whose route is not a valid input index is left out, so a preset may hold fewer
        // routes than outputs asked for.
        if (input >= 0 && input < preset.inputs)
            preset.routes.append({output, input});
    }
    if (preset.routes.isEmpty())
        return refusal(409, QStringLiteral("the device reported no route to save"));
    QString problem;
    PresetStore store = loaded(&problem);
    // A missing "replace" reads as false, so overwriting has to be asked for.
    if (store.find(name) && !replace.toBool())
        return refusal(409, QStringLiteral("A preset named \"%1\" exists already.").arg(name));
    if (const QString failed = store.save(preset, replace.toBool()); !failed.isEmpty())
        return refusal(500, failed);
    return {200, presetJson(preset)};
}

PresetApi::Answer PresetApi::rename(const QString &name, const QByteArray &body)
{
    QString error;
    const std::optional<QJsonObject> object = bodyObject(body, false, &error);
    if (!object || !onlyFields(*object, {"name"}, &error))
        return refusal(400, error);
    const QJsonValue toValue = object->value(QStringLiteral("name"));
    if (!toValue.isString())
        return refusal(400, QStringLiteral("\"name\" must be a string: the new name"));
    const QString to = toValue.toString();
    if (const QString bad = PresetStore::checkName(to); !bad.isEmpty())
        return refusal(400, bad);
    QString problem;
    PresetStore store = loaded(&problem);
    if (!store.find(name))
        return missing(name, problem);
    // Renaming a preset to its own name is no conflict; without the first test it would collide
    // with itself.
    if (to != name && store.find(to))
        return refusal(409, QStringLiteral("A preset named \"%1\" exists already.").arg(to));
    if (const QString failed = store.rename(name, to); !failed.isEmpty())
        return refusal(500, failed);
    return {200, {{QStringLiteral("name"), to}}};
}

PresetApi::Answer PresetApi::remove(const QString &name)
{
    QString problem;
    PresetStore store = loaded(&problem);
    if (!store.find(name))
        return missing(name, problem);
    if (const QString failed = store.remove(name); !failed.isEmpty())
        return refusal(500, failed);
    return {200, {{QStringLiteral("name"), name}}};
}

// Returns an answer when the recall ends before switching, and then never calls later. Returns
// none once the switch is handed to the service, and the answer then comes through later.
std::optional<PresetApi::Answer> PresetApi::recall(const QString &name, const QByteArray &body,
                                                   const QString &clientId, Later later)
{
    QString error;
    const std::optional<QJsonObject> object = bodyObject(body, true, &error);
    if (!object || !onlyFields(*object, {"wall"}, &error))
        return refusal(400, error);
    const QJsonValue wall = object->value(QStringLiteral("wall"));
    // Only an absent field or "group" passes. An explicit null is not the same as absent and gets
    // 400.
    if (!wall.isUndefined() && wall != QJsonValue(QStringLiteral("group")))
        return refusal(400, QStringLiteral("\"wall\" may only be \"group\""));
    const bool wholeGroups = !wall.isUndefined();
    QString problem;
    const PresetStore store = loaded(&problem);
    const Preset *found = store.find(name);
    if (!found)
        return missing(name, problem);
    if (!m_service.devicePresent())
        return refusal(503, QStringLiteral("the device is not connected"));

    const int outputs = m_service.outputCount();
    const int inputs = m_service.inputCount();
    // Fits the preset to the matrix and wall as they are now, which may differ from when it was
    // saved. Only plan.routes goes on to be switched; the other lists are reported to the client.
    RecallPlan plan = planRecall(*found, outputs, inputs, m_service.wall(), wholeGroups);
    // Another client's locked outputs are left out, not the whole recall refused: a preset is
    // usually most of the matrix, and one panel's lock should not block the rest.
    RoutePairs free;
    for (const RoutePair &route : plan.routes) {
        // A route stays when its output is unlocked or locked by this very client; any other joins
        // plan.locked.
        const QString holder = m_service.lockHolder(route.output);
        (holder.isEmpty() || holder == clientId ? free : plan.locked).append(route);
    }
    plan.routes = free;
    // Must follow the lock loop: the text and the document both describe the plan, and before it
    // they would miss the routes just moved to plan.locked.
    const QString leftOut = describeLeftOut(plan, outputs, inputs);
    QJsonObject document = recallDocument(found->name, plan);
    if (plan.routes.isEmpty()) {
        document.insert(QStringLiteral("error"),
                        QStringLiteral("Nothing was switched. %1").arg(leftOut).trimmed());
        // The document still carries the lists of what was left out, so the client can show why
        // nothing happened.
        return Answer{409, document};
    }
    // The check and the switch below must get the same rule, or the check would pass judgement on
    // a different request.
    const WallRule rule = wholeGroups ? WallRule::WholeGroup : WallRule::Refuse;
    // A group's other screens may be locked by another client: the whole recall is refused then.
    if (const OperationResult check = m_service.checkRoutes(plan.routes, clientId, rule);
        !check.succeeded()) {
        document.insert(QStringLiteral("error"), check.message);
        return Answer{ApiDocuments::statusOf(check.outcome), document};
    }
    // Lets the callback capture the model itself and not this object. The model must therefore
    // outlive the pending switch; the document and text are copied, since these locals are gone
    // when this function returns.
    RoutingModel &routing = m_routing;
    m_service.switchRoutes(
        plan.routes, clientId, rule,
        [later = std::move(later), document, leftOut,
         &routing](const OperationResult &result, const QList<RoutePair> &reported) mutable {
            // Replaces the empty list with what the device reported, which need not equal what was
            // asked for.
            document.insert(
                QStringLiteral("routes"),
                ApiDocuments::reportedRoutes(routing, reported).value(QStringLiteral("routes")));
            // The service's message comes first and the left-out text after it, with a space only
            // when both exist. If both are empty, a success with 3 reported routes reads: Recalled
            // "Day": 3 routes.
            QString message = result.message;
            if (!leftOut.isEmpty())
                message = message.isEmpty() ? leftOut : message + QLatin1Char(' ') + leftOut;
            if (!result.succeeded())
                document.insert(QStringLiteral("error"),
                                message.isEmpty() ? QStringLiteral("the recall failed") : message);
            else
                document.insert(QStringLiteral("message"),
                                message.isEmpty()
                                    ? QStringLiteral("Recalled \"%1\": %2 routes.")
                                          .arg(document.value(QStringLiteral("name")).toString())
                                          .arg(reported.size())
                                    : message);
            // Reached for failures as well, so the client gets its answer whichever way the switch
            // ends; the status follows the outcome.
            later({ApiDocuments::statusOf(result.outcome), document});
        });
    return std::nullopt;
}
