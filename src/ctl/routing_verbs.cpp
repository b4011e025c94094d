// The routing verbs of qelvo-ctl: route, names, name and routing snapshots. The switches are the
// core's switch operation, done once the device has reported every route.
#include "base/settings.h"
#include "ctl/device_wall.h"
#include "ctl/route_snapshot.h"
#include "ctl/user_files.h"
#include "ctl/verb_context.h"
#include "routing/port_names.h"
#include "routing/port_rename.h"
#include "routing/port_reports.h"
#include "routing/routing_model.h"
#include "wall/load_routes_operation.h"
#include "wall/wall_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>

namespace {

// A snapshot file is a few kilobytes; anything much larger is not one.
constexpr qint64 MaxSnapshotBytes = 4 * 1024 * 1024;

// Has three outcomes: false for output, true for input, nothing for any other word. The match is
// exact and case-sensitive, so "Output" or "in" gives nothing. Callers must test the optional
// itself before its value, since a valid "output" holds false.
std::optional<bool> sideIsInput(const QString &word)
{
    if (word == QLatin1String("output"))
        return false;
    if (word == QLatin1String("input"))
        return true;
    return std::nullopt;
}

// Checks every argument before it connects, so a mistyped port ends as a usage error without a
// device being opened. The order after that is fixed: connect, read the wall, run the switch, then
// build the table from what the device reported.
int runRoute(VerbContext &context)
{
    // Ports are 1-based on the command line and 0-based in the model, hence the "- 1" wherever a
    // pair is built.
    const std::optional<int> input = VerbContext::portNumber(context.argument(0));
    if (!input)
        return context.usageError(
            QStringLiteral("input \"%1\" is not a port number (1-255)").arg(context.argument(0)));
    RoutePairs routes; // each output once: the request toggles an output named twice
    for (const QString &word : context.arguments().mid(1)) {
        const std::optional<int> output = VerbContext::portNumber(word);
        if (!output)
            return context.usageError(
                QStringLiteral("output \"%1\" is not a port number (1-255)").arg(word));
        // Comparing the whole pair is enough to find a repeated output, because every pair here
        // has the same input. "route 3 5 5" leaves the single pair output 4, input 2.
        if (!routes.contains(RoutePair{*output - 1, *input - 1}))
            routes.append({*output - 1, *input - 1});
    }

    // The wall is read on its own below; the board states only for a switch of whole groups,
    // whose input must suit every screen.
    ReadNeeds needs = ReadNeeds::routeTable();
    needs.boards = context.has(QStringLiteral("whole-group"));
    CtlDevice *device = context.connect(needs);
    if (!device)
        return ExitDevice;
    // The wall the device runs, so that a switch knows its stitched groups.
    DeviceWall wall(*device);
    // Must come before the operation is built and run, because the operation gets a pointer to
    // this wall and its rule on groups depends on it.
    if (QString error; !wall.read(&error))
        return context.deviceError(error);
    RoutingModel &routing = device->routing();
    const WallRule rule =
        context.has(QStringLiteral("whole-group")) ? WallRule::WholeGroup : WallRule::Refuse;
    // The routing page's port button view: the input first, then its outputs, in one request.
    SwitchRoutesOperation operation(device->session(), routing, &wall.wall, routes, rule,
                                    SwitchRoutesOperation::Form::Selection);
    const OperationResult result = DeviceOperation::run(operation);
    // A request turned down as invalid is reported as a usage error, without a table. Other
    // failures go on, so that the user still sees which outputs did report.
    if (result.outcome == OperationResult::Outcome::Invalid)
        return context.usageError(result.message);

    // Keyed by output, so a later report for the same output replaces an earlier one.
    QMap<int, int> reported;
    for (const RoutePair &route : operation.reported())
        reported[route.output] = route.input;
    QJsonArray json;
    QList<QStringList> rows;
    // Walks the requested pairs, not the reports: rows keep the order of the command line, and an
    // output that stayed silent still gets a row.
    for (const RoutePair &route : routes) {
        // -1 stands for no report. It goes into the JSON as it is and shows as "-" in the table;
        // inputIndex() is called for real inputs only.
        const int got = reported.value(route.output, -1);
        json.append(PortReports::routeJson(routing, route.output, got));
        rows.append(
            {PortReports::label(routing, route.output),
             got < 0 ? QStringLiteral("-") : PortReports::label(routing, routing.inputIndex(got))});
    }
    const QJsonObject document{{QStringLiteral("routes"), json}};
    const QString text = alignedTable({QStringLiteral("Output"), QStringLiteral("Input")}, rows);
    // The document and table go along with the error, so a partly confirmed switch can be told
    // from one that did nothing.
    if (!result.succeeded())
        return context.deviceError(result.message, document, text);
    return context.done(document, text);
}

// Builds both output forms in one pass over the ports, so they cannot disagree: the JSON is
// returned and the table is written through text, which must not be null.
QJsonObject namesJson(const RoutingModel &routing, QString *text)
{
    QJsonArray outputs;
    QJsonArray inputs;
    QList<QStringList> rows;
    // The index runs over inputs and outputs together. It is not a port number; port.number is,
    // counted from 0 within its side, so number 4 is printed as 5.
    for (int index = 0; index < routing.portCount(); ++index) {
        const PortRecord &port = routing.port(index);
        (port.isInput ? inputs : outputs).append(PortReports::nameJson(routing, index));
        rows.append(
            {PortReports::sideWord(port.isInput), QString::number(port.number + 1), port.name});
    }
    *text = alignedTable({QStringLiteral("Port"), QStringLiteral("Number"), QStringLiteral("Name")},
                         rows);
    return {{QStringLiteral("outputs"), outputs}, {QStringLiteral("inputs"), inputs}};
}

// Names are kept on this PC, yet the list is made from the routing model of a connected device.
// Without one the verb ends with ExitDevice and prints no names.
int runNames(VerbContext &context)
{
    CtlDevice *device = context.connect(ReadNeeds::routeTable());
    if (!device)
        return ExitDevice;
    QString text;
    const QJsonObject document = namesJson(device->routing(), &text);
    return context.done(document, text);
}

// Settles side, number and the choice between TEXT and --default before connecting. renamePort()
// then does the change, and its outcome decides between a usage error and a device error.
int runName(VerbContext &context)
{
    const std::optional<bool> isInput = sideIsInput(context.argument(0));
    if (!isInput)
        return context.usageError(
            QStringLiteral("say output or input, not \"%1\"").arg(context.argument(0)));
    const std::optional<int> number = VerbContext::portNumber(context.argument(1));
    if (!number)
        return context.usageError(
            QStringLiteral("\"%1\" is not a port number (1-255)").arg(context.argument(1)));
    const bool toDefault = context.has(QStringLiteral("default"));
    // One comparison catches both mistakes. --default with three arguments is true == true, and no
    // --default with two arguments is false == false. Past this point a missing --default
    // guarantees that argument 2 exists, which the rename below relies on.
    if (toDefault == (context.arguments().size() == 3))
        return context.usageError(toDefault ? QStringLiteral("--default takes no TEXT")
                                            : QStringLiteral("give the TEXT or --default"));

    CtlDevice *device = context.connect(ReadNeeds::routeTable());
    if (!device)
        return ExitDevice;
    RoutingModel &routing = device->routing();
    // Hands renamePort() the check for writable settings and the save as callbacks, so it needs no
    // CtlDevice itself. Both capture the device pointer and must not be called after the device is
    // gone.
    const PortNameStorage storage{
        [device](QString *error) { return device->settingsWritable(error); },
        [device](QString *error) { return device->saveSettings(error); }};
    // Nothing as the name means the default label. An empty TEXT is passed as an empty string,
    // which is a name of its own and not the same as nothing.
    const OperationResult result =
        renamePort(routing, *isInput, *number - 1,
                   toDefault ? std::nullopt : std::optional(context.argument(2)), storage);
    if (result.outcome == OperationResult::Outcome::Invalid)
        return context.usageError(result.message);
    if (!result.succeeded())
        return context.deviceError(result.message);
    // Looked up after the rename, so the JSON shows the name as the model now holds it, not the
    // TEXT as typed.
    const int index = *isInput ? routing.inputIndex(*number - 1) : routing.outputIndex(*number - 1);
    QJsonObject document = PortReports::nameJson(routing, index);
    document.insert(QStringLiteral("side"), PortReports::sideWord(*isInput));
    return context.done(document, QStringLiteral("%1 %2: %3")
                                      .arg(PortReports::sideWord(*isInput))
                                      .arg(*number)
                                      .arg(result.message));
}

// Returns false with a message in error both when the read fails and when the content is over the
// limit. Exactly 4194304 bytes still pass; one byte more is refused.
bool readSnapshotFile(const QString &path, QByteArray *data, QString *error)
{
    if (!UserFiles::read(path, MaxSnapshotBytes, data, error))
        return false;
    if (data->size() > MaxSnapshotBytes) {
        *error = QStringLiteral("%1 is too large for a routing snapshot").arg(path);
        return false;
    }
    return true;
}

// Copies the model into a snapshot and writes it to a file or to standard output. Nothing is sent
// as a route request; the routes are those the device reported while connecting.
int runRoutesSave(VerbContext &context)
{
    const QString path = context.argument(0);
    CtlDevice *device = context.connect(ReadNeeds::routeTable());
    if (!device)
        return ExitDevice;
    const RoutingModel &routing = device->routing();
    RouteSnapshot snapshot;
    snapshot.outputs = routing.outputCount();
    snapshot.inputs = routing.inputCount();
    int known = 0;
    // The position in the lists is the port number: routes[i] and outputNames[i] belong to output
    // i. This relies on the model giving the ports of each side in rising order, so nothing may be
    // skipped here.
    for (int index = 0; index < routing.portCount(); ++index) {
        const PortRecord &port = routing.port(index);
        if (port.isInput) {
            snapshot.inputNames.append(port.name);
        } else {
            // An output without a report is stored as -1 to keep the positions right and is left
            // out of the count. With 8 outputs and 2 unreported, routes has 8 entries and known is
            // 6.
            snapshot.routes.append(port.currentInput);
            snapshot.outputNames.append(port.name);
            known += port.currentInput >= 0 ? 1 : 0;
        }
    }
    const QByteArray bytes = QJsonDocument(snapshot.toJson()).toJson(QJsonDocument::Indented);
    // Returns without the usual summary, which would otherwise mix with the JSON on standard
    // output.
    if (path == QLatin1String("-")) {
        // The snapshot itself is what the verb prints.
        UserFiles::toStandardOutput(bytes);
        return ExitDone;
    }
    // Written whole or not at all: an old snapshot survives a failed save.
    QString error;
    if (!UserFiles::save(path, bytes, &error))
        return context.deviceError(error);
    const QJsonObject document{{QStringLiteral("file"), path},
                               {QStringLiteral("outputs"), snapshot.outputs},
                               {QStringLiteral("inputs"), snapshot.inputs},
                               {QStringLiteral("routes"), known}};
    return context.done(document, QStringLiteral("saved %1 routes of the %2 x %3 matrix to %4")
                                      .arg(known)
                                      .arg(snapshot.outputs)
                                      .arg(snapshot.inputs)
                                      .arg(path));
}

// Works in stages, each of which can stop the load: parse the file, connect, check that changed
// names could be saved, send the routes, set the names, save them. A bad file is therefore
// reported before any device is opened.
int runRoutesLoad(VerbContext &context)
{
    const QString path = context.argument(0);
    QByteArray data;
    QString error;
    if (!readSnapshotFile(path, &data, &error))
        return context.usageError(error);
    const std::optional<RouteSnapshot> snapshot = RouteSnapshot::fromJson(data, &error);
    if (!snapshot)
        return context.usageError(QStringLiteral("%1: %2").arg(path, error));

    CtlDevice *device = context.connect(ReadNeeds::routeTable());
    if (!device)
        return ExitDevice;
    RoutingModel &routing = device->routing();
    const int outputs = routing.outputCount();
    const int inputs = routing.inputCount();
    const bool force = context.has(QStringLiteral("force"));
    LoadRoutesOperation operation(device->session(), routing, nullptr,
                                  {snapshot->outputs, snapshot->inputs, snapshot->routes}, force);

    QList<QPair<int, QString>> renames; // routing index, name
    // Takes only names that have a port on both sides. A snapshot with 16 output names on a device
    // with 8 outputs gives 8 renames; one without names gives none and leaves the present names
    // alone.
    for (int i = 0; i < qMin(int(snapshot->outputNames.size()), outputs); ++i)
        renames.append({routing.outputIndex(i), snapshot->outputNames[i]});
    for (int i = 0; i < qMin(int(snapshot->inputNames.size()), inputs); ++i)
        renames.append({routing.inputIndex(i), snapshot->inputNames[i]});
    // Compares with the clamped form, since a longer name from the file would otherwise count as a
    // change on every load. When nothing differs, the settings need not be writable and are not
    // saved.
    bool namesChange = false;
    for (const auto &[index, name] : renames)
        namesChange = namesChange || routing.port(index).name != clampPortName(name);
    // Refused before anything is sent, so that a load is never half done.
    if ((operation.sameSize() || force) && namesChange && !device->settingsWritable(&error))
        return context.deviceError(error);

    const OperationResult result = DeviceOperation::run(operation);
    // Leaves before the names are touched, so a snapshot refused for its size changes neither
    // routes nor names.
    if (result.outcome == OperationResult::Outcome::Invalid)
        return context.usageError(
            QStringLiteral("%1 is %2; --force loads the routes and names that fit")
                .arg(path, result.message));

    QMap<int, int> reported;
    for (const RoutePair &route : operation.reported())
        reported[route.output] = route.input;
    // The check is made against the pairs really sent, which can be fewer than the snapshot holds
    // when some do not fit the device.
    const RoutePairs &sent = operation.sent();
    QJsonArray routes;
    QList<QStringList> rows;
    QStringList wrong;
    for (const RoutePair &route : sent) {
        // No report gives -1, which never equals the input of a sent route, so silence counts as
        // wrong just like a different input. Output 4 sent to input 2 but reported on 3 adds "5"
        // to the list.
        const int got = reported.value(route.output, -1);
        routes.append(PortReports::routeJson(routing, route.output, got));
        rows.append(
            {PortReports::label(routing, route.output),
             got < 0 ? QStringLiteral("-") : PortReports::label(routing, routing.inputIndex(got))});
        if (got != route.input)
            wrong.append(QString::number(route.output + 1));
    }
    if (namesChange) {
        for (const auto &[index, name] : renames)
            routing.setName(index, name);
    }
    const int skipped = operation.skipped();
    // "verified" is what was sent less what is wrong: 16 sent with 2 wrong gives 14. Skipped
    // routes are counted apart and are in neither number.
    QJsonObject document{{QStringLiteral("file"), path},
                         {QStringLiteral("sent"), int(sent.size())},
                         {QStringLiteral("verified"), int(sent.size() - wrong.size())},
                         {QStringLiteral("skipped"), skipped},
                         {QStringLiteral("namesChanged"), namesChange},
                         {QStringLiteral("routes"), routes}};
    const QString text =
        alignedTable({QStringLiteral("Output"), QStringLiteral("Input")}, rows) +
        QStringLiteral("\n%1 of %2 routes verified")
            .arg(sent.size() - wrong.size())
            .arg(sent.size()) +
        (skipped ? QStringLiteral(", %1 beyond the device skipped").arg(skipped) : QString());
    if (!result.succeeded())
        return context.deviceError(wrong.isEmpty()
                                       ? result.message
                                       : QStringLiteral("%1; not confirmed: output %2")
                                             .arg(result.message, wrong.join(QStringLiteral(", "))),
                                   document, text);
    // Reached only when the routes succeeded. If the save fails, the table is still given, because
    // the routes have been switched by then.
    if (namesChange && !device->saveSettings(&error))
        return context.deviceError(error, document, text);
    return context.done(document, text);
}

// The two numbers in each entry are the fewest and the most arguments, with -1 for no upper limit.
// The functions above read argument(0) or argument(1) without counting, so lowering a minimum
// means adding a check there.
const VerbRegistration registration{
    {QStringLiteral("route"),
     QStringLiteral("IN OUT [OUT...]"),
     QStringLiteral("switch input IN to the outputs OUT and print what the device reported"),
     QStringLiteral("Ports are counted from 1. All outputs go in one multi-route request; the "
                    "verb waits for the device's route report of every output. An output that a "
                    "stitched group of the video wall uses is refused, unless --whole-group "
                    "switches every screen of the group to the input."),
     2,
     -1,
     {{QStringLiteral("whole-group"), QString(),
       QStringLiteral("switch the whole stitched group of such an output, as the wall page does "
                      "after its question")}},
     runRoute},
    {QStringLiteral("names"),
     QString(),
     QStringLiteral("list the names of every port"),
     QStringLiteral("Names live on this PC only, in config.ini; a port without a name of its "
                    "own shows its default label."),
     0,
     0,
     {},
     runNames},
    {QStringLiteral("name"),
     QStringLiteral("output|input N TEXT | output|input N --default"),
     QStringLiteral("name a port (saved to config.ini), or give it back its default label"),
     QStringLiteral("TEXT is cut to %1 characters. An empty TEXT is a name of its own.")
         .arg(MaxPortNameLength),
     2,
     3,
     {{QStringLiteral("default"), QString(),
       QStringLiteral("the default label (Output3, Input2)")}},
     runName},
    {QStringLiteral("routes save"),
     QStringLiteral("FILE"),
     QStringLiteral("save the routes and port names as a JSON snapshot (FILE - : standard output)"),
     QStringLiteral("The snapshot holds the matrix size, the input of every output as the device "
                    "reported it, and every port name."),
     1,
     1,
     {},
     runRoutesSave,
     /*lastArgumentIsOutputFile=*/true},
    {QStringLiteral("routes load"),
     QStringLiteral("FILE"),
     QStringLiteral("send the routes of a snapshot and verify them (FILE - : standard input)"),
     QStringLiteral("The routes go in multi-route requests of %1 routes each and count as done "
                    "once the device has reported every one of them. The port names of the "
                    "snapshot are saved to config.ini. A snapshot of another matrix size is "
                    "refused unless --force is given.")
         .arg(SwitchRoutesOperation::PairsPerRequest),
     1,
     1,
     {{QStringLiteral("force"), QString(),
       QStringLiteral("load a snapshot of another size: the routes and names that fit")}},
     runRoutesLoad},
};

} // namespace
