// What the user is told when a settings or language file cannot be read or written. The INI
// reader and writer only return their result; the code that asked for the file speaks.
#pragma once

#include "base/ini_file.h"

#include <QString>

// "Read config file fail!"
void reportConfigReadFailure();
// "Save config file fail!"
void reportConfigWriteFailure();
// The same on standard error only, for a failure the user was already shown once.
void noteConfigWriteFailure();
// "Read config file fail!" with the damaged file's path and the name it is kept under.
void reportDamagedFile(const QString &path, const QString &keptAs);
// A free name beside path for keeping a damaged file: "config.ini.damaged-20250314-091502".
QString damagedCopyName(const QString &path);

// Reports a read that stopped midway; a missing file is never reported. Returns the result.
IniReadResult reportedRead(IniReadResult result);
// Reports a failed write. Returns written.
bool reportedWrite(bool written);
