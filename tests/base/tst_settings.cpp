// config.ini: first start, the two loads, the key table for the stored matrix size, the digest
// check, saving to both folders and the once-per-run failure report.
#include "base/atomic_file.h"
#include "base/settings.h"
#include "base/text_tables.h"
#include "common/recording_notifier.h"
#include "full_disk.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

// Forty characters is the length these tests treat as a good digest; 39 and 17 are the wrong ones.
// The two letters differ so that a mix-up of the user and admin keys would show in the saved text.
const QString UserDigest = QString(40, u'A');
const QString AdminDigest = QString(40, u'B');

// The paths lie inside root, and QTemporaryDir deletes that folder on destruction. A Settings
// built from them therefore has to be declared after its Folders, so that it is gone first.
struct Folders
{
    QTemporaryDir root;
    AppPaths paths;
    // programWritable sets only the flag in AppPaths. The folder on disk stays writable, so a test
    // can still place a shipped copy in it.
    Folders(bool programWritable = true)
    {
        QDir(root.path()).mkpath("program");
        QDir(root.path()).mkpath("data");
        paths.programFolder = root.filePath("program");
        paths.dataFolder = root.filePath("data");
        paths.programFolderWritable = programWritable;
    }
    QString data(const QString &name = "config.ini") const { return root.filePath("data/" + name); }
    QString program(const QString &name = "config.ini") const
    {
        return root.filePath("program/" + name);
    }
};

// WriteOnly empties an existing file first, and the destructor closes the file, so the content is
// on disk when this returns. A failed QVERIFY leaves only this helper, not the calling test.
void write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A missing file and an empty one both give empty bytes. There is no QIODevice::Text flag, so \r\n
// reaches the comparisons unchanged.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What fn writes to standard error.
QByteArray standardErrorOf(const std::function<void()> &fn)
{
    QTemporaryFile capture;
    if (!capture.open())
        return {};
    // Text already buffered belongs to the real standard error and must leave before descriptor 2
    // is redirected.
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(capture.handle(), 2);
    // A QVERIFY that fails inside fn returns from fn alone, so the descriptor is still restored
    // below.
    fn();
    // This flush comes before descriptor 2 is put back, or text still in the buffer would miss the
    // capture.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // The duplicated descriptor shares its file offset with the capture, so after fn has written
    // the position is at the end and readAll would find nothing.
    capture.seek(0);
    return capture.readAll();
}

// As an interrupted save long ago left it.
void makeOld(const QString &path)
{
    // ReadWrite keeps the content, where WriteOnly would cut the file to nothing. The file must be
    // open for setFileTime to work; twice the stale age puts it clearly past the limit.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-2 * StaleSaveFileAgeSeconds),
                             QFileDevice::FileModificationTime));
}

QStringList keysOf(const QByteArray &content)
{
    // Returns the keys in file order, duplicates included. fromUtf8 drops a leading byte order
    // mark, so the section line does start with '[' and is skipped. The key is what stands before
    // the first '=', so "Scene7=Scene 7" gives "Scene7".
    QStringList keys;
    for (const QString &line : QString::fromUtf8(content).split("\r\n", Qt::SkipEmptyParts)) {
        if (!line.startsWith('['))
            keys.append(line.section('=', 0, 0));
    }
    return keys;
}

// These lines carry no section header and end in a newline, so a test can put them anywhere in the
// body of [USER-DATA]. They end in a bare \n, which mixes line endings in files that otherwise use
// \r\n.
QByteArray validDigests()
{
    return "CryptInfo_User=" + UserDigest.toUtf8() + "\nCryptInfo_Admin=" + AdminDigest.toUtf8() +
           "\n";
}

} // namespace

// Qt Test runs each private slot as a test of its own, with init before and cleanup after it, once
// per row where a function of the same name ending in _data supplies rows.
class TstSettings : public QObject
{
    Q_OBJECT

private slots:
    // The filler is set by a free function and so is shared by the Settings objects of the whole
    // process. It gives the defaults digests of the right length, and cleanup takes it away again
    // so that it does not outlast the test.
    void init()
    {
        setDefaultDigestFiller([](Settings &s) {
            setBufferText(s.CryptInfo_User, UserDigest);
            setBufferText(s.CryptInfo_Admin, AdminDigest);
        });
    }
    void cleanup() { setDefaultDigestFiller({}); }

    // With no file in either folder the load returns false and loaded stays false, but that is a
    // normal first start, so no message may appear. The save then writes the defaults, byte for
    // byte the same in both folders.
    void firstStartIsSilentAndSavesTheFullSection()
    {
        Folders folders;
        RecordingNotifier recorder;
        Settings settings(folders.paths);
        QVERIFY(!settings.loadAtStartup());
        QVERIFY(!settings.loaded);
        QVERIFY(recorder.messages().isEmpty());

        QVERIFY(settings.save());
        QVERIFY(recorder.messages().isEmpty());
        const QByteArray content = read(folders.data());
        QVERIFY(content.startsWith("\xEF\xBB\xBF[USER-DATA]\r\n"));
        QCOMPARE(read(folders.program()), content);

        // QCOMPARE on lists checks the order too, so this is the exact sequence of the file: 25
        // fixed keys, then 16 outputs, 16 inputs and 30 scenes, 87 in all. A key added to the
        // table or moved within it must be changed here as well.
        QStringList expected{
            "g_iMatrix_M",         "g_iMatrix_N",       "g_iIndex_DataBit", "g_iIndex_Parity",
            "g_iIndex_StopBit",    "OSD_OH_SETTING",    "OSD_REPEAT_NUM",   "OSD_SHOW_YEAR",
            "OSD_SHOW_SECOND",     "OSD_SHOW_ID",       "OSD_ID",           "OSD_Mode",
            "OSD_Date_Foramt",     "OSD_Date_Line",     "OSD_Time_Foramt",  "OSD_Time_Line",
            "OSD_Update_Frequnce", "OSD_Save_Frequnce", "gbSyncTime",       "gi_LastOSDWidth",
            "OSD_Enable_Hidden",   "CryptInfo_User",    "CryptInfo_Admin",  "CurrentLanguage",
            "g_wcsCOMPort_Last"};
        for (int i = 1; i <= 16; ++i)
            expected.append(QString("Output%1").arg(i));
        for (int i = 1; i <= 16; ++i)
            expected.append(QString("Input%1").arg(i));
        for (int i = 1; i <= 30; ++i)
            expected.append(QString("Scene%1").arg(i));
        QCOMPARE(keysOf(content), expected);
        const QString text = QString::fromUtf8(content);
        QVERIFY(text.contains("\r\ng_iIndex_DataBit=4\r\n"));
        QVERIFY(text.contains("\r\nOSD_Update_Frequnce=10\r\n"));
        QVERIFY(text.contains("\r\nCryptInfo_User=" + UserDigest + "\r\n"));
        QVERIFY(text.contains("\r\nCryptInfo_Admin=" + AdminDigest + "\r\n"));
        // Default port names equal their keys, while default scene names have a blank before the
        // number.
        QVERIFY(text.contains("\r\nOutput3=Output3\r\n"));
        QVERIFY(text.contains("\r\nScene7=Scene 7\r\n"));
    }

    void storedMatrixSizeDecidesThePortKeys()
    {
        Folders folders;
        QByteArray names;
        // Ten names for a matrix of eight outputs: Output9 and Output10 have no place in the key
        // table and must be gone after the next save.
        for (int i = 1; i <= 10; ++i)
            names += QString("Output%1=cam %1\n").arg(i).toUtf8();
        write(folders.data(), "[USER-DATA]\n" + validDigests() +
                                  "g_iMatrix_M=8\ng_iMatrix_N=4\nInput2=desk\nScene3=Morning\n" +
                                  names);
        RecordingNotifier recorder;
        Settings settings(folders.paths);
        QVERIFY(settings.loadAtStartup());
        QVERIFY(recorder.messages().isEmpty());
        QCOMPARE(settings.g_iMatrix_M, 8);
        QCOMPARE(settings.outputNames.size(), std::size_t(8));
        // The name lists count from 0 and the keys from 1, so index 7 is Output8.
        QCOMPARE(bufferText(settings.outputNames[7]), QStringLiteral("cam 8"));
        QCOMPARE(bufferText(settings.inputNames[1]), QStringLiteral("desk"));
        QCOMPARE(bufferText(settings.sceneNames[2]), QStringLiteral("Morning"));

        QVERIFY(settings.save());
        const QStringList keys = keysOf(read(folders.data()));
        QVERIFY(keys.contains("Output8"));
        QVERIFY(!keys.contains("Output9"));
        QVERIFY(keys.contains("Input4"));
        QVERIFY(!keys.contains("Input5"));
        // 21 number and switch keys plus 4 text keys (two digests, language, COM port) make the 25
        // fixed ones; with 8 outputs, 4 inputs and 30 scenes that is 67.
        QCOMPARE(keys.size(), 21 + 4 + 8 + 4 + 30);

        // A rebuild for a new size keeps the scene names: they do not depend on the matrix.
        settings.g_iMatrix_M = 2;
        // The port names start again from their defaults: output 2 was "cam 2" and is "Output2"
        // afterwards. A caller that wants to keep port names has to put them back after the
        // rebuild.
        settings.rebuildPortNameKeys();
        QCOMPARE(bufferText(settings.sceneNames[2]), QStringLiteral("Morning"));
        QCOMPARE(bufferText(settings.outputNames[1]), QStringLiteral("Output2"));
    }

    void wrongLengthDigestIsNoDamage_data()
    {
        QTest::addColumn<QByteArray>("dataCopy");
        QTest::addColumn<QByteArray>("programCopy"); // empty: none
        QTest::addColumn<int>("outputs");
        QTest::addColumn<QString>("firstOutput");
        QTest::addColumn<int>("warnings"); // "Password file damaged!" at start-up
        // The user digest is good and only the admin digest is one character short, so a single
        // wrong digest is enough for the warning.
        const QByteArray shortAdmin =
            "[USER-DATA]\r\ng_iMatrix_M=4\r\nCryptInfo_User=" + UserDigest.toUtf8() +
            "\r\nCryptInfo_Admin=" + QByteArray(39, 'C') + "\r\nOutput1=Stage\r\n";
        // Here the matrix size comes after a port name, and there is no admin digest at all.
        const QByteArray shortUser = "[USER-DATA]\r\nCryptInfo_User=" + QByteArray(17, 'A') +
                                     "\r\nOutput1=Stage\r\ng_iMatrix_M=4\r\n";
        // The program folder's copy is consulted at each of the two loads, so the warning
        // shows twice while no copy has a good digest.
        QTest::newRow("the only copy") << shortAdmin << QByteArray() << 4 << "Stage" << 2;
        QTest::newRow("both copies") << shortAdmin << shortUser << 4 << "Stage" << 2;
        // The good program copy replaces the data copy as a whole: size 8 and "Projector" come
        // from it, and nothing of "Stage" or the 17-character digest remains.
        QTest::newRow("a good program copy") << shortUser
                                             << QByteArray("[USER-DATA]\r\ng_iMatrix_M=8\r\n" +
                                                           validDigests() + "Output1=Projector\r\n")
                                             << 8 << "Projector" << 0;
    }
    // The second start reads what the first one saved, so the expectations must hold for the
    // program's own output as well as for the prepared files. In the row with a good program copy,
    // that first save also replaces the data copy.
    void wrongLengthDigestIsNoDamage()
    {
        QFETCH(QByteArray, dataCopy);
        QFETCH(QByteArray, programCopy);
        QFETCH(int, outputs);
        QFETCH(QString, firstOutput);
        QFETCH(int, warnings);
        Folders folders;
        write(folders.data(), dataCopy);
        if (!programCopy.isEmpty())
            write(folders.program(), programCopy);
        const QString damaged = uiText("Hint_Passwd_config_file_error");
        // Every start alike: no copy is set aside, so nothing gets worse from one to the next.
        for (int start = 0; start < 2; ++start) {
            RecordingNotifier recorder;
            Settings settings(folders.paths);
            QVERIFY(settings.loadAtStartup());
            // QStringList(n, text) is a list of n equal texts, so 0 warnings means an empty list
            // and the comparison also rules out other messages.
            QCOMPARE(recorder.texts(), QStringList(warnings, damaged));
            if (warnings > 0)
                QCOMPARE(recorder.messages().first().caption, damaged);
            QVERIFY(settings.damagedCopies().isEmpty());
            QCOMPARE(settings.g_iMatrix_M, outputs);
            QCOMPARE(bufferText(settings.outputNames[0]), firstOutput);
            QVERIFY(settings.save());
            // The exact list shows that neither a damaged copy nor a temporary file of the save
            // stays behind.
            QCOMPARE(QDir(folders.root.filePath("data")).entryList(QDir::Files),
                     QStringList{"config.ini"});
        }
        // The digest goes back as it was read.
        const QByteArray saved = read(folders.data());
        // With no warnings the digests came from the good program copy, so the 39 characters are
        // not expected there.
        if (warnings > 0)
            QVERIFY(saved.contains("\r\nCryptInfo_Admin=" + QByteArray(39, 'C') + "\r\n"));
        QVERIFY(saved.contains("\r\nOutput1=" + firstOutput.toUtf8() + "\r\n"));
    }

    void fullDiskSaveKeepsBothCopies()
    {
        Folders folders;
        const QByteArray good = "[USER-DATA]\r\n" + validDigests() + "Output1=Projector\r\n";
        write(folders.data(), good);
        write(folders.program(), good);
        RecordingNotifier recorder;
        Settings settings(folders.paths);
        QVERIFY(settings.loadAtStartup());
        // The files store no matrix size, so the default of 16 applies and a second output exists
        // to be renamed.
        setBufferText(settings.outputNames[1], u"Wall left");
        {
            // The disk fills up partway through the file, in the middle of a key.
            FullDisk disk(1000);
            // The simulated shortage lasts as long as the FullDisk object, hence the block around
            // it. The save has to report failure and leave the old files as they were.
            QVERIFY(!settings.save());
        }
        QCOMPARE(read(folders.data()), good);
        QCOMPARE(read(folders.program()), good);
        // Two folders are to be written, yet the user sees the text only once.
        QCOMPARE(recorder.texts(), QStringList{uiText("Info_ConfigFile_SaveFail")});
        QCOMPARE(QDir(folders.root.filePath("data")).entryList(QDir::Files),
                 QStringList{"config.ini"});
        // With room again the change is saved.
        QVERIFY(settings.save());
        // The failed save did not undo the change in memory, so the name need not be set again.
        QVERIFY(read(folders.data()).contains("Output2=Wall left\r\n"));
    }

    void damagedCopyCostsNeitherTheOtherCopyNorPortNames_data()
    {
        QTest::addColumn<QByteArray>("damaged");
        // A file of zero bytes, not a missing one: the test below writes this row like the others.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text of another kind") << QByteArray("hello\r\nworld=1\r\n");
        // The length is given because the data holds zero bytes; without it the array would end at
        // the first of them. The 16 bytes are 8 up to the second \n, 3 zeros, \r and the 4
        // letters.
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1A\n\x00\x00\x00\rIHDR", 16);
        const QString text = "[USER-DATA]\r\nOutput1=Stage\r\n";
        // The text itself is a valid section, so only the encoding makes the file unreadable.
        // utf16() gives two bytes per unit in the machine's byte order, which matches the FF FE
        // mark on little-endian machines: 28 units make 56 bytes after the mark.
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE") +
                                       QByteArray(reinterpret_cast<const char *>(text.utf16()),
                                                  text.size() * 2);
    }
    void damagedCopyCostsNeitherTheOtherCopyNorPortNames()
    {
        QFETCH(QByteArray, damaged);
        Folders folders;
        write(folders.data(), damaged);
        write(folders.program(), "[USER-DATA]\r\ng_iMatrix_M=8\r\n" + validDigests() +
                                     "Output1=Projector\r\nInput8=Camera\r\n");
        RecordingNotifier recorder;
        Settings settings(folders.paths);
        QVERIFY(settings.loadAtStartup());
        QCOMPARE(settings.g_iMatrix_M, 8);
        QCOMPARE(bufferText(settings.outputNames[0]), QStringLiteral("Projector"));
        // The program copy gives no g_iMatrix_N, so the 16 default inputs remain and Input8 has a
        // place.
        QCOMPARE(bufferText(settings.inputNames[7]), QStringLiteral("Camera"));

        // Said once, with the name the damaged copy is kept under.
        const QString aside = settings.damagedCopies().value(folders.data());
        QVERIFY(aside.startsWith(folders.data() + ".damaged-"));
        QCOMPARE(recorder.count(), 1);
        QVERIFY(recorder.lastText().startsWith(uiText("Info_ConfigFile_ReadFail")));
        QVERIFY(recorder.lastText().contains(QDir::toNativeSeparators(aside)));

        QVERIFY(settings.save());
        QCOMPARE(read(aside), damaged);
        QVERIFY(read(folders.data()).contains("Output1=Projector\r\n"));
        QVERIFY(read(folders.program()).contains("Input8=Camera\r\n"));
        QVERIFY(settings.damagedCopies().isEmpty());
        QVERIFY(settings.save()); // kept aside once, not again
        // The two files are config.ini and the copy kept aside; the second save must not add a
        // third.
        QCOMPARE(QDir(folders.root.filePath("data")).entryList(QDir::Files).size(), 2);
    }

    // With no readable copy in either folder the load returns false and the defaults stand. The
    // save that follows would overwrite the user's only data, so the old bytes must be found
    // unchanged under the other name.
    void onlyCopyDamagedIsKeptAsideBeforeDefaultsReplaceIt()
    {
        Folders folders;
        const QString text = "[USER-DATA]\r\nOutput1=Stage\r\n";
        const QByteArray utf16 =
            QByteArray("\xFF\xFE") +
            QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        write(folders.data(), utf16);
        RecordingNotifier recorder;
        Settings settings(folders.paths);
        QVERIFY(!settings.loadAtStartup());
        const QString aside = settings.damagedCopies().value(folders.data());
        // Checked first because read() gives empty bytes for an empty path, which would hide the
        // real cause in the comparison below.
        QVERIFY(!aside.isEmpty());
        QVERIFY(settings.save());
        QCOMPARE(read(aside), utf16);
        QVERIFY(read(folders.data()).startsWith("\xEF\xBB\xBF[USER-DATA]\r\n"));
    }

    void interruptedSavesAreClearedAtStart()
    {
        Folders folders;
        write(folders.data(), "[USER-DATA]\r\n" + validDigests());
        write(folders.data("config.ini.saving-x7Yz01"), "[USER-DA");
        write(folders.program("config.ini.saving-Q1w2E3"), "");
        for (const QString &stale : {folders.data("config.ini.saving-x7Yz01"),
                                     folders.program("config.ini.saving-Q1w2E3")})
            makeOld(stale);
        write(folders.data("config.ini.damaged-20250314-091502"), "kept");
        Settings settings(folders.paths);
        QVERIFY(settings.loadAtStartup());
        // Sorting by name makes the order of the list certain. The braces stand in parentheses
        // because their commas would otherwise split the macro's arguments.
        QCOMPARE(QDir(folders.root.filePath("data")).entryList(QDir::Files, QDir::Name),
                 (QStringList{"config.ini", "config.ini.damaged-20250314-091502"}));
        // Loading alone writes no config.ini here; only a save would.
        QVERIFY(QDir(folders.root.filePath("program")).entryList(QDir::Files).isEmpty());
    }

    void oldFilesAndDamagedValuesStayReadable()
    {
        Folders folders;
        // Older files list the data-bit index twice; out-of-range sizes fall back to 16.
        write(folders.data(), "[USER-DATA]\r\ng_iMatrix_M=100000\r\ng_iMatrix_N=-1\r\n"
                              "g_iIndex_DataBit=3\r\ng_iIndex_Parity=2\r\ng_iIndex_StopBit=1\r\n"
                              "g_iIndex_DataBit=3\r\nOSD_OH_SETTING=1\r\n" +
                                  validDigests());
        Settings settings(folders.paths);
        QVERIFY(settings.loadAtStartup());
        // Both sizes are out of range, one too large and one negative, and each falls back on its
        // own to 16.
        QCOMPARE(settings.g_iMatrix_M, 16);
        QCOMPARE(settings.g_iMatrix_N, 16);
        QCOMPARE(settings.g_iIndex_DataBit, 3);
        // This key and OSD_OH_SETTING stand before and after the repeated line, so correct values
        // show that the repeat does not shift its neighbours.
        QCOMPARE(settings.g_iIndex_StopBit, 1);
        QCOMPARE(settings.OSD_OH_SETTING, 1);
        QCOMPARE(settings.outputNames.size(), std::size_t(16));
    }

    void saveFailureIsReportedOncePerCopy()
    {
        Folders folders;
        // This folder is never created, so the program copy cannot be written while the data copy
        // can. save() returns false although one of the two succeeded.
        folders.paths.programFolder = folders.root.filePath("missing-program-folder");
        RecordingNotifier recorder;
        Settings settings(folders.paths);
        settings.loadAtStartup();
        QVERIFY(!settings.save());
        // Every later failure is still told, on standard error.
        const QByteArray later = standardErrorOf([&] {
            QVERIFY(!settings.save());
            QVERIFY(!settings.storeSceneName(0, u"Evening"));
        });
        QCOMPARE(later.count(uiText("Info_ConfigFile_SaveFail").toUtf8()), 2);
        QCOMPARE(recorder.texts(), QStringList{uiText("Info_ConfigFile_SaveFail")});
        // The data copy was written each time.
        QVERIFY(read(folders.data()).contains("Scene1=Evening\r\n"));
    }

    void installedProgramWritesIntoTheDataFolder()
    {
        Folders folders(false);
        write(folders.program(), "[USER-DATA]\n" + validDigests() + "OSD_ID=5\n");
        Settings settings(folders.paths);
        settings.loadAtStartup();
        QCOMPARE(settings.OSD_ID, 5); // the shipped copy is still read
        int beforeSaveCalls = 0;
        // The callback runs before the file is written, so what it changes is part of the same
        // save: "Projector" set here is in the file below.
        settings.setBeforeSave([&](Settings &s) {
            ++beforeSaveCalls;
            setBufferText(s.outputNames[0], u"Projector");
        });
        // Scene 29 counted from 0 is Scene30, the last of the 30.
        QVERIFY(settings.storeSceneName(29, u"Last"));
        QCOMPARE(beforeSaveCalls, 1);
        // Without a writable program folder both configuration paths are the same file, and the
        // shipped copy stays untouched.
        QCOMPARE(settings.programConfigPath(), folders.data());
        const QByteArray saved = read(folders.data());
        QVERIFY(saved.contains("Output1=Projector\r\n"));
        QVERIFY(saved.contains("Scene30=Last\r\n"));
        QVERIFY(!read(folders.program()).contains("Projector"));
    }

    void readFailureIsRemembered_data()
    {
        QTest::addColumn<QByteArray>("dataCopy");
        QTest::addColumn<QByteArray>("programCopy");
        QTest::addColumn<bool>("failed");
        const QByteArray good = "[USER-DATA]\n" + validDigests();
        // The bytes FF and FE never occur in UTF-8. The section and both digests are good, so the
        // bad value alone makes the read fail.
        const QByteArray broken = "[USER-DATA]\nOutput1=\xFF\xFE\n" + validDigests();
        QTest::newRow("no file") << QByteArray() << QByteArray() << false;
        QTest::newRow("good data copy") << good << QByteArray() << false;
        // The failure is remembered even though the program copy supplies good settings.
        QTest::newRow("broken data copy, good program copy") << broken << good << true;
        QTest::newRow("broken program copy") << QByteArray() << broken << true;
    }
    void readFailureIsRemembered()
    {
        QFETCH(QByteArray, dataCopy);
        QFETCH(QByteArray, programCopy);
        QFETCH(bool, failed);
        Folders folders;
        RecordingNotifier recorder;
        // An empty array means that no file is created, which is not a read failure.
        if (!dataCopy.isEmpty())
            write(folders.data(), dataCopy);
        if (!programCopy.isEmpty())
            write(folders.program(), programCopy);
        Settings settings(folders.paths);
        settings.loadAtStartup();
        QCOMPARE(settings.readFailed(), failed);
    }
};

// The tests run with a QCoreApplication and need no display. The .moc file is included afterwards
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TstSettings)
#include "tst_settings.moc"
