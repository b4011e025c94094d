// The network module session: search, configuration read and write, Find via UART, and the
// connection settings of the network transport.
#include "netmodule/module_session.h"

#include "base/list_sort_order.h"
#include "base/text_tables.h"
#include "device/device_state.h"
#include "link/link_control.h"
#include "link/matrix_commands.h"
#include "netmodule/search_sender.h"

#include <QHostAddress>
#include <algorithm>
#include <chrono>

namespace {

using namespace SearchDatagrams;
using R = ModuleConfigRecord;

// Drives a network module through search, read and save, and holds the block and port records that
// saves edit. A search clears the old state, answers add list rows, readConfig() selects a row by
// id, and a configuration is accepted only if it carries that row's MAC address. Saves change the
// local record first and send from it; after findViaUart() the basic group goes through the matrix
// and the port group is not sent. Changes that affect the connection end in publishConnection(),
// whose locked copy is the only session state connectionSettings() reads.
const char *operationKey(uint8_t operation)
{
    switch (operation) {
    case Search:
        return "NAMESPACE_MATRIX::Button_SearchDevice";
    case ResetDevice:
        return "String_Reset_Device";
    case ReadConfig:
        return "String_Read_Config";
    case SaveConfig:
        return "NAMESPACE_SETTING_NETWORK::String_Save_Config";
    case Transmission:
        return "String_Transmission";
    case ConfigPort1:
    case ConfigPort2:
    case ConfigPort3:
        return "String_ConfigPort";
    case LoadDefault:
        return "NAMESPACE_MATRIX::Button_LoadDefault";
    default:
        return nullptr;
    }
}

} // namespace

// Success gives one line. Any other status adds a second line with the reason, and only
// StatusBadCredentials has a reason text of its own.
QString ModuleSession::statusText(uint8_t operation, uint8_t status)
{
    const QString name = uiText(operationKey(operation));
    if (status == StatusSuccess)
        return QStringLiteral("%1: %2!").arg(name, uiText("String_Success"));
    return QStringLiteral("%1: %2!\n%3 %4")
        .arg(name, uiText("String_Failed"), uiText("String_Reason"),
             uiText(status == StatusBadCredentials ? "String_UserPasswd_Error" : "String_Other"));
}

void ModuleSession::tell(Severity severity, const QString &caption, const QString &text) const
{
    emit const_cast<ModuleSession *>(this)->messageRaised(severity, caption, text);
}

void ModuleSession::warn(const char *key) const
{
    tell(Severity::Warning, uiText("String_AppName"), uiText(key));
}

ModuleSession::ModuleSession(SearchSender &search, RequestSender &matrix, const DeviceState &device,
                             QObject *parent)
    : QObject(parent), m_search(search), m_matrix(matrix), m_device(device),
      m_list(ListSortOrder::shared(), this)
{
    m_uartAnswerTimer.setSingleShot(true);
    m_uartAnswerTimer.setInterval(UartAnswerMs);
    connect(&m_uartAnswerTimer, &QTimer::timeout, this, [this] {
        tell(Severity::Information, uiText("String_AppName"), uiText("Hint_DeviceResponseTimeout"));
    });
}

void ModuleSession::setDefaults(const ModuleDefaults &defaults)
{
    m_defaults = defaults;
    m_lastCredentials = Credentials::fromText(defaults.userName, defaults.password);
}

int64_t ModuleSession::now() const
{
    if (m_clock)
        return m_clock();
    using namespace std::chrono;
    // A steady clock does not jump when the system time is set, so a running save window keeps its
    // length.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void ModuleSession::setCheckedPort(int port)
{
    // Once a configuration is loaded its own port count is the limit: with portCount 1, a request
    // for port 2 falls back to port 0.
    const int limit = m_loaded ? m_record.portCount : R::MaxPortRecords;
    const int checked = port >= 0 && port < limit ? port : 0;
    if (checked == m_checkedPort)
        return;
    m_checkedPort = checked;
    publishConnection();
    emit checkedPortChanged(m_checkedPort);
}

void ModuleSession::fillDefaultCredentials(QString &userName, QString &password) const
{
    if (userName.isEmpty())
        userName = m_defaults.userName;
    if (password.isEmpty())
        password = m_defaults.password;
}

Credentials ModuleSession::pageCredentials(QString &userName, QString &password) const
{
    fillDefaultCredentials(userName, password);
    return Credentials::fromText(userName, password);
}

void ModuleSession::clearModule()
{
    m_found = false;
    m_loaded = false;
    m_selectedId = -1;
    m_record = ModuleConfigRecord{};
    m_list.clear();
    // Comes last so that the snapshot is built from the emptied state and other threads stop
    // getting settings for the dropped module.
    publishConnection();
}

bool ModuleSession::search()
{
    clearModule();
    return m_search.sendSearch(searchRequest(), expectationFor(Search));
}

QString ModuleSession::searchFailure() const
{
    return m_search.failureText();
}

bool ModuleSession::searchDevice()
{
    m_uartAnswerTimer.stop();
    m_auto = AutoConnect::Idle;
    m_viaUart = false;
    emit portSaveEnabledChanged(true);
    emit fieldsCleared();
    return search();
}

bool ModuleSession::selectedMac(Mac *mac) const
{
    const ModuleListRow *row = m_list.rowOf(m_selectedId);
    return row && parseMacText(row->macAddress, mac);
}

bool ModuleSession::send(uint8_t operation, const Credentials &credentials, QByteArrayView data)
{
    // The selected row's MAC address goes into the request; with no selection or an unparsable
    // address nothing is sent.
    Mac mac{};
    if (!selectedMac(&mac))
        return false;
    return m_search.sendSearch(request(operation, mac, credentials, data),
                               expectationFor(operation));
}

bool ModuleSession::readConfig(int position, QString userName, QString password)
{
    const int id = m_list.idAt(position);
    if (id < 0)
        return false;
    // From here on later search answers only add rows, because onSearchAnswer() starts a read only
    // while Searching.
    if (m_auto == AutoConnect::Searching)
        m_auto = AutoConnect::Reading;
    m_selectedId = id;
    // Until the answer arrives the session counts as not loaded, so saves and connectionSettings()
    // refuse to work from the previous record.
    m_loaded = false;
    publishConnection();
    return send(ReadConfig, pageCredentials(userName, password));
}

bool ModuleSession::checkFoundAndLoaded() const
{
    if (!m_found) {
        warn("NAMESPACE_SETTING_NETWORK::Info_Hint_SearchDevice");
        return false;
    }
    if (!m_loaded) {
        warn("NAMESPACE_SETTING_NETWORK::Info_Hint_ClickDevice2LoadConfig");
        return false;
    }
    return true;
}

bool ModuleSession::refuseProblem(const QString &problem) const
{
    if (problem.isEmpty())
        return false;
    tell(Severity::Warning, uiText("String_AppName"), problem);
    return true;
}

bool ModuleSession::saveBasic(ModuleFields::BasicFields &fields)
{
    if (!checkFoundAndLoaded() || refuseProblem(ModuleFields::basicFieldsProblem(fields)))
        return false;
    // The module checks the new block's writes against the credentials it holds now.
    m_lastCredentials = Credentials::fromBaseBlock(m_record.baseBlock);
    fillDefaultCredentials(fields.userName, fields.password);
    ModuleFields::applyBasicFields(fields, m_record.baseBlock);
    publishConnection();
    bool sent = false;
    if (m_viaUart) {
        sent = sendRequest(m_matrix, MatrixCommands::moduleConfigWrite(
                                         ModuleFields::wannLine(m_record.baseBlock)));
    } else {
        m_saveSequence.start(now());
        const QByteArrayView block(reinterpret_cast<const char *>(m_record.baseBlock.data()),
                                   R::BaseBlockSize);
        sent = send(Transmission, m_lastCredentials, block);
        sent = send(SaveConfig, m_lastCredentials) && sent;
    }
    if (m_link && m_link->networkTransportActive())
        warn("NAMESPACE_SETTING_NETWORK::Info_Hint_NetworkConfigChanged");
    return sent;
}

bool ModuleSession::savePort(const ModuleFields::PortFields &fields, QString &userName,
                             QString &password)
{
    if (!checkFoundAndLoaded() || refuseProblem(ModuleFields::portFieldsProblem(fields)))
        return false;
    const int port = std::clamp(m_checkedPort, 0, R::MaxPortRecords - 1);
    ModuleFields::applyPortFields(fields, m_record.portRecords[size_t(port)]);
    publishConnection();
    const Credentials credentials = pageCredentials(userName, password);
    if (m_viaUart)
        return false;
    m_saveSequence.start(now());
    const auto &record = m_record.portRecords[size_t(port)];
    const bool sent =
        send(uint8_t(ConfigPort1 + port), credentials,
             QByteArrayView(reinterpret_cast<const char *>(record.data()), R::PortRecordSize));
    return send(SaveConfig, credentials) && sent;
}

void ModuleSession::loadDefault(QString userName, QString password)
{
    if (!m_loaded)
        return;
    send(LoadDefault, pageCredentials(userName, password));
}

QString ModuleSession::websiteUrl() const
{
    const ModuleListRow *row = m_found ? m_list.rowOf(m_selectedId) : nullptr;
    return row ? QStringLiteral("http://") + row->ipAddress : QString();
}

void ModuleSession::toggleAdvancedEditable()
{
    m_advancedEditable = !m_advancedEditable;
    emit advancedEditableChanged(m_advancedEditable);
}

void ModuleSession::findViaUart()
{
    m_auto = AutoConnect::Idle;
    m_viaUart = true;
    emit portSaveEnabledChanged(false);
    emit fieldsCleared();
    clearModule();
    if (!m_device.deviceAnswered()) {
        warn("NAMESPACE_MATRIX::Hint_DeviceNotConnected");
        return;
    }
    if (sendRequest(m_matrix, MatrixCommands::moduleConfigRead()))
        m_uartAnswerTimer.start();
}

void ModuleSession::startAutomaticConnect()
{
    searchDevice();
    // Set after searchDevice(), which puts the state back to Idle.
    m_auto = AutoConnect::Searching;
}

void ModuleSession::moduleReport(const ModuleConfigRecord &report)
{
    // Only the answer to our own "Find via UART" fills the page.
    if (!m_viaUart || !report.valid)
        return;
    m_uartAnswerTimer.stop();
    m_record = report;
    m_record.portCount = 1;
    auto &block = m_record.baseBlock;
    block[R::DeviceIdOffset] = 1;
    block[R::DeviceIdOffset + 1] = 0;
    auto &port = m_record.portRecords[0];
    port[R::ServerStyleOffset] = 0x81;
    port[R::FlagsOffset] = ModuleFields::SyncBaudBit;
    m_list.clear();
    m_selectedId = m_list.add(
        {m_record.deviceName(), m_record.ipAddressText(), m_record.macText(), report.version});
    m_found = true;
    m_loaded = true;
    m_checkedPort = 0;
    publishConnection();
    emit checkedPortChanged(m_checkedPort);
    emit configurationLoaded();
}

void ModuleSession::onSearchDatagram(const QByteArray &bytes)
{
    const Datagram datagram = decode(bytes);
    switch (datagram.kind) {
    case Datagram::Kind::Status:
        onStatus(datagram.status);
        break;
    case Datagram::Kind::Search:
        onSearchAnswer(datagram.search);
        break;
    case Datagram::Kind::Configuration:
        onConfiguration(datagram.configuration);
        break;
    case Datagram::Kind::Ignored:
        break;
    }
}

void ModuleSession::onStatus(const StatusAnswer &status)
{
    const bool failed = status.status != StatusSuccess;
    if (failed)
        m_search.clearSearchQueue();
    if (status.status == StatusBadCredentials && !m_credentialsUnlocked) {
        m_credentialsUnlocked = true;
        emit credentialsUnlockedChanged();
    }
    const uint8_t operation = status.operation;
    const bool always =
        operation == ResetDevice || operation == ReadConfig || operation == LoadDefault;
    if (always || m_saveSequence.admit(operation, now()))
        tell(Severity::Information, uiText("String_AppName"), statusText(operation, status.status));
}

void ModuleSession::onSearchAnswer(const SearchAnswer &answer)
{
    // Set even when the row turns out to be a duplicate and add() returns -1.
    m_found = true;
    const int id = m_list.add({answer.name, answer.ipAddress, answer.macAddress, answer.version});
    publishConnection();
    // The first new row starts the automatic read. readConfig() takes a display position, hence
    // the lookup from the id.
    if (id >= 0 && m_auto == AutoConnect::Searching)
        readConfig(m_list.positionOf(id));
}

void ModuleSession::onConfiguration(const ModuleConfigRecord &configuration)
{
    Mac asked{};
    if (!selectedMac(&asked))
        return;
    // Drops a late answer from a module clicked earlier, which would otherwise fill the page under
    // the newly selected row.
    if (!std::equal(asked.begin(), asked.end(), configuration.baseBlock.begin() + R::MacOffset))
        return;
    // The version is carried over from the old record, since the assignment below replaces the
    // whole record.
    const QString version = m_record.version;
    m_record = configuration;
    m_record.version = version;
    m_loaded = true;
    // With port 2 checked and a record of one port, the selection returns to 0. This precedes
    // publishing, which copies the checked port's record.
    if (m_checkedPort >= m_record.portCount)
        m_checkedPort = 0;
    publishConnection();
    emit checkedPortChanged(m_checkedPort);
    emit configurationLoaded();
    if (m_auto == AutoConnect::Reading) {
        // Idle before the signal, so automaticConnectPending() is already false in directly
        // connected slots.
        m_auto = AutoConnect::Idle;
        emit automaticConnectReady();
    }
}

ModuleFields::PortDisplay ModuleSession::displayPort(int port) const
{
    const int index = std::clamp(port, 0, R::MaxPortRecords - 1);
    ModuleFields::PortDisplay display =
        ModuleFields::portFieldsFrom(m_record.portRecords[size_t(index)]);
    if (!display.baudSupported)
        warn("NAMESPACE_SETTING_NETWORK::Info_BaudRateNotSupported");
    return display;
}

void ModuleSession::publishConnection()
{
    // Built without the lock, because the members read here belong to the UI thread; only the
    // final assignment is shared. Call this after changing the flags, the selection, the checked
    // port or the record.
    ConnectionSnapshot snapshot;
    snapshot.found = m_found;
    snapshot.loaded = m_loaded;
    if (const ModuleListRow *row = m_list.rowOf(m_selectedId))
        snapshot.deviceIp = row->ipAddress;
    snapshot.port = m_record.portRecords[size_t(std::clamp(m_checkedPort, 0, 2))];
    const QMutexLocker lock(&m_connectionMutex);
    m_connection = snapshot;
}

std::optional<NetworkConnectionSettings> ModuleSession::connectionSettings() const
{
    ConnectionSnapshot snapshot;
    {
        // The lock covers only the copy, so the warnings and the address parsing below never hold
        // up publishConnection().
        const QMutexLocker lock(&m_connectionMutex);
        snapshot = m_connection;
    }
    if (!snapshot.found) {
        warn("NAMESPACE_SETTING_NETWORK::Info_Hint_SearchDevice");
        return std::nullopt;
    }
    if (!snapshot.loaded) {
        warn("NAMESPACE_SETTING_NETWORK::Info_Hint_ClickDevice2LoadConfig");
        return std::nullopt;
    }
    NetworkConnectionSettings settings;
    switch (snapshot.port[R::WorkModeOffset]) {
    case 0: // UDP
    case 2: // UDP Server
        settings.protocol = NetworkConnectionSettings::Protocol::Udp;
        break;
    case 1: // the module is a TCP client: the PC listens
        settings.protocol = NetworkConnectionSettings::Protocol::Tcp;
        settings.pcRole = NetworkConnectionSettings::PcRole::Server;
        break;
    case 3: // the module is a TCP server: the PC connects
        settings.protocol = NetworkConnectionSettings::Protocol::Tcp;
        settings.pcRole = NetworkConnectionSettings::PcRole::Client;
        break;
    default:
        return std::nullopt;
    }
    const QHostAddress device(snapshot.deviceIp);
    // Rejects text that is no address as well as IPv6.
    if (device.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;
    settings.deviceAddress = device;
    const uint8_t *port = snapshot.port.data();
    // Ports are stored low byte first: bytes 0x90, 0x1F give 0x1F90, which is 8080.
    settings.devicePort = quint16(port[R::DevicePortOffset] | port[R::DevicePortOffset + 1] << 8);
    settings.pcPort = quint16(port[R::PcPortOffset] | port[R::PcPortOffset + 1] << 8);
    return settings;
}
