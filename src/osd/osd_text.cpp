// Lines, character sets and text headers of the OSD.
#include "osd/osd_text.h"

#include "osd/ansi_text.h"
#include "osd/osd_values.h"

#include <algorithm>
#include <set>

namespace OsdText {

namespace {

// characterSet adds these to every set, so a set is never empty: for texts of digits and blanks
// alone it is "-./:", in code order.
constexpr char16_t ClockPunctuation[] = u"/-.:";

// Clamps instead of wrapping: 300 becomes 255 and -1 becomes 0. A caller that wants the low byte
// of a larger number has to mask it first, as the ID bytes below do.
char byteOf(int value)
{
    return char(std::clamp(value, 0, 255));
}

// Offsets and lengths in the plan count encoded bytes, so the character count of the string would
// be wrong for any character that encodes to more than one byte.
int bytesOf(const QString &text)
{
    return int(AnsiText::encode(text).size());
}

bool leftOutOfSet(char32_t code)
{
    return (code >= U'0' && code <= U'9') || code == U' ' || code == U'\r' || code == U'\n';
}

// The date or time placed on line index of a text: both on one line are joined by a blank.
QString withClock(const QString &line, int index, const OsdSettings &settings, const QString &date,
                  const QString &time)
{
    // The date follows the line's own text without a blank, and the time comes last. placeClock
    // and leftOutOfLine compute positions from this same layout, so the three have to change
    // together.
    QString result = line;
    if (index == settings.dateLine)
        result += date;
    if (index == settings.timeLine) {
        if (index == settings.dateLine)
            result += u' ';
        result += time;
    }
    return result;
}

struct ClockTexts
{
    QString date;
    QString time;
};

// The date and time as the code page shows them; when the device keeps the clock, the plan also
// gets where they start in their lines.
ClockTexts placeClock(Plan &plan, const QStringList &lines, const OsdSettings &settings, QDate date,
                      QTime time)
{
    // Converted here, before any length is taken, so that the offsets are measured on the same
    // characters that the plans later append.
    const ClockTexts clock{AnsiText::representable(OsdValues::dateText(date, settings.dateFormat)),
                           AnsiText::representable(OsdValues::timeText(time, settings.timeFormat))};
    // Without self clocking both offsets keep their default of 0.
    if (!settings.selfClocking)
        return clock;
    // An index beyond the lines counts as an empty line and gives offset 0 instead of reading out
    // of range.
    const auto lineAt = [&lines](int index) {
        return index >= 0 && index < lines.size() ? lines.at(index) : QString();
    };
    plan.dateOffset = bytesOf(lineAt(settings.dateLine));
    // On a shared line the time starts after the date and one blank: with 3 bytes of own text and
    // a 10-byte date, dateOffset is 3 and timeOffset 3 + 10 + 1 = 14.
    if (settings.timeLine == settings.dateLine)
        plan.timeOffset = plan.dateOffset + bytesOf(clock.date) + 1;
    else
        plan.timeOffset = bytesOf(lineAt(settings.timeLine));
    return clock;
}

} // namespace

int lineLimit(OsdTextMode mode)
{
    switch (mode) {
    case OsdTextMode::Grid3x3:
        return GridLimit3x3;
    case OsdTextMode::Grid3x4:
        return GridLimit3x4;
    case OsdTextMode::Normal:
        break;
    }
    return 0;
}

QString replaceTabs(const QString &text, int *caret)
{
    if (!text.contains(u'\t'))
        return text;
    QString result;
    result.reserve(text.size() + 8);
    int newCaret = caret ? *caret : 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\t') {
            result += text[i];
            continue;
        }
        result += QString(TabWidth, u' ');
        // Compared with the old caret, which is written back only after the loop. Each tab before
        // it adds 3: in "a<tab>b" a caret at 2 moves to 5, while one at 1, just before the tab,
        // stays.
        if (caret && i < *caret)
            newCaret += TabWidth - 1;
    }
    if (caret)
        *caret = newCaret;
    return result;
}

QStringList splitLines(const QString &text)
{
    QString unified = text;
    // CR LF has to go first; replacing lone CRs before it would turn each CR LF into two breaks
    // and add an empty line. A lone CR also ends a line.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(u'\r', u'\n');
    return unified.split(u'\n');
}

int repeatCount(int repeat)
{
    static const int counts[] = {1, 3, 5, 9};
    return repeat >= 0 && repeat < OsdLimits::Repeats ? counts[repeat] : 1;
}

int repeatOfCount(int count)
{
    switch (count) {
    case 3:
        return 1;
    case 5:
        return 2;
    case 9:
        return 3;
    default:
        return 0;
    }
}

QString characterSet(const QStringList &texts)
{
    // The set removes duplicates and sorts by code. Working on UCS-4 keeps a surrogate pair
    // together as one character.
    std::set<char32_t> codes;
    const auto addAll = [&codes](const QString &text) {
        for (char32_t code : text.toUcs4()) {
            if (!leftOutOfSet(code))
                codes.insert(code);
        }
    };
    for (const QString &text : texts)
        addAll(text);
    addAll(QString::fromUtf16(ClockPunctuation));
    QString set;
    for (char32_t code : codes)
        set += QString::fromUcs4(&code, 1);
    return set;
}

namespace {

// What of a Normal-mode line was not sent: every character from the first one left out, with
// the date and the time named when they are among them.
QString leftOutOfLine(int index, const QString &own, const QString &full, qsizetype sentCharacters,
                      const OsdSettings &settings, const ClockTexts &clock)
{
    // sentCharacters counts characters, not bytes. Example: 65 own characters, a 10-character date
    // and an 8-character time on one line, 70 sent. The date ends at 75 and the time at 84, so
    // both are named and the report covers characters 71 to 84. A part that is only partly cut is
    // named too.
    QStringList clockParts;
    if (settings.selfClocking) {
        qsizetype start = own.size();
        if (index == settings.dateLine) {
            if (sentCharacters < start + clock.date.size())
                clockParts << QStringLiteral("the date");
            start += clock.date.size() + 1;
        }
        if (index == settings.timeLine && sentCharacters < start + clock.time.size())
            clockParts << QStringLiteral("the time");
    }
    QString text = QStringLiteral("line %1, characters %2 to %3: \"%4\"")
                       .arg(index + 1)
                       .arg(sentCharacters + 1)
                       .arg(full.size())
                       .arg(full.mid(sentCharacters));
    if (!clockParts.isEmpty())
        text += QStringLiteral(" (%1 among them)").arg(clockParts.join(QStringLiteral(" and ")));
    return text;
}

} // namespace

Plan planNormal(const QString &text, const OsdSettings &settings, QDate date, QTime time)
{
    Plan plan;
    // Each line is converted before anything else, so the shown text, the set, the offsets and the
    // bytes sent all describe the same characters.
    QStringList fieldLines = splitLines(text);
    for (QString &line : fieldLines)
        line = AnsiText::representable(line);
    plan.shownText = fieldLines.join(u'\n');

    int lineCount = int(fieldLines.size());
    if (settings.selfClocking)
        lineCount = std::max({lineCount, settings.dateLine + 1, settings.timeLine + 1});
    lineCount = std::min(lineCount, MaxNormalLines);
    plan.lineCount = lineCount;
    if (fieldLines.size() > MaxNormalLines) {
        plan.leftOut << QStringLiteral("lines %1 to %2 (the OSD shows at most %3 lines)")
                            .arg(MaxNormalLines + 1)
                            .arg(fieldLines.size())
                            .arg(MaxNormalLines);
    }
    QStringList lines = fieldLines.mid(0, lineCount);
    while (lines.size() < lineCount)
        lines.append(QString());

    const ClockTexts clock = placeClock(plan, lines, settings, date, time);

    // The lines do not contain the clock yet, so the date and time are added separately; otherwise
    // the set could lack the symbols of a localized format.
    QStringList setSources = lines;
    if (settings.dateLine < lineCount)
        setSources << clock.date;
    if (settings.timeLine < lineCount)
        setSources << clock.time;
    plan.characterSet = AnsiText::encode(characterSet(setSources));

    for (int index = 0; index < lineCount; ++index) {
        const QString &own = lines.at(index);
        const QString full =
            settings.selfClocking ? withClock(own, index, settings, clock.date, clock.time) : own;
        // Two cuts in a row: by characters when the clock is appended, then by encoded bytes.
        // Comparing the result with the full line below reports either of them.
        const QString cut = settings.selfClocking ? full.left(MaxLineCharacters) : full;
        const QString sent = AnsiText::fitting(cut, NormalLineBytes);
        if (sent.size() < full.size())
            plan.leftOut << leftOutOfLine(index, own, full, sent.size(), settings, clock);
        const QByteArray bytes = AnsiText::encode(sent);
        plan.maxLength = std::max(plan.maxLength, int(bytes.size()));
        plan.lines.append(bytes);
    }
    return plan;
}

Plan planGrid(const LineFields &fields, OsdTextMode mode, const OsdSettings &settings, QDate date,
              QTime time)
{
    Plan plan;
    // The mode has to be one of the grid modes: Normal gives limit 0, and left(0) would empty
    // every field.
    const int limit = lineLimit(mode);
    QStringList lines;
    for (int index = 0; index < OsdLimits::LineFields; ++index) {
        plan.shownLines[size_t(index)] = AnsiText::representable(fields[size_t(index)].left(limit));
        lines << plan.shownLines[size_t(index)];
    }
    plan.lineCount = OsdLimits::LineFields;

    const ClockTexts clock = placeClock(plan, lines, settings, date, time);

    // The symbol formats hold every character any date or time format needs.
    QStringList setSources = lines;
    setSources << OsdValues::dateText(date, 3) << OsdValues::timeText(time, 2);
    for (QString &source : setSources)
        source = AnsiText::representable(source);
    plan.characterSet = AnsiText::encode(characterSet(setSources));

    for (int index = 0; index < OsdLimits::LineFields; ++index) {
        QString line = lines.at(index);
        if (settings.selfClocking)
            line = withClock(line, index, settings, clock.date, clock.time);
        // The appended clock shares the limit with the field: in 3x3 mode 6 own characters leave 8
        // of the 14 for the date. Empty fields still yield a line, so there are eight in every
        // plan.
        const QByteArray bytes = AnsiText::encode(line.left(limit));
        plan.maxLength = std::max(plan.maxLength, int(bytes.size()));
        plan.lines.append(bytes);
    }
    return plan;
}

QList<QByteArray> hiddenLines(const LineFields &fields)
{
    QList<QByteArray> lines;
    for (const QString &field : fields)
        lines.append(AnsiText::encode(field.left(HiddenLineLimit)));
    return lines;
}

QList<QByteArray> textHeaders(int port, OsdTextMode mode, const OsdSettings &settings,
                              const Plan &plan)
{
    // An empty list tells the caller that the set is too long; no shortened set is produced.
    if (plan.characterSet.size() > MaxCharacterSetBytes)
        return {};
    const uint8_t flags = uint8_t((settings.selfClocking ? HeaderFlag::SelfClocking : 0) |
                                  (int(mode) & HeaderFlag::ModeMask));
    QByteArray fixed;
    fixed.append(byteOf(port));
    fixed.append(char(flags));
    fixed.append(byteOf((settings.dateLine & 0x0F) | (settings.dateFormat & 0x0F) << 4));
    fixed.append(byteOf((settings.timeLine & 0x0F) | (settings.timeFormat & 0x0F) << 4));
    fixed.append(byteOf(settings.updateEvery));
    fixed.append(byteOf(settings.saveEvery));
    fixed.append(byteOf(plan.dateOffset));
    fixed.append(byteOf(plan.timeOffset));
    // Completes the nine fixed bytes, after which the character set begins.
    fixed.append('\0');

    // A set of up to 74 bytes goes in one header flagged as the last part; a longer one in
    // exactly two: its first 74 bytes unflagged, then all the rest flagged.
    const QByteArray &set = plan.characterSet;
    if (set.size() <= HeaderPartBytes) {
        QByteArray header = fixed + set;
        header[1] = char(flags | HeaderFlag::LastPart);
        return {header};
    }
    // Both headers repeat the fixed bytes. A set of 100 bytes gives headers of 9 + 74 = 83 and 9 +
    // 26 = 35 bytes.
    QByteArray last = fixed + set.mid(HeaderPartBytes);
    last[1] = char(flags | HeaderFlag::LastPart);
    return {fixed + set.left(HeaderPartBytes), last};
}

QByteArray hiddenMarkHeader(int port, const OsdSettings &settings)
{
    const int year = settings.showYear ? 1 : 0;
    const int showId = settings.showID ? 1 : 0;
    // The shown items take consecutive numbers from a: ID, year, date, time. With both shown these
    // are 2, 3, 4 and 5; with neither, date and time are 3 and 4. An ID or year that is not shown
    // gets 8.
    const int a = (year || showId) ? 2 : 3;
    const int d = year + showId + a;
    const int t = d + 1;
    const int y = year ? showId + a : 8;
    QByteArray header;
    header.append(byteOf(port));
    header.append(char(HeaderFlag::Hidden | HeaderFlag::LastPart | HeaderFlag::SelfClocking | 1));
    // The number goes into both halves of the byte: date 4 gives 0x44.
    header.append(byteOf(d | d << 4));
    header.append(byteOf(t | t << 4));
    header.append(byteOf(settings.updateEvery));
    header.append(byteOf(settings.saveEvery));
    header.append(char(80));
    header.append(char(80));
    header.append(byteOf((showId ? a : 8) * 16 + 5));
    // Carries the count, not the list entry: entry 2 is sent as 5.
    header.append(byteOf(repeatCount(settings.repeat)));
    header.append(byteOf(y * 16 + 8));
    header.append(char(0x56));
    // High byte first and masked, so byteOf's clamp never applies: 9999 is sent as 0x27, 0x0F.
    header.append(byteOf((settings.id >> 8) & 0xFF));
    header.append(byteOf(settings.id & 0xFF));
    return header;
}

QByteArray settingsHeaderAnswer(int port, const OsdSettings &settings)
{
    // Bytes 6, 7 and 11 are not set below and stay zero.
    QByteArray answer(HeaderAnswerBytes, '\0');
    answer[0] = byteOf(port);
    // The remainder maps the unused mode value 3 to 0, Normal, and leaves 0 to 2 as they are.
    answer[1] = char(HeaderFlag::Read | (settings.hidden ? HeaderFlag::Hidden : 0) |
                     (settings.selfClocking ? HeaderFlag::SelfClocking : 0) |
                     ((settings.textMode & 3) % 3));
    answer[2] = byteOf((settings.dateFormat & 0x0F) << 4 | (settings.dateLine & 0x0F));
    answer[3] = byteOf((settings.timeFormat & 0x0F) << 4 | (settings.timeLine & 0x0F));
    answer[4] = byteOf(settings.updateEvery);
    answer[5] = byteOf(settings.saveEvery);
    answer[8] = byteOf((settings.showID ? 2 : 8) << 4);
    answer[9] = byteOf(repeatCount(settings.repeat));
    // These bits are inverted: each is set when its item is not shown. It matches
    // hiddenMarkHeader, where a year that is not shown puts 8 in the high half of byte 10.
    answer[10] = char((settings.showYear ? 0 : 0x80) | (settings.showSecond ? 0 : 0x08));
    answer[12] = byteOf((settings.id >> 8) & 0xFF);
    answer[13] = byteOf(settings.id & 0xFF);
    return answer;
}

} // namespace OsdText
