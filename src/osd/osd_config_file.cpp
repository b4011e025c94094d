// Writing and reading OSD config files through the INI mechanism.
#include "osd/osd_config_file.h"

#include "osd/osd_values.h"

#include <algorithm>
#include <array>
#include <vector>

namespace OsdConfigFile {

namespace {

constexpr char LanguageKey[] = "CurrentLanguage";
// Marks a language buffer the file did not fill.
constexpr char16_t NotRead = 0xFFFF;

// Pairs a file key with a pointer to member, so one table can bind the fields of whichever
// OsdSettings object is being written or read.
struct Binding
{
    const char *key;
    std::int32_t OsdSettings::*field;
};

// The keys in file order.
constexpr std::array<Binding, 27> Keys{{
    {"OSD_ON_OFF", &OsdSettings::display},
    {"OSD_BK_TRANSPARENT", &OsdSettings::transparent},
    {"OSD_ALPHA", &OsdSettings::alpha},
    {"OSD_TEXT_COLOR", &OsdSettings::textColour},
    {"OSD_BK_COLOR", &OsdSettings::backColour},
    {"OSD_SIZE_WIDTH", &OsdSettings::width},
    {"OSD_SIZE_HEIGHT", &OsdSettings::height},
    {"OSD_POS_ABS", &OsdSettings::absolute},
    {"OSD_POS_X", &OsdSettings::posX},
    {"OSD_POS_Y", &OsdSettings::posY},
    {"OSD_FONT_TYPE", &OsdSettings::fontFamily},
    {"OSD_FONT_SIZE", &OsdSettings::fontSize},
    {"OSD_CONTENT_LINES", &OsdSettings::contentLines},
    {"OSD_OH_SETTING", &OsdSettings::hidden},
    {"OSD_REPEAT_NUM", &OsdSettings::repeat},
    {"OSD_SHOW_YEAR", &OsdSettings::showYear},
    {"OSD_SHOW_SECOND", &OsdSettings::showSecond},
    {"OSD_SHOW_ID", &OsdSettings::showID},
    {"OSD_ID", &OsdSettings::id},
    {"OSD_Mode", &OsdSettings::textMode},
    {"OSD_Date_Foramt", &OsdSettings::dateFormat},
    {"OSD_Date_Line", &OsdSettings::dateLine},
    {"OSD_Time_Foramt", &OsdSettings::timeFormat},
    {"OSD_Time_Line", &OsdSettings::timeLine},
    {"OSD_Update_Frequnce", &OsdSettings::updateEvery},
    {"OSD_Save_Frequnce", &OsdSettings::saveEvery},
    {"gbSyncTime", &OsdSettings::selfClocking},
}};

// Binds addresses, not values: the returned section points into settings and language, so both
// must outlive it. content() fills them before writing, while read() lets readIniData() fill them.
IniSection numericSection(OsdSettings &settings, TextBuffer &language)
{
    IniSection section;
    section.header = QString::fromLatin1(Section);
    for (const Binding &binding : Keys)
        section.integerKeys.push_back(
            {&(settings.*binding.field), QString::fromLatin1(binding.key)});
    section.textKeys.push_back({&language, QString::fromLatin1(LanguageKey)});
    return section;
}

bool grid(int mode)
{
    return mode == int(OsdTextMode::Grid3x3) || mode == int(OsdTextMode::Grid3x4);
}

} // namespace

QString lineKey(int number)
{
    return QStringLiteral("Line_%1").arg(number, 3, 10, QLatin1Char('0'));
}

QByteArray content(const OsdSettings &settings, const QString &language, const QStringList &lines)
{
    // The section holds non-const pointers, so the const settings are bound through a copy.
    OsdSettings values = settings;
    TextBuffer languageBuffer{};
    setBufferText(languageBuffer, language);
    IniSection section = numericSection(values, languageBuffer);
    // Sized once before the loop, because the section keeps pointers to the elements and a growing
    // vector would move them.
    std::vector<TextBuffer> buffers(size_t(lines.size()));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        setBufferText(buffers[size_t(n)], lines.at(n));
        section.textKeys.push_back({&buffers[size_t(n)], lineKey(int(n) + 1)});
    }
    const IniSection *const sections[] = {&section};
    return iniFileContent(sections);
}

// Works in place and in a fixed order: a field whose range depends on another has to come after
// it. Values already in range are not reported.
QStringList clampToRanges(OsdSettings &s)
{
    QStringList changed;
    // Compares before it stores: a display value of 5 becomes 1 and puts OSD_ON_OFF in the list,
    // while a 1 stays and adds nothing.
    const auto clamp = [&changed](std::int32_t &value, int low, int high, const char *key) {
        const std::int32_t limited = std::clamp<std::int32_t>(value, low, high);
        if (limited != value)
            changed << QString::fromLatin1(key);
        value = limited;
    };
    clamp(s.display, 0, 1, "OSD_ON_OFF");
    clamp(s.transparent, 0, 1, "OSD_BK_TRANSPARENT");
    clamp(s.alpha, 0, OsdLimits::MaxAlpha, "OSD_ALPHA");
    clamp(s.textColour, 0, OsdLimits::MaxColour, "OSD_TEXT_COLOR");
    clamp(s.backColour, 0, OsdLimits::MaxColour, "OSD_BK_COLOR");
    // Width and height are limited together by clampSize() and compared with the old values before
    // these are overwritten.
    const OsdValues::Size size = OsdValues::clampSize(s.width, s.height);
    if (size.width != s.width)
        changed << QStringLiteral("OSD_SIZE_WIDTH");
    if (size.height != s.height)
        changed << QStringLiteral("OSD_SIZE_HEIGHT");
    s.width = size.width;
    s.height = size.height;
    clamp(s.absolute, 0, 1, "OSD_POS_ABS");
    // Needs absolute already clamped, since it picks the range: in relative mode the value is one
    // of three choices, so 500 becomes 2, while in absolute mode it is held to MaxX.
    clamp(s.posX, 0, s.absolute ? OsdLimits::MaxX : 2, "OSD_POS_X");
    clamp(s.posY, 0, s.absolute ? OsdLimits::MaxY : 2, "OSD_POS_Y");
    clamp(s.fontFamily, 0, OsdLimits::FontFamilies - 1, "OSD_FONT_TYPE");
    clamp(s.fontSize, 0, OsdLimits::FontSizes - 1, "OSD_FONT_SIZE");
    clamp(s.hidden, 0, 1, "OSD_OH_SETTING");
    clamp(s.repeat, 0, OsdLimits::Repeats - 1, "OSD_REPEAT_NUM");
    clamp(s.showYear, 0, 1, "OSD_SHOW_YEAR");
    clamp(s.showSecond, 0, 1, "OSD_SHOW_SECOND");
    clamp(s.showID, 0, 1, "OSD_SHOW_ID");
    clamp(s.id, 0, OsdLimits::MaxId, "OSD_ID");
    clamp(s.textMode, 0, 2, "OSD_Mode");
    clamp(s.dateFormat, 0, OsdLimits::DateFormats - 1, "OSD_Date_Foramt");
    clamp(s.dateLine, 0, OsdLimits::ClockLines - 1, "OSD_Date_Line");
    clamp(s.timeFormat, 0, OsdLimits::TimeFormats - 1, "OSD_Time_Foramt");
    clamp(s.timeLine, 0, OsdLimits::ClockLines - 1, "OSD_Time_Line");
    // Both periods start at 1, so a 0 in the file becomes 1.
    clamp(s.updateEvery, 1, OsdLimits::MaxPeriod, "OSD_Update_Frequnce");
    clamp(s.saveEvery, 1, OsdLimits::MaxPeriod, "OSD_Save_Frequnce");
    clamp(s.selfClocking, 0, 1, "gbSyncTime");
    return changed;
}

Reading read(QByteArrayView content, const OsdSettings &current, int maxNormalLines)
{
    Reading reading;
    reading.settings = current;
    TextBuffer language{};
    // If the first unit is still NotRead after the reading, no language was filled in and
    // reading.language stays unset.
    language[0] = NotRead;
    language[1] = 0;
    {
        IniSection section = numericSection(reading.settings, language);
        IniSection *const sections[] = {&section};
        reading.result = readIniData(content, sections);
    }
    // Runs before the result is checked, so a failed reading also returns clamped settings. Values
    // taken over from current are clamped as well.
    reading.clamped = clampToRanges(reading.settings);
    if (language[0] != NotRead)
        reading.language = bufferText(language);
    if (reading.result != IniReadResult::Read)
        return reading;

    OsdSettings &s = reading.settings;
    if (grid(s.textMode))
        s.contentLines = OsdLimits::LineFields;
    // clampToRanges() leaves contentLines alone, so a negative count is turned into 0 here.
    reading.linesInFile = std::max(0, int(s.contentLines));
    // Caps the lines bound, and so the allocation, whatever count the file claims: with a count of
    // 40 and a maxNormalLines of 10, 10 lines are read while linesInFile stays 40 for the caller
    // to report.
    const int wanted =
        std::min(reading.linesInFile, grid(s.textMode) ? OsdLimits::LineFields : maxNormalLines);
    std::vector<TextBuffer> buffers(static_cast<size_t>(wanted));
    IniSection lines;
    lines.header = QString::fromLatin1(Section);
    for (int n = 0; n < wanted; ++n)
        lines.textKeys.push_back({&buffers[size_t(n)], lineKey(n + 1)});
    IniSection *const sections[] = {&lines};
    // The second pass over the same content can run only now that the number of line keys is
    // known. If it fails, lines stays empty but the settings are kept.
    reading.result = readIniData(content, sections);
    if (reading.result != IniReadResult::Read)
        return reading;
    for (const TextBuffer &buffer : buffers)
        reading.lines << bufferText(buffer);
    return reading;
}

} // namespace OsdConfigFile
