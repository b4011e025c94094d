// The text tables and language files: built-in texts, key forms, the start-up choice, listing and
// switching, and reads from other threads during a switch.
#include "base/language_files.h"
#include "base/text_tables.h"
#include "common/recording_notifier.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>

namespace {

// The bytes go out exactly as given, so a test decides itself about line endings, encoding and
// even invalid UTF-8.
void write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The order of the members matters: languages is built from settings and tables, so both must come
// before it and outlive it, and dir comes first so that the folder is deleted last.
struct Setup
{
    QTemporaryDir dir;
    Settings settings;
    TextTables tables;
    LanguageFiles languages{settings, tables};
    Setup()
    {
        AppPaths paths;
        paths.programFolder = dir.filePath("program");
        paths.dataFolder = dir.filePath("data");
        QDir().mkpath(paths.programFolder);
        QDir().mkpath(paths.dataFolder);
        // The paths are set after languages has been built, so the language files are found
        // through settings at the time of a call.
        settings.setPaths(paths);
    }
    QString program(const QString &name) const { return dir.filePath("program/" + name); }
};

// The texts of the sections [Matrix-Ctrl] and [SettingPage], in table order.
constexpr std::size_t MatrixCtrlTexts = 411;
// The two counts add up to 553 entries. Because the sections follow each other in one table, 411
// is also the index of the first [SettingPage] entry. A new text needs the count of its section
// raised.
constexpr std::size_t SettingPageTexts = 142;

} // namespace

// Tests that change texts do so on tables of their own, through Setup or a local TextTables, so no
// test depends on the language another one loaded.
class TstTextTables : public QObject
{
    Q_OBJECT

private slots:
    void tablesHoldEveryKeyWithItsBuiltInText()
    {
        TextTables tables;
        QCOMPARE(tables.entries().size(), MatrixCtrlTexts + SettingPageTexts);
        for (const TextEntry &entry : tables.entries()) {
            // The short key is the full key without its namespace, as in
            // "NAMESPACE_SETTING_UART::String_BaudRate" and "String_BaudRate". Language files use
            // the short form, so a "::" left in it would never match there.
            QVERIFY2(!entry.shortKey.contains("::"), qPrintable(entry.key));
            QVERIFY2(bufferText(entry.text).size() > 0, qPrintable(entry.key));
            QCOMPARE(bufferText(entry.text), QString::fromUtf16(entry.englishDefault));
        }
        // First entry, first of the second section and last entry together pin the table order, on
        // which the filling of duplicate keys depends.
        QCOMPARE(tables.entries().front().key, QStringLiteral("Error_AllocMemory"));
        QCOMPARE(tables.entries()[MatrixCtrlTexts].key,
                 QStringLiteral("NAMESPACE_SETTING_UART::String_BaudRate"));
        QCOMPARE(tables.entries().back().key, QStringLiteral("String_TVWALL_SCENE_NAME"));
    }

    void lookupByProgramKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("app name") << "String_AppName"
                                  << "Qelvo-PC-Tool-V5.0.00";
        QTest::newRow("main page") << "String_MatrixSwitch"
                                   << "Varnel Pro";
        // The two blanks at the end belong to the text and must not be trimmed.
        QTest::newRow("trailing blanks") << "String_PictureQuality_And_Position"
                                         << "FineTune:PQ&Position  ";
        QTest::newRow("transparent") << "String_Transparent"
                                     << "Transparent ";
        QTest::newRow("symbol") << "NAMESPACE_MATRIX::String_GetRx_Temperature_Symbol"
                                << "℃";
        // This key and the next differ by a single underscore but mean opposite texts, so keys
        // have to be compared in full.
        QTest::newRow("vol minus") << "NAMESPACE_MATRIX::Button_Cec_Vol_"
                                   << "Vol-";
        QTest::newRow("vol plus") << "NAMESPACE_MATRIX::Button_Cec_Vol__"
                                  << "Vol+";
        QTest::newRow("timeout") << "Hint_DeviceResponseTimeout"
                                 << "device response timeout";
        QTest::newRow("network") << "Info_Timeout_Network"
                                 << "Network timeout!";
        QTest::newRow("without namespace") << "Button_Cec_Vol__"
                                           << "Vol+";
        QTest::newRow("quotes kept") << "NAMESPACE_TVWALL::Notification_ScrollMouse"
                                     << "Hint: you can use \"Ctrl+ Mouse Wheel\"to adjust the size "
                                        "of TV Wall";
        // The text equals its key here, so the result looks like that of an unknown key although
        // the entry exists.
        QTest::newRow("debug is its key") << "String_Debug"
                                          << "String_Debug";
        // An unknown key comes back unchanged, namespace included, instead of an empty text.
        QTest::newRow("unknown") << "NAMESPACE_X::Nothing"
                                 << "NAMESPACE_X::Nothing";
    }
    void lookupByProgramKey()
    {
        QFETCH(QString, key);
        // QTEST compares the result with the "text" column of the current row. No TextTables is
        // set up here, so the built-in texts are expected.
        QTEST(uiText(key.toStdString()), "text");
    }

    // Several entries share a short key, such as String_Temperature in NAMESPACE_MATRIX and
    // NAMESPACE_PQ. A file has only the short form, so the order of its lines decides which entry
    // each one fills.
    void duplicateShortKeysFillInFileOrder()
    {
        // A file in table order whose every value names its entry's full key.
        Setup s;
        QByteArray content = "[Matrix-Ctrl]\r\nSystemLocationID=3\r\n";
        for (std::size_t i = 0; i < s.tables.entries().size(); ++i) {
            // The second header goes in front of entry 411, the first one of [SettingPage].
            if (i == MatrixCtrlTexts)
                content += "\r\n[SettingPage]\r\n";
            const TextEntry &entry = s.tables.entries()[i];
            content += (entry.shortKey + "=" + entry.key + "\r\n").toUtf8();
        }
        write(s.program("Language-Keys.ini"), content);
        QCOMPARE(s.tables.loadFile(s.program("Language-Keys.ini")), IniReadResult::Read);
        // Since each value is its entry's full key, two duplicates filled the wrong way round
        // would show here by name.
        for (const TextEntry &entry : s.tables.entries())
            QCOMPARE(bufferText(entry.text), entry.key);
        // SystemLocationID stands among the texts in the file but is no table entry; it is read
        // into a number of its own.
        QCOMPARE(s.tables.systemLocationId(), 3);
        QCOMPARE(s.tables.text(u"NAMESPACE_PQ::String_Temperature"),
                 QStringLiteral("NAMESPACE_PQ::String_Temperature"));
        // Without a namespace the first entry with that short key answers, which is the one in
        // NAMESPACE_MATRIX.
        QCOMPARE(s.tables.text(u"String_Temperature"),
                 QStringLiteral("NAMESPACE_MATRIX::String_Temperature"));

        // Out of table order, a lone duplicate key goes to the first entry.
        TextTables other;
        write(s.program("Language-One.ini"), "[Matrix-Ctrl]\nString_Temperature=T\n");
        QCOMPARE(other.loadFile(s.program("Language-One.ini")), IniReadResult::Read);
        QCOMPARE(other.text(u"NAMESPACE_MATRIX::String_Temperature"), QStringLiteral("T"));
        // The single line was used up by the first entry, so the second keeps its built-in text.
        QCOMPARE(other.text(u"NAMESPACE_PQ::String_Temperature"), QStringLiteral("Temperature"));
    }

    void firstStartWritesTheEnglishFile_data()
    {
        QTest::addColumn<bool>("later");
        QTest::newRow("at once") << false;
        QTest::newRow("when the program is ready") << true;
    }
    // Now writes the English file during the choice, Later leaves it to
    // writePendingDefaultLanguage. The texts and the stored language are in place at once in both
    // cases.
    void firstStartWritesTheEnglishFile()
    {
        QFETCH(bool, later);
        Setup s;
        RecordingNotifier recorder;
        QCOMPARE(s.languages.chooseAtStartup(later ? LanguageFiles::DefaultFile::Later
                                                   : LanguageFiles::DefaultFile::Now),
                 QStringLiteral("English"));
        QCOMPARE(bufferText(s.settings.CurrentLanguage), QStringLiteral("English"));
        QCOMPARE(s.tables.text(u"String_Success"), QStringLiteral("success"));
        QVERIFY(recorder.messages().isEmpty());
        QCOMPARE(QFile::exists(s.program("Language-English.ini")), !later);
        // Called in both rows; where the file was already written, the checks below must still
        // hold.
        s.languages.writePendingDefaultLanguage();

        QFile file(s.program("Language-English.ini"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF[Matrix-Ctrl]\r\nSystemLocationID=0\r\n"));
        const QString content = QString::fromUtf8(bytes);
        QVERIFY(content.contains(
            QStringLiteral("\r\n\r\n[SettingPage]\r\nString_BaudRate=Baud Rate\r\n")));
        for (const TextEntry &entry : s.tables.entries()) {
            // The line break in front ties the match to the start of a line, so a key that is only
            // the end of a longer one does not count.
            QVERIFY2(
                content.contains("\r\n" + entry.shortKey + "=" + bufferText(entry.text) + "\r\n"),
                qPrintable(entry.key));
        }
        // The file the program writes reads back into a fresh table unchanged.
        TextTables fresh;
        QCOMPARE(fresh.loadFile(file.fileName()), IniReadResult::Read);
        QCOMPARE(fresh.text(u"NAMESPACE_PQ::String_Temperature"), QStringLiteral("Temperature"));
    }

    // A stored name with a matching file wins, and then no English file is written. The setting
    // holds the bare name, without "Language-" and ".ini".
    void startupPrefersTheStoredLanguage()
    {
        Setup s;
        write(s.program("Language-Deutsch.ini"), "[SettingPage]\nString_Success=erfolgreich\n");
        setBufferText(s.settings.CurrentLanguage, u"Deutsch");
        QCOMPARE(s.languages.chooseAtStartup(), QStringLiteral("Deutsch"));
        QCOMPARE(s.tables.text(u"String_Success"), QStringLiteral("erfolgreich"));
        QVERIFY(!QFile::exists(s.program("Language-English.ini")));
    }

    void oneKeyFileChangesExactlyThatText()
    {
        Setup s;
        // The key is matched without regard to case and without the blank before '=', but the
        // blank after '=' is part of the value, which is why " ok" is expected below.
        write(s.program("Language-Mini.ini"), "[SettingPage]\nstring_success = ok\n");
        QSignalSpy changed(&s.tables, &TextTables::languageChanged);
        QCOMPARE(s.languages.switchLanguage("Mini"), LanguageSwitched);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(bufferText(s.settings.CurrentLanguage), QStringLiteral("Mini"));
        for (const TextEntry &entry : s.tables.entries()) {
            const QString expected = entry.shortKey == "String_Success"
                                         ? QStringLiteral(" ok")
                                         : QString::fromUtf16(entry.englishDefault);
            QCOMPARE(bufferText(entry.text), expected);
        }
        // Choosing the current language again, or one without a file, gives its own result, sends
        // no signal and leaves the stored name alone.
        QCOMPARE(s.languages.switchLanguage("Mini"), LanguageUnchanged);
        QCOMPARE(s.languages.switchLanguage("Missing"), LanguageSwitchFailed);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(bufferText(s.settings.CurrentLanguage), QStringLiteral("Mini"));
    }

    // The bytes C0 AF are not valid UTF-8, and reading stops there: the line before them counts,
    // while String_Other after them keeps its built-in "Other" instead of "x".
    void brokenLanguageFileKeepsWhatWasRead()
    {
        Setup s;
        write(s.program("Language-Bad.ini"),
              "[SettingPage]\nString_Success=fine\nString_Failed=\xC0\xAF\nString_Other=x\n");
        RecordingNotifier recorder;
        QCOMPARE(s.languages.switchLanguage("Bad"), LanguageSwitchFailed);
        QCOMPARE(recorder.texts(), QStringList{s.tables.text(u"Info_ConfigFile_ReadFail")});
        QCOMPARE(s.tables.text(u"String_Success"), QStringLiteral("fine"));
        QCOMPARE(s.tables.text(u"String_Other"), QStringLiteral("Other"));
    }

    void listsLanguageFiles()
    {
        Setup s;
        // Only names that start with "Language-" and end in ".ini" count, so the .bak file and
        // Other.ini drop out. "Test.old" keeps its inner dot, as only the last ending is removed.
        for (const char *name : {"Language-English.ini", "Language-Test.old.ini",
                                 "Language-Test.ini.bak", "Language-中文.ini", "Other.ini"})
            write(s.program(QString::fromUtf8(name)), "");
        // A folder with a fitting name must not be listed as a language.
        QDir().mkpath(s.program("Language-Folder.ini"));
        setBufferText(s.settings.CurrentLanguage, u"中文");
        // -2 is neither an index nor the -1 for "not in the list", so a call that failed to set
        // the value would be noticed.
        int current = -2;
        const QStringList names = s.languages.listLanguages(&current);
        QCOMPARE(names, (QStringList{"English", "Test.old", "中文"}));
        QCOMPARE(current, 2);
        setBufferText(s.settings.CurrentLanguage, u"Klingon");
        s.languages.listLanguages(&current);
        QCOMPARE(current, -1);
    }

    void relistWithoutAnyFileKeepsTheShownList()
    {
        Setup s;
        write(s.program("Language-English.ini"), "");
        write(s.program("Language-Deutsch.ini"), "");
        setBufferText(s.settings.CurrentLanguage, u"English");
        // The old content has to be replaced, not added to. The new list is sorted, so English
        // gets index 1 although its file was created first.
        QStringList shown{"stale"};
        int current = -1;
        QVERIFY(s.languages.relistLanguages(shown, current));
        QCOMPARE(shown, (QStringList{"Deutsch", "English"}));
        QCOMPARE(current, 1);

        QFile::remove(s.program("Language-English.ini"));
        QFile::remove(s.program("Language-Deutsch.ini"));
        // With no file left the call returns false and changes neither argument, so the list on
        // display and its selection stay usable.
        QVERIFY(!s.languages.relistLanguages(shown, current));
        QCOMPARE(shown, (QStringList{"Deutsch", "English"}));
        QCOMPARE(current, 1);
    }

    // A reader must get the whole old text or the whole new one. The two texts have the same
    // length and differ in each of their 16 letters, so any mixture matches neither.
    void readersOnOtherThreadsDuringSwitches()
    {
        Setup s;
        write(s.program("Language-A.ini"), "[SettingPage]\nString_Success=AAAAAAAAAAAAAAAA\n");
        write(s.program("Language-B.ini"), "[SettingPage]\nString_Success=BBBBBBBBBBBBBBBB\n");
        std::atomic<bool> done{false};
        std::atomic<int> torn{0};
        QThread *reader = QThread::create([&] {
            while (!done.load()) {
                const QString text = s.tables.text(u"String_Success");
                // "success" is allowed because the reader may run before the first load has
                // finished.
                if (text != "success" && text != QString(16, u'A') && text != QString(16, u'B'))
                    ++torn;
            }
        });
        reader->start();
        for (int i = 0; i < 200; ++i)
            s.tables.loadFile(s.program(i % 2 ? "Language-A.ini" : "Language-B.ini"));
        // The flag must be set before the wait, or the reader's loop would never end. The thread
        // has to be finished before it is deleted, and it uses local variables by reference, so
        // the test may not return earlier.
        done = true;
        reader->wait();
        delete reader;
        QCOMPARE(torn.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TstTextTables)
#include "tst_text_tables.moc"
