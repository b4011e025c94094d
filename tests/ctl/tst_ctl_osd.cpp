// The OSD verbs of qelvo-ctl against qelvo-devsim: settings read as the simulator holds them,
// texts sent and read back, modes, OSD files out and in (out-of-range values limited), the device
// clock, clock-digit glyphs through flash data files, refusals, silence and bad usage.
#include "ctl/ctl_process.h"
#include "ctl/devsim_requests.h"
#include "osd/flash_data_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

// The OSD tests run on a 4 x 4 matrix.
bool startOsdSim(PtySim &sim, CtlProgram &ctl, const QStringList &extra = {})
{
    // Extra arguments go after the matrix size, so a test row can add simulator switches such as
    // --refuse-code without repeating the size.
    return sim.start(ctl, QStringList{QStringLiteral("--outputs"), QStringLiteral("4"),
                                      QStringLiteral("--inputs"), QStringLiteral("4")} +
                              extra);
}

// Lines keep their order, and blank ones stay as empty strings. A missing or non-array "text" also
// gives an empty list, since toArray() then returns an empty array.
QStringList textOf(const QJsonObject &settings)
{
    QStringList lines;
    for (const QJsonValue &line : settings.value("text").toArray())
        lines.append(line.toString());
    return lines;
}

// Opening with WriteOnly drops earlier content. True means that write() took all the bytes; the
// destructor closes and flushes the file on return, before the caller starts the program that
// reads it.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

// Each test makes its own CtlProgram, and those that need a device start their own simulator, so
// settings changed by one test cannot reach another. A test acts through runs of the program, then
// looks at the exit code, the JSON document or the requests in sim.log.
class TestCtlOsd : public QObject
{
    Q_OBJECT

private slots:
    void readShowsWhatTheDeviceHolds();
    void textIsSentAndReadBack_data();
    void textIsSentAndReadBack();
    void displayAndStoredModes();
    void fileExportAndImportRestoreTheOsd();
    void importLimitsOutOfRangeValues();
    void clockSyncSendsThreeUpdates();
    void glyphsTravelThroughFlashDataFiles();
    void deviceFailures_data();
    void deviceFailures();
    void badUsage_data();
    void badUsage();
};

void TestCtlOsd::readShowsWhatTheDeviceHolds()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(startOsdSim(sim, ctl), qPrintable(sim.process.errorText()));
    const CtlResult result = ctl.run({"--port", sim.port, "--json", "osd", "output", "2"});
    QVERIFY2(result.exitCode == 0, result.err.constData());
    const QJsonObject osd = result.json();
    // The simulator's factory settings: white on black, alpha 128, 16 x 2, size byte 0x40.
    QCOMPARE(osd.value("port").toInt(), 2);
    QCOMPARE(osd.value("display").toBool(), false);
    QCOMPARE(osd.value("alpha").toInt(), 128);
    // White is FE and black 01 in each channel, not FF and 00. importLimitsOutOfRangeValues meets
    // the same floor, where a colour of 0 reads back as #010101.
    QCOMPARE(osd.value("textColour").toString(), QStringLiteral("#FEFEFE"));
    QCOMPARE(osd.value("backColour").toString(), QStringLiteral("#010101"));
    QCOMPARE(osd.value("width").toInt(), 16);
    QCOMPARE(osd.value("height").toInt(), 2);
    QCOMPARE(osd.value("fontSize").toString(), QStringLiteral("64x64"));
    QCOMPARE(osd.value("textMode").toString(), QStringLiteral("normal"));
    QCOMPARE(osd.value("timeLine").toInt(), 2);
    // The page's read order, then the text header read.
    QList<uint8_t> order;
    for (const LoggedRequest &request : loggedRequests(sim.log)) {
        // Codes outside 0x80 to 0x89 are dropped, so requests of other kinds do not disturb the
        // order. Repeats stay, such as 0x83 twice, and a lost, added or moved read fails the
        // comparison.
        if (request.code >= 0x80 && request.code <= 0x89)
            order.append(request.code);
    }
    QCOMPARE(order, (QList<uint8_t>{0x87, 0x80, 0x89, 0x82, 0x86, 0x81, 0x83, 0x83, 0x84}));
}

void TestCtlOsd::textIsSentAndReadBack_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("normal, two lines")
        << QStringList{"text", "Lobby", "Floor 2"} << "normal" << QStringList{"Lobby", "Floor 2"};
    // The tab comes back as four spaces; filling up to a multiple of 4 or 8 would give three or
    // seven after the one-letter "a". The blank line must survive as a line of its own.
    QTest::newRow("normal, tab and blank line")
        << QStringList{"text", "a\tb", "", "end"} << "normal" << QStringList{"a    b", "", "end"};
    // Two lines are given and eight come back in 3x3 mode, the other six empty. Eight is also the
    // most that this mode accepts, as a row of badUsage shows.
    QTest::newRow("3x3") << QStringList{"text", "--mode", "3x3", "North", "South"} << "3x3"
                         << QStringList{"North", "South", "", "", "", "", "", ""};
}

void TestCtlOsd::textIsSentAndReadBack()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, mode);
    QFETCH(QStringList, expected);
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(startOsdSim(sim, ctl), qPrintable(sim.process.errorText()));
    const CtlResult result =
        ctl.run(QStringList{"--port", sim.port, "--json", "osd", "1"} + arguments);
    QVERIFY2(result.exitCode == 0, result.err.constData());
    QCOMPARE(result.json().value("textMode").toString(), mode);
    QCOMPARE(textOf(result.json()), expected);
    // No step here switches the display on, and the fresh output in readShowsWhatTheDeviceHolds
    // reads as off, so the text verb has to turn it on itself.
    QCOMPARE(result.json().value("display").toBool(), true);

    // A later read sees the same text: it is the device's, not the verb's memory.
    const CtlResult again = ctl.run({"--port", sim.port, "--json", "osd", "1"});
    QVERIFY2(again.exitCode == 0, again.err.constData());
    QCOMPARE(textOf(again.json()), expected);
}

void TestCtlOsd::displayAndStoredModes()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(startOsdSim(sim, ctl), qPrintable(sim.process.errorText()));
    const QStringList port{"--port", sim.port, "--json"};

    const CtlResult input = ctl.run(port + words("osd input 3 on"));
    QVERIFY2(input.exitCode == 0, input.err.constData());
    QCOMPARE(input.json().value("display").toBool(), true);
    // last() takes the newest request with this code, because 0x87 also opens the read order of an
    // output; the switch must therefore be the final 0x87 in the log. Input 3 travels as the
    // zero-based index 02, and the closing 01 is on.
    QCOMPARE(requestPayloads(sim.log, 0x87).last(), QByteArray::fromHex("024001"));

    const CtlResult all = ctl.run(port + words("osd all off"));
    QVERIFY2(all.exitCode == 0, all.err.constData());
    // "all" travels as FE in place of a port index, and off is the 00 in the last byte.
    QCOMPARE(requestPayloads(sim.log, 0x87).last(), QByteArray::fromHex("fe0000"));

    QCOMPARE(ctl.run(port + QStringList{"osd", "1", "text", "Saved"}).exitCode, 0);
    const CtlResult saved = ctl.run(port + words("osd 1 mode save 4"));
    QVERIFY2(saved.exitCode == 0, saved.err.constData());
    QCOMPARE(saved.json().value("saved").toInt(), 4);
    // Overwriting the text before the recall matters: without it, a recall that did nothing would
    // still read back "Saved".
    QCOMPARE(ctl.run(port + QStringList{"osd", "1", "text", "Other"}).exitCode, 0);
    const CtlResult recalled = ctl.run(port + words("osd 1 mode recall 4"));
    QVERIFY2(recalled.exitCode == 0, recalled.err.constData());
    // The time's line (line 2) follows the text's own line and reads back empty.
    QCOMPARE(textOf(recalled.json()), (QStringList{"Saved", ""}));

    const CtlResult reset = ctl.run(port + words("osd 1 reset"));
    QVERIFY2(reset.exitCode == 0, reset.err.constData());
    QCOMPARE(textOf(reset.json()), QStringList{});
    QCOMPARE(requestPayloads(sim.log, 0x88).last(), QByteArray::fromHex("008008"));
}

// Export, reset and import run on the same output. The bytes of the file are checked in between,
// so an export and an import that share a mistake do not pass together.
void TestCtlOsd::fileExportAndImportRestoreTheOsd()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(startOsdSim(sim, ctl), qPrintable(sim.process.errorText()));
    const QStringList port{"--port", sim.port, "--json"};
    const QString file = ctl.filePath("lobby.osd");

    QCOMPARE(ctl.run(port + words("osd 2 transparent on")).exitCode, 0);
    QCOMPARE(ctl.run(port + QStringList{"osd", "2", "text", "Welcome", "Hall B"}).exitCode, 0);
    const CtlResult exported = ctl.run(port + QStringList{"osd", "2", "export", file});
    QVERIFY2(exported.exitCode == 0, exported.err.constData());
    QCOMPARE(exported.json().value("lines").toInt(), 2);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray content = written.readAll();
    QVERIFY(content.startsWith("\xEF\xBB\xBF[OSD-CONFIG]\r\n"));
    // One search for both lines also checks that they are adjacent, in order and numbered from 001
    // with three digits.
    QVERIFY(content.contains("\r\nLine_001=Welcome\r\nLine_002=Hall B\r\n"));

    // Everything changed, on another output too, then the file brings output 2 back.
    QCOMPARE(ctl.run(port + words("osd 2 reset")).exitCode, 0);
    const CtlResult imported = ctl.run(port + QStringList{"osd", "2", "import", file});
    QVERIFY2(imported.exitCode == 0, imported.err.constData());
    QCOMPARE(textOf(imported.json()), (QStringList{"Welcome", "Hall B"}));
    QCOMPARE(imported.json().value("transparent").toBool(), true);
    QCOMPARE(imported.json().value("clamped").toArray().size(), 0);
}

// Values out of range do not make the import fail: the run ends with 0, the settings read back are
// limited, the keys concerned are listed and standard error carries a notice.
void TestCtlOsd::importLimitsOutOfRangeValues()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(startOsdSim(sim, ctl), qPrintable(sim.process.errorText()));
    // Lower-case keys, no alpha (the device's own stays), values far out of range.
    const QString file = ctl.filePath("wild.osd");
    QVERIFY(writeFile(file, "\xEF\xBB\xBF[osd-config]\r\nosd_text_color=-5\r\nOSD_POS_ABS=1\r\n"
                            "OSD_POS_X=99999\r\nOSD_POS_Y=-3\r\nOSD_FONT_SIZE=40\r\n"
                            "OSD_CONTENT_LINES=100000\r\nLine_001=Only\r\n"));
    const CtlResult result = ctl.run({"--port", sim.port, "--json", "osd", "3", "import", file});
    QVERIFY2(result.exitCode == 0, result.err.constData());
    const QJsonObject osd = result.json();
    QCOMPARE(osd.value("alpha").toInt(), 128);
    QCOMPARE(osd.value("textColour").toString(), QStringLiteral("#010101")); // 0 sent as 01 01 01
    QCOMPARE(osd.value("x").toInt(), 1920);
    QCOMPARE(osd.value("y").toInt(), 0);
    // The file's number is not a size in pixels: 40 ends as 144x144, not as 40x40.
    QCOMPARE(osd.value("fontSize").toString(), QStringLiteral("144x144"));
    // value(0) gives an empty string for an empty list, so a lost text fails the comparison
    // instead of stopping on a bad index.
    QCOMPARE(textOf(osd).value(0), QStringLiteral("Only"));
    QVERIFY(textOf(osd).size() <= 23);
    const QJsonArray clamped = osd.value("clamped").toArray();
    QVERIFY(clamped.contains(QJsonValue("OSD_POS_X")));
    // Keys are reported in upper case: the file spells this one osd_text_color. Its -5 was first
    // limited to 0, which is what puts it on the list.
    QVERIFY(clamped.contains(QJsonValue("OSD_TEXT_COLOR")));
    QVERIFY2(result.err.contains("limited"), result.err.constData());
}

// The last update is compared with the clock that the verb reports, not with this machine's time,
// so a second that passes during the run does no harm.
void TestCtlOsd::clockSyncSendsThreeUpdates()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(startOsdSim(sim, ctl), qPrintable(sim.process.errorText()));
    const CtlResult result = ctl.run({"--port", sim.port, "--json", "osd", "clock", "sync"});
    QVERIFY2(result.exitCode == 0, result.err.constData());
    const QDateTime clock =
        QDateTime::fromString(result.json().value("clock").toString(), Qt::ISODate);
    QVERIFY(clock.isValid());

    QList<QByteArray> updates;
    for (const QByteArray &payload : requestPayloads(sim.log, 0x85)) {
        // The cast is needed: where char is signed, the byte 0xFE reads as -2 and would not equal
        // 254.
        if (uint8_t(payload[0]) == 0xFE)
            updates.append(payload);
    }
    // The count comes first because the lines below index entries 0 and 2. The second byte of the
    // middle update is left unchecked.
    QCOMPARE(updates.size(), 3);
    QCOMPARE(uint8_t(updates[0][1]), uint8_t(0x00));
    QCOMPARE(uint8_t(updates[2][1]), uint8_t(0x23)); // the last one says so
    QByteArray digits;
    // The 14 characters become 14 bytes that hold the digits' values: an hour of "09" gives 00 09,
    // not the character codes 30 39.
    for (const char c : clock.toString("yyyyMMddHHmmss").toLatin1())
        digits.append(char(c - '0'));
    // Four bytes stand before the digits, so equality also fixes the payload at 18 bytes.
    QCOMPARE(updates[2].mid(4), digits);
}

void TestCtlOsd::glyphsTravelThroughFlashDataFiles()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(startOsdSim(sim, ctl), qPrintable(sim.process.errorText()));
    const QStringList port{"--port", sim.port, "--json"};
    const QString first = ctl.filePath("first.txt");
    const QString second = ctl.filePath("second.txt");

    const CtlResult read = ctl.run(port + QStringList{"font", "read", "1", first});
    QVERIFY2(read.exitCode == 0, read.err.constData());
    QFile file(first);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), FlashDataFile::content(GlyphSet())); // the built-in set
    file.close();

    // A changed glyph, written in upper-case hex, to every output, read back from another one.
    GlyphSet changed;
    GlyphSet::Data data = changed.data(12);
    // The value needs a letter in hex: 0x12 looks the same in both cases, and the upper-case
    // spelling would then test nothing.
    data[0] = 0xAB;
    changed.setData(12, data);
    QByteArray upper = FlashDataFile::content(changed);
    upper.replace("0xab", "0xAB");
    QVERIFY(writeFile(second, upper));
    const CtlResult written = ctl.run(port + QStringList{"font", "write", "all", second});
    QVERIFY2(written.exitCode == 0, written.err.constData());
    QCOMPARE(requestPayloads(sim.log, 0xBB).last().size(), 35);
    // The file itself on standard output, which --json keeps for its document.
    const QStringList plainPort{"--port", sim.port};
    const CtlResult back = ctl.run(plainPort + QStringList{"font", "read", "4", "-"});
    QVERIFY2(back.exitCode == 0, back.err.constData());
    // The reference is content(), not the upper-case file: the spelling of the hex digits is not
    // expected to survive the trip through the device. Equality also means that nothing else is
    // printed on standard output.
    QCOMPARE(back.out, FlashDataFile::content(changed));

    const CtlResult defaults = ctl.run(port + words("font defaults 4"));
    QVERIFY2(defaults.exitCode == 0, defaults.err.constData());
    QCOMPARE(ctl.run(plainPort + QStringList{"font", "read", "4", "-"}).out,
             FlashDataFile::content(GlyphSet()));
}

// Exit 1 goes with a device that refuses, stays silent or has no OSD; exit 2 goes with arguments
// that do not fit, such as a port past the last output or a text too long.
void TestCtlOsd::deviceFailures_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // --refuse-code takes the request code in decimal: 135 is 0x87, the display switch, 187 is
    // 0xBB, used for glyphs, and 132 is 0x84, the text header. The two spaces in this message are
    // part of it.
    QTest::newRow("display refused")
        << words("--refuse-code 135") << words("osd 1 on") << 1 << "OSD CTRL:Display  failed!";
    QTest::newRow("glyph refused")
        << words("--refuse-code 187") << words("font defaults") << 1 << "refused request 0xbb";
    QTest::newRow("text header refused")
        << words("--refuse-code 132") << words("osd 1 text Hi") << 1 << "refused request 0x84";
    QTest::newRow("silent") << words("--drop-every 1") << words("osd 1") << 1
                            << "device response timeout";
    QTest::newRow("board without OSD") << words("--output-types 8") << words("osd 1") << 1
                                       << "has no OSD (board type HDMI-Direct)";
    QTest::newRow("port beyond the matrix")
        << QStringList{} << words("osd 5") << 2 << "the device has 4 outputs, not 5";
    QTest::newRow("text beyond a line")
        << QStringList{} << QStringList{"osd", "1", "text", QString(80, 'x')} << 2
        << "cannot carry all of the text";
}

void TestCtlOsd::deviceFailures()
{
    QFETCH(QStringList, simArgs);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(startOsdSim(sim, ctl, simArgs), qPrintable(sim.process.errorText()));
    const CtlResult result = ctl.run(QStringList{"--port", sim.port, "--json"} + arguments, 20000);
    // Looked at before the exit code, so that a run cut off by the time limit is not judged by a
    // code it did not return.
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.contains(message.toUtf8()), result.err.constData());
    // A device failure must also stand as "error" in the JSON document; for exit 2 the test makes
    // no claim about standard output.
    if (exitCode == 1)
        QVERIFY(result.json().value("error").toString().contains(message));
}

// "@flash" and "@osd" are markers, because the real paths are known only once badUsage has its
// CtlProgram.
void TestCtlOsd::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("no port") << words("osd") << "needs more arguments";
    QTest::newRow("port not a number") << words("osd first") << "not a port number";
    QTest::newRow("side without number") << words("osd output") << "name the port";
    QTest::newRow("unknown action") << words("osd 1 blink") << "unknown OSD action";
    QTest::newRow("input text") << words("osd input 1 text a") << "only be switched on or off";
    QTest::newRow("all text") << words("osd all text a") << "takes on, off or reset";
    QTest::newRow("transparent alone") << words("osd 1 transparent") << "needs one argument";
    QTest::newRow("transparent word") << words("osd 1 transparent maybe") << "on or off";
    QTest::newRow("extra argument") << words("osd 1 on now") << "unexpected argument";
    QTest::newRow("text without lines") << words("osd 1 text") << "at least one LINE";
    QTest::newRow("bad mode") << words("osd 1 text --mode 5x5 a") << "normal, 3x3 or 3x4";
    QTest::newRow("mode elsewhere") << words("osd 1 on --mode 3x3") << "--mode belongs";
    // "twelve-chars" has 12 characters, one more than a 3x4 line takes.
    QTest::newRow("grid line too long")
        << words("osd 1 text --mode 3x4 twelve-chars") << "3x4 mode takes 11";
    QTest::newRow("too many grid lines")
        << words("osd 1 text --mode 3x3 1 2 3 4 5 6 7 8 9") << "at most 8 lines";
    QTest::newRow("mode action") << words("osd 1 mode keep 1") << "mode save M";
    QTest::newRow("mode slot") << words("osd 1 mode save 9") << "from 1 to 8";
    QTest::newRow("import missing") << words("osd 1 import /no/such.osd") << "cannot read";
    QTest::newRow("import not an OSD file") << words("osd 1 import @flash") << "no [OSD-CONFIG]";
    QTest::newRow("font file missing") << words("font write 1 /no/such.txt") << "cannot read";
    QTest::newRow("font file format") << words("font write all @osd") << "file format error!";
    // "font write" accepts "all", as in the row above, but a read needs one port.
    QTest::newRow("font read all") << words("font read all x.txt") << "not a port number";
    QTest::newRow("font defaults port") << words("font defaults zero") << "not a port number";
}

void TestCtlOsd::badUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    // "@flash" and "@osd" stand for files of the other kind.
    const QString flash = ctl.filePath("glyphs.txt");
    const QString osd = ctl.filePath("settings.osd");
    QVERIFY(writeFile(flash, FlashDataFile::content(GlyphSet())));
    QVERIFY(writeFile(osd, "\xEF\xBB\xBF[OSD-CONFIG]\r\nOSD_ALPHA=5\r\n"));
    arguments.replaceInStrings(QStringLiteral("@flash"), flash);
    arguments.replaceInStrings(QStringLiteral("@osd"), osd);
    // No device is needed to refuse these: the port named does not exist.
    const CtlResult result =
        ctl.run(QStringList{"--port", ctl.filePath("no-tty")} + arguments, 10000);
    const QString fault = usageRefusalFault(result, message);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// QTEST_GUILESS_MAIN runs on a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCtlOsd)
#include "tst_ctl_osd.moc"
