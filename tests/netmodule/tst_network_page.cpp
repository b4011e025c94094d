// The network setting page offscreen over a session fed with module datagrams: what it enables,
// where its requests go, and what a save writes. With QELVO_SCREENSHOT_DIR set it also leaves a
// picture of the page with a found module and its configuration there.
#include "base/text_tables.h"
#include "common/recording_notifier.h"
#include "common/recording_sender.h"
#include "device/device_state.h"
#include "module_fixtures.h"
#include "netmodule/module_session.h"
#include "netmodule/ui/network_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

using namespace ModuleFixtures;
using namespace SearchDatagrams;

namespace {

// Drives the page from both ends: clicks and edits go in through its controls, answers are handed
// straight to the session, and the resulting requests are read back from a recording sender.
// Fixture holds that chain and is built anew in each test. The usual order is find(), which lists
// two modules, then clickRow() to ask one for its configuration, then a configuration answer that
// fills and enables the controls. Controls are looked up by name, so the names here have to match
// those the page knows.
const QByteArray MacA = QByteArray::fromHex("001122334455");
const QByteArray MacB = QByteArray::fromHex("0a0b0c0d0e0f");

// Members are built top to bottom and destroyed in reverse, so the page goes before the session it
// uses, and the session before the senders and device it was given. Keep that order when adding
// members.
struct Fixture
{
    Fixture()
    {
        session.setDefaults({"quvel", "quvel"});
        page.resize(1000, 520);
        page.show();
    }
    void find()
    {
        click("searchDevice");
        session.onSearchDatagram(
            searchAnswer(QByteArray::fromHex("c0a80164"), MacA, 261, "HALL-A"));
        session.onSearchDatagram(searchAnswer(QByteArray::fromHex("c0a80165"), MacB, 262, "BOOTH"));
    }
    void clickRow(int row)
    {
        QTableView *view = page.searchView();
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        // The click goes to the viewport because visualRect() gives viewport coordinates and the
        // view takes its cell clicks there.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }
    void click(const char *name)
    {
        auto *button = qobject_cast<QAbstractButton *>(page.control(name));
        // A failed QVERIFY leaves this helper but not the test that called it, which runs on with
        // the failure recorded.
        QVERIFY(button);
        button->click();
    }
    template <typename W> W *get(const char *name) { return qobject_cast<W *>(page.control(name)); }

    RecordingNotifier notifier;
    RecordingSearchSender search;
    RecordingSender matrix;
    DeviceState device;
    ModuleSession session{search, matrix, device};
    // What the model tells, recorded as the front end would show it.
    QMetaObject::Connection shown = notifier.listenTo(session);
    NetworkPage page{session};
};

} // namespace

class TestNetworkPage : public QObject
{
    Q_OBJECT
private slots:
    void readGoesToTheClickedRowAfterSorting();
    void configurationEnablesItsPorts();
    void staticIpEnablesTheAddressFields();
    void advancedToggleTwiceLeavesTheFields();
    void wrongCredentialsUnlockTheirFields();
    void saveWritesWhatChangedOnly();
    void findViaUartDisablesThePortSave();
    void screenshot();
};

void TestNetworkPage::readGoesToTheClickedRowAfterSorting()
{
    Fixture f;
    f.find();
    f.page.searchView()->horizontalHeader()->sectionClicked(ModuleSearchList::NameColumn);
    QCOMPARE(f.session.list().rowAt(0)->name, QString("BOOTH"));
    // Row 0 now shows BOOTH, so the request must carry MacB; a row mapped by order of arrival
    // would give MacA.
    f.clickRow(0);
    QCOMPARE(f.search.sent.last(), request(ReadConfig, {0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f},
                                           Credentials::fromText("quvel", "quvel")));
    // The empty credential fields took the defaults and show them, the password masked.
    QCOMPARE(f.get<QLineEdit>("userName")->text(), QString("quvel"));
    QCOMPARE(f.get<QLineEdit>("password")->echoMode(), QLineEdit::Password);
}

void TestNetworkPage::configurationEnablesItsPorts()
{
    Fixture f;
    f.find();
    // Port 3 is chosen before the answer arrives, so an answer with two ports has to disable it
    // and move the choice to port 1.
    f.get<QRadioButton>("port3")->click();
    f.clickRow(0);
    f.session.onSearchDatagram(configurationAnswer(MacA, 2));
    QVERIFY(f.get<QRadioButton>("port1")->isEnabled());
    QVERIFY(f.get<QRadioButton>("port2")->isEnabled());
    QVERIFY(!f.get<QRadioButton>("port3")->isEnabled());
    QVERIFY(f.get<QRadioButton>("port1")->isChecked());
    QCOMPARE(f.get<QLineEdit>("staticIp")->text(), QString("192.168.1.100"));
    QCOMPARE(f.get<QLineEdit>("devicePort")->text(), QString("5000"));
    // Choosing a port shows the values of its own record: 5000 for port 1, 5001 for port 2.
    f.get<QRadioButton>("port2")->click();
    QCOMPARE(f.get<QLineEdit>("devicePort")->text(), QString("5001"));
    QCOMPARE(f.get<QComboBox>("baudRate")->currentText(), QString("57600"));
}

void TestNetworkPage::staticIpEnablesTheAddressFields()
{
    Fixture f;
    auto *type = f.get<QComboBox>("ipType");
    type->setCurrentIndex(1);
    for (const char *name : {"staticIp", "subnetMask", "gateway"})
        QVERIFY(f.page.control(name)->isEnabled());
    type->setCurrentIndex(0);
    for (const char *name : {"staticIp", "subnetMask", "gateway"})
        QVERIFY(!f.page.control(name)->isEnabled());
}

void TestNetworkPage::advancedToggleTwiceLeavesTheFields()
{
    Fixture f;
    const char *advanced[] = {"upnpPort",    "httpPort", "deviceId",  "deviceIdType",
                              "userName",    "password", "pcAddress", "workMode",
                              "packageTime", "modbus",   "syncBaud",  "serverStyle"};
    // The fields must start out disabled, or the first toggle would prove nothing. QVERIFY2 adds
    // the name of the control that failed.
    for (const char *name : advanced)
        QVERIFY2(!f.page.control(name)->isEnabled(), name);
    QVERIFY(f.page.command(NetworkPage::CommandAdvanced, 0));
    for (const char *name : advanced)
        QVERIFY2(f.page.control(name)->isEnabled(), name);
    f.page.command(NetworkPage::CommandAdvanced, 0);
    for (const char *name : advanced)
        QVERIFY2(!f.page.control(name)->isEnabled(), name);
    QVERIFY(f.page.control("deviceName")->isEnabled());
}

void TestNetworkPage::wrongCredentialsUnlockTheirFields()
{
    Fixture f;
    // A P status for a read unlocks the two credential fields, while upnpPort from the same
    // advanced group stays locked.
    f.session.onSearchDatagram(statusAnswer(ReadConfig, 'P'));
    QVERIFY(f.page.control("userName")->isEnabled());
    QVERIFY(f.page.control("password")->isEnabled());
    QVERIFY(!f.page.control("upnpPort")->isEnabled());
}

void TestNetworkPage::saveWritesWhatChangedOnly()
{
    Fixture f;
    f.find();
    f.clickRow(0);
    const QByteArray answer = configurationAnswer(MacA, 1);
    f.session.onSearchDatagram(answer);
    f.get<QLineEdit>("deviceName")->setText("STAGE");
    // Drops the search and read requests, so that index 0 below is the first datagram of the save.
    f.search.sent.clear();
    f.click("saveBasic");
    QCOMPARE(f.search.sent.size(), 2);
    QByteArray expected = answer.left(ModuleConfigRecord::BaseBlockSize);
    // Six bytes replace six, the closing zero included, so the block keeps its size, and the bytes
    // around them must go back as the module sent them.
    expected.replace(ModuleConfigRecord::DeviceNameOffset, 6, QByteArray("STAGE\0", 6));
    // The data starts at 21, after 3 bytes of head, 6 of MAC address and 12 of credentials.
    QCOMPARE(f.search.sent.at(0).mid(21, ModuleConfigRecord::BaseBlockSize).toHex(),
             expected.toHex());

    f.get<QComboBox>("parity")->setCurrentIndex(2);
    f.search.sent.clear();
    f.click("savePort");
    QCOMPARE(uint8_t(f.search.sent.at(0)[2]), uint8_t(ConfigPort1));
    QByteArray record = answer.mid(ModuleConfigRecord::BaseBlockSize);
    // List index 2 goes out as the byte 3, so the index can't be written as it stands.
    record[ModuleConfigRecord::ParityOffset] = 3;
    record[ModuleConfigRecord::FlagsOffset] = 0; // written as ModbusTCP and sync, both off
    QCOMPARE(f.search.sent.at(0).mid(21, ModuleConfigRecord::PortRecordSize).toHex(),
             record.toHex());
}

void TestNetworkPage::findViaUartDisablesThePortSave()
{
    Fixture f;
    f.device.setDeviceAnswered(true);
    f.click("findViaUart");
    QVERIFY(!f.page.control("savePort")->isEnabled());
    for (const char *port : {"port1", "port2", "port3"})
        QVERIFY(f.page.control(port)->isEnabled());
    // A new search brings the port save back.
    f.click("searchDevice");
    QVERIFY(f.page.control("savePort")->isEnabled());
}

void TestNetworkPage::screenshot()
{
    const QString folder = qEnvironmentVariable("QELVO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("set QELVO_SCREENSHOT_DIR to take the picture");
    Fixture f;
    f.find();
    f.session.onSearchDatagram(searchAnswer(QByteArray::fromHex("0a000005"),
                                            QByteArray::fromHex("02515a4c0007"), 263, "LOBBY-2"));
    f.clickRow(0);
    f.session.onSearchDatagram(configurationAnswer(MacA, 2));
    f.page.command(NetworkPage::CommandAdvanced, 0);
    f.page.searchView()->selectRow(0);
    QApplication::processEvents();
    QVERIFY(f.page.grab().save(folder + "/network_page.png"));
}

QTEST_MAIN(TestNetworkPage)
#include "tst_network_page.moc"
