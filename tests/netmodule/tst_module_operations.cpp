// The network module operations against qelvo-devsim on loopback: search, read, save and read
// again; a module that refuses a save; nobody answering; a search whose socket cannot be bound
// because another program holds the port; and fields the module cannot hold.
#include "base/text_tables.h"
#include "common/devsim_process.h"
#include "common/held_udp_port.h"
#include "common/recording_notifier.h"
#include "device/device_session.h"
#include "link/read_requests.h"
#include "netmodule/module_operations.h"
#include "netmodule/module_session.h"
#include "netmodule/search_sender.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Outcome = OperationResult::Outcome;
using namespace SearchDatagrams;

// The device session and the network page's module session on it, searching from loopback.
struct Rig
{
    // An ownPort of 0 picks a free loopback port for the search socket; another value is taken as
    // given, which lets a test aim the search at a port that is already held. modulePort is where
    // the searches go.
    explicit Rig(quint16 modulePort, quint16 ownPort = 0)
    {
        SearchLinkConfig config;
        config.bindAddresses = {QHostAddress(QHostAddress::LocalHost)};
        config.port = ownPort ? ownPort : pickFreeLoopbackPort(QAbstractSocket::UdpSocket);
        config.broadcastAddress = QHostAddress(QHostAddress::LocalHost);
        // Loopback stands in for the broadcast address, so searches reach the simulator's port on
        // this machine and stay off the real network.
        config.broadcastPort = modulePort;
        session.link().setSearchLinkConfig(config);
        module.setDefaults({"quvel", "quvel"});
        notifier.listenTo(session);
        // Answers arrive at the link and reach the module session over this connection. Without it
        // a search would go out and its answers would never be listed.
        QObject::connect(&session.link(), &DeviceLink::searchDatagramReceived, &module,
                         &ModuleSession::onSearchDatagram);
    }

    OperationResult read()
    {
        ModuleReadOperation read(session, module, *ModuleAddress::parse("127.0.0.1"), "127.0.0.1",
                                 {}, {}, 200);
        return DeviceOperation::run(read);
    }

    // The order of these members matters: sender takes the link out of session, and module takes
    // sender, link and device. Members are built from top to bottom and destroyed in reverse, so
    // the notifier outlives both sessions it listens to.
    RecordingNotifier notifier;
    DeviceSession session;
    LinkSearchSender sender{session.link()};
    ModuleSession module{sender, session.link(), session.device()};
    // What the model tells, recorded as the front end would show it.
    QMetaObject::Connection shown = notifier.listenTo(module);
};

// Search port 0 leaves the choice of port to the simulator, so tests ask searchPort() for it after
// the start. The two module ports are what later checks count on: indexes 0 and 1 exist, 2 does
// not.
QStringList simArguments(const QStringList &extra = {})
{
    return QStringList{"--search-bind", "127.0.0.1", "--search-port", "0", "--module-ports", "2"} +
           extra;
}

} // namespace

// QTest runs each private slot as a test of its own. Every test builds its own Rig, and a
// simulator where it needs one, so no module list or stored configuration carries over to the
// next.
class TestModuleOperations : public QObject
{
    Q_OBJECT
private slots:
    void searchReadSaveReadAgain();
    void refusedSaveDropsTheRest();
    void nobodyAnswers();
    void searchOnAHeldPortEndsAtOnce();
    void fieldsTheModuleCannotHoldSendNothing();
    void findViaUartAndSaveThroughTheMatrix();
};

void TestModuleOperations::searchReadSaveReadAgain()
{
    DevsimProcess devsim;
    QVERIFY2(devsim.start(simArguments()), qPrintable(devsim.errorText()));
    Rig rig(devsim.searchPort());

    ModuleSearchOperation search(rig.session, rig.module, 200);
    const OperationResult found = DeviceOperation::run(search);
    QVERIFY2(found.succeeded(), qPrintable(found.message));
    QCOMPARE(rig.module.list().count(), 1);
    QCOMPARE(rig.module.list().rowAt(0)->name, QStringLiteral("QELVO-NET"));

    const OperationResult read = rig.read();
    QVERIFY2(read.succeeded(), qPrintable(read.message));
    QCOMPARE(rig.module.portCount(), 2);

    // The changes start from the fields just read, so apart from the edited name and parity the
    // save writes back what the module already held.
    ModuleSaveOperation::Changes changes;
    ModuleFields::BasicFields basic = ModuleFields::basicFieldsFrom(rig.module.record().baseBlock);
    basic.deviceName = "STAGE-LEFT";
    changes.basic = basic;
    ModuleFields::PortFields port =
        ModuleFields::portFieldsFrom(rig.module.record().portRecords[1]).fields;
    // The index counts the choices of the page, not the stored byte: index 2 is stored as 3, as
    // the last check of this test shows.
    port.parityIndex = 2;
    // Ports are keyed from zero, so key 1 is the second port and goes out as ConfigPort2.
    changes.ports.insert(1, port);
    ModuleSaveOperation save(rig.session, rig.module, changes);
    const OperationResult saved = DeviceOperation::run(save);
    QVERIFY2(saved.succeeded(), qPrintable(saved.message));
    // Two groups were changed, and each goes out as its data followed by a SaveConfig: 2 x 2 = 4
    // datagrams, answered in that order.
    QCOMPARE(save.sent(), 4);
    QList<uint8_t> operations;
    for (const StatusAnswer &status : save.statuses())
        operations << status.operation;
    QCOMPARE(operations, (QList<uint8_t>{Transmission, SaveConfig, ConfigPort2, SaveConfig}));

    // A second read asks the simulator again, so the checks below see what it stored and do not
    // rest on the record held before the save.
    QVERIFY(rig.read().succeeded());
    QCOMPARE(ModuleFields::basicFieldsFrom(rig.module.record().baseBlock).deviceName,
             QStringLiteral("STAGE-LEFT"));
    QCOMPARE(rig.module.record().portRecords[1][ModuleConfigRecord::ParityOffset], uint8_t(3));
}

void TestModuleOperations::refusedSaveDropsTheRest()
{
    DevsimProcess devsim;
    // 5 is the operation number of Transmission, the datagram that carries the basic block, so the
    // simulator refuses the first step of the save.
    QVERIFY2(devsim.start(simArguments({"--module-fail", "5"})), qPrintable(devsim.errorText()));
    Rig rig(devsim.searchPort());
    QVERIFY(rig.read().succeeded());
    ModuleSaveOperation::Changes changes;
    changes.basic = ModuleFields::basicFieldsFrom(rig.module.record().baseBlock);
    changes.basic->deviceName = "X";
    ModuleSaveOperation save(rig.session, rig.module, changes);
    const OperationResult result = DeviceOperation::run(save);
    QCOMPARE(result.outcome, Outcome::Refused);
    QCOMPARE(result.message, QStringLiteral("Transmission: failed!\nReason: Other"));
    // A single status shows that the save ended at the refused block; an accepted one would have
    // been followed by the answer to SaveConfig.
    QCOMPARE(save.statuses().size(), 1);

    // A module that is not there is named with those that are.
    ModuleReadOperation other(rig.session, rig.module, *ModuleAddress::parse("00:11:22:33:44:55"),
                              "00:11:22:33:44:55", {}, {}, 200);
    const OperationResult missing = DeviceOperation::run(other);
    // Invalid and not TimedOut, since a module does answer here, just not the one with this MAC
    // address.
    QCOMPARE(missing.outcome, Outcome::Invalid);
    QVERIFY2(missing.message.contains("no module 00:11:22:33:44:55 answered"),
             qPrintable(missing.message));
}

void TestModuleOperations::nobodyAnswers()
{
    // No simulator is started and the port was picked as a free one, so the search goes out
    // normally and nothing replies.
    Rig rig(pickFreeLoopbackPort(QAbstractSocket::UdpSocket));
    ModuleSearchOperation search(rig.session, rig.module, 200);
    const OperationResult result = DeviceOperation::run(search);
    QCOMPARE(result.outcome, Outcome::TimedOut);
    QCOMPARE(result.message, uiText("Info_Timeout_Network"));
}

void TestModuleOperations::searchOnAHeldPortEndsAtOnce()
{
    HeldUdpPort held;
    // Port 0 would mean that nothing is held. The Rig would then pick a free port by itself and
    // the search would not meet the conflict this test is about.
    QVERIFY(held.port != 0);
    Rig rig(pickFreeLoopbackPort(QAbstractSocket::UdpSocket), held.port);
    ModuleSearchOperation search(rig.session, rig.module, 200);
    QElapsedTimer clock;
    clock.start();
    const OperationResult result = DeviceOperation::run(search);
    QVERIFY(clock.elapsed() < 2000);
    // NotConnected tells a socket that could not be bound from a search nobody answered, which
    // ends as TimedOut in nobodyAnswers.
    QCOMPARE(result.outcome, Outcome::NotConnected);
    QVERIFY2(result.message.startsWith(uiText("Info_BindFailed")), qPrintable(result.message));
    QVERIFY(result.message.contains(QStringLiteral("127.0.0.1:%1").arg(held.port)));
    QVERIFY(result.message.contains(uiText("Info_MaybeInUse")));
    // The desktop shows the same text as an error box.
    QCOMPARE(rig.notifier.count(), 1);
    QCOMPARE(rig.notifier.messages().first().severity, Severity::Error);
    QCOMPARE(rig.notifier.messages().first().text, result.message);
}

void TestModuleOperations::fieldsTheModuleCannotHoldSendNothing()
{
    DevsimProcess devsim;
    QVERIFY2(devsim.start(simArguments()), qPrintable(devsim.errorText()));
    Rig rig(devsim.searchPort());
    QVERIFY(rig.read().succeeded());
    ModuleSaveOperation::Changes changes;
    changes.basic = ModuleFields::basicFieldsFrom(rig.module.record().baseBlock);
    // The other fields stay as read, so this one, above the 16-bit limit of 65535, is the sole
    // cause of the refusal.
    changes.basic->upnpPort = "70000";
    ModuleSaveOperation save(rig.session, rig.module, changes);
    const OperationResult result = DeviceOperation::run(save);
    QCOMPARE(result.outcome, Outcome::Invalid);
    QCOMPARE(result.message, QStringLiteral("Invalid UPNP Port: 70000 (0 - 65535)"));
    // The fields are checked before the first datagram, so a refused save leaves the module
    // untouched.
    QCOMPARE(save.sent(), 0);

    ModuleSaveOperation::Changes noPort;
    // Key 2 is the third port, while the simulated module has records for keys 0 and 1. The
    // message counts from one and therefore says 3.
    noPort.ports.insert(2, {});
    ModuleSaveOperation third(rig.session, rig.module, noPort);
    QCOMPARE(DeviceOperation::run(third).message,
             QStringLiteral("the module has 2 port record(s), not 3"));
}

void TestModuleOperations::findViaUartAndSaveThroughTheMatrix()
{
    QTemporaryDir dir;
    const QString pty = dir.filePath("pty");
    DevsimProcess devsim;
    QVERIFY2(devsim.start(simArguments({"--pty", pty})), qPrintable(devsim.errorText()));
    Rig rig(devsim.searchPort());
    // The answer to a UART find comes back through the matrix and not as a search datagram, so the
    // device session has to know the module session as its network target.
    DispatchTargets targets;
    targets.network = &rig.module;
    rig.session.setTargets(targets);

    // Before the device has answered, nothing is asked.
    ModuleUartReadOperation early(rig.session, rig.module);
    QCOMPARE(DeviceOperation::run(early).outcome, Outcome::NotConnected);

    rig.session.link().setChosenPortName(pty);
    QVERIFY(rig.session.link().connectOrToggle());
    // Finding via UART needs a device that has already answered. The read request provokes that
    // first answer, and the wait below keeps the find from ending as NotConnected like the early
    // one.
    rig.session.flow().readRequest(ReadRequests::ReadAll);
    QTRY_VERIFY_WITH_TIMEOUT(rig.session.device().deviceAnswered(), 10000);
    ModuleUartReadOperation find(rig.session, rig.module);
    const OperationResult found = DeviceOperation::run(find);
    QVERIFY2(found.succeeded(), qPrintable(found.message));
    QCOMPARE(rig.module.list().rowAt(0)->name, QStringLiteral("QELVO-NET"));

    ModuleFields::BasicFields basic = ModuleFields::basicFieldsFrom(rig.module.record().baseBlock);
    // Index 1 selects the static address and becomes STATIC in the line checked below; index 0
    // would become DHCP.
    basic.ipTypeIndex = 1;
    basic.staticIp = "192.168.1.100";
    basic.subnetMask = "255.255.255.0";
    basic.gateway = "192.168.1.1";
    ModuleUartSaveOperation save(rig.session, rig.module, basic);
    const OperationResult saved = DeviceOperation::run(save);
    QVERIFY2(saved.succeeded(), qPrintable(saved.message));
    // The line holds the type, address, mask and gateway in this order, separated by commas and
    // closed by a carriage return.
    QCOMPARE(save.line(), QByteArray("AT+WANN=STATIC,192.168.1.100,255.255.255.0,192.168.1.1\r"));
}

// The guiless main creates a QCoreApplication, which gives the sockets and timers an event loop
// without needing a display.
QTEST_GUILESS_MAIN(TestModuleOperations)
#include "tst_module_operations.moc"
