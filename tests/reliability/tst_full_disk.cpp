// A full disk during a save, on a small tmpfs of our own: the old file stays byte for byte and a
// save that the user started says it failed.
#include "base/settings.h"
#include "base/text_tables.h"
#include "common/recording_notifier.h"
#include "common/recording_sender.h"
#include "device/board_states.h"
#include "device/device_state.h"
#include "edid/edid_file.h"
#include "osd/osd_model.h"
#include "wall/scene_file.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Each data row saves version 1 of a file on the mounted file system, uses up the remaining space,
// saves version 2 to the same path and compares the bytes with those read before. save() picks the
// writer that belongs to a Saved value and returns the path, so one test body serves every kind.
// The mount from initTestCase is shared by the rows, so each row works in a folder named after its
// tag and gives the space back before its checks.
enum class Saved { Settings, SceneFile, EdidFile, FlashData, OsdConfig };

// A file that cannot be opened gives the same empty array as an empty one, so the test first
// requires the old content to be non-empty; otherwise two failed reads would compare as equal.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Takes what is left of the file system, so that the next write fails for want of space. True
// when not a byte is left.
bool fillUp(const QString &folder)
{
    const QByteArray path = QFile::encodeName(QDir(folder).filePath("filler"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'x');
    // Blocks of 4096, 2048, 1024 and so on down to 1 byte are written, each size until a write
    // fails or comes up short, so a rest smaller than one block is used up too.
    for (qsizetype size = block.size(); size > 0; size /= 2) {
        while (::write(fd, block.constData(), size_t(size)) == ssize_t(size)) {
        }
    }
    ::close(fd);
    struct statvfs space
    {
    };
    // The loop ends on any write error, so the free block count is asked for separately to show
    // that space really ran out.
    return ::statvfs(QFile::encodeName(folder).constData(), &space) == 0 && space.f_bavail == 0;
}

// Saves version 1 or 2 of one kind of file into the folder; returns where it lives.
QString save(Saved what, const QString &folder, int version, bool *ok)
{
    AppPaths paths;
    paths.programFolder = folder;
    paths.dataFolder = QDir(folder).filePath("data");
    // Version 1 creates this folder while there is room; for version 2 it already exists, so the
    // full disk does not stop this step.
    QDir().mkpath(paths.dataFolder);
    switch (what) {
    case Saved::Settings: {
        Settings settings(paths);
        settings.rebuildPortNameKeys();
        setBufferText(settings.outputNames[0], version == 1 ? u"Stage left" : u"Changed");
        *ok = settings.save();
        return settings.dataConfigPath();
    }
    case Saved::SceneFile: {
        const SceneStore store(paths);
        SceneHeader header;
        header.rows = 2;
        header.columns = version + 1;
        std::vector<WallScreen> screens(4);
        for (int i = 0; i < 4; ++i)
            screens[size_t(i)].index = i * version;
        *ok = store.save(3, header, screens);
        return store.writePath();
    }
    case Saved::EdidFile: {
        EdidBuffer buffer{};
        buffer.fill(uint8_t(version));
        const QString path = QDir(folder).filePath("monitor.bin");
        // The failure text comes back through this object and is passed on below, because the test
        // looks for it in the notifier.
        UserMessage failure;
        *ok = EdidFile::save(path, buffer, &failure);
        if (!failure.isEmpty())
            userNotifier().notify(failure.severity, failure.caption, failure.text);
        return path;
    }
    case Saved::FlashData:
    case Saved::OsdConfig: {
        // The model is built from the three objects above it, so they are declared first and
        // outlive it.
        RecordingSender sender;
        DeviceState device;
        BoardStates boards{device, sender};
        boards.resize(16, 16);
        OsdModel model{device, boards, sender};
        // What the model tells reaches the test's notifier, as the desktop shows it.
        QObject::connect(&model, &OsdModel::messageRaised, &model,
                         [](Severity severity, const QString &caption, const QString &text) {
                             userNotifier().notify(severity, caption, text);
                         });
        const bool glyphs = what == Saved::FlashData;
        const QString path = QDir(folder).filePath(glyphs ? "font.txt" : "stage.osd");
        if (glyphs) {
            model.restoreGlyphs(version == 2); // the second version has every glyph cleared
            *ok = model.exportGlyphs(path);
        } else {
            model.setText(QStringLiteral("Version %1").arg(version));
            *ok = model.exportConfig(path);
        }
        return path;
    }
    }
    return {};
}

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_mount = m_dir.filePath("small");
        QDir().mkpath(m_mount);
        QProcess mount;
        mount.start("mount", {"-t", "tmpfs", "-o", "size=2m", "tmpfs", m_mount});
        // A mount that does not finish within 10 seconds, crashes or returns non-zero skips the
        // whole test class, since a skip in initTestCase keeps the rows from running.
        if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit ||
            mount.exitCode() != 0)
            QSKIP("a tmpfs cannot be mounted here (needs root)");
        m_mounted = true;
    }
    void cleanupTestCase()
    {
        // This also runs after a skip, hence the flag. The unmount has to come before m_dir is
        // destroyed, as a folder in use as a mount point cannot be removed.
        if (m_mounted)
            QProcess::execute("umount", {m_mount});
    }

    void oldFileStays_data()
    {
        QTest::addColumn<Saved>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("config.ini") << Saved::Settings << uiText("Info_ConfigFile_SaveFail");
        // The empty message turns off the notifier check for this row; the false result and the
        // unchanged bytes are still required.
        QTest::newRow("scene file") << Saved::SceneFile << QString();
        QTest::newRow("EDID .bin") << Saved::EdidFile << uiText("Info_EDID_SaveFailed");
        QTest::newRow("flash data .txt") << Saved::FlashData << uiText("Info_ConfigFile_SaveFail");
        QTest::newRow("OSD config .osd") << Saved::OsdConfig << uiText("Info_ConfigFile_SaveFail");
    }
    void oldFileStays()
    {
        QFETCH(Saved, what);
        QFETCH(QString, message);
        const QString folder = QDir(m_mount).filePath(QTest::currentDataTag());
        QVERIFY(QDir().mkpath(folder));
        RecordingNotifier notifier;
        bool ok = false;
        const QString path = save(what, folder, 1, &ok);
        QVERIFY2(ok, qPrintable(notifier.texts().join('\n')));
        const QByteArray before = contentOf(path);
        QVERIFY(!before.isEmpty());

        QVERIFY(fillUp(m_mount));
        save(what, folder, 2, &ok);
        // The filler goes before the checks because a failed check leaves the function at once,
        // and the next row needs room for its first save.
        QFile::remove(QDir(m_mount).filePath("filler"));
        QVERIFY2(!ok, "a save on a full disk reported success");
        QCOMPARE(contentOf(path), before);
        if (!message.isEmpty())
            QVERIFY2(notifier.texts().contains(message), qPrintable(notifier.texts().join('\n')));
        // Nothing half written is left beside it.
        const QStringList left = QDir(QFileInfo(path).path()).entryList(QDir::Files);
        // Only files are listed, so the data folder that save() creates beside monitor.bin or
        // font.txt does not count as a leftover.
        QCOMPARE(left, QStringList{QFileInfo(path).fileName()});
    }

private:
    QTemporaryDir m_dir;
    QString m_mount;
    bool m_mounted = false;
};

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_full_disk.moc"
