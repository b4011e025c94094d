// The OSD's value rules and text building: what the device receives for the settings, the
// character set and headers of a text, the hidden mark and the clock.
#include "osd/ansi_text.h"
#include "osd/osd_clock.h"
#include "osd/osd_text.h"
#include "osd/osd_values.h"

#include <QTest>

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the expected bytes can be
// written in pairs with blanks between them.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

// Qt Test runs each private slot as a test and takes a slot ending in _data as the row source of
// the test with the same name, so the two names must change together.
class TstOsdText : public QObject
{
    Q_OBJECT

private slots:
    void alphaFromSlider_data();
    void alphaFromSlider();
    void sizeIsClamped_data();
    void sizeIsClamped();
    void colourAnswerForms();
    void colourLogForRed();
    void characterSetIsSortedWithoutDigitsAndBlanks();
    void normalPlanAppendsDateAndTime();
    void normalPlanSharesLineWithEmptyText();
    void normalPlanSaysWhatWasLeftOut();
    void gbkLacksReplacedByDefaultCharacter();
    void longCharacterSetGoesInParts_data();
    void longCharacterSetGoesInParts();
    void gridPlanCutsLinesToTheModeLimit();
    void hiddenMarkHeaderBytes();
    void settingsHeaderAnswerForm();
    void clockDigits();
    void clockSendsThreeUpdatesWhenQuiet();
    void tabsBecomeFourBlanks();
};

void TstOsdText::alphaFromSlider_data()
{
    QTest::addColumn<int>("slider");
    QTest::addColumn<int>("alpha");
    QTest::newRow("0") << 0 << 255;
    QTest::newRow("100") << 100 << 0;
    // 127.5 + 0.5 in single precision; double precision would give 127.
    QTest::newRow("50") << 50 << 128;
    // The scale runs backwards: slider 0 gives 255 and slider 100 gives 0. A value below the range
    // counts as 0, so -5 gives 255 as well.
    QTest::newRow("below range") << -5 << 255;
}

void TstOsdText::alphaFromSlider()
{
    QFETCH(int, slider);
    QFETCH(int, alpha);
    QCOMPARE(OsdValues::alphaFromSlider(slider), alpha);
}

void TstOsdText::sizeIsClamped_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("sentWidth");
    QTest::addColumn<int>("sentHeight");
    QTest::newRow("1024 div width") << 100 << 20 << 100 << 10;
    // The order of the limits shows here: the width is cut to 120 first and the height limit is
    // then 1024 / 120 = 8. Dividing by the requested 500 would give 2.
    QTest::newRow("upper limits") << 500 << 500 << 120 << 8;
    QTest::newRow("lower limits") << 0 << -3 << 1 << 1;
    // A product of exactly 1024 is still allowed: 1024 / 16 = 64, so nothing is cut.
    QTest::newRow("exactly 1024 cells") << 16 << 64 << 16 << 64;
}

void TstOsdText::sizeIsClamped()
{
    QFETCH(int, width);
    QFETCH(int, height);
    const OsdValues::Size size = OsdValues::clampSize(width, height);
    // QTEST compares with the named column of the current row, so the expected values need no
    // QFETCH.
    QTEST(size.width, "sentWidth");
    QTEST(size.height, "sentHeight");
}

void TstOsdText::colourAnswerForms()
{
    // The first byte picks the form. With 0x80 the next three are joined with the first as the
    // lowest byte; with 0x82 they are decimal digits, units first: 1 + 2 * 10 + 3 * 100 = 321.
    QCOMPARE(OsdValues::colourFromAnswer(0x80, 0x11, 0x22, 0x33), 0x332211u);
    QCOMPARE(OsdValues::colourFromAnswer(0x82, 1, 2, 3), 321u);
}

void TstOsdText::colourLogForRed()
{
    // The formula truncates 40.99 to 0x28 for Y601.
    QCOMPARE(OsdValues::colourLogText(0x0000FF),
             QString("\r\n SDTV RGB( 0 -255)\tY601:28, U:EF, V:6D"
                     "\r\n HDTV RGB( 0 -255)\tY709:1F, U:EF, V:75\r\n"));
}

void TstOsdText::characterSetIsSortedWithoutDigitsAndBlanks()
{
    OsdSettings settings;
    settings.selfClocking = 0;
    settings.dateLine = 1;
    settings.timeLine = 2;
    const OsdText::Plan plan = OsdText::planNormal("AB A", settings, {2026, 12, 17}, {9, 5, 30});
    // The date and time separators are in the set even with the clock off. The second A adds
    // nothing, and the order is by byte value.
    QCOMPARE(plan.characterSet, QByteArray("-./:AB"));
    // With the clock off, dateLine 1 and timeLine 2 add no lines.
    QCOMPARE(plan.lineCount, 1);
    QCOMPARE(plan.lines, QList<QByteArray>{"AB A"});
    QCOMPARE(plan.maxLength, 4);
}

void TstOsdText::normalPlanAppendsDateAndTime()
{
    OsdSettings settings;
    settings.selfClocking = 1;
    settings.dateLine = 0;
    settings.timeLine = 1;
    settings.timeFormat = 0;
    const OsdText::Plan plan =
        OsdText::planNormal("Hall\n中", settings, {2026, 12, 17}, {9, 5, 30});
    QCOMPARE(plan.lineCount, 2);
    // The date follows the text directly; a blank between them would have to be part of the text.
    // The 4 + 10 bytes make this the longest line, hence maxLength 14.
    QCOMPARE(plan.lines.at(0), QByteArray("Hall2026/12/17"));
    QCOMPARE(plan.lines.at(1), hex("d6d0") + "09:05:30");
    QCOMPARE(plan.dateOffset, 4);
    QCOMPARE(plan.timeOffset, 2); // bytes of the line's own text in the code page
    QCOMPARE(plan.maxLength, 14);
    QCOMPARE(plan.characterSet, QByteArray("-./:Hal") + hex("d6d0"));
}

void TstOsdText::normalPlanSharesLineWithEmptyText()
{
    OsdSettings settings;
    settings.selfClocking = 1;
    settings.dateLine = 1;
    settings.timeLine = 1;
    const OsdText::Plan plan = OsdText::planNormal("", settings, {2026, 12, 17}, {9, 5, 30});
    QCOMPARE(plan.lineCount, 2);
    QCOMPARE(plan.lines, (QList<QByteArray>{"", "2026/12/17 09:05:30"}));
    QCOMPARE(plan.dateOffset, 0);
    QCOMPARE(plan.timeOffset, 11);
    QVERIFY(plan.leftOut.isEmpty());
}

void TstOsdText::normalPlanSaysWhatWasLeftOut()
{
    OsdSettings settings;
    settings.selfClocking = 0;
    QStringList lines;
    for (int i = 0; i < 25; ++i)
        lines << QString("L%1").arg(i);
    // Five characters over the 70-byte limit, to be quoted in the warning.
    lines[2] = QString(75, u'x');
    const OsdText::Plan plan = OsdText::planNormal(lines.join('\n'), settings, {}, {});
    QCOMPARE(plan.lineCount, 23);
    QCOMPARE(plan.lines.size(), 23);
    QCOMPARE(plan.lines.at(2), QByteArray(70, 'x'));
    QCOMPARE(plan.maxLength, 70);
    // One entry for the dropped lines, then one for the cut line. The entries count lines from 1,
    // so indexes 23 and 24 are reported as 24 to 25.
    QCOMPARE(plan.leftOut.size(), 2);
    QVERIFY(plan.leftOut.at(0).contains("24 to 25"));
    QVERIFY(plan.leftOut.at(1).contains("xxxxx"));

    // With the clock the line is cut to 86 characters before it is cut to 70 bytes; the warning
    // names all that was lost, the date included, not only characters 71 to 86.
    settings.selfClocking = 1;
    settings.dateLine = 0;
    settings.timeLine = 1;
    const QString longLine = QString(180, u'a') + QString(70, u'b');
    const OsdText::Plan clocked =
        OsdText::planNormal(longLine, settings, {2026, 12, 17}, {9, 5, 30});
    QCOMPARE(clocked.lines.at(0), QByteArray(70, 'a'));
    QCOMPARE(clocked.leftOut.size(), 1);
    // 250 characters of text and 10 of date make 260. Of these 70 are kept, which leaves 110 a, 70
    // b and the date. The time is on the next line and fits, so it is not named.
    QCOMPARE(clocked.leftOut.at(0),
             QStringLiteral("line 1, characters 71 to 260: \"%1%2\" (the date among them)")
                 .arg(QString(110, u'a') + QString(70, u'b'), QStringLiteral("2026/12/17")));
    // The next plan passes no date or time, so the clock has to be off again.
    settings.selfClocking = 0;

    // A cut never splits a two-byte character: 35 of them fill 70 bytes, the 36th is left out.
    const OsdText::Plan wide = OsdText::planNormal(QString(36, QChar(0x4E2D)), settings, {}, {});
    QCOMPARE(wide.lines.at(0).size(), 70);
    QCOMPARE(AnsiText::decode(wide.lines.at(0)), QString(35, QChar(0x4E2D)));
}

void TstOsdText::gbkLacksReplacedByDefaultCharacter()
{
    OsdSettings settings;
    settings.selfClocking = 0;
    const OsdText::Plan plan =
        OsdText::planNormal(QString::fromUtf8("Caf\u00e9 \U0001F600"), settings, {}, {});
    // The field then shows what was sent.
    QCOMPARE(plan.shownText, QString::fromUtf8("Caf\u00e9 ?"));
    // The accented letter takes two bytes, a8 a6. The emoji is two UTF-16 units in the QString but
    // becomes a single 3f.
    QCOMPARE(plan.lines.at(0), hex("436166a8a6203f"));
}

void TstOsdText::longCharacterSetGoesInParts_data()
{
    QTest::addColumn<int>("twoByteCharacters");
    QTest::addColumn<QList<int>>("partSizes");
    // 48 two-byte characters and "/-.:" make 100 bytes.
    QTest::newRow("100 bytes") << 48 << QList<int>{74, 26};
    QTest::newRow("short") << 1 << QList<int>{6};
    QTest::newRow("74 bytes in one") << 35 << QList<int>{74};
    QTest::newRow("76 bytes") << 36 << QList<int>{74, 2};
    // Only the first part is held to 74 bytes; the second takes all the rest, here 150 - 74 = 76.
    QTest::newRow("150 bytes in two parts") << 73 << QList<int>{74, 76};
    QTest::newRow("246 bytes in two parts") << 121 << QList<int>{74, 172};
    // 122 * 2 + 4 = 248 bytes, two more than the largest set that is sent. No header is built at
    // all, rather than a shortened set.
    QTest::newRow("more than the device keeps") << 122 << QList<int>{};
}

void TstOsdText::longCharacterSetGoesInParts()
{
    QFETCH(int, twoByteCharacters);
    QFETCH(QList<int>, partSizes);
    QString text;
    // Consecutive code points are all different, so none is merged in the set and each adds two
    // bytes.
    for (int i = 0; i < twoByteCharacters; ++i)
        text += QChar(0x4E00 + i);
    OsdSettings settings;
    settings.selfClocking = 0;
    const OsdText::Plan plan = OsdText::planNormal(text, settings, {}, {});
    // The set is taken from the whole text, including characters beyond the 70 bytes that a line
    // keeps.
    QCOMPARE(plan.characterSet.size(), twoByteCharacters * 2 + 4);
    const QList<QByteArray> headers = OsdText::textHeaders(3, OsdTextMode::Normal, settings, plan);
    // This has to come before the loop: a failed QCOMPARE leaves the test, so partSizes.at(i) is
    // not read past its end.
    QCOMPARE(headers.size(), partSizes.size());
    QByteArray joined;
    for (int i = 0; i < headers.size(); ++i) {
        QCOMPARE(headers.at(i).size() - OsdText::HeaderFixedBytes, partSizes.at(i));
        QCOMPARE(uint8_t(headers.at(i).at(0)), 3);
        const bool last = i == headers.size() - 1;
        // Bit 0x08 of the second byte marks the last header, so a set sent in one part carries it
        // at once.
        QCOMPARE(bool(headers.at(i).at(1) & 0x08), last);
        joined += headers.at(i).mid(OsdText::HeaderFixedBytes);
    }
    if (!headers.isEmpty())
        QCOMPARE(joined, plan.characterSet);
}

void TstOsdText::gridPlanCutsLinesToTheModeLimit()
{
    OsdSettings settings;
    settings.selfClocking = 1;
    settings.dateLine = 0;
    settings.timeLine = 1;
    settings.timeFormat = 3;
    OsdText::LineFields fields{};
    fields[0] = "Gate 12345678901";
    fields[1] = "T ";
    const OsdText::Plan plan =
        OsdText::planGrid(fields, OsdTextMode::Grid3x4, settings, {2026, 1, 2}, {3, 4, 5});
    QCOMPARE(plan.shownLines[0], QString("Gate 123456"));
    // Unlike the normal plan, the grid plan keeps a line for empty fields too.
    QCOMPARE(plan.lines.size(), 8);
    QCOMPARE(plan.lines.at(0), QByteArray("Gate 123456"));
    QCOMPARE(plan.lines.at(1), QByteArray("T 03H04Min"));
    QCOMPARE(plan.lines.at(2), QByteArray());
    // The symbol formats' letters are in the set, digits and blanks are not.
    QCOMPARE(plan.characterSet, QByteArray("-./:DGHMSTYaceint"));
}

void TstOsdText::hiddenMarkHeaderBytes()
{
    OsdSettings settings;
    settings.showYear = 1;
    settings.showID = 1;
    settings.repeat = 2;
    settings.id = 0x1234;
    settings.updateEvery = 10;
    settings.saveEvery = 1;
    // The id goes out high byte first as the last two bytes, 12 34. updateEvery and saveEvery are
    // the 0A 01 in the middle.
    QCOMPARE(OsdText::hiddenMarkHeader(2, settings),
             hex("02 1D 44 55 0A 01 50 50 25 05 38 56 12 34"));
    // The same settings are used again, so the bytes for updateEvery, saveEvery and id must come
    // out unchanged.
    settings.showYear = 0;
    settings.showID = 0;
    settings.repeat = 7;
    // Neither: a = 3, d = 3, t = 4, y = 8.
    QCOMPARE(OsdText::hiddenMarkHeader(2, settings),
             hex("02 1D 33 44 0A 01 50 50 85 01 88 56 12 34"));
}

void TstOsdText::settingsHeaderAnswerForm()
{
    OsdSettings settings;
    settings.hidden = 1;
    settings.selfClocking = 1;
    settings.textMode = 3; // (3 & 3) mod 3
    settings.dateFormat = 2;
    settings.dateLine = 5;
    settings.timeFormat = 1;
    settings.timeLine = 6;
    settings.showID = 1;
    settings.showSecond = 1;
    settings.repeat = 3;
    settings.id = 513;
    // Format and line share a byte, format in the high half: date 2 and 5 give 25, time 1 and 6
    // give 16. The id 513 is 0x0201 and ends the header as 02 01.
    QCOMPARE(OsdText::settingsHeaderAnswer(4, settings),
             hex("04 94 25 16 0A 01 00 00 20 09 80 00 02 01"));
}

void TstOsdText::clockDigits()
{
    // One byte for each decimal digit, with leading zeros: 2026 gives 02 00 02 06 and hour 9 gives
    // 00 09.
    QCOMPARE(OsdValues::clockDigits({2026, 12, 17}, {9, 5, 30}),
             hex("0200020601020107000900050300"));
}

void TstOsdText::clockSendsThreeUpdatesWhenQuiet()
{
    OsdClock clock;
    // tick() counts this down through its reference and sends nothing until it has run out.
    int busy = 2;
    QList<int> sent; // 1 an update, 2 the last one
    for (int second = 0; second < 8; ++second) {
        // The switching loop only delays: second 3 sends nothing, and the two updates still due
        // follow in seconds 4 and 5.
        const OsdClockStep step = clock.tick(true, second == 3, busy);
        sent << (step.sendClock ? (step.lastUpdate ? 2 : 1) : 0);
    }
    // Busy for two seconds, a switching loop in the fourth.
    QCOMPARE(sent, (QList<int>{0, 0, 1, 0, 1, 2, 0, 0}));
    QCOMPARE(busy, 0);

    int idle = 0;
    // A fresh clock, since the first has used up its three updates. A tick with false as its first
    // argument sends nothing and must not use one up.
    OsdClock unanswered;
    QVERIFY(!unanswered.tick(false, false, idle).sendClock);
    QCOMPARE(unanswered.sendsLeft(), 3);
}

void TstOsdText::tabsBecomeFourBlanks()
{
    int caret = 3;
    // The caret stands after b. The tab before it grows by three characters and moves it from 3 to
    // 6; the tab behind it does not move it.
    QCOMPARE(OsdText::replaceTabs("a\tb\tc", &caret), QString("a    b    c"));
    QCOMPARE(caret, 6);
}

// No application object is created, so the code tested here must work without one.
QTEST_APPLESS_MAIN(TstOsdText)
#include "tst_osd_text.moc"
