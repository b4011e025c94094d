// The send routine, the explicit connect and the transport switch over the three links.
#include "link/device_link.h"

#include "base/text_tables.h"
#include "link/read_requests.h"
#include "link/serial_transport.h"

#include <QMutexLocker>
#include <QScopedValueRollback>
#include <QThread>

namespace {

int index(TransportMode mode)
{
    return mode == TransportMode::Uart ? 0 : 1;
}

} // namespace

DeviceLink::DeviceLink(QObject *parent) : QObject(parent)
{
    wireChannel(m_serial, TransportMode::Uart);
    wireChannel(m_network, TransportMode::Net);
    connect(&m_search, &LinkChannel::frameReceived, this, &DeviceLink::searchDatagramReceived);
    connect(&m_search, &LinkChannel::trafficLogged, this, &DeviceLink::trafficLogged);
    connect(
        &m_search, &LinkChannel::timeoutReported, this,
        [this] {
            raise(Severity::Warning, uiText("String_AppName"),
                  LinkChannel::timeoutText(LinkKind::Search));
        },
        Qt::DirectConnection);
}

void DeviceLink::tell(Severity severity, const QString &text)
{
    if (text.isEmpty())
        return;
    if (m_stepMessage)
        *m_stepMessage = {severity, text};
    else
        raise(severity, uiText("String_AppName"), text);
}

void DeviceLink::raise(Severity severity, const QString &caption, const QString &text)
{
    if (QThread::currentThread() == thread()) {
        emit messageRaised(severity, caption, text);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, severity, caption, text] { emit messageRaised(severity, caption, text); },
        Qt::QueuedConnection);
}

DeviceLink::~DeviceLink()
{
    disconnectAll();
}

void DeviceLink::wireChannel(LinkChannel &link, TransportMode mode)
{
    // Both run on the link thread: only atomics are touched there, so a stop that waits for
    // that thread while holding the send lock can never deadlock with them.
    connect(
        &link, &LinkChannel::frameReceived, this,
        [this, mode](const QByteArray &frame) {
            // Each link receives for the dispatch only while its transport is the active one.
            if (m_mode.load() != mode)
                return;
            QMetaObject::invokeMethod(
                this, [this, frame] { emit frameReceived(frame); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    connect(
        &link, &LinkChannel::transportLost, this,
        [this, mode](const QString &) {
            // The transport has shown its own message, if any. A lost transport is never
            // brought up again automatically: the next send fails at once, without another
            // message, until the user connects. For the network this also covers a connect that
            // failed after the link started, which an automatic retry would repeat every time a
            // probe is sent.
            (mode == TransportMode::Uart ? m_serialOpenFailed : m_networkConnectFailed) = true;
            m_connected[size_t(index(mode))] = false;
            publishLater(mode, false);
            if (m_mode.load() == mode)
                QMetaObject::invokeMethod(
                    this, [this, mode] { emit connectionLost(index(mode)); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    connect(&link, &LinkChannel::trafficLogged, this, &DeviceLink::trafficLogged);
    connect(&link, &LinkChannel::messageRaised, this, &DeviceLink::raise, Qt::DirectConnection);
    connect(
        &link, &LinkChannel::timeoutReported, this,
        [this, &link] {
            raise(Severity::Warning, uiText("String_AppName"),
                  LinkChannel::timeoutText(link.kind()));
        },
        Qt::DirectConnection);
    connect(
        &link, &LinkChannel::drained, this,
        [this, mode, &link](quint64 seen) {
            if (m_mode.load() != mode)
                return;
            QMetaObject::invokeMethod(
                this,
                [this, mode, &link, seen] {
                    // A dispatched answer may have queued a follow-up in the meantime.
                    if (m_mode.load() != mode || link.pushCount() != seen)
                        return;
                    m_drainedAt[size_t(index(mode))] = seen;
                    emit activeLinkDrained();
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

LinkChannel &DeviceLink::channel(TransportMode mode)
{
    return mode == TransportMode::Uart ? m_serial : m_network;
}

const LinkChannel &DeviceLink::channel(TransportMode mode) const
{
    return mode == TransportMode::Uart ? m_serial : m_network;
}

void DeviceLink::setSerialSettings(const SerialLineSettings &settings)
{
    const QMutexLocker lock(&m_settingsMutex);
    m_serialSettings = settings;
}

SerialLineSettings DeviceLink::serialSettings() const
{
    const QMutexLocker lock(&m_settingsMutex);
    return m_serialSettings;
}

void DeviceLink::setChosenPortName(const QString &name)
{
    const QMutexLocker lock(&m_settingsMutex);
    m_serialSettings.portName = name;
}

void DeviceLink::setCommandLinePort(const QString &name)
{
    const QMutexLocker lock(&m_settingsMutex);
    m_commandLinePort = name;
}

SerialPortListing DeviceLink::listSerialPorts() const
{
    SerialLineSettings settings;
    QString commandLinePort;
    {
        const QMutexLocker lock(&m_settingsMutex);
        settings = m_serialSettings;
        commandLinePort = m_commandLinePort;
    }
    SerialPortListing listing = buildSerialPortListing(
        findSerialPorts(commandLinePort, settings.lastPortName), settings.lastPortName);
    const qsizetype chosen = listing.names.indexOf(settings.portName);
    if (!settings.portName.isEmpty() && chosen >= 0) {
        listing.selectedIndex = int(chosen);
        listing.chosenName = settings.portName;
    }
    const QMutexLocker lock(&m_settingsMutex);
    m_lastListing = listing;
    return listing;
}

SerialPortListing DeviceLink::serialPortListing() const
{
    {
        const QMutexLocker lock(&m_settingsMutex);
        if (m_lastListing)
            return *m_lastListing;
    }
    return listSerialPorts();
}

void DeviceLink::setNetworkSettingsProvider(NetworkSettingsProvider provider)
{
    const QMutexLocker lock(&m_settingsMutex);
    m_networkSettings = std::move(provider);
}

void DeviceLink::setSearchLinkConfig(const SearchLinkConfig &config)
{
    const QMutexLocker lock(&m_settingsMutex);
    m_searchConfig = config;
}

bool DeviceLink::sendThreadSafe(const QByteArray &bytes, const ReplyExpectation *expectation,
                                int timeoutMs, int readKind)
{
    const QMutexLocker lock(&m_sendMutex);
    if (m_mode.load() == TransportMode::Uart) {
        if (!m_serial.isStarted()) {
            // After one failed automatic open only the user's explicit connect tries again.
            if (m_serialOpenFailed.load()) {
                emit sendRefused();
                return false;
            }
            if (!openSerialLocked()) {
                m_serialOpenFailed = true;
                return false;
            }
            emit readRequestNeeded(ReadRequests::requestIdForKind(readKind));
        }
        m_serialOpenFailed = false;
        return m_serial.pushThreadSafe(bytes, expectation, timeoutMs);
    }
    if (!m_network.isStarted()) {
        if (m_networkConnectFailed.load()) {
            emit sendRefused();
            return false;
        }
        if (!connectNetworkLocked()) {
            m_networkConnectFailed = true;
            return false;
        }
        emit readRequestNeeded(ReadRequests::ReadAll);
    }
    return m_network.pushThreadSafe(bytes, expectation, timeoutMs);
}

bool DeviceLink::sendSearchThreadSafe(const QByteArray &bytes, const ReplyExpectation *expectation,
                                      int timeoutMs, QString *failure)
{
    const QMutexLocker lock(&m_sendMutex);
    if (!m_search.isStarted()) {
        SearchLinkConfig config;
        {
            const QMutexLocker settings(&m_settingsMutex);
            config = m_searchConfig.value_or(SearchLinkConfig::forThisMachine());
        }
        QString error;
        if (!m_search.start([config] { return std::make_unique<SearchTransport>(config); },
                            &error)) {
            tell(Severity::Error, error);
            if (failure)
                *failure = error;
            return false;
        }
    }
    return m_search.pushThreadSafe(bytes, expectation, timeoutMs);
}

void DeviceLink::clearSearchQueueThreadSafe()
{
    m_search.clearQueueThreadSafe();
}

bool DeviceLink::openSerialLocked()
{
    SerialLineSettings settings = serialSettings();
    if (settings.portName.isEmpty())
        settings.portName = listSerialPorts().chosenName;
    QString error;
    bool opened = false;
    if (settings.portName.isEmpty()) {
        error = uiText("Hint_PleaseSelectPort");
    } else {
        opened = m_serial.start([settings] { return std::make_unique<SerialTransport>(settings); },
                                &error);
    }
    if (!opened) {
        setConnected(TransportMode::Uart, false);
        publishLater(TransportMode::Uart, false);
        tell(Severity::Information, error);
        return false;
    }
    {
        const QMutexLocker lock(&m_settingsMutex);
        m_serialSettings.portName = settings.portName;
        m_serialSettings.lastPortName = settings.portName;
    }
    emit lastPortNameChanged(settings.portName);
    setConnected(TransportMode::Uart, true);
    publishLater(TransportMode::Uart, true);
    return true;
}

void DeviceLink::closeSerialLocked()
{
    m_serial.stop();
    setConnected(TransportMode::Uart, false);
    publishLater(TransportMode::Uart, false);
}

bool DeviceLink::connectNetworkLocked()
{
    NetworkSettingsProvider provider;
    {
        const QMutexLocker lock(&m_settingsMutex);
        provider = m_networkSettings;
    }
    if (!provider) {
        // Nothing has told the link where the module is: no search has found one yet.
        tell(Severity::Warning, uiText("NAMESPACE_SETTING_NETWORK::Info_Hint_SearchDevice"));
        return false;
    }
    // The provider says why when it has no settings.
    const std::optional<NetworkConnectionSettings> settings = provider();
    if (!settings)
        return false;
    QString error;
    const NetworkConnectionSettings values = *settings;
    if (!m_network.start([values] { return std::make_unique<NetworkTransport>(values); }, &error)) {
        tell(Severity::Error, error);
        return false;
    }
    setConnected(TransportMode::Net, true);
    publishLater(TransportMode::Net, true);
    return true;
}

void DeviceLink::closeNetworkLocked()
{
    m_network.stop();
    setConnected(TransportMode::Net, false);
    publishLater(TransportMode::Net, false);
}

bool DeviceLink::connectOrToggle(LinkMessage *message)
{
    const QMutexLocker lock(&m_sendMutex);
    const QScopedValueRollback step(m_stepMessage, message);
    if (m_mode.load() == TransportMode::Net) {
        if (m_network.isStarted()) {
            closeNetworkLocked();
            return false;
        }
        // The latch is lifted before the connect starts: a refusal can arrive on the link's
        // thread before this returns, and its latch must stand.
        const bool latched = m_networkConnectFailed.exchange(false);
        if (!connectNetworkLocked()) {
            m_networkConnectFailed = latched;
            return false;
        }
        return true;
    }
    if (m_serial.isStarted()) {
        closeSerialLocked();
        // Connecting again to the open port disconnects it; another port is opened instead.
        const SerialLineSettings settings = serialSettings();
        if (settings.portName == settings.lastPortName)
            return false;
    }
    // Only an open that succeeds lifts the latch: after a failed connect the automatic sends
    // still leave the missing port alone.
    if (!openSerialLocked())
        return false;
    m_serialOpenFailed = false;
    return true;
}

bool DeviceLink::reopenSerial(LinkMessage *message)
{
    const QMutexLocker lock(&m_sendMutex);
    const QScopedValueRollback step(m_stepMessage, message);
    // The device may still answer what the old port was waiting for.
    const int64_t quietAtMs = m_serial.stop();
    closeSerialLocked();
    if (!openSerialLocked())
        return false;
    m_serial.holdWritesUntil(quietAtMs);
    m_serialOpenFailed = false;
    return true;
}

bool DeviceLink::closeSerial()
{
    const QMutexLocker lock(&m_sendMutex);
    const bool wasOpen = m_serial.isStarted();
    closeSerialLocked();
    return wasOpen;
}

void DeviceLink::disconnectAll()
{
    const QMutexLocker lock(&m_sendMutex);
    m_search.stop();
    m_network.stop();
    m_serial.stop();
    setConnected(TransportMode::Uart, false);
    setConnected(TransportMode::Net, false);
}

void DeviceLink::setTransportMode(TransportMode mode)
{
    const QMutexLocker lock(&m_sendMutex);
    const TransportMode left = m_mode.load();
    if (mode == left)
        return;
    channel(left).clearQueueThreadSafe();
    m_mode = mode;
    if (isConnected(mode)) {
        // Both links may reach the same device: what it still answers on the link left behind
        // keeps the new one's first request back, one request in flight at a time.
        channel(mode).holdWritesUntil(channel(left).quietAtMs());
        emit readRequestNeeded(ReadRequests::ReadAll);
    }
    emit linkStateChanged(index(mode), isConnected(mode));
}

bool DeviceLink::isConnected(TransportMode mode) const
{
    return m_connected[size_t(index(mode))].load() && channel(mode).isStarted();
}

int DeviceLink::queuedCount(TransportMode mode) const
{
    return channel(mode).queuedCount();
}

quint64 DeviceLink::pushCount(TransportMode mode) const
{
    return channel(mode).pushCount();
}

bool DeviceLink::activeLinkQuiet() const
{
    const TransportMode mode = m_mode.load();
    return channel(mode).pushCount() == m_drainedAt[size_t(index(mode))].load();
}

void DeviceLink::clearActiveSendQueue()
{
    const TransportMode mode = m_mode.load();
    if (isConnected(mode))
        channel(mode).clearQueueThreadSafe();
}

void DeviceLink::clearOpenSendQueues()
{
    for (const TransportMode mode : {TransportMode::Uart, TransportMode::Net}) {
        if (isConnected(mode))
            channel(mode).clearQueueThreadSafe();
    }
}

void DeviceLink::republishLinkState()
{
    const TransportMode mode = m_mode.load();
    publishLater(mode, isConnected(mode));
}

bool DeviceLink::activeTransportConnected() const
{
    return isConnected(m_mode.load());
}

int DeviceLink::activeQueuedCount() const
{
    const TransportMode mode = m_mode.load();
    return isConnected(mode) ? channel(mode).queuedCount() : 0;
}

void DeviceLink::releaseSerialPort()
{
    const QMutexLocker lock(&m_sendMutex);
    closeSerialLocked();
    // The latch of a failed open keeps the automatic requests from taking the port back.
    m_serialOpenFailed = true;
}

void DeviceLink::setConnected(TransportMode mode, bool connected)
{
    m_connected[size_t(index(mode))] = connected;
}

// The state reaches the pages on the device link's own thread, whichever thread changed it;
// a state of a transport that is no longer the active one by then is not shown.
void DeviceLink::publishLater(TransportMode mode, bool connected)
{
    QMetaObject::invokeMethod(
        this,
        [this, mode, connected] {
            if (m_mode.load() == mode)
                emit linkStateChanged(index(mode), connected);
        },
        Qt::QueuedConnection);
}
