// The network module's factory user name and password: a shipped setting read from the program
// folder, used wherever the page's credential fields are empty.
#pragma once

#include <QString>

struct ModuleDefaults
{
    static constexpr const char *FileName = "network_module.ini";

    QString userName;
    QString password;

    // Reads the "[NETWORK-MODULE]" section of the file; a missing file leaves both empty.
    static ModuleDefaults read(const QString &path);
};
