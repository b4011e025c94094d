// Fuzz target for the flash data file reader: any bytes must parse or be refused without a
// crash, and what the writer makes of a parsed file must parse to the same glyphs.
#include "osd/flash_data_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<GlyphSet> glyphs =
        FlashDataFile::parse(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!glyphs)
        return 0;
    const std::optional<GlyphSet> again = FlashDataFile::parse(FlashDataFile::content(*glyphs));
    if (!again)
        std::abort();
    for (int g = 0; g < GlyphSet::Count; ++g) {
        if (again->data(g) != glyphs->data(g))
            std::abort();
    }
    return 0;
}
