// The advanced switch verbs of qelvo-ctl: the switching loop, run from the command line until it
// ends or is interrupted, and the two text lines of the front-panel display.
#include "advswitch/lcm_display.h"
#include "advswitch/switch_assignments.h"
#include "advswitch/switch_loop.h"
#include "base/termination_signals.h"
#include "base/text_tables.h"
#include "ctl/verb_context.h"
#include "device/device_state.h"
#include "link/writer_machine.h"
#include "routing/port_reports.h"
#include "routing/routing_model.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <algorithm>
#include <climits>
#include <map>
#include <vector>

namespace {

// "3:1,2,5": output 3 cycles through inputs 1, 2 and 5, counted from 1 as users count.
struct LoopAssignment
{
    int output = 0;          // 0-based
    std::vector<int> inputs; // 0-based, in the order given
};

// Splits a word at its first colon and turns the user's 1-based numbers into 0-based ones:
// "3:1,2,5" gives output 2 with inputs 0, 1 and 4. On failure the result is empty and *error holds
// the text for the user; on success *error is left alone.
std::optional<LoopAssignment> parseAssignment(const QString &word, QString *error)
{
    const qsizetype colon = word.indexOf(QLatin1Char(':'));
    // Requiring colon > 0 refuses a missing colon (-1) as well as a leading one (0). Without the
    // test, left(-1) would return the whole word, and a bare "7" would pass as output 7.
    const std::optional<int> output =
        colon > 0 ? VerbContext::portNumber(word.left(colon)) : std::nullopt;
    if (!output) {
        *error = QStringLiteral("\"%1\" is not OUT:IN,IN... (ports 1-255)").arg(word);
        return std::nullopt;
    }
    LoopAssignment assignment;
    assignment.output = *output - 1;
    // split() keeps empty parts, so "3:1,,2" hands portNumber() an empty text between 1 and 2
    // instead of skipping it, and "3:" hands it one empty text. A returned assignment therefore
    // has at least one input.
    for (const QString &part : word.mid(colon + 1).split(QLatin1Char(','))) {
        const std::optional<int> input = VerbContext::portNumber(part);
        if (!input) {
            *error =
                QStringLiteral("\"%1\" in \"%2\" is not an input number (1-255)").arg(part, word);
            return std::nullopt;
        }
        // Repeats are kept, so "3:1,1,2" stores 0, 0, 1 in that order.
        assignment.inputs.push_back(*input - 1);
    }
    return assignment;
}

// Turns 0-based ports back into the numbers the user typed: 0, 1, 4 becomes "1,2,5".
QString numbersText(const std::vector<int> &ports)
{
    QStringList numbers;
    for (int port : ports)
        numbers.append(QString::number(port + 1));
    return numbers.join(QLatin1Char(','));
}

// Checks what the command line alone can decide before connecting, so a mistyped word costs no
// connection. Port numbers are checked against the matrix size afterwards, because the device
// supplies it. The function then waits while the loop works and reports through events until a
// signal, the end of one loop or a lost link ends the wait.
int runLoop(VerbContext &context)
{
    std::map<int, LoopAssignment> assignments; // by output, so the loop takes them in order
    for (const QString &word : context.arguments()) {
        QString error;
        const std::optional<LoopAssignment> assignment = parseAssignment(word, &error);
        if (!assignment)
            return context.usageError(error);
        // "3:1 3:2" is refused here; without this test the assignment below would silently replace
        // the first list with the second.
        if (assignments.count(assignment->output))
            return context.usageError(
                QStringLiteral("output %1 is given twice").arg(assignment->output + 1));
        assignments[assignment->output] = *assignment;
    }
    LoopSettings settings;
    settings.combined = context.has(QStringLiteral("combined"));
    settings.waitOthers = context.has(QStringLiteral("wait-others"));
    settings.oneLoop = context.has(QStringLiteral("once"));
    if (settings.waitOthers && !settings.combined)
        return context.usageError(QStringLiteral("--wait-others goes with --combined"));
    if (context.has(QStringLiteral("period"))) {
        const QString text = context.value(QStringLiteral("period"));
        // The digit test keeps out signs and blanks, which toLongLong() would accept. An empty
        // text passes all_of(), but toLongLong() then clears ok, so it is refused too.
        bool ok = std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
        // Parsing in 64 bits lets a value such as 3000000000 reach the INT_MAX comparison
        // unchanged; a number too large even for 64 bits clears ok. The cast to int further down
        // relies on this range check.
        const qlonglong period = ok ? text.toLongLong(&ok) : 0;
        if (!ok || period < LoopSettings::MinimumPeriodMs || period > INT_MAX)
            return context.usageError(QStringLiteral("--period needs milliseconds from %1 to %2")
                                          .arg(LoopSettings::MinimumPeriodMs)
                                          .arg(INT_MAX));
        settings.periodMs = int(period);
    }

    CtlDevice *device = context.connect();
    if (!device)
        return ExitDevice;
    RoutingModel &routing = device->routing();
    for (const auto &[output, assignment] : assignments) {
        // Output is 0-based, so with 16 outputs index 15 passes, while 16 is refused and named to
        // the user as 17.
        if (output >= routing.outputCount())
            return context.usageError(QStringLiteral("the device has %1 outputs, not %2")
                                          .arg(routing.outputCount())
                                          .arg(output + 1));
        for (int input : assignment.inputs) {
            if (input >= routing.inputCount())
                return context.usageError(QStringLiteral("the device has %1 inputs, not %2")
                                              .arg(routing.inputCount())
                                              .arg(input + 1));
        }
    }

    // The page's assignments: every output named is checked and takes its inputs.
    SwitchAssignments page;
    // The size has to be set before ports are assigned; the checks above have already kept each
    // output and input inside it.
    page.build(routing.outputCount(), routing.inputCount());
    for (const auto &[output, assignment] : assignments) {
        page.assign({output}, assignment.inputs);
        page.setChecked(output, true);
    }

    Output &out = context.output();
    QString error;
    // Set when one loop completes, and read after the wait to tell that ending from an
    // interruption, since both end the wait through device->stop().
    bool finished = false;
    // Declared after the connection and stopped before it goes: the worker sends on its link.
    DeviceLink &link = device->session().link();
    SwitchLoop loop(link, &link);
    loop.setActiveOutputs(page.activeOutputs());
    // The handler just ends the wait in runUntilStopped(), so the code after it still runs on
    // Ctrl+C: the loop is stopped and the closing event is printed.
    if (!handleTerminationSignals([device] { device->stop(); }, &error))
        return context.deviceError(error);
    // With device as the context object, a signal emitted on another thread is delivered in
    // device's thread, so finished is not written from the worker.
    QObject::connect(&loop, &SwitchLoop::oneLoopFinished, device, [&] {
        finished = true;
        device->stop();
    });

    QElapsedTimer clock;
    // Counts each routeReported signal without checking that its output or input belongs to the
    // loop, so the total can differ from the number of steps.
    int reported = 0;
    QObject::connect(&routing, &RoutingModel::routeReported, device, [&](int output, int input) {
        ++reported;
        QJsonObject event = PortReports::routeJson(routing, output, input);
        event.insert(QStringLiteral("event"), QStringLiteral("route"));
        event.insert(QStringLiteral("afterMs"), clock.elapsed());
        // The time is padded to seven places so that the lines align. Both labels go into one
        // arg() call, which fills %2 and %3 together; chained calls would also replace a "%3"
        // occurring inside a port name.
        out.event(event, QStringLiteral("%1 ms  output %2 <- input %3")
                             .arg(clock.elapsed(), 7)
                             .arg(PortReports::label(routing, output),
                                  PortReports::label(routing, routing.inputIndex(input))));
    });

    // Builds the plan twice from the same map, as JSON and as text. "3:1,2,5" becomes output 3
    // with inputs [1,2,5], and "output 3 <- inputs 1,2,5". The order is by output number, not by
    // position on the command line.
    QJsonArray outputs;
    QStringList plan;
    for (const auto &[output, assignment] : assignments) {
        QJsonArray inputs;
        for (int input : assignment.inputs)
            inputs.append(input + 1);
        outputs.append(QJsonObject{{QStringLiteral("output"), output + 1},
                                   {QStringLiteral("inputs"), inputs}});
        plan.append(QStringLiteral("output %1 <- inputs %2")
                        .arg(output + 1)
                        .arg(numbersText(assignment.inputs)));
    }
    const QString mode = !settings.combined    ? QStringLiteral("one route at a time")
                         : settings.waitOthers ? QStringLiteral("combined, waiting for the others")
                                               : QStringLiteral("combined");
    // Goes out before the loop is started, so a failed start still follows a "started" event.
    out.event({{QStringLiteral("event"), QStringLiteral("started")},
               {QStringLiteral("outputs"), outputs},
               {QStringLiteral("periodMs"), settings.periodMs},
               {QStringLiteral("combined"), settings.combined},
               {QStringLiteral("waitOthers"), settings.waitOthers},
               {QStringLiteral("once"), settings.oneLoop}},
              QStringLiteral("loop: %1; every %2 ms, %3; %4")
                  .arg(plan.join(QStringLiteral("; ")))
                  .arg(settings.periodMs)
                  .arg(mode, settings.oneLoop ? QStringLiteral("one loop")
                                              : QStringLiteral("Ctrl+C ends")));
    // The writer still pauses behind the connect's last request; starting after that pause
    // keeps the first step as long on the wire as every other.
    if (!device->waitFor(WriterMachine::PauseMs, &error))
        return context.deviceError(error);
    // Times count from here, so afterMs in the closing event leaves out the connection and the
    // pause above.
    clock.start();
    // A worker that cannot start tells why; the verb reports it as its failure.
    QString startError;
    // The filter writes to a local variable, so it is installed just for the call to start() and
    // removed directly after it. A message raised later does not reach startError.
    device->setMessageFilter([&startError](const QString &text) {
        startError = text;
        return true;
    });
    const bool started = loop.start(settings, device->device().largeMatrix);
    device->setMessageFilter({});
    if (!started)
        return context.deviceError(startError.isEmpty()
                                       ? QStringLiteral("the switching loop could not start")
                                       : startError);
    // Blocks until device->stop() is called, by the signal handler or by oneLoopFinished. A false
    // result is treated as a lost link, with error as its explanation.
    const bool linkUp = device->runUntilStopped(&error);
    // Comes before both returns below, so the worker is stopped after a lost link too, and before
    // "stopped" is announced.
    loop.stopAndWait();

    // finished is tested first: a loop that completed just before the link went down reports
    // "finished", yet the verb still returns the device error.
    const QString reason = finished ? QStringLiteral("finished")
                           : linkUp ? QStringLiteral("interrupted")
                                    : QStringLiteral("linkDown");
    const QString text = finished ? uiText("NAMESPACE_ADVANCED_SWITCH::String_One_Loop_Finished")
                                  : QStringLiteral("loop stopped");
    const QJsonObject stopped{{QStringLiteral("event"), QStringLiteral("stopped")},
                              {QStringLiteral("reason"), reason},
                              {QStringLiteral("afterMs"), clock.elapsed()},
                              {QStringLiteral("routesReported"), reported}};
    if (!linkUp) {
        out.event(stopped, text);
        return context.deviceError(error);
    }
    // The clock is read again here, so the time in the text may be slightly later than afterMs in
    // the JSON.
    out.event(stopped, QStringLiteral("%1 after %2 ms, %3 routes reported")
                           .arg(text)
                           .arg(clock.elapsed())
                           .arg(reported));
    return ExitDone;
}

// Shows what the display holds; reads it first unless the set already asked for it.
int readAndShow(VerbContext &context, CtlDevice &device, LcmDisplay &display, bool readSent,
                const std::optional<LcmContent> &wanted)
{
    // Stays empty until contentRead arrives; the wait below tests exactly that, so an answer with
    // two blank lines still counts as an answer.
    std::optional<LcmContent> content;
    QObject::connect(&display, &LcmDisplay::contentRead, &device,
                     [&content](const LcmContent &read) { content = read; });
    QString error;
    // After "lcm set --default" readSent is true and no second request goes out; otherwise the
    // read is sent here, once the receiver is connected.
    if (!readSent && !display.read())
        return context.deviceError(device.sendFailureText());
    if (!device.waitUntil([&] { return content.has_value(); }, &error))
        return context.deviceError(error);
    // Built before the comparisons, so a mismatch hands over what the display really holds along
    // with the error.
    const QJsonObject document{{QStringLiteral("mode"), content->isDefault
                                                            ? QStringLiteral("default")
                                                            : QStringLiteral("custom")},
                               {QStringLiteral("firstLine"), content->firstLine},
                               {QStringLiteral("secondLine"), content->secondLine}};
    const QString text = alignedFields(
        {{QStringLiteral("Mode"), document.value("mode").toString()},
         {QStringLiteral("First line"), QLatin1Char('"') + content->firstLine + QLatin1Char('"')},
         {QStringLiteral("Second line"),
          QLatin1Char('"') + content->secondLine + QLatin1Char('"')}});
    // The mode is compared first, because the lines matter for custom text alone: the default text
    // is the device's own, and wanted does not hold it. A plain "lcm" passes no wanted content and
    // skips both comparisons.
    if (wanted && wanted->isDefault != content->isDefault)
        return context.deviceError(
            QStringLiteral("the display reports its %1 text")
                .arg(content->isDefault ? QStringLiteral("default") : QStringLiteral("custom")),
            document, text);
    // The padding blanks are the display's own; a device may answer without them.
    const auto sameLine = [](QString sent, QString shown) {
        // Both parameters are copies, so trimming leaves the reported content unchanged. Leading
        // blanks still count, and a line of blanks equals an empty one.
        while (sent.endsWith(QLatin1Char(' ')))
            sent.chop(1);
        while (shown.endsWith(QLatin1Char(' ')))
            shown.chop(1);
        return sent == shown;
    };
    if (wanted && !wanted->isDefault &&
        (!sameLine(wanted->firstLine, content->firstLine) ||
         !sameLine(wanted->secondLine, content->secondLine)))
        return context.deviceError(QStringLiteral("the display shows other lines than were sent"),
                                   document, text);
    return context.done(document, text);
}

// Creates a new display and redirects the dispatch to it, so call it once per connection and use
// that object for both setting and reading; after a second call the first object is no longer the
// target.
LcmDisplay *lcmDisplay(CtlDevice &device)
{
    // Owned by the connection: the dispatch hands it the read answer while the link is up.
    auto *display = new LcmDisplay(device.session().link(), &device);
    device.changeTargets([display](DispatchTargets &targets) { targets.advancedSwitch = display; });
    return display;
}

int runLcm(VerbContext &context)
{
    CtlDevice *device = context.connect();
    if (!device)
        return ExitDevice;
    return readAndShow(context, *device, *lcmDisplay(*device), false, std::nullopt);
}

// Sends the new content, then lets readAndShow() compare the display's answer with it, so success
// means the device reported the wanted state and not merely that the request was sent.
int runLcmSet(VerbContext &context)
{
    const bool toDefault = context.has(QStringLiteral("default"));
    // The two sides are equal in just the two wrong cases: --default together with lines (true and
    // true), and neither of them (false and false).
    if (toDefault == !context.arguments().isEmpty())
        return context.usageError(toDefault ? QStringLiteral("--default takes no LINE")
                                            : QStringLiteral("give LINE1 [LINE2] or --default"));
    LcmContent wanted;
    wanted.isDefault = toDefault;
    // The padded lines serve the later comparison; setCustom() below is given the words as typed.
    wanted.firstLine = LcmDisplay::padLine(context.argument(0));
    wanted.secondLine = LcmDisplay::padLine(context.argument(1));
    for (const QString &line : context.arguments()) {
        // An overlong line is noted, not refused, and the note appears before the connection is
        // made.
        if (line.size() > LcmDisplay::LineLength)
            Output::note(QStringLiteral("\"%1\" is cut to %2 characters")
                             .arg(line)
                             .arg(LcmDisplay::LineLength));
    }

    CtlDevice *device = context.connect();
    if (!device)
        return ExitDevice;
    LcmDisplay &display = *lcmDisplay(*device);
    // The default form reads the display itself afterwards; the custom form does not.
    const bool sent = toDefault ? display.setDefault()
                                : display.setCustom(context.argument(0), context.argument(1));
    if (!sent)
        return context.deviceError(device->sendFailureText());
    // toDefault doubles as readSent, because setDefault() has already asked for the content.
    return readAndShow(context, *device, display, toDefault, wanted);
}

// Constructing this object at program start registers the verbs with their handlers. The two
// numbers before the options bound the count of words, with -1 for no upper limit. "lcm set"
// allows zero words so that --default can stand alone; runLcmSet() refuses the combinations that a
// count cannot express.
const VerbRegistration registration{
    {QStringLiteral("loop run"),
     QStringLiteral("OUT:IN[,IN...] [OUT:IN[,IN...]...]"),
     QStringLiteral("run the switching loop until it is interrupted, or for one loop"),
     QStringLiteral("Every output OUT cycles through its inputs IN in the order given, one step a "
                    "period: one route at a time, output after output, or with --combined every "
                    "output's next input in one multi-route request per step. --wait-others "
                    "lets a combined step wait until the outputs with longer lists are through "
                    "before the cycle starts again. Prints a line per route the device reports "
                    "(with --json one object a line) until SIGINT or SIGTERM, or until one loop "
                    "is done with --once."),
     1,
     -1,
     {{QStringLiteral("period"), QStringLiteral("MS"),
       QStringLiteral("the pause after each step in milliseconds (default %1, at least %2)")
           .arg(LoopSettings::DefaultPeriodMs)
           .arg(LoopSettings::MinimumPeriodMs)},
      {QStringLiteral("combined"), QString(),
       QStringLiteral("all outputs in one multi-route request per step")},
      {QStringLiteral("wait-others"), QString(),
       QStringLiteral("with --combined: a cycle ends when the longest list is through")},
      {QStringLiteral("once"), QString(), QStringLiteral("run one loop, then end")}},
     runLoop},
    {QStringLiteral("lcm"),
     QString(),
     QStringLiteral("show the two text lines of the front-panel display"),
     QStringLiteral("The display shows either its default text or two custom lines of %1 "
                    "characters.")
         .arg(LcmDisplay::LineLength),
     0,
     0,
     {},
     runLcm},
    {QStringLiteral("lcm set"),
     QStringLiteral("LINE1 [LINE2] | --default"),
     QStringLiteral("set the front-panel display's two lines, or give it back its default text"),
     QStringLiteral("Each line is cut to %1 characters and padded with blanks; characters the "
                    "display cannot show become \"?\". The display is read back afterwards.")
         .arg(LcmDisplay::LineLength),
     0,
     2,
     {{QStringLiteral("default"), QString(), QStringLiteral("the display's default text")}},
     runLcmSet},
};

} // namespace
