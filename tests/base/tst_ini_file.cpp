// The INI reader and writer: matching rules, read hints, cut lines, damaged input and the writer.
#include "base/config_file_messages.h"
#include "base/ini_file.h"
#include "base/text_tables.h"
#include "common/recording_notifier.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Feeds INI text to the reader and checks what arrives in plain variables. The fixture's sections
// hold pointers to its own members, so a read stores straight into them and the tests compare the
// members afterwards; a copied fixture would still point into the original. The writer takes the
// same sections the other way round, which lets one test send its output back through the reader.
// Failures come back as results, and a message appears only when the caller passes the result
// through a reporting function.
struct Fixture
{
    // -1 marks a number the reader has not touched. It has to differ from 0, which is stored for a
    // value without digits.
    std::int32_t id = -1;
    std::int32_t mode = -1;
    TextBuffer name{};
    TextBuffer other{};
    TextBuffer first{};
    TextBuffer second{};
    IniSection section;
    IniSection extra;
    std::int32_t extraValue = -1;

    Fixture()
    {
        section.header = "[USER-DATA]";
        section.integerKeys = {{&id, "OSD_ID"}, {&mode, "OSD_Mode"}};
        // Two entries share the key "Dup" on purpose; the order in this list decides which buffer
        // takes the first such line and which the second.
        section.textKeys = {{&name, "Name"}, {&other, "Other"}, {&first, "Dup"}, {&second, "Dup"}};
        extra.header = "[EXTRA]";
        extra.integerKeys = {{&extraValue, "Value"}};
    }
    IniReadResult read(QByteArrayView data)
    {
        // Both sections take part in every read, so a known header can switch between them. A
        // header that is in neither leaves the current one in force.
        IniSection *const sections[] = {&section, &extra};
        return readIniData(data, sections);
    }
};

} // namespace

class TstIniFile : public QObject
{
    Q_OBJECT

private slots:
    void readsLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");

        QTest::newRow("bom crlf") << QByteArray(
                                         "\xEF\xBB\xBF[USER-DATA]\r\nOSD_ID=5\r\nName=abc\r\n")
                                  << 5 << "abc";
        QTest::newRow("no bom lf") << QByteArray("[USER-DATA]\nOSD_ID=5\nName=abc\n") << 5 << "abc";
        QTest::newRow("cr only") << QByteArray("[USER-DATA]\rOSD_ID=5\rName=abc\r") << 5 << "abc";
        QTest::newRow("no final break") << QByteArray("[USER-DATA]\nName=abc") << -1 << "abc";
        QTest::newRow("any case") << QByteArray("[user-data]\nosd_id=7\nNAME=x\n") << 7 << "x";
        QTest::newRow("header with tail") << QByteArray("[USER-DATA] old\nOSD_ID=1\n") << 1 << "";
        // Number parsing stops at the first character that is not a digit, as atoi does, so
        // "12abc" gives 12 and is no error.
        QTest::newRow("c-style integer") << QByteArray("[USER-DATA]\nOSD_ID=12abc\n") << 12 << "";
        QTest::newRow("sign and blanks") << QByteArray("[USER-DATA]\nOSD_ID =  -42\n") << -42 << "";
        QTest::newRow("no digits") << QByteArray("[USER-DATA]\nOSD_ID=abc\n") << 0 << "";
        // 99999999999 doesn't fit in 32 bits and is held at the largest value, 2147483647, instead
        // of wrapping round.
        QTest::newRow("saturates")
            << QByteArray("[USER-DATA]\nOSD_ID=99999999999\n") << 2147483647 << "";
        // Blanks before the equals sign belong to neither key nor value, but a blank after it is
        // part of a text value. Numbers skip it, as the "sign and blanks" row shows.
        QTest::newRow("blank before equals keeps leading blank")
            << QByteArray("[USER-DATA]\nName = ok\n") << -1 << " ok";
        QTest::newRow("tab separator") << QByteArray("[USER-DATA]\nName\t=v\n") << -1 << "v";
        QTest::newRow("value keeps further equals")
            << QByteArray("[USER-DATA]\nName=a=b\n") << -1 << "a=b";
        QTest::newRow("longer key does not match")
            << QByteArray("[USER-DATA]\nOSD_IDX=3\nNamed=q\n") << -1 << "";
        QTest::newRow("key without equals ignored")
            << QByteArray("[USER-DATA]\nOSD_ID 3\n") << -1 << "";
        // A key that comes before the first known header has no section to go to and is dropped.
        QTest::newRow("no section yet") << QByteArray("OSD_ID=3\n[USER-DATA]\n") << -1 << "";
        QTest::newRow("unknown section keeps current")
            << QByteArray("[USER-DATA]\n[NOPE]\nOSD_ID=9\n") << 9 << "";
        // Unlike an unknown header, the known [EXTRA] does switch sections. It has no OSD_ID key,
        // so the 9 is stored nowhere.
        QTest::newRow("other section")
            << QByteArray("[USER-DATA]\n[EXTRA]\nOSD_ID=9\n") << -1 << "";
        QTest::newRow("utf-8 text") << QByteArray("[USER-DATA]\nName=中文℃\n") << -1 << "中文℃";
        QTest::newRow("zero byte ends the line")
            << QByteArray("[USER-DATA]\nName=ab\0cd\n", 20) << -1 << "ab";
    }
    void readsLines()
    {
        QFETCH(QByteArray, content);
        Fixture f;
        QCOMPARE(f.read(content), IniReadResult::Read);
        // QTEST compares with the data column of that name. The cast gives the value the column's
        // type, int.
        QTEST(int(f.id), "id");
        QTEST(bufferText(f.name), "name");
    }

    void cutsLongLines()
    {
        Fixture f;
        const QByteArray value(300, 'v');
        // The piece after the cut starts with text that looks like a key; it is a separate line.
        const QByteArray content = "[USER-DATA]\nName=" + value + "\nOther=o\n";
        QCOMPARE(f.read(content), IniReadResult::Read);
        // A line holds at most 259 characters and "Name=" takes 5 of them, which leaves 254 for
        // the value. The other 46 letters contain no equals sign and set nothing, and reading goes
        // on with "Other".
        QCOMPARE(bufferText(f.name), QString(259 - 5, u'v'));
        QCOMPARE(bufferText(f.other), QStringLiteral("o"));

        Fixture g;
        // "Name=" and 254 letters fill the 259 characters exactly, so "OSD_ID=7" begins right at
        // the cut. The id must stay -1: text pushed past the cut is not taken as a key.
        const QByteArray cut = "[USER-DATA]\nName=" + QByteArray(254, 'x') + "OSD_ID=7\n";
        QCOMPARE(g.read(cut), IniReadResult::Read);
        QCOMPARE(g.id, -1);
        QCOMPARE(bufferText(g.name).size(), 254);
    }

    void duplicateKeysFillInFileOrderOnEveryRead()
    {
        // One fixture serves both reads, so that anything the sections remember from the first
        // read is still there for the second.
        Fixture f;
        const QByteArray file = "[USER-DATA]\nName=n\nOther=o\nDup=one\nDup=two\n";
        QCOMPARE(f.read(file), IniReadResult::Read);
        QCOMPARE(bufferText(f.first), QStringLiteral("one"));
        QCOMPARE(bufferText(f.second), QStringLiteral("two"));
        // A second file (a language switch) must fill both again, not only the first.
        QCOMPARE(f.read("[USER-DATA]\nName=n\nOther=o\nDup=three\nDup=four\n"),
                 IniReadResult::Read);
        QCOMPARE(bufferText(f.first), QStringLiteral("three"));
        QCOMPARE(bufferText(f.second), QStringLiteral("four"));
    }

    void malformedUtf8StopsWithLinesReadSoFar()
    {
        Fixture f;
        // 0xFF and 0xFE never occur in UTF-8. Lines are applied as they are read and not taken
        // back on failure: the id before the bad line is 4, while the name on it and the mode
        // after it are untouched.
        QCOMPARE(f.read("[USER-DATA]\nOSD_ID=4\nName=a\xFF\xFE\nOSD_Mode=2\n"),
                 IniReadResult::ReadFailed);
        QCOMPARE(f.id, 4);
        QCOMPARE(bufferText(f.name), QString());
        QCOMPARE(f.mode, -1);

        QTemporaryDir dir;
        const QString path = dir.filePath("bad.ini");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The length is given because the data starts with a zero byte: 5 bytes and the 6 of
        // "binary" make 11. The literal is split because the "b" would otherwise be read as part
        // of the \x28 escape. 0xC3 opens a two-byte character, which 0x28 can't complete.
        file.write("\x00\x01\x02\xC3\x28"
                   "binary",
                   11);
        file.close();
        RecordingNotifier recorder;
        IniSection *const sections[] = {&f.section};
        // The reader only returns its result; the caller's report says it, once.
        QCOMPARE(readIniFile(path, sections), IniReadResult::ReadFailed);
        QVERIFY(recorder.texts().isEmpty());
        QCOMPARE(reportedRead(readIniFile(path, sections)), IniReadResult::ReadFailed);
        QCOMPARE(recorder.texts(), QStringList{uiText("Info_ConfigFile_ReadFail")});
        QCOMPARE(recorder.messages().first().caption, uiText("String_AppName"));
        // A missing file is a result of its own and brings no message, so the count below stays at
        // 1.
        QCOMPARE(reportedRead(readIniFile(dir.filePath("missing.ini"), sections)),
                 IniReadResult::NotOpened);
        QCOMPARE(recorder.messages().size(), 1);
    }

    void writesBomCrLfAndSeparatedSections()
    {
        Fixture f;
        f.id = 12;
        f.mode = -3;
        setBufferText(f.name, u"中文");
        // Each line break character becomes one blank, so CR LF turns into two. Without that, the
        // rest of the text would be read back as a key line and set the id to 99 instead of 12.
        setBufferText(f.other, u"line\r\nOSD_ID=99");
        f.extraValue = 1;
        const IniSection *const sections[] = {&f.section, &f.extra};
        // Empty texts are still written, as "Dup=", and a blank line stands between sections but
        // not after the last one.
        const QByteArray expected = "\xEF\xBB\xBF[USER-DATA]\r\nOSD_ID=12\r\nOSD_Mode=-3\r\n"
                                    "Name=\xE4\xB8\xAD\xE6\x96\x87\r\nOther=line  OSD_ID=99\r\n"
                                    "Dup=\r\nDup=\r\n\r\n[EXTRA]\r\nValue=1\r\n";
        QCOMPARE(iniFileContent(sections), expected);

        // What the writer produces reads back with every value (the injected line stays a value).
        Fixture back;
        QCOMPARE(back.read(expected), IniReadResult::Read);
        QCOMPARE(back.id, 12);
        QCOMPARE(back.mode, -3);
        QCOMPARE(bufferText(back.name), QStringLiteral("中文"));
        QCOMPARE(back.extraValue, 1);
    }

    void failedWriteKeepsOldFileAndIsReported()
    {
        QTemporaryDir dir;
        Fixture f;
        const IniSection *const sections[] = {&f.section};
        RecordingNotifier recorder;
        // The plain write only returns false. The same call wrapped in reportedWrite below adds
        // the one message.
        QVERIFY(!writeIniFile(dir.filePath("no/such/folder/config.ini"), sections));
        QVERIFY(recorder.texts().isEmpty());
        QVERIFY(!reportedWrite(writeIniFile(dir.filePath("no/such/folder/config.ini"), sections)));
        QCOMPARE(recorder.texts(), QStringList{uiText("Info_ConfigFile_SaveFail")});
        QCOMPARE(recorder.messages().first().severity, Severity::Error);

        const QString path = dir.filePath("config.ini");
        QVERIFY(writeIniFile(path, sections));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("\xEF\xBB\xBF[USER-DATA]\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"config.ini"});
    }

    void bufferTextIsCut()
    {
        TextBuffer buffer{};
        setBufferText(buffer, QString(400, u'a'));
        // Too long a text is cut without an error, and the buffer is filled up to its limit.
        QCOMPARE(bufferText(buffer).size(), TextBufferMaxLength);
        // A surrogate pair straddling the end is dropped whole.
        const QString pairAtEnd = QString(258, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80");
        setBufferText(buffer, pairAtEnd);
        QCOMPARE(bufferText(buffer), QString(258, u'a'));
    }
};

QTEST_APPLESS_MAIN(TstIniFile)
#include "tst_ini_file.moc"
