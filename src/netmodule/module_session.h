// The network module state behind the network page: the search list, the configuration read
// from the module the user clicked, the requests of the page's buttons, the handlers of the
// module's answers (over the network and relayed by the matrix), and the connection settings the
// network transport is made from. Widget-free; lives on the UI thread, except
// connectionSettings(), which any thread may call.
#pragma once

#include "base/user_notifier.h"
#include "device/dispatch_targets.h"
#include "link/module_config.h"
#include "link/network_transport.h"
#include "netmodule/module_defaults.h"
#include "netmodule/module_fields.h"
#include "netmodule/module_search_list.h"
#include "netmodule/save_sequence.h"
#include "netmodule/search_datagrams.h"

#include <QMutex>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

class DeviceState;
class LinkControl;
class RequestSender;
class SearchSender;

class ModuleSession final : public QObject, public NetworkTarget
{
    Q_OBJECT
public:
    using Clock = std::function<int64_t()>;

    ModuleSession(SearchSender &search, RequestSender &matrix, const DeviceState &device,
                  QObject *parent = nullptr);

    // The factory credentials; also what the module is assumed to hold until a block is read.
    void setDefaults(const ModuleDefaults &defaults);
    const ModuleDefaults &defaults() const { return m_defaults; }
    // The device link, asked whether the network transport is the active one (the warning after
    // a basic save); null: it is not. It must outlive the session.
    void setLink(const LinkControl *link) { m_link = link; }
    // Milliseconds of a steady clock; tests pass virtual time.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    ModuleSearchList &list() { return m_list; }
    const ModuleSearchList &list() const { return m_list; }

    bool found() const { return m_found; }
    bool loaded() const { return m_loaded; }
    bool viaUart() const { return m_viaUart; }
    bool advancedEditable() const { return m_advancedEditable; }
    // After a 'P' answer the credential fields are usable even without the advanced fields.
    bool credentialsUnlocked() const { return m_credentialsUnlocked; }
    // The id (in the list) of the row the requests go to; -1 for none.
    int selectedRowId() const { return m_selectedId; }
    int portCount() const { return m_record.portCount; }
    const ModuleConfigRecord &record() const { return m_record; }
    // The port of the "Select config port" radios, 0..2.
    int checkedPort() const { return m_checkedPort; }
    void setCheckedPort(int port);

    // Fills an empty user name or password with the factory default, as the page shows it.
    void fillDefaultCredentials(QString &userName, QString &password) const;

    // The operations of the page. A search is false when the search link cannot start; the
    // user has been told why, and searchFailure() says it again.
    bool search();
    // "Search Device": leaves "Find via UART" behind and searches.
    bool searchDevice();
    QString searchFailure() const;
    // Reads the configuration of the module at a list position, authenticating with the page's
    // credentials (factory default where empty).
    bool readConfig(int position, QString userName = {}, QString password = {});
    // "Save Config" of the basic group and of the checked port. The credential texts of the
    // fields are filled with the defaults where empty, so the page can show them. A field the
    // module cannot hold is refused with "Invalid", its label and value, before anything is
    // sent. True when the save went out.
    bool saveBasic(ModuleFields::BasicFields &fields);
    bool savePort(const ModuleFields::PortFields &fields, QString &userName, QString &password);
    void loadDefault(QString userName, QString password);
    // "http://" and the selected row's IP address once a module was found; empty otherwise.
    QString websiteUrl() const;
    void toggleAdvancedEditable();
    // Asks the matrix for its module's settings; "device response timeout" when no answer has
    // come within UartAnswerMs (a later answer still fills the page).
    void findViaUart();
    static constexpr int UartAnswerMs = 2000;
    // The start-up connect over the network: search, read the first module found, then
    // automaticConnectReady().
    void startAutomaticConnect();
    bool automaticConnectPending() const { return m_auto != AutoConnect::Idle; }

    // Every datagram of the search link.
    void onSearchDatagram(const QByteArray &datagram);
    // NetworkTarget: the matrix relayed the module's configuration (0x9A) or accepted the AT
    // line (0x9B).
    void moduleReport(const ModuleConfigRecord &record) override;
    void moduleWriteDone() override {}

    // The port fields of a record for display; says "BaudRate value not support!" when the
    // record's baud rate is not in the list.
    ModuleFields::PortDisplay displayPort(int port) const;

    // The network transport's settings from the loaded module and the checked port. Warns
    // "Please search device first!" or "Please click device to load config first!" when they
    // cannot be filled; work modes 4 to 6 give none without a message. Thread-safe.
    std::optional<NetworkConnectionSettings> connectionSettings() const;

    // The message of a status answer: "Save Config: success!", or the failure with its reason.
    static QString statusText(uint8_t operation, uint8_t status);

signals:
    // A message for the user, told on the model's thread; the front end shows it.
    void messageRaised(Severity severity, const QString &caption, const QString &text);
    // The page empties its value fields (all but user name and password).
    void fieldsCleared();
    // A configuration was loaded: the page shows it.
    void configurationLoaded();
    void advancedEditableChanged(bool editable);
    void credentialsUnlockedChanged();
    // "Find via UART" disables the port's "Save Config" button; "Search Device" enables it.
    void portSaveEnabledChanged(bool enabled);
    void checkedPortChanged(int port);
    // The start-up connect found and read a module: connect now.
    void automaticConnectReady();

private:
    void warn(const char *key) const;
    // Telling changes nothing the session keeps, so its checks may tell too.
    void tell(Severity severity, const QString &caption, const QString &text) const;
    enum class AutoConnect { Idle, Searching, Reading };

    bool checkFoundAndLoaded() const;
    // Tells the problem of a field and returns true; false for none.
    bool refuseProblem(const QString &problem) const;
    void clearModule();
    bool send(uint8_t operation, const SearchDatagrams::Credentials &credentials,
              QByteArrayView data = {});
    bool selectedMac(SearchDatagrams::Mac *mac) const;
    SearchDatagrams::Credentials pageCredentials(QString &userName, QString &password) const;
    void onStatus(const SearchDatagrams::StatusAnswer &status);
    void onSearchAnswer(const SearchDatagrams::SearchAnswer &answer);
    void onConfiguration(const ModuleConfigRecord &record);
    void publishConnection();
    int64_t now() const;

    SearchSender &m_search;
    RequestSender &m_matrix;
    const DeviceState &m_device;
    ModuleDefaults m_defaults;
    const LinkControl *m_link = nullptr;
    Clock m_clock;
    ModuleSearchList m_list;

    bool m_found = false;
    bool m_loaded = false;
    bool m_viaUart = false;
    bool m_advancedEditable = false;
    bool m_credentialsUnlocked = false;
    int m_selectedId = -1;
    int m_checkedPort = 0;
    ModuleConfigRecord m_record;
    SearchDatagrams::Credentials m_lastCredentials;
    SaveSequence m_saveSequence;
    QTimer m_uartAnswerTimer;
    AutoConnect m_auto = AutoConnect::Idle;

    // What connectionSettings() reads from other threads.
    struct ConnectionSnapshot
    {
        bool found = false;
        bool loaded = false;
        QString deviceIp;
        ModuleFields::PortRecord port{};
    };
    mutable QMutex m_connectionMutex;
    ConnectionSnapshot m_connection;
};
