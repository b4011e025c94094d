// Value conversions of the OSD page.
#include "osd/osd_values.h"

#include "base/text_tables.h"
#include "osd/osd_settings.h"

#include <QByteArray>
#include <algorithm>

namespace OsdValues {

// Turns raw numbers from controls and device answers into usable values, and colours, dates and
// times into text or bytes. The functions keep no state and can be called in any order; the
// clamping ones bend out-of-range input into range rather than report it. dateText and timeText
// first pass their format through the matching valid function, then build the text from
// zero-padded parts.
int alphaFromSlider(int slider)
{
    // The scale runs backwards: slider 0 gives 255 and slider 100 gives 0. Adding 0.5 before the
    // truncating cast rounds to the nearest whole number.
    const float scaled = float(100 - std::clamp(slider, 0, 100)) * 2.55f + 0.5f;
    return int(scaled);
}

int sliderFromAlpha(int alpha)
{
    // The cast drops the fraction: alpha 128 gives 100 - 50.2 = 49.8, hence 49.
    return int(100.0 - double(alpha) / 2.55);
}

Size clampSize(int width, int height)
{
    Size size{std::clamp(width, 1, OsdLimits::MaxWidth),
              std::clamp(height, 1, OsdLimits::MaxHeight)};
    // Width wins over height: 120 x 66 is 7920 cells, so the height becomes 1024 / 120 = 8. The
    // division rounds down, which keeps the product within the limit.
    if (size.width * size.height > OsdLimits::MaxCells)
        size.height = std::max(1, OsdLimits::MaxCells / size.width);
    return size;
}

int clampX(int x)
{
    return std::clamp(x, 0, OsdLimits::MaxX);
}

int clampY(int y)
{
    return std::clamp(y, 0, OsdLimits::MaxY);
}

std::uint32_t colourFromAnswer(std::uint8_t flags, std::uint8_t c0, std::uint8_t c1,
                               std::uint8_t c2)
{
    // Bytes 5, 2, 1 with the bit set give 5 + 20 + 100 = 125; without it c0 is the lowest byte,
    // giving 0x010205.
    if (flags & 0x02)
        return std::uint32_t(c0 + 10 * c1 + 100 * c2);
    return std::uint32_t(c0) | std::uint32_t(c1) << 8 | std::uint32_t(c2) << 16;
}

QString colourLogText(std::uint32_t colour)
{
    const double b0 = colour & 0xFF;
    const double b1 = (colour >> 8) & 0xFF;
    const double b2 = (colour >> 16) & 0xFF;
    // Truncates to a whole number. The weights below keep the results between 16 and 239, so two
    // hex digits suffice; white gives Y 235, shown as EB.
    const auto hex = [](double value) {
        return QStringLiteral("%1").arg(int(value), 2, 16, QLatin1Char('0')).toUpper();
    };
    const double y601 = 0.257 * b2 + 0.504 * b1 + 0.098 * b0 + 16;
    const double u601 = 0.439 * b0 - (0.148 * b2 + 0.291 * b1) + 128;
    const double v601 = 0.439 * b2 - 0.368 * b1 - 0.071 * b0 + 128;
    const double y709 = 0.183 * b2 + 0.614 * b1 + 0.062 * b0 + 16;
    const double u709 = 0.439 * b0 - (0.338 * b1 + 0.101 * b2) + 128;
    const double v709 = 0.439 * b2 - 0.399 * b1 - 0.040 * b0 + 128;
    return QStringLiteral("\r\n SDTV RGB( 0 -255)\tY601:%1, U:%2, V:%3")
               .arg(hex(y601), hex(u601), hex(v601)) +
           QStringLiteral("\r\n HDTV RGB( 0 -255)\tY709:%1, U:%2, V:%3\r\n")
               .arg(hex(y709), hex(u709), hex(v709));
}

namespace {

QString two(int value)
{
    // The width is a minimum: 7 becomes "07", while the year 2024 keeps its four digits.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

int validDateFormat(int format)
{
    return format >= 0 && format < OsdLimits::DateFormats ? format : 0;
}

int validTimeFormat(int format)
{
    return format >= 0 && format < OsdLimits::TimeFormats ? format : 0;
}

QString dateText(QDate date, int format)
{
    const QString year = two(date.year());
    const QString month = two(date.month());
    const QString day = two(date.day());
    switch (validDateFormat(format)) {
    case 1:
        return year + u'-' + month + u'-' + day;
    case 2:
        return year + u'.' + month + u'.' + day;
    case 3:
        return year + uiText("String_Symbol_Year") + month + uiText("String_Symbol_Month") + day +
               uiText("String_Symbol_Day");
    default:
        return year + u'/' + month + u'/' + day;
    }
}

QString timeText(QTime time, int format)
{
    const QString hour = two(time.hour());
    const QString minute = two(time.minute());
    const QString second = two(time.second());
    switch (validTimeFormat(format)) {
    case 1:
        return hour + u'-' + minute + u'-' + second;
    case 2:
        return hour + uiText("String_Symbol_Hour") + minute + uiText("String_Symbol_Minute") +
               second + uiText("String_Symbol_Secondd");
    case 3:
        return hour + uiText("String_Symbol_Hour") + minute + uiText("String_Symbol_Minute");
    default:
        return hour + u':' + minute + u':' + second;
    }
}

QByteArray clockDigits(QDate date, QTime time)
{
    QByteArray digits;
    const auto add = [&digits](int value, int count) {
        // Filled from the right with the values 0 to 9, not with characters: the year 2024 becomes
        // the bytes 2, 0, 2, 4.
        QByteArray part(count, '\0');
        for (int i = count - 1; i >= 0; --i, value /= 10)
            part[i] = char(value % 10);
        digits += part;
    };
    add(date.year(), 4);
    add(date.month(), 2);
    add(date.day(), 2);
    add(time.hour(), 2);
    add(time.minute(), 2);
    add(time.second(), 2);
    return digits;
}

int periodFromField(int value)
{
    // Tested before the lower bound, so -5 becomes the maximum and not 1.
    if (value < 0 || value > OsdLimits::MaxPeriod)
        return OsdLimits::MaxPeriod;
    return std::max(value, 1);
}

} // namespace OsdValues
