// The extender command lines: exact bytes, read kinds, index reduction and the pending flag.
#include "link/extender_lines.h"
#include "link/request_sender.h"

#include <QTest>
#include <functional>
#include <vector>

using namespace ExtenderLines;

namespace {

// One accepted call as the sender saw it. The expectation is kept as a bare pointer, so a test may
// compare it with null but must not count on the object behind it still living.
struct SentLine
{
    QByteArray bytes;
    const ReplyExpectation *expectation;
    int timeoutMs;
    int readKind;
};

// Takes the place of the link under the line builders: they format a line and hand it to
// sendThreadSafe, and the test then reads back the exact arguments from sent. No thread or lock is
// involved, since builders and checks run in turn on the test's own thread.
class RecordingSender : public RequestSender
{
public:
    bool sendThreadSafe(const QByteArray &bytes, const ReplyExpectation *expectation, int timeoutMs,
                        int readKind) override
    {
        // The limit is compared with the lines already stored, and a refused line is not stored,
        // so once the limit is reached every further call fails too. With failAfter at 1, the
        // first call sees size 0 and is accepted, and the second sees size 1 and is refused.
        if (failAfter >= 0 && int(sent.size()) >= failAfter)
            return false;
        sent.push_back({bytes, expectation, timeoutMs, readKind});
        return true;
    }

    std::vector<SentLine> sent;
    int failAfter = -1; // the number of lines accepted before the link "fails"; -1 never
};

using LineCall = std::function<bool(RecordingSender &)>;

std::array<uint8_t, EdidPartSize> edidPart()
{
    std::array<uint8_t, EdidPartSize> part{};
    // Multiplying by 17 repeats the hex digit: 2 gives 22, 10 gives AA and 15 gives FF, so a byte
    // out of place shows up in the expected text.
    for (size_t i = 0; i < part.size(); ++i)
        part[i] = uint8_t(i * 17);
    // Breaks the regular pattern: byte 1 would be 11 and is sent as FF.
    part[1] = 0xFF;
    return part;
}

} // namespace

// Lets the std::function travel in a QVariant, which the QFETCH data columns are built on. The
// macro specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(LineCall)

class TestExtenderLines : public QObject
{
    Q_OBJECT

private slots:
    void singleLine_data();
    void singleLine();
    void pairedLinesGoOutInOrder();
    void secondLineNotSentWhenFirstFails();
};

void TestExtenderLines::singleLine_data()
{
    QTest::addColumn<LineCall>("call");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("readKind");

    // The expected text is copied up to its terminating null, so the closing carriage return is
    // part of the comparison and must be written in each row.
    auto row = [](const char *name, LineCall call, const char *bytes, int readKind) {
        QTest::newRow(name) << call << QByteArray(bytes) << readKind;
    };
    using S = RecordingSender;
    row(
        "tx system info, kind 0", [](S &s) { return getTxSystemInfo(s); }, "GET TX SYSTEM-INFO\r",
        0);
    // The bytes match the row above; only the read kind differs, which shows that the caller's
    // value reaches the sender unchanged.
    row(
        "tx system info, caller kind", [](S &s) { return getTxSystemInfo(s, 18); },
        "GET TX SYSTEM-INFO\r", 18);
    row(
        "rx system info", [](S &s) { return getRxSystemInfo(s); }, "GET RX SYSTEM-INFO\r", 25);
    row(
        "rx cable length", [](S &s) { return getCableLength(s, Unit::Rx); },
        "GET RX CABLE-LENGTH\r", 1);
    row(
        "tx link status", [](S &s) { return getLinkStatus(s, Unit::Tx); }, "GET TX LINK-STATUS\r",
        2);
    row(
        "rx pulse hpd", [](S &s) { return pulseHpd(s, Unit::Rx); }, "SET RX PULL-HPD\r", 4);
    row(
        "rx temp", [](S &s) { return getCpuTemperature(s, Unit::Rx); }, "GET RX CPU-TEMP\r", 5);
    row(
        "tx temp", [](S &s) { return getCpuTemperature(s, Unit::Tx); }, "GET TX CPU-TEMP\r", 6);
    row(
        "rx safe temps", [](S &s) { return getSafeTemperatures(s, Unit::Rx); },
        "GET RX SAFE-TEMP-VALUE\r", 8);
    // Lines are compared byte for byte, so the spelling in this table is what the builder has to
    // put on the wire.
    row(
        "rx voltages", [](S &s) { return getSupplyVoltages(s, Unit::Rx); },
        "GET RX SUPPOC-VOLTAGE\r", 10);
    row(
        "input signals", [](S &s) { return getInputSignals(s); }, "GET TX INPUT-HDMISIGNALS\r", 11);
    row(
        "vol-", [](S &s) { return cecVolumeDown(s); }, "SET TX CEC-VOLDEC\r", 12);
    row(
        "vol+", [](S &s) { return cecVolumeUp(s); }, "SET TX CEC-VOLADD\r", 13);
    row(
        "display off", [](S &s) { return displayOff(s); }, "SET TX DISPLAY-OFF\r", 16);
    row(
        "display state", [](S &s) { return getDisplayState(s); }, "GET TX READ-DISPLAY\r", 17);
    row(
        "display power", [](S &s) { return getDisplayPower(s); }, "GET TX DISPLAY-POWER\r", 18);
    row(
        "4k handle", [](S &s) { return getFourKHandling(s); }, "GET TX 4K-HANDLE\r", 20);
    row(
        "test pattern", [](S &s) { return getTestPattern(s); }, "GET TX TEST-PATTERN\r", 23);
    row(
        "rx signal error", [](S &s) { return getSignalError(s, Unit::Rx); },
        "GET RX SIGNAL-ERROR\r", 24);

    row(
        "set pattern", [](S &s) { return setTestPattern(s, 7, 5); },
        "SET TX TEST-PATTERN CHECKER-BOARD 1080P60\r", 0);
    // The sums are written as list length plus wanted index: 21 mod 12 is 9 and 13 mod 7 is 6, and
    // the two indexes are reduced separately.
    row(
        "set pattern modulo", [](S &s) { return setTestPattern(s, 12 + 9, 7 + 6); },
        "SET TX TEST-PATTERN RED_RAMP 720P60\r", 0);
    row(
        "hdcp modulo", [](S &s) { return setHdcpOption(s, 6); }, "SET TX HDCP-OPTION FORCE-2.2\r",
        0);
    // In C++ the remainder of -1 stays negative, so a negative index needs handling of its own
    // before it can pick a name.
    row(
        "hdcp negative index", [](S &s) { return setHdcpOption(s, -1); },
        "SET TX HDCP-OPTION FORCE-OFF\r", 0);
    row(
        "edid last name", [](S &s) { return setPredefinedEdid(s, 21); },
        "SET TX PREDEFINE-EDID PASS\r", 0);
    // Index 21 above is still the last name, while 22 mod 22 is 0 and starts the list again.
    row(
        "edid modulo 22", [](S &s) { return setPredefinedEdid(s, 22); },
        "SET TX PREDEFINE-EDID 4K60-2.0\r", 0);
    row(
        "no signal modulo", [](S &s) { return setNoSignalHandling(s, 3); },
        "SET TX NO-SIGNAL-HANDLE NO-TIMING\r", 0);
    row(
        "input hdcp", [](S &s) { return setInputHdcpConfig(s, 1); },
        "SET TX INPUT-HDCP-CONFIG 2.2\r", 0);
    row(
        "auto on", [](S &s) { return setAutoOnOff(s, 1); }, "SET TX AUTO-ONOFF-CONFIG ON\r", 0);
    // The largest unsigned 16-bit value must appear in full decimal, neither cut short nor turned
    // negative.
    row(
        "off timer max", [](S &s) { return setAutoOffTimer(s, 65535); },
        "SET TX AUTO-OFF-TIMER 65535\r", 0);
    row(
        "vka zero", [](S &s) { return setVkaTimeout(s, 0); }, "SET TX VKA-TIMEOUT 0\r", 0);
    row(
        "rx safe temps set", [](S &s) { return setSafeTemperatures(s, Unit::Rx, 75, 70, 5); },
        "SET RX SAFE-TEMP-VALUE 75 70 5\r", 0);
    row(
        "upgrade rx", [](S &s) { return startUpgrade(s, Unit::Rx); }, "SET RX HDBST-UPGRADE\r", 0);
    row(
        "edid read part 16", [](S &s) { return getManualEdidPart(s, 16); },
        "GET TX MANUAL-EDID-DATA PART16\r", 0);
    // Parts count from 1, so the wrap has to keep 16 as it is and turn 17 into 1. A plain
    // remainder by 16 would turn part 16 into 0.
    row(
        "edid read part 17 wraps", [](S &s) { return getManualEdidPart(s, 17); },
        "GET TX MANUAL-EDID-DATA PART1\r", 0);
    // Each byte is two upper-case hex digits with a space before it, leading zero kept, and
    // nothing stands between the last byte and the carriage return.
    row(
        "edid write part 1", [](S &s) { return setManualEdidPart(s, 1, edidPart()); },
        "SET TX MANUAL-EDID-DATA PART1 00 FF 22 33 44 55 66 77 88 99 AA BB CC DD EE FF\r", 0);
}

void TestExtenderLines::singleLine()
{
    QFETCH(LineCall, call);
    QFETCH(QByteArray, bytes);
    QFETCH(int, readKind);
    RecordingSender sender;
    QVERIFY(call(sender));
    QCOMPARE(sender.sent.size(), size_t(1));
    const SentLine &line = sender.sent.front();
    QCOMPARE(line.bytes, bytes);
    QCOMPARE(line.readKind, readKind);
    QCOMPARE(line.timeoutMs, 2000);
    QCOMPARE(line.expectation, nullptr);

    // The same call is repeated against a sender that refuses at once, so a builder that ignores
    // the sender's result fails in its own row.
    RecordingSender failing;
    failing.failAfter = 0;
    QVERIFY(!call(failing));
}

void TestExtenderLines::pairedLinesGoOutInOrder()
{
    // One recorder serves both calls, so entries 0 and 1 come from the reset and 2 and 3 from the
    // protection setting. The reset addresses RX first, the protection setting TX first.
    RecordingSender sender;
    QVERIFY(resetAll(sender));
    QVERIFY(setTemperatureProtection(sender, 3)); // 3 mod 2 is ON
    QCOMPARE(sender.sent.size(), size_t(4));
    QCOMPARE(sender.sent[0].bytes, QByteArray("SET RX RESET-ALL\r"));
    QCOMPARE(sender.sent[1].bytes, QByteArray("SET TX RESET-ALL\r"));
    QCOMPARE(sender.sent[2].bytes, QByteArray("SET TX SAFE-TEMP-ONOFF ON\r"));
    QCOMPARE(sender.sent[3].bytes, QByteArray("SET RX SAFE-TEMP-ONOFF ON\r"));
    for (const SentLine &line : sender.sent)
        QCOMPARE(line.readKind, 0);
}

void TestExtenderLines::secondLineNotSentWhenFirstFails()
{
    RecordingSender sender;
    sender.failAfter = 0;
    QVERIFY(!resetAll(sender));
    QVERIFY(!setTemperatureProtection(sender, 0));
    // Had either function gone on after a refusal, this alone would not show it, as refused lines
    // are not stored; the count with failAfter at 1 below covers a first line that succeeds.
    QVERIFY(sender.sent.empty());

    // The recorder is still empty here, so exactly one more line is accepted: the first half of
    // the reset is stored and the second is refused, which must make the whole call return false.
    sender.failAfter = 1;
    QVERIFY(!resetAll(sender));
    QCOMPARE(sender.sent.size(), size_t(1));
}

// No application object is created, which is enough because these tests need no event loop. The
// moc include after it is required since the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(TestExtenderLines)
#include "tst_extender_lines.moc"
