// The preset verbs of qelvo-ctl (list, save, recall, rename, delete) and the port-name table
// (names export, names import). Presets live in the data folder, shared with the desktop program.
#include "base/settings.h"
#include "ctl/device_wall.h"
#include "ctl/server_client.h"
#include "ctl/user_files.h"
#include "ctl/verb_context.h"
#include "routing/port_names.h"
#include "routing/port_names_csv.h"
#include "routing/port_reports.h"
#include "routing/preset_store.h"
#include "routing/routing_model.h"
#include "wall/preset_recall_operation.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// A table of port names is a few kilobytes; reading stops well beyond that.
constexpr qint64 MaxTableBytes = 4 * 1024 * 1024;

// Builds the store on the preset file in the data folder and loads it before handing it over.
// Trouble while loading is told through problem, which list and recall test before they use the
// presets. The verbs call this only after askServer has returned nothing, so a server that answers
// is the one to work on the presets.
PresetStore openStore(VerbContext &context, QString *problem)
{
    PresetStore store(PresetStore::pathIn(context.settings().paths().dataFolder));
    store.load(problem);
    return store;
}

// Writes ports as users count them, one above the 0-based numbers in a route: output 0 from input
// 4 becomes {"output": 1, "input": 5}. With a routing model, a route inside its matrix carries the
// port names too. Without a model, or with a port beyond the matrix, there is no name to look up
// and the two numbers stand alone.
QJsonArray routesJson(const RoutingModel *routing, const RoutePairs &routes)
{
    QJsonArray list;
    for (const RoutePair &route : routes) {
        if (routing && route.output < routing->outputCount() && route.input < routing->inputCount())
            list.append(PortReports::routeJson(*routing, route.output, route.input));
        else
            list.append(QJsonObject{{QStringLiteral("output"), route.output + 1},
                                    {QStringLiteral("input"), route.input + 1}});
    }
    return list;
}

// The size belongs to the matrix the preset was saved from, which need not be the one connected
// now. The null model therefore keeps the routes to bare numbers, without names of a device that
// may differ.
QJsonObject presetJson(const Preset &preset)
{
    return {{QStringLiteral("name"), preset.name},
            {QStringLiteral("outputs"), preset.outputs},
            {QStringLiteral("inputs"), preset.inputs},
            {QStringLiteral("routes"), routesJson(nullptr, preset.routes)}};
}

// --- through a control server that holds this device connection

// A recall through the server waits for the device as a direct one does; the file changes are
// answered at once.
constexpr int ServerRecallTimeoutMs = 180000;
constexpr int ServerFileTimeoutMs = 15000;

// The server's answer to one request, or nothing when no server holds this connection or none
// could be reached (the verb then works directly).
std::optional<ServerAnswer> askServer(VerbContext &context, const QByteArray &method,
                                      const QByteArray &path, const QJsonObject &body = {},
                                      int timeoutMs = ServerFileTimeoutMs)
{
    // Only two cases send the verb on to its direct path: no server found, or one found but not
    // reached. An answer with an error status is still returned, so a refusal by the server ends
    // the verb and is not tried again directly.
    const std::optional<ServerDiscovery> server = ServerClient::find(context);
    if (!server)
        return std::nullopt;
    // A body given with GET or DELETE is dropped. The other methods send at least {}, the compact
    // form of an empty object, as a recall without --whole-groups does.
    const QByteArray content = method == "GET" || method == "DELETE"
                                   ? QByteArray()
                                   : QJsonDocument(body).toJson(QJsonDocument::Compact);
    ServerAnswer answer = ServerClient::request(*server, context.settings().paths().dataFolder,
                                                method, path, content, timeoutMs);
    if (!answer.reached)
        return std::nullopt;
    return answer;
}

// The failure of a request the server answered with an error (or did not answer), as the direct
// path reports it: bad usage for a 400, the device's or the file's refusal else.
int serverFailure(VerbContext &context, const ServerAnswer &answer, const QJsonObject &partial = {},
                  const QString &partialText = {})
{
    // The message is taken from the first source that has one: the "error" text in the answer,
    // then the error of the request itself, then a sentence built from the status, such as "the
    // control server answered 500". The user thus never gets an empty message.
    QString message = answer.body.value(QStringLiteral("error")).toString();
    if (message.isEmpty())
        message = !answer.error.isEmpty()
                      ? answer.error
                      : QStringLiteral("the control server answered %1").arg(answer.status);
    // Bad usage is reported with the message alone; partial and partialText go out only with a
    // device error.
    if (answer.status == 400)
        return context.usageError(message);
    return context.deviceError(message, partial, partialText);
}

// "3 (Camera)" from a route's number and name, as PortReports::label writes it.
QString labelOf(const QJsonObject &route, bool input)
{
    const int number =
        route.value(input ? QLatin1String("input") : QLatin1String("output")).toInt();
    const QString name =
        route.value(input ? QLatin1String("inputName") : QLatin1String("outputName")).toString();
    QString text = QString::number(number);
    // The number in the JSON starts at 1 and defaultPortLabel counts from 0, hence number - 1. A
    // name equal to the default label says nothing new and is left out, so input 3 prints as "3"
    // until it is given a name such as "Camera".
    if (!name.isEmpty() && name != defaultPortLabel(input, number - 1))
        text += QStringLiteral(" (") + name + QLatin1Char(')');
    return text;
}

// Works from the JSON array and not from the store, so that the server's answer and the direct
// list print alike. A preset of 16 outputs, 8 inputs and 5 routes shows "16 x 8" and "5" after its
// name. A missing value reads as 0 or as empty text and does not stop the list.
QString listText(const QJsonArray &presets)
{
    QList<QStringList> rows;
    for (const QJsonValue &value : presets) {
        const QJsonObject preset = value.toObject();
        rows.append({preset.value(QLatin1String("name")).toString(),
                     QStringLiteral("%1 x %2")
                         .arg(preset.value(QLatin1String("outputs")).toInt())
                         .arg(preset.value(QLatin1String("inputs")).toInt()),
                     QString::number(preset.value(QLatin1String("routes")).toArray().size())});
    }
    return alignedTable({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Routes")},
                        rows);
}

// Serves the server's answer, whose route objects bring numbers and names along; the direct recall
// builds the same two columns from the routing model. An empty array gives the header row alone.
QString recallText(const QJsonArray &routes)
{
    QList<QStringList> rows;
    for (const QJsonValue &value : routes)
        rows.append({labelOf(value.toObject(), false), labelOf(value.toObject(), true)});
    return alignedTable({QStringLiteral("Output"), QStringLiteral("Input")}, rows);
}

// Both paths end in an object with a "presets" array, and listText makes the text from that array,
// so the output has one form whichever path ran. No device connection is needed, as presets are
// only read.
int runPresetList(VerbContext &context)
{
    if (const std::optional<ServerAnswer> answer = askServer(context, "GET", "/api/v1/presets")) {
        if (answer->status != 200)
            return serverFailure(context, *answer);
        return context.done(answer->body,
                            listText(answer->body.value(QStringLiteral("presets")).toArray()));
    }

    QString problem;
    PresetStore store = openStore(context, &problem);
    // Stops here so that a file that could not be loaded is not shown as an empty list.
    if (!problem.isEmpty())
        return context.deviceError(problem);
    QJsonArray presets;
    for (const Preset &preset : store.presets())
        presets.append(presetJson(preset));
    return context.done({{QStringLiteral("presets"), presets}}, listText(presets));
}

// Checks the name and the form of the port numbers before it asks a server or connects, so bad
// usage costs no waiting. A server that answers then does the whole save. Otherwise the preset is
// built from the routes the connected device reports and written through the store.
int runPresetSave(VerbContext &context)
{
    const QString name = context.argument(0);
    if (const QString bad = PresetStore::checkName(name); !bad.isEmpty())
        return context.usageError(bad);
    QList<int> outputs; // 0-based; empty for every output
    for (const QString &word : context.arguments().mid(1)) {
        const std::optional<int> output = VerbContext::portNumber(word);
        if (!output)
            return context.usageError(
                QStringLiteral("output \"%1\" is not a port number (1-255)").arg(word));
        // A port named twice counts once, and numbers become 0-based: the words 3 5 3 leave 2 and
        // 4.
        if (!outputs.contains(*output - 1))
            outputs.append(*output - 1);
    }
    const bool replace = context.has(QStringLiteral("replace"));
    QJsonObject request{{QStringLiteral("name"), name}, {QStringLiteral("replace"), replace}};
    // The key is left out when no output was named. Otherwise the numbers go back to counting from
    // 1, so 2 and 4 are sent as 3 and 5.
    if (!outputs.isEmpty()) {
        QJsonArray numbers;
        for (int output : outputs)
            numbers.append(output + 1);
        request.insert(QStringLiteral("outputs"), numbers);
    }
    if (const std::optional<ServerAnswer> answer =
            askServer(context, "POST", "/api/v1/presets", request)) {
        if (answer->status != 200)
            return serverFailure(context, *answer);
        return context.done(
            answer->body, QStringLiteral("saved \"%1\" with %2 routes")
                              .arg(name)
                              .arg(answer->body.value(QStringLiteral("routes")).toArray().size()));
    }
    CtlDevice *device = context.connect();
    if (!device)
        return ExitDevice;
    const RoutingModel &routing = device->routing();
    // The matrix size is known only once the device is connected, so this second check cannot come
    // earlier. With 16 outputs the word 20 passes portNumber, is held as 19 and is refused here as
    // "the device has 16 outputs, not 20".
    for (int output : outputs) {
        if (output >= routing.outputCount())
            return context.usageError(QStringLiteral("the device has %1 outputs, not %2")
                                          .arg(routing.outputCount())
                                          .arg(output + 1));
    }
    // The preset keeps the size of the whole matrix even when only some outputs are saved; its
    // routes are filled in below.
    Preset preset{name, routing.outputCount(), routing.inputCount(), {}};
    // Walking the matrix and not the list of words puts the routes in output order, whatever order
    // the user typed.
    for (int output = 0; output < routing.outputCount(); ++output) {
        if (!outputs.isEmpty() && !outputs.contains(output))
            continue;
        const int input = routing.port(output).currentInput;
        // An output with no reported input (-1), or with one beyond the matrix, gets no route, so
        // a preset can hold fewer routes than the outputs asked for.
        if (input >= 0 && input < routing.inputCount())
            preset.routes.append({output, input});
    }
    // Tested before the store is opened, so that --replace cannot overwrite a good preset with one
    // that has no routes.
    if (preset.routes.isEmpty())
        return context.deviceError(QStringLiteral("the device reported no route to save"));
    QString problem;
    PresetStore store = openStore(context, &problem);
    // The store answers with the reason for a refusal; an empty string means the preset was saved.
    const QString refusal = store.save(preset, replace);
    if (!refusal.isEmpty())
        return context.deviceError(refusal);
    return context.done(
        presetJson(preset),
        QStringLiteral("saved \"%1\" with %2 routes").arg(name).arg(preset.routes.size()));
}

// Through a server the recall runs there, and its answer is only reshaped to look like a direct
// one. The direct path loads the preset first, so an unknown name is reported without connecting,
// then reads the wall of the device and runs the operation. Both paths show the routes reported,
// and with a failure those that were reported before it.
int runPresetRecall(VerbContext &context)
{
    const bool wholeGroups = context.has(QStringLiteral("whole-groups"));
    QJsonObject request;
    if (wholeGroups)
        request.insert(QStringLiteral("wall"), QStringLiteral("group"));
    if (const std::optional<ServerAnswer> answer =
            askServer(context, "POST", ServerClient::presetPath(context.argument(0), "/recall"),
                      request, ServerRecallTimeoutMs)) {
        QJsonObject document = answer->body;
        // Removed from the copy only: serverFailure reads the message from answer->body, and
        // Output::fail puts "error" back when it prints the document.
        document.remove(QStringLiteral("error"));
        // A list missing from the answer reads as an empty array and so counts as nothing left
        // out.
        const bool leftOut = !document.value(QStringLiteral("outsideMatrix")).toArray().isEmpty() ||
                             !document.value(QStringLiteral("inWall")).toArray().isEmpty() ||
                             !document.value(QStringLiteral("locked")).toArray().isEmpty();
        // The server says what it recalled even when nothing was left out; so does a direct
        // recall only when something was.
        if (!leftOut)
            document.remove(QStringLiteral("message"));
        QString text = recallText(document.value(QStringLiteral("routes")).toArray());
        // With no "routes" in the answer the table would be a bare header row, so a failure passes
        // the document and the text on only when the key is there.
        if (answer->status != 200)
            return serverFailure(context, *answer,
                                 document.contains(QStringLiteral("routes")) ? document
                                                                             : QJsonObject(),
                                 document.contains(QStringLiteral("routes")) ? text : QString());
        if (document.contains(QStringLiteral("message")))
            text += QLatin1Char('\n') + document.value(QStringLiteral("message")).toString();
        return context.done(document, text);
    }
    QString problem;
    PresetStore store = openStore(context, &problem);
    if (!problem.isEmpty())
        return context.deviceError(problem);
    const Preset *found = store.find(context.argument(0));
    if (!found)
        return context.deviceError(
            QStringLiteral("There is no preset named \"%1\".").arg(context.argument(0)));
    // A copy of its own, so that nothing below depends on a pointer handed out by the store.
    const Preset preset = *found;
    CtlDevice *device = context.connect();
    if (!device)
        return ExitDevice;
    // The wall the device runs: outputs of stitched groups are left out unless asked for whole.
    DeviceWall wall(*device);
    // The recall is given a pointer to this wall, so the wall must be read before the operation is
    // built and must outlive it; being declared first, it is destroyed last.
    if (QString error; !wall.read(&error))
        return context.deviceError(error);
    PresetRecallOperation recall(device->session(), device->routing(), &wall.wall, preset,
                                 wholeGroups);
    const OperationResult result = DeviceOperation::run(recall);
    const RecallPlan &plan = recall.plan();
    // Reported routes lie in this matrix and get their names. Routes left out are listed by number
    // only, as those in outsideMatrix may have no port here to name.
    QJsonObject document{
        {QStringLiteral("name"), preset.name},
        {QStringLiteral("routes"), routesJson(&device->routing(), recall.reported())},
        {QStringLiteral("outsideMatrix"), routesJson(nullptr, plan.outsideMatrix)},
        {QStringLiteral("inWall"), routesJson(nullptr, plan.inWall)}};
    QList<QStringList> rows;
    // The number of an output is also its index in the model's records, while an input number must
    // first go through inputIndex; passed straight to label it would pick the wrong record.
    for (const RoutePair &route : recall.reported())
        rows.append(
            {PortReports::label(device->routing(), route.output),
             PortReports::label(device->routing(), device->routing().inputIndex(route.input))});
    QString text = alignedTable({QStringLiteral("Output"), QStringLiteral("Input")}, rows);
    // A failed recall may have switched some routes already, so the document and the table go out
    // with the message and show what the device reported.
    if (!result.succeeded())
        return context.deviceError(result.message, document, text);
    // A recall can succeed and still have something to say. The table ends with a newline, so the
    // one added here leaves a blank line before the message.
    if (!result.message.isEmpty()) {
        document.insert(QStringLiteral("message"), result.message);
        text += QLatin1Char('\n') + result.message;
    }
    return context.done(document, text);
}

// Only the new name is checked for its form, before either path is tried; the old one just has to
// be found. In the request the old name is part of the path and the new one is the body.
int runPresetRename(VerbContext &context)
{
    if (const QString bad = PresetStore::checkName(context.argument(1)); !bad.isEmpty())
        return context.usageError(bad);
    if (const std::optional<ServerAnswer> answer =
            askServer(context, "PUT", ServerClient::presetPath(context.argument(0)),
                      {{QStringLiteral("name"), context.argument(1)}})) {
        if (answer->status != 200)
            return serverFailure(context, *answer);
        return context.done(answer->body, QStringLiteral("renamed \"%1\" to \"%2\"")
                                              .arg(context.argument(0), context.argument(1)));
    }
    QString problem;
    PresetStore store = openStore(context, &problem);
    // As with save, an empty string means the rename was done.
    const QString refusal = store.rename(context.argument(0), context.argument(1));
    if (!refusal.isEmpty())
        return context.deviceError(refusal);
    return context.done(
        {{QStringLiteral("name"), context.argument(1)}},
        QStringLiteral("renamed \"%1\" to \"%2\"").arg(context.argument(0), context.argument(1)));
}

// The name travels in the request path, and no body is sent. On the direct path the store's remove
// decides, and its text, when not empty, is the reason for refusing. Success prints the name
// alone, since the preset is gone.
int runPresetDelete(VerbContext &context)
{
    if (const std::optional<ServerAnswer> answer =
            askServer(context, "DELETE", ServerClient::presetPath(context.argument(0)))) {
        if (answer->status != 200)
            return serverFailure(context, *answer);
        return context.done(answer->body,
                            QStringLiteral("deleted \"%1\"").arg(context.argument(0)));
    }
    QString problem;
    PresetStore store = openStore(context, &problem);
    const QString refusal = store.remove(context.argument(0));
    if (!refusal.isEmpty())
        return context.deviceError(refusal);
    return context.done({{QStringLiteral("name"), context.argument(0)}},
                        QStringLiteral("deleted \"%1\"").arg(context.argument(0)));
}

// Takes the names from the model of the connected device and does not ask a server. The number of
// ports it reports covers outputs and inputs together, as portCount does.
int runNamesExport(VerbContext &context)
{
    const QString path = context.argument(0);
    // The table and the JSON result would both land on standard output and spoil each other, so
    // this pair is refused before connecting.
    if (path == QLatin1String("-") && context.output().json())
        return context.usageError(QStringLiteral("with --json the table needs a FILE, not -"));
    CtlDevice *device = context.connect();
    if (!device)
        return ExitDevice;
    const QByteArray table = exportPortNamesCsv(device->routing());
    // Here the table is the whole output. Returning ExitDone without context.done keeps a result
    // line from ending up inside the CSV.
    if (path == QLatin1String("-")) {
        UserFiles::toStandardOutput(table);
        return ExitDone;
    }
    QString error;
    if (!UserFiles::save(path, table, &error))
        return context.deviceError(error);
    return context.done(
        {{QStringLiteral("file"), path}, {QStringLiteral("ports"), device->routing().portCount()}},
        QStringLiteral("wrote %1 port names to %2").arg(device->routing().portCount()).arg(path));
}

// Goes from checks to lasting changes: read the file, connect, parse, test that the settings can
// be written, and only then rename and save. The names in the model stay untouched until
// applyPortNames, so a failure in an earlier step changes none of them.
int runNamesImport(VerbContext &context)
{
    QByteArray content;
    QString error;
    if (!UserFiles::read(context.argument(0), MaxTableBytes, &content, &error))
        return context.deviceError(error);
    CtlDevice *device = context.connect();
    if (!device)
        return ExitDevice;
    // Parsing has to wait for the connection, because rows are checked against the number of
    // outputs and inputs of this device.
    RoutingModel &routing = device->routing();
    const PortNamesCsv table =
        parsePortNamesCsv(content, routing.outputCount(), routing.inputCount());
    if (!table.ok())
        return context.deviceError(QStringLiteral("%1: %2").arg(context.argument(0), table.error));
    // Checked before any rename, so that nothing is half done when the file must stay alone.
    if (!device->settingsWritable(&error))
        return context.deviceError(error);
    // This changes the names in the model only; they last beyond this run once saveSettings has
    // succeeded.
    applyPortNames(routing, table.rows);
    if (!device->saveSettings(&error))
        return context.deviceError(error);
    return context.done({{QStringLiteral("file"), context.argument(0)},
                         {QStringLiteral("names"), table.rows.size()}},
                        QStringLiteral("imported %1 port names").arg(table.rows.size()));
}

// Built at program start. An entry holds the verb, its arguments, a summary, details, the least
// and the greatest number of arguments, the options and the function to run. The -1 of preset save
// sets no upper limit, as OUT may be repeated. The functions read argument(0) and argument(1)
// without checking that they were given, so the least number must cover what they read: rename
// reads both and asks for 2.
const VerbRegistration registration{
    {QStringLiteral("preset list"),
     QString(),
     QStringLiteral("list the saved presets of routes"),
     QStringLiteral("Presets are kept in presets.json in the data folder, shared with the "
                    "desktop program."),
     0,
     0,
     {},
     runPresetList},
    {QStringLiteral("preset save"),
     QStringLiteral("NAME [OUT...]"),
     QStringLiteral("save the routes the device reports (of every output, or of OUT...) as NAME"),
     QStringLiteral("Names are compared exactly and hold no control characters. An existing "
                    "preset is kept unless --replace is given."),
     1,
     -1,
     {{QStringLiteral("replace"), QString(), QStringLiteral("replace a preset of that name")}},
     runPresetSave},
    {QStringLiteral("preset recall"),
     QStringLiteral("NAME"),
     QStringLiteral("switch the routes of a preset and print what the device reported"),
     QStringLiteral("The routes go in multi-route requests of 51 routes each and count as done "
                    "once the device has reported every one. Routes of ports this matrix lacks "
                    "and outputs of stitched video-wall groups are left out and listed."),
     1,
     1,
     {{QStringLiteral("whole-groups"), QString(),
       QStringLiteral("switch a stitched group whole, as the desk does after \"Yes\"")}},
     runPresetRecall},
    {QStringLiteral("preset rename"),
     QStringLiteral("OLD NEW"),
     QStringLiteral("rename a preset"),
     QString(),
     2,
     2,
     {},
     runPresetRename},
    {QStringLiteral("preset delete"),
     QStringLiteral("NAME"),
     QStringLiteral("delete a preset"),
     QString(),
     1,
     1,
     {},
     runPresetDelete},
    {QStringLiteral("names export"),
     QStringLiteral("FILE.csv"),
     QStringLiteral("write every port name as a table (side, number, name) for a spreadsheet"),
     QStringLiteral("UTF-8 with a byte-order mark, commas and a header row. FILE - : standard "
                    "output."),
     1,
     1,
     {},
     runNamesExport},
    {QStringLiteral("names import"),
     QStringLiteral("FILE.csv"),
     QStringLiteral("name the ports from a table (side, number, name), saved to config.ini"),
     QStringLiteral("UTF-8 with or without a byte-order mark, commas or semicolons, quoted "
                    "fields. Every row is checked first: a bad row refuses the file with its "
                    "line number and nothing is saved. An empty name gives the port its "
                    "default label."),
     1,
     1,
     {},
     runNamesImport},
};

} // namespace
