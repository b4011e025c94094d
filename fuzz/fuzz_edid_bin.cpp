// Fuzz target for the EDID .bin file reader: any file gives its first 256 bytes with the rest 0,
// and its view text parses back to the same buffer.
#include "edid/edid_buffer.h"
#include "edid/edid_file.h"
#include "fuzz_file_input.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    const QString path = writeFuzzFile(
        QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), EdidFile::Extension);
    if (path.isEmpty())
        return 0;
    const std::optional<EdidBuffer> buffer = EdidFile::read(path);
    if (!buffer)
        std::abort();
    const size_t kept = std::min<size_t>(size, Edid::Size);
    for (size_t i = 0; i < Edid::Size; ++i) {
        if ((*buffer)[i] != (i < kept ? data[i] : 0))
            std::abort();
    }
    const std::optional<EdidBuffer> again = parseEdidView(formatEdidView(*buffer));
    if (!again || *again != *buffer)
        std::abort();
    return 0;
}
