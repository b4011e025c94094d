// qelvo-ctl's network module verbs against qelvo-devsim: the search on loopback, a module's
// configuration read, changed and read again (its password never shown), a module that refuses,
// Find via UART with the AT save through the matrix, and bad usage.
#include "common/devsim_process.h"
#include "common/held_udp_port.h"
#include "ctl/ctl_process.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

// start() gives this to the simulator, and the tests then look for it in what qelvo-ctl prints, so
// it has to be text that no other output would contain by chance.
constexpr char Password[] = "s3cr3";
// The address the simulated module answers with. The search test expects it with spaces and the
// read test spells it with dashes, so all three change together.
constexpr char Mac[] = "02:51:56:4C:00:01";

// A simulated device whose network module answers the search on a loopback port of its own,
// and a qelvo-ctl with the factory credentials beside it.
struct Rig
{
    // Members are destroyed in reverse order, so sim goes before ctl, whose paths it was given.
    CtlProgram ctl;
    DevsimProcess sim;
    // Empty until start() has run; the UART verbs get it as --port.
    QString port;

    // Call once per Rig, before search() or run(). The steps are chained with &&, so an unusable
    // ctl or a failed copy returns false and the simulator is never launched. QFile::copy does not
    // overwrite, so a second call would fail there.
    bool start(const QStringList &extra = {})
    {
        port = ctl.filePath(QStringLiteral("tty"));
        // The test run must have QELVO_BIN_DIR set to the directory that holds network_module.ini.
        const QString bin = qEnvironmentVariable("QELVO_BIN_DIR");
        return ctl.isValid() &&
               QFile::copy(bin + "/network_module.ini",
                           ctl.filePath("program/network_module.ini")) &&
               sim.start(QStringList{"--pty", port, "--search-bind", "127.0.0.1", "--search-port",
                                     "0", "--module-ports", "2", "--module-password", Password} +
                         extra);
    }

    // The search from loopback only, to the module's port: the machine's own port 1901 and its
    // broadcasts stay out of the test.
    QStringList search() const
    {
        return {"--bind",      "127.0.0.1:0",
                "--broadcast", QStringLiteral("127.0.0.1:%1").arg(sim.searchPort()),
                "--wait",      "300"};
    }

    // Puts the search options after the verb's own arguments. Pass false for "module uart", which
    // reaches the module through --port instead of the network.
    CtlResult run(const QStringList &arguments, bool searching = true)
    {
        return ctl.run(arguments + (searching ? search() : QStringList()), 30000);
    }
};

QJsonObject portRecord(const QJsonObject &document, int port)
{
    // Ports count from 1 and the array from 0, so port 2 is element 1. A port that is not there
    // gives an empty object, whose fields read back as "" or 0.
    return document.value("ports").toArray().at(port - 1).toObject();
}

} // namespace

// Each test that needs a device builds its own Rig, so a name or address changed in one test is
// not seen by the next. The held port and bad usage tests run without a simulator.
class TestCtlNetmodule : public QObject
{
    Q_OBJECT

private slots:
    void searchListsTheModule();
    void searchOnAHeldPortFailsAtOnce();
    void readChangeAndReadAgain();
    void refusedSaveAndUnknownModule();
    void findViaUartAndSetItsAddress();
    void badUsage_data();
    void badUsage();
};

void TestCtlNetmodule::searchListsTheModule()
{
    Rig rig;
    QVERIFY2(rig.start(), qPrintable(rig.sim.errorText()));
    const CtlResult found = rig.run({"--json", "module", "search"});
    QVERIFY2(found.exitCode == 0, found.err.constData());
    const QJsonArray modules = found.json().value("modules").toArray();
    QCOMPARE(modules.size(), 1);
    const QJsonObject module = modules.first().toObject();
    QCOMPARE(module.value("name").toString(), QStringLiteral("QELVO-NET"));
    QCOMPARE(module.value("ipAddress").toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(module.value("macAddress").toString(), QStringLiteral("02 51 56 4C 00 01"));
    QVERIFY(!module.value("version").toString().isEmpty());

    // Nobody on the other end: the search's own timeout after its five tries.
    const CtlResult none = rig.ctl.run(
        {"--json", "module", "search", "--bind", "127.0.0.1:0", "--broadcast", "127.0.0.1:9"},
        15000);
    // Finding nothing is a failure, but the JSON document is still printed, with an empty module
    // list beside the error.
    QCOMPARE(none.exitCode, 1);
    QCOMPARE(none.json().value("error").toString(), QStringLiteral("Network timeout!"));
    QVERIFY(none.json().value("modules").toArray().isEmpty());
}

void TestCtlNetmodule::searchOnAHeldPortFailsAtOnce()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    HeldUdpPort held;
    // Port 0 would mean nothing is held, and binding to it would succeed, since it asks the system
    // for any free port.
    QVERIFY(held.port != 0);
    // Well before the search's own timeout: the socket cannot be bound, so nothing is sent.
    const CtlResult result =
        ctl.run({"--json", "module", "search", "--bind",
                 QStringLiteral("127.0.0.1:%1").arg(held.port), "--broadcast", "127.0.0.1:9"},
                2500);
    // Ending within the 2500 limit is what shows that the command did not wait out the search.
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 1);
    const QString error = result.json().value("error").toString();
    // The three escaped bytes are a single UTF-8 character, the full-width exclamation mark
    // U+FF01. Read as Latin-1 they would be three characters and the prefix would not match.
    QVERIFY2(error.startsWith(QString::fromUtf8("bind failed\xef\xbc\x81")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("127.0.0.1:%1").arg(held.port)), qPrintable(error));
    QVERIFY(error.contains("May be in using!"));
}

void TestCtlNetmodule::readChangeAndReadAgain()
{
    Rig rig;
    QVERIFY2(rig.start(), qPrintable(rig.sim.errorText()));
    const CtlResult before = rig.run({"--json", "module", "read", "127.0.0.1"});
    QVERIFY2(before.exitCode == 0, before.err.constData());
    QCOMPARE(before.json().value("portCount").toInt(), 2);
    // Kept from before the change, to show later that setting port 2 leaves port 1 alone.
    const QJsonObject portOne = portRecord(before.json(), 1);

    const CtlResult set =
        rig.run({"--json", "module", "set", Mac, "deviceName=STAGE-LEFT", "port2.parity=even",
                 "port2.baudRate=115200", "port2.workMode=udp"});
    QVERIFY2(set.exitCode == 0, set.err.constData());
    QStringList messages;
    for (const QJsonValue &answer : set.json().value("answers").toArray())
        messages << answer.toObject().value("message").toString();
    // Four assignments give four answers, but not one each: the device name is sent and saved,
    // then the three port2 values go as one port configuration with its own save. The comparison
    // checks the order too.
    QCOMPARE(messages, (QStringList{"Transmission: success!", "Save Config: success!",
                                    "Config Port: success!", "Save Config: success!"}));

    // Named by its MAC in another spelling, the module shows the changes; port 1 is as it was.
    const CtlResult after = rig.run({"--json", "module", "read", "02-51-56-4c-00-01"});
    QVERIFY2(after.exitCode == 0, after.err.constData());
    QCOMPARE(after.json().value("basic").toObject().value("deviceName").toString(),
             QStringLiteral("STAGE-LEFT"));
    // The name is reported twice, in the configuration and in the module's own entry, and both
    // must show the change.
    QCOMPARE(after.json().value("module").toObject().value("name").toString(),
             QStringLiteral("STAGE-LEFT"));
    const QJsonObject portTwo = portRecord(after.json(), 2);
    QCOMPARE(portTwo.value("parity").toString(), QStringLiteral("even"));
    QCOMPARE(portTwo.value("baudRate").toInt(), 115200);
    QCOMPARE(portTwo.value("workMode").toString(), QStringLiteral("udp"));
    QCOMPARE(portRecord(after.json(), 1), portOne);

    // The module's password travels in its block but is never printed, in JSON or text.
    const CtlResult text = rig.run({"module", "read", "127.0.0.1"});
    QVERIFY2(text.exitCode == 0, text.err.constData());
    QVERIFY(text.out.contains("STAGE-LEFT"));
    for (const CtlResult *result : {&before, &set, &after, &text})
        QVERIFY(!result->out.contains(Password) && !result->err.contains(Password));
}

void TestCtlNetmodule::refusedSaveAndUnknownModule()
{
    Rig rig;
    // With --module-fail the simulator refuses the save but still answers reads, which the check
    // of the unchanged name relies on.
    QVERIFY2(rig.start({"--module-fail", "5"}), qPrintable(rig.sim.errorText()));
    const CtlResult refused = rig.run({"--json", "module", "set", "127.0.0.1", "deviceName=X"});
    QCOMPARE(refused.exitCode, 1);
    QCOMPARE(refused.json().value("error").toString(),
             QStringLiteral("Transmission: failed!\nReason: Other"));
    // The failure drops the rest: the module's own Save Config is never sent.
    QCOMPARE(refused.json().value("answers").toArray().size(), 1);
    const CtlResult unchanged = rig.run({"--json", "module", "read", "127.0.0.1"});
    QCOMPARE(unchanged.json().value("basic").toObject().value("deviceName").toString(),
             QStringLiteral("QELVO-NET"));

    const CtlResult unknown = rig.run({"module", "read", "00:11:22:33:44:55"});
    QCOMPARE(unknown.exitCode, 1);
    QVERIFY2(unknown.err.contains("no module 00:11:22:33:44:55 answered"), unknown.err.constData());

    // A port record the module does not have is refused once its configuration is known.
    const CtlResult noPort = rig.run({"module", "set", "127.0.0.1", "port3.parity=odd"});
    // port3 is a valid key, so it passes the check that refuses port4 outright, but this module
    // was started with two ports. The exit code is 2, not the 1 of a refused save or an unknown
    // module.
    QCOMPARE(noPort.exitCode, 2);
    QVERIFY2(noPort.err.contains("2 port record(s), not 3"), noPort.err.constData());
}

void TestCtlNetmodule::findViaUartAndSetItsAddress()
{
    Rig rig;
    QVERIFY2(rig.start(), qPrintable(rig.sim.errorText()));
    const CtlResult found = rig.run({"--port", rig.port, "--json", "module", "uart"}, false);
    QVERIFY2(found.exitCode == 0, found.err.constData());
    QCOMPARE(found.json().value("module").toObject().value("name").toString(),
             QStringLiteral("QELVO-NET"));
    // One port record comes back this way, although the same module reports two over the network.
    QCOMPARE(found.json().value("portCount").toInt(), 1);
    QVERIFY(!found.out.contains(Password));

    const CtlResult set =
        rig.run({"--port", rig.port, "--json", "module", "uart", "ipType=static",
                 "ipAddress=192.168.1.100", "subnetMask=255.255.255.0", "gateway=192.168.1.1"},
                false);
    QVERIFY2(set.exitCode == 0, set.err.constData());
    // The AT line is built from the four assignments in a fixed order: type in capitals, address,
    // mask, gateway.
    QCOMPARE(set.json().value("sent").toString(),
             QStringLiteral("AT+WANN=STATIC,192.168.1.100,255.255.255.0,192.168.1.1"));
    QVERIFY(set.json().value("acknowledged").toBool());

    // A fresh read through the matrix shows that the module kept the address, beyond having
    // acknowledged the command.
    const CtlResult again = rig.run({"--port", rig.port, "--json", "module", "uart"}, false);
    const QJsonObject basic = again.json().value("basic").toObject();
    QCOMPARE(basic.value("ipAddress").toString(), QStringLiteral("192.168.1.100"));
    QCOMPARE(basic.value("gateway").toString(), QStringLiteral("192.168.1.1"));
    QCOMPARE(basic.value("ipType").toString(), QStringLiteral("static"));
}

void TestCtlNetmodule::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unsupported baud")
        << QStringList{"module", "set", "127.0.0.1", "port2.baudRate=1234"}
        << "BaudRate value not support!";
    QTest::newRow("not a module") << QStringList{"module", "read", "stage"}
                                  << "neither a MAC address";
    QTest::newRow("not key=value")
        << QStringList{"module", "set", Mac, "deviceName"} << "is not KEY=VALUE";
    QTest::newRow("unknown key") << QStringList{"module", "set", Mac, "colour=red"}
                                 << "unknown key colour";
    // Three parts where an IPv4 address has four.
    QTest::newRow("bad address") << QStringList{"module", "set", Mac, "gateway=10.0.0"}
                                 << "an IPv4 address";
    // A to Q is 17 characters, one over the limit.
    QTest::newRow("long name") << QStringList{"module", "set", Mac, "deviceName=ABCDEFGHIJKLMNOPQ"}
                               << "1 to 16 ASCII characters";
    QTest::newRow("port 4") << QStringList{"module", "set", Mac, "port4.parity=odd"}
                            << "ports are port1 to port3";
    // The same key is accepted by "module set"; only the UART path refuses it.
    QTest::newRow("uart name") << QStringList{"module", "uart", "deviceName=X"}
                               << "through the matrix only";
    QTest::newRow("bad bind") << QStringList{"module", "search", "--bind", "here"}
                              << "--bind takes ADDR[:PORT]";
    QTest::newRow("no module") << QStringList{"module", "read"} << "usage";
}

void TestCtlNetmodule::badUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // Refused before anything is sent: no module is needed.
    const QString fault = usageRefusalFault(arguments, message);
    // An empty string means the command was refused as expected; otherwise the text says what
    // differed and becomes the failure message.
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// Runs the tests under QCoreApplication, so no display is needed. The .moc include has to follow
// because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestCtlNetmodule)
#include "tst_ctl_netmodule.moc"
