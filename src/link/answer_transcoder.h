// Turns the extenders' ASCII answer lines into pseudo control frames, so that everything
// downstream of the frame extractor handles frames only.
#pragma once

#include <cstdint>
#include <string_view>

namespace AnswerTranscoder {

// The keyword table of the line protocol; only the first SearchedKeywordCount entries are
// recognised in answers, in table order.
inline constexpr int KeywordCount = 26;
inline constexpr int SearchedKeywordCount = 22;
std::string_view keyword(int index);

// Positions in the keyword table, for the code that builds lines and tests answers.
enum Keyword : int {
    HdbstUpgrade = 0,
    TestPattern = 1,
    HdcpOption = 2,
    PredefineEdid = 3,
    FourKHandle = 4,
    NoSignalHandle = 5,
    DebugMode = 6,
    TestValensI2c = 7,
    LinkStatus = 8,
    SignalStatus = 9,
    SystemInfo = 10,
    ManualEdidData = 11,
    CableLength = 12,
    PullHpd = 13,
    CpuTemp = 14,
    SafeTempValue = 15,
    SuppocVoltage = 16,
    InputHdmiSignals = 17,
    ReadDisplay = 18,
    DisplayPower = 19,
    SafeTempOnOff = 20,
    SignalError = 21,
    VkaTimeout = 22,
    AutoOnOffConfig = 23,
    AutoOffTimer = 24,
    InputHdcpConfig = 25,
};

// Answer codes of the pseudo-frames.
namespace Code {
inline constexpr uint8_t PredefineEdid = 0xA0;
inline constexpr uint8_t NoSignalHandle = 0xA1;
inline constexpr uint8_t FourKHandle = 0xA2;
inline constexpr uint8_t HdcpOption = 0xA3;
inline constexpr uint8_t DisplayPower = 0xA4;
inline constexpr uint8_t ReadDisplay = 0xA5;
inline constexpr uint8_t InputHdmiSignals = 0xA6;
inline constexpr uint8_t SuppocVoltage = 0xA7;
inline constexpr uint8_t SafeTempValue = 0xA8;
inline constexpr uint8_t TxCpuTemp = 0xA9;
inline constexpr uint8_t PullHpd = 0xAA;
inline constexpr uint8_t SignalStatus = 0xAB;
inline constexpr uint8_t LinkStatus = 0xAC;
inline constexpr uint8_t TxCableLength = 0xAD;
inline constexpr uint8_t HdbstUpgrade = 0xAE;
inline constexpr uint8_t TxSystemInfo = 0xAF;
inline constexpr uint8_t ManualEdidData = 0xB8;
inline constexpr uint8_t SignalError = 0xDA;
inline constexpr uint8_t RxCableLength = 0xDB;
inline constexpr uint8_t RxCpuTemp = 0xDC;
inline constexpr uint8_t RxSystemInfo = 0xDD;
inline constexpr uint8_t SafeTempOnOff = 0xDE;
inline constexpr uint8_t TestPattern = 0xDF;
} // namespace Code

// Number counts of the SYSTEM-INFO answers.
inline constexpr int TxSystemInfoCount = 34;
inline constexpr int RxSystemInfoCount = 6;

// The longest pseudo-frame the transcoder builds (SYSTEM-INFO from TX: 34 payload bytes).
inline constexpr int MaxPseudoFrameLength = 64;

// Index (0..21) of the first keyword that begins at offset 7 of the buffer, or -1.
int matchKeyword(const char *buffer, int length);

// Converts one whole answer line (from its 'G' or 'S' up to and including its carriage return)
// whose keyword is keywordIndex. Writes the pseudo-frame to out and returns its length, or
// returns 0 when the line yields no frame (unknown value, keyword without a rule, too small out).
int transcode(const char *line, int lineLength, int keywordIndex, uint8_t *out, int capacity);

} // namespace AnswerTranscoder
