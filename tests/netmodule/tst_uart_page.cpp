// The UART setting page offscreen on a pseudo-terminal of qelvo-devsim: Connect reopens the port
// with the chosen settings (reading the device only with UART as the transport), Disconnect
// closes it, and refilling the lists brings back the stored choices.
#include "base/text_tables.h"
#include "common/devsim_process.h"
#include "common/recording_notifier.h"
#include "device/device_session.h"
#include "netmodule/ui/uart_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the UART page on a real DeviceSession and checks what its buttons leave behind in the link,
// the device state and the notifier. Fixture names the port to the link before the page fills its
// lists, so that choosePort() can look for it there by its text. The link and device references
// come from the session and so must be declared after it; the page comes last because it is given
// both session and flags. Tests that open a port first start a SimulatedPort, whose
// pseudo-terminal has to exist before Connect is clicked.
struct Fixture
{
    explicit Fixture(const QString &port) : portName(port)
    {
        link.setCommandLinePort(port);
        notifier.listenTo(page);
        page.fill();
    }
    QComboBox *list(int id) { return qobject_cast<QComboBox *>(page.control(id)); }
    // Picks the fixture's port in the port list, as the user would.
    void choosePort()
    {
        // findText() gives -1 for a port that isn't listed, which leaves nothing chosen.
        list(UartPage::PortListId)->setCurrentIndex(list(UartPage::PortListId)->findText(portName));
    }

    QString portName;

    // Requests queued on a transport since the fixture was made (the ReadAll probe).
    int probes(TransportMode mode) const { return int(link.pushCount(mode)); }

    RecordingNotifier notifier;
    DeviceSession session;
    DeviceLink &link = session.link();
    DeviceState &device = session.device();
    FlowControlFlags flags;
    UartPage page{session, flags, nullptr};
};

// The simulator on a pseudo-terminal of its own, for the tests that open a port.
struct SimulatedPort
{
    // Declared before devsim, so the process object is destroyed before the directory is removed.
    QTemporaryDir dir;
    QString path;
    DevsimProcess devsim;

    bool start(const char *tag)
    {
        // The directory's random name is repeated in the file name, so the last part of the path
        // is distinctive on its own, and the tag tells the tests apart.
        path = dir.path() + "/" + QFileInfo(dir.path()).fileName() + "-" + tag;
        return devsim.start({"--pty", path, "--no-search"});
    }
};

} // namespace

class TestUartPage : public QObject
{
    Q_OBJECT
private slots:
    void connectOpensAtTheChosenBaudRate();
    void connectWithoutPortStoresOnlyTheFlags();
    void connectOnTheNetworkTransportReadsNothing();
    void disconnectSaysWhetherThePortWasOpen();
    void refillBringsBackTheStoredChoices();
};

void TestUartPage::connectOpensAtTheChosenBaudRate()
{
    SimulatedPort port;
    QVERIFY(port.start("a"));
    Fixture f(port.path);
    QSignalSpy opened(&f.session, &DeviceSession::serialPortOpened);
    f.choosePort();
    f.list(UartPage::BaudListId)->setCurrentIndex(8);
    // Stands for state left from an earlier connection, which Connect has to clear: below, the
    // answer flag is false and the scene count 0 again.
    f.device.deviceSceneCount = 4;
    f.device.setDeviceAnswered(true);
    f.page.connectClicked();
    QVERIFY(f.link.isConnected(TransportMode::Uart));
    QCOMPARE(f.link.serialSettings().baudIndex, 8);
    QCOMPARE(f.link.serialSettings().portName, port.path);
    QCOMPARE(f.notifier.texts(), QStringList{uiText("Hint_OpenCOM_OK")});
    QCOMPARE(f.notifier.messages().at(0).caption, uiText("String_SettingUART"));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(f.probes(TransportMode::Uart), 1); // ReadAll's first probe
    QVERIFY(!f.device.deviceAnswered());
    QCOMPARE(f.device.deviceSceneCount, 0);
    // Connect again reopens rather than toggling the port off.
    f.page.connectClicked();
    QVERIFY(f.link.isConnected(TransportMode::Uart));
    QCOMPARE(f.notifier.count(), 2);
}

void TestUartPage::connectWithoutPortStoresOnlyTheFlags()
{
    // Braces, because Fixture f(QString()) would declare a function.
    Fixture f{QString()};
    // A copy taken before the choices are made, to show that the parity was not stored although
    // the XON/XOFF flag was.
    const SerialLineSettings before = f.link.serialSettings();
    f.list(UartPage::PortListId)->setCurrentIndex(-1);
    f.list(UartPage::ParityListId)->setCurrentIndex(2);
    qobject_cast<QCheckBox *>(f.page.control(UartPage::XonXoffId))->setChecked(true);
    f.page.connectClicked();
    QCOMPARE(f.notifier.texts(), QStringList{uiText("Hint_PleaseSelectPort")});
    QCOMPARE(f.notifier.messages().at(0).severity, Severity::Warning);
    QCOMPARE(f.link.serialSettings().parityIndex, before.parityIndex);
    QVERIFY(f.flags.xonXoff);
    QVERIFY(!f.link.isConnected(TransportMode::Uart));
}

void TestUartPage::connectOnTheNetworkTransportReadsNothing()
{
    SimulatedPort port;
    QVERIFY(port.start("n"));
    Fixture f(port.path);
    f.link.setTransportMode(TransportMode::Net);
    f.choosePort();
    f.page.connectClicked();
    QVERIFY(f.link.isConnected(TransportMode::Uart));
    QCOMPARE(f.notifier.texts(), QStringList{uiText("Hint_OpenCOM_OK")});
    // Both transports are counted, so a probe sent over either one fails the test.
    QCOMPARE(f.probes(TransportMode::Uart) + f.probes(TransportMode::Net), 0);
}

void TestUartPage::disconnectSaysWhetherThePortWasOpen()
{
    SimulatedPort port;
    QVERIFY(port.start("d"));
    Fixture f(port.path);
    // Listens from before the connect. The second disconnect finds the port closed already, yet
    // two resets are expected in all.
    QSignalSpy cleared(&f.session, &DeviceSession::connectionReset);
    f.choosePort();
    f.page.connectClicked();
    f.notifier.clear();
    f.page.disconnectClicked();
    QVERIFY(!f.link.isConnected(TransportMode::Uart));
    f.page.disconnectClicked();
    QCOMPARE(f.notifier.texts(),
             (QStringList{uiText("Hint_COM_Closed"), uiText("Hint_COM_NotOpen")}));
    QCOMPARE(cleared.size(), 2);
}

void TestUartPage::refillBringsBackTheStoredChoices()
{
    Fixture f{QString()};
    const int stored = f.link.serialSettings().parityIndex;
    // Adding 1 modulo 5 gives a choice that differs from the stored one, with 4 going round to 0.
    // Without Connect it is not stored, so the refill has to undo it.
    f.list(UartPage::ParityListId)->setCurrentIndex((stored + 1) % 5);
    // The language change is what makes the page fill its lists again.
    TextTables::instance().notifyLanguageChanged();
    QCOMPARE(f.list(UartPage::ParityListId)->currentIndex(), stored);
    QCOMPARE(f.list(UartPage::StopBitListId)->count(), 3);
    QCOMPARE(f.list(UartPage::DataBitListId)->itemText(0), QString("4"));
    QCOMPARE(f.list(UartPage::BaudListId)->currentText(), QString("57600"));
    QVERIFY(qobject_cast<QCheckBox *>(f.page.control(UartPage::RtsCtsId))->isChecked());

    const QString folder = qEnvironmentVariable("QELVO_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        f.page.resize(UartPage::MinimumWidth, UartPage::MinimumHeight);
        f.page.show();
        QVERIFY(f.page.grab().save(folder + "/uart_page.png"));
    }
}

QTEST_MAIN(TestUartPage)
#include "tst_uart_page.moc"
