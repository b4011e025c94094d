// The atomic save on a disk that runs full at every step, and the clean-up of the temporary files
// that interrupted saves leave behind.
#include "base/atomic_file.h"
#include "full_disk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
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
        QTest::newRow("room for the first 4096 bytes") << qint64(4096) << false << Whole << false;
        QTest::newRow("room runs out between split writes")
            << qint64(5000) << false << qint64(1000) << false;
        QTest::newRow("space promised, refused at the sync") << Whole << true << Whole << false;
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
            FullDisk disk(room, failSync, split);
            QCOMPARE(writeFileAtomically(path, content), written);
        }
        QCOMPARE(read(path), written ? content : previous);
        // Nothing of the attempt is left beside the file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"config.ini"});
    }

    void missingFolderFailsWithoutAFile()
    {
        QTemporaryDir dir;
        QVERIFY(!writeFileAtomically(dir.filePath("gone/config.ini"), "x"));
        QVERIFY(
            QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }

    void staleTemporaryFilesAreRemoved()
    {
        QTemporaryDir dir;
        const QStringList stale{"config.ini.a1B2c3", "config.ini.ZZZZZZ"};
        const QStringList kept{"config.ini",
                               "config.ini.bak",
                               "config.ini.a1B2c",
                               "config.ini.a1B2c3d",
                               "config.ini.ab-cde",
                               "other.ini.a1B2c3",
                               "config.ini.damaged-20250314-091502"};
        for (const QString &name : stale + kept)
            write(dir.filePath(name), "x");
        QCOMPARE(removeStaleSaveFiles(dir.filePath("config.ini")), 2);
        QStringList expected = kept;
        expected.sort();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
    }
};

QTEST_GUILESS_MAIN(TstAtomicFile)
#include "tst_atomic_file.moc"
