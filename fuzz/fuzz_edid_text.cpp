// Fuzz target for the EDID hex view parser: any text must parse without reading past its end,
// and what the view text of the result parses to must be the same 256 bytes.
#include "edid/edid_buffer.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(const QString &text)
{
    const std::optional<EdidBuffer> parsed = parseEdidView(text);
    if (parsed.has_value() == text.isEmpty())
        std::abort();
    if (!parsed)
        return;
    const QString view = formatEdidView(*parsed);
    if (view.size() != Edid::ViewLength)
        std::abort();
    const std::optional<EdidBuffer> again = parseEdidView(view);
    if (!again || *again != *parsed)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 8192)
        return 0;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    check(QString::fromUtf8(bytes));
    check(QString::fromLatin1(bytes));
    return 0;
}
