// The clock-digit glyphs and their built-in defaults.
#include "osd/glyph_set.h"

namespace {

// Holds the glyph bytes and converts them to and from single pixels. The conversions share one
// layout: a row is two bytes, low byte first, and a column is a bit number in that 16-bit word, so
// pack(), unpack(), pixel() and setPixel() have to change together. setData() and setPixel()
// ignore indexes out of range, and pixel() reads them as unset.
constexpr int MarkOffset = 15;
// Bytes 15..19 of each default glyph.
constexpr std::uint8_t Marks[GlyphSet::Count][5] = {
    {0x01, 0x80, 0x03, 0x00, 0x01}, {0x01, 0x80, 0x01, 0x00, 0x00}, {0x01, 0x00, 0x03, 0x00, 0x00},
    {0x00, 0x80, 0x01, 0x00, 0x01}, {0x00, 0x00, 0x03, 0x00, 0x01}, {0x01, 0x80, 0x01, 0x00, 0x01},
    {0x01, 0x00, 0x03, 0x00, 0x01}, {0x01, 0x80, 0x03, 0x00, 0x00}, {0x00, 0x80, 0x03, 0x00, 0x01},
    {0x00, 0x80, 0x03, 0x00, 0x00}, {0x01, 0x80, 0x03, 0x00, 0x03}, {0x01, 0x80, 0x01, 0x00, 0x02},
    {0x01, 0x00, 0x03, 0x00, 0x02}, {0x00, 0x80, 0x01, 0x00, 0x03}, {0x00, 0x00, 0x03, 0x00, 0x03},
    {0x01, 0x80, 0x01, 0x00, 0x03}, {0x01, 0x00, 0x03, 0x00, 0x03}, {0x01, 0x80, 0x03, 0x00, 0x02},
    {0x00, 0x80, 0x03, 0x00, 0x03}, {0x00, 0x80, 0x03, 0x00, 0x02}};

bool valid(int glyph, int row, int column)
{
    return glyph >= 0 && glyph < GlyphSet::Count && row >= 0 && row < GlyphSet::Side &&
           column >= 0 && column < GlyphSet::Side;
}

} // namespace

// A glyph number out of range gives all zero bytes.
GlyphSet::Data GlyphSet::defaultData(int glyph)
{
    Data data{};
    if (glyph >= 0 && glyph < Count) {
        // Byte 15 is the high byte of row 7, and bytes 16 to 19 are rows 8 and 9. Glyph 0 gets the
        // words 0x0100, 0x0380 and 0x0100: column 8, columns 7 to 9, then column 8 again, a small
        // plus.
        for (int i = 0; i < 5; ++i)
            data[size_t(MarkOffset + i)] = Marks[glyph][i];
    }
    return data;
}

GlyphSet::Data GlyphSet::pack(const Pixels &pixels)
{
    Data data{};
    for (int row = 0; row < Side; ++row) {
        unsigned word = 0;
        for (int column = 0; column < Side; ++column) {
            if (pixels[size_t(row * Side + column)])
                word |= 1u << column;
        }
        data[size_t(2 * row)] = std::uint8_t(word & 0xFF);
        data[size_t(2 * row + 1)] = std::uint8_t(word >> 8);
    }
    return data;
}

GlyphSet::Pixels GlyphSet::unpack(const Data &data)
{
    Pixels pixels;
    for (int row = 0; row < Side; ++row) {
        const unsigned word = data[size_t(2 * row)] | unsigned(data[size_t(2 * row + 1)]) << 8;
        for (int column = 0; column < Side; ++column)
            pixels[size_t(row * Side + column)] = (word >> column) & 1u;
    }
    return pixels;
}

bool GlyphSet::pixel(int glyph, int row, int column) const
{
    if (!valid(glyph, row, column))
        return false;
    const Data &bytes = m_data[size_t(glyph)];
    const unsigned word = bytes[size_t(2 * row)] | unsigned(bytes[size_t(2 * row + 1)]) << 8;
    return (word >> column) & 1u;
}

void GlyphSet::setData(int glyph, const Data &data)
{
    if (glyph >= 0 && glyph < Count)
        m_data[size_t(glyph)] = data;
}

void GlyphSet::setPixel(int glyph, int row, int column, bool on)
{
    if (!valid(glyph, row, column))
        return;
    // Columns 8 to 15 lie in the row's second byte: row 8, column 9 is bit 1 of byte 17, mask
    // 0x02.
    const size_t index = size_t(2 * row + column / 8);
    const std::uint8_t bit = std::uint8_t(1u << (column % 8));
    Data &bytes = m_data[size_t(glyph)];
    bytes[index] = on ? bytes[index] | bit : bytes[index] & ~bit;
}

void GlyphSet::restoreDefaults()
{
    for (int glyph = 0; glyph < Count; ++glyph)
        m_data[size_t(glyph)] = defaultData(glyph);
}

// The value goes into every byte, so 0xFF sets all pixels, 0x00 clears them, and others repeat a
// pattern every eight columns.
void GlyphSet::fill(std::uint8_t value)
{
    for (Data &data : m_data)
        data.fill(value);
}
