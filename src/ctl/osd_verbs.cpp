// The OSD verbs of qelvo-ctl: a port's OSD settings and text, the device clock, OSD config files
// and the clock-digit glyphs with their flash data files. Everything goes through the OSD page's
// own model, so the requests are the ones the page sends, and runs as an OSD operation: a verb
// counts as done once the device has answered every request it caused.
#include "base/text_tables.h"
#include "ctl/ctl_notifier.h"
#include "ctl/user_files.h"
#include "ctl/verb_context.h"
#include "device/board_states.h"
#include "osd/flash_data_file.h"
#include "osd/osd_config_file.h"
#include "osd/osd_model.h"
#include "osd/osd_operations.h"
#include "osd/osd_text.h"
#include "osd/osd_values.h"

#include <QJsonArray>

namespace {

// An OSD file holds at most a thousand short lines, a flash data file twenty; anything much
// larger is not one.
constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;

// The index is the fontFamily number of the settings, so the order matters: 1 prints as "KaiTi".
// settingsJson takes the number modulo the table's size, which keeps one past the end inside it, 4
// becoming entry 1.
const char *const FontFamilies[OsdLimits::FontFamilies] = {"SimHei", "KaiTi", "SimSun"};
// The words serve both ways: textModeOption matches the value of --mode against them and the
// results print them. The index is cast straight to and from OsdTextMode, so reordering them would
// change which mode a word sends.
const char *const TextModes[3] = {"normal", "3x3", "3x4"};
// Read by posX, as the table below is by posY, when a position is relative: posX 1 with posY 2
// prints "middle down".
const char *const Horizontal[3] = {"left", "middle", "right"};
const char *const Vertical[3] = {"up", "middle", "down"};

// The OSD model of one verb run, owning the device's OSD answers while it lives; its requests
// are counted so that the OSD operations know which answers are due.
class OsdRun
{
public:
    // The counter has to exist before the model, which is given a reference to it and sends
    // through it. The order of the member declarations decides this, and it also makes the model
    // go away before the counter.
    explicit OsdRun(CtlDevice &device)
        : m_device(device), m_counter(device.session(), device.session().link()),
          m_model(device.device(), device.boards(), m_counter)
    {
        showMessagesOf(m_model);
        // Stored settings go in before the model becomes the target of the device's answers just
        // below, so an answer replaces a stored value and not the other way round.
        m_model.loadStored(device.settings());
        // From here on the dispatching holds the address of m_model, so this object must stay
        // where it is until its destructor has taken the address back.
        device.changeTargets([this](DispatchTargets &targets) { targets.osd = &m_model; });
    }
    ~OsdRun()
    {
        // The destructor's body runs before the members are destroyed, so the pointer is withdrawn
        // while the model still exists. Left in place, a later answer would be handed to a
        // destroyed model.
        m_device.changeTargets([](DispatchTargets &targets) { targets.osd = nullptr; });
    }
    // A copy would hold a second model, and whichever object died first would clear the target of
    // the other. Deleting the copy also rules out a move, which is why connectAndRead fills a
    // unique_ptr instead of returning an OsdRun.
    OsdRun(const OsdRun &) = delete;
    OsdRun &operator=(const OsdRun &) = delete;

    OsdModel &model() { return m_model; }

    // Runs an action of the model to its end, with the page's "Read" after it when asked. False
    // with the message when the device refused a request, did not answer or went away.
    bool exchange(const OsdOperation::Action &action, bool readBack, QString *error)
    {
        // The operation lives on the stack and run() comes back with its result, so an action may
        // capture the caller's locals by reference, as runText and runImport do. With an empty
        // action and no read, the operation has just the requests already counted to wait for.
        OsdOperation operation(m_device.session(), m_model, m_counter, action, readBack);
        const OperationResult result = DeviceOperation::run(operation);
        // The text is written on failure and otherwise left alone. Verbs that test "not queued, or
        // wait failed" in one condition rely on this: an error that is still empty tells them the
        // request never got into the queue.
        if (!result.succeeded())
            *error = result.message;
        return result.succeeded();
    }
    // "Update" of the page's clock, the updates sent at its one-second ticks.
    OperationResult syncClock()
    {
        OsdClockSyncOperation operation(m_device.session(), m_model, m_counter);
        return DeviceOperation::run(operation);
    }
    // Until the device has answered everything queued so far.
    bool wait(QString *error) { return exchange({}, false, error); }
    // The page's "Read": the requests, their answers and the text lines behind the header.
    bool read(QString *error) { return exchange({}, true, error); }

private:
    CtlDevice &m_device;
    OsdRequestCounter m_counter;
    OsdModel m_model;
};

// The port words of a verb: "N", "output N", "input N", or "all" / "output all" / "input all"
// where allowed. Consumes them from words.
struct PortChoice
{
    // Stays false when no side is named, so a bare number means an output.
    bool isInput = false;
    // While this is set, number keeps its 0. Code has to test it before using number as an index,
    // since selectPort would turn 0 into -1 for an output.
    bool all = false;
    int number = 0; // 1-based
};

// Takes one or two words off the front and leaves the rest for the caller: "input 2 on" gives
// input 2 and leaves "on". On failure the side word or the bad word may already be gone from the
// list; the caller reports the error text, as nothing is printed here.
std::optional<PortChoice> takePort(QStringList &words, bool allowAll, QString *error)
{
    PortChoice choice;
    if (!words.isEmpty() &&
        (words.first() == QLatin1String("output") || words.first() == QLatin1String("input"))) {
        choice.isInput = words.takeFirst() == QLatin1String("input");
    }
    // Also reached when a side word stood alone, as in "output" with nothing behind it.
    if (words.isEmpty()) {
        *error = QStringLiteral("name the port: [output|input] N");
        return std::nullopt;
    }
    const QString word = words.takeFirst();
    // Where "all" is not allowed it goes on to the number check below, like a mistyped number.
    if (allowAll && word == QLatin1String("all")) {
        choice.all = true;
        return choice;
    }
    const std::optional<int> number = VerbContext::portNumber(word);
    if (!number) {
        *error = QStringLiteral("\"%1\" is not a port number (1-255)").arg(word);
        return std::nullopt;
    }
    choice.number = *number;
    return choice;
}

QString sideWord(bool isInput)
{
    return isInput ? QStringLiteral("input") : QStringLiteral("output");
}

// Selects the port in the model; a usage error when the device has no such port.
bool selectPort(VerbContext &context, OsdRun &run, const PortChoice &choice, int *exitCode)
{
    const DeviceState &device = context.device()->device();
    const int count = choice.isInput ? device.g_iMatrix_N : device.g_iMatrix_M;
    if (choice.number > count) {
        *exitCode = context.usageError(QStringLiteral("the device has %1 %2s, not %3")
                                           .arg(count)
                                           .arg(sideWord(choice.isInput))
                                           .arg(choice.number));
        return false;
    }
    // The model numbers the outputs first and the inputs behind them. With 8 outputs, output 3 is
    // index 2 and input 3 is 8 + 3 - 1 = 10. Callers handle "all" before they come here, so the
    // number is a real port.
    run.model().selectPort(choice.isInput ? device.g_iMatrix_M + choice.number - 1
                                          : choice.number - 1);
    return true;
}

// Only output boards SDI to HDMI carry an OSD whose settings can be read.
bool checkOsdBoard(VerbContext &context, const PortChoice &choice, int *exitCode)
{
    const BoardStates &boards = context.device()->boards();
    const int index = choice.number - 1;
    // The board lists have counts of their own, apart from the matrix size selectPort tests, so
    // their ends are checked again. A port behind the end gets type -1, which the message below
    // prints as "unknown".
    const int type = choice.isInput
                         ? (index < boards.inputCount() ? boards.input(index).type : -1)
                         : (index < boards.outputCount() ? boards.output(index).type : -1);
    // A range test, so it depends on the order of the BoardType values: a type added between Sdi
    // and Hdmi would count as having an OSD.
    if (type >= BoardType::Sdi && type <= BoardType::Hdmi)
        return true;
    *exitCode =
        context.deviceError(QStringLiteral("%1 %2 has no OSD (board type %3)")
                                .arg(sideWord(choice.isInput))
                                .arg(choice.number)
                                .arg(type < 0 ? QStringLiteral("unknown") : BoardType::name(type)));
    return false;
}

QString colourText(std::int32_t colour)
{
    // The settings keep red in the low byte; users write colours as #RRGGBB.
    const auto c = std::uint32_t(colour);
    // Swaps the outer two bytes, keeps the middle one and drops the top one. 0x00FF8040 holds red
    // 40, green 80 and blue FF, so it becomes 40 << 16 | 8000 | FF = 0x4080FF.
    const std::uint32_t rgb = (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
    // The padding to six digits keeps the leading zeros of a colour without red: plain blue prints
    // as #0000FF and not as #FF.
    return QStringLiteral("#") + QStringLiteral("%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper();
}

// In normal mode the lines come from cutting the single text at its breaks, in the grid modes from
// the model's line fields. Empty grid fields stay in the list, so a line's index is also its field
// number.
QStringList textLines(const OsdModel &model)
{
    const OsdSettings &s = model.settings();
    if (s.textMode == int(OsdTextMode::Normal))
        return model.text().isEmpty() ? QStringList() : OsdText::splitLines(model.text());
    QStringList lines;
    for (const QString &line : model.lineFields())
        lines.append(line);
    return lines;
}

// What the read brought, as the OSD page shows it.
QJsonObject settingsJson(const OsdModel &model, const PortChoice &choice, QString *text)
{
    const OsdSettings &s = model.settings();
    // Keeps the index inside TextModes whatever number the settings hold: a 5 is shown as entry 2,
    // "3x4".
    const int mode = std::clamp<int>(s.textMode, 0, 2);
    // The one argument fills both places: fontSize 0 gives "32x32" and 2 gives "64x64".
    const QString fontSize = QStringLiteral("%1x%1").arg(32 + 16 * s.fontSize);
    // Lines and formats of the date and time are counted from 0 in the settings and from 1 for the
    // user, hence the + 1 on those four. The flags are turned into real booleans, so that the JSON
    // does not show 0 and 1.
    QJsonObject document{
        {QStringLiteral("side"), sideWord(choice.isInput)},
        {QStringLiteral("port"), choice.number},
        {QStringLiteral("display"), s.display != 0},
        {QStringLiteral("transparent"), s.transparent != 0},
        {QStringLiteral("alpha"), s.alpha},
        {QStringLiteral("textColour"), colourText(s.textColour)},
        {QStringLiteral("backColour"), colourText(s.backColour)},
        {QStringLiteral("width"), s.width},
        {QStringLiteral("height"), s.height},
        {QStringLiteral("absolute"), s.absolute != 0},
        {QStringLiteral("fontFamily"),
         QString::fromLatin1(FontFamilies[s.fontFamily % OsdLimits::FontFamilies])},
        {QStringLiteral("fontSize"), fontSize},
        {QStringLiteral("textMode"), QString::fromLatin1(TextModes[mode])},
        {QStringLiteral("hidden"), s.hidden != 0},
        {QStringLiteral("selfClocking"), s.selfClocking != 0},
        {QStringLiteral("dateLine"), s.dateLine + 1},
        {QStringLiteral("dateFormat"), s.dateFormat + 1},
        {QStringLiteral("timeLine"), s.timeLine + 1},
        {QStringLiteral("timeFormat"), s.timeFormat + 1},
        {QStringLiteral("updateEvery"), s.updateEvery},
        {QStringLiteral("saveEvery"), s.saveEvery}};
    QString position;
    // The document carries either x and y or horizontal and vertical, not both; "absolute" tells
    // its reader which pair to expect. The same two settings hold coordinates in one case and
    // table indices in the other.
    if (s.absolute) {
        document.insert(QStringLiteral("x"), s.posX);
        document.insert(QStringLiteral("y"), s.posY);
        position = QStringLiteral("x %1, y %2").arg(s.posX).arg(s.posY);
    } else {
        // A relative position should be 0 to 2, but the field can hold larger numbers because it
        // doubles as a coordinate. The clamp keeps the table access in range: 640 would read as
        // "right".
        const QString h = QString::fromLatin1(Horizontal[std::clamp<int>(s.posX, 0, 2)]);
        const QString v = QString::fromLatin1(Vertical[std::clamp<int>(s.posY, 0, 2)]);
        document.insert(QStringLiteral("horizontal"), h);
        document.insert(QStringLiteral("vertical"), v);
        position = h + QLatin1Char(' ') + v;
    }
    // These keys exist just while the hidden mark is on, so a script reading the JSON has to treat
    // them as optional.
    if (s.hidden) {
        document.insert(QStringLiteral("repeat"), OsdText::repeatCount(s.repeat));
        document.insert(QStringLiteral("showYear"), s.showYear != 0);
        document.insert(QStringLiteral("showSecond"), s.showSecond != 0);
        document.insert(QStringLiteral("showID"), s.showID != 0);
        document.insert(QStringLiteral("id"), s.id);
    }
    const QStringList lines = textLines(model);
    // The JSON gets the whole list, empty fields at the end included, so positions in the array
    // stay those of the OSD. The printed form further down leaves the empty tail out.
    document.insert(QStringLiteral("text"), QJsonArray::fromStringList(lines));

    const auto onOff = [](std::int32_t on) {
        return on ? QStringLiteral("on") : QStringLiteral("off");
    };
    // The same settings a second time, for people. Nothing ties this list to the document above,
    // so a setting added to one has to be added to the other by hand.
    QList<QPair<QString, QString>> fields{
        {QStringLiteral("Port"),
         QStringLiteral("%1 %2").arg(sideWord(choice.isInput)).arg(choice.number)},
        {QStringLiteral("Display"), onOff(s.display)},
        {QStringLiteral("Transparent"), onOff(s.transparent)},
        {QStringLiteral("Alpha"), QString::number(s.alpha)},
        {QStringLiteral("Colours"), QStringLiteral("text %1, background %2")
                                        .arg(colourText(s.textColour), colourText(s.backColour))},
        {QStringLiteral("Size"), QStringLiteral("%1 x %2").arg(s.width).arg(s.height)},
        {QStringLiteral("Position"),
         (s.absolute ? QStringLiteral("absolute ") : QStringLiteral("relative ")) + position},
        {QStringLiteral("Font"),
         QStringLiteral("%1 %2").arg(QString::fromLatin1(FontFamilies[s.fontFamily % 3]),
                                     fontSize)},
        {QStringLiteral("Text mode"), QString::fromLatin1(TextModes[mode]) +
                                          (s.hidden ? QStringLiteral(", hidden mark") : QString())},
        {QStringLiteral("Clock"),
         s.selfClocking ? QStringLiteral("date on line %1 (format %2), time on line %3 (format %4)")
                              .arg(s.dateLine + 1)
                              .arg(s.dateFormat + 1)
                              .arg(s.timeLine + 1)
                              .arg(s.timeFormat + 1)
                        : QStringLiteral("off")},
        {QStringLiteral("Periods"), QStringLiteral("update every %1 s, save every %2 min")
                                        .arg(s.updateEvery)
                                        .arg(s.saveEvery)}};
    // The ID is padded to four digits here, 7 printing as 0007, while the JSON keeps the plain
    // number.
    if (s.hidden)
        fields.append({QStringLiteral("Mark"), QStringLiteral("ID %1, repeat x%2")
                                                   .arg(s.id, 4, 10, QLatin1Char('0'))
                                                   .arg(OsdText::repeatCount(s.repeat))});
    // Empty fields at the end of a grid text are not worth a line each.
    qsizetype shown = lines.size();
    while (shown > 0 && lines[shown - 1].isEmpty())
        --shown;
    for (qsizetype i = 0; i < shown; ++i)
        fields.append({QStringLiteral("Line %1").arg(i + 1), lines[i]});
    *text = alignedFields(fields);
    return document;
}

// Reads a whole file the verb was given; standard input for "-".
bool readInputFile(const QString &path, QByteArray *data, QString *error)
{
    if (!UserFiles::read(path, MaxFileBytes, data, error))
        return false;
    // The limit itself still passes: 4194304 bytes are accepted, one more is refused. Being
    // refused here, an oversized input never reaches the parsers.
    if (data->size() > MaxFileBytes) {
        *error = QStringLiteral("%1 is too large for this file").arg(path);
        return false;
    }
    return true;
}

// The OSD page reads any file, but a file without the section would only resend what the OSD
// shows: on the command line that is a mistake worth telling.
bool hasOsdSection(QByteArrayView content)
{
    // Both sides are lower-cased before they are compared, so the section is found in whatever
    // case the file writes it.
    const QByteArray section = QByteArray(OsdConfigFile::Section).toLower();
    for (QByteArray line : content.toByteArray().split('\n')) {
        // A UTF-8 byte order mark would sit in front of the first line and hide a section that
        // starts there. It has to go before trimmed(), which does not count those bytes as white
        // space.
        if (line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3);
        // trimmed() drops indentation and the carriage return that splitting a Windows file at
        // '\n' leaves behind. As a prefix is enough, text after the section name does no harm.
        if (line.trimmed().toLower().startsWith(section))
            return true;
    }
    return false;
}

// The read settings of an output, printed as the result of a verb.
int printSettings(VerbContext &context, OsdRun &run, const PortChoice &choice)
{
    QString text;
    const QJsonObject document = settingsJson(run.model(), choice, &text);
    return context.done(document, text);
}

// Connects and reads the OSD of an output; the exit code when that failed.
std::optional<int> connectAndRead(VerbContext &context, std::unique_ptr<OsdRun> &run,
                                  const PortChoice &choice)
{
    // The board states are asked for with the connection because checkOsdBoard looks the port's
    // type up in them.
    CtlDevice *device = context.connect(ReadNeeds::boardStates());
    if (!device)
        return ExitDevice;
    // Handed to the caller's pointer before the checks, so the model with what was read stays
    // alive after this function returns. The caller has to keep it until its result is printed.
    run = std::make_unique<OsdRun>(*device);
    int exitCode = ExitDone;
    // The port has to be selected before the read, which works on the model's selected port. The
    // two checks set exitCode themselves and have already told the user why.
    if (!selectPort(context, *run, choice, &exitCode) || !checkOsdBoard(context, choice, &exitCode))
        return exitCode;
    QString error;
    if (!run->read(&error))
        return context.deviceError(error);
    // No value means success here, the reverse of the usual reading: a caller that gets a value
    // returns it as the verb's exit code.
    return std::nullopt;
}

int runDisplay(VerbContext &context, const PortChoice &choice, bool on)
{
    CtlDevice *device = context.connect(ReadNeeds::boardStates());
    if (!device)
        return ExitDevice;
    OsdRun run(*device);
    OsdModel &model = run.model();
    int exitCode = ExitDone;
    bool sent = false;
    // The whole side goes through one call of the model, without selecting a port or looking at a
    // board type. A single port has to pass both checks first.
    if (choice.all) {
        sent = choice.isInput ? model.allInputsDisplay(on) : model.allOutputsDisplay(on);
    } else {
        if (!selectPort(context, run, choice, &exitCode) ||
            !checkOsdBoard(context, choice, &exitCode))
            return exitCode;
        sent = model.setDisplay(on);
    }
    QString error;
    // The flag sent keeps two failures apart: a request that never got into the queue has no
    // message of its own, while a failed wait has left one in error.
    if (!sent || !run.wait(&error))
        return context.deviceError(sent ? error
                                        : QStringLiteral("the request could not be queued"));
    const QString port = choice.all ? QStringLiteral("all") : QString::number(choice.number);
    // Nothing is read back, so the result shows the state that was asked for, after the device has
    // answered. The port is a number in the JSON, but the string "all" for a whole side.
    const QJsonObject document{
        {QStringLiteral("side"), sideWord(choice.isInput)},
        {QStringLiteral("port"), choice.all ? QJsonValue(port) : QJsonValue(choice.number)},
        {QStringLiteral("display"), on}};
    const QString target = choice.all ? QStringLiteral("every %1").arg(sideWord(choice.isInput))
                                      : QStringLiteral("%1 %2").arg(sideWord(choice.isInput), port);
    return context.done(document,
                        QStringLiteral("OSD of %1: %2")
                            .arg(target, on ? QStringLiteral("on") : QStringLiteral("off")));
}

int runTransparent(VerbContext &context, const PortChoice &choice, const QString &word)
{
    // Checked before connecting, so a mistyped word costs no exchange with the device.
    if (word != QLatin1String("on") && word != QLatin1String("off"))
        return context.usageError(
            QStringLiteral("say transparent on or off, not \"%1\"").arg(word));
    const bool on = word == QLatin1String("on");
    std::unique_ptr<OsdRun> run;
    CtlDevice *device = context.connect(ReadNeeds::boardStates());
    if (!device)
        return ExitDevice;
    run = std::make_unique<OsdRun>(*device);
    int exitCode = ExitDone;
    if (!selectPort(context, *run, choice, &exitCode) || !checkOsdBoard(context, choice, &exitCode))
        return exitCode;
    QString error;
    if (!run->model().setTransparent(on) || !run->wait(&error))
        return context.deviceError(
            error.isEmpty() ? QStringLiteral("the request could not be queued") : error);
    // The side can be fixed to output because runOsd lets an input through to on and off alone.
    // The flag is taken from the model after the wait, not from the word on the command line.
    const QJsonObject document{
        {QStringLiteral("side"), sideWord(false)},
        {QStringLiteral("port"), choice.number},
        {QStringLiteral("transparent"), run->model().settings().transparent != 0}};
    return context.done(document, QStringLiteral("OSD of output %1: transparent %2")
                                      .arg(choice.number)
                                      .arg(run->model().settings().transparent ? "on" : "off"));
}

std::optional<OsdTextMode> textModeOption(const QString &word)
{
    // The comparison is exact, so "3X3" is not accepted. The index found is the number of the
    // mode.
    for (int mode = 0; mode < 3; ++mode) {
        if (word == QLatin1String(TextModes[mode]))
            return OsdTextMode(mode);
    }
    return std::nullopt;
}

int runText(VerbContext &context, const PortChoice &choice, const QStringList &lines)
{
    const QString modeWord = context.has(QStringLiteral("mode"))
                                 ? context.value(QStringLiteral("mode"))
                                 : QStringLiteral("normal");
    const std::optional<OsdTextMode> mode = textModeOption(modeWord);
    if (!mode)
        return context.usageError(
            QStringLiteral("--mode is normal, 3x3 or 3x4, not \"%1\"").arg(modeWord));
    // An empty argument still counts as a line, so text "" passes this test and asks for a single
    // empty line.
    if (lines.isEmpty())
        return context.usageError(QStringLiteral("give at least one LINE (\"\" for an empty one)"));
    const bool normal = *mode == OsdTextMode::Normal;
    const int maxLines = normal ? OsdText::MaxNormalLines : OsdLimits::LineFields;
    if (lines.size() > maxLines)
        return context.usageError(
            QStringLiteral("the OSD shows at most %1 lines in %2 mode, not %3")
                .arg(maxLines)
                .arg(modeWord)
                .arg(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        // The lines are joined with '\n' further down, so a break inside an argument would add
        // lines behind the back of the count above: at the limit of 23, one such argument would
        // make 24.
        if (lines[i].contains(QLatin1Char('\n')) || lines[i].contains(QLatin1Char('\r')))
            return context.usageError(
                QStringLiteral("line %1 holds a line break: give each line as its own LINE")
                    .arg(i + 1));
        const int limit = OsdText::lineLimit(*mode);
        // A limit of 0 or less means the mode sets none for a single line. By the verb's help 3x4
        // takes 11 characters, so a line of 12 is refused there with its number and length.
        if (limit > 0 && lines[i].size() > limit)
            return context.usageError(QStringLiteral("line %1 has %2 characters; %3 mode takes %4")
                                          .arg(i + 1)
                                          .arg(lines[i].size())
                                          .arg(modeWord)
                                          .arg(limit));
    }

    std::unique_ptr<OsdRun> run;
    // The device is read first because the plan below is worked out against model.settings().
    // Without the read those would be the stored settings, with a clock or size the device may no
    // longer have.
    if (const std::optional<int> failed = connectAndRead(context, run, choice))
        return *failed;
    OsdModel &model = run->model();
    // A text replaces the hidden mark the device may show.
    model.setHidden(false);
    model.setTextModeList(int(*mode));
    OsdText::LineFields fields{};
    // In normal mode the loop does not run and the fields stay empty. In a grid mode the count
    // check above guarantees that the index fits the array.
    for (int i = 0; i < lines.size() && !normal; ++i)
        fields[size_t(i)] = lines[i];
    // Sets the unused fields as well, which clears what the read brought in: with three lines
    // given, the fields behind the third become empty instead of keeping the old text.
    for (int i = 0; i < OsdLimits::LineFields; ++i)
        model.setLineField(i, fields[size_t(i)]);
    // The replaced text goes to the model and to the plan alike, so the check below is made on the
    // text that will be sent.
    const QString text = OsdText::replaceTabs(lines.join(QLatin1Char('\n')), nullptr);
    model.setText(text);

    // Worked out first as the model will, so that nothing is sent of a text the OSD cannot carry.
    const QDateTime now = model.now();
    // Date and time come from one reading of the clock. Taken separately, they could fall on
    // either side of midnight and plan a text that never existed.
    const OsdText::Plan plan =
        normal ? OsdText::planNormal(text, model.settings(), now.date(), now.time())
               : OsdText::planGrid(fields, *mode, model.settings(), now.date(), now.time());
    // The limit counts the bytes of the different characters, not the length of the text: a
    // character used ten times takes its room once.
    if (plan.characterSet.size() > OsdText::MaxCharacterSetBytes)
        return context.usageError(
            QStringLiteral("the text uses %1 bytes of different characters; the OSD holds at "
                           "most %2")
                .arg(plan.characterSet.size())
                .arg(OsdText::MaxCharacterSetBytes));
    // A text that would lose a part is refused as a whole, and the message names the parts,
    // instead of a shortened text being shown.
    if (!plan.leftOut.isEmpty())
        return context.usageError(
            QStringLiteral("the OSD cannot carry all of the text; not sent: %1")
                .arg(plan.leftOut.join(QStringLiteral("; "))));

    // Sent, then what the device shows now read back.
    QString error;
    if (!run->exchange([&model] { return model.sendText(); }, true, &error))
        return context.deviceError(error);
    return printSettings(context, *run, choice);
}

int runMode(VerbContext &context, const PortChoice &choice, const QStringList &words)
{
    // value() gives an empty string where a word is missing, so a bare "mode" ends in the usage
    // message and not in an access behind the list.
    const QString action = words.value(0);
    if (action != QLatin1String("save") && action != QLatin1String("recall"))
        return context.usageError(QStringLiteral("say mode save M or mode recall M"));
    bool ok = false;
    const int slot = words.value(1).toInt(&ok);
    // The order of the tests does not matter, as a missing number has already left ok false. "save
    // 3 4" fails on the word count, and slot 9 on the limit of 8 the help gives.
    if (words.size() != 2 || !ok || slot < 1 || slot > OsdLimits::ModeSlots)
        return context.usageError(
            QStringLiteral("the mode is a number from 1 to %1").arg(OsdLimits::ModeSlots));
    std::unique_ptr<OsdRun> run;
    CtlDevice *device = context.connect(ReadNeeds::boardStates());
    if (!device)
        return ExitDevice;
    run = std::make_unique<OsdRun>(*device);
    int exitCode = ExitDone;
    if (!selectPort(context, *run, choice, &exitCode) || !checkOsdBoard(context, choice, &exitCode))
        return exitCode;
    OsdModel &model = run->model();
    const bool recall = action == QLatin1String("recall");
    QString error;
    // The device's answer makes the model read the port again; the wait covers that read.
    const bool queued = recall ? model.recallMode(slot - 1) : model.saveMode(slot - 1);
    // The steps run from left to right and stop at the first failure. The user's mode 3 goes out
    // as slot 2, because the model counts the slots from 0.
    if (!queued || !run->wait(&error) || !device->waitFor(CtlDevice::SettleMs, &error))
        return context.deviceError(
            error.isEmpty() ? QStringLiteral("the request could not be queued") : error);
    // A recall changes what the port shows, so the new settings are printed; a save changes
    // nothing on the screen and gets a short confirmation.
    if (recall)
        return printSettings(context, *run, choice);
    const QJsonObject document{{QStringLiteral("side"), sideWord(false)},
                               {QStringLiteral("port"), choice.number},
                               {QStringLiteral("saved"), slot}};
    return context.done(
        document, QStringLiteral("OSD of output %1 saved as mode %2").arg(choice.number).arg(slot));
}

int runReset(VerbContext &context, const PortChoice &choice)
{
    CtlDevice *device = context.connect(ReadNeeds::boardStates());
    if (!device)
        return ExitDevice;
    OsdRun run(*device);
    int exitCode = ExitDone;
    bool queued = false;
    if (choice.all) {
        // No port is selected for "all", so there are no settings of a single port to print
        // afterwards; that is why the end of this function tells the two cases apart.
        queued = run.model().allOutputsReset();
    } else {
        if (!selectPort(context, run, choice, &exitCode) ||
            !checkOsdBoard(context, choice, &exitCode))
            return exitCode;
        // The page asks first; on the command line the verb is the answer.
        queued = run.model().sendFactoryReset();
    }
    QString error;
    // The settling time after the answers gives the model the chance to take in what the reset
    // port holds now. Printing straight after the wait could still show the values from before.
    if (!queued || !run.wait(&error) || !device->waitFor(CtlDevice::SettleMs, &error))
        return context.deviceError(
            error.isEmpty() ? QStringLiteral("the request could not be queued") : error);
    if (!choice.all)
        return printSettings(context, run, choice);
    return context.done({{QStringLiteral("side"), sideWord(false)},
                         {QStringLiteral("port"), QStringLiteral("all")},
                         {QStringLiteral("reset"), true}},
                        QStringLiteral("OSD of every output reset to its factory data"));
}

int runExport(VerbContext &context, const PortChoice &choice, const QString &path)
{
    std::unique_ptr<OsdRun> run;
    // Reading first makes the file hold what the device has now and not the settings stored on
    // this PC.
    if (const std::optional<int> failed = connectAndRead(context, run, choice))
        return *failed;
    // The model has told "Save config file fail!" already when this fails.
    if (!run->model().exportConfig(path))
        return context.deviceError(QStringLiteral("cannot write %1").arg(path));
    const QStringList lines = textLines(run->model());
    const QJsonObject document{
        {QStringLiteral("file"), path},
        {QStringLiteral("side"), sideWord(false)},
        {QStringLiteral("port"), choice.number},
        {QStringLiteral("textMode"),
         QString::fromLatin1(TextModes[std::clamp<int>(run->model().settings().textMode, 0, 2)])},
        {QStringLiteral("lines"), int(lines.size())}};
    return context.done(
        document, QStringLiteral("saved the OSD of output %1 to %2").arg(choice.number).arg(path));
}

int runImport(VerbContext &context, const PortChoice &choice, const QString &path)
{
    QByteArray content;
    QString error;
    // The bytes are read once and used for the checks and the import alike, which "-" depends on:
    // standard input cannot be read a second time.
    if (!readInputFile(path, &content, &error))
        return context.usageError(error);
    if (!hasOsdSection(content))
        return context.usageError(
            QStringLiteral("%1 is not an OSD config file: it has no %2 section")
                .arg(path, QString::fromLatin1(OsdConfigFile::Section)));
    // A trial reading over default settings, before connecting. Its values are dropped; it serves
    // to refuse an unreadable file while the device is still untouched.
    const OsdConfigFile::Reading check = OsdConfigFile::read(content, {}, OsdText::MaxNormalLines);
    if (check.result == IniReadResult::ReadFailed)
        return context.usageError(
            QStringLiteral("%1 cannot be read to its end (not UTF-8 text)").arg(path));

    std::unique_ptr<OsdRun> run;
    if (const std::optional<int> failed = connectAndRead(context, run, choice))
        return *failed;
    // The values over the device's own ones, as the model will take them.
    const OsdConfigFile::Reading reading =
        OsdConfigFile::read(content, run->model().settings(), OsdText::MaxNormalLines);
    // Limited values do not stop the import. They are told in a note beside the result and listed
    // again under "clamped" in the document, where the array is empty if nothing was limited.
    if (!reading.clamped.isEmpty())
        Output::note(QStringLiteral("%1: values out of range limited: %2")
                         .arg(path, reading.clamped.join(QStringLiteral(", "))));
    OsdModel &model = run->model();
    // The read behind the import makes the settings printed below those the device reports, not
    // the ones the file asked for.
    if (!run->exchange([&] { return model.importConfigData(content); }, true, &error))
        return context.deviceError(error);
    QString text;
    QJsonObject document = settingsJson(run->model(), choice, &text);
    document.insert(QStringLiteral("file"), path);
    document.insert(QStringLiteral("clamped"), QJsonArray::fromStringList(reading.clamped));
    return context.done(document, text);
}

int runOsd(VerbContext &context)
{
    QStringList words = context.arguments();
    QString error;
    // After this the words start with the action: "input 2 on" leaves "on", and "3 text A B"
    // leaves "text", "A" and "B". From here to the dispatch, wrong usage is refused without
    // connecting.
    const std::optional<PortChoice> choice = takePort(words, true, &error);
    if (!choice)
        return context.usageError(error);
    const QString action = words.isEmpty() ? QString() : words.takeFirst();
    const bool display = action == QLatin1String("on") || action == QLatin1String("off");
    // An empty action is let through on purpose: a port on its own means read and print, handled
    // at the end.
    if (action != QLatin1String("text") && action != QLatin1String("mode") &&
        action != QLatin1String("transparent") && action != QLatin1String("export") &&
        action != QLatin1String("import") && !action.isEmpty() && !display &&
        action != QLatin1String("reset"))
        return context.usageError(QStringLiteral("unknown OSD action \"%1\"").arg(action));
    // The option is registered for the whole osd verb, so it has to be refused by hand where it
    // would be ignored.
    if (context.has(QStringLiteral("mode")) && action != QLatin1String("text"))
        return context.usageError(QStringLiteral("--mode belongs to the text action"));
    // The verbs further down depend on this: they print "output" as a fixed word and read settings
    // that inputs do not have.
    if (choice->isInput && !display)
        return context.usageError(
            QStringLiteral("the OSD of an input can only be switched on or off"));
    // Keeps "all" away from the functions that select a port straight from its number, which is 0
    // in that case.
    if (choice->all && !display && action != QLatin1String("reset"))
        return context.usageError(QStringLiteral("\"all\" takes on, off or reset"));
    // text and mode are left out because they count their own words and have better messages for a
    // wrong number.
    if (action != QLatin1String("text") && action != QLatin1String("mode")) {
        const int expected =
            (action == QLatin1String("transparent") || action == QLatin1String("export") ||
             action == QLatin1String("import"))
                ? 1
                : 0;
        // Taking words.first() is possible in the second case because nothing was expected there,
        // so a mismatch means that at least one word is left. In the first case the list may be
        // empty and is not touched.
        if (words.size() != expected)
            return context.usageError(
                expected ? QStringLiteral("%1 needs one argument").arg(action)
                         : QStringLiteral("unexpected argument \"%1\"").arg(words.first()));
    }

    if (display)
        return runDisplay(context, *choice, action == QLatin1String("on"));
    if (action == QLatin1String("transparent"))
        return runTransparent(context, *choice, words.first());
    if (action == QLatin1String("text"))
        return runText(context, *choice, words);
    if (action == QLatin1String("mode"))
        return runMode(context, *choice, words);
    if (action == QLatin1String("reset"))
        return runReset(context, *choice);
    if (action == QLatin1String("export"))
        return runExport(context, *choice, words.first());
    if (action == QLatin1String("import"))
        return runImport(context, *choice, words.first());

    std::unique_ptr<OsdRun> run;
    if (const std::optional<int> failed = connectAndRead(context, run, *choice))
        return *failed;
    return printSettings(context, *run, *choice);
}

int runClockSync(VerbContext &context)
{
    CtlDevice *device = context.connect();
    if (!device)
        return ExitDevice;
    OsdRun run(*device);
    OsdModel &model = run.model();
    QDateTime sentTime;
    // Each call overwrites sentTime, so after the sync it holds the last time the model asked for.
    // With updates a second apart starting at 10:00:00, the third one makes the verb report
    // 10:00:02.
    model.setClockSource([&sentTime] {
        sentTime = QDateTime::currentDateTime();
        return sentTime;
    });
    const OperationResult result = run.syncClock();
    if (!result.succeeded())
        return context.deviceError(result.message);
    const QString when = sentTime.toString(Qt::ISODate);
    return context.done(
        {{QStringLiteral("clock"), when}, {QStringLiteral("updates"), OsdClock::Updates}},
        QStringLiteral("device clock set to %1").arg(when));
}

// The glyph verbs: "N" names an output, "all" every output.
std::optional<PortChoice> glyphPort(VerbContext &context, const QString &word, bool allowAll,
                                    int *exitCode)
{
    // takePort gets a list of one word, so a side word uses it up and fails for want of a number.
    // A choice returned from here is therefore always an output, by number or "all".
    QStringList words{word};
    QString error;
    std::optional<PortChoice> choice = takePort(words, allowAll, &error);
    if (!choice)
        *exitCode = context.usageError(error);
    return choice;
}

bool queueGlyphs(VerbContext &context, OsdRun &run, const PortChoice &choice, int *exitCode)
{
    // False has two meanings, told apart by exitCode: changed, the port was wrong and the user has
    // been told; still ExitDone, the model could not queue the glyphs and the caller has to say
    // so.
    if (choice.all)
        return run.model().writeGlyphsToAllPorts();
    if (!selectPort(context, run, choice, exitCode))
        return false;
    return run.model().writeGlyphs();
}

int writeGlyphs(VerbContext &context, const PortChoice &choice, const GlyphSet &glyphs,
                const QString &file)
{
    CtlDevice *device = context.connect();
    if (!device)
        return ExitDevice;
    OsdRun run(*device);
    // The glyphs must be in the model before queueGlyphs, whose calls carry no glyphs of their own
    // and write the ones the model holds.
    run.model().setGlyphs(glyphs);
    int exitCode = ExitDone;
    QString error;
    if (!queueGlyphs(context, run, choice, &exitCode))
        return exitCode != ExitDone
                   ? exitCode
                   : context.deviceError(QStringLiteral("the glyphs could not be queued"));
    if (!run.wait(&error))
        return context.deviceError(error);
    const QString port = choice.all ? QStringLiteral("every output")
                                    : QStringLiteral("output %1").arg(choice.number);
    QJsonObject document{{QStringLiteral("port"), choice.all ? QJsonValue(QStringLiteral("all"))
                                                             : QJsonValue(choice.number)},
                         {QStringLiteral("glyphs"), GlyphSet::Count}};
    // An empty name stands for the built-in glyphs; the document then has no "file" and the text
    // says "(built-in)".
    if (!file.isEmpty())
        document.insert(QStringLiteral("file"), file);
    return context.done(document, QStringLiteral("wrote %1 glyphs%2 to %3")
                                      .arg(GlyphSet::Count)
                                      .arg(file.isEmpty() ? QStringLiteral(" (built-in)")
                                                          : QStringLiteral(" of ") + file)
                                      .arg(port));
}

int runFontRead(VerbContext &context)
{
    int exitCode = ExitDone;
    // "all" is not allowed here because the file takes the glyphs of a single output.
    const std::optional<PortChoice> choice =
        glyphPort(context, context.argument(0), false, &exitCode);
    if (!choice)
        return exitCode;
    const QString path = context.argument(1);
    CtlDevice *device = context.connect();
    if (!device)
        return ExitDevice;
    OsdRun run(*device);
    if (!selectPort(context, run, *choice, &exitCode))
        return exitCode;
    QString error;
    // The model's glyphs are those of the port only after the wait. Saving before it would write
    // out what the model held earlier.
    if (!run.model().readGlyphs() || !run.wait(&error))
        return context.deviceError(error.isEmpty() ? QStringLiteral("the reads could not be queued")
                                                   : error);
    // Returns without context.done(), as a result line on standard output would end up inside the
    // data file.
    if (path == QLatin1String("-")) {
        // The file itself is what the verb prints.
        UserFiles::toStandardOutput(FlashDataFile::content(run.model().glyphs()));
        return ExitDone;
    }
    if (!UserFiles::save(path, FlashDataFile::content(run.model().glyphs()), &error))
        return context.deviceError(error);
    return context.done({{QStringLiteral("file"), path},
                         {QStringLiteral("port"), choice->number},
                         {QStringLiteral("glyphs"), GlyphSet::Count}},
                        QStringLiteral("saved the %1 glyphs of output %2 to %3")
                            .arg(GlyphSet::Count)
                            .arg(choice->number)
                            .arg(path));
}

int runFontWrite(VerbContext &context)
{
    int exitCode = ExitDone;
    const std::optional<PortChoice> choice =
        glyphPort(context, context.argument(0), true, &exitCode);
    if (!choice)
        return exitCode;
    const QString path = context.argument(1);
    QByteArray content;
    QString error;
    if (!readInputFile(path, &content, &error))
        return context.usageError(error);
    // Parsed before writeGlyphs connects, so a file in the wrong format is refused before a glyph
    // is sent.
    const std::optional<GlyphSet> glyphs = FlashDataFile::parse(content);
    if (!glyphs)
        return context.usageError(
            QStringLiteral("%1: file format error! (its first line lacks \"%2\")")
                .arg(path, QString::fromLatin1(FlashDataFile::Header)));
    return writeGlyphs(context, *choice, *glyphs, path);
}

int runFontDefaults(VerbContext &context)
{
    int exitCode = ExitDone;
    // This verb is registered with no required argument, so the list is tested before argument 0
    // is asked for.
    const QString word =
        context.arguments().isEmpty() ? QStringLiteral("all") : context.argument(0);
    const std::optional<PortChoice> choice = glyphPort(context, word, true, &exitCode);
    if (!choice)
        return exitCode;
    // A default-constructed GlyphSet holds the built-in glyphs, and the empty name makes
    // writeGlyphs report them as such.
    return writeGlyphs(context, *choice, GlyphSet(), QString());
}

// Each entry gives the verb's words, its arguments, a summary, the long help, the least and
// greatest number of arguments, the options and the function. -1 sets no upper limit, which "osd"
// needs for its LINE arguments. The functions use the counts: runFontRead takes arguments 0 and 1
// without a test because 2 are required.
const VerbRegistration registration{
    {QStringLiteral("osd"),
     QStringLiteral("[output|input] N|all [on|off | transparent on|off | text LINE... | "
                    "mode save|recall M | reset | export FILE | import FILE]"),
     QStringLiteral("read a port's OSD, switch it, send its text, keep modes, exchange .osd files"),
     QStringLiteral(
         "N alone names an output. Without an action the OSD settings and text of the output are "
         "read and printed; only outputs with SDI to HDMI boards have an OSD to read.\n"
         "  on|off               show or hide the OSD (inputs too; \"all\": every port of the "
         "side)\n"
         "  transparent on|off   the background\n"
         "  text LINE...         the text, one argument a line (at most 23, or 8 of 14 or 11 "
         "characters with --mode 3x3 or 3x4), with the clock the device is set to show; "
         "read back and printed\n"
         "  mode save|recall M   the device's stored modes 1 to 8\n"
         "  reset                the factory data (\"all\": every output)\n"
         "  export FILE          the settings and text as an OSD config file\n"
         "  import FILE          apply an OSD config file (values out of range are limited)"),
     1,
     -1,
     {{QStringLiteral("mode"), QStringLiteral("MODE"),
       QStringLiteral("the text mode of text: normal, 3x3 or 3x4")}},
     runOsd},
    {QStringLiteral("osd clock sync"),
     QString(),
     QStringLiteral("set the device clock from this PC's clock"),
     QStringLiteral("Sends the three clock updates the OSD page sends after connecting, a second "
                    "apart, to every port."),
     0,
     0,
     {},
     runClockSync},
    {QStringLiteral("font read"),
     QStringLiteral("N FILE"),
     QStringLiteral("save the clock-digit glyphs of output N as a flash data file (FILE - : "
                    "standard output)"),
     QString(),
     2,
     2,
     {},
     runFontRead,
     /*lastArgumentIsOutputFile=*/true},
    {QStringLiteral("font write"),
     QStringLiteral("N|all FILE"),
     QStringLiteral("write the glyphs of a flash data file to output N or to every output"),
     QStringLiteral("FILE - reads standard input."),
     2,
     2,
     {},
     runFontWrite},
    {QStringLiteral("font defaults"),
     QStringLiteral("[N|all]"),
     QStringLiteral("write the built-in glyphs to output N or to every output (the default)"),
     QString(),
     0,
     1,
     {},
     runFontDefaults},
};

} // namespace
