// Builds each extender command line and hands it to the one send path of the link.
#include "link/extender_lines.h"

#include "link/answer_transcoder.h"
#include "link/request_sender.h"

namespace ExtenderLines {

namespace {

using AnswerTranscoder::keyword;
namespace Kw = AnswerTranscoder;

// Reduces any index into the table, so an index outside it picks a word instead of reading past
// the end. With seven entries, 7 gives entry 0 and -1 gives entry 6, which means a "nothing
// selected" index of -1 sends the last word of the table and is not rejected.
template <size_t N> std::string_view wordAt(const std::array<std::string_view, N> &table, int index)
{
    // The size must be signed: with the unsigned N, a negative index would be converted to a huge
    // positive number before the remainder is taken.
    const int size = static_cast<int>(N);
    // The remainder of a negative index is zero or negative in C++, so the size is added and the
    // remainder taken again: -1 % 7 is -1, plus 7 is 6.
    return table[static_cast<size_t>(((index % size) + size) % size)];
}

// Passes no reply expectation. The manual EDID part lines, which may carry one, call the sender
// directly instead.
bool send(RequestSender &sender, const QByteArray &bytes, int readKind)
{
    return sender.sendThreadSafe(bytes, nullptr, LineTimeoutMs, readKind);
}

// The keyword comes from the answer transcoder's table by index, so the spelling of a query is
// kept there and not here.
bool sendGet(RequestSender &sender, Unit unit, int keywordIndex, int readKind)
{
    return send(sender, line({Get, unitWord(unit), keyword(keywordIndex)}), readKind);
}

// Verb, unit, keyword and the arguments joined by single blanks, without the final CR.
QByteArray words(std::string_view verb, Unit unit, std::string_view keywordText,
                 std::initializer_list<std::string_view> arguments = {})
{
    QByteArray bytes = line({verb, unitWord(unit), keywordText});
    // line() has already added the carriage return; left in place, it would end the command before
    // its arguments.
    bytes.chop(1);
    // The explicit size is needed because a string_view need not end in a zero. Without arguments
    // the loop adds nothing.
    for (const std::string_view argument : arguments)
        bytes.append(' ').append(argument.data(), argument.size());
    return bytes;
}

// For settings that serve no read kind. SET lines that do have one, such as pulseHpd and the CEC
// lines, go through send() with a finished line.
bool sendSet(RequestSender &sender, Unit unit, std::string_view keywordText,
             std::initializer_list<std::string_view> arguments = {})
{
    return send(sender, words(Set, unit, keywordText, arguments) + '\r', ReadKind::None);
}

// The view owns nothing, so the byte array must outlive its use. A temporary is fine as a direct
// argument of sendSet, since it lives until that call returns and words() copies the text.
std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

// Part numbers start at 1, so the number is shifted to zero base for the wrap and back afterwards:
// 0 becomes PART16, 16 stays PART16 and 17 becomes PART1.
QByteArray partWord(int partNumber)
{
    const int part = ((((partNumber - 1) % EdidPartCount) + EdidPartCount) % EdidPartCount) + 1;
    return QByteArray(EdidPartPrefix.data(), EdidPartPrefix.size()) + QByteArray::number(part);
}

} // namespace

// The view refers to a string literal, so it stays valid for the whole run.
std::string_view unitWord(Unit unit)
{
    return unit == Unit::Tx ? "TX" : "RX";
}

QByteArray line(std::initializer_list<std::string_view> words)
{
    QByteArray bytes;
    bool first = true;
    for (const std::string_view word : words) {
        // The blank goes before each word but the first, so none is left before the carriage
        // return. An empty list gives just the carriage return.
        if (!first)
            bytes.append(' ');
        bytes.append(word.data(), word.size());
        first = false;
    }
    bytes.append('\r');
    return bytes;
}

QByteArray decimal(uint16_t value)
{
    return QByteArray::number(value);
}

// The caller chooses the read kind here, unlike the RX query below, which has a fixed one.
bool getTxSystemInfo(RequestSender &sender, int readKind)
{
    return sendGet(sender, Unit::Tx, Kw::SystemInfo, readKind);
}

bool getRxSystemInfo(RequestSender &sender)
{
    return sendGet(sender, Unit::Rx, Kw::SystemInfo, ReadKind::RxSystemInformation);
}

bool getCableLength(RequestSender &sender, Unit unit)
{
    return sendGet(sender, unit, Kw::CableLength, ReadKind::CableLength);
}

bool getLinkStatus(RequestSender &sender, Unit unit)
{
    return sendGet(sender, unit, Kw::LinkStatus, ReadKind::LinkStatus);
}

bool getSignalStatus(RequestSender &sender, Unit unit)
{
    return sendGet(sender, unit, Kw::SignalStatus, ReadKind::SignalStatus);
}

bool pulseHpd(RequestSender &sender, Unit unit)
{
    return send(sender, line({Set, unitWord(unit), keyword(Kw::PullHpd)}), ReadKind::PulseHpd);
}

bool getCpuTemperature(RequestSender &sender, Unit unit)
{
    // The two units have separate read kinds. Their order differs between groups (RX is 5 and TX 6
    // here, but TX is 7 and RX 8 for the safe temperatures), so each is named and not computed
    // from the unit.
    return sendGet(sender, unit, Kw::CpuTemp,
                   unit == Unit::Tx ? ReadKind::TxTemperature : ReadKind::RxTemperature);
}

bool getSafeTemperatures(RequestSender &sender, Unit unit)
{
    return sendGet(sender, unit, Kw::SafeTempValue,
                   unit == Unit::Tx ? ReadKind::TxSafeTemperatures : ReadKind::RxSafeTemperatures);
}

bool getSupplyVoltages(RequestSender &sender, Unit unit)
{
    return sendGet(sender, unit, Kw::SuppocVoltage,
                   unit == Unit::Tx ? ReadKind::TxVoltages : ReadKind::RxVoltages);
}

bool getInputSignals(RequestSender &sender)
{
    return sendGet(sender, Unit::Tx, Kw::InputHdmiSignals, ReadKind::InputSignals);
}

bool cecVolumeDown(RequestSender &sender)
{
    return send(sender, line({Set, "TX", "CEC-VOLDEC"}), ReadKind::VolumeDown);
}

bool cecVolumeUp(RequestSender &sender)
{
    return send(sender, line({Set, "TX", "CEC-VOLADD"}), ReadKind::VolumeUp);
}

bool cecMute(RequestSender &sender)
{
    return send(sender, line({Set, "TX", "CEC-MUTE"}), ReadKind::Mute);
}

bool displayOn(RequestSender &sender)
{
    return send(sender, line({Set, "TX", "DISPLAY-ON"}), ReadKind::DisplayOn);
}

bool displayOff(RequestSender &sender)
{
    return send(sender, line({Set, "TX", "DISPLAY-OFF"}), ReadKind::DisplayOff);
}

bool getDisplayState(RequestSender &sender)
{
    return sendGet(sender, Unit::Tx, Kw::ReadDisplay, ReadKind::DisplayState);
}

bool getDisplayPower(RequestSender &sender)
{
    return sendGet(sender, Unit::Tx, Kw::DisplayPower, ReadKind::DisplayPower);
}

bool getHdcpOption(RequestSender &sender)
{
    return sendGet(sender, Unit::Tx, Kw::HdcpOption, ReadKind::HdcpOption);
}

bool getFourKHandling(RequestSender &sender)
{
    return sendGet(sender, Unit::Tx, Kw::FourKHandle, ReadKind::FourKHandling);
}

bool getNoSignalHandling(RequestSender &sender)
{
    return sendGet(sender, Unit::Tx, Kw::NoSignalHandle, ReadKind::NoSignalHandling);
}

bool getPredefinedEdid(RequestSender &sender)
{
    return sendGet(sender, Unit::Tx, Kw::PredefineEdid, ReadKind::PredefinedEdid);
}

bool getTestPattern(RequestSender &sender)
{
    return sendGet(sender, Unit::Tx, Kw::TestPattern, ReadKind::TestPattern);
}

bool getSignalError(RequestSender &sender, Unit unit)
{
    return sendGet(sender, unit, Kw::SignalError, ReadKind::SignalError);
}

bool resetAll(RequestSender &sender)
{
    // When the TX line fails, the result is false although the RX line has already been queued;
    // nothing takes it back.
    return sendSet(sender, Unit::Rx, "RESET-ALL") && sendSet(sender, Unit::Tx, "RESET-ALL");
}

// Pattern 7 with timing 5 ends the line in "CHECKER-BOARD 1080P60"; pattern 12 wraps round to
// BLACK.
bool setTestPattern(RequestSender &sender, int patternIndex, int timingIndex)
{
    return sendSet(sender, Unit::Tx, keyword(Kw::TestPattern),
                   {wordAt(TestPatterns, patternIndex), wordAt(TestPatternTimings, timingIndex)});
}

bool setHdcpOption(RequestSender &sender, int optionIndex)
{
    return sendSet(sender, Unit::Tx, keyword(Kw::HdcpOption), {wordAt(HdcpOptions, optionIndex)});
}

// Index 20 selects MANUAL and 21 PASS, the last two entries; 22 wraps to 4K60-2.0.
bool setPredefinedEdid(RequestSender &sender, int edidIndex)
{
    return sendSet(sender, Unit::Tx, keyword(Kw::PredefineEdid),
                   {wordAt(PredefinedEdids, edidIndex)});
}

bool setFourKHandling(RequestSender &sender, int handlingIndex)
{
    return sendSet(sender, Unit::Tx, keyword(Kw::FourKHandle),
                   {wordAt(FourKHandlings, handlingIndex)});
}

bool setNoSignalHandling(RequestSender &sender, int handlingIndex)
{
    return sendSet(sender, Unit::Tx, keyword(Kw::NoSignalHandle),
                   {wordAt(NoSignalHandlings, handlingIndex)});
}

// Uses its own table, in which OFF is index 2, so indexes of setHdcpOption cannot be reused here.
bool setInputHdcpConfig(RequestSender &sender, int configIndex)
{
    return sendSet(sender, Unit::Tx, keyword(Kw::InputHdcpConfig),
                   {wordAt(InputHdcpConfigs, configIndex)});
}

// The index is not a truth value: 0 is OFF and 1 is ON, but 2 wraps back to OFF.
bool setAutoOnOff(RequestSender &sender, int switchIndex)
{
    return sendSet(sender, Unit::Tx, keyword(Kw::AutoOnOffConfig),
                   {wordAt(SwitchWords, switchIndex)});
}

bool setAutoOffTimer(RequestSender &sender, uint16_t value)
{
    return sendSet(sender, Unit::Tx, keyword(Kw::AutoOffTimer), {view(decimal(value))});
}

bool setVkaTimeout(RequestSender &sender, uint16_t value)
{
    return sendSet(sender, Unit::Tx, keyword(Kw::VkaTimeout), {view(decimal(value))});
}

bool setSafeTemperatures(RequestSender &sender, Unit unit, uint16_t shutDown, uint16_t warning,
                         uint16_t rePower)
{
    // The values go out in the order shut-down, warning, re-power, and no relation between them is
    // checked: 90, 80 and 70 end the line in "90 80 70".
    const QByteArray a = decimal(shutDown);
    const QByteArray b = decimal(warning);
    const QByteArray c = decimal(rePower);
    return sendSet(sender, unit, keyword(Kw::SafeTempValue), {view(a), view(b), view(c)});
}

bool setTemperatureProtection(RequestSender &sender, int switchIndex)
{
    const std::string_view word = wordAt(SwitchWords, switchIndex);
    // Sends TX first, the reverse of resetAll. If the RX line then fails, the TX line remains
    // queued and the result is false.
    return sendSet(sender, Unit::Tx, keyword(Kw::SafeTempOnOff), {word}) &&
           sendSet(sender, Unit::Rx, keyword(Kw::SafeTempOnOff), {word});
}

bool startUpgrade(RequestSender &sender, Unit unit)
{
    return sendSet(sender, unit, keyword(Kw::HdbstUpgrade));
}

QByteArray manualEdidReadLine(int partNumber)
{
    const QByteArray part = partWord(partNumber);
    return line({Get, "TX", keyword(Kw::ManualEdidData), view(part)});
}

// One line carries one part of 16 bytes, so all 16 parts together carry 256 bytes.
QByteArray manualEdidWriteLine(int partNumber, const std::array<uint8_t, EdidPartSize> &bytes)
{
    const QByteArray part = partWord(partNumber);
    QByteArray text = words(Set, Unit::Tx, keyword(Kw::ManualEdidData), {view(part)});
    static constexpr char HexDigits[] = "0123456789ABCDEF";
    // The high half of the byte comes first and both digits are always written, so 10 becomes "0A"
    // and 0 becomes "00".
    for (const uint8_t byte : bytes)
        text.append(' ').append(HexDigits[byte >> 4]).append(HexDigits[byte & 0x0F]);
    // words() leaves the line open, so the carriage return is added only after the last byte.
    return text + '\r';
}

bool setManualEdidPart(RequestSender &sender, int partNumber,
                       const std::array<uint8_t, EdidPartSize> &bytes,
                       const ReplyExpectation *expectation)
{
    // Calls the sender directly because send() would drop the expectation. With the default null,
    // the call matches what sendSet makes.
    return sender.sendThreadSafe(manualEdidWriteLine(partNumber, bytes), expectation, LineTimeoutMs,
                                 ReadKind::None);
}

bool getManualEdidPart(RequestSender &sender, int partNumber, const ReplyExpectation *expectation)
{
    return sender.sendThreadSafe(manualEdidReadLine(partNumber), expectation, LineTimeoutMs,
                                 ReadKind::None);
}

} // namespace ExtenderLines
