// The value rules of the OSD page: slider and alpha, size and position clamps, the colour
// answers, the colour report for the traffic log and the date and time texts of the clock.
#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <cstdint>

namespace OsdValues {

// The device alpha for a slider position 0..100, computed in single precision as the device
// tools always have (slider 50 gives 128, not the 127 double precision would give).
int alphaFromSlider(int slider);
int sliderFromAlpha(int alpha);

struct Size
{
    int width = 1;
    int height = 1;
};
// Width 1..120, height 1..66, and no more than 1024 character cells.
Size clampSize(int width, int height);
int clampX(int x);
int clampY(int y);

// A colour answer {flags, c0, c1, c2}: flags bit 1 selects the decimal form c0 + 10 c1 + 100 c2.
std::uint32_t colourFromAnswer(std::uint8_t flags, std::uint8_t c0, std::uint8_t c1,
                               std::uint8_t c2);

// The two lines a palette colour adds to the traffic log: its studio-range YUV values by
// BT.601 and BT.709, with byte 2 in the place of red and byte 0 in the place of blue.
QString colourLogText(std::uint32_t colour);

// The date in format 0..3 and the time in format 0..3 as the lists show them; format 3 of the
// date and formats 2 and 3 of the time use the localized symbols.
QString dateText(QDate date, int format);
QString timeText(QTime time, int format);
// The format a stored index stands for: out-of-range indexes show the first format.
int validDateFormat(int format);
int validTimeFormat(int format);

// The clock update: year, month, day, hour, minute, second as fourteen single digits.
QByteArray clockDigits(QDate date, QTime time);

// Update and save periods typed into their fields: below 0 or above 60 becomes 60, and 0 the
// shortest period, 1.
int periodFromField(int value);

} // namespace OsdValues
