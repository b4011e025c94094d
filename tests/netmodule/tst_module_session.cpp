// The network module session without windows: the search list, the requests of the page's
// buttons, the module's answers, Find via UART and the connection settings.
#include "base/text_tables.h"
#include "common/recording_notifier.h"
#include "common/recording_sender.h"
#include "device/device_state.h"
#include "link/control_frame.h"
#include "link/link_control.h"
#include "module_fixtures.h"
#include "netmodule/module_session.h"

#include <QSignalSpy>
#include <QTest>

using namespace SearchDatagrams;
using namespace ModuleFixtures;
using R = ModuleConfigRecord;

namespace {

// Raw bytes as they travel in the datagrams. The search list shows them as spaced hex text, so
// MacA appears there as 00 11 22 33 44 55.
const QByteArray MacA = QByteArray::fromHex("001122334455");
const QByteArray MacB = QByteArray::fromHex("0a0b0c0d0e0f");
const QByteArray IpA = QByteArray::fromHex("c0a80164"); // 192.168.1.100
const QByteArray IpB = QByteArray::fromHex("0a000005"); // 10.0.0.5

struct Fixture
{
    Fixture()
    {
        // These are the user name and password that step in wherever a request is made with empty
        // credentials.
        session.setDefaults({"quvel", "quvel"});
        // The session reads its time from the fixture's clock, so a test moves it on by adding to
        // the member instead of waiting. The lambda holds this, so a Fixture must not be copied or
        // moved.
        session.setClock([this] { return clock; });
    }
    // Two modules answer; the first is read.
    void findAndLoad(int portCount = 1, uint8_t workMode = 3)
    {
        session.search();
        session.onSearchDatagram(searchAnswer(IpA, MacA, 261, "ALPHA"));
        // The read has to come before the configuration answer: the session drops a configuration
        // that nobody asked for, and the module would stay unloaded.
        session.readConfig(0);
        session.onSearchDatagram(configurationAnswer(MacA, portCount, workMode));
    }

    // The session is built on the two senders and the device state, so they are declared before it
    // and outlive it. The notifier comes first because the connection at the end feeds it.
    RecordingNotifier notifier;
    RecordingSearchSender search;
    RecordingSender matrix;
    DeviceState device;
    // In milliseconds; advancing it by 3500 is 3.5 s. The timeout of Find via UART does not follow
    // it and runs in real time.
    int64_t clock = 1000;
    ModuleSession session{search, matrix, device};
    // What the model tells, recorded as the front end would show it.
    QMetaObject::Connection shown = notifier.listenTo(session);
};

// A device link whose active transport is the network one.
struct OnTheNetwork final : LinkControl
{
    // With such a link set, a successful basic save also shows the hint that the network
    // configuration changed. Tests that set no link see no hint.
    bool networkTransportActive() const override { return true; }
};

// Looks the text up by its key, so the tests compare with the wording in the text tables and need
// no copy of it.
QString warning(const char *key)
{
    return uiText(key);
}

} // namespace

class TestModuleSession : public QObject
{
    Q_OBJECT
private slots:
    void searchListsEachModuleOnce();
    void requestsGoToTheRowClickedLast();
    void sortingReversesOnTheSameColumn();
    void configurationLimitsThePorts();
    void configurationOfAnotherModuleChangesNothing();
    void statusTexts_data();
    void statusTexts();
    void saveSequenceShowsOneBoxPerGroup();
    void saveBasicSendsBlockThenSave();
    void savePortAndDefaults();
    void actionsNeedAFoundAndLoadedModule();
    void findViaUart();
    void findViaUartTimesOutButALateAnswerFills();
    void fieldsTheModuleCannotHoldAreRefused_data();
    void fieldsTheModuleCannotHoldAreRefused();
    void connectionSettings_data();
    void connectionSettings();
    void connectionSettingsNeedAModule();
    void automaticConnect();
    void advancedToggleTwiceRestores();
};

void TestModuleSession::searchListsEachModuleOnce()
{
    Fixture f;
    f.session.search();
    QCOMPARE(f.search.sent, QList<QByteArray>{QByteArray::fromHex("ff010102")});
    f.session.onSearchDatagram(searchAnswer(IpA, MacA, 261, "ALPHA"));
    // The MAC address alone decides what counts as the same module. This answer has another
    // version and name but the MAC of ALPHA, so the first row stays and no second one appears.
    f.session.onSearchDatagram(searchAnswer(IpA, QByteArray::fromHex("001122334455"), 7, "AGAIN"));
    f.session.onSearchDatagram(searchAnswer(IpB, MacB, 3, "BETA", 1)); // wrong sum
    QVERIFY(f.session.found());
    QCOMPARE(f.session.list().count(), 1);
    QCOMPARE(f.session.list().rowAt(0)->name, QString("ALPHA"));
    // The MAC column compares without case: a row typed in lower case is the same module.
    QCOMPARE(f.session.list().add({"x", "192.168.1.100", "00 11 22 33 44 55", "1"}), -1);
    // The address is the same as ALPHA's and the MAC differs, so the row is accepted: equal IP
    // addresses are no duplicates. A refused row gives -1, an accepted one a value from 0 up.
    QVERIFY(f.session.list().add({"x", "192.168.1.100", "0a 0b 0c 0d 0e 0f", "1"}) >= 0);
    QCOMPARE(f.session.list().add({"x", "192.168.1.100", "0A 0B 0C 0D 0E 0F", "1"}), -1);

    // A new search starts from nothing.
    f.session.search();
    QVERIFY(!f.session.found());
    QCOMPARE(f.session.list().count(), 0);
}

// The clicked module is remembered as a row and not as a position, so sorting the list must not
// redirect the website link or later requests to another module.
void TestModuleSession::requestsGoToTheRowClickedLast()
{
    Fixture f;
    f.session.search();
    f.session.onSearchDatagram(searchAnswer(IpB, MacB, 1, "ZULU"));
    f.session.onSearchDatagram(searchAnswer(IpA, MacA, 1, "ALPHA"));
    f.session.readConfig(0); // ZULU
    f.session.list().sortByClick(ModuleSearchList::NameColumn);
    QCOMPARE(f.session.list().rowAt(0)->name, QString("ALPHA"));
    // Sorting moved ZULU from row 0 to row 1, yet the link still holds its address 10.0.0.5. A
    // remembered position would give ALPHA's 192.168.1.100.
    QCOMPARE(f.session.websiteUrl(), QString("http://10.0.0.5"));
    f.session.onSearchDatagram(configurationAnswer(MacB, 1));
    QVERIFY(f.session.loaded());
    f.session.loadDefault({}, {});
    // In a request, byte 2 is the operation and bytes 3 to 8 are the MAC address of the module it
    // is meant for.
    QCOMPARE(f.search.sent.last().mid(3, 6), MacB);
    QCOMPARE(uint8_t(f.search.sent.last()[2]), uint8_t(LoadDefault));
}

void TestModuleSession::sortingReversesOnTheSameColumn()
{
    Fixture f;
    f.session.search();
    // The same letter fills the name, IP and MAC columns, so every column sorts alike. The MACs
    // have to differ, or add would refuse the rows as duplicates.
    for (const char *name : {"B", "C", "A"})
        f.session.list().add({name, name, name, "1"});
    ModuleSearchList &list = f.session.list();
    // Joins the names from top to bottom, so an order of rows can be compared as one string such
    // as ABC.
    const auto names = [&list] {
        QString all;
        for (int i = 0; i < list.count(); ++i)
            all += list.rowAt(i)->name;
        return all;
    };
    list.sortByClick(ModuleSearchList::IpColumn);
    // The direction of the first click is taken as found. What counts is that the second click on
    // the same column gives the opposite: CBA after ABC, or ABC after CBA.
    const bool firstAscending = names() == "ABC";
    list.sortByClick(ModuleSearchList::IpColumn);
    QCOMPARE(names(), firstAscending ? QString("CBA") : QString("ABC"));
    list.sortByClick(ModuleSearchList::NameColumn);
    QCOMPARE(names(), QString("ABC")); // another column sorts ascending
}

void TestModuleSession::configurationLimitsThePorts()
{
    Fixture f;
    // Index 2 is the third port, chosen before the number of ports is known. The configuration
    // below has two records, which leaves indexes 0 and 1.
    f.session.setCheckedPort(2);
    QSignalSpy loaded(&f.session, &ModuleSession::configurationLoaded);
    f.findAndLoad(2);
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(f.session.portCount(), 2);
    QCOMPARE(f.session.checkedPort(), 0); // a checked radio beyond the records moves to port 1
    f.session.setCheckedPort(1);
    QCOMPARE(f.session.checkedPort(), 1);
    // An index beyond the records falls back to 0 and does not keep the previous choice, which was
    // 1.
    f.session.setCheckedPort(2);
    QCOMPARE(f.session.checkedPort(), 0);
}

void TestModuleSession::configurationOfAnotherModuleChangesNothing()
{
    Fixture f;
    f.session.search();
    f.session.onSearchDatagram(searchAnswer(IpA, MacA, 261, "ALPHA"));
    f.session.onSearchDatagram(configurationAnswer(MacA, 1)); // nobody asked yet
    QVERIFY(!f.session.loaded());
    f.session.readConfig(0);
    // MacA was asked, so the answer of MacB is ignored even though a read is pending.
    f.session.onSearchDatagram(configurationAnswer(MacB, 3));
    QVERIFY(!f.session.loaded());
    // A datagram of 130 zero bytes is no configuration answer either and must not load anything.
    f.session.onSearchDatagram(QByteArray(130, '\0'));
    QVERIFY(!f.session.loaded());
    // The ignored datagrams did not use up the pending read, so the right answer still loads.
    f.session.onSearchDatagram(configurationAnswer(MacA, 1));
    QVERIFY(f.session.loaded());
}

void TestModuleSession::statusTexts_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<char>("status");
    QTest::addColumn<QString>("text");
    // Tells whether the answer makes the session clear the search sender: the two failures do, the
    // success does not.
    QTest::addColumn<bool>("clears");
    // Each row gives an operation number and a status letter: K is success, E a failure for
    // another reason, P a wrong user or password.
    QTest::newRow("read success") << 3 << 'K' << "Read Config: success!" << false;
    QTest::newRow("load default other")
        << 11 << 'E' << "Load Default: failed!\nReason: Other" << true;
    QTest::newRow("reset credentials")
        << 2 << 'P' << "Reset Device: failed!\nReason: User/Password Error" << true;
}

void TestModuleSession::statusTexts()
{
    QFETCH(int, operation);
    QFETCH(char, status);
    QFETCH(QString, text);
    QFETCH(bool, clears);
    Fixture f;
    QSignalSpy unlocked(&f.session, &ModuleSession::credentialsUnlockedChanged);
    // No search or read comes first: a status answer is shown even when no module has been found.
    f.session.onSearchDatagram(statusAnswer(uint8_t(operation), status));
    QCOMPARE(f.notifier.texts(), QStringList{text});
    // Failures too are shown as information and not as errors.
    QCOMPARE(f.notifier.messages().at(0).severity, Severity::Information);
    QCOMPARE(f.search.clears, clears ? 1 : 0);
    // The credential fields are unlocked by a user or password error alone, so that they can be
    // corrected; the other statuses leave them locked and emit no signal.
    QCOMPARE(f.session.credentialsUnlocked(), status == 'P');
    QCOMPARE(unlocked.size(), status == 'P' ? 1 : 0);
}

void TestModuleSession::saveSequenceShowsOneBoxPerGroup()
{
    Fixture f;
    f.findAndLoad();
    // Outside a save sequence the answers of a save are not shown.
    f.session.onSearchDatagram(statusAnswer(4, 'K'));
    QCOMPARE(f.notifier.count(), 0);

    ModuleFields::BasicFields fields = ModuleFields::basicFieldsFrom(f.session.record().baseBlock);
    // Starts the save sequence at clock 1000. The answers below come at 2000, well inside its 3.5
    // s.
    f.session.saveBasic(fields);
    f.clock += 1000;
    // Three failures arrive but two boxes are shown. 5 is Transmission and 4 is Save Config, and
    // the second answer with 4 belongs to a group that already had its box.
    f.session.onSearchDatagram(statusAnswer(5, 'E'));
    f.session.onSearchDatagram(statusAnswer(4, 'E'));
    f.session.onSearchDatagram(statusAnswer(4, 'E'));
    QCOMPARE(f.notifier.texts(), (QStringList{"Transmission: failed!\nReason: Other",
                                              "Save Config: failed!\nReason: Other"}));
    // 3.5 s after the save the sequence is over.
    f.notifier.clear();
    f.session.savePort(ModuleFields::portFieldsFrom(f.session.record().portRecords[0]).fields,
                       fields.userName, fields.password);
    // The second sequence began at 2000 and the clock now stands at 5500, so the answer below
    // arrives exactly at the limit, which already counts as over.
    f.clock += 3500;
    f.session.onSearchDatagram(statusAnswer(6, 'K'));
    QCOMPARE(f.notifier.count(), 0);
}

void TestModuleSession::saveBasicSendsBlockThenSave()
{
    Fixture f;
    f.findAndLoad();
    OnTheNetwork network;
    f.session.setLink(&network);
    // Drops the search and read requests of findAndLoad, so index 0 below is the first datagram of
    // the save.
    f.search.sent.clear();
    ModuleFields::BasicFields fields = ModuleFields::basicFieldsFrom(f.session.record().baseBlock);
    fields.deviceName = "RENAMED";
    fields.userName = "admin";
    // The field is emptied in place: saveBasic takes the fields by reference and writes the
    // default back into them, so the caller can show what was really sent.
    fields.password.clear();
    f.session.saveBasic(fields);
    QCOMPARE(fields.password, QString("quvel")); // the empty field takes the default
    QCOMPARE(f.search.sent.size(), 2);
    const QByteArray transmission = f.search.sent.at(0);
    QCOMPARE(uint8_t(transmission[2]), uint8_t(Transmission));
    // A request has 21 bytes before its data: 3 at the start, 6 of MAC address and 12 of
    // credentials. One byte follows the data, which makes 22 plus the block.
    QCOMPARE(transmission.size(), 22 + R::BaseBlockSize);
    // Both authenticate with what the module held, and the block carries the new values.
    QCOMPARE(transmission.mid(9, 12), QByteArray("quvel\0quvel\0", 12));
    QCOMPARE(transmission.mid(21 + R::DeviceNameOffset, 8), QByteArray("RENAMED\0", 8));
    // The length is given because the text holds zero bytes; without it the QByteArray would end
    // after admin. User and password take six bytes each, padded with zero.
    QCOMPARE(transmission.mid(21 + R::UserNameOffset, 12), QByteArray("admin\0quvel\0", 12));
    QCOMPARE(transmission.mid(21, 1), QByteArray::fromHex("ff"));
    const QByteArray save = f.search.sent.at(1);
    // SaveConfig carries no data, so just the 21 leading bytes and the closing one remain.
    QCOMPARE(save.size(), 22);
    QCOMPARE(uint8_t(save[2]), uint8_t(SaveConfig));
    QCOMPARE(save.mid(9, 12), QByteArray("quvel\0quvel\0", 12));
    // The hint appears because the link set above reports the network transport as active;
    // changing the module's settings may affect that very connection.
    QCOMPARE(f.notifier.texts(),
             QStringList{warning("NAMESPACE_SETTING_NETWORK::Info_Hint_NetworkConfigChanged")});
}

void TestModuleSession::savePortAndDefaults()
{
    Fixture f;
    f.findAndLoad(3);
    f.session.setCheckedPort(2);
    f.search.sent.clear();
    ModuleFields::PortFields fields = f.session.displayPort(2).fields;
    fields.devicePort = "7000";
    // Both are passed empty and come back filled with the defaults, as the check on user shows.
    QString user, password;
    f.session.savePort(fields, user, password);
    QCOMPARE(user, QString("quvel"));
    QCOMPARE(f.search.sent.size(), 2);
    // Port index 2 selects the operation ConfigPort3, and as with the basic block a SaveConfig
    // follows the data.
    QCOMPARE(uint8_t(f.search.sent.at(0)[2]), uint8_t(ConfigPort3));
    // The port number is stored low byte first: 7000 is 0x1b58 and goes out as 58 1b.
    QCOMPARE(f.search.sent.at(0).mid(21 + R::DevicePortOffset, 2), QByteArray::fromHex("581b"));
    QCOMPARE(uint8_t(f.search.sent.at(1)[2]), uint8_t(SaveConfig));
    // The session's own record takes the new value with the save itself, without waiting for an
    // answer from the module.
    QCOMPARE(f.session.record().portRecords[2][R::DevicePortOffset], uint8_t(0x58));
}

void TestModuleSession::actionsNeedAFoundAndLoadedModule()
{
    Fixture f;
    ModuleFields::BasicFields fields;
    // No module has been found at this point, so the save ends with the hint to search first.
    f.session.saveBasic(fields);
    f.session.search();
    f.session.onSearchDatagram(searchAnswer(IpA, MacA, 261, "ALPHA"));
    f.search.sent.clear();
    QString user, password;
    // ALPHA is found but not read. Without a configuration there is nothing to change, and the
    // hint asks for a click on the module.
    f.session.savePort({}, user, password);
    f.session.loadDefault({}, {});
    QCOMPARE(f.notifier.texts(),
             (QStringList{warning("NAMESPACE_SETTING_NETWORK::Info_Hint_SearchDevice"),
                          warning("NAMESPACE_SETTING_NETWORK::Info_Hint_ClickDevice2LoadConfig")}));
    QVERIFY(f.search.sent.isEmpty());
}

void TestModuleSession::findViaUart()
{
    Fixture f;
    f.findAndLoad();
    QSignalSpy portSave(&f.session, &ModuleSession::portSaveEnabledChanged);
    // Starting the find drops the list and the loaded configuration at once, even though the
    // request itself fails here because the device has not answered.
    f.session.findViaUart();
    QVERIFY(f.session.viaUart());
    QVERIFY(!f.session.found() && !f.session.loaded());
    QCOMPARE(f.session.list().count(), 0);
    // A module reached over UART takes no port settings, so saving a port is switched off as soon
    // as the find starts.
    QCOMPARE(portSave.at(0).at(0).toBool(), false);
    QCOMPARE(f.notifier.texts(), QStringList{warning("NAMESPACE_MATRIX::Hint_DeviceNotConnected")});
    QVERIFY(f.matrix.sent.isEmpty());

    f.device.setDeviceAnswered(true);
    f.session.findViaUart();
    // The request is a 0x9A frame with a single zero byte as its data.
    QCOMPARE(f.matrix.frames(), QList<QByteArray>{ControlFrame::make(0x9A, QByteArray(1, '\0'))});

    // Each part is led by a tag byte: 0 for the version, 1 for the MAC address, 2 for the address
    // line and 8 for the name, since '\10' is octal. The tags are joined as separate arrays
    // because in one literal "\1" followed by "0011" would be read as the escape \100.
    const QByteArray text = QByteArray(1, '\0') + "V2.1" + QByteArray(1, '\1') + "0011223344AA" +
                            QByteArray(1, '\2') + "STATIC,192.168.1.100,255.255.255.0,192.168.1.1" +
                            QByteArray(1, '\10') + "HALL";
    f.session.moduleReport(ModuleConfigText::parse(text));
    QVERIFY(f.session.found() && f.session.loaded());
    QCOMPARE(f.session.portCount(), 1);
    // The reported module becomes the selected row, so the requests that follow have a target
    // without a click.
    const ModuleListRow *row = f.session.list().rowOf(f.session.selectedRowId());
    QVERIFY(row);
    QCOMPARE(row->name, QString("HALL"));
    QCOMPARE(row->ipAddress, QString("192.168.1.100"));
    QCOMPARE(row->macAddress, QString("00 11 22 33 44 AA"));
    QCOMPARE(row->version, QString("V2.1"));
    // The report holds none of the values checked here; the session fills them in for a module
    // found this way, so its record is as usable as one read over the network.
    QCOMPARE(f.session.record().baseBlock[R::DeviceIdOffset], uint8_t(1));
    QCOMPARE(f.session.record().portRecords[0][R::ServerStyleOffset], uint8_t(0x81));
    QCOMPARE(f.session.record().portRecords[0][R::FlagsOffset], uint8_t(8));

    // The basic save goes to the matrix as the AT line; the port save sends nothing.
    f.matrix.sent.clear();
    f.search.sent.clear();
    ModuleFields::BasicFields fields = ModuleFields::basicFieldsFrom(f.session.record().baseBlock);
    // With index 0 the type in the line becomes DHCP, but the address, mask and gateway are sent
    // along all the same.
    fields.ipTypeIndex = 0;
    fields.staticIp = "192.168.1.101";
    f.session.saveBasic(fields);
    QCOMPARE(f.matrix.frames(),
             QList<QByteArray>{ControlFrame::make(
                 0x9B, "AT+WANN=DHCP,192.168.1.101,255.255.255.0,192.168.1.1\r")});
    QString user, password;
    f.session.savePort(ModuleFields::portFieldsFrom(f.session.record().portRecords[0]).fields, user,
                       password);
    // Still the one frame of the basic save: the port save added nothing here, nor did it fall
    // back to the network sender.
    QCOMPARE(f.matrix.sent.size(), 1);
    QVERIFY(f.search.sent.isEmpty());

    // A 0x9A answer nobody asked for leaves a network search alone.
    f.session.searchDevice();
    f.session.moduleReport(ModuleConfigText::parse(text));
    QVERIFY(!f.session.loaded());
}

void TestModuleSession::findViaUartTimesOutButALateAnswerFills()
{
    Fixture f;
    f.device.setDeviceAnswered(true);
    f.session.findViaUart();
    // This timeout runs in real time, so moving the fixture's clock would not help. Up to half a
    // second before the limit no box may appear; the next check allows 2 s from here for it to
    // come.
    QTest::qWait(ModuleSession::UartAnswerMs - 500);
    QVERIFY(f.notifier.texts().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(f.notifier.texts(),
                              QStringList{warning("Hint_DeviceResponseTimeout")}, 2000);
    QCOMPARE(f.notifier.messages().first().severity, Severity::Information);

    // The report may leave parts out: this one has just a MAC address and a name, with no version
    // or address line.
    const QByteArray text = QByteArray(1, '\1') + "0011223344AA" + QByteArray(1, '\10') + "LATE";
    // The timeout only showed a box and did not call off the request, so the late answer still
    // fills the page.
    f.session.moduleReport(ModuleConfigText::parse(text));
    QVERIFY(f.session.loaded());
    QCOMPARE(f.session.list().rowAt(0)->name, QString("LATE"));

    // An answer in time leaves no box behind.
    f.notifier.clear();
    f.session.findViaUart();
    f.session.moduleReport(ModuleConfigText::parse(text));
    // Waiting past the limit shows that the answer stopped the timeout; otherwise its box would
    // turn up now.
    QTest::qWait(ModuleSession::UartAnswerMs + 200);
    QVERIFY(f.notifier.texts().isEmpty());
}

void TestModuleSession::fieldsTheModuleCannotHoldAreRefused_data()
{
    // Names the field to spoil. The prefix port. marks the fields of a port, which go through
    // savePort; the others go through saveBasic.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("UPNP port") << "upnpPort"
                               << "70000"
                               << "Invalid UPNP Port: 70000 (0 - 65535)";
    QTest::newRow("HTTP port word") << "httpPort"
                                    << "eighty"
                                    << "Invalid HTTP Port: eighty (0 - 65535)";
    // 300 is above 255, the most one part of an address can hold.
    QTest::newRow("address part") << "staticIp"
                                  << "192.168.1.300"
                                  << "Invalid Static IP: 192.168.1.300";
    // Three parts where an address needs four.
    QTest::newRow("gateway parts") << "gateway"
                                   << "10.0.1"
                                   << "Invalid Gateway: 10.0.1";
    // 65536 is the first value that no longer fits into 16 bits, as 256 below is the first beyond
    // a single byte.
    QTest::newRow("device port") << "port.devicePort"
                                 << "65536"
                                 << "Invalid Device Port: 65536 (0 - 65535)";
    QTest::newRow("package time") << "port.packageTime"
                                  << "256"
                                  << "Invalid Package time(ms): 256 (0 - 255)";
}

void TestModuleSession::fieldsTheModuleCannotHoldAreRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    Fixture f;
    f.findAndLoad();
    f.search.sent.clear();
    // A copy and not a reference, so the comparison further down can show a change in the
    // session's record.
    const ModuleConfigRecord before = f.session.record();
    ModuleFields::BasicFields basic = ModuleFields::basicFieldsFrom(before.baseBlock);
    ModuleFields::PortFields port = f.session.displayPort(0).fields;
    // Leads from the field name in the data row to the string to overwrite. A name missing here
    // would give a null pointer, which is dereferenced below, so a new data row needs its entry in
    // this map.
    QMap<QString, QString *> fields{
        {"upnpPort", &basic.upnpPort},         {"httpPort", &basic.httpPort},
        {"staticIp", &basic.staticIp},         {"gateway", &basic.gateway},
        {"port.devicePort", &port.devicePort}, {"port.packageTime", &port.packageTime}};
    *fields.value(field) = value;
    QString user, password;
    // The save returns false when a field is refused, and true further down once the same field is
    // emptied.
    const bool sent = field.startsWith("port.") ? f.session.savePort(port, user, password)
                                                : f.session.saveBasic(basic);
    QVERIFY(!sent);
    QCOMPARE(f.notifier.texts(), QStringList{message});
    QVERIFY(f.search.sent.isEmpty());
    // A refused save must not leave half of its values behind: the session's record stays as it
    // was, both the basic block and the ports.
    QVERIFY(f.session.record().baseBlock == before.baseBlock);
    QVERIFY(f.session.record().portRecords == before.portRecords);

    // Emptied fields keep what the module holds and are no reason to refuse.
    f.notifier.clear();
    *fields.value(field) = QString();
    QVERIFY(field.startsWith("port.") ? f.session.savePort(port, user, password)
                                      : f.session.saveBasic(basic));
    QVERIFY(f.notifier.texts().isEmpty());
}

void TestModuleSession::connectionSettings_data()
{
    using P = NetworkConnectionSettings::Protocol;
    using Role = NetworkConnectionSettings::PcRole;
    QTest::addColumn<int>("workMode");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<int>("protocol");
    // -1 stands for no role to check: UDP has none, and the modes without a connection end the
    // test before it is looked at.
    QTest::addColumn<int>("role");
    QTest::newRow("UDP") << 0 << true << int(P::Udp) << -1;
    // The PC takes the part opposite to the module's: a module that is a TCP client needs a
    // listening PC, and a TCP server one that connects.
    QTest::newRow("module TCP client: PC listens") << 1 << true << int(P::Tcp) << int(Role::Server);
    QTest::newRow("UDP server") << 2 << true << int(P::Udp) << -1;
    QTest::newRow("module TCP server: PC connects")
        << 3 << true << int(P::Tcp) << int(Role::Client);
    QTest::newRow("HTTPD client") << 4 << false << 0 << -1;
    QTest::newRow("web to serial") << 5 << false << 0 << -1;
    QTest::newRow("TCP auto") << 6 << false << 0 << -1;
}

void TestModuleSession::connectionSettings()
{
    QFETCH(int, workMode);
    QFETCH(bool, connects);
    QFETCH(int, protocol);
    QFETCH(int, role);
    Fixture f;
    f.findAndLoad(2, uint8_t(workMode));
    const auto settings = f.session.connectionSettings();
    QCOMPARE(f.notifier.count(), 0); // no connection for modes 4 to 6, and no message either
    QCOMPARE(settings.has_value(), connects);
    // Modes 4 to 6 end here, so the 0 given as their protocol is never compared.
    if (!settings)
        return;
    QCOMPARE(settings->deviceAddress, QHostAddress("192.168.1.100"));
    QCOMPARE(settings->devicePort, quint16(5000));
    QCOMPARE(settings->pcPort, quint16(6000));
    QCOMPARE(int(settings->protocol), protocol);
    if (role >= 0)
        QCOMPARE(int(settings->pcRole), role);
    // The checked port radio picks the record.
    f.session.setCheckedPort(1);
    // The two records of the fixture's module differ in their device port, 5000 for the first and
    // 5001 for the second, which shows that the radio was followed.
    QCOMPARE(f.session.connectionSettings()->devicePort, quint16(5001));
}

void TestModuleSession::connectionSettingsNeedAModule()
{
    Fixture f;
    // Without a module there are no settings, and each of the two missing steps has its own hint:
    // first to search, then, once a module is found, to click it.
    QVERIFY(!f.session.connectionSettings());
    f.session.search();
    f.session.onSearchDatagram(searchAnswer(IpA, MacA, 261, "ALPHA"));
    QVERIFY(!f.session.connectionSettings());
    QCOMPARE(f.notifier.texts(),
             (QStringList{warning("NAMESPACE_SETTING_NETWORK::Info_Hint_SearchDevice"),
                          warning("NAMESPACE_SETTING_NETWORK::Info_Hint_ClickDevice2LoadConfig")}));
}

void TestModuleSession::automaticConnect()
{
    Fixture f;
    QSignalSpy ready(&f.session, &ModuleSession::automaticConnectReady);
    f.session.startAutomaticConnect();
    QCOMPARE(f.search.sent.size(), 1);
    // The first answer sends the read request at once, without a click. The second module comes
    // too late to be chosen.
    f.session.onSearchDatagram(searchAnswer(IpB, MacB, 1, "FIRST"));
    f.session.onSearchDatagram(searchAnswer(IpA, MacA, 1, "SECOND"));
    // The first module found is read, with the default credentials.
    QCOMPARE(f.search.sent.size(), 2);
    // Two datagrams in all, the search and this read. It goes to the MAC of FIRST, although SECOND
    // had answered before the configuration came.
    QCOMPARE(f.search.sent.at(1), request(ReadConfig, {0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f},
                                          Credentials::fromText("quvel", "quvel")));
    // A found module is not enough: the signal waits for the configuration, because the connection
    // settings are taken from it.
    QCOMPARE(ready.size(), 0);
    f.session.onSearchDatagram(configurationAnswer(MacB, 1));
    QCOMPARE(ready.size(), 1);
    QCOMPARE(f.session.connectionSettings()->deviceAddress, QHostAddress("10.0.0.5"));
    QVERIFY(!f.session.automaticConnectPending());
}

void TestModuleSession::advancedToggleTwiceRestores()
{
    Fixture f;
    // The starting state is read and not assumed, so the test holds whichever way the session
    // begins.
    const bool before = f.session.advancedEditable();
    f.session.toggleAdvancedEditable();
    QCOMPARE(f.session.advancedEditable(), !before);
    f.session.toggleAdvancedEditable();
    QCOMPARE(f.session.advancedEditable(), before);
}

// Creates a QCoreApplication, whose event loop the timeout test needs while it waits; no display
// is required.
QTEST_GUILESS_MAIN(TestModuleSession)
#include "tst_module_session.moc"
