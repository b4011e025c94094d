// The simulated extender pair, checked through the real line builders and the transcoder.
#include "common/recording_sender.h"
#include "devsim/extender_pair_sim.h"
#include "link/answer_transcoder.h"
#include "link/control_frame.h"
#include "link/extender_lines.h"
#include "link/request_sender.h"

#include <QTest>
#include <functional>

using namespace ExtenderLines;

namespace {

// The pseudo-frame an answer line turns into, or an empty array.
QByteArray transcode(const QByteArray &answer)
{
    // A negative index means the answer holds no keyword the transcoder knows. Plain echoes, such
    // as those of the reset and volume lines, end here as an empty array.
    const int index = AnswerTranscoder::matchKeyword(answer.constData(), int(answer.size()));
    if (index < 0)
        return {};
    uint8_t out[AnswerTranscoder::MaxPseudoFrameLength];
    const int length =
        AnswerTranscoder::transcode(answer.constData(), int(answer.size()), index, out, sizeof out);
    // The bytes are copied out of the local buffer, so the result stays valid after return.
    return QByteArray(reinterpret_cast<const char *>(out), length);
}

// Sends one line to the simulator as it arrives on the wire, without its CR.
QByteArray ask(ExtenderPairSim &sim, const QByteArray &line)
{
    // The CR is cut only when present, so lines from the builders and bare lines both work.
    // chopped() gives a view into `line`, which lives until answer() has returned.
    return sim.answer(QByteArrayView(line).chopped(line.endsWith('\r') ? 1 : 0));
}

QByteArray payloadOf(const QByteArray &frame)
{
    // toByteArray() makes a copy that no longer depends on `frame`, which is often a temporary
    // such as the result of transcode().
    return ControlFrame::payload(frame).toByteArray();
}

using LineCall = std::function<bool(RequestSender &)>;

} // namespace

// QTest keeps the table columns in QVariant, so the function type has to be known to the meta-type
// system.
Q_DECLARE_METATYPE(LineCall)

class TestExtenderPairSim : public QObject
{
    Q_OBJECT

private slots:
    void everyLineIsAnswered_data();
    void everyLineIsAnswered();
    void settingsRoundTrip();
    void manualEdidRoundTrip();
    void defaultEdidVerifies();
    void resetRestoresDefaults();
    void malformedLinesGetNoAnswer_data();
    void malformedLinesGetNoAnswer();
};

// Each row holds a call that sends one line, the code of the frame its answer must turn into, and
// optionally that frame's payload. Some TX and RX pairs have codes of their own, such as AF and
// DD. Others share one code, and a last payload byte then names the unit: 01 for TX, 00 for RX.
void TestExtenderPairSim::everyLineIsAnswered_data()
{
    QTest::addColumn<LineCall>("call");
    QTest::addColumn<int>("code"); // -1: the answer is an echo the tool does not recognise
    QTest::addColumn<QByteArray>("payload"); // checked when not empty

    using R = RequestSender;
    // Leaving out the payload makes the row check the code alone.
    auto row = [](const char *name, LineCall call, int code, QByteArray payload = {}) {
        QTest::newRow(name) << call << code << payload;
    };
    const std::array<uint8_t, EdidPartSize> part{};
    row(
        "tx system info", [](R &s) { return getTxSystemInfo(s); }, 0xAF);
    row(
        "rx system info", [](R &s) { return getRxSystemInfo(s); }, 0xDD);
    row(
        "tx cable length", [](R &s) { return getCableLength(s, Unit::Tx); }, 0xAD, "\x23");
    row(
        "rx cable length", [](R &s) { return getCableLength(s, Unit::Rx); }, 0xDB);
    row(
        "tx link status", [](R &s) { return getLinkStatus(s, Unit::Tx); }, 0xAC, "\x01\x01");
    // The length is given because a plain literal would end at its zero byte and lose the unit.
    row(
        "rx link status", [](R &s) { return getLinkStatus(s, Unit::Rx); }, 0xAC,
        QByteArray("\x01\x00", 2));
    row(
        "tx signal status", [](R &s) { return getSignalStatus(s, Unit::Tx); }, 0xAB);
    row(
        "rx signal status", [](R &s) { return getSignalStatus(s, Unit::Rx); }, 0xAB);
    row(
        "tx pulse hpd", [](R &s) { return pulseHpd(s, Unit::Tx); }, 0xAA);
    row(
        "rx pulse hpd", [](R &s) { return pulseHpd(s, Unit::Rx); }, 0xAA);
    row(
        "tx temp", [](R &s) { return getCpuTemperature(s, Unit::Tx); }, 0xA9, "\x2B"); // 43
    row(
        "rx temp", [](R &s) { return getCpuTemperature(s, Unit::Rx); }, 0xDC);
    // 4B 46 41 hex are the default limits 75, 70 and 65, and 01 names the TX unit.
    row(
        "tx safe temps", [](R &s) { return getSafeTemperatures(s, Unit::Tx); }, 0xA8,
        "\x4B\x46\x41\x01");
    row(
        "rx safe temps", [](R &s) { return getSafeTemperatures(s, Unit::Rx); }, 0xA8);
    row(
        "tx voltages", [](R &s) { return getSupplyVoltages(s, Unit::Tx); }, 0xA7);
    row(
        "rx voltages", [](R &s) { return getSupplyVoltages(s, Unit::Rx); }, 0xA7);
    row(
        "input signals", [](R &s) { return getInputSignals(s); }, 0xA6);
    // The rows with -1 still need an answer from the simulator, but the transcoder must make no
    // frame of it.
    row(
        "vol-", [](R &s) { return cecVolumeDown(s); }, -1);
    row(
        "vol+", [](R &s) { return cecVolumeUp(s); }, -1);
    row(
        "mute", [](R &s) { return cecMute(s); }, -1);
    row(
        "display on", [](R &s) { return displayOn(s); }, -1);
    row(
        "display off", [](R &s) { return displayOff(s); }, -1);
    row(
        "display state", [](R &s) { return getDisplayState(s); }, 0xA5, "\x01\x01");
    row(
        "display power", [](R &s) { return getDisplayPower(s); }, 0xA4);
    row(
        "hdcp get", [](R &s) { return getHdcpOption(s); }, 0xA3);
    row(
        "4k get", [](R &s) { return getFourKHandling(s); }, 0xA2);
    row(
        "no signal get", [](R &s) { return getNoSignalHandling(s); }, 0xA1);
    row(
        "edid get", [](R &s) { return getPredefinedEdid(s); }, 0xA0);
    row(
        "pattern get", [](R &s) { return getTestPattern(s); }, 0xDF);
    row(
        "tx signal error", [](R &s) { return getSignalError(s, Unit::Tx); }, 0xDA);
    row(
        "rx signal error", [](R &s) { return getSignalError(s, Unit::Rx); }, 0xDA);
    row(
        "rx reset", [](R &s) { return s.sendThreadSafe("SET RX RESET-ALL\r", nullptr, 2000, 0); },
        -1);
    row(
        "tx reset", [](R &s) { return s.sendThreadSafe("SET TX RESET-ALL\r", nullptr, 2000, 0); },
        -1);
    // The two arguments come back as 0B and 06 hex, followed by 01 for TX.
    row(
        "pattern set", [](R &s) { return setTestPattern(s, 11, 6); }, 0xDF, "\x0B\x06\x01");
    row(
        "hdcp set", [](R &s) { return setHdcpOption(s, 2); }, 0xA3, "\x02\x01");
    row(
        "edid set", [](R &s) { return setPredefinedEdid(s, 20); }, 0xA0, "\x14\x01");
    row(
        "4k set", [](R &s) { return setFourKHandling(s, 1); }, 0xA2, "\x01\x01");
    row(
        "no signal set", [](R &s) { return setNoSignalHandling(s, 1); }, 0xA1, "\x01\x01");
    row(
        "input hdcp set", [](R &s) { return setInputHdcpConfig(s, 2); }, -1);
    row(
        "auto on/off set", [](R &s) { return setAutoOnOff(s, 1); }, -1);
    row(
        "off timer set", [](R &s) { return setAutoOffTimer(s, 30); }, -1);
    row(
        "vka set", [](R &s) { return setVkaTimeout(s, 7); }, -1);
    // 80, 72 and 60 are 50, 48 and 3C hex. The closing 00 names the RX unit and needs the explicit
    // length.
    row(
        "rx safe temps set", [](R &s) { return setSafeTemperatures(s, Unit::Rx, 80, 72, 60); },
        0xA8, QByteArray("\x50\x48\x3C\x00", 4));
    // The first 00 is the OFF setting, the 01 after it the TX unit.
    row(
        "tx protection set",
        [](R &s) { return s.sendThreadSafe("SET TX SAFE-TEMP-ONOFF OFF\r", nullptr, 2000, 0); },
        0xDE, QByteArray("\x00\x01", 2));
    row(
        "tx upgrade", [](R &s) { return startUpgrade(s, Unit::Tx); }, 0xAE, "\x01");
    row(
        "rx upgrade", [](R &s) { return startUpgrade(s, Unit::Rx); }, 0xAE, QByteArray(1, 0));
    row(
        "edid part get", [](R &s) { return getManualEdidPart(s, 3); }, 0xB8);
    // `part` is captured by value because the stored call runs after this function has returned.
    // The payload starts with three bytes, the third being the offset of the part: (3 - 1) * 16 =
    // 32, or 20 hex. The 16 data bytes follow, here zeros.
    row(
        "edid part set", [part](R &s) { return setManualEdidPart(s, 3, part); }, 0xB8,
        QByteArray(3, 0).replace(2, 1, "\x20") + QByteArray(16, 0));
}

void TestExtenderPairSim::everyLineIsAnswered()
{
    QFETCH(LineCall, call);
    QFETCH(int, code);
    QFETCH(QByteArray, payload);
    RecordingSender sender;
    QVERIFY(call(sender));
    QCOMPARE(sender.frames().size(), 1);
    // A new simulator per row starts from the defaults, so the expected values do not depend on
    // the order of the rows.
    ExtenderPairSim sim;
    const QByteArray answer = ask(sim, sender.frames().front());
    QVERIFY2(answer.endsWith('\r') && answer.count('\r') == 1, answer.constData());
    // The answer must repeat the request without its CR. Values may follow, as in GET TX
    // HDCP-OPTION FOLLOW-INPUT.
    QVERIFY(answer.startsWith(sender.frames().front().chopped(1)));
    const QByteArray frame = transcode(answer);
    if (code < 0) {
        QVERIFY2(frame.isEmpty(), answer.constData());
        return;
    }
    QVERIFY2(!frame.isEmpty(), answer.constData());
    QCOMPARE(int(ControlFrame::command(frame)), code);
    // Comparing as hex text makes a mismatch readable in the test output.
    if (!payload.isEmpty())
        QCOMPARE(payloadOf(frame).toHex(' '), payload.toHex(' '));
}

// Sends one line per setting to the same simulator, then reads the values back from the single
// system info answer. The values differ from the defaults where those are checked elsewhere, such
// as the limits 90, 85, 80 against 75, 70, 65.
void TestExtenderPairSim::settingsRoundTrip()
{
    ExtenderPairSim sim;
    RecordingSender sender;
    setTestPattern(sender, 9, 2);
    setHdcpOption(sender, 3);
    setPredefinedEdid(sender, 21);
    setFourKHandling(sender, 0);
    setNoSignalHandling(sender, 1);
    setSafeTemperatures(sender, Unit::Tx, 90, 85, 80);
    setVkaTimeout(sender, 9);
    setAutoOnOff(sender, 1);
    setAutoOffTimer(sender, 300);
    setInputHdcpConfig(sender, 2);
    sender.sendThreadSafe("SET TX SAFE-TEMP-ONOFF OFF\r", nullptr, 2000, 0);
    displayOff(sender);
    // A refused line gives an empty answer, so this stops at the setting that failed and names it,
    // before the info check.
    for (const QByteArray &line : sender.frames())
        QVERIFY2(!ask(sim, line).isEmpty(), line.constData());

    const QByteArray info = payloadOf(transcode(sim.answer("GET TX SYSTEM-INFO")));
    QCOMPARE(info.size(), 34);
    // The cast to uint8_t matters because char may be signed, and a byte above 127 would then read
    // as negative.
    auto at = [&](int i) { return int(uint8_t(info[i])); };
    QCOMPARE(at(0), 1);
    QCOMPARE(at(1), 9);
    QCOMPARE(at(2), 2);
    QCOMPARE(at(3), 3);
    QCOMPARE(at(4), 21);
    QCOMPARE(at(5), 0);
    QCOMPARE(at(6), 1);
    // The temperature is not set by this test. 43 is the same fixed reading that the "tx temp" row
    // expects as 2B hex.
    QCOMPARE(at(10), 43);
    QCOMPARE(at(11), 90);
    QCOMPARE(at(12), 85);
    QCOMPARE(at(13), 80);
    QCOMPARE(at(28), 0);
    QCOMPARE(at(30), 9);
    QCOMPARE(at(31), 1);
    // One byte carries the timer, so 300 arrives as its low byte, 44.
    QCOMPARE(at(32), 300 & 0xFF);
    QCOMPARE(at(33), 2);
    QCOMPARE(payloadOf(transcode(sim.answer("GET TX DISPLAY-POWER"))), QByteArray("\x00\x01", 2));
    QCOMPARE(payloadOf(transcode(sim.answer("GET TX TEST-PATTERN"))), QByteArray("\x09\x02\x01"));

    // The RX unit keeps its own limits.
    QCOMPARE(payloadOf(transcode(sim.answer("GET RX SYSTEM-INFO"))).mid(1, 3),
             QByteArray("\x4B\x46\x41"));
}

void TestExtenderPairSim::manualEdidRoundTrip()
{
    ExtenderPairSim sim;
    RecordingSender sender;
    std::array<uint8_t, EdidPartSize> part{};
    // The bytes run from F0 to FF, all different, so a shifted or swapped byte would show.
    for (int i = 0; i < EdidPartSize; ++i)
        part[size_t(i)] = uint8_t(0xF0 + i);
    setManualEdidPart(sender, 16, part);
    const QByteArray ack = transcode(ask(sim, sender.frames().front()));
    // The answer to a write has 00 as its second byte, where the read below has 80 hex. The third
    // byte is the offset of part 16: 15 * 16 = 240, or F0 hex.
    QCOMPARE(payloadOf(ack).left(3), QByteArray("\x00\x00\xF0", 3));

    const QByteArray read = transcode(sim.answer("GET TX MANUAL-EDID-DATA PART16"));
    const QByteArray expected =
        QByteArray("\x00\x80\xF0", 3) + QByteArray(reinterpret_cast<const char *>(part.data()), 16);
    QCOMPARE(payloadOf(read).toHex(' '), expected.toHex(' '));
    // Parts count from 1 and the stored bytes from 0, so part 16 begins at index 240.
    QCOMPARE(sim.manualEdid()[240], uint8_t(0xF0));
}

void TestExtenderPairSim::defaultEdidVerifies()
{
    // The EDID read transfer accepts 16 parts whose 256 bytes sum to 0.
    ExtenderPairSim sim;
    unsigned sum = 0;
    for (int part = 1; part <= 16; ++part) {
        // manualEdidReadLine() ends its line with a CR, which answer() does not expect.
        const QByteArray frame = transcode(sim.answer(manualEdidReadLine(part).chopped(1)));
        // 26 is 7 bytes of frame overhead, 3 leading payload bytes and 16 data bytes.
        QCOMPARE(frame.size(), 26);
        // The payload starts at frame index 4, so index 6 is its third byte, the offset. Part 3
        // must report 32.
        QCOMPARE(int(uint8_t(frame[6])), (part - 1) * 16);
        // The three leading payload bytes are not EDID data and would spoil the sum.
        for (const char byte : payloadOf(frame).mid(3))
            sum += uint8_t(byte);
    }
    QCOMPARE(sum % 256, 0u);
    // An EDID block starts with a fixed header whose first two bytes are 00 and FF.
    QCOMPARE(sim.manualEdid()[0], uint8_t(0x00));
    QCOMPARE(sim.manualEdid()[1], uint8_t(0xFF));
}

// Each unit resets its own settings: after the RX reset its limits are back at 75 70 65 while the
// TX option is still FORCE-OFF, and it takes the TX reset to bring that back to FOLLOW-INPUT.
void TestExtenderPairSim::resetRestoresDefaults()
{
    ExtenderPairSim sim;
    sim.answer("SET TX HDCP-OPTION FORCE-OFF");
    sim.answer("SET RX SAFE-TEMP-VALUE 99 98 97");
    QCOMPARE(sim.answer("SET RX RESET-ALL"), QByteArray("SET RX RESET-ALL\r"));
    QCOMPARE(sim.answer("GET RX SAFE-TEMP-VALUE"), QByteArray("GET RX SAFE-TEMP-VALUE 75 70 65\r"));
    QCOMPARE(sim.answer("GET TX HDCP-OPTION"), QByteArray("GET TX HDCP-OPTION FORCE-OFF\r"));
    sim.answer("SET TX RESET-ALL");
    QCOMPARE(sim.answer("GET TX HDCP-OPTION"), QByteArray("GET TX HDCP-OPTION FOLLOW-INPUT\r"));
}

// Each row breaks one rule of the line format. For instance, 65536 is one more than 16 bits can
// hold, part numbers start at 1, and a part to be written needs 16 bytes where the row gives two.
// The last two rows are well formed but ask the RX unit for something it does not answer.
void TestExtenderPairSim::malformedLinesGetNoAnswer_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("unknown verb") << QByteArray("PUT TX CPU-TEMP");
    QTest::newRow("unknown unit") << QByteArray("GET XX CPU-TEMP");
    QTest::newRow("unknown keyword") << QByteArray("GET TX FAN-SPEED");
    QTest::newRow("double blank") << QByteArray("GET TX  CPU-TEMP");
    QTest::newRow("unknown option") << QByteArray("SET TX HDCP-OPTION FORCE-3.0");
    QTest::newRow("number too big") << QByteArray("SET TX VKA-TIMEOUT 65536");
    QTest::newRow("two temperatures") << QByteArray("SET TX SAFE-TEMP-VALUE 75 70");
    QTest::newRow("edid part 0") << QByteArray("GET TX MANUAL-EDID-DATA PART0");
    QTest::newRow("edid short part") << QByteArray("SET TX MANUAL-EDID-DATA PART1 00 11");
    QTest::newRow("edid from rx") << QByteArray("GET RX MANUAL-EDID-DATA PART1");
    QTest::newRow("rx display power") << QByteArray("GET RX DISPLAY-POWER");
}

void TestExtenderPairSim::malformedLinesGetNoAnswer()
{
    QFETCH(QByteArray, line);
    ExtenderPairSim sim;
    // An empty array means that nothing is sent back, not even an echo or a CR.
    QCOMPARE(sim.answer(line), QByteArray());
}

// The simulator is called directly, without sockets or timers in these tests, so no application
// object is needed.
QTEST_APPLESS_MAIN(TestExtenderPairSim)
#include "tst_extender_pair_sim.moc"
