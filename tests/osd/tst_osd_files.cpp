// The clock-digit glyphs and the two OSD files: the flash data file byte for byte and its lenient
// reader, the OSD config file's keys and readings, and what an import applies to the device.
#include "base/settings.h"
#include "osd/file_names.h"
#include "osd/flash_data_file.h"
#include "osd/glyph_set.h"
#include "osd/osd_config_file.h"
#include "osd_model_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Puts the UTF-8 byte order mark and the section line in front, so a test row lists only its keys.
// A body may still open another section of its own.
QByteArray configFile(const QByteArray &body)
{
    return "\xEF\xBB\xBF[OSD-CONFIG]\r\n" + body;
}

// The model reading its stored settings, as the program loads it.
struct Fixture : OsdModelFixture
{
    // The model goes on using this object after loading: a test sets CurrentLanguage here and the
    // export writes it, and an import stores the file's language back here.
    Settings stored;

    Fixture() { model.loadStored(stored); }
};

} // namespace

// The tests of GlyphSet, FlashDataFile and OsdConfigFile work on bytes and values alone, while
// those that go through OsdModel build a Fixture of their own, so no frame or page state passes
// from one test to the next. Qt Test runs a slot once per row of the table that the slot with the
// same name plus _data fills.
class TstOsdFiles : public QObject
{
    Q_OBJECT

private slots:
    void defaultGlyphZeroIsASmallCross();
    void packAndUnpackAreInverse();
    void flashDataLineOfTheDefaults();
    void flashDataReaderIsLenient_data();
    void flashDataReaderIsLenient();
    void flashDataWithoutHeaderIsRefused();
    void glyphCommandsAndAnswers();
    void restoreWithCtrlAlternates();
    void extensionRule_data();
    void extensionRule();
    void configExportWritesTheLines_data();
    void configExportWritesTheLines();
    void configReadingRules_data();
    void configReadingRules();
    void configValuesAreClamped();
    void importAppliesToTheSelectedOutput();
    void importWithAnInputSendsNothing();
    void importOfAHugeLineCountStaysBounded();
    void importReadFailureStops();
};

// Scans glyph 0 row by row, so the expected pixels must be listed in that order too. The cross is
// centred on row 8, column 8.
void TstOsdFiles::defaultGlyphZeroIsASmallCross()
{
    const GlyphSet glyphs;
    QList<QPair<int, int>> set;
    for (int row = 0; row < GlyphSet::Side; ++row) {
        for (int column = 0; column < GlyphSet::Side; ++column) {
            if (glyphs.pixel(0, row, column))
                set << qMakePair(row, column);
        }
    }
    QCOMPARE(set, (QList<QPair<int, int>>{{7, 8}, {8, 7}, {8, 8}, {8, 9}, {9, 8}}));
}

void TstOsdFiles::packAndUnpackAreInverse()
{
    GlyphSet::Data data{};
    // 37 is odd, so the 32 bytes all differ and a swapped pair would show. Bytes 2 and 3 become 79
    // (0x4F) and 116 (0x74), which makes column 0 of row 1 set and column 15 clear.
    for (int k = 0; k < GlyphSet::Bytes; ++k)
        data[size_t(k)] = uint8_t(k * 37 + 5);
    const GlyphSet::Pixels pixels = GlyphSet::unpack(data);
    QCOMPARE(GlyphSet::pack(pixels), data);
    // Row 1 is bytes 2 and 3, little-endian; column c is bit c.
    QCOMPARE(bool(pixels[16 + 0]), bool(data[2] & 1));
    QCOMPARE(bool(pixels[16 + 15]), bool(data[3] & 0x80));

    GlyphSet glyphs;
    glyphs.setPixel(3, 2, 9, true);
    // Row 2 starts at byte 4, and column 9 is bit 1 of the second byte of the pair: byte 5, value
    // 0x02.
    QCOMPARE(glyphs.data(3)[5], uint8_t(0x02));
    glyphs.setPixel(3, 2, 9, false);
    // Clearing the pixel gives the default again, so setPixel touched no other bit of the glyph.
    QCOMPARE(glyphs.data(3), GlyphSet::defaultData(3));
}

void TstOsdFiles::flashDataLineOfTheDefaults()
{
    const QByteArray file = FlashDataFile::content(GlyphSet());
    // The literal is split after the mark because the B of BYTE is a hex digit and would otherwise
    // be read as part of the \xBF escape.
    QVERIFY(file.startsWith("\xEF\xBB\xBF"
                            "BYTE init_font_data[20][32]={\r\r\n\t{"));
    QVERIFY(file.endsWith("}, //9-Start\r\r\n};"));
    // The cross as row pairs, low byte first: row 7 has column 8, which is 0x00,0x01, and row 8
    // has columns 7 to 9, which is 0x80,0x03. Each line ends in CR CR LF, and the comparison is
    // exact about it.
    const QByteArray glyph0 =
        "\t{0x00,0x00, 0x00,0x00, 0x00,0x00, 0x00,0x00, 0x00,0x00, 0x00,0x00, 0x00,0x00, "
        "0x00,0x01, 0x80,0x03, 0x00,0x01, 0x00,0x00, 0x00,0x00, 0x00,0x00, 0x00,0x00, 0x00,0x00, "
        "0x00,0x00}, //0-Normal\r\r\n";
    QVERIFY(file.contains("={\r\r\n" + glyph0 + "\t{"));
    // A row of 0x00,0x03 sets columns 8 and 9. Glyph 0 has no such row, so this match must come
    // from another glyph.
    QVERIFY(file.contains("0x80,0x03, 0x00,0x03, 0x00,0x00, "));
    QVERIFY(file.contains("0x00,0x00}, //0-Start\r\r\n"));
    // One line end after the header and one after each of the 20 glyphs; the closing brace has
    // none.
    QCOMPARE(file.count("\r\r\n"), 21);
}

void TstOsdFiles::flashDataReaderIsLenient_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("glyph0");
    QTest::addColumn<QByteArray>("glyph1");
    const QByteArray header = "BYTE init_font_data[20][32]={";
    // Mixes upper and lower case digits and ends in a bad one: 0x1G reads as 0x10, which is why
    // the rows expect abcd10.
    const QByteArray first = "\t{0xAB,0xcd, 0x1G}";
    QTest::newRow("LF") << header + "\n" + first + "\n\t{0x7f}\n};" << hex("abcd10") << hex("7f");
    QTest::newRow("CR LF") << header + "\r\n" + first + "\r\n\t{0x7f}\r\n};" << hex("abcd10")
                           << hex("7f");
    QTest::newRow("CR CR LF, BOM")
        << "\xEF\xBB\xBF" + header + "\r\r\n" + first + "\r\r\n" + "\t{0x7F}" << hex("abcd10")
        << hex("7f");
    // Short and missing lines give zero bytes, a "0x" at the very end reads as zero, and a
    // character that is no hex digit counts as 0.
    QTest::newRow("missing lines") << header + "\n\t{0x" << QByteArray() << QByteArray();
}

void TstOsdFiles::flashDataReaderIsLenient()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, glyph0);
    QFETCH(QByteArray, glyph1);
    const std::optional<GlyphSet> glyphs = FlashDataFile::parse(file);
    QVERIFY(glyphs);
    // The rows name just the leading bytes of a glyph; the reader must have left the rest of the
    // 32 at zero, not at the default glyph.
    const auto padded = [](QByteArray bytes) {
        bytes.append(QByteArray(GlyphSet::Bytes - bytes.size(), '\0'));
        return bytes;
    };
    const auto bytesOf = [&glyphs](int g) {
        // QByteArray copies the 32 bytes at once, so the result does not depend on how long the
        // array behind the pointer lives.
        return QByteArray(reinterpret_cast<const char *>(glyphs->data(g).data()), GlyphSet::Bytes);
    };
    QCOMPARE(bytesOf(0), padded(glyph0));
    QCOMPARE(bytesOf(1), padded(glyph1));
    // No row has a line for glyph 19, so it shows what a missing line leaves behind.
    QCOMPARE(bytesOf(19), padded({}));

    // A file written by the program reads back the same.
    GlyphSet original;
    // The last pixel of a glyph, bit 7 of byte 31, so the end of the line has to survive the round
    // trip as well.
    original.setPixel(12, 15, 15, true);
    const std::optional<GlyphSet> again = FlashDataFile::parse(FlashDataFile::content(original));
    QVERIFY(again);
    for (int g = 0; g < GlyphSet::Count; ++g)
        QCOMPARE(again->data(g), original.data(g));
}

void TstOsdFiles::flashDataWithoutHeaderIsRefused()
{
    QVERIFY(!FlashDataFile::parse("BYTE font[20][32]={\n\t{0x01}\n"));
    // The header must be on the first line, which is read in pieces of 519 characters.
    QVERIFY(!FlashDataFile::parse(QByteArray(519, ' ') + "BYTE init_font_data[20][32]={\n"));

    Fixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a font\n");
    file.close();
    f.model.restoreGlyphs(true); // all clear
    QVERIFY(!f.model.importGlyphs(path));
    QCOMPARE(f.notifier.messages().last().caption, QString("error"));
    QCOMPARE(f.notifier.lastText(), QString("file format error!"));
    // The refused file left the cleared glyphs alone. Had the import fallen back to the defaults,
    // the cross would be here again.
    QCOMPARE(f.model.glyphs().data(0), GlyphSet::Data{});
    // A file that cannot be opened also returns false but adds no message, so the count stays at
    // the one from the format error.
    QVERIFY(!f.model.importGlyphs(dir.filePath("missing.txt")));
    QCOMPARE(f.notifier.count(), 1);

    QVERIFY(f.model.exportGlyphs(dir.filePath("font.txt")));
    QFile exported(dir.filePath("font.txt"));
    QVERIFY(exported.open(QIODevice::ReadOnly));
    QCOMPARE(exported.readAll(), FlashDataFile::content(f.model.glyphs()));
    QVERIFY(f.model.importGlyphs(dir.filePath("font.txt")));
    QCOMPARE(f.notifier.lastText(), QString("OSD operation success!"));
}

void TstOsdFiles::glyphCommandsAndAnswers()
{
    Fixture f;
    f.model.selectPort(3);
    QVERIFY(f.model.writeGlyphs());
    QCOMPARE(f.sender.sent.size(), 20);
    for (int g = 0; g < 20; ++g) {
        // The payload is 35 bytes, made of port, set, glyph index and 32 bytes of pixels; framing
        // adds the other 7.
        QCOMPARE(f.sender.frames().at(g).size(), 42);
        // The length is given because the second byte is zero and would end a plain C string after
        // the port.
        QCOMPARE(f.payload(g).left(3), QByteArray::fromRawData("\x03\x00", 2) + char(g));
        QCOMPARE(f.sender.sent.at(g).timeoutMs, 2000);
    }
    // Skips the 3 leading payload bytes and then 15 glyph bytes, landing on the high byte of row
    // 7. The five bytes from there are the middle of the cross.
    QCOMPARE(f.payload(0).mid(3 + 15, 5), hex("0180030001"));

    f.sender.sent.clear();
    // This edit must not reach the device: the next call sends the defaults, whatever the page
    // holds, with 0xFE in the place of the port.
    f.model.setGlyphPixel(0, 0, 0, true);
    QVERIFY(f.model.writeDefaultGlyphsToAllPorts());
    QCOMPARE(f.payload(0),
             hex("fe0000") +
                 QByteArray(reinterpret_cast<const char *>(GlyphSet::defaultData(0).data()), 32));
    QCOMPARE(f.sender.sent.at(0).timeoutMs, 300);

    f.sender.sent.clear();
    QVERIFY(f.model.readGlyphs());
    QCOMPARE(f.payload(19), hex("038013") + QByteArray(32, '\0'));
    // Asking for the glyphs clears the ones held right away. What shows up afterwards has come
    // from an answer.
    QCOMPARE(f.model.glyphs().data(0), GlyphSet::Data{});
    // Read answers fill their glyph; other ports and sets are ignored.
    f.model.osdAnswer(0xBB, hex("038005") + QByteArray(32, '\x11'));
    f.model.osdAnswer(0xBB, hex("048006") + QByteArray(32, '\x22'));
    f.model.osdAnswer(0xBB, hex("030007") + QByteArray(32, '\x33'));
    // Index 0x14 is 20, one past the last glyph, so it has no place to be stored.
    f.model.osdAnswer(0xBB, hex("038014") + QByteArray(32, '\x44'));
    QCOMPARE(f.model.glyphs().data(5)[31], uint8_t(0x11));
    QCOMPARE(f.model.glyphs().data(6)[0], uint8_t(0));
    QCOMPARE(f.model.glyphs().data(7)[0], uint8_t(0));
}

// With true, the calls take turns between clearing and filling all pixels, starting with clear on
// a new model; with false the defaults come back.
void TstOsdFiles::restoreWithCtrlAlternates()
{
    Fixture f;
    f.model.restoreGlyphs(true);
    QCOMPARE(f.model.glyphs().data(4)[16], uint8_t(0x00));
    f.model.restoreGlyphs(true);
    QCOMPARE(f.model.glyphs().data(4)[0], uint8_t(0xFF));
    // Without this read the third call would clear again. Reading resets the turn so that the next
    // call fills.
    f.model.readGlyphs();
    f.model.restoreGlyphs(true); // the first after a read fills
    QCOMPARE(f.model.glyphs().data(4)[0], uint8_t(0xFF));
    f.model.restoreGlyphs(false);
    QCOMPARE(f.model.glyphs().data(4), GlyphSet::defaultData(4));
}

void TstOsdFiles::extensionRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("saved");
    QTest::newRow("plain") << "/tmp/a"
                           << "/tmp/a.osd";
    QTest::newRow("has it") << "/tmp/a.osd"
                            << "/tmp/a.osd";
    // The comparison is case-sensitive, so .OSD does not count as the extension and a second one
    // is added.
    QTest::newRow("upper case") << "/tmp/a.OSD"
                                << "/tmp/a.OSD.osd";
    // A name that is nothing but the extension counts as having none.
    QTest::newRow("only the extension") << ".osd"
                                        << ".osd.osd";
}

void TstOsdFiles::extensionRule()
{
    QFETCH(QString, name);
    QTEST(OsdFiles::withExtension(name, ".osd"), "saved");
}

void TstOsdFiles::configExportWritesTheLines_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expectedTail");
    // The second header byte carries the read mark 0x80 and the text mode in its low bits, so 0x80
    // selects Normal and 0x81 selects 3x3.
    QTest::newRow("Normal, one line")
        << hex("00 80 00 01 0a 01 00 00 00 00 00 00 00 00") << "Hall A"
        << QByteArray("OSD_CONTENT_LINES=1\r\n") + "CurrentLanguage=English\r\nLine_001=Hall A\r\n";
    // The text is unused in this mode. The lines come from the eight fields, of which the test
    // fills the first, and empty ones are written too.
    QTest::newRow("3x3, empty lines too")
        << hex("00 81 00 01 0a 01 00 00 00 00 00 00 00 00") << ""
        << QByteArray("OSD_CONTENT_LINES=8\r\n") + "CurrentLanguage=English\r\nLine_001=North\r\n" +
               "Line_002=\r\nLine_003=\r\nLine_004=\r\nLine_005=\r\nLine_006=\r\nLine_007=\r\n" +
               "Line_008=\r\n";
}

void TstOsdFiles::configExportWritesTheLines()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, text);
    QFETCH(QByteArray, expectedTail);
    Fixture f;
    setBufferText(f.stored.CurrentLanguage, u"English");
    f.model.osdAnswer(0x84, header);
    f.model.setText(text);
    f.model.setLineField(0, "North");
    QTemporaryDir dir;
    const QString path = dir.filePath("a.osd");
    QVERIFY(f.model.exportConfig(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(content.startsWith("\xEF\xBB\xBF[OSD-CONFIG]\r\nOSD_ON_OFF=0\r\n"));
    const QByteArray tail = content.mid(content.indexOf("OSD_CONTENT_LINES="));
    // Checks the first line of the tail here and the part from CurrentLanguage on below; the keys
    // between the two are covered only by the line count.
    QVERIFY(tail.startsWith(expectedTail.left(expectedTail.indexOf('\n') + 1)));
    QVERIFY2(tail.endsWith(expectedTail.mid(expectedTail.indexOf("CurrentLanguage"))),
             tail.constData());
    // The section line, 27 setting lines, the language line and the text lines: 30 for the Normal
    // row and 37 for the 3x3 row.
    QCOMPARE(content.count("\r\n"), 1 + 27 + 1 + expectedTail.count("Line_"));
}

void TstOsdFiles::configReadingRules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("alpha");
    QTest::newRow("3x3 reads only eight lines")
        << configFile("OSD_Mode=1\r\nOSD_CONTENT_LINES=20\r\nLine_001=a\r\nLine_008=h\r\n"
                      "Line_009=i\r\nLine_020=t\r\n")
        << QStringList{"a", "", "", "", "", "", "", "h"} << 77;
    QTest::newRow("three lines without keys")
        << configFile("OSD_CONTENT_LINES=3\r\n") << QStringList{"", "", ""} << 77;
    QTest::newRow("keys in lower case")
        << configFile("osd_alpha=12\r\nosd_content_lines=2\r\nline_002=two\r\nLINE_001=one\r\n")
        << QStringList{"one", "two"} << 12;
    // A foreign section line does not end the reading, so its OSD_ALPHA still counts, and a
    // negative line count gives no lines.
    QTest::newRow("unknown section keeps the selection")
        << configFile("[OTHER]\r\nOSD_ALPHA=9\r\nOSD_CONTENT_LINES=-4\r\n") << QStringList{} << 9;
}

void TstOsdFiles::configReadingRules()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, lines);
    OsdSettings current;
    // A value the file will not contain by accident: a row that expects 77 shows that a missing
    // key keeps the current setting.
    current.alpha = 77;
    const OsdConfigFile::Reading reading = OsdConfigFile::read(file, current, 23);
    QCOMPARE(reading.result, IniReadResult::Read);
    QCOMPARE(reading.lines, lines);
    QTEST(int(reading.settings.alpha), "alpha");
    QVERIFY(!reading.language);
}

// Out-of-range numbers are pulled to the nearest limit instead of failing the read: 300 becomes
// 255, -5 becomes 0 and 61 becomes 60. The width of 100 is within range and stays.
void TstOsdFiles::configValuesAreClamped()
{
    OsdSettings current;
    const QByteArray file =
        configFile("OSD_ALPHA=300\r\nOSD_TEXT_COLOR=-5\r\nOSD_BK_COLOR=99999999\r\n"
                   "OSD_SIZE_WIDTH=100\r\nOSD_SIZE_HEIGHT=20\r\nOSD_POS_ABS=0\r\nOSD_POS_X=1500\r\n"
                   "OSD_FONT_TYPE=7\r\nOSD_FONT_SIZE=-1\r\nOSD_ID=123456\r\n"
                   "OSD_Update_Frequnce=0\r\nOSD_Save_Frequnce=61\r\nOSD_Date_Line=12\r\n"
                   "CurrentLanguage=中文\r\n");
    const OsdConfigFile::Reading reading = OsdConfigFile::read(file, current, 23);
    const OsdSettings &s = reading.settings;
    QCOMPARE(s.alpha, 255);
    QCOMPARE(s.textColour, 0);
    QCOMPARE(s.backColour, 0xFFFFFF);
    QCOMPARE(s.width, 100);
    QCOMPARE(s.height, 10);
    QCOMPARE(s.posX, 2); // relative: an alignment
    QCOMPARE(s.fontFamily, 2);
    QCOMPARE(s.fontSize, 0);
    QCOMPARE(s.id, 9999);
    QCOMPARE(s.updateEvery, 1);
    QCOMPARE(s.saveEvery, 60);
    QCOMPARE(s.dateLine, 7);
    QCOMPARE(reading.language.value_or(QString()), QString::fromUtf8("中文"));
    // Only keys that were changed are listed; OSD_POS_Y is not in the file and so must not appear.
    QVERIFY(reading.clamped.contains("OSD_ALPHA"));
    QVERIFY(!reading.clamped.contains("OSD_POS_Y"));
}

void TstOsdFiles::importAppliesToTheSelectedOutput()
{
    Fixture f;
    f.model.selectPort(4);
    const QByteArray file = configFile(
        "OSD_BK_TRANSPARENT=1\r\nOSD_TEXT_COLOR=16777215\r\nOSD_BK_COLOR=255\r\n"
        "OSD_POS_ABS=1\r\nOSD_POS_X=100\r\nOSD_POS_Y=50\r\nOSD_FONT_SIZE=4\r\n"
        "OSD_CONTENT_LINES=2\r\nOSD_Mode=0\r\ngbSyncTime=0\r\nCurrentLanguage=English\r\n"
        "Line_001=Hall\r\nLine_002=B\r\n");
    QVERIFY(f.model.importConfigData(file));
    QCOMPARE(bufferText(f.stored.CurrentLanguage), QString("English"));
    QCOMPARE(f.model.text(), QString("Hall\nB"));
    QVERIFY(f.model.absoluteList());
    QCOMPARE(f.model.xField(), 100);
    // The first five commands carry the settings; the remaining eight are the same sequence that
    // sendText queues for two lines in Normal mode.
    QCOMPARE(f.codes(), (QList<int>{0x87, 0x80, 0x86, 0x83, 0x83, 0x87, 0x82, 0x81, 0x89, 0x84,
                                    0x87, 0x85, 0x85}));
    // A missing OSD_ALPHA keeps the alpha the page has, and sends it.
    QCOMPARE(f.payload(0), hex("040000"));
    QCOMPARE(f.payload(1), hex("040001"));
    QCOMPARE(f.payload(2), hex("040000"));
    QCOMPARE(f.payload(3), hex("0400fefefe"));
    // Colours go out low byte first, so 255 becomes ff 00 00. White is the special case above,
    // sent as fe fe fe.
    QCOMPARE(f.payload(4), hex("0401ff0000"));
    QCOMPARE(f.payload(6), hex("04000083"));
    QCOMPARE(f.payload(7), hex("041000640032")); // the file's absolute position
    // gbSyncTime=0 turns the clock off, so the line is sent without a date behind the text.
    QCOMPARE(f.payload(11), hex("04230000") + "Hall");
}

// Port 20 is an input, as 0 to 15 are the outputs. The import reports false and queues nothing,
// yet the page still takes over the mode, the id and the third line.
void TstOsdFiles::importWithAnInputSendsNothing()
{
    Fixture f;
    f.model.selectPort(20);
    QVERIFY(!f.model.importConfigData(configFile("OSD_Mode=2\r\nOSD_ID=42\r\nLine_003=third\r\n")));
    QVERIFY(f.sender.sent.isEmpty());
    QCOMPARE(f.model.textModeList(), 2);
    QCOMPARE(f.model.lineFields()[2], QString("third"));
    QCOMPARE(f.model.settings().id, 42);
}

void TstOsdFiles::importOfAHugeLineCountStaysBounded()
{
    Fixture f;
    f.model.selectPort(20);
    QVERIFY(!f.model.importConfigData(
        configFile("OSD_CONTENT_LINES=2147483647\r\nLine_001=a\r\nLine_024=x\r\n")));
    // The count from the file is cut to 23 lines before the text is built, so Line_024 is left out
    // and the message names the range that was dropped.
    QCOMPARE(OsdText::splitLines(f.model.text()).size(), 23);
    QVERIFY(f.notifier.lastText().contains("24 to 2147483647"));
}

void TstOsdFiles::importReadFailureStops()
{
    Fixture f;
    // The byte 0xFF cannot occur in UTF-8, so reading breaks off at the alpha line, after the id
    // was taken.
    QVERIFY(!f.model.importConfigData(configFile("OSD_ID=77\r\nOSD_ALPHA=5\xff\r\n")));
    QVERIFY(f.sender.sent.isEmpty());
    QCOMPARE(f.notifier.lastText(), QString("Read config file fail!"));
    QCOMPARE(f.model.settings().id, 77); // read before the failure
}

// Runs on a QCoreApplication, so no display is needed and the tests must not create widgets.
QTEST_GUILESS_MAIN(TstOsdFiles)
#include "tst_osd_files.moc"
