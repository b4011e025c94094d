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

// The six characters that follow "<name>." in a temporary file name, as the saves of earlier
// versions of the program made them too.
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

bool writeFileAtomically(const QString &path, QByteArrayView content)
{
    // Unbuffered, so that every write reaches the system at once and its failure is seen here
    // rather than inside a later flush whose result nobody checks.
    QFile temporary;
    bool created = false;
    for (int attempt = 0; attempt < CreateAttempts && !created; ++attempt) {
        temporary.setFileName(path + u'.' + randomSuffix());
        created = temporary.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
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
    if (QFileInfo::exists(path))
        temporary.setPermissions(QFile::permissions(path));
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
    if (fileName.size() != targetName.size() + 1 + TemporarySuffixLength ||
        !fileName.startsWith(targetName) || fileName[targetName.size()] != u'.')
        return false;
    for (qsizetype i = targetName.size() + 1; i < fileName.size(); ++i) {
        if (!isSuffixCharacter(fileName[i]))
            return false;
    }
    return true;
}

int removeStaleSaveFiles(const QString &path)
{
    const QFileInfo target(path);
    const QDir folder = target.dir();
    const QString name = target.fileName();
    const QStringList candidates =
        folder.entryList({name + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden);
    int removed = 0;
    for (const QString &candidate : candidates) {
        if (isSaveTemporaryName(candidate, name) && QFile::remove(folder.filePath(candidate)))
            ++removed;
    }
    return removed;
}
