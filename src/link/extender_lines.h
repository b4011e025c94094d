// The command lines the tool sends to the HDBaseT extender pair, and the argument tables that the
// lines and the answer transcoder share.
#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

class RequestSender;
struct ReplyExpectation;

namespace ExtenderLines {

// Argument tables: the position of a word is the index the page and the pseudo-frames use.
inline constexpr std::array<std::string_view, 12> TestPatterns{
    "BLACK", "BLUE",          "GREEN",  "RED",      "WHITE",      "PRBS",
    "RAMP",  "CHECKER-BOARD", "STRIPE", "RED_RAMP", "GREEN_RAMP", "BLUE_RAMP"};
inline constexpr std::array<std::string_view, 7> TestPatternTimings{
    "4K60", "4K50", "4K30", "4K25", "4K24", "1080P60", "720P60"};
inline constexpr std::array<std::string_view, 4> HdcpOptions{"FOLLOW-INPUT", "FORCE-1.4",
                                                             "FORCE-2.2", "FORCE-OFF"};
inline constexpr std::array<std::string_view, 22> PredefinedEdids{
    "4K60-2.0",    "4K60-5.1",    "4K60-7.1",    "4K30-2.0",    "4K30-5.1",
    "4K30-7.1",    "1080P60-2.0", "1080P60-5.1", "1080P60-7.1", "1080P60-3D-7.1",
    "1080P60-DVI", "1920x1200",   "1680x1050",   "1600x1200",   "1440x900",
    "1400x1050",   "1360x768",    "1280x1024",   "1024x768P60", "720P60-2.0",
    "MANUAL",      "PASS"};
inline constexpr std::array<std::string_view, 3> FourKHandlings{"1080P", "4K60-420", "AUTO"};
inline constexpr std::array<std::string_view, 2> NoSignalHandlings{"TEST-PATTERN", "NO-TIMING"};
inline constexpr std::array<std::string_view, 3> InputHdcpConfigs{"1.4", "2.2", "OFF"};
inline constexpr std::array<std::string_view, 2> SwitchWords{"OFF", "ON"};
inline constexpr std::array<std::string_view, 2> DisplayStates{"Disconnected", "Connected"};
inline constexpr std::string_view EdidPartPrefix = "PART";
inline constexpr int EdidPartCount = 16;
inline constexpr int EdidPartSize = 16;

inline constexpr std::string_view Get = "GET";
inline constexpr std::string_view Set = "SET";

// The 2000 ms every line waits for an answer before the next one goes out.
inline constexpr int LineTimeoutMs = 2000;

// Read kinds: which page action a line serves (0 for none).
namespace ReadKind {
inline constexpr int None = 0;
inline constexpr int CableLength = 1;
inline constexpr int LinkStatus = 2;
inline constexpr int SignalStatus = 3;
inline constexpr int PulseHpd = 4;
inline constexpr int RxTemperature = 5;
inline constexpr int TxTemperature = 6;
inline constexpr int TxSafeTemperatures = 7;
inline constexpr int RxSafeTemperatures = 8;
inline constexpr int TxVoltages = 9;
inline constexpr int RxVoltages = 10;
inline constexpr int InputSignals = 11;
inline constexpr int VolumeDown = 12;
inline constexpr int VolumeUp = 13;
inline constexpr int Mute = 14;
inline constexpr int DisplayOn = 15;
inline constexpr int DisplayOff = 16;
inline constexpr int DisplayState = 17;
inline constexpr int DisplayPower = 18;
inline constexpr int HdcpOption = 19;
inline constexpr int FourKHandling = 20;
inline constexpr int NoSignalHandling = 21;
inline constexpr int PredefinedEdid = 22;
inline constexpr int TestPattern = 23;
inline constexpr int SignalError = 24;
inline constexpr int RxSystemInformation = 25;
} // namespace ReadKind

enum class Unit { Tx, Rx };
std::string_view unitWord(Unit unit);

// The words joined by single blanks and ended by one carriage return, without a terminating zero.
QByteArray line(std::initializer_list<std::string_view> words);

// The number in decimal without leading zeros.
QByteArray decimal(uint16_t value);

// Every operation below builds its line and hands it to the sender; true when it was queued,
// false when the link cannot be brought up.

// Fixed lines.
bool getTxSystemInfo(RequestSender &sender, int readKind = ReadKind::None);
bool getRxSystemInfo(RequestSender &sender);
bool getCableLength(RequestSender &sender, Unit unit);
bool getLinkStatus(RequestSender &sender, Unit unit);
bool getSignalStatus(RequestSender &sender, Unit unit);
bool pulseHpd(RequestSender &sender, Unit unit);
bool getCpuTemperature(RequestSender &sender, Unit unit);
bool getSafeTemperatures(RequestSender &sender, Unit unit);
bool getSupplyVoltages(RequestSender &sender, Unit unit);
bool getInputSignals(RequestSender &sender);
bool cecVolumeDown(RequestSender &sender);
bool cecVolumeUp(RequestSender &sender);
bool cecMute(RequestSender &sender);
bool displayOn(RequestSender &sender);
bool displayOff(RequestSender &sender);
bool getDisplayState(RequestSender &sender);
bool getDisplayPower(RequestSender &sender);
bool getHdcpOption(RequestSender &sender);
bool getFourKHandling(RequestSender &sender);
bool getNoSignalHandling(RequestSender &sender);
bool getPredefinedEdid(RequestSender &sender);
bool getTestPattern(RequestSender &sender);
bool getSignalError(RequestSender &sender, Unit unit);
// "SET RX RESET-ALL", then "SET TX RESET-ALL"; the second is not sent when the first fails.
bool resetAll(RequestSender &sender);

// Lines with arguments; index arguments are reduced modulo the size of their table.
bool setTestPattern(RequestSender &sender, int patternIndex, int timingIndex);
bool setHdcpOption(RequestSender &sender, int optionIndex);
bool setPredefinedEdid(RequestSender &sender, int edidIndex);
bool setFourKHandling(RequestSender &sender, int handlingIndex);
bool setNoSignalHandling(RequestSender &sender, int handlingIndex);
bool setInputHdcpConfig(RequestSender &sender, int configIndex);
bool setAutoOnOff(RequestSender &sender, int switchIndex);
bool setAutoOffTimer(RequestSender &sender, uint16_t value);
bool setVkaTimeout(RequestSender &sender, uint16_t value);
bool setSafeTemperatures(RequestSender &sender, Unit unit, uint16_t shutDown, uint16_t warning,
                         uint16_t rePower);
// The same switch word to TX, then to RX; the RX line is not sent when the TX line fails.
bool setTemperatureProtection(RequestSender &sender, int switchIndex);
bool startUpgrade(RequestSender &sender, Unit unit);
// The MANUAL-EDID-DATA part lines. partNumber is 1 to 16 and is reduced into that range like an
// index; the bytes go out as two upper-case hex digits each. The EDID transfers send these with
// their own reply expectation.
QByteArray manualEdidReadLine(int partNumber);
QByteArray manualEdidWriteLine(int partNumber, const std::array<uint8_t, EdidPartSize> &bytes);
bool setManualEdidPart(RequestSender &sender, int partNumber,
                       const std::array<uint8_t, EdidPartSize> &bytes,
                       const ReplyExpectation *expectation = nullptr);
bool getManualEdidPart(RequestSender &sender, int partNumber,
                       const ReplyExpectation *expectation = nullptr);

} // namespace ExtenderLines
