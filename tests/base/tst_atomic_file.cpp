// The atomic save on a disk that runs full at every step, what the replaced file keeps (its
// permissions, a symbolic link to it), what is refused, and the clean-up of the temporary files
// that interrupted saves leave behind.
#include "base/atomic_file.h"
#include "full_disk.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Missing and unreadable files read as empty.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes with a plain QFile, past the code under test and past FullDisk, so the starting state
// does not depend on what is being checked. A failed check ends only this helper, not the test.
void write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The mask drops the file type and keeps the permission bits with set-user-ID, set-group-ID and
// sticky. A failed call gives 0. Links are followed, so the mode is the target's.
mode_t modeOf(const QString &path)
{
    struct stat status
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The target is stored as given and need not exist. A relative one is resolved from the folder of
// the link, not from the current directory.
bool makeLink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) ==
           0;
}

// Makes a file look as if it was last written that many seconds ago.
void age(const QString &path, int seconds)
{
    // ReadWrite keeps the content, where WriteOnly would empty the file. The time can only be set
    // while the file is open.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds),
                             QFileDevice::FileModificationTime));
}

// Tells a file that was replaced from one that was rewritten in place, which keeps its inode. A
// failed call gives 0.
ino_t inodeOf(const QString &path)
{
    struct stat status
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

} // namespace

class TstAtomicFile : public QObject
{
    Q_OBJECT

private slots:
    void fullDiskKeepsThePreviousFile_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::addColumn<bool>("failSync");
        QTest::addColumn<qint64>("split");
        QTest::addColumn<bool>("written");
        constexpr qint64 Whole = std::numeric_limits<qint64>::max();
        QTest::newRow("no room at all") << qint64(0) << false << Whole << false;
        // The content built below is 9015 bytes long, so the disk fills after part of it has been
        // written.
        QTest::newRow("room for the first 4096 bytes") << qint64(4096) << false << Whole << false;
        // Five writes of 1000 bytes use up the room and the next one is refused, so a save that
        // has already gone on after short writes still has to fail.
        QTest::newRow("room runs out between split writes")
            << qint64(5000) << false << qint64(1000) << false;
        // Every write succeeds here; only a save that heeds the result of the sync notices.
        QTest::newRow("space promised, refused at the sync") << Whole << true << Whole << false;
        // 9015 bytes in pieces of at most 777 take twelve writes or more, so the save must go on
        // from where each short write ended.
        QTest::newRow("split writes with room to spare") << Whole << false << qint64(777) << true;
    }
    void fullDiskKeepsThePreviousFile()
    {
        QFETCH(qint64, room);
        QFETCH(bool, failSync);
        QFETCH(qint64, split);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString path = dir.filePath("config.ini");
        const QByteArray previous = "[USER-DATA]\r\nOutput1=Projector\r\n";
        write(path, previous);
        QByteArray content;
        for (int i = 0; content.size() < 9000; ++i)
            content += "Output" + QByteArray::number(i) + "=Stage monitor\r\n";

        {
            // The disk installs itself when constructed and removes itself at the closing brace,
            // so it affects this one save and not the next row.
            FullDisk disk(room, failSync, split);
            QCOMPARE(writeFileAtomically(path, content), written);
        }
        // Either the whole new content or the whole old one, never a mixture.
        QCOMPARE(read(path), written ? content : previous);
        // Nothing of the attempt is left beside the file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"config.ini"});
    }

    // The save does not create the folder; directories are listed too, so one made on the way
    // would show.
    void missingFolderFailsWithoutAFile()
    {
        QTemporaryDir dir;
        QVERIFY(!writeFileAtomically(dir.filePath("gone/config.ini"), "x"));
        QVERIFY(
            QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }

    void replacedFileKeepsItsPermissions()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("monitor.bin");
        write(path, "old");
        // Differs from the 0644 that a new file gets under the common umask 022, so a save that
        // forgot to carry the mode over would show.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        // Stays open across the save. This also keeps the old inode in use, so its number cannot
        // be given to the new file and the comparison below can be relied on.
        QFile reader(path);
        QVERIFY(reader.open(QIODevice::ReadOnly));
        const ino_t before = inodeOf(path);

        QVERIFY(writeFileAtomically(path, "new content"));
        QCOMPARE(modeOf(path), mode_t(0640));
        // A new file took the name; whoever had the old one open still reads the old content.
        QVERIFY(inodeOf(path) != before);
        QCOMPARE(reader.readAll(), QByteArray("old"));
        QCOMPARE(read(path), QByteArray("new content"));

        // A new file gets what any new file in the folder gets.
        const QString plain = dir.filePath("plain");
        write(plain, "x");
        QVERIFY(writeFileAtomically(dir.filePath("fresh.bin"), "x"));
        // Compared with a file made the plain way, not with a fixed number, as the umask differs
        // between machines.
        QCOMPARE(modeOf(dir.filePath("fresh.bin")), modeOf(plain));
    }

    void linkIsFollowedAndStays()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("real"));
        const QString target = dir.filePath("real/scene.ini");
        const QString link = dir.filePath("scene.ini");
        write(target, "old");
        // The relative target makes the save resolve it from the folder of the link; taken from
        // the current directory it would lead elsewhere.
        QVERIFY(makeLink("real/scene.ini", link));

        QVERIFY(writeFileAtomically(link, "new"));
        QVERIFY(QFileInfo(link).isSymbolicLink());
        QCOMPARE(read(target), QByteArray("new"));
        // Only the link is in the outer folder: the temporary file must not be left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System), QStringList{"scene.ini"});
        QCOMPARE(QDir(dir.filePath("real")).entryList(QDir::Files), QStringList{"scene.ini"});

        // The leftovers of an interrupted save lie beside the target, and are found there.
        write(target + ".saving-a1B2c3", "half");
        age(target + ".saving-a1B2c3", 2 * StaleSaveFileAgeSeconds);
        // Called with the link, the clean-up has to follow it as the save does.
        QCOMPARE(removeStaleSaveFiles(link), 1);
        QCOMPARE(QDir(dir.filePath("real")).entryList(QDir::Files), QStringList{"scene.ini"});
    }

    void refusedTargetsStayAsTheyWere_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty path") << "empty";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a read-only file") << "read-only";
        QTest::newRow("a cycle of links") << "cycle";
    }
    void refusedTargetsStayAsTheyWere()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path = dir.filePath("target");
        if (kind == "empty") {
            path.clear();
            // With the temporary folder as the current one, a file created from an empty path
            // would turn up in the listing below.
            QVERIFY(QDir::setCurrent(dir.path()));
        } else if (kind == "folder") {
            QVERIFY(QDir(dir.path()).mkdir("target"));
        } else if (kind == "read-only") {
            // Root may write despite the mode, so the refusal could not be seen.
            if (::geteuid() == 0)
                QSKIP("every file is writable for root");
            write(path, "kept");
            // The folder stays writable, and replacing a file by renaming needs no more than that.
            // The refusal must therefore come from looking at the file's own permissions.
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
        } else {
            // The two links point at each other, so following them never reaches a file.
            QVERIFY(makeLink("other", path));
            QVERIFY(makeLink("target", dir.filePath("other")));
        }
        const QStringList before =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);

        QVERIFY(!writeFileAtomically(path, "new"));
        // The listing compares names only, with System so that links leading nowhere are included;
        // the content of the read-only file is checked separately.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 before);
        if (kind == "read-only")
            QCOMPARE(read(path), QByteArray("kept"));
        if (kind == "empty")
            QDir::setCurrent(QDir::tempPath());
    }

    void staleTemporaryFilesAreRemoved_data()
    {
        QTest::addColumn<bool>("bySave");
        QTest::newRow("asked for") << false;
        QTest::newRow("at every save") << true;
    }
    void staleTemporaryFilesAreRemoved()
    {
        QFETCH(bool, bySave);
        QTemporaryDir dir;
        // A leftover has the saved file's name, then ".saving-", then exactly six letters or
        // digits. The names to keep miss this narrowly: five or seven characters, a hyphen among
        // the six, or another file's name.
        const QStringList stale{"config.ini.saving-a1B2c3", "config.ini.saving-ZZZZZZ"};
        // A user's own copies keep their names, six letters after the point included, and a
        // young temporary file may be another program's save that is still being written.
        const QStringList kept{"config.ini",
                               "config.ini.bak",
                               "config.ini.backup",
                               "config.ini.a1B2c3",
                               "config.ini.saving-a1B2c",
                               "config.ini.saving-a1B2c3d",
                               "config.ini.saving-ab-cde",
                               "other.ini.saving-a1B2c3",
                               "config.ini.damaged-20250314-091502"};
        const QString young = "config.ini.saving-n0wNow";
        for (const QString &name : stale + kept) {
            write(dir.filePath(name), "x");
            // All of these are past the age limit, so the ones that stay do so because of their
            // names alone.
            age(dir.filePath(name), StaleSaveFileAgeSeconds + 5);
        }
        write(dir.filePath(young), "x");
        // The right shape but ten seconds short of the limit, which leaves time for the test to
        // run before it would count as stale.
        age(dir.filePath(young), StaleSaveFileAgeSeconds - 10);
        // The save replaces config.ini, which is among the kept names, so both ways must end with
        // the same listing.
        if (bySave)
            QVERIFY(writeFileAtomically(dir.filePath("config.ini"), "new"));
        else
            QCOMPARE(removeStaleSaveFiles(dir.filePath("config.ini")), 2);
        QStringList expected = kept;
        expected.append(young);
        // The listing comes sorted by name, so the expected names must be in order too once the
        // young file is added.
        expected.sort();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
    }
};

QTEST_GUILESS_MAIN(TstAtomicFile)
#include "tst_atomic_file.moc"
