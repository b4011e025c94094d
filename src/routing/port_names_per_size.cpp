// One INI file of port names per matrix size, beside config.ini.
#include "routing/port_names_per_size.h"

#include "base/config_file_messages.h"
#include "base/ini_file.h"
#include "base/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace {

const QString SectionHeader = QStringLiteral("[PORT-NAMES]");

// The section holds pointers into both vectors, so they must outlive it and must not be resized
// while it is in use. Reading and writing both build it here, which keeps the key names the same:
// element 0 of outputs is Output1.
IniSection namesSection(std::vector<TextBuffer> &outputs, std::vector<TextBuffer> &inputs)
{
    IniSection section;
    section.header = SectionHeader;
    for (std::size_t i = 0; i < outputs.size(); ++i)
        section.textKeys.push_back({&outputs[i], QStringLiteral("Output%1").arg(i + 1)});
    for (std::size_t i = 0; i < inputs.size(); ++i)
        section.textKeys.push_back({&inputs[i], QStringLiteral("Input%1").arg(i + 1)});
    return section;
}

// Damaged also covers a file that exists but cannot be opened, and one that lacks the names
// section.
enum class FileState { Missing, Read, Damaged };

// Reads the file into copies of the buffers, so that a damaged file changes nothing.
FileState readNames(const QString &path, std::vector<TextBuffer> &outputs,
                    std::vector<TextBuffer> &inputs)
{
    // The reader fills the caller's copies through the section's pointers. Keys missing from the
    // file leave the copy as it was, with the current name.
    IniSection section = namesSection(outputs, inputs);
    IniSection *const sections[] = {&section};
    IniReadStats stats;
    const IniReadResult result = readIniFile(path, sections, &stats);
    if (result == IniReadResult::NotOpened)
        return QFileInfo::exists(path) ? FileState::Damaged : FileState::Missing;
    // A file without the section header would otherwise pass as read while supplying no names.
    return result == IniReadResult::Read && stats.sectionsFound > 0 ? FileState::Read
                                                                    : FileState::Damaged;
}

// Keeps a damaged file under a free name and says so. False when it could not be moved.
bool setAside(const QString &path)
{
    const QString keptAs = damagedCopyName(path);
    if (!QFile::rename(path, keptAs))
        return false;
    reportDamagedFile(path, keptAs);
    return true;
}

} // namespace

QString PortNamesPerSize::fileName(int outputs, int inputs)
{
    return QStringLiteral("PortNames-%1x%2.ini").arg(outputs).arg(inputs);
}

QString PortNamesPerSize::filePath(const Settings &settings, int outputs, int inputs)
{
    const AppPaths &paths = settings.paths();
    const QString folder =
        paths.dataFolder.isEmpty() ? paths.programWriteFolder() : paths.dataFolder;
    return QDir(folder).filePath(fileName(outputs, inputs));
}

bool PortNamesPerSize::save(Settings &settings)
{
    // The size comes from the key vectors, not from the matrix size settings, so a save for the
    // old size has to run before the keys are rebuilt.
    const QString path =
        filePath(settings, int(settings.outputNames.size()), int(settings.inputNames.size()));
    // These copies only serve to test the existing file; what is read into them is dropped, and
    // the settings' own names are written below.
    std::vector<TextBuffer> outputs = settings.outputNames;
    std::vector<TextBuffer> inputs = settings.inputNames;
    if (readNames(path, outputs, inputs) == FileState::Damaged && !setAside(path)) {
        // Not overwritten unread: what it holds may still be recovered by hand.
        reportConfigWriteFailure();
        return false;
    }
    const IniSection section = namesSection(settings.outputNames, settings.inputNames);
    const IniSection *const sections[] = {&section};
    return reportedWrite(writeIniFile(path, sections));
}

bool PortNamesPerSize::load(Settings &settings)
{
    const QString path =
        filePath(settings, int(settings.outputNames.size()), int(settings.inputNames.size()));
    std::vector<TextBuffer> outputs = settings.outputNames;
    std::vector<TextBuffer> inputs = settings.inputNames;
    switch (readNames(path, outputs, inputs)) {
    case FileState::Missing:
        // No file is the normal case for a size not saved before, so no message is given.
        return false;
    case FileState::Damaged:
        // Moving the file aside reports the damage itself; the read failure is reported only when
        // the move fails.
        if (!setAside(path))
            reportConfigReadFailure();
        return false;
    case FileState::Read:
        break;
    }
    // In place: the settings' key table points at these buffers.
    std::copy(outputs.begin(), outputs.end(), settings.outputNames.begin());
    // The copies were made from these same vectors, so the lengths match and nothing is written
    // past the end.
    std::copy(inputs.begin(), inputs.end(), settings.inputNames.begin());
    return true;
}
