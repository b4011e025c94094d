// The twenty 16 x 16 clock-digit glyphs an OSD board keeps in its flash: digits 0..9 of the
// "Normal" set, then of the "Start" set, as 32 bytes each (row r the little-endian word of bytes
// 2r and 2r + 1, column c its bit c) and as the pixels the editor shows.
#pragma once

#include <QByteArray>
#include <array>
#include <bitset>
#include <cstdint>

class GlyphSet
{
public:
    static constexpr int Count = 20;
    static constexpr int DigitsPerSet = 10;
    static constexpr int Bytes = 32;
    static constexpr int Side = 16;
    using Data = std::array<std::uint8_t, Bytes>;
    using Pixels = std::bitset<Side * Side>;

    GlyphSet() { restoreDefaults(); }

    // The built-in glyphs: only rows 7 to 9 carry pixels.
    static Data defaultData(int glyph);
    static Data pack(const Pixels &pixels);
    static Pixels unpack(const Data &data);

    const Data &data(int glyph) const { return m_data.at(size_t(glyph)); }
    bool pixel(int glyph, int row, int column) const;
    // Each changes the glyph's data and pixels together.
    void setData(int glyph, const Data &data);
    void setPixel(int glyph, int row, int column, bool on);
    void restoreDefaults();
    void fill(std::uint8_t value);

    static bool isStartSet(int glyph) { return glyph >= DigitsPerSet; }
    static int digit(int glyph) { return glyph % DigitsPerSet; }

private:
    std::array<Data, Count> m_data{};
};
