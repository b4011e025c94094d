// One desktop program per data folder: the first one holds a lock file there and saves as usual;
// a second one is told so and keeps its settings read-only, so the last to exit can never drop
// the names the other saved. qelvo-ctl asks the same lock before it writes config.ini.
#pragma once

#include <QLockFile>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class Settings;
struct AppPaths;

class InstanceLock
{
public:
    static constexpr char FileName[] = "qelvo-pc-tool.lock";

    enum class Result {
        Acquired,
        HeldByOther, // another running desktop program holds it
        Unavailable  // no folder to lock in, or it cannot be written: nothing to guard against
    };

    explicit InstanceLock(const AppPaths &paths);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Takes the lock. A lock left by a program that died is taken over.
    Result acquire();
    bool held() const { return m_lock && m_lock->isLocked(); }

    // For the second instance: from now on every file the settings would write goes to a private
    // folder removed at exit, so config.ini and the scene file stay as the first instance keeps
    // them. False when no such folder can be made (the settings paths then stay as they are).
    bool keepSettingsReadOnly(Settings &settings);

    // True while a running desktop program holds the lock of these paths' folder. Only looks:
    // a caller that merely wants to know never keeps the lock.
    static bool heldByOther(const AppPaths &paths);

    // The folder the lock lives in: the data folder, else the folder the program writes to.
    static QString lockFolder(const AppPaths &paths);

    // What the second desktop program tells the user, and what qelvo-ctl says when it refuses
    // to write.
    static QString readOnlyMessage();
    static QString ctlRefusalMessage();

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QTemporaryDir> m_scratch;
};
