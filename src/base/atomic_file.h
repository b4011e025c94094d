// Saving a file so that a failure at any step keeps the previous file: the content goes to a
// temporary file beside it, is checked on the disk, and only then replaces the old one.
#pragma once

#include <QByteArrayView>
#include <QString>

class QFile;

// The calls of a save that a full disk makes fail. Tests replace them to make a disk run full
// at a chosen point.
class FileWriteSystem
{
public:
    virtual ~FileWriteSystem() = default;
    // Writes at the file's position; returns the bytes written (fewer when the disk fills up)
    // or -1, as the system's write does.
    virtual qint64 write(QFile &file, const char *data, qint64 size);
    // Hands what was written to the disk; false when the disk refused it (space that was only
    // promised, as delayed allocation does, runs out here).
    virtual bool sync(QFile &file);
};

// Replaces the calls for the whole program; null restores the real ones.
void setFileWriteSystem(FileWriteSystem *system);

// Writes content to path through a temporary "<path>.saving-XXXXXX": every write, the sync, the
// close and the size on the disk are checked before the rename, and on any failure the temporary
// file is removed and the previous file at path is left as it was. False when it was not written.
// Each save first removes the stale temporary files of path (see removeStaleSaveFiles).
// The new file keeps the old one's permissions but is a new file (a new inode): whoever has the
// old one open goes on reading the old content. A symbolic link at path is followed and stays;
// a read-only file, a folder and an empty path are refused.
bool writeFileAtomically(const QString &path, QByteArrayView content);

// Whether fileName is a temporary file of an atomic save of targetName
// ("config.ini.saving-a1B2c3").
bool isSaveTemporaryName(const QString &fileName, const QString &targetName);
// A temporary file younger than this may belong to a save that another program is making now.
inline constexpr int StaleSaveFileAgeSeconds = 60;
// Removes the temporary files that saves of path left behind when they were interrupted (a
// crash or power cut between creating the file and the rename): exactly "<name>.saving-" and six
// characters, last written at least StaleSaveFileAgeSeconds ago. Returns how many were removed.
int removeStaleSaveFiles(const QString &path);
