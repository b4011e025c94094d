// The network module end to end on loopback against qelvo-devsim: search, read, change and save
// the configuration and read it again; connect the network transport from the module's settings
// in each work mode; and Find via UART with the AT save through the matrix.
#include "base/text_tables.h"
#include "common/devsim_process.h"
#include "common/recording_notifier.h"
#include "device/board_states.h"
#include "device/connect_flow.h"
#include "device/device_messages.h"
#include "device/device_state.h"
#include "device/response_dispatch.h"
#include "link/control_frame.h"
#include "link/device_link.h"
#include "netmodule/module_session.h"
#include "netmodule/search_sender.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Tests the module session, device link and response dispatch together against a simulator
// process, over real loopback sockets and, in one test, a pseudo terminal. The simulator has to
// start first, because the Program object needs the search port it chose. Program then wires the
// objects: search datagrams go to the session, other frames go through the dispatch, and messages
// from both end in the one user notifier, where a RecordingNotifier made at the start of a test
// collects them. Answers arrive through the event loop, so results are waited for and not read
// straight after a call.
const QHostAddress Loopback(QHostAddress::LocalHost);

// Satisfies the connect flow's need for a timer driver but starts nothing, so no timed step of the
// flow disturbs the message counts.
class NoTimers final : public TimerDriver
{
public:
    void start(int) override {}
    void stop(int) override {}
};

// The program's objects around one device link, wired as the application wires them.
// What the dispatch and the link tell, shown by the program's notifier as the desktop does.
class ShownMessages final : public DeviceMessages
{
public:
    // Uses the same notifier as the two messageRaised connections in Program, so a test's message
    // count covers the dispatch, the link and the session together.
    void show(Severity severity, const QString &caption, const QString &text) override
    {
        userNotifier().notify(severity, caption, text);
    }
};

struct Program
{
    explicit Program(quint16 modulePort)
    {
        dispatch.setMessages(&messages);
        QObject::connect(&link, &DeviceLink::messageRaised, &link,
                         [](Severity severity, const QString &caption, const QString &text) {
                             userNotifier().notify(severity, caption, text);
                         });
        QObject::connect(&session, &ModuleSession::messageRaised, &session,
                         [](Severity severity, const QString &caption, const QString &text) {
                             userNotifier().notify(severity, caption, text);
                         });
        SearchLinkConfig config;
        config.bindAddresses = {Loopback};
        config.port = pickFreeLoopbackPort(QAbstractSocket::UdpSocket);
        config.broadcastAddress = Loopback;
        config.broadcastPort = modulePort;
        link.setSearchLinkConfig(config);
        session.setDefaults({"quvel", "quvel"});
        // The link asks for the settings through this call, so they come from the session as it
        // stands then, not from a copy made here. The lambda holds this, so a Program must stay
        // where it was built.
        link.setNetworkSettingsProvider([this] { return session.connectionSettings(); });
        QObject::connect(&link, &DeviceLink::searchDatagramReceived, &session,
                         &ModuleSession::onSearchDatagram);
        DispatchTargets targets;
        targets.network = &session;
        targets.link = &link;
        dispatch.setTargets(targets);
        QObject::connect(&link, &DeviceLink::frameReceived, &session,
                         [this](const QByteArray &frame) { dispatch.dispatchFrame(frame); });
    }

    // Searches, then reads the configuration of row 0, with up to five seconds for each step.
    // Exactly one module must be listed, and without it the read is not tried. Waiting with
    // qWaitFor keeps the event loop delivering datagrams.
    bool findAndLoad()
    {
        session.searchDevice();
        if (!QTest::qWaitFor([this] { return session.list().count() == 1; }, 5000))
            return false;
        session.readConfig(0);
        return QTest::qWaitFor([this] { return session.loaded(); }, 5000);
    }

    // Declaration order is construction order and matters here: the sender needs the link, the
    // session needs the sender, link and device, and the dispatch needs boards and flow.
    // Destruction runs the other way, so the link outlives the session.
    DeviceState device;
    DeviceLink link;
    LinkSearchSender searchSender{link};
    ModuleSession session{searchSender, link, device};
    NoTimers timers;
    ConnectFlow flow{device, link, timers, &link};
    BoardStates boards{device, link};
    ResponseDispatch dispatch{device, boards, link, &flow};
    ShownMessages messages;
};

QByteArray keepAlive()
{
    return ControlFrame::make(0x12, QByteArray(1, '\0'));
}

// Port 0 lets the system choose a free search port, so it is known only after the start, through
// searchPort(). The two module ports are what the portCount check expects.
QStringList searchArguments()
{
    return {"--search-bind", "127.0.0.1", "--search-port", "0", "--module-ports", "2"};
}

} // namespace

class TestModuleEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void searchReadChangeSaveReadAgain();
    void answersByBroadcastAreFound();
    void wrongCredentialsAndFailures();
    void connectFromTheModulesSettings_data();
    void connectFromTheModulesSettings();
    void findViaUartAndSaveThroughTheMatrix();
};

void TestModuleEndToEnd::searchReadChangeSaveReadAgain()
{
    RecordingNotifier notifier;
    DevsimProcess devsim;
    QVERIFY2(devsim.start(searchArguments()), qPrintable(devsim.errorText()));
    Program program(devsim.searchPort());
    QVERIFY(program.findAndLoad());
    ModuleSession &session = program.session;
    QCOMPARE(session.portCount(), 2);
    QCOMPARE(session.list().rowAt(0)->name, QString("QELVO-NET"));
    QCOMPARE(session.list().rowAt(0)->ipAddress, QString("127.0.0.1"));

    // Starts from the block just read, so the fields not edited here are sent back with the values
    // the module gave.
    ModuleFields::BasicFields basic = ModuleFields::basicFieldsFrom(session.record().baseBlock);
    basic.deviceName = "STAGE-LEFT";
    session.saveBasic(basic);
    // One save gives two messages, one for the transmission and one for the save. Waiting for both
    // keeps the port save's messages behind them in the compared list.
    QTRY_COMPARE(notifier.count(), 2);
    // savePort takes no port number; the port checked here is the one that changes, as the later
    // comparison of ports 0 and 1 shows.
    session.setCheckedPort(1);
    ModuleFields::PortFields port = session.displayPort(1).fields;
    port.parityIndex = 2;
    port.baudIndex = 8;
    QString user, password;
    session.savePort(port, user, password);
    QTRY_COMPARE(notifier.count(), 4);
    QCOMPARE(notifier.texts(), (QStringList{"Transmission: success!", "Save Config: success!",
                                            "Config Port: success!", "Save Config: success!"}));

    QVERIFY(program.findAndLoad());
    QCOMPARE(session.list().rowAt(0)->name, QString("STAGE-LEFT"));
    QCOMPARE(session.record().deviceName(), QString("STAGE-LEFT"));
    const ModuleFields::PortFields again = session.displayPort(1).fields;
    QCOMPARE(again.parityIndex, 2);
    QCOMPARE(again.baudIndex, 8);
    QCOMPARE(session.displayPort(0).fields.parityIndex, 0); // the other port is untouched
}

void TestModuleEndToEnd::answersByBroadcastAreFound()
{
    // On loopback a datagram to an address no socket is bound to stands in for a broadcast:
    // only the search link's any-address receiver takes it.
    DevsimProcess devsim;
    QVERIFY(devsim.start(searchArguments() + QStringList{"--module-answer-to", "127.0.0.7"}));
    Program program(devsim.searchPort());
    QVERIFY(program.findAndLoad());
    QCOMPARE(program.session.list().rowAt(0)->name, QString("QELVO-NET"));
}

void TestModuleEndToEnd::wrongCredentialsAndFailures()
{
    RecordingNotifier notifier;
    DevsimProcess devsim;
    QVERIFY(devsim.start(searchArguments() +
                         QStringList{"--module-password", "other", "--module-fail", "11"}));
    Program program(devsim.searchPort());
    QVERIFY(program.findAndLoad());
    // The page's empty fields authenticate with the factory default, which the module no
    // longer takes; the failure clears what was queued behind it.
    QString user, password;
    program.session.savePort(program.session.displayPort(0).fields, user, password);
    QTRY_VERIFY(notifier.count() >= 1);
    QCOMPARE(notifier.texts().first(),
             QString("Config Port: failed!\nReason: User/Password Error"));
    QVERIFY(program.session.credentialsUnlocked());
    // Gives late messages of the refused save time to arrive before the clear, so that the next
    // count of 1 belongs to loadDefault alone.
    QTest::qWait(300);
    notifier.clear();
    // The password is the one the simulator was started with, so this failure is not about
    // credentials, and its reason text differs from the one above.
    program.session.loadDefault("quvel", "other");
    QTRY_COMPARE(notifier.count(), 1);
    QCOMPARE(notifier.lastText(), QString("Load Default: failed!\nReason: Other"));
}

void TestModuleEndToEnd::connectFromTheModulesSettings_data()
{
    QTest::addColumn<QString>("role");
    QTest::newRow("module as TCP server") << "tcp-server";
    QTest::newRow("module as TCP client") << "tcp-client";
    QTest::newRow("UDP") << "udp";
}

void TestModuleEndToEnd::connectFromTheModulesSettings()
{
    QFETCH(QString, role);
    RecordingNotifier notifier;
    QStringList arguments = searchArguments();
    // Picked for the protocol in use, since a port free for TCP may be taken for UDP. Client and
    // UDP roles need the number before the start, because the module must know where the PC
    // listens.
    const quint16 pcPort = pickFreeLoopbackPort(role == "udp" ? QAbstractSocket::UdpSocket
                                                              : QAbstractSocket::TcpSocket);
    if (role == "tcp-server")
        arguments << "--tcp-server"
                  << "127.0.0.1:0";
    else if (role == "tcp-client")
        arguments << "--tcp-client" << QString("127.0.0.1:%1").arg(pcPort);
    else
        arguments << "--udp"
                  << "127.0.0.1:0"
                  << "--module-pc-port" << QString::number(pcPort);
    DevsimProcess devsim;
    QVERIFY2(devsim.start(arguments), qPrintable(devsim.errorText()));
    Program program(devsim.searchPort());
    program.link.setTransportMode(TransportMode::Net);
    // Without a module found the link says what is missing.
    QVERIFY(!program.link.connectOrToggle());
    QCOMPARE(notifier.texts(),
             QStringList{uiText("NAMESPACE_SETTING_NETWORK::Info_Hint_SearchDevice")});

    QVERIFY(program.findAndLoad());
    QVERIFY(program.link.connectOrToggle());
    QSignalSpy frames(&program.link, &DeviceLink::frameReceived);
    QVERIFY(program.link.sendThreadSafe(keepAlive(), nullptr, 2000));
    QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty(), 5000);
    // Still only the hint from the attempt without a module: connecting and exchanging frames
    // raised no further message.
    QCOMPARE(notifier.count(), 1);
}

void TestModuleEndToEnd::findViaUartAndSaveThroughTheMatrix()
{
    RecordingNotifier notifier;
    QTemporaryDir dir;
    // The file name repeats the temporary directory's own unique name, so it is distinct even
    // without its path: a directory x-Ab gives x-Ab/x-Ab-m.
    const QString pty = dir.path() + "/" + QFileInfo(dir.path()).fileName() + "-m";
    DevsimProcess devsim;
    QVERIFY(
        devsim.start(searchArguments() + QStringList{"--pty", pty, "--module-ip", "127.0.0.1"}));
    Program program(devsim.searchPort());
    program.link.setChosenPortName(pty);
    QVERIFY(program.link.connectOrToggle());
    // No connect flow is run in this test, so the answered state is set by hand.
    program.device.setDeviceAnswered(true);

    ModuleSession &session = program.session;
    session.findViaUart();
    QTRY_VERIFY(session.loaded());
    QCOMPARE(session.list().count(), 1);
    QCOMPARE(session.list().rowAt(0)->ipAddress, QString("127.0.0.1"));
    QCOMPARE(session.list().rowAt(0)->macAddress, QString("02 51 56 4C 00 01"));

    ModuleFields::BasicFields basic = ModuleFields::basicFieldsFrom(session.record().baseBlock);
    basic.ipTypeIndex = 1;
    basic.gateway = "127.0.0.254";
    session.saveBasic(basic);
    // Saving through the matrix ends in a single message, where the save over the network gives
    // two.
    QTRY_COMPARE(notifier.count(), 1);
    QCOMPARE(notifier.lastText(), uiText("String_Success"));

    // Read over the network, the module holds the new gateway.
    QVERIFY(program.findAndLoad());
    QCOMPARE(ModuleFields::basicFieldsFrom(session.record().baseBlock).gateway,
             QString("127.0.0.254"));
}

// Sockets, the simulator process and the waits need an event loop, which this main provides
// without a GUI.
QTEST_GUILESS_MAIN(TestModuleEndToEnd)
#include "tst_module_end_to_end.moc"
