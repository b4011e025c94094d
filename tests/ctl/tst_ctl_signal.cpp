// The signal verbs of qelvo-ctl against qelvo-devsim: the board table, type, format and audio
// changes with their requests and read-backs, the bulk sets, picture and position values, the
// device's refusals, a silent device and bad usage.
#include "ctl/devsim_requests.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

// Inputs DVI, CVBS, VGA, UHD-HDMI; outputs HDMI, HDMI-Direct, HDBST, DVI, UHD-DVI, Fiber, HDMI,
// HDMI-Direct. Output o shows input o mod 4, so output 4 is fed the UHD input's 2160p.
const char *const Boards = "--outputs 8 --inputs 4 --input-types 3,4,6,9 "
                           "--output-types 7,8,2,3,10,0";

// Ports count from 1 and the array from 0, so output 2 is entry 1. A number past the end gives an
// undefined value and thus an empty object, which fails the caller's comparison instead of
// crashing.
QJsonObject port(const QJsonObject &document, const char *side, int number)
{
    return document.value(side).toArray().at(number - 1).toObject();
}

// A missing or non-array value gives an empty list, the same as a board without choices.
QStringList strings(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &entry : value.toArray())
        list.append(entry.toString());
    return list;
}

} // namespace

// Tests that change or read signal settings start a simulator of their own. The badUsage rows
// share m_usageSim, which works because a refused command must leave the device as it was.
class TestCtlSignal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void boardTableShowsEveryPort();
    void changeIsSentAndReadBack_data();
    void changeIsSentAndReadBack();
    void allVgaSetsMultiFormatBoardsOnly();
    void stitchedPortsKeepTheirSettings_data();
    void stitchedPortsKeepTheirSettings();
    void pictureAndPosition_data();
    void pictureAndPosition();
    void refusedPositionGivesDesktopMessage();
    void badUsage_data();
    void badUsage();

private:
    // Declared before m_usageSim, which is started with it, so the simulator is destroyed first.
    CtlProgram m_ctl;
    PtySim m_usageSim; // only read by the usage rows
};

// Qt Test runs this once before the other slots and skips them all if it fails, so badUsage can
// count on a running simulator.
void TestCtlSignal::initTestCase()
{
    QVERIFY(m_ctl.isValid());
    QVERIFY2(m_usageSim.start(m_ctl, words(Boards)), qPrintable(m_usageSim.process.errorText()));
}

void TestCtlSignal::boardTableShowsEveryPort()
{
    CtlProgram ctl;
    PtySim sim;
    QVERIFY2(sim.start(ctl, words(Boards)), qPrintable(sim.process.errorText()));
    const CtlResult result = ctl.run({"--port", sim.port, "--json", "signal"});
    QVERIFY2(result.exitCode == 0, result.err.constData());
    const QJsonObject table = result.json();
    QCOMPARE(table.value("inputs").toArray().size(), 4);
    QCOMPARE(table.value("outputs").toArray().size(), 8);

    const QStringList inputTypes{"DVI", "CVBS", "VGA", "UHD-HDMI"};
    for (int number = 1; number <= 4; ++number)
        QCOMPARE(port(table, "inputs", number).value("typeEntry").toString(),
                 inputTypes[number - 1]);
    // What the type list offers follows the board: a UHD input has no choice.
    QCOMPARE(strings(port(table, "inputs", 2).value("typeChoices")),
             (QStringList{"DVI", "CVBS", "YPbPr", "VGA"}));
    QVERIFY(strings(port(table, "inputs", 4).value("typeChoices")).isEmpty());
    QCOMPARE(strings(port(table, "inputs", 4).value("audioChoices")),
             (QStringList{"Auto", "External"}));
    QCOMPARE(strings(port(table, "inputs", 1).value("formatChoices")).size(), 7);
    QCOMPARE(strings(port(table, "inputs", 4).value("formatChoices")).size(), 16);
    QCOMPARE(port(table, "inputs", 2).value("timing").toObject().value("text").toString(),
             QStringLiteral("720x576i50"));

    // The HDMI-Direct output's HDCP and the HDBST variant are read at connect.
    const QStringList outputTypes{"HDMI",    "HDCP-OFF", "HDBST-HDMI", "DVI",
                                  "UHD-DVI", "Fiber",    "HDMI",       "HDCP-OFF"};
    // Six types are given for eight outputs and the list starts again: output 7 takes the first,
    // HDMI, and output 8 the second, HDMI-Direct.
    for (int number = 1; number <= 8; ++number)
        QCOMPARE(port(table, "outputs", number).value("typeEntry").toString(),
                 outputTypes[number - 1]);
    // The type entry of an HDMI-Direct output is its HDCP state, which is what can be chosen
    // there; the board's own name is in "typeName".
    QCOMPARE(port(table, "outputs", 2).value("typeName").toString(), QStringLiteral("HDMI-Direct"));
    QCOMPARE(strings(port(table, "outputs", 2).value("typeChoices")),
             (QStringList{"HDCP-OFF", "HDCP-ON"}));
    QVERIFY(strings(port(table, "outputs", 6).value("typeChoices")).isEmpty());
    QCOMPARE(port(table, "outputs", 1).value("formatEntry").toString(),
             QStringLiteral("1920x1080p60"));

    const CtlResult text = ctl.run({"--port", sim.port, "signal"});
    QVERIFY2(text.exitCode == 0, text.err.constData());
    QVERIFY(text.out.startsWith("Input  Type      Format"));
    // The leading newline ties the 2 to the start of a row. Input 2 has such a row too, but it is
    // a CVBS board, so this match can only be output 2.
    QVERIFY(text.out.contains("\n2       HDCP-OFF"));
}

// The first payload byte is the zero-based port: output 5 is 04. The second has the bit 0x40 in
// the rows for inputs and lacks it for outputs, and the third is the new value, such as 06 for
// VGA.
void TestCtlSignal::changeIsSentAndReadBack_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("payload"); // the change as it must reach the device

    QTest::newRow("DVI input to VGA") << words("signal type input 1 vga") << "typeEntry"
                                      << "VGA" << 0xB0 << hexBytes("00 60 06");
    // HDCP is chosen through the type verb but travels as request 0xB9, while the other type rows
    // use 0xB0.
    QTest::newRow("HDMI-Direct output HDCP on")
        << words("signal type output 2 HDCP-ON") << "typeEntry"
        << "HDCP-ON" << 0xB9 << hexBytes("01 00 02");
    QTest::newRow("HDBST output variant") << words("signal type output 3 hdbst-dvi") << "typeEntry"
                                          << "HDBST-DVI" << 0xB0 << hexBytes("02 00 01");
    QTest::newRow("DVI output to YPbPr") << words("signal type output 4 YPbPr") << "typeEntry"
                                         << "YPbPr" << 0xB0 << hexBytes("03 00 05");
    // Names may be typed in any case here, and the answer gives them in the spelling of the
    // board's list.
    QTest::newRow("UHD output") << words("signal type output 5 uhd-hdmi-2.2") << "typeEntry"
                                << "UHD-HDMI-2.2" << 0xB0 << hexBytes("04 00 0C");
    QTest::newRow("output format") << words("signal format output 1 1280x720p60") << "formatEntry"
                                   << "1280x720p60" << 0xB1 << hexBytes("00 00 01");
    QTest::newRow("input format") << words("signal format input 2 1920x1080p50") << "formatEntry"
                                  << "1920x1080p50" << 0xB1 << hexBytes("01 40 05");
    // The value depends on the board's own format list: 05 is 4K on this UHD input but
    // 1920x1080p50 on the CVBS input in the row above.
    QTest::newRow("UHD input format") << words("signal format input 4 4k") << "formatEntry"
                                      << "4K" << 0xB1 << hexBytes("03 40 05");
    QTest::newRow("UHD input audio") << words("signal audio 4 external") << "audioSelect"
                                     << "external" << 0xC4 << hexBytes("03 60 01");
}

void TestCtlSignal::changeIsSentAndReadBack()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(int, code);
    QFETCH(QByteArray, payload);

    CtlProgram ctl;
    PtySim sim;
    QVERIFY2(sim.start(ctl, words(Boards)), qPrintable(sim.process.errorText()));
    // The audio verb names no side, as it concerns inputs: the port is word 2 in "signal audio 4
    // external" but word 3 in "signal type input 1 vga". Adding an "s" to the side gives the key
    // of the JSON array.
    const bool audio = arguments.at(1) == QLatin1String("audio");
    const QString side = audio ? QStringLiteral("inputs") : arguments.at(2) + QLatin1Char('s');
    const int number = arguments.at(audio ? 2 : 3).toInt();
    const CtlResult result = ctl.run(QStringList{"--port", sim.port, "--json"} + arguments);
    QVERIFY2(result.exitCode == 0, result.err.constData());
    QCOMPARE(result.json().value(field).toString(), value);
    QCOMPARE(result.json().value("number").toInt(), number);

    // The change reached the device as the page sends it, and the device keeps it.
    const QList<LoggedRequest> sent = loggedRequests(sim.log, uint8_t(code));
    // any_of is used because the same request code can also serve for reads, so the change need
    // not be the only entry or the last.
    QVERIFY(std::any_of(sent.begin(), sent.end(),
                        [&](const LoggedRequest &request) { return request.payload == payload; }));
    const CtlResult table = ctl.run({"--port", sim.port, "--json", "signal"});
    if (!audio) // the connect reads do not read the audio of a UHD input back
        QCOMPARE(port(table.json(), qPrintable(side), number).value(field).toString(), value);
}

// Outputs 1, 4 and 7, the HDMI and DVI boards, turn to VGA. The HDMI-Direct, HDBST, UHD and Fiber
// boards are passed over without an error, which makes the count 3.
void TestCtlSignal::allVgaSetsMultiFormatBoardsOnly()
{
    CtlProgram ctl;
    PtySim sim;
    QVERIFY2(sim.start(ctl, words(Boards)), qPrintable(sim.process.errorText()));
    const CtlResult result =
        ctl.run({"--port", sim.port, "--json", "signal", "all", "output", "vga"});
    QVERIFY2(result.exitCode == 0, result.err.constData());
    QCOMPARE(result.json().value("changed").toInt(), 3);
    const QStringList expected{"VGA",     "HDCP-OFF", "HDBST-HDMI", "VGA",
                               "UHD-DVI", "Fiber",    "VGA",        "HDCP-OFF"};
    for (int number = 1; number <= 8; ++number)
        QCOMPARE(port(result.json(), "outputs", number).value("typeEntry").toString(),
                 expected[number - 1]);
    QList<QByteArray> sets;
    for (const LoggedRequest &request : loggedRequests(sim.log, 0xB0)) {
        // Requests with the bit 0x80 in the second byte are reads, like A1 in the "read picture"
        // row, and are left out. The cast keeps the byte unsigned before the test.
        if (!(uint8_t(request.payload.at(1)) & 0x80))
            sets.append(request.payload);
    }
    // Comparing the whole list shows that each of the three boards is set once, in port order, and
    // that nothing was sent to the boards passed over.
    QCOMPARE(sets,
             (QList<QByteArray>{hexBytes("00 00 06"), hexBytes("03 00 06"), hexBytes("06 00 06")}));
}

void TestCtlSignal::stitchedPortsKeepTheirSettings_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("change"); // must reach the device exactly when the exit is 0

    // Outputs 1 and 2 form the device's stitched wall; output 1 shows input 1.
    QTest::newRow("output type") << words("signal type output 1 vga") << 1 << 0xB0
                                 << hexBytes("00 00 06");
    QTest::newRow("HDMI-Direct HDCP")
        << words("signal type output 2 hdcp-on") << 1 << 0xB9 << hexBytes("01 00 02");
    QTest::newRow("output format")
        << words("signal format output 1 1280x720p60") << 1 << 0xB1 << hexBytes("00 00 01");
    // Input 1 is outside the wall itself but feeds output 1, so changing its format would change
    // what the wall receives.
    QTest::newRow("input format") << words("signal format input 1 1920x1080p50") << 1 << 0xB1
                                  << hexBytes("00 40 05");
    // The wall fixes an input's format only, and nothing of a port outside it.
    QTest::newRow("input type") << words("signal type input 1 vga") << 0 << 0xB0
                                << hexBytes("00 60 06");
    QTest::newRow("output beside the wall")
        << words("signal type output 4 vga") << 0 << 0xB0 << hexBytes("03 00 06");
    // --force stands before the verb and lets through the same change that the first row sees
    // refused.
    QTest::newRow("forced") << words("--force signal type output 1 vga") << 0 << 0xB0
                            << hexBytes("00 00 06");
}

void TestCtlSignal::stitchedPortsKeepTheirSettings()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(int, code);
    QFETCH(QByteArray, change);

    CtlProgram ctl;
    PtySim sim;
    // The wall comes from the simulator's start arguments, so the program has to learn of it from
    // the device before it can refuse.
    QVERIFY2(sim.start(ctl, words(Boards) + words("--layout 1x2")),
             qPrintable(sim.process.errorText()));
    const CtlResult result = ctl.run(QStringList{"--port", sim.port} + arguments);
    QVERIFY2(result.exitCode == exitCode, result.err.constData());
    if (exitCode != 0)
        QVERIFY2(
            result.err.contains("Current port is used in TV Wall, can not change its settings!"),
            result.err.constData());
    const QList<QByteArray> sent = requestPayloads(sim.log, uint8_t(code));
    // One comparison covers both directions: with exit 1 the change must be absent from the log,
    // with exit 0 it must be there. A refusal that came after sending would fail here.
    QCOMPARE(sent.contains(change), exitCode == 0);
}

void TestCtlSignal::pictureAndPosition_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("value");   // as the device reported it afterwards
    QTest::addColumn<int>("maximum"); // of the item's range
    QTest::addColumn<QByteArray>("payload");

    // The third byte is the value in hex: 128 is 80, and below 90 is 5A and 40 is 28. The maximum
    // depends on the board, 255 here and 100 on the UHD output.
    QTest::newRow("brightness") << words("picture output 1 brightness 128") << "brightness" << 128
                                << 255 << hexBytes("00 20 80");
    QTest::newRow("UHD sharpness") << words("picture output 5 sharpness 90") << "sharpness" << 90
                                   << 100 << hexBytes("04 23 5A");
    QTest::newRow("VGA input position")
        << words("position input 3 hsize 40") << "hSize" << 40 << 100 << hexBytes("02 62 28");
    // A signed number is a step, not a target: the value byte stays 00, and the new value is the
    // one the device reports. From 50, one step down gives 49, and in the next row one step up
    // gives 51.
    QTest::newRow("output position step down")
        << words("position output 1 vstart -1") << "vStart" << 49 << 100 << hexBytes("00 11 00");
    QTest::newRow("CVBS input step up")
        << words("position input 2 hstart +1") << "hStart" << 51 << 100 << hexBytes("01 40 00");
    // Without an item the verb just reads. Its second byte A1 is 21 with the read bit 0x80 added,
    // and 06 is output 7.
    QTest::newRow("read picture") << words("picture output 7") << "contrast" << 128 << 255
                                  << hexBytes("06 A1 00");
}

void TestCtlSignal::pictureAndPosition()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, item);
    QFETCH(int, value);
    QFETCH(int, maximum);
    QFETCH(QByteArray, payload);

    CtlProgram ctl;
    PtySim sim;
    QVERIFY2(sim.start(ctl, words(Boards)), qPrintable(sim.process.errorText()));
    const CtlResult result = ctl.run(QStringList{"--port", sim.port, "--json"} + arguments);
    QVERIFY2(result.exitCode == 0, result.err.constData());
    const QJsonObject document = result.json();
    // The fallback of -1 is expected by no row, so a missing item cannot pass for a value.
    QCOMPARE(document.value("values").toObject().value(item).toInt(-1), value);
    const QJsonValue range = document.value("maximum");
    // The maximum is either one number for all items or an object with one for each. Items of one
    // board can differ: output 1 takes brightness up to 255 but sharpness only up to 10, as
    // badUsage shows.
    QCOMPARE(range.isObject() ? range.toObject().value(item).toInt() : range.toInt(), maximum);
    const QList<LoggedRequest> sent =
        loggedRequests(sim.log, arguments.first() == "picture" ? 0xB2 : 0xB3);
    QVERIFY(std::any_of(sent.begin(), sent.end(),
                        [&](const LoggedRequest &request) { return request.payload == payload; }));
}

void TestCtlSignal::refusedPositionGivesDesktopMessage()
{
    CtlProgram ctl;
    PtySim sim;
    QVERIFY2(sim.start(ctl, words(Boards)), qPrintable(sim.process.errorText()));
    // The scaler of output 4 is fed 2160p, not the 1080p it needs.
    const CtlResult refused =
        ctl.run({"--port", sim.port, "--json", "position", "output", "4", "hstart", "20"});
    QCOMPARE(refused.exitCode, 1);
    const QString message = refused.json().value("error").toString();
    // The text is matched to the character, line break and run of spaces included, but only up to
    // "and", so the rest is left open.
    QVERIFY2(message.startsWith("Board config is not right for finetune!\nThe input resolution of "
                                "OutputBoard must be 1920x1080P;     and"),
             qPrintable(message));
    QVERIFY(refused.err.contains("Board config is not right for finetune!"));
    // isNull() is false for a key that is missing, so "hStart" has to be present with an explicit
    // null: a refused change reports no value.
    QVERIFY(refused.json().value("values").toObject().value("hStart").isNull());

    // An enhanced device has no position fine-tune at all: a property of the device, not bad
    // usage.
    CtlProgram enhancedCtl;
    PtySim enhanced;
    QVERIFY2(enhanced.start(enhancedCtl, words("--enhanced --input-types 4")),
             qPrintable(enhanced.process.errorText()));
    const CtlResult none = enhancedCtl.run({"--port", enhanced.port, "position", "input", "1"});
    QCOMPARE(none.exitCode, 1);
    QVERIFY2(none.err.contains("no picture position fine-tune"), none.err.constData());
    // No 0xB3 request in the log means that the program knew the answer from the device's kind and
    // did not try the position first.
    QVERIFY(loggedRequests(enhanced.log, 0xB3).isEmpty());
}

// In the first group the words alone are wrong. In the second they are well formed, and the fault
// shows only against the boards in the simulator.
void TestCtlSignal::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    // Refused before any device is looked for.
    QTest::newRow("side") << words("signal type sideways 1 vga") << "say input or output";
    QTest::newRow("port zero") << words("signal format input 0 PAL") << "not a port number";
    QTest::newRow("type name missing") << words("signal type input 1") << "needs more arguments";
    QTest::newRow("all hdmi") << words("signal all input hdmi") << "say dvi or vga";
    QTest::newRow("picture of an input") << words("picture input 1") << "output boards";
    QTest::newRow("picture without value")
        << words("picture output 1 brightness") << "give the VALUE";
    QTest::newRow("picture item") << words("picture output 1 gamma 3")
                                  << "say brightness|contrast|saturation|sharpness";
    QTest::newRow("position item") << words("position output 1 width 3") << "say hstart";
    // Refused once the device is known.
    QTest::newRow("beyond the device")
        << words("signal type output 9 hdmi") << "the device has 8 outputs, not 9";
    QTest::newRow("fiber type") << words("signal type output 6 dvi")
                                << "output 6 is a Fiber board; its type cannot be chosen";
    QTest::newRow("UHD input type") << words("signal type input 4 dvi")
                                    << "input 4 is a UHD-HDMI board; its type cannot be chosen";
    QTest::newRow("not a type") << words("signal type input 2 xga")
                                << "\"xga\" is not a type of input 2; choose one of: DVI, CVBS, "
                                   "YPbPr, VGA";
    // The short "720p" is not matched to a longer entry; the full "1280x720p60" is what
    // changeIsSentAndReadBack uses on the same output.
    QTest::newRow("not a format") << words("signal format output 1 720p")
                                  << "not a format of output 1";
    QTest::newRow("fiber format") << words("signal format output 6 PAL")
                                  << "its format cannot be chosen";
    QTest::newRow("audio of a VGA input")
        << words("signal audio 3 external") << "input 3 is a VGA board; its audio cannot be chosen";
    // The range follows the board: 101 is too much for this UHD output, while output 1 takes a
    // brightness of 128. The rows for sharpness and position also go one past their ends, with 11
    // and 101.
    QTest::newRow("UHD range") << words("picture output 5 brightness 101")
                               << "the brightness of output 5 runs from 0 to 100";
    QTest::newRow("sharpness range")
        << words("picture output 1 sharpness 11") << "runs from 0 to 10";
    QTest::newRow("HDMI-Direct picture")
        << words("picture output 2 contrast 3") << "output 2 is an HDMI-Direct board";
    QTest::newRow("DVI input position")
        << words("position input 1 hsize 3") << "only CVBS, YPbPr and VGA inputs";
    QTest::newRow("position range") << words("position input 2 hsize 101") << "runs from 0 to 100";
}

void TestCtlSignal::badUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // The rows share one simulator, so a new row must be a command that is refused; one that
    // succeeded would change the boards the other rows count on.
    const CtlResult result = m_ctl.run(QStringList{"--port", m_usageSim.port} + arguments, 20000);
    // An empty string means that the refusal was as expected; otherwise the text says what
    // differed and becomes the failure message.
    const QString fault = usageRefusalFault(result, message);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

QTEST_GUILESS_MAIN(TestCtlSignal)
#include "tst_ctl_signal.moc"
