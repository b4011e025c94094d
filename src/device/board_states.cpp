// Board state answer handling: how the device's type, format, timing, HDCP and audio answers
// update the per-port records, and the read-all loops.
#include "device/board_states.h"

#include "base/text_tables.h"
#include "device/device_state.h"
#include "link/matrix_commands.h"

#include <array>

namespace {

// These are bits of the flags byte, the second byte of a payload. All three together make 0xE0,
// the flags readAllInputs sends for each input. ItemBit picks one of two values of a port, and its
// sense differs by side: in a type answer it marks an input's own type but an output's feed type.
constexpr uint8_t ReadBit = 0x80;
constexpr uint8_t InputBit = 0x40;
constexpr uint8_t ItemBit = 0x20;

// Format code of each standard-list entry.
constexpr std::array<int, 7> StandardCodes = {9, 1, 10, 12, 13, 7, 8};
// Exclusive limit for a UHD input's format value: 0 to 15 are stored, higher values are not.
constexpr int UhdListSize = 16;

// The view yields char, which may be signed; the cast keeps a byte such as 0xB0 at 176 instead of
// -80. The index is not checked here, so callers test payload.size() first.
uint8_t at(QByteArrayView payload, int index)
{
    return static_cast<uint8_t>(payload.at(index));
}

} // namespace

// Codes 0 to 8 go through the text table; 9 to 12 index Uhd after UhdFirst is subtracted, so 11
// gives Uhd[2], "UHD-HDMI-1.4". Both arrays depend on the order of the BoardType codes.
QString BoardType::name(int type)
{
    static constexpr std::array<const char *, 9> Keys = {
        "NAMESPACE_MATRIX::String_Fiber",      "NAMESPACE_MATRIX::String_SDI",
        "NAMESPACE_MATRIX::String_HDBST",      "NAMESPACE_MATRIX::String_DVI",
        "NAMESPACE_MATRIX::String_CVBS",       "NAMESPACE_MATRIX::String_YPbPr",
        "NAMESPACE_MATRIX::String_VGA",        "NAMESPACE_MATRIX::String_HDMI",
        "NAMESPACE_MATRIX::String_HDMI_Direct"};
    // The UHD boards have no text keys of their own.
    static constexpr std::array<const char *, 4> Uhd = {"UHD-HDMI", "UHD-DVI", "UHD-HDMI-1.4",
                                                        "UHD-HDMI-2.2"};
    if (type >= 0 && type < int(Keys.size()))
        return uiText(Keys[size_t(type)]);
    if (isUhd(type))
        return QString::fromLatin1(Uhd[size_t(type - UhdFirst)]);
    return {};
}

namespace BoardFormats {

// Any nonzero progressive prints p and zero prints i: 1920, 1080, 0, 50 gives 1920x1080i50.
QString timingText(int width, int height, int progressive, int rate)
{
    if (width == 0 || height == 0 || rate == 0)
        return uiText("NAMESPACE_SETTING_SIGNAL::String_NoSignal");
    return QString::asprintf("%dx%d%s%d", width, height, progressive ? "p" : "i", rate);
}

// Entry n names the format whose code is StandardCodes[n], so both lists must keep the same order
// and length.
const QStringList &standardList()
{
    static const QStringList list = {"1024x768p60",  "1280x720p60",  "1280x1024p60", "1600x1200p60",
                                     "1680x1050p60", "1920x1080p50", "1920x1080p60"};
    return list;
}

// Inverse of codeOfStandardEntry by linear search: code 10 gives entry 2, 1280x1024p60.
int standardEntryOfCode(int code)
{
    for (int entry = 0; entry < int(StandardCodes.size()); ++entry) {
        if (StandardCodes[size_t(entry)] == code)
            return entry;
    }
    return -1;
}

int codeOfStandardEntry(int entry)
{
    if (entry < 0 || entry >= int(StandardCodes.size()))
        return -1;
    return StandardCodes[size_t(entry)];
}

} // namespace BoardFormats

// Both arguments are kept as references and must outlive this object. The matrix size is read once
// here; a later change needs a call to resize.
BoardStates::BoardStates(const DeviceState &device, RequestSender &sender)
    : m_device(device), m_sender(sender)
{
    resize(device.g_iMatrix_M, device.g_iMatrix_N);
}

// A null argument selects the matching built-in member, so the answer handlers can call through
// these pointers without a null test. Targets are not owned and must stay alive while set.
void BoardStates::setTargets(SignalTarget *signal, RoutingTarget *routing, FineTuneTarget *fineTune)
{
    m_signal = signal ? signal : &m_noSignal;
    m_routing = routing ? routing : &m_noRouting;
    m_fineTune = fineTune ? fineTune : &m_noFineTune;
}

// Every record is replaced, so known types and formats are lost even when the size stays the same.
// Negative counts become 0, and no target is told.
void BoardStates::resize(int outputs, int inputs)
{
    m_outputs.assign(size_t(qMax(0, outputs)), OutputBoardState{});
    m_inputs.assign(size_t(qMax(0, inputs)), InputBoardState{});
}

void BoardStates::changed(PortSide side, int port, BoardChange change)
{
    m_signal->boardChanged(side, port, change);
}

// An input's own type comes with ItemBit set, an output's own type with it clear. Records are
// written before the targets are called, so a target that reads the port back sees the new value.
void BoardStates::onTypeAnswer(QByteArrayView payload)
{
    if (payload.size() < 3)
        return;
    const int port = at(payload, 0);
    const uint8_t flags = at(payload, 1);
    const int value = at(payload, 2);
    if (value > BoardType::Last)
        return;
    const bool ownItem = flags & ItemBit;
    if (flags & InputBit) {
        if (port >= inputCount())
            return;
        InputBoardState &board = m_inputs[size_t(port)];
        if (!ownItem) {
            board.secondType = value;
            changed(PortSide::Input, port, BoardChange::SecondType);
        } else {
            board.type = value;
            board.typeKnown = true;
            m_routing->portTypeChanged(PortSide::Input, port, value);
            changed(PortSide::Input, port, BoardChange::Type);
            // Only UHD inputs of enhanced devices have an audio selection to read.
            if (BoardType::isUhd(value) && m_device.enhancedDevice) {
                // Until the selection is answered, audioSelect keeps its former value, which is
                // 255 after a reset.
                sendRequest(m_sender, MatrixCommands::audioSelect(port, true, 0));
            } else {
                board.audioSelect = 0;
                changed(PortSide::Input, port, BoardChange::Audio);
            }
        }
        // With ReadBit clear, the fine-tune target hears of the answer for either item. It is told
        // last, when the record and the other targets are up to date.
        if (!(flags & ReadBit))
            m_fineTune->inputTypeReported(port);
        return;
    }
    if (port >= outputCount())
        return;
    OutputBoardState &board = m_outputs[size_t(port)];
    if (ownItem) {
        board.feedType = value;
        // The stored type decides how the value is read. Once it is HDBST, a three-byte answer
        // with value 1 means variant DVI, not type SDI. A longer payload goes to the type branch
        // below and can replace the type.
        changed(PortSide::Output, port, BoardChange::SecondType);
    } else if (board.type == BoardType::Hdbst && payload.size() == 3) {
        // An HDBST board answers its variant read with the own-type item.
        board.variantKnown = true;
        board.variant = uint8_t(value);
        changed(PortSide::Output, port, BoardChange::Variant);
    } else {
        board.type = value;
        board.typeKnown = true;
        m_routing->portTypeChanged(PortSide::Output, port, value);
        changed(PortSide::Output, port, BoardChange::Type);
    }
}

// An input's value is read according to the type already stored, so the result depends on type
// answers handled earlier. For a UHD board the value is code and index at once; for others it is
// an entry of the standard list. An input answer with ItemBit set stores nothing and only notifies
// the targets.
void BoardStates::onFormatAnswer(QByteArrayView payload)
{
    if (payload.size() < 3)
        return;
    const int port = at(payload, 0);
    const uint8_t flags = at(payload, 1);
    const int value = at(payload, 2);
    const bool feedItem = flags & ItemBit;
    if (flags & InputBit) {
        if (port >= inputCount())
            return;
        InputBoardState &board = m_inputs[size_t(port)];
        if (BoardType::isUhd(board.type)) {
            if (!feedItem && value < UhdListSize) {
                board.formatCode = board.formatIndex = value;
                board.formatKnown = true;
            }
        } else if (!feedItem) {
            // Value 2 is entry 2, so formatIndex becomes 2 and formatCode 10. From 7 up both
            // become -1, while formatKnown stays as it was.
            const int code = BoardFormats::codeOfStandardEntry(value);
            if (code >= 0) {
                board.formatIndex = value;
                board.formatCode = code;
                board.formatKnown = true;
            } else {
                board.formatCode = board.formatIndex = -1;
            }
        }
        changed(PortSide::Input, port, feedItem ? BoardChange::Timing : BoardChange::Format);
        m_routing->portSignalChanged(PortSide::Input, port);
        return;
    }
    if (port >= outputCount())
        return;
    OutputBoardState &board = m_outputs[size_t(port)];
    if (feedItem) {
        board.feedFormatCode = value;
        // For boards other than UHD the code is reduced modulo 14 before the search: 24 becomes
        // 10, which is entry 2, while feedFormatCode keeps 24.
        board.feedFormatIndex =
            BoardType::isUhd(board.type) ? value : BoardFormats::standardEntryOfCode(value % 14);
    } else {
        board.outputFormat = value;
        board.formatKnown = true;
    }
    // For these boards either kind of format answer counts as a signal, until a timing answer says
    // otherwise. Fiber and HDMI-Direct outputs take signalPresent from timing answers alone.
    if (board.type != BoardType::Fiber && board.type != BoardType::HdmiDirect) {
        board.signalPresent = true;
        board.formatKnown = true;
    }
    changed(PortSide::Output, port, feedItem ? BoardChange::FeedFormat : BoardChange::Format);
    m_routing->portSignalChanged(PortSide::Output, port);
}

// Width and height are sent high byte first: 0x07 0x80 is 7 * 256 + 128 = 1920. ReadBit and
// ItemBit must both be set, so flags 0xE0 fit an input and 0xA0 an output.
void BoardStates::onTimingAnswer(QByteArrayView payload)
{
    if (payload.size() < 8)
        return;
    const uint8_t flags = at(payload, 1);
    if (!(flags & ReadBit) || !(flags & ItemBit))
        return;
    const int port = at(payload, 0);
    const int width = at(payload, 2) * 256 + at(payload, 3);
    const int height = at(payload, 4) * 256 + at(payload, 5);
    const int progressive = at(payload, 6);
    const int rate = at(payload, 7);
    // These are the same zero tests as in timingText, so the flag agrees with the text made from
    // the stored numbers. Zeros are stored too and replace the old timing.
    const bool present = width != 0 && height != 0 && rate != 0;
    const PortSide side = (flags & InputBit) ? PortSide::Input : PortSide::Output;
    if (side == PortSide::Input) {
        if (port >= inputCount())
            return;
        InputBoardState &board = m_inputs[size_t(port)];
        board.width = width;
        board.height = height;
        board.progressive = progressive;
        board.rate = rate;
        board.signalPresent = present;
    } else {
        if (port >= outputCount())
            return;
        OutputBoardState &board = m_outputs[size_t(port)];
        board.width = width;
        board.height = height;
        board.progressive = progressive;
        board.rate = rate;
        board.signalPresent = present;
        // Fiber and HDMI-Direct boards show the timing as their one format entry. Other boards
        // keep the output format they reported: the timing says nothing about it.
        if (board.type == BoardType::Fiber || board.type == BoardType::HdmiDirect) {
            board.outputFormat = 0;
            board.formatKnown = true;
        }
    }
    changed(side, port, BoardChange::Timing);
    m_routing->portSignalChanged(side, port);
}

// The variant field is shared with the HDBST branch of onTypeAnswer, so its meaning depends on the
// board type. The flags byte is not read; the port is taken as an output.
void BoardStates::onHdcpAnswer(QByteArrayView payload)
{
    if (payload.size() < 3)
        return;
    const int port = at(payload, 0);
    if (port >= outputCount())
        return;
    OutputBoardState &board = m_outputs[size_t(port)];
    board.variantKnown = true;
    board.variant = at(payload, 2);
    changed(PortSide::Output, port, BoardChange::Variant);
}

// The port is taken as an input without a look at the flags byte.
void BoardStates::onAudioAnswer(QByteArrayView payload)
{
    if (payload.size() < 3)
        return;
    const int port = at(payload, 0);
    if (port >= inputCount())
        return;
    m_inputs[size_t(port)].audioSelect = at(payload, 2);
    changed(PortSide::Input, port, BoardChange::Audio);
}

// Only outputFormat is reset; formatKnown and the feed format keep their values.
void BoardStates::clearOutputFormat(int port)
{
    if (port < 0 || port >= outputCount())
        return;
    m_outputs[size_t(port)].outputFormat = -1;
    changed(PortSide::Output, port, BoardChange::Format);
}

// The reset comes before the first request, so the answers fill fresh records. If a send fails,
// the reset stands and the remaining inputs stay at their defaults.
bool BoardStates::readAllInputs()
{
    m_inputs.assign(m_inputs.size(), InputBoardState{});
    m_signal->boardsReset(PortSide::Input);
    for (int port = 0; port < inputCount(); ++port) {
        if (!sendRequest(m_sender, MatrixCommands::portType(port, ReadBit | InputBit | ItemBit, 0)))
            return false;
    }
    return true;
}

// Works in the same order as readAllInputs: typeKnown stays false for an output until a type
// answer for it is handled.
bool BoardStates::readAllOutputs()
{
    m_outputs.assign(m_outputs.size(), OutputBoardState{});
    m_signal->boardsReset(PortSide::Output);
    for (int port = 0; port < outputCount(); ++port) {
        if (!sendRequest(m_sender, MatrixCommands::portReportRead(port)))
            return false;
    }
    return true;
}
