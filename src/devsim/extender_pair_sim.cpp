// The simulated extender pair's state and its answers to every command line.
#include "devsim/extender_pair_sim.h"

#include "link/answer_transcoder.h"
#include "link/extender_lines.h"

#include <QList>
#include <optional>

using namespace ExtenderLines;
namespace Kw = AnswerTranscoder;

namespace {

// The size is passed explicitly because a string_view need not end in a zero byte. The result is a
// copy of its own.
QByteArray bytesOf(std::string_view text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Looks for an exact, case-sensitive match. The position in the table is what the simulator stores
// and what the system information line reports, so the order of the tables matters.
template <size_t N>
std::optional<int> indexOf(const std::array<std::string_view, N> &table, const QByteArray &word)
{
    for (size_t i = 0; i < N; ++i) {
        if (bytesOf(table[i]) == word)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

// Accepts plain decimal digits only, so signs and spaces are refused. "65535" passes, "65536" does
// not, and "00070" reads as 70.
std::optional<uint16_t> number(const QByteArray &word)
{
    // Five digits reach 99999 at most, so the sum below cannot overflow before it is compared with
    // 0xFFFF.
    if (word.isEmpty() || word.size() > 5)
        return std::nullopt;
    unsigned value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 0xFFFF)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

// Exactly two hex digits are required: "0F" gives 15, while "F" and "00F" are refused.
std::optional<uint8_t> hexByte(const QByteArray &word)
{
    bool ok = false;
    const unsigned value = word.toUInt(&ok, 16);
    if (!ok || word.size() != 2 || value > 0xFF)
        return std::nullopt;
    return static_cast<uint8_t>(value);
}

// Integer division drops the tenths: a raw 455 gives 436 / 10 = 43 degrees.
int degrees(int raw)
{
    return (raw - 19) / 10;
}
// The same scheme with another offset: a raw 379 gives 350 / 10 = 35 metres.
int metres(int raw)
{
    return (raw - 29) / 10;
}

// A two-block EDID whose blocks both carry a valid checksum, so a read transfer verifies.
std::array<uint8_t, 256> defaultEdid()
{
    std::array<uint8_t, 256> edid{};
    const uint8_t header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x45, 0x8C,
                              0x01, 0x10, 0x01, 0x00, 0x00, 0x00, 0x01, 0x21, 0x01, 0x03};
    std::copy(std::begin(header), std::end(header), edid.begin());
    // Fills the rest of the base block with a varying pattern, so that mixed-up parts show. The
    // cast keeps the low eight bits: index 37 gives 259, stored as 3.
    for (int i = 20; i < 126; ++i)
        edid[i] = static_cast<uint8_t>(i * 7);
    // In an EDID base block, byte 126 counts the extension blocks that follow. It must be set
    // before the checksum loop, which includes it.
    edid[126] = 1;
    edid[128] = 0x02;
    edid[129] = 0x03;
    edid[130] = 0x04;
    // The last byte of each 128-byte block brings the block's sum to a multiple of 256. The second
    // block sums to 2 + 3 + 4 = 9, so its checksum is 247. The outer remainder turns 256 into 0
    // when the sum is already a multiple.
    for (int block = 0; block < 2; ++block) {
        unsigned sum = 0;
        for (int i = block * 128; i < block * 128 + 127; ++i)
            sum += edid[i];
        edid[block * 128 + 127] = static_cast<uint8_t>((256 - sum % 256) % 256);
    }
    return edid;
}

} // namespace

// Starting up goes through the same functions as RESET-ALL, so a fresh pair and a reset one hold
// the same state.
ExtenderPairSim::ExtenderPairSim()
{
    resetTx();
    resetRx();
}

// Restores the TX unit and all settings that exist only on the TX side. The EDID fault settings
// are left out on purpose of the reset path: they belong to the test setup and survive RESET-ALL.
void ExtenderPairSim::resetTx()
{
    // Assigning a fresh UnitState first brings back the defaults of the structure; the lines below
    // override only what differs.
    m_tx = UnitState{};
    m_tx.cpuRaw = 455;
    m_tx.cableRaw = 379;
    m_tx.signalErrors = 3;
    m_pattern = 0;
    m_timing = 5;
    m_hdcpOption = 0;
    m_predefinedEdid = 0;
    m_fourKHandling = 2;
    m_noSignalHandling = 0;
    m_inputHdcpConfig = 1;
    m_autoOnOff = 0;
    m_autoOffTimer = 10;
    m_vkaTimeout = 5;
    m_displayPower = true;
    m_displayConnected = true;
    // A manual EDID written earlier is lost here and replaced by the built-in one.
    m_manualEdid = defaultEdid();
}

// The RX unit has no state outside UnitState, so this is its whole reset. A raw 405 reads as 38
// degrees.
void ExtenderPairSim::resetRx()
{
    m_rx = UnitState{};
    m_rx.cpuRaw = 405;
    m_rx.cableRaw = 379;
    m_rx.supplyVoltage = 11;
}

QByteArray ExtenderPairSim::systemInfo(bool tx) const
{
    QList<int> values;
    if (tx) {
        values = {1,
                  m_pattern,
                  m_timing,
                  m_hdcpOption,
                  m_predefinedEdid,
                  m_fourKHandling,
                  m_noSignalHandling,
                  m_tx.linkUp ? 1 : 0,
                  m_tx.signalPresent ? 1 : 0,
                  metres(m_tx.cableRaw),
                  degrees(m_tx.cpuRaw),
                  m_tx.shutDown,
                  m_tx.warning,
                  m_tx.rePower,
                  3840 / 256,
                  3840 % 256,
                  2160 / 256,
                  2160 % 256,
                  60,
                  8,
                  0,
                  2, // 48 kHz
                  2,
                  0,
                  1,
                  2, // input HDCP 2.2
                  m_tx.supplyVoltage,
                  m_tx.ipocVoltage,
                  m_tx.protectionOn ? 1 : 0,
                  m_tx.signalErrors,
                  m_vkaTimeout,
                  m_autoOnOff,
                  m_autoOffTimer,
                  m_inputHdcpConfig};
    } else {
        values = {degrees(m_rx.cpuRaw), m_rx.shutDown,      m_rx.warning,
                  m_rx.rePower,         m_rx.supplyVoltage, m_rx.ipocVoltage};
    }
    QByteArray text;
    // Each number brings its own leading space, so the text can follow the echoed command
    // directly.
    for (const int value : values)
        text.append(' ').append(QByteArray::number(value));
    return text;
}

// The eleven raw input-signal numbers: width, (unused), height, refresh rate, colour depth, HDR,
// audio, audio rate, channels, HBR and the HDCP reading of a 4K60 source with 2.2.
QByteArray ExtenderPairSim::inputSignals() const
{
    // The text is fixed and does not follow the stored state or the selected test pattern.
    return " 3840 0 2160 60 8 0 2000 48 2 0 2000";
}

// Parts count from 1, so part 3 starts at byte 2 * EdidPartSize. The array access is unchecked;
// answer() has to verify the part number first.
QByteArray ExtenderPairSim::edidPart(int part, bool read) const
{
    QByteArray text = ' ' + bytesOf(EdidPartPrefix) + QByteArray::number(part);
    for (int i = 0; i < EdidPartSize; ++i) {
        const int index = (part - 1) * EdidPartSize + i;
        uint8_t byte = m_manualEdid[static_cast<size_t>(index)];
        // Only read answers are altered; the stored EDID and the echo of a SET stay true. An FF
        // becomes 00, and the default index of -1 matches no byte.
        if (read && index == m_edidAlterByte)
            byte = static_cast<uint8_t>(byte + 1);
        // Bytes are written as two upper-case hex digits, so 10 appears as "0A".
        text.append(' ').append(QByteArray::number(byte, 16).rightJustified(2, '0').toUpper());
    }
    return text;
}

// Splits the line into verb, unit, key and arguments, then tries the keys in turn. Whatever is
// malformed or unknown gives an empty array, meaning silence. A SET checks all its arguments
// before storing the first, so a refused line changes nothing. Keys valid for both verbs come
// first, then the remaining SETs, then the remaining GETs.
QByteArray ExtenderPairSim::answer(QByteArrayView received)
{
    QByteArray text = received.toByteArray();
    while (text.endsWith('\r') || text.endsWith('\n'))
        text.chop(1);
    const QList<QByteArray> words = text.split(' ');
    // Two spaces in a row, or one at either end, produce an empty word, and the line goes
    // unanswered.
    if (words.size() < 3 || words.contains(QByteArray()))
        return {};
    const bool isGet = words[0] == bytesOf(Get);
    if (!isGet && words[0] != bytesOf(Set))
        return {};
    const bool tx = words[1] == "TX";
    if (!tx && words[1] != "RX")
        return {};
    // A reference, so the branches below read and change the addressed unit itself.
    UnitState &unit = tx ? m_tx : m_rx;
    const QByteArray &key = words[2];
    const QList<QByteArray> args = words.mid(3);
    // An answer repeats the first three words of the request: "GET TX CPU-TEMP" is answered with
    // the same words and " 455" after a reset.
    const QByteArray echo = words[0] + ' ' + words[1] + ' ' + key;

    // The value must bring its own leading space, as word() does; an empty value gives a bare
    // echo.
    auto reply = [&](const QByteArray &value) { return echo + value + '\r'; };
    auto word = [](std::string_view w) { return ' ' + bytesOf(w); };
    auto is = [&](int keywordIndex) { return key == bytesOf(Kw::keyword(keywordIndex)); };

    // A selection: GET reports the stored index, SET stores a known word and echoes it.
    auto selection = [&](auto &table, int &stored) -> QByteArray {
        // These settings exist on the TX unit only, so the same line for RX gets no answer.
        if (!tx)
            return {};
        if (!isGet) {
            if (args.size() != 1)
                return {};
            const auto index = indexOf(table, args[0]);
            if (!index)
                return {};
            stored = *index;
        } else if (!args.isEmpty()) {
            return {};
        }
        // GET and SET share this line: after a SET it reports the word just stored.
        return reply(word(table[static_cast<size_t>(stored)]));
    };

    if (is(Kw::TestPattern)) {
        if (!tx)
            return {};
        if (!isGet) {
            if (args.size() != 2)
                return {};
            const auto pattern = indexOf(TestPatterns, args[0]);
            const auto timing = indexOf(TestPatternTimings, args[1]);
            // Both words are looked up before either is stored, so an unknown timing does not
            // leave a new pattern behind.
            if (!pattern || !timing)
                return {};
            m_pattern = *pattern;
            m_timing = *timing;
        }
        return reply(word(TestPatterns[static_cast<size_t>(m_pattern)]) +
                     word(TestPatternTimings[static_cast<size_t>(m_timing)]));
    }
    if (is(Kw::HdcpOption))
        return selection(HdcpOptions, m_hdcpOption);
    if (is(Kw::PredefineEdid))
        return selection(PredefinedEdids, m_predefinedEdid);
    if (is(Kw::FourKHandle))
        return selection(FourKHandlings, m_fourKHandling);
    if (is(Kw::NoSignalHandle))
        return selection(NoSignalHandlings, m_noSignalHandling);
    // Only SET is handled for this key and the next. A GET falls through to the end and stays
    // unanswered; the values can be read in the system information line.
    if (is(Kw::InputHdcpConfig) && !isGet)
        return selection(InputHdcpConfigs, m_inputHdcpConfig);
    if (is(Kw::AutoOnOffConfig) && !isGet)
        return selection(SwitchWords, m_autoOnOff);

    if (!isGet && (is(Kw::AutoOffTimer) || is(Kw::VkaTimeout))) {
        if (!tx || args.size() != 1)
            return {};
        // Any value from 0 to 65535 is taken.
        const auto value = number(args[0]);
        if (!value)
            return {};
        (is(Kw::AutoOffTimer) ? m_autoOffTimer : m_vkaTimeout) = *value;
        return reply(' ' + QByteArray::number(*value));
    }

    if (is(Kw::SafeTempValue)) {
        if (!isGet) {
            if (args.size() != 3)
                return {};
            const auto shutDown = number(args[0]);
            const auto warning = number(args[1]);
            const auto rePower = number(args[2]);
            // All three limits have to parse before one is stored. Their order relative to each
            // other is not checked.
            if (!shutDown || !warning || !rePower)
                return {};
            unit.shutDown = *shutDown;
            unit.warning = *warning;
            unit.rePower = *rePower;
        } else if (!args.isEmpty()) {
            return {};
        }
        return reply(' ' + QByteArray::number(unit.shutDown) + ' ' +
                     QByteArray::number(unit.warning) + ' ' + QByteArray::number(unit.rePower));
    }
    if (is(Kw::SafeTempOnOff) && !isGet) {
        if (args.size() != 1)
            return {};
        const auto index = indexOf(SwitchWords, args[0]);
        if (!index)
            return {};
        // Index 1 of SwitchWords stands for "on", as in the status answers further down.
        unit.protectionOn = *index == 1;
        return reply(word(SwitchWords[static_cast<size_t>(*index)]));
    }

    if (is(Kw::ManualEdidData)) {
        if (!tx || args.isEmpty() || !args[0].startsWith(bytesOf(EdidPartPrefix)))
            return {};
        // The number follows the prefix within the same word; a prefix with nothing after it fails
        // in number().
        const auto part = number(args[0].mid(qsizetype(EdidPartPrefix.size())));
        // The silent part is ignored for writing as well as for reading. Its default of 0 never
        // matches, as parts start at 1.
        if (!part || *part < 1 || *part > EdidPartCount || *part == m_edidSilentPart)
            return {};
        if (!isGet) {
            if (args.size() != 1 + EdidPartSize)
                return {};
            // The bytes are decoded into a buffer first, so one bad hex word leaves the stored
            // EDID whole.
            std::array<uint8_t, EdidPartSize> bytes{};
            for (int i = 0; i < EdidPartSize; ++i) {
                const auto byte = hexByte(args[1 + i]);
                if (!byte)
                    return {};
                bytes[static_cast<size_t>(i)] = *byte;
            }
            std::copy(bytes.begin(), bytes.end(),
                      m_manualEdid.begin() + (*part - 1) * EdidPartSize);
        } else if (args.size() != 1) {
            return {};
        }
        // After a SET the part is formatted from the stored bytes, so the answer shows what the
        // unit now holds.
        return echo + edidPart(*part, isGet) + '\r';
    }

    // The SET commands left take no argument. Those before the TX test work for both units.
    if (!isGet) {
        if (!args.isEmpty())
            return {};
        if (is(Kw::PullHpd))
            return reply(" ON");
        if (is(Kw::HdbstUpgrade))
            return reply({});
        // Only the addressed unit is reset; resetting RX leaves the TX settings and the EDID
        // alone.
        if (key == "RESET-ALL") {
            tx ? resetTx() : resetRx();
            return reply({});
        }
        if (!tx)
            return {};
        if (key == "DISPLAY-ON" || key == "DISPLAY-OFF") {
            m_displayPower = key == "DISPLAY-ON";
            return reply({});
        }
        // Acknowledged with a bare echo; no state changes.
        if (key == "CEC-MUTE" || key == "CEC-VOLADD" || key == "CEC-VOLDEC")
            return reply({});
        return {};
    }

    // Only GET arrives here, and these queries take no arguments.
    if (!args.isEmpty())
        return {};
    if (is(Kw::SystemInfo))
        return reply(systemInfo(tx));
    // This is the raw reading, 379 after a reset, where the system information line says 35.
    if (is(Kw::CableLength))
        return reply(' ' + QByteArray::number(unit.cableRaw));
    if (is(Kw::LinkStatus))
        return reply(word(SwitchWords[unit.linkUp ? 1 : 0]));
    if (is(Kw::SignalStatus))
        return reply(word(SwitchWords[unit.signalPresent ? 1 : 0]));
    if (is(Kw::CpuTemp))
        return reply(' ' + QByteArray::number(unit.cpuRaw));
    if (is(Kw::SuppocVoltage))
        return reply(' ' + QByteArray::number(unit.supplyVoltage) + ' ' +
                     QByteArray::number(unit.ipocVoltage));
    if (is(Kw::SignalError))
        return reply(' ' + QByteArray::number(unit.signalErrors));
    // The queries below concern the source and the display, which only the TX unit reports.
    if (!tx)
        return {};
    if (is(Kw::InputHdmiSignals))
        return reply(inputSignals());
    if (is(Kw::ReadDisplay))
        return reply(word(DisplayStates[m_displayConnected ? 1 : 0]));
    if (is(Kw::DisplayPower))
        return reply(word(SwitchWords[m_displayPower ? 1 : 0]));
    return {};
}
