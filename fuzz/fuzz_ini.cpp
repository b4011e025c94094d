// Fuzz target for the INI reader: any bytes read into config.ini's section and a section with a
// duplicate key must not crash, and what the writer makes of the result must read back the same.
#include "base/ini_file.h"
#include "base/settings.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct Target
{
    Settings settings;
    std::int32_t number = 0;
    TextBuffer first{};
    TextBuffer second{};
    IniSection extra;

    Target()
    {
        extra.header = "[Matrix-Ctrl]";
        extra.integerKeys = {{&number, "SystemLocationID"}};
        extra.textKeys = {{&first, "String_Temperature"}, {&second, "String_Temperature"}};
    }
    QByteArray content() const
    {
        const IniSection *const sections[] = {&settings.section(), &extra};
        return iniFileContent(sections);
    }
    void read(QByteArrayView data)
    {
        IniSection *const sections[] = {&settings.section(), &extra};
        readIniData(data, sections);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Target target;
    target.read(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QByteArray written = target.content();

    Target again;
    again.read(written);
    if (again.content() != written)
        std::abort();
    return 0;
}
