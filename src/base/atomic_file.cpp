// The atomic save: temporary file, checked writes and sync, size check, rename over the old file.
#include "base/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <atomic>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// A temporary file is "<name>.saving-" and six random characters: a name no user gives a file,
// so the clean-up of interrupted saves never takes a copy such as "config.ini.backup".
const QString TemporaryMarker = QStringLiteral(".saving-");
constexpr int TemporarySuffixLength = 6;
constexpr int CreateAttempts = 100;

FileWriteSystem &realSystem()
{
    static FileWriteSystem system;
    return system;
}

std::atomic<FileWriteSystem *> replacedSystem{nullptr};

FileWriteSystem &writeSystem()
{
    FileWriteSystem *system = replacedSystem.load();
    return system ? *system : realSystem();
}

bool isSuffixCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

QString randomSuffix()
{
    static constexpr char Characters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < TemporarySuffixLength; ++i)
        suffix +=
            QChar(Characters[QRandomGenerator::global()->bounded(int(sizeof Characters) - 1)]);
    return suffix;
}

std::filesystem::path nativePath(const QString &path)
{
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

// Writes all of content; a short write is retried for the rest, as the system may split a
// write, and a write that makes no progress is the disk being full.
bool writeAll(QFile &file, QByteArrayView content)
{
    qint64 done = 0;
    while (done < content.size()) {
        const qint64 written =
            writeSystem().write(file, content.data() + done, content.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// Links followed before a save gives up on a chain of symbolic links, as the system does.
constexpr int MaxLinkDepth = 40;

// The file a save of path replaces: a symbolic link is followed to the file it names, so that
// the link stays and the file it points to gets the content. Empty for a cycle of links.
QString savedFilePath(const QString &path)
{
    QFileInfo target(path);
    for (int depth = 0; target.isSymbolicLink(); ++depth) {
        if (depth == MaxLinkDepth)
            return {};
        target.setFile(target.symLinkTarget());
    }
    return target.filePath();
}

} // namespace

qint64 FileWriteSystem::write(QFile &file, const char *data, qint64 size)
{
    return file.write(data, size);
}

bool FileWriteSystem::sync(QFile &file)
{
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

void setFileWriteSystem(FileWriteSystem *system)
{
    replacedSystem = system;
}

bool writeFileAtomically(const QString &givenPath, QByteArrayView content)
{
    const QString path = savedFilePath(givenPath);
    if (path.isEmpty())
        return false;
    // A save killed midway would otherwise leave its temporary file there for ever.
    removeStaleSaveFiles(path);
    const QFileInfo target(path);
    // A file its owner made read-only is not replaced behind their back, and a folder never is.
    const bool replacing = target.exists();
    if (replacing && (target.isDir() || !target.isWritable()))
        return false;

    // Unbuffered, so that every write reaches the system at once and its failure is seen here
    // rather than inside a later flush whose result nobody checks. The copy of a file that
    // exists is created for its owner only and then given that file's permissions, so that
    // nobody opens it who could not open the file; a new file gets what any new file gets.
    QFile temporary;
    const auto mode = QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered;
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    bool created = false;
    for (int attempt = 0; attempt < CreateAttempts && !created; ++attempt) {
        temporary.setFileName(path + TemporaryMarker + randomSuffix());
        created = replacing ? temporary.open(mode, ownerOnly) : temporary.open(mode);
        // Only a name that is taken is worth another try; a missing or read-only folder is not.
        if (!created && !temporary.exists())
            return false;
    }
    if (!created)
        return false;

    const QString temporaryPath = temporary.fileName();
    const auto discard = [&] {
        temporary.close();
        QFile::remove(temporaryPath);
        return false;
    };
    if (replacing)
        temporary.setPermissions(target.permissions());
    if (!writeAll(temporary, content) || !writeSystem().sync(temporary))
        return discard();
    temporary.close();
    if (temporary.error() != QFileDevice::NoError ||
        QFileInfo(temporaryPath).size() != content.size())
        return discard();

    std::error_code error;
    std::filesystem::rename(nativePath(temporaryPath), nativePath(path), error);
    if (error) {
        QFile::remove(temporaryPath);
        return false;
    }
    return true;
}

bool isSaveTemporaryName(const QString &fileName, const QString &targetName)
{
    const qsizetype suffixStart = targetName.size() + TemporaryMarker.size();
    if (fileName.size() != suffixStart + TemporarySuffixLength ||
        !fileName.startsWith(targetName) ||
        QStringView(fileName).sliced(targetName.size(), TemporaryMarker.size()) != TemporaryMarker)
        return false;
    for (qsizetype i = suffixStart; i < fileName.size(); ++i) {
        if (!isSuffixCharacter(fileName[i]))
            return false;
    }
    return true;
}

int removeStaleSaveFiles(const QString &path)
{
    // The temporary files lie beside the file that the saves replace.
    const QFileInfo target(savedFilePath(path));
    if (target.filePath().isEmpty())
        return 0;
    const QDir folder = target.dir();
    const QString name = target.fileName();
    const QStringList candidates = folder.entryList(
        {name + TemporaryMarker + QStringLiteral("??????")}, QDir::Files | QDir::Hidden);
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-StaleSaveFileAgeSeconds);
    int removed = 0;
    for (const QString &candidate : candidates) {
        if (!isSaveTemporaryName(candidate, name))
            continue;
        const QString candidatePath = folder.filePath(candidate);
        // A young one may be another program's save in progress: its rename must still work.
        if (QFileInfo(candidatePath).lastModified().toUTC() > staleBefore)
            continue;
        if (QFile::remove(candidatePath))
            ++removed;
    }
    return removed;
}
