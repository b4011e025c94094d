// The signal verbs of qelvo-ctl: the board table, a port's type, format and audio, the bulk DVI
// and VGA sets, and the picture quality and position values. Every change goes through the
// signal settings and fine-tune models as the pages make it, is read back from the device, and
// what the device then reports is printed.
#include "base/text_tables.h"
#include "ctl/device_refusal.h"
#include "ctl/port_reports.h"
#include "ctl/verb_context.h"
#include "device/board_states.h"
#include "device/device_state.h"
#include "signal/fine_tune_model.h"
#include "signal/signal_settings_model.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSet>
#include <algorithm>
#include <functional>

namespace {

constexpr uint8_t TypeCode = 0xB0;
constexpr uint8_t FormatCode = 0xB1;
constexpr uint8_t PictureCode = 0xB2;
constexpr uint8_t PositionCode = 0xB3;
constexpr uint8_t PortReportCode = 0xB7;
constexpr uint8_t HdcpCode = 0xB9;
constexpr uint8_t AudioCode = 0xC4;
// A report often brings more behind it (its timing frame, the variant or HDCP read it causes);
// once the link has been idle this long after the last frame, nothing more is coming.
constexpr int AfterAnswersMs = 100;

const QStringList PictureWords{QStringLiteral("brightness"), QStringLiteral("contrast"),
                               QStringLiteral("saturation"), QStringLiteral("sharpness")};
const QStringList PositionWords{QStringLiteral("hstart"), QStringLiteral("vstart"),
                                QStringLiteral("hsize"), QStringLiteral("vsize")};
const QStringList PositionFields{QStringLiteral("hStart"), QStringLiteral("vStart"),
                                 QStringLiteral("hSize"), QStringLiteral("vSize")};

struct PortChoice
{
    bool input = false;
    int port = 0; // 0-based within its kind
};

// "a VGA board", "an HDMI board": the names are read letter by letter.
QString boardText(int type)
{
    const QString name = BoardType::name(type);
    const bool vowelSound = name.startsWith(QLatin1Char('H')) || name.startsWith(QLatin1Char('S'));
    return (vowelSound ? QStringLiteral("an ") : QStringLiteral("a ")) + name +
           QStringLiteral(" board");
}

QString portText(const PortChoice &choice)
{
    return QStringLiteral("%1 %2").arg(PortReports::sideWord(choice.input)).arg(choice.port + 1);
}

// "input 3" or "output 12" from two words, checked against the device once it is connected.
std::optional<PortChoice> parsePort(VerbContext &context, int first, int *exitCode)
{
    const QString side = context.argument(first);
    PortChoice choice;
    if (side == QLatin1String("input")) {
        choice.input = true;
    } else if (side != QLatin1String("output")) {
        *exitCode = context.usageError(QStringLiteral("say input or output, not \"%1\"").arg(side));
        return std::nullopt;
    }
    const std::optional<int> number = VerbContext::portNumber(context.argument(first + 1));
    if (!number) {
        *exitCode = context.usageError(
            QStringLiteral("\"%1\" is not a port number (1-255)").arg(context.argument(first + 1)));
        return std::nullopt;
    }
    choice.port = *number - 1;
    return choice;
}

// Null when the port exists on the device; otherwise the usage error was printed.
std::optional<int> portBeyondDevice(VerbContext &context, CtlDevice &device,
                                    const PortChoice &choice)
{
    const int count = choice.input ? device.boards().inputCount() : device.boards().outputCount();
    if (choice.port < count)
        return std::nullopt;
    return context.usageError(QStringLiteral("the device has %1 %2s, not %3")
                                  .arg(count)
                                  .arg(PortReports::sideWord(choice.input))
                                  .arg(choice.port + 1));
}

// Why the device refused a request with one of these codes; empty for any other refusal.
QString refusalText(const DeviceRefusal &refusal, const QSet<uint8_t> &codes)
{
    if (!codes.contains(refusal.code))
        return {};
    // A board that cannot move its picture gets the desktop program's explanation.
    if (refusal.code == PositionCode)
        return uiText("NAMESPACE_PQ::String_PositionFinetuneError") + QLatin1Char('\n') +
               uiText("NAMESPACE_PQ::String_PositionFinetuneCondition");
    return QStringLiteral("the device refused request 0x%1 for port %2 (error code %3)")
        .arg(refusal.code, 2, 16, QLatin1Char('0'))
        .arg(refusal.port + 1)
        .arg(refusal.error);
}

// The pages' two models on the one connection. They live as long as the connection, since the
// dispatch hands answers to the fine-tune model until the link is down.
struct SignalModels
{
    SignalSettingsModel *settings = nullptr;
    FineTuneModel *fineTune = nullptr;
};

SignalModels signalModels(CtlDevice &device)
{
    DeviceLink &link = device.session().link();
    SignalModels models;
    models.settings =
        new SignalSettingsModel(device.device(), device.boards(), link, &link, &device);
    // A command line has no format hot key: the input format lists are always open.
    models.settings->toggleInputFormats();
    QObject::connect(&device, &CtlDevice::boardStateChanged, models.settings,
                     &SignalSettingsModel::boardChanged);
    models.fineTune =
        new FineTuneModel(device.device(), device.boards(), link, *models.settings, &link, &device);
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
    CtlDevice *device = context.connect(needs);
    if (!device) {
        *exitCode = ExitDevice;
        return std::nullopt;
    }
    if (const std::optional<int> beyond = portBeyondDevice(context, *device, choice)) {
        *exitCode = *beyond;
        return std::nullopt;
    }
    return signalModels(*device);
}

// What arrives after the verb's requests went out: board changes per port, the device's refusal,
// and when the last frame came.
struct AnswerWatch
{
    AnswerWatch(CtlDevice &device, QSet<uint8_t> codes)
        : m_device(device), m_refusal(device, [codes](const DeviceRefusal &refusal) {
              return refusalText(refusal, codes);
          })
    {
        clock.start();
        QObject::connect(&device, &CtlDevice::boardStateChanged, &device,
                         [this](PortSide side, int port, BoardChange) {
                             changed.insert({side == PortSide::Input, port});
                         });
        QObject::connect(&device, &CtlDevice::frameDispatched, &device,
                         [this](const QByteArray &) { lastFrameMs = clock.elapsed(); });
    }
    // Forgets what the model's own calls changed, so that only the device's answers count.
    void restart()
    {
        changed.clear();
        lastFrameMs = clock.elapsed();
    }
    bool portChanged(const PortChoice &choice) const
    {
        return changed.contains({choice.input, choice.port});
    }
    // Waits until the device has refused, or done() holds and the link has gone idle behind the
    // last answer. False with the link's message when it timed out or went down.
    bool wait(const std::function<bool()> &done, QString *error)
    {
        return m_device.waitUntil(
            [&] {
                if (m_refusal.refused())
                    return true;
                return done() && m_device.session().link().activeLinkQuiet() &&
                       clock.elapsed() - lastFrameMs >= AfterAnswersMs;
            },
            error);
    }

    // The device's refusal; empty while it took everything.
    const QString &refused() const { return m_refusal.text(); }

    CtlDevice &m_device;
    RefusalWatch m_refusal;
    QElapsedTimer clock;
    QSet<QPair<bool, int>> changed;
    qint64 lastFrameMs = 0;
};

QJsonValue selectedEntry(const ChoiceList &list)
{
    if (list.selected < 0 || list.selected >= list.entries.size())
        return QJsonValue();
    return list.entries[list.selected];
}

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

QJsonObject inputJson(const SignalSettingsModel &model, int input)
{
    QJsonObject port = PortReports::inputBoardJson(model.boards(), input);
    port.insert(QStringLiteral("number"), input + 1);
    const ChoiceList type = model.inputTypeList(input);
    const ChoiceList format = model.inputFormatList(input);
    const ChoiceList audio = model.inputAudioList(input);
    port.insert(QStringLiteral("typeEntry"), selectedEntry(type));
    port.insert(QStringLiteral("typeChoices"), BoardType::isUhd(model.boards().input(input).type)
                                                   ? QJsonArray()
                                                   : choicesJson(type));
    port.insert(QStringLiteral("formatEntry"), selectedEntry(format));
    port.insert(QStringLiteral("formatChoices"), choicesJson(format));
    port.insert(QStringLiteral("audioChoices"), choicesJson(audio));
    return port;
}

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

QString audioText(const SignalSettingsModel &model, int input)
{
    const ChoiceList audio = model.inputAudioList(input);
    return audio.enabled ? selectedText(audio) : QStringLiteral("-");
}

QStringList inputRow(const SignalSettingsModel &model, int input)
{
    return {QString::number(input + 1), selectedText(model.inputTypeList(input)),
            selectedText(model.inputFormatList(input)), model.inputTimingText(input),
            audioText(model, input)};
}

QStringList outputRow(const SignalSettingsModel &model, int output)
{
    return {QString::number(output + 1), selectedText(model.outputTypeList(output)),
            selectedText(model.outputFormatList(output)), model.outputFeedText(output)};
}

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

QList<int> allPorts(int count)
{
    QList<int> ports;
    for (int port = 0; port < count; ++port)
        ports.append(port);
    return ports;
}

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
        if (list.entries[entry].compare(name, Qt::CaseInsensitive) == 0)
            return int(entry);
    }
    return -1;
}

int runSignal(VerbContext &context)
{
    CtlDevice *device = context.connect(ReadNeeds::boardStates());
    if (!device)
        return ExitDevice;
    const SignalModels models = signalModels(*device);
    const SignalSettingsModel &model = *models.settings;
    QJsonArray inputs;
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

// The end of a change whose requests went out: waits for the device's answers about the port,
// then prints what it reported, with an error when it is not what was asked for.
int finishChange(VerbContext &context, AnswerWatch &watch, const SignalSettingsModel &model,
                 const PortChoice &choice, const QString &what,
                 const std::function<ChoiceList()> &list, int wanted)
{
    watch.restart();
    QString waitError;
    const bool answered = watch.wait([&] { return watch.portChanged(choice); }, &waitError);
    const ChoiceList after = list();
    const QJsonObject document = portJson(model, choice);
    const QString text = portTable(model, choice);
    if (!watch.refused().isEmpty())
        return context.deviceError(watch.refused(), document, text);
    if (!answered)
        return context.deviceError(waitError, document, text);
    if (after.selected != wanted)
        return context.deviceError(
            QStringLiteral("the device reported the %1 of %2 as %3, not %4")
                .arg(what, portText(choice), selectedText(after), after.entries.value(wanted)),
            document, text);
    return context.done(document, text);
}

// "input 3 is an HDMI-Direct board; its type cannot be chosen" or the list of choices.
int notAChoice(VerbContext &context, const SignalSettingsModel &model, const PortChoice &choice,
               const QString &what, const ChoiceList &list, bool changeable, const QString &given)
{
    const int type = choice.input ? model.boards().input(choice.port).type
                                  : model.boards().output(choice.port).type;
    if (!changeable)
        return context.usageError(QStringLiteral("%1 is %2; its %3 cannot be chosen")
                                      .arg(portText(choice), boardText(type), what));
    return context.usageError(
        QStringLiteral("\"%1\" is not a %2 of %3; choose one of: %4")
            .arg(given, what, portText(choice), list.entries.join(QStringLiteral(", "))));
}

bool readPort(SignalSettingsModel &model, const PortChoice &choice)
{
    return choice.input ? model.readInput(choice.port) : model.readOutput(choice.port);
}

int runSignalType(VerbContext &context)
{
    int exitCode = ExitUsage;
    const std::optional<PortChoice> choice = parsePort(context, 0, &exitCode);
    if (!choice)
        return exitCode;
    const std::optional<SignalModels> models = portModels(context, *choice, &exitCode);
    if (!models)
        return exitCode;
    CtlDevice *device = context.device();
    SignalSettingsModel &model = *models->settings;
    const auto typeList = [&] {
        return choice->input ? model.inputTypeList(choice->port)
                             : model.outputTypeList(choice->port);
    };
    const ChoiceList before = typeList();
    const int entry = entryNamed(before, context.argument(2));
    const bool uhdInput =
        choice->input && BoardType::isUhd(model.boards().input(choice->port).type);
    if (entry < 0 || !before.enabled || uhdInput)
        return notAChoice(context, model, *choice, QStringLiteral("type"), before,
                          before.enabled && !uhdInput, context.argument(2));

    AnswerWatch watch(*device, {TypeCode, FormatCode, PortReportCode, HdcpCode});
    const SignalSettingsModel::Outcome outcome = choice->input
                                                     ? model.chooseInputType(choice->port, entry)
                                                     : model.chooseOutputType(choice->port, entry);
    if (outcome != SignalSettingsModel::Outcome::Sent)
        return context.deviceError(device->sendFailureText());
    // An output's type is not read back by the change itself (only its format, or nothing for
    // an HDCP setting), so the row is read as "Read" would.
    if (!choice->input && !readPort(model, *choice))
        return context.deviceError(device->sendFailureText());
    return finishChange(context, watch, model, *choice, QStringLiteral("type"), typeList, entry);
}

int runSignalFormat(VerbContext &context)
{
    int exitCode = ExitUsage;
    const std::optional<PortChoice> choice = parsePort(context, 0, &exitCode);
    if (!choice)
        return exitCode;
    const std::optional<SignalModels> models = portModels(context, *choice, &exitCode);
    if (!models)
        return exitCode;
    CtlDevice *device = context.device();
    SignalSettingsModel &model = *models->settings;
    const auto formatList = [&] {
        return choice->input ? model.inputFormatList(choice->port)
                             : model.outputFormatList(choice->port);
    };
    const ChoiceList before = formatList();
    const int type = choice->input ? model.boards().input(choice->port).type
                                   : model.boards().output(choice->port).type;
    // Fiber, SDI, HDBST and HDMI-Direct inputs show their timing in the list, not a choice.
    const bool fixedInput =
        choice->input && (type == BoardType::Fiber || type == BoardType::Sdi ||
                          type == BoardType::Hdbst || type == BoardType::HdmiDirect);
    const int entry = entryNamed(before, context.argument(2));
    if (entry < 0 || !before.enabled || fixedInput)
        return notAChoice(context, model, *choice, QStringLiteral("format"), before,
                          before.enabled && !fixedInput, context.argument(2));
    if (!choice->input && model.outputTypeList(choice->port).selected < 0)
        return context.deviceError(
            uiText("NAMESPACE_SETTING_SIGNAL::String_SelectOrRead_OutputType_First"));

    AnswerWatch watch(*device, {TypeCode, FormatCode, PortReportCode, HdcpCode});
    const SignalSettingsModel::Outcome outcome =
        choice->input ? model.chooseInputFormat(choice->port, entry)
                      : model.chooseOutputFormat(choice->port, entry);
    // The device does not report a format set; the row's read shows what it took.
    if (outcome != SignalSettingsModel::Outcome::Sent || !readPort(model, *choice))
        return context.deviceError(device->sendFailureText());
    return finishChange(context, watch, model, *choice, QStringLiteral("format"), formatList,
                        entry);
}

int runSignalAudio(VerbContext &context)
{
    const std::optional<int> number = VerbContext::portNumber(context.argument(0));
    if (!number)
        return context.usageError(
            QStringLiteral("\"%1\" is not a port number (1-255)").arg(context.argument(0)));
    const PortChoice choice{true, *number - 1};
    int exitCode = ExitUsage;
    const std::optional<SignalModels> models = portModels(context, choice, &exitCode);
    if (!models)
        return exitCode;
    CtlDevice *device = context.device();
    SignalSettingsModel &model = *models->settings;
    const ChoiceList before = model.inputAudioList(choice.port);
    const int entry = entryNamed(before, context.argument(1));
    if (entry < 0 || !before.enabled)
        return notAChoice(context, model, choice, QStringLiteral("audio"), before, before.enabled,
                          context.argument(1));

    AnswerWatch watch(*device, {AudioCode});
    if (model.chooseInputAudio(choice.port, entry) != SignalSettingsModel::Outcome::Sent ||
        !model.readInputAudio(choice.port))
        return context.deviceError(device->sendFailureText());
    return finishChange(
        context, watch, model, choice, QStringLiteral("audio"),
        [&] { return model.inputAudioList(choice.port); }, entry);
}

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
    SignalSettingsModel &model = *signalModels(*device).settings;
    const BoardStates &boards = model.boards();
    const int count = input ? boards.inputCount() : boards.outputCount();
    // The boards that take the set: the multi-format ones, as the device reported them.
    QList<int> changed;
    for (int port = 0; port < count; ++port) {
        const int type = input ? boards.input(port).type : boards.output(port).type;
        if (type >= BoardType::Dvi && type <= BoardType::Hdmi)
            changed.append(port);
    }
    // "All DVI" sets outputs to HDMI boards, which drive DVI displays too.
    const int wantedType = vga ? BoardType::Vga : (input ? BoardType::Dvi : BoardType::Hdmi);

    AnswerWatch watch(*device, {TypeCode, FormatCode, PortReportCode, HdcpCode});
    const PortSide portSide = input ? PortSide::Input : PortSide::Output;
    QString error;
    if (!(vga ? model.setAllToVga(portSide) : model.setAllToDvi(portSide)))
        return context.deviceError(device->sendFailureText());
    watch.restart();
    const auto allKnown = [&] {
        for (int port = 0; port < count; ++port) {
            if (!(input ? boards.input(port).typeKnown : boards.output(port).typeKnown))
                return false;
        }
        return true;
    };
    const bool answered = watch.wait(allKnown, &error);

    QJsonArray ports;
    QStringList wrong;
    for (int port = 0; port < count; ++port) {
        ports.append(input ? inputJson(model, port) : outputJson(model, port));
        const int type = input ? boards.input(port).type : boards.output(port).type;
        if (changed.contains(port) && type != wantedType)
            wrong.append(QString::number(port + 1));
    }
    QJsonObject document{{QStringLiteral("side"), side},
                         {QStringLiteral("type"), BoardType::name(wantedType)},
                         {QStringLiteral("changed"), int(changed.size())},
                         {input ? QStringLiteral("inputs") : QStringLiteral("outputs"), ports}};
    const QString text =
        input ? inputTable(model, allPorts(count)) : outputTable(model, allPorts(count));
    if (!watch.refused().isEmpty())
        return context.deviceError(watch.refused(), document, text);
    if (!answered)
        return context.deviceError(error, document, text);
    if (!wrong.isEmpty())
        return context.deviceError(
            QStringLiteral("the device did not take %1 on %2 %3")
                .arg(BoardType::name(wantedType), side, wrong.join(QStringLiteral(", "))),
            document, text);
    return context.done(document, text);
}

// A value as typed: digits only, within 0 and the slider's maximum.
std::optional<int> sliderValue(const QString &text, int maximum)
{
    if (text.isEmpty() || text.size() > 3 ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    const int value = text.toInt();
    if (value > maximum)
        return std::nullopt;
    return value;
}

QJsonValue sliderJson(const FineTuneModel &model, int slider)
{
    const FineTuneModel::SliderState &state = model.slider(slider);
    return state.shown ? QJsonValue(state.value) : QJsonValue();
}

int runPicture(VerbContext &context)
{
    const int arguments = int(context.arguments().size());
    if (arguments == 3)
        return context.usageError(QStringLiteral("give the VALUE for %1").arg(context.argument(2)));
    int exitCode = ExitUsage;
    const std::optional<PortChoice> choice = parsePort(context, 0, &exitCode);
    if (!choice)
        return exitCode;
    if (choice->input)
        return context.usageError(QStringLiteral("picture values belong to output boards"));
    const int item = arguments == 4 ? int(PictureWords.indexOf(context.argument(2).toLower())) : -1;
    if (arguments == 4 && item < 0)
        return context.usageError(
            QStringLiteral("say %1, not \"%2\"")
                .arg(PictureWords.join(QLatin1Char('|')), context.argument(2)));

    const std::optional<SignalModels> models =
        portModels(context, *choice, &exitCode, ReadNeeds::boardStates());
    if (!models)
        return exitCode;
    CtlDevice *device = context.device();
    FineTuneModel &model = *models->fineTune;
    model.choosePicturePort(choice->port);
    if (!model.basicGroupEnabled())
        return context.usageError(
            QStringLiteral("%1 is %2; its picture cannot be tuned")
                .arg(portText(*choice), boardText(device->boards().output(choice->port).type)));

    std::optional<int> value;
    if (item >= 0) {
        const int maximum = model.slider(item).maximum;
        value = sliderValue(context.argument(3), maximum);
        if (!value)
            return context.usageError(QStringLiteral("the %1 of %2 runs from 0 to %3, not \"%4\"")
                                          .arg(PictureWords[item], portText(*choice))
                                          .arg(maximum)
                                          .arg(context.argument(3)));
    }

    AnswerWatch watch(*device, {PictureCode});
    QString error;
    const bool sent = (!value || model.pictureReleased(item, *value)) &&
                      model.pictureRead(FineTuneModel::PictureGroup::Basic);
    if (!sent)
        return context.deviceError(device->sendFailureText());
    // The set shows its value at once; only the read answers count.
    if (value)
        model.choosePicturePort(choice->port);
    watch.restart();
    const bool answered = watch.wait(
        [&] {
            for (int slider = FineTuneModel::Brightness; slider <= FineTuneModel::Sharpness;
                 ++slider) {
                if (!model.slider(slider).shown)
                    return false;
            }
            return true;
        },
        &error);

    QJsonObject values;
    QJsonObject maximum;
    QList<QPair<QString, QString>> fields;
    for (int slider = FineTuneModel::Brightness; slider <= FineTuneModel::Sharpness; ++slider) {
        values.insert(PictureWords[slider], sliderJson(model, slider));
        maximum.insert(PictureWords[slider], model.slider(slider).maximum);
        const QJsonValue shown = sliderJson(model, slider);
        fields.append({PictureWords[slider],
                       shown.isNull() ? QStringLiteral("-") : QString::number(shown.toInt())});
    }
    const QJsonObject document{{QStringLiteral("output"), choice->port + 1},
                               {QStringLiteral("values"), values},
                               {QStringLiteral("maximum"), maximum}};
    const QString text = alignedFields(fields);
    if (!watch.refused().isEmpty())
        return context.deviceError(watch.refused(), document, text);
    if (!answered)
        return context.deviceError(error, document, text);
    if (value && model.slider(item).value != *value)
        return context.deviceError(QStringLiteral("the device reported the %1 of %2 as %3, not %4")
                                       .arg(PictureWords[item], portText(*choice))
                                       .arg(model.slider(item).value)
                                       .arg(*value),
                                   document, text);
    return context.done(document, text);
}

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
    const bool step = valueText == QLatin1String("+1") || valueText == QLatin1String("-1");

    CtlDevice *device = context.connect(ReadNeeds::boardStates());
    if (!device)
        return ExitDevice;
    if (const std::optional<int> beyond = portBeyondDevice(context, *device, *choice))
        return *beyond;
    if (device->device().enhancedDevice)
        return context.usageError(
            QStringLiteral("this device has no picture position fine-tune (it is enhanced)"));
    FineTuneModel &model = *signalModels(*device).fineTune;
    AnswerWatch watch(*device, {TypeCode, PositionCode});
    QString error;
    // Choosing an input reads its type again, and the enabling follows the answer.
    model.choosePositionPort(choice->input ? choice->port
                                           : device->boards().inputCount() + choice->port);
    if (choice->input && !watch.wait([&] { return watch.portChanged(*choice); }, &error))
        return context.deviceError(watch.refused().isEmpty() ? error : watch.refused());
    if (!model.overscanGroupEnabled() && !model.vgaGroupEnabled()) {
        const int type = choice->input ? device->boards().input(choice->port).type
                                       : device->boards().output(choice->port).type;
        return context.usageError(
            QStringLiteral("%1 is %2; %3")
                .arg(portText(*choice), boardText(type),
                     choice->input ? QStringLiteral("only CVBS, YPbPr and VGA inputs move their "
                                                    "picture")
                                   : QStringLiteral("Fiber and HDMI-Direct outputs do not move "
                                                    "their picture")));
    }
    const int firstSlider =
        model.vgaGroupEnabled() ? FineTuneModel::VgaHStart : FineTuneModel::HStart;

    std::optional<int> value;
    if (item >= 0 && !step) {
        const int maximum = model.slider(firstSlider + item).maximum;
        value = sliderValue(valueText, maximum);
        if (!value)
            return context.usageError(
                QStringLiteral("the %1 of %2 runs from 0 to %3 (or +1, -1), not \"%4\"")
                    .arg(PositionWords[item], portText(*choice))
                    .arg(maximum)
                    .arg(valueText));
    }

    bool sent = true;
    if (value)
        sent = model.positionReleased(firstSlider + item, *value);
    else if (step)
        sent = model.positionStep(item, valueText == QLatin1String("+1"));
    // Every value is read, so the answer shows the whole position.
    for (int index = 0; sent && index < FineTuneModel::PositionItems; ++index)
        sent = model.positionReadItem(index);
    if (!sent)
        return context.deviceError(device->sendFailureText());
    model.resetPositionControls();
    watch.restart();
    // The device's answers land on the first group's sliders, for VGA inputs too.
    const auto shown = [&](int index) { return model.slider(FineTuneModel::HStart + index).shown; };
    const bool answered = watch.wait(
        [&] {
            for (int index = 0; index < FineTuneModel::PositionItems; ++index) {
                if (!shown(index))
                    return false;
            }
            return true;
        },
        &error);

    QJsonObject values;
    QList<QPair<QString, QString>> fields;
    for (int index = 0; index < FineTuneModel::PositionItems; ++index) {
        const QJsonValue reported = sliderJson(model, FineTuneModel::HStart + index);
        values.insert(PositionFields[index], reported);
        fields.append({PositionWords[index], reported.isNull()
                                                 ? QStringLiteral("-")
                                                 : QString::number(reported.toInt())});
    }
    const QJsonObject document{{QStringLiteral("side"), PortReports::sideWord(choice->input)},
                               {QStringLiteral("number"), choice->port + 1},
                               {QStringLiteral("group"), model.vgaGroupEnabled()
                                                             ? QStringLiteral("vga")
                                                             : QStringLiteral("overscan")},
                               {QStringLiteral("values"), values},
                               {QStringLiteral("maximum"), model.slider(firstSlider).maximum}};
    const QString text = alignedFields(fields);
    if (!watch.refused().isEmpty())
        return context.deviceError(watch.refused(), document, text);
    if (!answered)
        return context.deviceError(error, document, text);
    const int reported = model.slider(FineTuneModel::HStart + qMax(0, item)).value;
    if (value && reported != *value)
        return context.deviceError(QStringLiteral("the device reported the %1 of %2 as %3, not %4")
                                       .arg(PositionWords[item], portText(*choice))
                                       .arg(reported)
                                       .arg(*value),
                                   document, text);
    return context.done(document, text);
}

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
                    "the device reported is printed."),
     3,
     3,
     {},
     runSignalType},
    {QStringLiteral("signal format"),
     QStringLiteral("input|output N ENTRY"),
     QStringLiteral("set a board's format (1920x1080p60, PAL, 4K2Kp30, ...)"),
     QStringLiteral("ENTRY is an entry of the port's format list, in any case (\"qelvo-ctl --json "
                    "signal\" lists them). An output's type must be known first. The port is "
                    "read again afterwards and what the device reported is printed."),
     3,
     3,
     {},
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
