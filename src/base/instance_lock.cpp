// The lock file of the data folder shared by the desktop program and qelvo-ctl.
#include "base/instance_lock.h"

#include "base/settings.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A qelvo-ctl that only looks holds the lock for a moment; the desktop program waits that out
// rather than start read-only by accident.
constexpr int AcquireWaitMs = 500;

} // namespace

InstanceLock::InstanceLock(const AppPaths &paths)
{
    const QString folder = lockFolder(paths);
    if (!folder.isEmpty())
        m_path = QDir(folder).filePath(QString::fromLatin1(FileName));
}

InstanceLock::~InstanceLock() = default;

QString InstanceLock::lockFolder(const AppPaths &paths)
{
    return paths.dataFolder.isEmpty() ? paths.programWriteFolder() : paths.dataFolder;
}

InstanceLock::Result InstanceLock::acquire()
{
    if (held())
        return Result::Acquired;
    if (m_path.isEmpty() || !QFileInfo(QFileInfo(m_path).path()).isDir())
        return Result::Unavailable;
    m_lock = std::make_unique<QLockFile>(m_path);
    // Only a dead owner makes a lock stale, never its age: the program runs for days.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(AcquireWaitMs))
        return Result::Acquired;
    const QLockFile::LockError error = m_lock->error();
    m_lock.reset();
    return error == QLockFile::LockFailedError ? Result::HeldByOther : Result::Unavailable;
}

bool InstanceLock::keepSettingsReadOnly(Settings &settings)
{
    m_scratch = std::make_unique<QTemporaryDir>();
    if (!m_scratch->isValid())
        return false;
    AppPaths paths = settings.paths();
    // Files shipped with the program are still read from its folder; everything written goes
    // to the scratch folder.
    paths.dataFolder = m_scratch->path();
    paths.programFolderWritable = false;
    settings.setPaths(paths);
    return true;
}

bool InstanceLock::heldByOther(const AppPaths &paths)
{
    const QString folder = lockFolder(paths);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    QLockFile probe(QDir(folder).filePath(QString::fromLatin1(FileName)));
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    return probe.error() == QLockFile::LockFailedError;
}

QString InstanceLock::readOnlyMessage()
{
    return QStringLiteral("Another Qelvo PC Tool is running with the same settings. This one "
                          "does not save them: port names, scene names and other changes made "
                          "here are lost when it closes.");
}

QString InstanceLock::ctlRefusalMessage()
{
    return QStringLiteral("The Qelvo PC Tool is running and keeps config.ini; close it before "
                          "qelvo-ctl writes names. Nothing was saved.");
}
