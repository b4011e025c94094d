// The signal settings model: paging, row contents and the requests of every user change.
#include "signal/signal_settings_model.h"

#include "base/text_tables.h"
#include "device/board_states.h"
#include "device/device_state.h"
#include "device/wall_ports.h"
#include "link/link_control.h"
#include "link/matrix_commands.h"
#include "signal/signal_operations.h"

#include <QByteArray>
#include <array>

namespace {

// The input side is marked by flag bits in the type request, while the output side sends no flags
// at all (OutputOwnType is 0). Passing the wrong one addresses the same port number on the other
// side.
constexpr uint8_t InputOwnType = MatrixCommands::InputFlag | MatrixCommands::ItemFlag; // 0x60
constexpr uint8_t InputOwnTypeRead = MatrixCommands::ReadFlag | InputOwnType;          // 0xE0
constexpr uint8_t OutputOwnType = 0x00;
// Used in place of a port number, so one set-all request covers a whole side instead of one
// request for each port.
constexpr uint8_t AllPorts = MatrixCommands::AllPorts;

// Board kind codes of the version request, in the order of the kind list.
constexpr std::array<int, 5> BoardKindCodes = {0, 1, 2, 3, 0x44};
// These entries index both BoardKindCodes and the list from boardKindEntries, so the three must
// keep the same order. Entry 4, the input board, picks code 0x44, for example.
constexpr int MainBoardEntry = 0;
constexpr int KeyBoardEntry = 1;
constexpr int InputBoardEntry = 4;

// The set-all block's output positions: 0 to 4 the multi-format types, 5 and 6 the HDCP
// settings of HDMI-Direct boards, 7 and 8 the HDBST variants, 9 to 12 the UHD types.
constexpr int SetAllHdcpFirst = 5;
constexpr int SetAllHdbstFirst = 7;
constexpr int SetAllUhdFirst = 9;

// Looked up at each call and not kept, because the language can change while the model lives.
QString signalCaption()
{
    return uiText("String_SettingSignal");
}

// Relies on the multi-format type codes lying in one unbroken range from Dvi to Hdmi. setAllOfSide
// uses it to decide which ports get a request.
bool isMultiFormat(int type)
{
    return type >= BoardType::Dvi && type <= BoardType::Hdmi;
}

// Builds a frame body from plain ints, keeping the low eight bits of each, so a value above 255
// would wrap. chooseInputFormat uses it to imitate a device answer.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int value : values)
        result.append(char(value & 0xFF));
    return result;
}

} // namespace

// The device, boards and sender are held by reference and the link by plain pointer. The model
// owns none of them, so they must outlive it.
SignalSettingsModel::SignalSettingsModel(const DeviceState &device, BoardStates &boards,
                                         RequestSender &sender, const LinkControl *link,
                                         QObject *parent)
    : QObject(parent), m_device(device), m_boards(boards), m_sender(sender), m_link(link)
{
    connect(&TextTables::instance(), &TextTables::languageChanged, this,
            &SignalSettingsModel::languageChanged);
}

void SignalSettingsModel::setWallPorts(WallPorts *wall)
{
    // Not owned. The pointer is used by later choices and by boardChanged, so it must stay valid
    // until it is replaced or set to null.
    m_wall = wall;
}

int SignalSettingsModel::inputCount() const
{
    return m_boards.inputCount();
}

int SignalSettingsModel::outputCount() const
{
    return m_boards.outputCount();
}

int SignalSettingsModel::pageCount(int ports)
{
    // Rounds up and gives at least one page, so the page arithmetic never divides by zero: 0 and
    // 16 ports give 1 page, 17 give 2, 36 give 3.
    return qMax(1, (ports + RowsPerPage - 1) / RowsPerPage);
}

int SignalSettingsModel::inputPageCount() const
{
    return pageCount(inputCount());
}

int SignalSettingsModel::outputPageCount() const
{
    return pageCount(outputCount());
}

// The stored page may lie past the end after the matrix shrank; it then shows the last page.
int SignalSettingsModel::inputPage() const
{
    // The clamp is not written back to m_inputPage, so the stored page shows again if the matrix
    // grows back before the user pages.
    return qMin(m_inputPage, inputPageCount() - 1);
}

int SignalSettingsModel::outputPage() const
{
    return qMin(m_outputPage, outputPageCount() - 1);
}

int SignalSettingsModel::inputPortOfRow(int row) const
{
    // With 18 inputs, page 1 row 1 is port 17, the last one; row 2 would be port 18 and gives -1.
    // Callers must test for -1 before they use the result as a port.
    const int port = inputPage() * RowsPerPage + row;
    return row >= 0 && row < RowsPerPage && port < inputCount() ? port : -1;
}

int SignalSettingsModel::outputPortOfRow(int row) const
{
    const int port = outputPage() * RowsPerPage + row;
    return row >= 0 && row < RowsPerPage && port < outputCount() ? port : -1;
}

void SignalSettingsModel::stepInputPage(int delta)
{
    const int count = inputPageCount();
    // Starts from the clamped page, not the stored one. The second modulo is needed because %
    // keeps the sign in C++: from page 0 of 3, a delta of -1 gives -1, then 2. With a single page
    // the result stays 0 and pageChanged is still emitted.
    m_inputPage = ((inputPage() + delta) % count + count) % count;
    emit pageChanged(PortSide::Input);
}

void SignalSettingsModel::stepOutputPage(int delta)
{
    const int count = outputPageCount();
    m_outputPage = ((outputPage() + delta) % count + count) % count;
    emit pageChanged(PortSide::Output);
}

void SignalSettingsModel::wheel(int delta, bool controlHeld)
{
    const bool outputs = controlHeld || outputCount() <= RowsPerPage;
    // Small deltas are kept between calls until they fill a notch. The remainder is shared by both
    // sides, so a part gathered for inputs counts towards outputs once Ctrl is held.
    m_wheelRemainder += delta;
    while (qAbs(m_wheelRemainder) >= WheelStep) {
        // The step has the opposite sign of the remainder, so adding step times WheelStep moves
        // the remainder towards zero and ends the loop. A delta of 300 goes to 180, then 60: two
        // pages back, with 60 left for the next call.
        const int step = m_wheelRemainder > 0 ? -1 : 1;
        m_wheelRemainder += step * WheelStep;
        if (outputs)
            stepOutputPage(step);
        else
            stepInputPage(step);
    }
}

// True means only that the id belongs to this page. Whether a read-all could be sent is not passed
// on, so the caller does not learn of a failed send here.
bool SignalSettingsModel::command(int id)
{
    switch (id) {
    case CommandReadAllInputs:
        readAllInputs();
        return true;
    case CommandReadAllOutputs:
        readAllOutputs();
        return true;
    case CommandArrowLeft:
        stepInputPage(-1);
        return true;
    case CommandArrowRight:
        stepInputPage(1);
        return true;
    case CommandArrowUp:
        stepOutputPage(-1);
        return true;
    case CommandArrowDown:
        stepOutputPage(1);
        return true;
    case CommandToggleInputFormats:
        toggleInputFormats();
        return true;
    default:
        return false;
    }
}

void SignalSettingsModel::toggleInputFormats()
{
    // The model stores no lists; the flag takes effect the next time inputFormatList is called.
    // Whoever shows the lists has to fetch them again on the signal.
    m_inputFormatsEnabled = !m_inputFormatsEnabled;
    emit inputFormatsEnabledChanged(m_inputFormatsEnabled);
}

// The row getters build their result from the current board state at each call. They do not check
// the port, so the caller must pass one below the side's count.
ChoiceList SignalSettingsModel::inputTypeList(int input) const
{
    return BoardRows::inputTypeList(m_boards.input(input));
}

ChoiceList SignalSettingsModel::inputFormatList(int input) const
{
    // The device's altUhdFormats goes into the input, output and set-all format lists alike, so an
    // entry number means the same format in a row and in the set-all block only while they all use
    // it.
    return BoardRows::inputFormatList(m_boards.input(input), m_device.altUhdFormats,
                                      m_inputFormatsEnabled);
}

ChoiceList SignalSettingsModel::inputAudioList(int input) const
{
    return BoardRows::inputAudioList(m_boards.input(input));
}

QString SignalSettingsModel::inputTimingText(int input) const
{
    return BoardRows::inputTimingText(m_boards.input(input));
}

QString SignalSettingsModel::inputHdmiLabel(int input) const
{
    return BoardRows::inputHdmiLabel(m_boards.input(input));
}

ChoiceList SignalSettingsModel::outputTypeList(int output) const
{
    return BoardRows::outputTypeList(m_boards.output(output));
}

ChoiceList SignalSettingsModel::outputFormatList(int output) const
{
    return BoardRows::outputFormatList(m_boards.output(output), m_device.altUhdFormats);
}

QString SignalSettingsModel::outputHdmiLabel(int output) const
{
    return BoardRows::outputHdmiLabel(m_boards.output(output));
}

QString SignalSettingsModel::outputFeedText(int output) const
{
    return BoardRows::outputFeedText(m_boards.output(output), m_device.altUhdFormats);
}

SignalSettingsModel::Outcome SignalSettingsModel::refuse(const QString &caption,
                                                         const QString &text)
{
    // Raising the message and returning the outcome together lets a choose method refuse in a
    // single return statement.
    emit messageRaised(Severity::Information, caption, text);
    return Outcome::Refused;
}

SignalSettingsModel::Outcome SignalSettingsModel::wallRefusal()
{
    // The Refused result is dropped on purpose: callers get WallRefused and can tell the wall rule
    // from other failed preconditions.
    refuse(signalCaption(), uiText("NAMESPACE_TVWALL::Notification_PortUsedInTVWall"));
    return Outcome::WallRefused;
}

SignalSettingsModel::Outcome SignalSettingsModel::chooseInputType(int input, int entry)
{
    // The range check has to come before any access to the board state, which is indexed by port.
    // The other choose methods keep the same order.
    if (input < 0 || input >= inputCount())
        return Outcome::Ignored;
    const ChoiceList list = inputTypeList(input);
    // A UHD board's one entry names what it is; choosing it again changes nothing.
    if (BoardType::isUhd(m_boards.input(input).type) || !list.enabled || entry < 0 ||
        entry >= list.entries.size())
        return Outcome::Ignored;
    // List entry 0 stands for the Dvi code, hence the offset. There is no wall check because the
    // wall rule fixes only the format of an input, not its type. The new type is not stored here;
    // the board state is left to the read-back.
    return MatrixCommands::sendPortTypeWithReadBack(m_sender, input, InputOwnType,
                                                    entry + BoardType::Dvi)
               ? Outcome::Sent
               : Outcome::SendFailed;
}

SignalSettingsModel::Outcome SignalSettingsModel::chooseInputFormat(int input, int entry)
{
    if (input < 0 || input >= inputCount())
        return Outcome::Ignored;
    const int type = m_boards.input(input).type;
    // Boards of these types have no format to choose here, so the call ends quietly before the
    // list or the wall is consulted.
    if (type == BoardType::Fiber || type == BoardType::Sdi || type == BoardType::Hdbst ||
        type == BoardType::HdmiDirect)
        return Outcome::Ignored;
    // Only the length of the list counts, not its enabled flag. This comes before the wall check,
    // so a meaningless entry is ignored without a message.
    if (entry < 0 || entry >= inputFormatList(input).entries.size())
        return Outcome::Ignored;
    if (wallFixesBoardSetting(m_boards, m_wall, PortSide::Input, input, BoardSetting::Format))
        return wallRefusal();
    // The board state is changed only after the request was accepted, so a failed send leaves the
    // format as it was.
    if (!sendRequest(m_sender, MatrixCommands::portFormat(input, MatrixCommands::InputFlag, entry)))
        return Outcome::SendFailed;
    // The device does not report the choice back, so it is taken as a format answer would be.
    m_boards.onFormatAnswer(bytes({input, MatrixCommands::InputFlag, entry}));
    return Outcome::Sent;
}

SignalSettingsModel::Outcome SignalSettingsModel::chooseInputAudio(int input, int entry)
{
    if (input < 0 || input >= inputCount())
        return Outcome::Ignored;
    const ChoiceList list = inputAudioList(input);
    if (!list.enabled || entry < 0 || entry >= list.entries.size())
        return Outcome::Ignored;
    // The entry number goes out unchanged as the audio value; false marks a set and not a read.
    // Nothing is stored or read back here, so a caller that wants confirmation calls
    // readInputAudio.
    return sendRequest(m_sender, MatrixCommands::audioSelect(input, false, entry))
               ? Outcome::Sent
               : Outcome::SendFailed;
}

SignalSettingsModel::Outcome SignalSettingsModel::chooseOutputType(int output, int entry)
{
    if (output < 0 || output >= outputCount())
        return Outcome::Ignored;
    const ChoiceList list = outputTypeList(output);
    if (!list.enabled || entry < 0 || entry >= list.entries.size())
        return Outcome::Ignored;
    const int type = m_boards.output(output).type;
    if (wallFixesBoardSetting(m_boards, m_wall, PortSide::Output, output, BoardSetting::Type))
        return wallRefusal();
    // On an HDMI-Direct output the type list carries the HDCP setting, so no type is sent: entry 0
    // sends HDCP value 1 and entry 1 sends 2.
    if (type == BoardType::HdmiDirect) {
        return sendRequest(m_sender, MatrixCommands::hdcp(output, false, entry + 1))
                   ? Outcome::Sent
                   : Outcome::SendFailed;
    }
    // The same entry means a different code on each board family. Entry 1 is sent as 1 on an HDBST
    // board, as UhdFirst + 1 on a UHD board and as Dvi + 1 on a multi-format board.
    const int code = type == BoardType::Hdbst ? entry
                     : BoardType::isUhd(type) ? entry + BoardType::UhdFirst
                                              : entry + BoardType::Dvi;
    if (!MatrixCommands::sendPortTypeWithReadBack(m_sender, output, OutputOwnType, code))
        return Outcome::SendFailed;
    // This tests the type the board had before the request, not the code just sent. The stored
    // format is dropped only after a successful send, so a failed one leaves the row's data
    // intact.
    if (type >= BoardType::Dvi)
        m_boards.clearOutputFormat(output);
    return Outcome::Sent;
}

SignalSettingsModel::Outcome SignalSettingsModel::chooseOutputFormat(int output, int entry)
{
    if (output < 0 || output >= outputCount())
        return Outcome::Ignored;
    const ChoiceList list = outputFormatList(output);
    if (!list.enabled || entry < 0 || entry >= list.entries.size())
        return Outcome::Ignored;
    // A format needs a known type, so without a selected type the user is told to choose or read
    // one first. This is tested before the wall rule and returns Refused, not WallRefused.
    if (outputTypeList(output).selected < 0)
        return refuse(signalCaption(),
                      uiText("NAMESPACE_SETTING_SIGNAL::String_SelectOrRead_OutputType_First"));
    if (wallFixesBoardSetting(m_boards, m_wall, PortSide::Output, output, BoardSetting::Format))
        return wallRefusal();
    // Unlike an input format, the choice is not written into the board state here.
    return sendRequest(m_sender, MatrixCommands::portFormat(output, OutputOwnType, entry))
               ? Outcome::Sent
               : Outcome::SendFailed;
}

bool SignalSettingsModel::readInput(int input)
{
    if (input < 0 || input >= inputCount())
        return false;
    if (!sendRequest(m_sender, MatrixCommands::portType(input, InputOwnTypeRead, 0)))
        return false;
    // Emitted only once the request is accepted, so a failed send keeps what the row shows. Only
    // the display is emptied; the stored board state is not touched here.
    emit portEmptied(PortSide::Input, input);
    return true;
}

bool SignalSettingsModel::readOutput(int output)
{
    if (output < 0 || output >= outputCount())
        return false;
    if (!sendRequest(m_sender, MatrixCommands::portReportRead(output)))
        return false;
    emit portEmptied(PortSide::Output, output);
    return true;
}

bool SignalSettingsModel::readInputAudio(int input)
{
    if (input < 0 || input >= inputCount())
        return false;
    // Sends no portEmptied, so the row keeps its contents while the answer is on its way.
    return sendRequest(m_sender, MatrixCommands::audioSelect(input, true, 0));
}

bool SignalSettingsModel::readAllInputs()
{
    return m_boards.readAllInputs();
}

bool SignalSettingsModel::readAllOutputs()
{
    return m_boards.readAllOutputs();
}

// Sends one request per multi-format port instead of a single one for all ports, so boards of
// other types are left alone. The choice rests on the types stored now. On the first failed send
// it returns false without the read-all, and the ports before it have already been sent their new
// type.
bool SignalSettingsModel::setAllOfSide(PortSide side, int inputCode, int outputCode)
{
    if (side == PortSide::Input) {
        for (int input = 0; input < inputCount(); ++input) {
            if (isMultiFormat(m_boards.input(input).type) &&
                !sendRequest(m_sender, MatrixCommands::portType(input, InputOwnType, inputCode)))
                return false;
        }
        return readAllInputs();
    }
    for (int output = 0; output < outputCount(); ++output) {
        if (isMultiFormat(m_boards.output(output).type) &&
            !sendRequest(m_sender, MatrixCommands::portType(output, OutputOwnType, outputCode)))
            return false;
    }
    return readAllOutputs();
}

// Outputs take code 7 for "All DVI": the HDMI output board also drives DVI displays.
bool SignalSettingsModel::setAllToDvi(PortSide side)
{
    return setAllOfSide(side, BoardType::Dvi, BoardType::Hdmi);
}

bool SignalSettingsModel::setAllToVga(PortSide side)
{
    return setAllOfSide(side, BoardType::Vga, BoardType::Vga);
}

QStringList SignalSettingsModel::setAllTypeEntries(SetAllKind kind) const
{
    switch (kind) {
    case SetAllKind::Inputs:
        return BoardLists::multiFormatTypes(false);
    case SetAllKind::Outputs:
        return BoardLists::setAllOutputTypes();
    case SetAllKind::None:
        break;
    }
    return {};
}

QStringList SignalSettingsModel::setAllFormatEntries(SetAllKind kind) const
{
    switch (kind) {
    case SetAllKind::Inputs:
        // One UHD board among the inputs is enough to switch the whole list to the UHD formats;
        // the standard list appears only when there is none. The outputs follow the same rule.
        for (int input = 0; input < inputCount(); ++input) {
            if (BoardType::isUhd(m_boards.input(input).type))
                return BoardLists::uhdList(m_device.altUhdFormats);
        }
        return BoardFormats::standardList();
    case SetAllKind::Outputs:
        for (int output = 0; output < outputCount(); ++output) {
            if (BoardType::isUhd(m_boards.output(output).type))
                return BoardLists::uhdOutputList(m_device.altUhdFormats);
        }
        return BoardLists::outputList();
    case SetAllKind::None:
        break;
    }
    return {};
}

SignalSettingsModel::Outcome SignalSettingsModel::applySetAllType(SetAllKind kind, int position)
{
    // For SetAllKind::None the entry list is empty, so any position is refused here and the code
    // below sees only Inputs or Outputs.
    if (position < 0 || position >= setAllTypeEntries(kind).size()) {
        emit messageRaised(Severity::Error, QStringLiteral("ERROR"),
                           QStringLiteral("未选择端子类型！\r\n\r\n No type is selected!"));
        return Outcome::Refused;
    }
    bool sent;
    if (kind == SetAllKind::Inputs) {
        sent = MatrixCommands::sendPortTypeWithReadBack(m_sender, AllPorts, InputOwnType,
                                                        position + BoardType::Dvi);
    } else if (position >= SetAllHdcpFirst && position < SetAllHdbstFirst) {
        // "HDMI-BYPASS-HDCP-ON" bypasses HDCP, that is HDCP value 1 (off); "-OFF" sends 2.
        sent = sendRequest(m_sender,
                           MatrixCommands::hdcp(AllPorts, false, position - SetAllHdcpFirst + 1));
    } else {
        // HDCP positions 5 and 6 were taken by the branch above. Position 2 becomes Dvi + 2, the
        // HDBST positions 7 and 8 become 0 and 1, and the UHD positions 9 to 12 already equal
        // their codes.
        const int code = position < SetAllHdcpFirst  ? position + BoardType::Dvi
                         : position < SetAllUhdFirst ? position - SetAllHdbstFirst
                                                     : position;
        sent = MatrixCommands::sendPortTypeWithReadBack(m_sender, AllPorts, OutputOwnType, code);
    }
    return sent ? Outcome::Sent : Outcome::SendFailed;
}

SignalSettingsModel::Outcome SignalSettingsModel::applySetAllFormat(SetAllKind kind, int position)
{
    if (position < 0 || position >= setAllFormatEntries(kind).size()) {
        emit messageRaised(Severity::Error, QStringLiteral("ERROR"),
                           QStringLiteral("未选择分辨率！\r\n\r\n No resolution is selected!"));
        return Outcome::Refused;
    }
    // The position is sent as the format entry itself, so it must come from the list
    // setAllFormatEntries gives for the same kind; the flags only pick the side.
    const uint8_t flags = kind == SetAllKind::Inputs ? MatrixCommands::InputFlag : OutputOwnType;
    return sendRequest(m_sender, MatrixCommands::portFormat(AllPorts, flags, position))
               ? Outcome::Sent
               : Outcome::SendFailed;
}

QStringList SignalSettingsModel::boardKindEntries()
{
    return {uiText("NAMESPACE_SETTING_SIGNAL::String_MainBoard"),
            uiText("NAMESPACE_SETTING_SIGNAL::String_KeyBoard"),
            uiText("NAMESPACE_SETTING_SIGNAL::String_OutputBoard"),
            uiText("NAMESPACE_SETTING_SIGNAL::String_KDMCU"),
            uiText("NAMESPACE_SETTING_SIGNAL::String_InputBoard")};
}

QStringList SignalSettingsModel::versionPortEntries(int kindEntry) const
{
    if (kindEntry < 0 || kindEntry >= int(BoardKindCodes.size()) || kindEntry == MainBoardEntry ||
        kindEntry == KeyBoardEntry)
        return {};
    // Input boards are numbered by the inputs, the two remaining kinds by the outputs. The texts
    // count from 1, while requestBoardVersion takes the index in this list, so text "1" is port 0.
    const int count = kindEntry == InputBoardEntry ? inputCount() : outputCount();
    QStringList ports;
    for (int number = 1; number <= count; ++number)
        ports << QString::number(number);
    return ports;
}

bool SignalSettingsModel::requestBoardVersion(int kindEntry, int port)
{
    if (kindEntry < 0 || kindEntry >= int(BoardKindCodes.size()))
        return false;
    const bool hasPorts = kindEntry != MainBoardEntry && kindEntry != KeyBoardEntry;
    // A kind without ports accepts only port 0, which is then sent as its port number. For the
    // others the port must lie in the list: with 36 inputs, the input board takes 0 to 35.
    if (hasPorts ? (port < 0 || port >= versionPortEntries(kindEntry).size()) : port != 0)
        return false;
    return sendRequest(m_sender,
                       MatrixCommands::boardVersion(port, BoardKindCodes[size_t(kindEntry)]));
}

void SignalSettingsModel::upgrade()
{
    emit upgradeRequested();
}

void SignalSettingsModel::passToOsd(OsdCommand command)
{
    emit osdCommandRequested(command);
}

void SignalSettingsModel::languageChanged()
{
    // The link is tested first because it may be null. Without a connected transport or an answer
    // from the device nothing is sent, and the results of the two reads are not reported.
    if (m_link && m_link->activeTransportConnected() && m_device.deviceAnswered()) {
        readAllInputs();
        readAllOutputs();
    }
}

void SignalSettingsModel::boardChanged(PortSide side, int port, BoardChange change)
{
    // The wall keeps its own note of output types and formats. It is updated before boardUpdated
    // goes out, so a listener that asks the wall rule already meets the new values. Input changes
    // and other kinds of output change are only passed on.
    if (side == PortSide::Output && m_wall) {
        const OutputBoardState &board = m_boards.output(port);
        if (change == BoardChange::Type)
            m_wall->noteOutputType(port, board.type);
        else if (change == BoardChange::Format)
            m_wall->noteOutputFormat(port, board.outputFormat);
    }
    emit boardUpdated(side, port, change);
}

void SignalSettingsModel::boardsReset(PortSide side)
{
    emit sideEmptied(side);
}

void SignalSettingsModel::adjustEngineerControls()
{
    emit engineerControlsAdjusted();
}
