// The send routine end to end against qelvo-devsim: the lazy serial open and its read request,
// the SerialOpenFailed latch, the explicit connect, unplugging, the network roles, switching
// the transport and the search link.
#include "base/text_tables.h"
#include "common/devsim_process.h"
#include "common/recording_notifier.h"
#include "link/control_frame.h"
#include "link/device_link.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using Settings = NetworkConnectionSettings;

namespace {

const QHostAddress Loopback(QHostAddress::LocalHost);

QByteArray keepAlive()
{
    // The payload is one zero byte, built by count because a "\0" literal would become an empty
    // array.
    return ControlFrame::make(0x12, QByteArray(1, '\0'));
}

// Serial ports are locked by their file name, so every pseudo-terminal gets a unique one.
QString ptyPath(const QTemporaryDir &dir, const char *tag)
{
    // The random name of the temporary directory is repeated in the file name, as in
    // /tmp/x-AbCd/x-AbCd-a, so two tests using the tag "a" still get different file names.
    return dir.path() + "/" + QFileInfo(dir.path()).fileName() + "-" + tag;
}

QList<int> intArguments(const QSignalSpy &spy)
{
    // Collects the first argument of all emissions in order, so one comparison checks both the
    // values and how often the signal came.
    QList<int> values;
    for (const auto &arguments : spy)
        values.append(arguments.at(0).toInt());
    return values;
}

bool lastStateIs(const QSignalSpy &spy, int mode, bool connected)
{
    // Looks at the last emission alone, so earlier states do not matter and the call can be
    // repeated inside QTRY_VERIFY. No emission yet counts as false. Mode 0 is the serial port and
    // 1 the network.
    return !spy.isEmpty() && spy.last().at(0).toInt() == mode &&
           spy.last().at(1).toBool() == connected;
}

// When the device received each request (qelvo-devsim's JSON log), over every transport.
QList<qint64> requestTimes(const QString &logPath)
{
    QList<qint64> times;
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return times;
    while (!log.atEnd()) {
        const QJsonObject record = QJsonDocument::fromJson(log.readLine()).object();
        if (record.value("dir").toString() == "rx")
            times.append(record.value("t_ms").toInteger());
    }
    return times;
}

} // namespace

class TstDeviceLink : public QObject
{
    Q_OBJECT
private slots:
    void lazySerialOpenAsksForTheReadOfItsKind();
    void failedAutomaticOpenLatchesUntilExplicitConnect();
    void explicitConnectTogglesAndSwitchesPorts();
    void unpluggedPortEndsTheLinkAndLatches();
    void networkRolesCarryRequests_data();
    void networkRolesCarryRequests();
    void networkBindFailureIsReported();
    void lostNetworkTakesTheLinkDown();
    void switchingClearsTheTransportLeftBehind();
    void searchLinkFindsTheModule();
    void networkWithoutModuleSaysWhatIsMissing();
    void reopenAndCloseSerial();
    void nothingIsWrittenWhileTheDeviceAnswers_data();
    void nothingIsWrittenWhileTheDeviceAnswers();
};

void TstDeviceLink::lazySerialOpenAsksForTheReadOfItsKind()
{
    QTemporaryDir dir;
    const QString pty = ptyPath(dir, "a");
    DevsimProcess devsim;
    QVERIFY(devsim.start({"--pty", pty, "--no-search"}));
    DeviceLink link;
    // This just names the port. It is the first send that opens it.
    link.setChosenPortName(pty);
    QSignalSpy reads(&link, &DeviceLink::readRequestNeeded);
    QSignalSpy states(&link, &DeviceLink::linkStateChanged);
    QSignalSpy frames(&link, &DeviceLink::frameReceived);
    QSignalSpy lastPort(&link, &DeviceLink::lastPortNameChanged);

    QVERIFY(link.sendThreadSafe(keepAlive(), nullptr, 2000, 9));
    // The read request is emitted within the send, hence no waiting. The read kind 9 passed above
    // becomes 2078 here, while a send without a kind asks for 2080.
    QCOMPARE(intArguments(reads), QList<int>{2078});
    QVERIFY(link.isConnected(TransportMode::Uart));
    QCOMPARE(lastPort.size(), 1);
    QCOMPARE(link.serialSettings().lastPortName, pty);
    QTRY_VERIFY(lastStateIs(states, 0, true));
    QTRY_COMPARE(frames.size(), 1);
    QCOMPARE(frames.at(0).at(0).toByteArray(), keepAlive()); // the device echoes a keep-alive

    QVERIFY(link.sendThreadSafe(keepAlive(), nullptr, 2000, 9)); // already open: no new read
    QCOMPARE(reads.size(), 1);
    QTRY_COMPARE(frames.size(), 2);
}

void TstDeviceLink::failedAutomaticOpenLatchesUntilExplicitConnect()
{
    RecordingNotifier notifier;
    QTemporaryDir dir;
    const QString missing = ptyPath(dir, "missing");
    DeviceLink link;
    notifier.listenTo(link);
    link.setChosenPortName(missing);
    QSignalSpy reads(&link, &DeviceLink::readRequestNeeded);

    QVERIFY(!link.sendThreadSafe(keepAlive(), nullptr, 2000));
    QVERIFY(link.serialOpenFailed());
    QCOMPARE(notifier.count(), 1);
    QCOMPARE(notifier.messages().at(0).severity, Severity::Information);
    QCOMPARE(notifier.messages().at(0).caption, uiText("String_AppName"));
    QCOMPARE(notifier.lastText(), missing + " " + uiText("Hint_NoCommPort"));

    QVERIFY(!link.sendThreadSafe(keepAlive(), nullptr, 2000)); // fails at once, silently
    QCOMPARE(notifier.count(), 1);

    // A connect that fails as well reports itself but leaves the latch: the automatic sends
    // still do not try the missing port again.
    QVERIFY(!link.connectOrToggle());
    QCOMPARE(notifier.count(), 2);
    QVERIFY(link.serialOpenFailed());
    QVERIFY(!link.sendThreadSafe(keepAlive(), nullptr, 2000));
    QCOMPARE(notifier.count(), 2);

    // The user's connect tries again; once the device is there the sends work again.
    DevsimProcess devsim;
    QVERIFY(devsim.start({"--pty", missing, "--no-search"}));
    QVERIFY(link.connectOrToggle());
    QVERIFY(!link.serialOpenFailed());
    QVERIFY(link.sendThreadSafe(keepAlive(), nullptr, 2000));
    QCOMPARE(reads.size(), 0); // the explicit connect's caller issues ReadAll itself
    QCOMPARE(notifier.count(), 2);
}

void TstDeviceLink::explicitConnectTogglesAndSwitchesPorts()
{
    QTemporaryDir dir;
    const QString first = ptyPath(dir, "a");
    const QString second = ptyPath(dir, "b");
    DevsimProcess devsim;
    QVERIFY(devsim.start({"--pty", first, "--pty", second, "--no-search"}));
    DeviceLink link;
    QSignalSpy states(&link, &DeviceLink::linkStateChanged);
    link.setChosenPortName(first);

    QVERIFY(link.connectOrToggle());
    QTRY_VERIFY(lastStateIs(states, 0, true));
    // The return value tells whether the link is connected afterwards, so a wanted disconnect
    // gives false just like a failed connect.
    QVERIFY(!link.connectOrToggle()); // the same port again: disconnects
    QVERIFY(!link.isConnected(TransportMode::Uart));
    QTRY_VERIFY(lastStateIs(states, 0, false));

    QVERIFY(link.connectOrToggle());
    // The chosen name is compared with the open port at the next connect: the same name
    // disconnects, another one switches. Choosing alone changes nothing on the open port.
    link.setChosenPortName(second);
    QVERIFY(link.connectOrToggle()); // another port: the first closes, the second opens
    QVERIFY(link.isConnected(TransportMode::Uart));
    QCOMPARE(link.serialSettings().lastPortName, second);
    // Created after the switch, so the one frame counted here must have come through the second
    // port.
    QSignalSpy frames(&link, &DeviceLink::frameReceived);
    QVERIFY(link.sendThreadSafe(keepAlive(), nullptr, 2000));
    QTRY_COMPARE(frames.size(), 1);
}

void TstDeviceLink::unpluggedPortEndsTheLinkAndLatches()
{
    RecordingNotifier notifier;
    QTemporaryDir dir;
    const QString pty = ptyPath(dir, "a");
    DevsimProcess devsim;
    QVERIFY(devsim.start({"--pty", pty, "--no-search", "--close-after", "2"}));
    DeviceLink link;
    notifier.listenTo(link);
    link.setChosenPortName(pty);
    QSignalSpy states(&link, &DeviceLink::linkStateChanged);
    QSignalSpy lost(&link, &DeviceLink::connectionLost);

    for (int i = 0; i < 6; ++i)
        QVERIFY(link.sendThreadSafe(keepAlive(), nullptr, 1000));
    QTRY_VERIFY(!link.isConnected(TransportMode::Uart));
    QTRY_VERIFY(lastStateIs(states, 0, false));
    // Told once, after the state, so the pages can forget what they showed.
    QTRY_COMPARE(intArguments(lost), QList<int>{0});
    QCOMPARE(link.queuedCount(TransportMode::Uart), 0);
    QVERIFY(link.serialOpenFailed());
    QVERIFY(!link.sendThreadSafe(keepAlive(), nullptr, 1000));
    QCOMPARE(notifier.count(), 0);
}

void TstDeviceLink::networkRolesCarryRequests_data()
{
    QTest::addColumn<QString>("role");
    QTest::newRow("udp") << "udp";
    QTest::newRow("pc as tcp client") << "tcp-client";
    QTest::newRow("pc as tcp server") << "tcp-server";
}

void TstDeviceLink::networkRolesCarryRequests()
{
    QFETCH(QString, role);
    RecordingNotifier notifier;
    DevsimProcess devsim;
    Settings settings;
    settings.deviceAddress = Loopback;
    if (role == "udp") {
        QVERIFY(devsim.start({"--udp", "127.0.0.1:0", "--no-search"}));
        settings.devicePort = devsim.udpPort();
        settings.pcPort = 0;
    } else if (role == "tcp-client") {
        QVERIFY(devsim.start({"--tcp-server", "127.0.0.1:0", "--no-search"}));
        settings.protocol = Settings::Protocol::Tcp;
        settings.pcRole = Settings::PcRole::Client;
        settings.devicePort = devsim.tcpServerPort();
    } else {
        settings.protocol = Settings::Protocol::Tcp;
        settings.pcRole = Settings::PcRole::Server;
        settings.pcPort = pickFreeLoopbackPort();
    }
    QVERIFY(role == "tcp-server" || settings.devicePort > 0);

    DeviceLink link;
    notifier.listenTo(link);
    link.setNetworkSettingsProvider([settings] { return settings; });
    link.setTransportMode(TransportMode::Net);
    QSignalSpy reads(&link, &DeviceLink::readRequestNeeded);
    QSignalSpy frames(&link, &DeviceLink::frameReceived);
    QSignalSpy states(&link, &DeviceLink::linkStateChanged);

    // The PC as server queues the request until the module has connected.
    QVERIFY(link.sendThreadSafe(keepAlive(), nullptr, 3000, 7));
    QCOMPARE(intArguments(reads), QList<int>{2080}); // ReadAll whatever the read kind
    QTRY_VERIFY(lastStateIs(states, 1, true));
    if (role == "tcp-server") {
        // A host that is not the device is turned away, and the front end hears why, once.
        const QHostAddress stranger(QStringLiteral("127.0.0.2"));
        for (int attempt = 0; attempt < 2; ++attempt) {
            QTcpSocket socket;
            QVERIFY(socket.bind(stranger, 0));
            socket.connectToHost(Loopback, settings.pcPort);
            QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        }
        QTRY_COMPARE(notifier.count(), 1);
        QCOMPARE(notifier.lastText(), NetworkTransport::peerRefusedText(stranger, Loopback));
        QVERIFY(devsim.start(
            {"--tcp-client", QString("127.0.0.1:%1").arg(settings.pcPort), "--no-search"}));
    }
    QTRY_COMPARE(frames.size(), 1);
    QCOMPARE(frames.at(0).at(0).toByteArray(), keepAlive());
    QCOMPARE(notifier.count(), role == "tcp-server" ? 1 : 0);

    QSignalSpy lost(&link, &DeviceLink::connectionLost);
    QVERIFY(!link.connectOrToggle()); // connected: the connect disconnects
    QVERIFY(!link.isConnected(TransportMode::Net));
    QTRY_VERIFY(lastStateIs(states, 1, false));
    QTest::qWait(50);
    QCOMPARE(lost.size(), 0); // the user's own disconnect is no loss
}

void TstDeviceLink::networkBindFailureIsReported()
{
    RecordingNotifier notifier;
    QTcpServer squatter;
    QVERIFY(squatter.listen(Loopback, 0));
    const Settings settings{Loopback, 0, squatter.serverPort(), Settings::Protocol::Tcp,
                            Settings::PcRole::Server};
    DeviceLink link;
    notifier.listenTo(link);
    link.setNetworkSettingsProvider([settings] { return settings; });
    link.setTransportMode(TransportMode::Net);
    QSignalSpy reads(&link, &DeviceLink::readRequestNeeded);
    QVERIFY(!link.sendThreadSafe(keepAlive(), nullptr, 1000));
    QVERIFY(!link.isConnected(TransportMode::Net));
    QCOMPARE(reads.size(), 0);
    QCOMPARE(notifier.count(), 1);
    QCOMPARE(notifier.messages().at(0).severity, Severity::Error);
    QVERIFY(notifier.lastText().startsWith(uiText("Info_PC_tool_as")));

    // Without settings (no module found) the send fails and nothing is started.
    link.setNetworkSettingsProvider([] { return std::optional<Settings>(); });
    QVERIFY(!link.sendThreadSafe(keepAlive(), nullptr, 1000));
    QCOMPARE(notifier.count(), 1);
}

void TstDeviceLink::lostNetworkTakesTheLinkDown()
{
    RecordingNotifier notifier;
    DevsimProcess devsim;
    QVERIFY(devsim.start({"--tcp-server", "127.0.0.1:0", "--no-search"}));
    const Settings settings{Loopback, devsim.tcpServerPort(), 0, Settings::Protocol::Tcp,
                            Settings::PcRole::Client};
    DeviceLink link;
    notifier.listenTo(link);
    link.setNetworkSettingsProvider([settings] { return settings; });
    link.setTransportMode(TransportMode::Net);
    QSignalSpy frames(&link, &DeviceLink::frameReceived);
    QSignalSpy states(&link, &DeviceLink::linkStateChanged);
    QSignalSpy lost(&link, &DeviceLink::connectionLost);
    QVERIFY(link.sendThreadSafe(keepAlive(), nullptr, 2000));
    QTRY_COMPARE(frames.size(), 1);

    // The module goes away for good: the one reconnect fails and the link is down.
    devsim.process().kill();
    devsim.process().waitForFinished(3000);
    QTRY_VERIFY(!link.isConnected(TransportMode::Net));
    QTRY_VERIFY(lastStateIs(states, 1, false));
    QTRY_COMPARE(intArguments(lost), QList<int>{1});
    // Down until the user connects: a send neither reconnects nor says anything more.
    QVERIFY(link.networkConnectFailed());
    QVERIFY(!link.sendThreadSafe(keepAlive(), nullptr, 2000));
    QCOMPARE(notifier.count(), 1);
    QVERIFY(notifier.lastText().startsWith(uiText("Info_Connection_Closed") + " " +
                                           uiText("Info_Retry_Failed")));
    QCOMPARE(link.queuedCount(TransportMode::Net), 0);
}

void TstDeviceLink::switchingClearsTheTransportLeftBehind()
{
    QTemporaryDir dir;
    const QString pty = ptyPath(dir, "a");
    DevsimProcess devsim;
    QVERIFY(
        devsim.start({"--pty", pty, "--udp", "127.0.0.1:0", "--no-search", "--delay-ms", "300"}));
    DeviceLink link;
    link.setChosenPortName(pty);
    // The lambda refers to devsim, which is declared before the link and so is destroyed after it.
    link.setNetworkSettingsProvider([&devsim] {
        return std::optional<Settings>(Settings{Loopback, devsim.udpPort(), 0,
                                                Settings::Protocol::Udp, Settings::PcRole::Server});
    });
    QSignalSpy reads(&link, &DeviceLink::readRequestNeeded);
    QSignalSpy states(&link, &DeviceLink::linkStateChanged);
    QSignalSpy frames(&link, &DeviceLink::frameReceived);

    // Bring the network up, then queue serial requests behind one slow answer.
    link.setTransportMode(TransportMode::Net);
    // The explicit connect emits no read request, which is why the list is still empty after the
    // switch back to serial.
    QVERIFY(link.connectOrToggle());
    link.setTransportMode(TransportMode::Uart);
    QCOMPARE(reads.size(), 0); // neither switch found its transport connected
    // The simulator waits 300 ms before it answers, so the first request is still open while the
    // later ones queue behind it.
    for (int i = 0; i < 4; ++i)
        QVERIFY(link.sendThreadSafe(keepAlive(), nullptr, 2000));
    QCOMPARE(intArguments(reads), QList<int>{2080}); // the lazy open
    QVERIFY(link.queuedCount(TransportMode::Uart) > 0);
    // Clears the 2080 of the lazy open, so the next comparison sees just what the switch requests.
    reads.clear();

    link.setTransportMode(TransportMode::Net);
    QCOMPARE(link.queuedCount(TransportMode::Uart), 0);
    // The network was still connected in the background, so the switch itself asks for a full read
    // and reports the state, all before the call returns.
    QCOMPARE(intArguments(reads), QList<int>{2080});
    QVERIFY(lastStateIs(states, 1, true));
    // The answer still on its way on the serial line (the device answers after 300 ms) is no
    // longer the dispatch's.
    QTest::qWait(500);
    QCOMPARE(frames.size(), 0);

    link.setTransportMode(TransportMode::Net); // unchanged: nothing happens
    QCOMPARE(reads.size(), 1);
}

void TstDeviceLink::searchLinkFindsTheModule()
{
    DevsimProcess devsim;
    QVERIFY(devsim.start({"--search-bind", "127.255.255.255", "--search-port", "0"}));
    const quint16 modulePort = devsim.searchPort();
    QVERIFY(modulePort > 0);
    SearchLinkConfig config;
    config.bindAddresses = {Loopback};
    // The port must be free for UDP, as a port that is free for TCP may still be taken for UDP.
    config.port = pickFreeLoopbackPort(QAbstractSocket::UdpSocket);
    config.broadcastAddress = QHostAddress(QStringLiteral("127.255.255.255"));
    config.broadcastPort = modulePort;

    DeviceLink link;
    link.setSearchLinkConfig(config);
    QSignalSpy datagrams(&link, &DeviceLink::searchDatagramReceived);
    // The search has its own send and its own signal. No transport mode, port or network settings
    // are set up here, so it has to work without them.
    QVERIFY(link.sendSearchThreadSafe(QByteArray::fromHex("ff010102"), nullptr, 500));
    QTRY_COMPARE(datagrams.size(), 1);
    const QByteArray answer = datagrams.at(0).at(0).toByteArray();
    // The answer has 36 bytes, and its second byte, 0x24, is the same number.
    QCOMPARE(answer.size(), 36);
    QCOMPARE(answer.left(2), QByteArray::fromHex("ff24"));
}

void TstDeviceLink::networkWithoutModuleSaysWhatIsMissing()
{
    RecordingNotifier notifier;
    DeviceLink link;
    notifier.listenTo(link);
    link.setTransportMode(TransportMode::Net);
    QVERIFY(!link.connectOrToggle());
    QVERIFY(!link.sendThreadSafe(keepAlive(), nullptr, 2000));
    QCOMPARE(notifier.texts(),
             QStringList(2, uiText("NAMESPACE_SETTING_NETWORK::Info_Hint_SearchDevice")));
    QCOMPARE(notifier.messages().at(0).severity, Severity::Warning);
}

void TstDeviceLink::reopenAndCloseSerial()
{
    RecordingNotifier notifier;
    QTemporaryDir dir;
    const QString pty = ptyPath(dir, "a");
    DevsimProcess devsim;
    QVERIFY(devsim.start({"--pty", pty, "--no-search"}));
    DeviceLink link;
    notifier.listenTo(link);
    link.setTransportMode(TransportMode::Net);
    link.setChosenPortName(pty);
    QVERIFY(!link.closeSerial()); // it was not open
    // Opening twice reopens instead of toggling, on whichever transport is active.
    QVERIFY(link.reopenSerial());
    QVERIFY(link.reopenSerial());
    QVERIFY(link.isConnected(TransportMode::Uart));
    QVERIFY(link.closeSerial());
    QVERIFY(!link.isConnected(TransportMode::Uart));
    QCOMPARE(notifier.count(), 0);
}

void TstDeviceLink::nothingIsWrittenWhileTheDeviceAnswers_data()
{
    QTest::addColumn<bool>("switchTransport");
    QTest::newRow("the serial port reopened") << false;
    QTest::newRow("a switch to the other link that is up") << true;
}

// A request still waiting for its answer is abandoned by a reopen of its port, and left to its
// link by a transport switch; the device answers it all the same, so the next request, on the new
// port or the other link, waits for that answer's time, one request in flight at a time.
void TstDeviceLink::nothingIsWrittenWhileTheDeviceAnswers()
{
    QFETCH(bool, switchTransport);
    constexpr int AnswerDelayMs = 300;
    QTemporaryDir dir;
    const QString pty = ptyPath(dir, "a");
    const QString log = dir.filePath("devsim.jsonl");
    DevsimProcess devsim;
    QVERIFY(devsim.start({"--pty", pty, "--udp", "127.0.0.1:0", "--no-search", "--delay-ms",
                          QString::number(AnswerDelayMs), "--log", log}));
    DeviceLink link;
    link.setChosenPortName(pty);
    link.setNetworkSettingsProvider([&devsim] {
        return std::optional<Settings>(Settings{Loopback, devsim.udpPort(), 0,
                                                Settings::Protocol::Udp, Settings::PcRole::Server});
    });
    if (switchTransport) {
        link.setTransportMode(TransportMode::Net);
        QVERIFY(link.connectOrToggle());
        link.setTransportMode(TransportMode::Uart);
    }
    QVERIFY(link.reopenSerial());
    QVERIFY(link.sendThreadSafe(keepAlive(), nullptr, 1000));
    QTRY_COMPARE(requestTimes(log).size(), 1);

    if (switchTransport)
        link.setTransportMode(TransportMode::Net);
    else
        QVERIFY(link.reopenSerial());
    QVERIFY(link.sendThreadSafe(keepAlive(), nullptr, 1000));
    QTRY_COMPARE_WITH_TIMEOUT(requestTimes(log).size(), 2, 5000);
    const QList<qint64> times = requestTimes(log);
    QVERIFY2(times[1] - times[0] >= AnswerDelayMs,
             qPrintable(QStringLiteral("the second request came %1 ms after the first")
                            .arg(times[1] - times[0])));
}

// Sockets, processes and the QTRY macros need an event loop, so this uses the main that creates a
// QCoreApplication, without needing a display.
QTEST_GUILESS_MAIN(TstDeviceLink)
#include "tst_device_link.moc"
