// Fuzz target for the language file reader: any file read into the text tables must not crash,
// leaves every entry with a text, and what the tables write reads back to the same texts.
#include "base/text_tables.h"
#include "fuzz_file_input.h"

#include <cstdint>
#include <cstdlib>

namespace {

QStringList texts(const TextTables &tables)
{
    QStringList result;
    for (const TextEntry &entry : tables.entries())
        result.append(tables.text(entry.key));
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = writeFuzzFile(
        QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), ".ini");
    if (path.isEmpty())
        return 0;
    skipDiskSyncOfSaves();
    static TextTables tables;
    tables.resetToDefaults();
    tables.loadFile(path);
    const QStringList loaded = texts(tables);
    if (loaded.size() != qsizetype(tables.entries().size()))
        std::abort();
    if (!tables.writeFile(path))
        return 0;
    tables.resetToDefaults();
    if (tables.loadFile(path) != IniReadResult::Read || texts(tables) != loaded)
        std::abort();
    return 0;
}
