// Reading the factory credentials of the network module.
#include "netmodule/module_defaults.h"

#include "base/ini_file.h"

ModuleDefaults ModuleDefaults::read(const QString &path)
{
    TextBuffer userName{};
    TextBuffer password{};
    IniSection section;
    section.header = QStringLiteral("[NETWORK-MODULE]");
    section.textKeys = {{&userName, QStringLiteral("UserName")},
                        {&password, QStringLiteral("Password")}};
    IniSection *sections[] = {&section};
    // The values arrive through the buffer pointers held in section, so both buffers must outlive
    // this call. They start zeroed, so one that receives no value gives empty text.
    readIniFile(path, sections);
    return {bufferText(userName), bufferText(password)};
}
