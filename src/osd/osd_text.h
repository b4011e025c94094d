// The text content of the OSD as the device takes it: the lines of the three text modes with the
// date and time appended, the character set that the device renders them from, and the text
// headers (0x84) that announce them or carry the hidden identification mark.
#pragma once

#include "osd/osd_settings.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>
#include <cstdint>

namespace OsdText {

inline constexpr int MaxNormalLines = 23;
inline constexpr int NormalLineBytes = 70;
// A Normal-mode line with its date and time is cut to this many characters before conversion.
inline constexpr int MaxLineCharacters = 86;
inline constexpr int GridLimit3x3 = 14;
inline constexpr int GridLimit3x4 = 11;
inline constexpr int HiddenLineLimit = 14;
// The character set bytes of the first of two headers.
inline constexpr int HeaderPartBytes = 74;
// What the device keeps of a character set, in all its parts together.
inline constexpr int MaxCharacterSetBytes = 246;
inline constexpr int HeaderFixedBytes = 9;
inline constexpr int HeaderAnswerBytes = 14;
inline constexpr int TabWidth = 4;

namespace HeaderFlag {
inline constexpr std::uint8_t Read = 0x80;
inline constexpr std::uint8_t Hidden = 0x10;
inline constexpr std::uint8_t LastPart = 0x08;
inline constexpr std::uint8_t SelfClocking = 0x04;
inline constexpr std::uint8_t ModeMask = 0x03;
} // namespace HeaderFlag

using LineFields = std::array<QString, OsdLimits::LineFields>;

// The characters a line field of the mode takes: 14 in 3x3 mode (and for the hidden mark), 11 in
// 3x4 mode, no limit (0) in Normal mode.
int lineLimit(OsdTextMode mode);
// Every tab becomes four blanks; caret (a position in text, may be null) moves with the text.
QString replaceTabs(const QString &text, int *caret);
// The lines of a multi-line field, split at LF or CR LF; an empty field has one line.
QStringList splitLines(const QString &text);
// The repeat count the hidden mark carries for the "Repeat NUM" entry 0..3 (1 for others).
int repeatCount(int repeat);
// The "Repeat NUM" entry of a repeat count; 0 for counts that are not 1, 3, 5 or 9.
int repeatOfCount(int count);

// Every character of texts and "/", "-", ".", ":", once each, sorted by code, without digits,
// blanks, CR and LF.
QString characterSet(const QStringList &texts);

// What setText sends for one of the text modes, worked out before anything is sent.
struct Plan
{
    int lineCount = 0;
    int maxLength = 0; // the longest line sent, in bytes
    int dateOffset = 0;
    int timeOffset = 0;
    QList<QByteArray> lines; // line i is sent as line i
    QByteArray characterSet; // converted to the device code page
    QString shownText;       // Normal mode: the field rewritten with the converted lines
    LineFields shownLines{}; // grid modes: the fields as converted
    QStringList leftOut;     // what the device cannot carry and was not sent
};

Plan planNormal(const QString &text, const OsdSettings &settings, QDate date, QTime time);
Plan planGrid(const LineFields &fields, OsdTextMode mode, const OsdSettings &settings, QDate date,
              QTime time);
// The eight lines of the hidden mark.
QList<QByteArray> hiddenLines(const LineFields &fields);

// The headers announcing a text of the mode: bytes 2..8 from settings and the plan, then the
// character set: up to 74 bytes in one header flagged as the last part, a longer set in two
// headers, its first 74 bytes unflagged and the rest flagged. Empty when the set is longer than
// the device keeps.
QList<QByteArray> textHeaders(int port, OsdTextMode mode, const OsdSettings &settings,
                              const Plan &plan);
// The header carrying the hidden identification mark.
QByteArray hiddenMarkHeader(int port, const OsdSettings &settings);
// A 14-byte header answer made from settings, as the device would report them: what the page
// feeds its own answer handling to show stored or imported settings.
QByteArray settingsHeaderAnswer(int port, const OsdSettings &settings);

} // namespace OsdText
