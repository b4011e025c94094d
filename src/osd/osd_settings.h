// The OSD settings of the selected port as the page shows and sends them, with the ranges the
// device accepts. The fields are 32-bit integers so the settings file and the OSD config file
// can bind them directly.
#pragma once

#include <cstdint>

namespace OsdLimits {
inline constexpr int MaxWidth = 120;
inline constexpr int MaxHeight = 66;
// A larger OSD would not fit the device's character memory.
inline constexpr int MaxCells = 1024;
inline constexpr int MaxX = 1920;
inline constexpr int MaxY = 1080;
inline constexpr int FontFamilies = 3;
inline constexpr int FontSizes = 8;
inline constexpr int MaxAlpha = 255;
inline constexpr int MaxColour = 0xFFFFFF;
inline constexpr int MaxId = 9999;
inline constexpr int MaxPeriod = 60;
inline constexpr int LineFields = 8;
inline constexpr int ClockLines = 8;
inline constexpr int DateFormats = 4;
inline constexpr int TimeFormats = 4;
inline constexpr int Repeats = 4;
inline constexpr int ModeSlots = 8;
inline constexpr int FactoryMode = 8;
} // namespace OsdLimits

enum class OsdTextMode { Normal = 0, Grid3x3 = 1, Grid3x4 = 2 };

struct OsdSettings
{
    std::int32_t display = 0;
    std::int32_t transparent = 0;
    std::int32_t alpha = 0;
    std::int32_t textColour = 0; // 0x00BBGGRR
    std::int32_t backColour = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t absolute = 0;
    std::int32_t posX = 0; // pixels, or the horizontal alignment 0..2
    std::int32_t posY = 0; // pixels, or the vertical alignment 0..2
    std::int32_t fontFamily = 0;
    std::int32_t fontSize = 0;
    std::int32_t textMode = 0; // the mode last reported by a text header
    std::int32_t contentLines = 0;
    std::int32_t dateLine = 0;
    std::int32_t dateFormat = 0;
    std::int32_t timeLine = 1;
    std::int32_t timeFormat = 0;
    std::int32_t updateEvery = 10; // seconds
    std::int32_t saveEvery = 1;    // minutes
    std::int32_t selfClocking = 1;
    std::int32_t hidden = 0;
    std::int32_t repeat = 0;
    std::int32_t showYear = 0;
    std::int32_t showSecond = 0;
    std::int32_t showID = 0;
    std::int32_t id = 0;
};
