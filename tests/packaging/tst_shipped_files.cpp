// The files the program ships and where an installed program finds them: the complete Chinese
// language file, reading from share/ with the data folder taking precedence, and the sentence on
// serial port access.
#include "base/language_files.h"
#include "base/platform.h"
#include "base/settings.h"
#include "base/text_tables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace {

const QString ChineseFile = QStringLiteral(QELVO_RESOURCES_DIR "/Language-中文.ini");

QByteArray contentOf(const QString &path)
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

// An installed program's folders: bin/ (not writable), share/qelvo-pc-tool/ and the data folder.
struct Installed
{
    QTemporaryDir root;
    AppPaths paths;
    Installed()
    {
        for (const char *folder : {"bin", "share", "data"})
            QDir(root.path()).mkpath(folder);
        paths.programFolder = root.filePath("bin");
        paths.sharedFolder = root.filePath("share");
        paths.dataFolder = root.filePath("data");
        paths.programFolderWritable = false;
    }
};

} // namespace

class TstShippedFiles : public QObject
{
    Q_OBJECT

private slots:
    void chineseFileIsCompleteInTheProgramsOwnFormat()
    {
        TextTables tables;
        QCOMPARE(tables.loadFile(ChineseFile), IniReadResult::Read);
        // Written back it is the same file byte for byte: every key of both tables in table order,
        // none missing (it would come back in English), none cut at the 259-character limit, the
        // byte order mark and the CR LF line ends.
        QTemporaryDir dir;
        const QString rewritten = dir.filePath("Language-rewritten.ini");
        QVERIFY(tables.writeFile(rewritten));
        const QByteArray shipped = contentOf(ChineseFile);
        QCOMPARE(contentOf(rewritten), shipped);

        QCOMPARE(tables.text(u"String_SettingSignal"), QStringLiteral("信号设置"));
        // The duplicate short keys get their own texts, in file order.
        QCOMPARE(tables.text(u"NAMESPACE_MATRIX::String_Temperature"), QStringLiteral("温度"));
        QCOMPARE(tables.text(u"NAMESPACE_PQ::String_Temperature"), QStringLiteral("色温"));
    }

    void installedProgramReadsShareAfterWhatItWrote_data()
    {
        QTest::addColumn<bool>("inShare");
        QTest::addColumn<bool>("inData");
        QTest::addColumn<QString>("expectedFolder");
        QTest::newRow("shipped only") << true << false << "share";
        QTest::newRow("written copy wins") << true << true << "data";
        QTest::newRow("nowhere: the write path") << false << false << "data";
    }

    void installedProgramReadsShareAfterWhatItWrote()
    {
        QFETCH(bool, inShare);
        QFETCH(bool, inData);
        QFETCH(QString, expectedFolder);
        Installed installed;
        if (inShare)
            write(installed.root.filePath("share/accounts.ini"), "shipped");
        if (inData)
            write(installed.root.filePath("data/accounts.ini"), "written");
        QCOMPARE(installed.paths.programFileForReading("accounts.ini"),
                 installed.root.filePath(expectedFolder + "/accounts.ini"));
        QCOMPARE(installed.paths.programFileForWriting("config.ini"),
                 installed.root.filePath("data/config.ini"));

        // A program run from where it was built keeps reading and writing beside itself.
        AppPaths built = installed.paths;
        built.programFolderWritable = true;
        built.sharedFolder.clear();
        QCOMPARE(built.programFileForReading("accounts.ini"),
                 installed.root.filePath("bin/accounts.ini"));
    }

    void installedProgramOffersAndChoosesShippedLanguages()
    {
        Installed installed;
        QFile::copy(ChineseFile, installed.root.filePath("share/Language-中文.ini"));
        write(installed.root.filePath("share/Language-English.ini"), "[SettingPage]\n");
        write(installed.root.filePath("data/Language-English.ini"), "[SettingPage]\n");
        write(installed.root.filePath("data/Language-Deutsch.ini"), "[SettingPage]\n");
        Settings settings(installed.paths);
        TextTables tables;
        LanguageFiles languages(settings, tables);
        setBufferText(settings.CurrentLanguage, u"中文");
        int current = -1;
        QStringList names = languages.listLanguages(&current);
        names.sort();
        QCOMPARE(names, QStringList({"Deutsch", "English", "中文"}));
        QCOMPARE(languages.chooseAtStartup(), QStringLiteral("中文"));
        QCOMPARE(tables.text(u"Button_Connect"), QStringLiteral("连接"));
        // Nothing was written: the chosen file was found in share/.
        QVERIFY(!QFile::exists(installed.root.filePath("data/Language-中文.ini")));
    }

    void serialAccessHint()
    {
        QTemporaryDir dir;
        const QString port = dir.filePath("ttyUSB0");
        write(port, "");
        // A port the user may open (it is busy, then) and a missing one get no hint.
        QCOMPARE(Platform::serialAccessHint(port), QString());
        QCOMPARE(Platform::serialAccessHint(dir.filePath("missing")), QString());
        if (::geteuid() == 0)
            QSKIP("root may open every device file");
        QVERIFY(QFile::setPermissions(port, QFileDevice::ReadGroup | QFileDevice::WriteGroup));
        const QString hint = Platform::serialAccessHint(port);
        QVERIFY2(hint.contains("usermod -aG "), qPrintable(hint));
    }
};

QTEST_GUILESS_MAIN(TstShippedFiles)
#include "tst_shipped_files.moc"
