// Recognises the extenders' answer lines and converts their values into pseudo-frames.
#include "link/answer_transcoder.h"

#include "link/control_frame.h"
#include "link/extender_lines.h"

#include <array>
#include <cstring>

namespace AnswerTranscoder {

namespace {

// Turns one text answer line into a binary frame. matchKeyword() finds the table entry that starts
// at offset 7, and transcode() takes that index, cuts out the value behind the keyword, converts
// it by the rule for the index and lets ControlFrame::build() wrap the payload. Word values become
// table positions through matchWord(); number values are read by readTokens() and reduced to
// bytes. A value that breaks its rule gives 0 and no frame. The order of this table must agree
// with the Keyword enum, because the index is what links the two steps.
constexpr std::array<std::string_view, KeywordCount> Keywords{
    "HDBST-UPGRADE",   "TEST-PATTERN",      "HDCP-OPTION",  "PREDEFINE-EDID",
    "4K-HANDLE",       "NO-SIGNAL-HANDLE",  "DEBUG-MODE",   "TEST-VALENS-I2C",
    "LINK-STATUS",     "SIGNAL-STATUS",     "SYSTEM-INFO",  "MANUAL-EDID-DATA",
    "CABLE-LENGTH",    "PULL-HPD",          "CPU-TEMP",     "SAFE-TEMP-VALUE",
    "SUPPOC-VOLTAGE",  "INPUT-HDMISIGNALS", "READ-DISPLAY", "DISPLAY-POWER",
    "SAFE-TEMP-ONOFF", "SIGNAL-ERROR",      "VKA-TIMEOUT",  "AUTO-ONOFF-CONFIG",
    "AUTO-OFF-TIMER",  "INPUT-HDCP-CONFIG"};

// transcode() also reads positions 0 and 4 in front of the keyword; its check that the line is
// longer than this offset covers those reads.
constexpr int KeywordOffset = 7;
// Ten digits fit easily into 64 bits in both bases (16^10 is 2^40), so the value built in
// readTokens() cannot overflow.
constexpr int MaxTokenLength = 10;
// Sized for the largest count transcode() reads, the 34 numbers of a TX SYSTEM-INFO answer; a rule
// that reads more needs a larger array.
constexpr int MaxNumbers = TxSystemInfoCount;

bool endsToken(char c)
{
    return c == ' ' || c == '\r' || c == '\n';
}

// Index of the first word of the table that the text begins with, or -1. With wholeWord the
// word must also be followed by a blank, CR or LF, so that "RED" does not take "RED_RAMP".
template <size_t N>
int matchWord(std::string_view text, const std::array<std::string_view, N> &words,
              bool wholeWord = false)
{
    for (size_t i = 0; i < N; ++i) {
        const std::string_view word = words[i];
        // Without wholeWord this is a plain prefix test, so when one entry begins with another,
        // the one placed earlier in the table wins.
        if (!text.starts_with(word))
            continue;
        // A word that runs up to the very end of the text is refused as well, because no
        // terminator follows it.
        if (wholeWord && (text.size() <= word.size() || !endsToken(text[word.size()])))
            continue;
        return static_cast<int>(i);
    }
    return -1;
}

// Reads count tokens separated by single blanks; a token ends at a blank, CR or LF and holds
// 1 to 10 characters. Decimal tokens take digits only, so noise never turns into a value.
bool readTokens(std::string_view text, int count, int base, uint64_t *numbers)
{
    // Text behind the last token is not looked at: with count 2, "12 34 56" gives 12 and 34.
    // Numbers stored before a failure stay in the array, so a caller may use it only after true.
    size_t pos = 0;
    for (int t = 0; t < count; ++t) {
        if (t > 0) {
            if (pos >= text.size() || text[pos] != ' ')
                return false;
            ++pos;
        }
        const size_t start = pos;
        uint64_t value = 0;
        while (pos < text.size() && !endsToken(text[pos])) {
            const char c = text[pos];
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                return false;
            value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
            ++pos;
            if (pos - start > MaxTokenLength)
                return false;
        }
        // Two blanks in a row, or a blank at the end of the text, leave an empty token and fail
        // the read.
        if (pos == start)
            return false;
        numbers[t] = value;
    }
    return true;
}

uint8_t lowByte(int64_t value)
{
    return static_cast<uint8_t>(value & 0xFF);
}

// Above 10000 the result is 110, from 1001 to 10000 it is 20, and lower values are scaled: 129
// gives (129 - 29) / 10 = 10.
uint8_t cableLengthClass(uint64_t raw)
{
    if (raw > 10000)
        return 110;
    if (raw > 1000)
        return 20;
    return lowByte((static_cast<int64_t>(raw) - 29) / 10);
}

// The subtraction is signed and the division drops the remainder: 459 gives 440 / 10 = 44, and 10
// to 28 all give 0.
uint8_t cpuTemperature(uint64_t raw)
{
    return lowByte((static_cast<int64_t>(raw) - 19) / 10);
}

// 0 to 150 gives 1, 151 to 3000 gives 2, and anything larger gives 0.
uint8_t hdcpClass(uint64_t raw)
{
    if (raw <= 150)
        return 1;
    if (raw <= 3000)
        return 2;
    return 0;
}

// Payload of a MANUAL-EDID-DATA answer: "PART" and the part number 1 to 16, then 16 hex bytes.
// A part number outside 1 to 16 yields nothing, since its offset would point outside the EDID.
bool manualEdidPayload(std::string_view text, bool isGet, uint8_t *payload)
{
    const std::string_view prefix = ExtenderLines::EdidPartPrefix;
    if (!text.starts_with(prefix) || text.size() <= prefix.size())
        return false;
    size_t pos = prefix.size();
    // The part number may follow the prefix directly or after one blank. A carriage return passes
    // this test but then fails in readTokens() as an empty token.
    const char next = text[pos];
    if (!(next >= '0' && next <= '9') && next != ' ' && next != '\r')
        return false;
    if (next == ' ')
        ++pos;
    uint64_t part = 0;
    if (!readTokens(text.substr(pos), 1, 10, &part))
        return false;
    // readTokens() does not tell where it stopped, so the part number is stepped over again to
    // reach the blank before the bytes.
    while (pos < text.size() && !endsToken(text[pos]))
        ++pos;
    if (part < 1 || part > ExtenderLines::EdidPartCount)
        return false;
    if (pos >= text.size() || text[pos] != ' ')
        return false;
    std::array<uint64_t, ExtenderLines::EdidPartSize> bytes{};
    if (!readTokens(text.substr(pos + 1), ExtenderLines::EdidPartSize, 16, bytes.data()))
        return false;
    payload[0] = 0;
    payload[1] = isGet ? 0x80 : 0;
    // Part 3 gives 2 * 16 = 32 and part 16 gives 240, so the offset fits into one byte.
    payload[2] = lowByte(static_cast<int64_t>((part - 1) * ExtenderLines::EdidPartSize));
    for (int i = 0; i < ExtenderLines::EdidPartSize; ++i)
        payload[3 + i] = lowByte(static_cast<int64_t>(bytes[i]));
    return true;
}

} // namespace

std::string_view keyword(int index)
{
    if (index < 0 || index >= KeywordCount)
        return {};
    return Keywords[index];
}

int matchKeyword(const char *buffer, int length)
{
    if (buffer == nullptr || length <= KeywordOffset)
        return -1;
    const std::string_view text(buffer + KeywordOffset,
                                static_cast<size_t>(length - KeywordOffset));
    // The last four table entries are left out, so a line with VKA-TIMEOUT gives -1 although
    // keyword() knows the word.
    for (int i = 0; i < SearchedKeywordCount; ++i) {
        if (text.starts_with(Keywords[i]))
            return i;
    }
    return -1;
}

// Example: "GET TX CPU-TEMP 459" has its value at 7 + 8 + 1 = 16. The number 459 becomes 44, the
// 'T' at position 4 selects code 0xA9, and the frame is 7B 7B A9 01 2C C6 7D 7D.
int transcode(const char *line, int lineLength, int keywordIndex, uint8_t *out, int capacity)
{
    using namespace ExtenderLines;
    if (line == nullptr || out == nullptr || keywordIndex < 0 ||
        keywordIndex >= SearchedKeywordCount || lineLength <= KeywordOffset)
        return 0;
    const bool isGet = line[0] == 'G';
    const bool isTx = line[4] == 'T';
    const uint8_t unit = isTx ? 1 : 0;

    // The character after the keyword is skipped without being checked.
    const int valueStart = KeywordOffset + static_cast<int>(Keywords[keywordIndex].size()) + 1;
    // A line that ends at its keyword gets an empty value; the word and number rules then fail,
    // while HDBST-UPGRADE, which reads no value, still gives a frame.
    const std::string_view value =
        valueStart < lineLength
            ? std::string_view(line + valueStart, static_cast<size_t>(lineLength - valueStart))
            : std::string_view();

    std::array<uint8_t, MaxPseudoFrameLength> payload{};
    std::array<uint64_t, MaxNumbers> numbers{};
    uint8_t code = 0;
    int length = 0;

    // Word answers: the matching index, then a fixed 1 or the unit byte.
    auto word = [&](uint8_t answerCode, int index, uint8_t second) {
        // matchWord() returns -1 for an unknown word, which must be stopped before the cast would
        // turn it into 255.
        if (index < 0)
            return false;
        code = answerCode;
        payload[0] = static_cast<uint8_t>(index);
        payload[1] = second;
        length = 2;
        return true;
    };
    auto read = [&](int count) { return readTokens(value, count, 10, numbers.data()); };

    bool ok = false;
    switch (keywordIndex) {
    case HdbstUpgrade:
        code = Code::HdbstUpgrade;
        payload[0] = unit;
        length = 1;
        ok = true;
        break;
    case TestPattern: {
        const int pattern = matchWord(value, TestPatterns, true);
        // matchWord() also accepts CR or LF behind the word, but a timing has to follow here, so
        // only a blank will do. Its whole-word check guarantees that this index lies inside the
        // value.
        if (pattern < 0 || value[TestPatterns[pattern].size()] != ' ')
            break;
        const std::string_view rest = value.substr(TestPatterns[pattern].size() + 1);
        const int timing = matchWord(rest, TestPatternTimings);
        if (timing < 0)
            break;
        code = Code::TestPattern;
        payload[0] = static_cast<uint8_t>(pattern);
        payload[1] = static_cast<uint8_t>(timing);
        payload[2] = 1;
        length = 3;
        ok = true;
        break;
    }
    case HdcpOption:
        ok = word(Code::HdcpOption, matchWord(value, HdcpOptions), 1);
        break;
    case PredefineEdid:
        ok = word(Code::PredefineEdid, matchWord(value, PredefinedEdids), 1);
        break;
    case FourKHandle:
        ok = word(Code::FourKHandle, matchWord(value, FourKHandlings), 1);
        break;
    case NoSignalHandle:
        ok = word(Code::NoSignalHandle, matchWord(value, NoSignalHandlings), 1);
        break;
    case LinkStatus:
        ok = word(Code::LinkStatus, matchWord(value, SwitchWords), unit);
        break;
    case SignalStatus:
        ok = word(Code::SignalStatus, matchWord(value, SwitchWords), unit);
        break;
    case PullHpd:
        ok = word(Code::PullHpd, matchWord(value, SwitchWords), unit);
        break;
    case ReadDisplay:
        ok = word(Code::ReadDisplay, matchWord(value, DisplayStates), 1);
        break;
    case DisplayPower:
        ok = word(Code::DisplayPower, matchWord(value, SwitchWords), 1);
        break;
    case SafeTempOnOff:
        ok = word(Code::SafeTempOnOff, matchWord(value, SwitchWords), 1);
        break;
    case SystemInfo: {
        const int count = isTx ? TxSystemInfoCount : RxSystemInfoCount;
        // The unit decides how many numbers are required, 34 for TX and 6 for RX; a shorter list
        // gives no frame.
        if (!read(count))
            break;
        code = isTx ? Code::TxSystemInfo : Code::RxSystemInfo;
        for (int i = 0; i < count; ++i)
            payload[i] = lowByte(static_cast<int64_t>(numbers[i]));
        length = count;
        ok = true;
        break;
    }
    case ManualEdidData:
        ok = manualEdidPayload(value, isGet, payload.data());
        // Code and length are set even when the payload was refused; the check of ok after the
        // switch keeps them from being used.
        code = Code::ManualEdidData;
        length = 3 + EdidPartSize;
        break;
    case CableLength:
        if (!read(1))
            break;
        code = isTx ? Code::TxCableLength : Code::RxCableLength;
        payload[0] = cableLengthClass(numbers[0]);
        length = 1;
        ok = true;
        break;
    case CpuTemp:
        if (!read(1))
            break;
        code = isTx ? Code::TxCpuTemp : Code::RxCpuTemp;
        payload[0] = cpuTemperature(numbers[0]);
        length = 1;
        ok = true;
        break;
    case SignalError:
        if (!read(1))
            break;
        code = Code::SignalError;
        payload[0] = lowByte(static_cast<int64_t>(numbers[0]));
        length = 1;
        ok = true;
        break;
    case SafeTempValue:
    case SuppocVoltage: {
        // The unit byte goes behind the numbers, so the payload is 4 bytes for SAFE-TEMP-VALUE and
        // 3 for SUPPOC-VOLTAGE.
        const int count = keywordIndex == SafeTempValue ? 3 : 2;
        if (!read(count))
            break;
        code = keywordIndex == SafeTempValue ? Code::SafeTempValue : Code::SuppocVoltage;
        for (int i = 0; i < count; ++i)
            payload[i] = lowByte(static_cast<int64_t>(numbers[i]));
        payload[count] = unit;
        length = count + 1;
        ok = true;
        break;
    }
    case InputHdmiSignals: {
        if (!read(11))
            break;
        // #1 to #11 as the device numbers them; #2 is read but carries nothing the page shows.
        auto n = [&](int number) { return numbers[number - 1]; };
        auto low = [&](int number) { return lowByte(static_cast<int64_t>(n(number))); };
        auto high = [&](int number) { return lowByte(static_cast<int64_t>(n(number) / 256)); };
        auto above1000 = [&](int number) { return static_cast<uint8_t>(n(number) > 1000); };
        // Eleven numbers become 13 bytes: #1 and #3 take two bytes each, high byte first (1920
        // gives 07 80), and a fixed byte stands between them. #6, #7 and #10 shrink to a flag that
        // is 0 at 1000 and 1 from 1001.
        const uint8_t bytes[13] = {
            high(1),      low(1),       0x78,   high(3), low(3),        low(4),          low(5),
            above1000(6), above1000(7), low(8), low(9),  above1000(10), hdcpClass(n(11))};
        std::memcpy(payload.data(), bytes, sizeof bytes);
        code = Code::InputHdmiSignals;
        length = 13;
        ok = true;
        break;
    }
    default: // DEBUG-MODE and TEST-VALENS-I2C are recognised only to be dropped.
        break;
    }
    if (!ok)
        return 0;
    return ControlFrame::build(code, static_cast<uint8_t>(length), payload.data(), out, capacity);
}

} // namespace AnswerTranscoder
