// The signal operations: the page's requests through its models, then the read-back and the
// comparison of what the device reported with what was asked for.
#include "signal/signal_operations.h"

#include "base/text_tables.h"
#include "device/board_states.h"
#include "device/device_session.h"
#include "device/device_state.h"
#include "device/wall_ports.h"
#include "link/control_frame.h"
#include "routing/port_names.h"
#include "signal/fine_tune_model.h"
#include "signal/signal_settings_model.h"

#include <memory>

namespace {

// Runs one request to the device from validation to verdict. An operation's begin() checks its
// arguments, sends through a page model and then hands settle() two functions: a condition to wait
// for and a step to run after it. The base class polls that condition on a timer and also waits
// for the link to fall quiet, so the step sees the model after the answers have been applied. The
// step compares the model with the request and finishes as done or refused, or settles again for a
// further stage. The order is fixed: range checks come before board lookups, and requests go out
// before the wait begins.
constexpr uint8_t TypeCode = 0xB0;
constexpr uint8_t FormatCode = 0xB1;
constexpr uint8_t PictureCode = 0xB2;
constexpr uint8_t PositionCode = 0xB3;
constexpr uint8_t PortReportCode = 0xB7;
constexpr uint8_t HdcpCode = 0xB9;
constexpr uint8_t AudioCode = 0xC4;
// The wait is polled, not driven by signals, so the end of an exchange is noticed up to about this
// much late.
constexpr int PollMs = 20;

// Indexed directly by the slider numbers Brightness (0) to Sharpness (3), so the order must follow
// FineTuneModel::Slider.
const char *const PictureWords[] = {"brightness", "contrast", "saturation", "sharpness"};
// Indexed by position item 0 to 3, in the order of both position groups of FineTuneModel::Slider.
const char *const PositionWords[] = {"hstart", "vstart", "hsize", "vsize"};

QString sideWord(PortSide side)
{
    return side == PortSide::Input ? QStringLiteral("input") : QStringLiteral("output");
}

// Ports count from 0 in the code and from 1 in messages: input port 0 reads "input 1".
QString portText(PortSide side, int port)
{
    return QStringLiteral("%1 %2").arg(sideWord(side)).arg(port + 1);
}

// "a VGA board", "an HDMI board": the names are read letter by letter.
QString boardText(int type)
{
    const QString name = BoardType::name(type);
    const bool vowelSound = name.startsWith(QLatin1Char('H')) || name.startsWith(QLatin1Char('S'));
    return (vowelSound ? QStringLiteral("an ") : QStringLiteral("a ")) + name +
           QStringLiteral(" board");
}

QString settingWord(BoardSetting setting)
{
    switch (setting) {
    case BoardSetting::Type:
        return QStringLiteral("type");
    case BoardSetting::Format:
        return QStringLiteral("format");
    case BoardSetting::Audio:
        return QStringLiteral("audio");
    }
    // Reached only by a value outside the enumerators; the caller then gets an empty word.
    return {};
}

QString entryText(const ChoiceList &list, int entry)
{
    // An index of -1, which stands for no selection, or one past the end gives "-", so a message
    // can be built from a list that has become shorter.
    return entry >= 0 && entry < list.entries.size() ? list.entries[entry] : QStringLiteral("-");
}

} // namespace

// Tells whether the TV wall holds this setting in place. For an input that can only be its format;
// for an output it is type and format alike, unless the board is UHD. Audio is not affected, and
// without a wall nothing is. Only the upper end of the port range is tested here, so callers must
// pass a port of 0 or more.
bool wallFixesBoardSetting(const BoardStates &boards, const WallPorts *wall, PortSide side,
                           int port, BoardSetting setting)
{
    if (!wall || setting == BoardSetting::Audio)
        return false;
    if (side == PortSide::Input)
        return setting == BoardSetting::Format && port < boards.inputCount() &&
               wall->isInputInWall(port);
    // The count test has to stay first, because the board lookup after it needs an existing
    // output.
    return port < boards.outputCount() && !BoardType::isUhd(boards.output(port).type) &&
           wall->isOutputInWall(port);
}

// Turns a refusal into text for the user, or returns an empty string when its code is not among
// those the operation listed as its own. Code 0xB1 on port 4 with error 2 becomes "the device
// refused request 0xb1 for port 5 (error code 2)".
QString signalRefusalText(const DeviceRefusal &refusal, const QSet<uint8_t> &codes)
{
    if (!codes.contains(refusal.code))
        return {};
    // A board that cannot move its picture gets the fine-tune page's explanation.
    if (refusal.code == PositionCode)
        return uiText("NAMESPACE_PQ::String_PositionFinetuneError") + QLatin1Char('\n') +
               uiText("NAMESPACE_PQ::String_PositionFinetuneCondition");
    return QStringLiteral("the device refused request 0x%1 for port %2 (error code %3)")
        .arg(refusal.code, 2, 16, QLatin1Char('0'))
        .arg(refusal.port + 1)
        .arg(refusal.error);
}

SignalOperation::SignalOperation(DeviceSession &session, QSet<uint8_t> refusedCodes,
                                 QObject *parent)
    : DeviceOperation(session, parent), m_refusedCodes(std::move(refusedCodes))
{
    m_poll.setInterval(PollMs);
    connect(&m_poll, &QTimer::timeout, this, &SignalOperation::check);
    // Started once here and not restarted; the frame times are offsets on this one clock.
    m_clock.start();
}

// Starts a wait: then() runs once done() holds and the line has been quiet for AfterAnswersMs. A
// second call replaces both functions and arms the timeout again, so an operation has one wait at
// a time and stages are chained by calling settle() from then().
void SignalOperation::settle(std::function<bool()> done, std::function<void()> then)
{
    m_done = std::move(done);
    m_then = std::move(then);
    // The quiet period counts from now. With an older time stamp it could already be over at the
    // first poll, before the device had time to answer.
    m_lastFrameMs = m_clock.elapsed();
    armTimeout(AnswerTimeoutMs, uiText("Hint_DeviceResponseTimeout"));
    m_poll.start();
}

void SignalOperation::check()
{
    // The operation can end while the timer still runs, for instance through the timeout or a
    // refusal; the next step must not run after that.
    if (isFinished()) {
        m_poll.stop();
        return;
    }
    // A fulfilled condition is not enough, since more answers to the same request may still be on
    // their way and change the values to be compared. The test for an empty m_done comes first
    // because calling an empty std::function throws.
    if (!m_done || !m_done() || !session().link().activeLinkQuiet() ||
        m_clock.elapsed() - m_lastFrameMs < AfterAnswersMs)
        return;
    // The old wait is taken down completely before the next step runs. Done afterwards, stopping
    // the timer and clearing the functions would destroy a wait that the step itself has just set
    // up.
    m_poll.stop();
    m_done = nullptr;
    // then() may settle again for a next step.
    const std::function<void()> then = std::move(m_then);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly.
    m_then = nullptr;
    then();
}

// Each dispatched frame restarts the quiet period, whatever it contains; a steady stream of frames
// therefore holds back the next step.
void SignalOperation::frameDispatched(const QByteArray & /*frame*/)
{
    m_lastFrameMs = m_clock.elapsed();
}

QString SignalOperation::refusalMessage(const DeviceRefusal &refusal) const
{
    return signalRefusalText(refusal, m_refusedCodes);
}

// ---------------------------------------------------------------------------------------------

BoardChangeOperation::BoardChangeOperation(DeviceSession &session, SignalSettingsModel &model,
                                           const WallPorts *wall, const Change &change,
                                           QObject *parent)
    : SignalOperation(session,
                      change.setting == BoardSetting::Audio
                          ? QSet<uint8_t>{AudioCode}
                          : QSet<uint8_t>{TypeCode, FormatCode, PortReportCode, HdcpCode},
                      parent),
      m_model(model), m_wall(wall), m_change(change)
{
    // Only an update of the very port being changed counts as its answer; updates of other ports
    // pass by. With this object as context, the connection ends when the operation is destroyed.
    connect(&model, &SignalSettingsModel::boardUpdated, this,
            [this](PortSide side, int port, BoardChange) {
                if (side == m_change.side && port == m_change.port)
                    m_portAnswered = true;
            });
}

// The one place that maps side and setting to a model list. The checks before sending and the
// comparison afterwards both use it, so an entry index refers to the same kind of list in both.
// Outputs have no audio list and get an empty one.
ChoiceList BoardChangeOperation::list(const SignalSettingsModel &model, PortSide side, int port,
                                      BoardSetting setting)
{
    const bool input = side == PortSide::Input;
    switch (setting) {
    case BoardSetting::Type:
        return input ? model.inputTypeList(port) : model.outputTypeList(port);
    case BoardSetting::Format:
        return input ? model.inputFormatList(port) : model.outputFormatList(port);
    case BoardSetting::Audio:
        return input ? model.inputAudioList(port) : ChoiceList();
    }
    return {};
}

// Explains why a setting offers no choice, or returns an empty string when it does. The audio of
// output port 1 on an HDMI board gives "output 2 is an HDMI board; its audio cannot be chosen". A
// port out of range also gives an empty string, so callers must check the range themselves.
QString BoardChangeOperation::fixedReason(const SignalSettingsModel &model, PortSide side, int port,
                                          BoardSetting setting)
{
    const bool input = side == PortSide::Input;
    const BoardStates &boards = model.boards();
    if (port < 0 || port >= (input ? boards.inputCount() : boards.outputCount()))
        return {};
    const int type = input ? boards.input(port).type : boards.output(port).type;
    // Fiber, SDI, HDBST and HDMI-Direct inputs show their timing in the format list, and a UHD
    // input's one type entry names what it is: neither is a choice.
    const bool fixed = !list(model, side, port, setting).enabled ||
                       (setting == BoardSetting::Audio && !input) ||
                       (input && setting == BoardSetting::Type && BoardType::isUhd(type)) ||
                       (input && setting == BoardSetting::Format &&
                        (type == BoardType::Fiber || type == BoardType::Sdi ||
                         type == BoardType::Hdbst || type == BoardType::HdmiDirect));
    if (!fixed)
        return {};
    return QStringLiteral("%1 is %2; its %3 cannot be chosen")
        .arg(portText(side, port), boardText(type), settingWord(setting));
}

// The checks run from the general to the particular: port, fixed setting, entry, known output
// type, wall. The port comes first because fixedReason() stays silent on a bad one, and the fixed
// setting comes before the entry so that the user reads the reason and not a list of choices that
// cannot be made.
void BoardChangeOperation::begin()
{
    const Change &c = m_change;
    const bool input = c.side == PortSide::Input;
    const BoardStates &boards = m_model.boards();
    const int count = input ? boards.inputCount() : boards.outputCount();
    if (c.port < 0 || c.port >= count) {
        finish(OperationResult::invalid(QStringLiteral("the device has %1 %2s, not %3")
                                            .arg(count)
                                            .arg(sideWord(c.side))
                                            .arg(c.port + 1)));
        return;
    }
    const QString fixed = fixedReason(m_model, c.side, c.port, c.setting);
    if (!fixed.isEmpty()) {
        finish(OperationResult::invalid(fixed));
        return;
    }
    const ChoiceList before = list(m_model, c.side, c.port, c.setting);
    // On failure the message lists the valid entries. The entry is shown counted from 1, so index
    // 5 appears as "entry 6".
    if (c.entry < 0 || c.entry >= before.entries.size()) {
        finish(
            OperationResult::invalid(QStringLiteral("entry %1 is not a %2 of %3; choose one of: %4")
                                         .arg(c.entry + 1)
                                         .arg(settingWord(c.setting), portText(c.side, c.port),
                                              before.entries.join(QStringLiteral(", ")))));
        return;
    }
    // A selection below 0 means that the output's type is not known yet, and a format is only
    // accepted once it is.
    if (!input && c.setting == BoardSetting::Format &&
        m_model.outputTypeList(c.port).selected < 0) {
        finish(OperationResult::refused(
            uiText("NAMESPACE_SETTING_SIGNAL::String_SelectOrRead_OutputType_First")));
        return;
    }
    // force lifts this check alone; the ones above it still apply.
    if (!c.force && wallFixesBoardSetting(boards, m_wall, c.side, c.port, c.setting)) {
        finish(OperationResult::refused(uiText("NAMESPACE_TVWALL::Notification_PortUsedInTVWall")));
        return;
    }

    SignalSettingsModel::Outcome outcome = SignalSettingsModel::Outcome::Ignored;
    // Stays true where no extra read is sent, so that for an input's type the outcome alone
    // decides below.
    bool readBack = true;
    switch (c.setting) {
    case BoardSetting::Type:
        // No read is added for an input, so the update that ends the wait has to come from what
        // chooseInputType() itself sets off.
        outcome = input ? m_model.chooseInputType(c.port, c.entry)
                        : m_model.chooseOutputType(c.port, c.entry);
        // An output's type is not read back by the change itself (only its format, or nothing
        // for an HDCP setting), so the row is read as "Read" would.
        if (!input && outcome == SignalSettingsModel::Outcome::Sent)
            readBack = m_model.readOutput(c.port);
        break;
    case BoardSetting::Format:
        outcome = input ? m_model.chooseInputFormat(c.port, c.entry)
                        : m_model.chooseOutputFormat(c.port, c.entry);
        // The device does not report a format set; the row's read shows what it took.
        if (outcome == SignalSettingsModel::Outcome::Sent)
            readBack = input ? m_model.readInput(c.port) : m_model.readOutput(c.port);
        break;
    case BoardSetting::Audio:
        outcome = m_model.chooseInputAudio(c.port, c.entry);
        // The read is sent only after a successful set and behind it, so that its answer shows the
        // state after the change.
        if (outcome == SignalSettingsModel::Outcome::Sent)
            readBack = m_model.readInputAudio(c.port);
        break;
    }
    // Any outcome other than Sent ends here, and so does a read-back that could not be sent, even
    // if the set before it went out.
    if (outcome != SignalSettingsModel::Outcome::Sent || !readBack) {
        finish(OperationResult::notConnected(uiText("NAMESPACE_MATRIX::Hint_DeviceNotConnected")));
        return;
    }
    // Only the device's answers count, not what the model's own calls changed.
    m_portAnswered = false;
    // verify() runs later from the poll timer, not within this call, so it relies on m_change and
    // not on the locals of begin().
    settle([this] { return m_portAnswered; }, [this] { verify(); });
}

// Fetches the list again, because the answers may have changed its entries or selection, and
// compares by index. With entry 2 asked for and 0 selected, the message names the texts of entries
// 0 and 2; an index the new list lacks shows as "-".
void BoardChangeOperation::verify()
{
    const Change &c = m_change;
    const ChoiceList after = list(m_model, c.side, c.port, c.setting);
    if (after.selected == c.entry) {
        finish(OperationResult::done());
        return;
    }
    finish(OperationResult::refused(QStringLiteral("the device reported the %1 of %2 as %3, not %4")
                                        .arg(settingWord(c.setting), portText(c.side, c.port),
                                             entryText(after, after.selected),
                                             entryText(after, c.entry))));
}

// ---------------------------------------------------------------------------------------------

SetAllBoardsOperation::SetAllBoardsOperation(DeviceSession &session, SignalSettingsModel &model,
                                             PortSide side, bool vga, QObject *parent)
    : SignalOperation(session, {TypeCode, FormatCode, PortReportCode, HdcpCode}, parent),
      m_model(model), m_side(side), m_vga(vga)
{
}

// The type that the comparison expects. Without vga it differs by side: DVI for inputs but HDMI
// for outputs, although both go through setAllToDvi().
int SetAllBoardsOperation::wantedType(PortSide side, bool vga)
{
    return vga ? BoardType::Vga : (side == PortSide::Input ? BoardType::Dvi : BoardType::Hdmi);
}

// Does no range check; the callers pass ports they took from the board count.
int SetAllBoardsOperation::typeOf(int port) const
{
    const BoardStates &boards = m_model.boards();
    return m_side == PortSide::Input ? boards.input(port).type : boards.output(port).type;
}

// True once the type of each port on this side is known, and at once when the side has no ports.
bool SetAllBoardsOperation::allKnown() const
{
    const BoardStates &boards = m_model.boards();
    const bool input = m_side == PortSide::Input;
    const int count = input ? boards.inputCount() : boards.outputCount();
    for (int port = 0; port < count; ++port) {
        if (!(input ? boards.input(port).typeKnown : boards.output(port).typeKnown))
            return false;
    }
    return true;
}

// Notes which ports the request concerns, sends it for the whole side and later compares only the
// noted ports. The list must be built before sending, because it depends on the types the boards
// had until then.
void SetAllBoardsOperation::begin()
{
    const BoardStates &boards = m_model.boards();
    const int count = m_side == PortSide::Input ? boards.inputCount() : boards.outputCount();
    for (int port = 0; port < count; ++port) {
        const int type = typeOf(port);
        // A test on the numeric order of the type constants: boards outside the range from Dvi to
        // Hdmi are left out of the comparison, so their type cannot make the operation fail.
        if (type >= BoardType::Dvi && type <= BoardType::Hdmi)
            m_changed.append(port);
    }
    if (!(m_vga ? m_model.setAllToVga(m_side) : m_model.setAllToDvi(m_side))) {
        finish(OperationResult::notConnected(uiText("NAMESPACE_MATRIX::Hint_DeviceNotConnected")));
        return;
    }
    settle([this] { return allKnown(); },
           [this] {
               const int wanted = wantedType(m_side, m_vga);
               QStringList wrong;
               // Collects the failures instead of stopping at the first: if ports 0 and 3 kept
               // another type, the message ends in "1, 4". If no port was noted, the operation
               // ends as done.
               for (int port : m_changed) {
                   if (typeOf(port) != wanted)
                       wrong.append(QString::number(port + 1));
               }
               if (wrong.isEmpty()) {
                   finish(OperationResult::done());
                   return;
               }
               finish(OperationResult::refused(QStringLiteral("the device did not take %1 on %2 %3")
                                                   .arg(BoardType::name(wanted), sideWord(m_side),
                                                        wrong.join(QStringLiteral(", ")))));
           });
}

// ---------------------------------------------------------------------------------------------

PictureOperation::PictureOperation(DeviceSession &session, FineTuneModel &model, int output,
                                   std::optional<std::pair<int, int>> sliderValue, QObject *parent)
    : SignalOperation(session, {PictureCode}, parent), m_model(model), m_output(output),
      m_set(sliderValue)
{
}

// Reads the basic picture values of an output and, if m_set holds a slider and value, sets that
// one first. It works through the page's model, so the port chosen there changes with it.
void PictureOperation::begin()
{
    const BoardStates &boards = session().boards();
    if (m_output < 0 || m_output >= boards.outputCount()) {
        finish(OperationResult::invalid(QStringLiteral("the device has %1 outputs, not %2")
                                            .arg(boards.outputCount())
                                            .arg(m_output + 1)));
        return;
    }
    // Must precede the next check and the look at the slider's maximum, since the model answers
    // both for the port that is currently chosen.
    m_model.choosePicturePort(m_output);
    if (!m_model.basicGroupEnabled()) {
        finish(OperationResult::invalid(QStringLiteral("%1 is %2; its picture cannot be tuned")
                                            .arg(portText(PortSide::Output, m_output),
                                                 boardText(boards.output(m_output).type))));
        return;
    }
    if (m_set) {
        const auto [slider, value] = *m_set;
        // Only the first four sliders are accepted. The check also keeps the index into
        // PictureWords within its four words.
        if (slider < FineTuneModel::Brightness || slider > FineTuneModel::Sharpness) {
            finish(OperationResult::invalid(QStringLiteral("no such picture value")));
            return;
        }
        // The limit comes from the model and belongs to it: with a maximum of 255, the value 255
        // passes and 256 is rejected before anything is sent.
        const int maximum = m_model.slider(slider).maximum;
        if (value < 0 || value > maximum) {
            finish(OperationResult::invalid(
                QStringLiteral("the %1 of %2 runs from 0 to %3, not %4")
                    .arg(QLatin1String(PictureWords[slider]), portText(PortSide::Output, m_output))
                    .arg(maximum)
                    .arg(value)));
            return;
        }
    }
    // The && chain fixes the order: the set goes first, if there is one, and the read is sent only
    // if the set was. The answer then describes the state after the set.
    const bool sent = (!m_set || m_model.pictureReleased(m_set->first, m_set->second)) &&
                      m_model.pictureRead(FineTuneModel::PictureGroup::Basic);
    if (!sent) {
        finish(OperationResult::notConnected(uiText("NAMESPACE_MATRIX::Hint_DeviceNotConnected")));
        return;
    }
    // The set shows its value at once; only the read answers count.
    if (m_set)
        m_model.choosePicturePort(m_output);
    settle(
        [this] {
            // Waits for the four basic values even when just one was set, since the read asks for
            // the group as a whole.
            for (int slider = FineTuneModel::Brightness; slider <= FineTuneModel::Sharpness;
                 ++slider) {
                if (!m_model.slider(slider).shown)
                    return false;
            }
            return true;
        },
        [this] {
            // A plain read has nothing to compare and is done as soon as the values are there.
            if (m_set && m_model.slider(m_set->first).value != m_set->second) {
                finish(OperationResult::refused(
                    QStringLiteral("the device reported the %1 of %2 as %3, not %4")
                        .arg(QLatin1String(PictureWords[m_set->first]),
                             portText(PortSide::Output, m_output))
                        .arg(m_model.slider(m_set->first).value)
                        .arg(m_set->second)));
                return;
            }
            finish(OperationResult::done());
        });
}

// ---------------------------------------------------------------------------------------------

PositionOperation::PositionOperation(DeviceSession &session, FineTuneModel &model,
                                     const Change &change, QObject *parent)
    : SignalOperation(session, {TypeCode, PositionCode}, parent), m_model(model), m_change(change)
{
}

// Gives the slider of item 0; the others follow in order. Item 2 is slider 14 + 2 = 16 (VgaHSize)
// while the VGA group is enabled, otherwise 10 + 2 = 12 (HSize). The answer depends on the port
// chosen in the model, so it only means something after that choice.
int PositionOperation::firstSliderOfGroup(const FineTuneModel &model)
{
    return model.vgaGroupEnabled() ? FineTuneModel::VgaHStart : FineTuneModel::HStart;
}

// The condition for the final wait: the four fields of the group that is enabled at this moment
// show a value.
bool PositionOperation::valuesShown() const
{
    const int first = firstSliderOfGroup(m_model);
    for (int index = 0; index < FineTuneModel::PositionItems; ++index) {
        if (!m_model.slider(first + index).shown)
            return false;
    }
    return true;
}

// First stage: checks the request and chooses the port in the model. For an output the second
// stage, portChosen(), follows directly; for an input it waits until the model has reported a
// change of its controls.
void PositionOperation::begin()
{
    const BoardStates &boards = session().boards();
    const bool input = m_change.side == PortSide::Input;
    const int count = input ? boards.inputCount() : boards.outputCount();
    if (m_change.port < 0 || m_change.port >= count) {
        finish(OperationResult::invalid(QStringLiteral("the device has %1 %2s, not %3")
                                            .arg(count)
                                            .arg(sideWord(m_change.side))
                                            .arg(m_change.port + 1)));
        return;
    }
    // A property of the device, not of the request: it is refused, not invalid.
    if (session().device().enhancedDevice) {
        finish(OperationResult::refused(
            QStringLiteral("this device has no picture position fine-tune (it is enhanced)")));
        return;
    }
    // A negative item means a plain read and passes. The value is tested only for an absolute set,
    // where step is 0: item 1 with value 300 and a maximum of 255 is rejected, whereas with step 1
    // the value is not looked at.
    if (m_change.item >= FineTuneModel::PositionItems ||
        (m_change.item >= 0 && m_change.step == 0 &&
         (m_change.value < 0 || m_change.value > m_model.slider(FineTuneModel::HStart).maximum))) {
        // An item past the end also arrives here, so the index is clamped to keep the word lookup
        // within the table.
        finish(OperationResult::invalid(
            QStringLiteral("the %1 of %2 runs from 0 to %3 (or +1, -1), not %4")
                .arg(QLatin1String(PositionWords[qBound(0, m_change.item, 3)]),
                     portText(m_change.side, m_change.port))
                .arg(m_model.slider(FineTuneModel::HStart).maximum)
                .arg(m_change.value)));
        return;
    }
    // The model numbers inputs first and outputs after them: with 8 inputs, output port 2 is
    // choice 10.
    m_model.choosePositionPort(input ? m_change.port : boards.inputCount() + m_change.port);
    if (!input) {
        portChosen();
        return;
    }
    // Choosing an input reads its type again, and the enabling follows the answer.
    auto answered = std::make_shared<bool>(false);
    // Connected after the port was chosen, so a signal emitted during that call does not count as
    // the answer. The flag is shared because this handler and the wait condition both outlive
    // begin().
    connect(&m_model, &FineTuneModel::controlsChanged, this, [answered] { *answered = true; });
    settle([answered] { return *answered; }, [this] { portChosen(); });
}

// Second stage: the enabled groups now tell whether this board can move its picture. Sends the set
// or step, if any, then the reads, and starts the final wait. For an input it is called from the
// first wait's next step, which is why check() clears its state beforehand.
void PositionOperation::portChosen()
{
    const BoardStates &boards = session().boards();
    const bool input = m_change.side == PortSide::Input;
    if (!m_model.overscanGroupEnabled() && !m_model.vgaGroupEnabled()) {
        const int type =
            input ? boards.input(m_change.port).type : boards.output(m_change.port).type;
        finish(OperationResult::invalid(
            QStringLiteral("%1 is %2; %3")
                .arg(portText(m_change.side, m_change.port), boardText(type),
                     input ? QStringLiteral("only CVBS, YPbPr and VGA inputs move their picture")
                           : QStringLiteral("Fiber and HDMI-Direct outputs do not move their "
                                            "picture"))));
        return;
    }
    const int first = firstSliderOfGroup(m_model);
    bool sent = true;
    // Three cases: an absolute value, a single step (item 0 with step -1 becomes positionStep(0,
    // false)), or, with a negative item, no change at all and only the reads.
    if (m_change.item >= 0 && m_change.step == 0)
        sent = m_model.positionReleased(first + m_change.item, m_change.value);
    else if (m_change.item >= 0)
        sent = m_model.positionStep(m_change.item, m_change.step > 0);
    // Every value is read, so the answers show the whole position.
    for (int index = 0; sent && index < FineTuneModel::PositionItems; ++index)
        sent = m_model.positionReadItem(index);
    if (!sent) {
        finish(OperationResult::notConnected(uiText("NAMESPACE_MATRIX::Hint_DeviceNotConnected")));
        return;
    }
    // Placed after the sends and before the wait: releasing a slider shows its value immediately,
    // while the wait below goes by which values are shown.
    m_model.resetPositionControls();
    settle([this] { return valuesShown(); },
           [this] {
               // The group is looked up again because answers received meanwhile may have changed
               // which one is enabled. For a plain read, qMax turns the negative item into a valid
               // index whose value is then not used.
               const int slider = firstSliderOfGroup(m_model) + qMax(0, m_change.item);
               // Only an absolute set has a target to compare with. A step or a plain read ends as
               // done once the four values are shown.
               if (m_change.item >= 0 && m_change.step == 0 &&
                   m_model.slider(slider).value != m_change.value) {
                   finish(OperationResult::refused(
                       QStringLiteral("the device reported the %1 of %2 as %3, not %4")
                           .arg(QLatin1String(PositionWords[m_change.item]),
                                portText(m_change.side, m_change.port))
                           .arg(m_model.slider(slider).value)
                           .arg(m_change.value)));
                   return;
               }
               finish(OperationResult::done());
           });
}
