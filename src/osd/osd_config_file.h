// The OSD config file (".osd"): the "[OSD-CONFIG]" section with the 27 numeric keys of the OSD
// settings, the language name and the text lines, written and read by the program's INI
// mechanism. Reading validates what the file says, since it comes from outside.
#pragma once

#include "base/ini_file.h"
#include "osd/osd_settings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace OsdConfigFile {

inline constexpr char Section[] = "[OSD-CONFIG]";

// "Line_001", "Line_002", ... "Line_1000": the number in at least three digits.
QString lineKey(int number);

// The file: settings (contentLines as given), the language name and the lines.
QByteArray content(const OsdSettings &settings, const QString &language, const QStringList &lines);

struct Reading
{
    IniReadResult result = IniReadResult::NotOpened;
    OsdSettings settings;            // the values the file holds, clamped; others as given
    std::optional<QString> language; // CurrentLanguage, when the file has it
    QStringList lines;               // the text lines that can be sent
    int linesInFile = 0;             // contentLines as the file gives it (8 in the grid modes)
    QStringList clamped;             // the keys whose values were out of range
};

// The two readings of a file's content: the numeric keys and the language over current, then the
// lines the settings' mode can carry (8 in the grid modes, at most maxNormalLines in Normal mode).
Reading read(QByteArrayView content, const OsdSettings &current, int maxNormalLines);
// Clamps every value to the range the page accepts for a typed value; returns the keys changed.
QStringList clampToRanges(OsdSettings &settings);

} // namespace OsdConfigFile
