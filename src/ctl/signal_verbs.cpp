// The signal verbs of qelvo-ctl: the board table, a port's type, format and audio, the bulk DVI
// and VGA sets, and the picture quality and position values. A change is one of the signal
// operations (the page's requests, then the read-back); the verb parses, runs it and prints what
// the device then reports.
#include "ctl/ctl_notifier.h"
#include "ctl/device_refusal.h"
#include "ctl/device_wall.h"
#include "ctl/verb_context.h"
#include "device/board_states.h"
#include "device/device_state.h"
#include "routing/port_reports.h"
#include "signal/fine_tune_model.h"
#include "signal/signal_operations.h"
#include "signal/signal_settings_model.h"
#include "wall/wall_model.h"

#include <QJsonArray>
#include <algorithm>

namespace {

// The order is part of the contract: runPicture passes a word's index on as the item to set and
// uses FineTuneModel slider numbers from Brightness to Sharpness as indexes into this list. The
// words also serve as JSON keys.
const QStringList PictureWords{QStringLiteral("brightness"), QStringLiteral("contrast"),
                               QStringLiteral("saturation"), QStringLiteral("sharpness")};
// The words as typed, in lower case because the argument is lowered before the lookup. A word's
// index is the item of a PositionOperation::Change and also its offset from the first slider of
// the active group.
const QStringList PositionWords{QStringLiteral("hstart"), QStringLiteral("vstart"),
                                QStringLiteral("hsize"), QStringLiteral("vsize")};
// JSON keys for the same items, index for index with PositionWords. runPosition walks both lists
// up to FineTuneModel::PositionItems, so a new item needs an entry in each.
const QStringList PositionFields{QStringLiteral("hStart"), QStringLiteral("vStart"),
                                 QStringLiteral("hSize"), QStringLiteral("vSize")};

// A port as the command line names it. It is parsed before there is a connection, so it may lie
// beyond the device until portBeyondDevice has compared it with the board counts.
struct PortChoice
{
    // False stands for an output, so the default value is the first output.
    bool input = false;
    int port = 0; // 0-based within its kind
};

// Adds the 1 that parsePort took off, so that messages show the number the user typed: port 2 is
// printed as 3.
QString portText(const PortChoice &choice)
{
    return QStringLiteral("%1 %2").arg(PortReports::sideWord(choice.input)).arg(choice.port + 1);
}

// "input 3" or "output 12" from two words, checked against the device once it is connected.
std::optional<PortChoice> parsePort(VerbContext &context, int first, int *exitCode)
{
    // The side is compared as typed: "Input" is refused, unlike the picture, position and dvi/vga
    // words, which are lowered first.
    const QString side = context.argument(first);
    PortChoice choice;
    if (side == QLatin1String("input")) {
        choice.input = true;
    } else if (side != QLatin1String("output")) {
        *exitCode = context.usageError(QStringLiteral("say input or output, not \"%1\"").arg(side));
        return std::nullopt;
    }
    // This step checks just the general range of a port number. Whether the device has that many
    // ports is not known before the connection.
    const std::optional<int> number = VerbContext::portNumber(context.argument(first + 1));
    if (!number) {
        *exitCode = context.usageError(
            QStringLiteral("\"%1\" is not a port number (1-255)").arg(context.argument(first + 1)));
        return std::nullopt;
    }
    // From here on ports count from 0: "output 12" becomes port 11.
    choice.port = *number - 1;
    return choice;
}

// Null when the port exists on the device; otherwise the usage error was printed.
std::optional<int> portBeyondDevice(VerbContext &context, CtlDevice &device,
                                    const PortChoice &choice)
{
    // Reads the board counts, so the device must be connected by now.
    const int count = choice.input ? device.boards().inputCount() : device.boards().outputCount();
    // The port is 0-based and the count is not: with 8 outputs, port 7 (typed as 8) passes and
    // port 8 (typed as 9) is refused.
    if (choice.port < count)
        return std::nullopt;
    return context.usageError(QStringLiteral("the device has %1 %2s, not %3")
                                  .arg(count)
                                  .arg(PortReports::sideWord(choice.input))
                                  .arg(choice.port + 1));
}

// The pages' two models on the one connection. They live as long as the connection, since the
// dispatch hands answers to the fine-tune model until the link is down.
struct SignalModels
{
    // Plain pointers that whoever holds this struct does not delete. Copying the struct copies the
    // pointers, not the models.
    SignalSettingsModel *settings = nullptr;
    FineTuneModel *fineTune = nullptr;
};

// Builds a new pair and makes its fine-tune model the dispatch target, so a verb calls this once,
// after connecting, and before it runs an operation that waits for the device's answers.
SignalModels signalModels(CtlDevice &device)
{
    DeviceLink &link = device.session().link();
    SignalModels models;
    models.settings =
        new SignalSettingsModel(device.device(), device.boards(), link, &link, &device);
    showMessagesOf(*models.settings);
    // A command line has no format hot key: the input format lists are always open.
    models.settings->toggleInputFormats();
    // Passes board states that arrive during an operation on to the settings model. The reports
    // are built from that model, so without this link they would miss the read-back.
    QObject::connect(&device, &CtlDevice::boardStateChanged, models.settings,
                     &SignalSettingsModel::boardChanged);
    // The fine-tune model is given the settings model by reference, which is why the settings
    // model is created first.
    models.fineTune =
        new FineTuneModel(device.device(), device.boards(), link, *models.settings, &link, &device);
    showMessagesOf(*models.fineTune);
    // The lambda refers to the local struct, so it is valid only while this function runs. What it
    // stores in the targets is the pointer to the model, which outlives the call.
    device.changeTargets(
        [&models](DispatchTargets &targets) { targets.fineTune = models.fineTune; });
    return models;
}

// Connects for a verb on one port and builds the pages' models. Nothing after the failure was
// printed (the port is not on the device, or the connection failed), with the exit code in
// *exitCode.
std::optional<SignalModels> portModels(VerbContext &context, const PortChoice &choice,
                                       int *exitCode,
                                       const ReadNeeds &needs = ReadNeeds::signalChange())
{
    // The default needs are those of a signal change; runPicture asks for the board states
    // instead.
    CtlDevice *device = context.connect(needs);
    if (!device) {
        *exitCode = ExitDevice;
        return std::nullopt;
    }
    // The port is checked before the models are built, so a verb that ends here has left no
    // fine-tune model in the dispatch targets.
    if (const std::optional<int> beyond = portBeyondDevice(context, *device, choice)) {
        *exitCode = *beyond;
        return std::nullopt;
    }
    return signalModels(*device);
}

// The current entry as JSON. Null, not an empty string, tells a reader that there is no known
// selection.
QJsonValue selectedEntry(const ChoiceList &list)
{
    // Guards the index from both sides: a negative one, and one at or past the end, which covers
    // every index when the list is empty.
    if (list.selected < 0 || list.selected >= list.entries.size())
        return QJsonValue();
    return list.entries[list.selected];
}

// The table's form of the same entry, with "-" where the JSON has null. A disabled list still
// shows its selection here.
QString selectedText(const ChoiceList &list)
{
    const QJsonValue entry = selectedEntry(list);
    return entry.isNull() ? QStringLiteral("-") : entry.toString();
}

// What a user can choose from: nothing when the list cannot be used.
QJsonArray choicesJson(const ChoiceList &list)
{
    return list.enabled ? QJsonArray::fromStringList(list.entries) : QJsonArray();
}

// Starts from the board's own report and adds the page's lists. QJsonObject::insert replaces an
// existing key, so a key added below wins over one of the same name in the report.
QJsonObject inputJson(const SignalSettingsModel &model, int input)
{
    QJsonObject port = PortReports::inputBoardJson(model.boards(), input);
    port.insert(QStringLiteral("number"), input + 1);
    const ChoiceList type = model.inputTypeList(input);
    const ChoiceList format = model.inputFormatList(input);
    const ChoiceList audio = model.inputAudioList(input);
    port.insert(QStringLiteral("typeEntry"), selectedEntry(type));
    // A UHD input offers no type choices here, even if its list is enabled. Its current type is
    // still given in typeEntry.
    port.insert(QStringLiteral("typeChoices"), BoardType::isUhd(model.boards().input(input).type)
                                                   ? QJsonArray()
                                                   : choicesJson(type));
    port.insert(QStringLiteral("formatEntry"), selectedEntry(format));
    port.insert(QStringLiteral("formatChoices"), choicesJson(format));
    port.insert(QStringLiteral("audioChoices"), choicesJson(audio));
    return port;
}

// The output counterpart of inputJson. Type choices depend on the list's enabled flag alone, with
// no UHD exception, and the feed text takes the place of audio.
QJsonObject outputJson(const SignalSettingsModel &model, int output)
{
    QJsonObject port = PortReports::outputBoardJson(model.boards(), output);
    port.insert(QStringLiteral("number"), output + 1);
    const ChoiceList type = model.outputTypeList(output);
    const ChoiceList format = model.outputFormatList(output);
    port.insert(QStringLiteral("typeEntry"), selectedEntry(type));
    port.insert(QStringLiteral("typeChoices"), choicesJson(type));
    port.insert(QStringLiteral("formatEntry"), selectedEntry(format));
    port.insert(QStringLiteral("formatChoices"), choicesJson(format));
    port.insert(QStringLiteral("feedText"), model.outputFeedText(output));
    return port;
}

// Differs from the type and format cells: a disabled audio list shows "-" even when it has a
// selected entry, because the board then has no audio choice to show.
QString audioText(const SignalSettingsModel &model, int input)
{
    const ChoiceList audio = model.inputAudioList(input);
    return audio.enabled ? selectedText(audio) : QStringLiteral("-");
}

// The cells must keep the order of the headings in inputTable, as nothing else ties a value to its
// column.
QStringList inputRow(const SignalSettingsModel &model, int input)
{
    return {QString::number(input + 1), selectedText(model.inputTypeList(input)),
            selectedText(model.inputFormatList(input)), model.inputTimingText(input),
            audioText(model, input)};
}

// The cells follow the headings in outputTable, and the feed text fills the last one.
QStringList outputRow(const SignalSettingsModel &model, int output)
{
    return {QString::number(output + 1), selectedText(model.outputTypeList(output)),
            selectedText(model.outputFormatList(output)), model.outputFeedText(output)};
}

// Takes 0-based ports in the order they are to be printed. The same table thus serves the full
// listing and the single port shown after a change.
QString inputTable(const SignalSettingsModel &model, const QList<int> &inputs)
{
    QList<QStringList> rows;
    for (int input : inputs)
        rows.append(inputRow(model, input));
    return alignedTable({QStringLiteral("Input"), QStringLiteral("Type"), QStringLiteral("Format"),
                         QStringLiteral("Timing"), QStringLiteral("Audio")},
                        rows);
}

QString outputTable(const SignalSettingsModel &model, const QList<int> &outputs)
{
    QList<QStringList> rows;
    for (int output : outputs)
        rows.append(outputRow(model, output));
    return alignedTable({QStringLiteral("Output"), QStringLiteral("Type"), QStringLiteral("Format"),
                         QStringLiteral("Feed")},
                        rows);
}

// The 0-based ports of a side, so 3 gives 0, 1, 2. A side without boards gives an empty list and
// so a table without rows.
QList<int> allPorts(int count)
{
    QList<int> ports;
    for (int port = 0; port < count; ++port)
        ports.append(port);
    return ports;
}

// Adds the side to the port's object, since a port printed alone has no "inputs" or "outputs"
// array around it to tell which side it belongs to.
QJsonObject portJson(const SignalSettingsModel &model, const PortChoice &choice)
{
    QJsonObject port =
        choice.input ? inputJson(model, choice.port) : outputJson(model, choice.port);
    port.insert(QStringLiteral("side"), PortReports::sideWord(choice.input));
    return port;
}

QString portTable(const SignalSettingsModel &model, const PortChoice &choice)
{
    return choice.input ? inputTable(model, {choice.port}) : outputTable(model, {choice.port});
}

// The entry of a list that a user named, ignoring case.
int entryNamed(const ChoiceList &list, const QString &name)
{
    for (qsizetype entry = 0; entry < list.entries.size(); ++entry) {
        // The whole entry must match: "1920X1080P60" finds "1920x1080p60", but "1920x1080" does
        // not. Of equal entries the first wins.
        if (list.entries[entry].compare(name, Qt::CaseInsensitive) == 0)
            return int(entry);
    }
    // Also the result for an empty list. Callers test for a negative index before passing it on.
    return -1;
}

// Shows the boards without running an operation: the connection is asked for the board states, and
// the models are built just to turn those into the page's lists and texts.
int runSignal(VerbContext &context)
{
    CtlDevice *device = context.connect(ReadNeeds::boardStates());
    if (!device)
        return ExitDevice;
    const SignalModels models = signalModels(*device);
    const SignalSettingsModel &model = *models.settings;
    QJsonArray inputs;
    // Every port is added in order, so the element at index 0 has number 1, at index 1 number 2,
    // and so on.
    for (int input = 0; input < model.inputCount(); ++input)
        inputs.append(inputJson(model, input));
    QJsonArray outputs;
    for (int output = 0; output < model.outputCount(); ++output)
        outputs.append(outputJson(model, output));
    const QJsonObject document{{QStringLiteral("altUhdFormats"), device->device().altUhdFormats},
                               {QStringLiteral("inputs"), inputs},
                               {QStringLiteral("outputs"), outputs}};
    return context.done(document, inputTable(model, allPorts(model.inputCount())) +
                                      QLatin1Char('\n') +
                                      outputTable(model, allPorts(model.outputCount())));
}

// Runs a change of a port's list entry and prints the port as the device then reports it.
int runBoardChange(VerbContext &context, BoardSetting setting, const PortChoice &choice,
                   const QString &entryName)
{
    int exitCode = ExitUsage;
    const std::optional<SignalModels> models = portModels(context, choice, &exitCode);
    if (!models)
        return exitCode;
    // Not null here, because portModels returns models only after a successful connection.
    CtlDevice *device = context.device();
    SignalSettingsModel &model = *models->settings;
    const PortSide side = choice.input ? PortSide::Input : PortSide::Output;
    // Asked before the name is looked up, so that a setting which cannot change gives its reason
    // and not a complaint about the user's word.
    const QString fixed = BoardChangeOperation::fixedReason(model, side, choice.port, setting);
    if (!fixed.isEmpty())
        return context.usageError(fixed);
    // The entry is handed to the operation as an index into this list, so the lookup has to use
    // the list for the same side, port and setting.
    const ChoiceList before = BoardChangeOperation::list(model, side, choice.port, setting);
    const int entry = entryNamed(before, entryName);
    const QString what = setting == BoardSetting::Type     ? QStringLiteral("type")
                         : setting == BoardSetting::Format ? QStringLiteral("format")
                                                           : QStringLiteral("audio");
    // The message lists the entries as the device's current state offers them, which is why a
    // wrong name can be reported only after connecting.
    if (entry < 0)
        return context.usageError(
            QStringLiteral("\"%1\" is not a %2 of %3; choose one of: %4")
                .arg(entryName, what, portText(choice), before.entries.join(QStringLiteral(", "))));

    const bool force = context.has(QStringLiteral("force"));
    std::unique_ptr<DeviceWall> wall;
    // The wall is read just for a type or format change without --force. An audio change or a
    // forced one skips that reading, and the operation gets a null wall.
    if (!force && setting != BoardSetting::Audio) {
        wall = std::make_unique<DeviceWall>(*device);
        QString error;
        // If the wall cannot be read the verb stops before any change, since the operation could
        // not tell whether the wall uses the port.
        if (!wall->read(&error))
            return context.deviceError(error);
    }
    // The operation gets a bare pointer into the wall, so the wall is declared first and destroyed
    // after it. The force flag goes along, as a null wall alone would not say why it is missing.
    BoardChangeOperation operation(device->session(), model, wall ? &wall->wall : nullptr,
                                   {side, choice.port, setting, entry, force});
    const OperationResult result = DeviceOperation::run(operation);
    // Built after the run, because the lists come from the model and would show the old state if
    // read earlier.
    const QJsonObject document = portJson(model, choice);
    const QString text = portTable(model, choice);
    // A request found invalid is reported as wrong usage, without the port's table. Other failures
    // below print the port too, so the user sees what state it was left in.
    if (result.outcome == OperationResult::Outcome::Invalid)
        return context.usageError(result.message);
    if (!result.succeeded())
        return context.deviceError(result.message, document, text);
    return context.done(document, text);
}

// Argument 0 is the side, 1 the number and 2 the entry's name. The registration's counts of 3 and
// 3 fit these indexes.
int runSignalType(VerbContext &context)
{
    int exitCode = ExitUsage;
    const std::optional<PortChoice> choice = parsePort(context, 0, &exitCode);
    if (!choice)
        return exitCode;
    return runBoardChange(context, BoardSetting::Type, *choice, context.argument(2));
}

// Takes the same three arguments as runSignalType and differs only in the setting it passes on.
int runSignalFormat(VerbContext &context)
{
    int exitCode = ExitUsage;
    const std::optional<PortChoice> choice = parsePort(context, 0, &exitCode);
    if (!choice)
        return exitCode;
    return runBoardChange(context, BoardSetting::Format, *choice, context.argument(2));
}

// The command has no side word, so the number is argument 0 and the port is made an input here:
// "signal audio 4 external" changes input port 3 counted from 0.
int runSignalAudio(VerbContext &context)
{
    const std::optional<int> number = VerbContext::portNumber(context.argument(0));
    if (!number)
        return context.usageError(
            QStringLiteral("\"%1\" is not a port number (1-255)").arg(context.argument(0)));
    return runBoardChange(context, BoardSetting::Audio, PortChoice{true, *number - 1},
                          context.argument(1));
}

// Checks both words before connecting, so a typing error does not open the device.
int runSignalAll(VerbContext &context)
{
    const QString side = context.argument(0);
    if (side != QLatin1String("input") && side != QLatin1String("output"))
        return context.usageError(QStringLiteral("say input or output, not \"%1\"").arg(side));
    const bool input = side == QLatin1String("input");
    const QString kind = context.argument(1).toLower();
    if (kind != QLatin1String("dvi") && kind != QLatin1String("vga"))
        return context.usageError(
            QStringLiteral("say dvi or vga, not \"%1\"").arg(context.argument(1)));
    const bool vga = kind == QLatin1String("vga");

    CtlDevice *device = context.connect(ReadNeeds::signalChange());
    if (!device)
        return ExitDevice;
    // The struct returned by signalModels is a temporary that ends with this statement. The
    // reference stays good because the model itself is a separate object on the heap.
    SignalSettingsModel &model = *signalModels(*device).settings;
    const PortSide portSide = input ? PortSide::Input : PortSide::Output;
    SetAllBoardsOperation operation(device->session(), model, portSide, vga);
    const OperationResult result = DeviceOperation::run(operation);

    const BoardStates &boards = model.boards();
    // The operation covers the whole side, so every port of that side is reported, whether or not
    // it changed.
    const int count = input ? boards.inputCount() : boards.outputCount();
    QJsonArray ports;
    for (int port = 0; port < count; ++port)
        ports.append(input ? inputJson(model, port) : outputJson(model, port));
    // The port array is named after the side, and "changed" is counted by the operation. The type
    // is the one the operation asks for on that side, so for "dvi" it can differ between inputs
    // and outputs.
    QJsonObject document{
        {QStringLiteral("side"), side},
        {QStringLiteral("type"), BoardType::name(SetAllBoardsOperation::wantedType(portSide, vga))},
        {QStringLiteral("changed"), int(operation.changedPorts().size())},
        {input ? QStringLiteral("inputs") : QStringLiteral("outputs"), ports}};
    const QString text =
        input ? inputTable(model, allPorts(count)) : outputTable(model, allPorts(count));
    // A run that fails partway still prints the table, because some boards may have changed before
    // the failure.
    if (!result.succeeded())
        return context.deviceError(result.message, document, text);
    return context.done(document, text);
}

// A value as typed: one to three digits.
std::optional<int> typedValue(const QString &text)
{
    // The length limit keeps the number at 999 or less, so the conversion cannot overflow. "1000",
    // "-5" and an empty text give nothing. The upper bound of a particular value is not checked
    // here.
    if (text.isEmpty() || text.size() > 3 ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    return text.toInt();
}

// Null marks a slider that is not shown, so a reader does not take its stored number for a
// reported value.
QJsonValue sliderJson(const FineTuneModel &model, int slider)
{
    const FineTuneModel::SliderState &state = model.slider(slider);
    return state.shown ? QJsonValue(state.value) : QJsonValue();
}

// The exit of an operation that printed nothing yet: bad usage when it found the request
// invalid, a device error otherwise.
int operationFailure(VerbContext &context, const OperationResult &result,
                     const QJsonObject &document = {}, const QString &text = {})
{
    // For an invalid request the document and text are dropped, as usageError takes just the
    // message.
    if (result.outcome == OperationResult::Outcome::Invalid)
        return context.usageError(result.message);
    return context.deviceError(result.message, document, text);
}

// Two arguments read the values, four set one first. Both ways run the same operation and print
// all four sliders.
int runPicture(VerbContext &context)
{
    const int arguments = int(context.arguments().size());
    // The registration allows 2 to 4 arguments, so a word without its value gets this far and has
    // to be refused by hand.
    if (arguments == 3)
        return context.usageError(QStringLiteral("give the VALUE for %1").arg(context.argument(2)));
    int exitCode = ExitUsage;
    const std::optional<PortChoice> choice = parsePort(context, 0, &exitCode);
    if (!choice)
        return exitCode;
    if (choice->input)
        return context.usageError(QStringLiteral("picture values belong to output boards"));
    // -1 has two meanings: nothing to set, or a word that was not found. The argument count in the
    // next test tells them apart.
    const int item = arguments == 4 ? int(PictureWords.indexOf(context.argument(2).toLower())) : -1;
    if (arguments == 4 && item < 0)
        return context.usageError(
            QStringLiteral("say %1, not \"%2\"")
                .arg(PictureWords.join(QLatin1Char('|')), context.argument(2)));
    // Stays empty for a plain read, which is how the operation knows that there is nothing to
    // write.
    std::optional<std::pair<int, int>> set;
    if (item >= 0) {
        const std::optional<int> value = typedValue(context.argument(3));
        if (!value)
            return context.usageError(
                QStringLiteral("the %1 of %2 is a number, not \"%3\"")
                    .arg(PictureWords[item], portText(*choice), context.argument(3)));
        // "contrast 40" becomes {1, 40}, with 1 the word's index in PictureWords. Whether 40 fits
        // the board is not decided here.
        set = std::pair{item, *value};
    }

    const std::optional<SignalModels> models =
        portModels(context, *choice, &exitCode, ReadNeeds::boardStates());
    if (!models)
        return exitCode;
    FineTuneModel &model = *models->fineTune;
    PictureOperation operation(context.device()->session(), model, choice->port, set);
    const OperationResult result = DeviceOperation::run(operation);
    // Returns before any slider is looked at, so an invalid request prints no values. A failure
    // that passes this point keeps its document and text.
    if (result.outcome == OperationResult::Outcome::Invalid)
        return context.usageError(result.message);

    QJsonObject values;
    QJsonObject maximum;
    QList<QPair<QString, QString>> fields;
    for (int slider = FineTuneModel::Brightness; slider <= FineTuneModel::Sharpness; ++slider) {
        values.insert(PictureWords[slider], sliderJson(model, slider));
        // The maximum is reported per slider, since the ranges differ, and also for a slider whose
        // value is null.
        maximum.insert(PictureWords[slider], model.slider(slider).maximum);
        const QJsonValue shown = sliderJson(model, slider);
        fields.append({PictureWords[slider],
                       shown.isNull() ? QStringLiteral("-") : QString::number(shown.toInt())});
    }
    const QJsonObject document{{QStringLiteral("output"), choice->port + 1},
                               {QStringLiteral("values"), values},
                               {QStringLiteral("maximum"), maximum}};
    const QString text = alignedFields(fields);
    if (!result.succeeded())
        return operationFailure(context, result, document, text);
    return context.done(document, text);
}

// Like runPicture, but for both sides, with steps as well as values, and with sliders that belong
// to one of two groups depending on the board.
int runPosition(VerbContext &context)
{
    const int arguments = int(context.arguments().size());
    if (arguments == 3)
        return context.usageError(QStringLiteral("give the VALUE for %1").arg(context.argument(2)));
    int exitCode = ExitUsage;
    const std::optional<PortChoice> choice = parsePort(context, 0, &exitCode);
    if (!choice)
        return exitCode;
    const int item =
        arguments == 4 ? int(PositionWords.indexOf(context.argument(2).toLower())) : -1;
    if (arguments == 4 && item < 0)
        return context.usageError(
            QStringLiteral("say %1, not \"%2\"")
                .arg(PositionWords.join(QLatin1Char('|')), context.argument(2)));
    const QString valueText = context.argument(3);
    // The item is -1 for a plain read. Otherwise either step or value is filled in below and the
    // other keeps its default.
    PositionOperation::Change change;
    change.side = choice->input ? PortSide::Input : PortSide::Output;
    change.port = choice->port;
    change.item = item;
    // Tested before typedValue, which refuses signs. So "+1" is a step, "1" is the value 1, and
    // "+2" falls through to the number check and is refused.
    if (valueText == QLatin1String("+1") || valueText == QLatin1String("-1")) {
        change.step = valueText == QLatin1String("+1") ? 1 : -1;
    } else if (item >= 0) {
        const std::optional<int> value = typedValue(valueText);
        if (!value)
            return context.usageError(QStringLiteral("the %1 of %2 is a number (or +1, -1), not "
                                                     "\"%3\"")
                                          .arg(PositionWords[item], portText(*choice), valueText));
        change.value = *value;
    }

    CtlDevice *device = context.connect(ReadNeeds::boardStates());
    if (!device)
        return ExitDevice;
    // Follows the order of portModels: connect, check the port, then build the models.
    if (const std::optional<int> beyond = portBeyondDevice(context, *device, *choice))
        return *beyond;
    FineTuneModel &model = *signalModels(*device).fineTune;
    PositionOperation operation(device->session(), model, change);
    const OperationResult result = DeviceOperation::run(operation);
    // With neither group enabled there are no position sliders to report, so a failure then prints
    // its message alone. A failure with a group enabled goes on and prints the values as they
    // stand.
    if (result.outcome == OperationResult::Outcome::Invalid ||
        (!result.succeeded() && !model.overscanGroupEnabled() && !model.vgaGroupEnabled()))
        return operationFailure(context, result);

    // The overscan and VGA groups have their own sliders in the model. It is asked after the
    // operation, when the board's state decides which group applies.
    const int first = PositionOperation::firstSliderOfGroup(model);
    QJsonObject values;
    QList<QPair<QString, QString>> fields;
    for (int index = 0; index < FineTuneModel::PositionItems; ++index) {
        // An item's slider is the group's first slider plus the item's index, so vstart, index 1,
        // is first + 1 in either group.
        const QJsonValue reported = sliderJson(model, first + index);
        values.insert(PositionFields[index], reported);
        fields.append({PositionWords[index], reported.isNull()
                                                 ? QStringLiteral("-")
                                                 : QString::number(reported.toInt())});
    }
    // One maximum, taken from the group's first slider, stands for all four values, whereas
    // runPicture gives one per slider.
    const QJsonObject document{{QStringLiteral("side"), PortReports::sideWord(choice->input)},
                               {QStringLiteral("number"), choice->port + 1},
                               {QStringLiteral("group"), model.vgaGroupEnabled()
                                                             ? QStringLiteral("vga")
                                                             : QStringLiteral("overscan")},
                               {QStringLiteral("values"), values},
                               {QStringLiteral("maximum"), model.slider(first).maximum}};
    const QString text = alignedFields(fields);
    if (!result.succeeded())
        return operationFailure(context, result, document, text);
    return context.done(document, text);
}

// Defined above the registration because objects at namespace scope in one source file are
// initialized in order, and the table copies this one. The name must match the one runBoardChange
// asks for.
const VerbOption ForceOption{QStringLiteral("force"), QString(),
                             QStringLiteral("change the port even where the video wall uses it")};

// The two numbers in each entry are the fewest and the most arguments. The run functions index
// their arguments by these counts, so changing a count means checking the function as well.
const VerbRegistration registration{
    {QStringLiteral("signal"),
     QString(),
     QStringLiteral("show the type, format, timing and audio of every input and output board"),
     QStringLiteral("The boards as the signal settings page shows them. With --json every port "
                    "also lists the entries its type, format and audio can be set to "
                    "(typeChoices, formatChoices, audioChoices; empty when the board has no "
                    "choice)."),
     0,
     0,
     {},
     runSignal},
    {QStringLiteral("signal type"),
     QStringLiteral("input|output N NAME"),
     QStringLiteral("set a board's type (DVI, VGA, HDCP-ON, HDBST-DVI, UHD-DVI, ...)"),
     QStringLiteral("NAME is an entry of the port's type list, in any case: DVI, CVBS, YPbPr, VGA "
                    "and for outputs HDMI; HDBST-HDMI or HDBST-DVI for an HDBST output; HDCP-OFF "
                    "or HDCP-ON for an HDMI-Direct output; UHD-HDMI, UHD-DVI, UHD-HDMI-1.4 or "
                    "UHD-HDMI-2.2 for a UHD output. The port is read again afterwards and what "
                    "the device reported is printed. As on the signal settings page, the type of "
                    "a non-UHD output that a stitched screen of the device's video wall uses is "
                    "not changed (exit 1) unless --force is given."),
     3,
     3,
     {ForceOption},
     runSignalType},
    {QStringLiteral("signal format"),
     QStringLiteral("input|output N ENTRY"),
     QStringLiteral("set a board's format (1920x1080p60, PAL, 4K2Kp30, ...)"),
     QStringLiteral("ENTRY is an entry of the port's format list, in any case (\"qelvo-ctl --json "
                    "signal\" lists them). An output's type must be known first. The port is "
                    "read again afterwards and what the device reported is printed. As on the "
                    "signal settings page, the format of a non-UHD output or of an input that a "
                    "stitched screen of the device's video wall uses is not changed (exit 1) "
                    "unless --force is given."),
     3,
     3,
     {ForceOption},
     runSignalFormat},
    {QStringLiteral("signal audio"),
     QStringLiteral("N auto|external"),
     QStringLiteral("choose the audio of a UHD input board"),
     QStringLiteral("Only UHD input boards choose their audio. The choice is read back."),
     2,
     2,
     {},
     runSignalAudio},
    {QStringLiteral("signal all"),
     QStringLiteral("input|output dvi|vga"),
     QStringLiteral("set every multi-format board of a side to DVI or VGA, then read them all"),
     QStringLiteral("As \"All DVI\" and \"All VGA\" of the signal settings page: every DVI, CVBS, "
                    "YPbPr, VGA or HDMI board of the side takes the type (outputs take HDMI for "
                    "dvi), then every port of the side is read again."),
     2,
     2,
     {},
     runSignalAll},
    {QStringLiteral("picture"),
     QStringLiteral("output N [brightness|contrast|saturation|sharpness VALUE]"),
     QStringLiteral("read an output board's picture values, or set one and read them back"),
     QStringLiteral("Values run from 0 to 255 (sharpness 0 to 10); on UHD output boards all four "
                    "run from 0 to 100. HDMI-Direct boards have no picture values."),
     2,
     4,
     {},
     runPicture},
    {QStringLiteral("position"),
     QStringLiteral("input|output N [hstart|vstart|hsize|vsize VALUE|+1|-1]"),
     QStringLiteral("read a board's picture position, or set or step one value and read back"),
     QStringLiteral("Values run from 0 to 100; +1 and -1 step the value by one. CVBS, YPbPr and "
                    "VGA inputs and every output except Fiber and HDMI-Direct boards move their "
                    "picture; enhanced devices have no position fine-tune. The device refuses an "
                    "output whose scaler is not set up for it."),
     2,
     4,
     {},
     runPosition},
};

} // namespace
