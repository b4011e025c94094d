// Two programs on one data folder: the second desktop program keeps its settings read-only, a
// lock left by a program that died is taken over, and qelvo-ctl refuses to write names while the
// desktop program runs.
#include "base/instance_lock.h"
#include "base/settings.h"
#include "common/devsim_process.h"
#include "ctl/ctl_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Checks that one data folder has one owner at a time, by taking the lock in this process, in a
// forked child and next to qelvo-ctl. The cases work in temporary folders, so no real settings are
// touched. Results are read back from the lock's answers and from the files on disk, since a
// refused program must also leave those files as they were. Scopes matter here: a lock object that
// goes out of scope gives the folder free for the steps after it.
AppPaths pathsIn(const QTemporaryDir &dir)
{
    AppPaths paths;
    paths.programFolder = dir.filePath("program");
    paths.dataFolder = dir.filePath("data");
    QDir().mkpath(paths.programFolder);
    QDir().mkpath(paths.dataFolder);
    return paths;
}

// A file that cannot be opened comes back as an empty array, so a missing file and an empty one
// look the same to the caller.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestInstanceLock : public QObject
{
    Q_OBJECT

private slots:
    void secondInstanceIsToldAndDeadOwnersAreTakenOver()
    {
        QTemporaryDir dir;
        const AppPaths paths = pathsIn(dir);
        QVERIFY(!InstanceLock::heldByOther(paths));
        {
            // The braces bound the life of both locks; the check after them relies on the first
            // lock being released by its destructor.
            InstanceLock first(paths);
            QCOMPARE(first.acquire(), InstanceLock::Result::Acquired);
            QVERIFY(InstanceLock::heldByOther(paths));
            // A second object in the same process is refused like a second program would be, so no
            // other process is needed here.
            InstanceLock second(paths);
            QCOMPARE(second.acquire(), InstanceLock::Result::HeldByOther);
            QVERIFY(!second.held());
        }
        QVERIFY(!InstanceLock::heldByOther(paths));

        // A program killed while it held the lock leaves the file behind.
        const QString lockPath = QDir(paths.dataFolder).filePath(InstanceLock::FileName);
        const pid_t child = ::fork();
        if (child == 0) {
            QLockFile dying(lockPath);
            // _exit skips destructors. A normal return would run ~QLockFile, which removes the
            // file, and nothing would be left to take over.
            dying.tryLock(0);
            ::_exit(0);
        }
        int status = 0;
        // Reaping the child comes before the checks: until then its process id still exists, and
        // the lock would look as if its owner were alive.
        QCOMPARE(::waitpid(child, &status, 0), child);
        // The file must still be there, otherwise the next two checks would only show that a free
        // folder can be locked.
        QVERIFY(QFileInfo::exists(lockPath));
        QVERIFY(!InstanceLock::heldByOther(paths));
        InstanceLock next(paths);
        QCOMPARE(next.acquire(), InstanceLock::Result::Acquired);
    }

    void noFolderMeansNothingToGuard()
    {
        QTemporaryDir dir;
        AppPaths paths;
        paths.programFolder = dir.filePath("missing");
        // Neither folder is created, so no lock file can be placed. The answer is Unavailable,
        // distinct from HeldByOther, and nobody counts as owner.
        paths.dataFolder = dir.filePath("missing/data");
        InstanceLock lock(paths);
        QCOMPARE(lock.acquire(), InstanceLock::Result::Unavailable);
        QVERIFY(!InstanceLock::heldByOther(paths));
    }

    void readOnlySettingsLeaveTheFirstOnesFiles()
    {
        QTemporaryDir dir;
        const AppPaths paths = pathsIn(dir);
        Settings first(paths);
        first.rebuildPortNameKeys();
        setBufferText(first.inputNames[4], u"Camera");
        QVERIFY(first.save());
        // Both copies are taken before the second Settings object exists, so they hold exactly
        // what the first one saved.
        const QByteArray dataCopy = contentOf(first.dataConfigPath());
        const QByteArray programCopy = contentOf(first.programConfigPath());
        InstanceLock firstLock(paths);
        QCOMPARE(firstLock.acquire(), InstanceLock::Result::Acquired);

        Settings second(paths);
        second.loadAtStartup();
        QCOMPARE(second.text(second.inputNames[4]), QStringLiteral("Camera"));
        InstanceLock secondLock(paths);
        QCOMPARE(secondLock.acquire(), InstanceLock::Result::HeldByOther);
        // Called after acquire() has answered HeldByOther; true means that the settings were
        // switched to read-only.
        QVERIFY(secondLock.keepSettingsReadOnly(second));
        setBufferText(second.inputNames[4], u"Overwritten");
        second.save();
        QCOMPARE(contentOf(first.dataConfigPath()), dataCopy);
        QCOMPARE(contentOf(first.programConfigPath()), programCopy);
    }

    void ctlRefusesToWriteNamesWhileTheProgramRuns()
    {
        CtlProgram ctl;
        QVERIFY(ctl.isValid());
        DevsimProcess sim;
        const QString pty = ctl.filePath("ttyQELVO");
        QVERIFY2(sim.start({"--outputs", "8", "--inputs", "8", "--no-search", "--pty", pty}),
                 qPrintable(sim.errorText()));
        const QString dataFolder = QFileInfo(ctl.dataConfigPath()).path();
        QVERIFY(QDir().mkpath(dataFolder));
        {
            // A plain QLockFile on the same file name plays the desktop program, so its window
            // need not be started.
            QLockFile desktop(QDir(dataFolder).filePath(InstanceLock::FileName));
            QVERIFY(desktop.tryLock(0));
            const CtlResult refused = ctl.run({"--port", pty, "name", "input", "5", "Camera"});
            QCOMPARE(refused.exitCode, 1);
            QVERIFY2(refused.err.contains("close it before qelvo-ctl writes names"),
                     refused.err.constData());
            // The refusal must come before any write: the config file has not even been created.
            QVERIFY(!QFileInfo::exists(ctl.dataConfigPath()));
        }
        // The same command succeeds once the lock is gone. Ports count from 1 on the command line
        // and in the file, so "5" becomes Input5.
        const CtlResult named = ctl.run({"--port", pty, "name", "input", "5", "Camera"});
        QVERIFY2(named.exitCode == 0, named.err.constData());
        QVERIFY(contentOf(ctl.dataConfigPath()).contains("Input5=Camera"));
    }
};

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "tst_instance_lock.moc"
