// The device link as the program sees it: the serial, network and search links, the active
// transport, the connection states and the one send routine every request leaves through.
#pragma once

#include "base/user_notifier.h"
#include "link/link_channel.h"
#include "link/link_control.h"
#include "link/network_transport.h"
#include "link/request_sender.h"
#include "link/search_transport.h"
#include "link/serial_ports.h"

#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>
#include <array>
#include <atomic>
#include <functional>
#include <optional>

// Which link sends and receives. UART at every start; never stored.
enum class TransportMode { Uart = 0, Net = 1 };

// What a connect step of the link has to tell the user; empty text when there is nothing.
struct LinkMessage
{
    Severity severity = Severity::Information;
    QString text;
};

class DeviceLink final : public QObject, public RequestSender, public LinkControl
{
    Q_OBJECT
public:
    // Fills the network connection settings before every connect; returns nothing (after telling
    // the user why, where there is something to tell) when there is no module to connect to.
    using NetworkSettingsProvider = std::function<std::optional<NetworkConnectionSettings>()>;

    explicit DeviceLink(QObject *parent = nullptr);
    ~DeviceLink() override; // takes every link down

    // Configuration; thread-safe, effective at the next open or connect.
    void setSerialSettings(const SerialLineSettings &settings);
    SerialLineSettings serialSettings() const;
    void setChosenPortName(const QString &name);
    void setCommandLinePort(const QString &name);
    // The ports to offer: the system's, the one named on the command line and the last one
    // used, with the chosen port selected when it is among them.
    SerialPortListing listSerialPorts() const;
    // The listing last made (by a connect or a refresh), made now when there is none: asking the
    // system again for every new connection bar would cost each rebuild a scan of the ports.
    SerialPortListing serialPortListing() const;
    void setNetworkSettingsProvider(NetworkSettingsProvider provider);
    // Where the search link binds and broadcasts; by default this machine's addresses, taken
    // when the search link starts.
    void setSearchLinkConfig(const SearchLinkConfig &config);

    // The send routine: queues on the active transport's link, opening the serial port or
    // connecting the network on demand. Thread-safe.
    bool sendThreadSafe(const QByteArray &bytes, const ReplyExpectation *expectation, int timeoutMs,
                        int readKind = 0) override;
    // The search link's send: starts the link with its first request. Thread-safe. When the
    // link cannot start (a socket cannot be bound), the user is told and failure gets the text.
    bool sendSearchThreadSafe(const QByteArray &bytes, const ReplyExpectation *expectation,
                              int timeoutMs, QString *failure = nullptr);
    void clearSearchQueueThreadSafe();

    // The explicit connect of the main page (command 2080): opens the chosen port (closing it
    // instead when it is the open one; a successful open clears SerialOpenFailed) or toggles the
    // network connection. Returns whether the active transport is connected now. The caller issues
    // ReadAll when it is. Why a connect failed goes to *message where given, else to
    // messageRaised.
    bool connectOrToggle(LinkMessage *message = nullptr);
    // The UART page's Connect: closes the serial port and opens the chosen port afresh, whatever
    // the transport; a successful open lifts SerialOpenFailed. Returns whether it opened. A
    // request still waiting for its answer on the old port holds the new port's first write back
    // until that wait and the pause after it would have ended.
    bool reopenSerial(LinkMessage *message = nullptr);
    // The UART page's Disconnect: closes the serial port. Returns whether it was open.
    bool closeSerial();
    // Takes every link down (program end).
    void disconnectAll();

    // The main page's transport choice. Switching clears what was queued for the transport left
    // behind, asks for ReadAll when the new one is connected and publishes its state.
    void setTransportMode(TransportMode mode);
    TransportMode transportMode() const { return m_mode.load(); }
    // The connection state the pages read, indexed by TransportMode.
    bool isConnected(TransportMode mode) const;
    bool serialOpenFailed() const { return m_serialOpenFailed.load(); }
    // The network's counterpart of SerialOpenFailed: set when an automatic connect fails or the
    // network link goes down on its own, cleared by an explicit connect that starts the link.
    bool networkConnectFailed() const { return m_networkConnectFailed.load(); }
    int queuedCount(TransportMode mode) const;
    // How many messages were ever queued on a transport's link (progress of a long read).
    quint64 pushCount(TransportMode mode) const;
    // Nothing was queued on the active link since it last drained (activeLinkDrained): no
    // request is waiting for its answer or its turn.
    bool activeLinkQuiet() const;

    // LinkControl, for the dispatch and the connect flow.
    void clearActiveSendQueue() override;
    void clearOpenSendQueues() override;
    void republishLinkState() override;
    bool activeTransportConnected() const override;
    bool networkTransportActive() const override { return transportMode() == TransportMode::Net; }
    int activeQueuedCount() const override;
    void releaseSerialPort() override;

signals:
    // UM_LINK_STATE: the connection state of the transport that is (still) the active one.
    void linkStateChanged(int transportMode, bool connected);
    // A read request (2080 ReadAll or an extender read) is due: after a lazy serial open (by the
    // read kind of the line that opened it), a lazy network connect, or a switch to a connected
    // transport. The connect flow answers it.
    void readRequestNeeded(int requestId);
    // Every frame of the active link, on the device link's thread, for the dispatch.
    void frameReceived(const QByteArray &frame);
    // The active link has written and settled everything queued on it, and nothing was queued
    // since (checked on the device link's thread, after the frames received before it were
    // delivered). Programs that act once the device is read wait for it.
    void activeLinkDrained();
    // Every datagram of the search link, whole, on the device link's thread.
    void searchDatagramReceived(const QByteArray &datagram);
    // The traffic log lines of all links, on the device link's thread.
    void trafficLogged(const QString &line);
    // The port that opened last, to be stored as g_wcsCOMPort_Last.
    void lastPortNameChanged(const QString &name);
    // The active transport went down on its own (a port unplugged, a connect that failed, a
    // module gone), after linkStateChanged told the new state. The routing display and the click
    // guard follow it. On the device link's thread.
    void connectionLost(int transportMode);
    // Something for the user that no caller took as a result: a failed automatic open, a
    // timeout. Emitted on the thread of this object; what a link thread finds is handed over.
    void messageRaised(Severity severity, const QString &caption, const QString &text);
    // A send was refused because the active transport is down and is not brought up again
    // automatically. Emitted on the sending thread.
    void sendRefused();

private:
    LinkChannel &channel(TransportMode mode);
    const LinkChannel &channel(TransportMode mode) const;
    void wireChannel(LinkChannel &link, TransportMode mode);
    bool openSerialLocked();
    void closeSerialLocked();
    bool connectNetworkLocked();
    void closeNetworkLocked();
    void setConnected(TransportMode mode, bool connected);
    void publishLater(TransportMode mode, bool connected);
    // Tells the caller of the running connect step (under the send lock), or messageRaised.
    void tell(Severity severity, const QString &text);
    // messageRaised on the thread of this object, from whichever thread found the message.
    void raise(Severity severity, const QString &caption, const QString &text);

    LinkChannel m_serial{LinkChannel::Kind::Serial, this};
    LinkChannel m_network{LinkChannel::Kind::Network, this};
    LinkChannel m_search{LinkChannel::Kind::Search, this};

    // Serialises the send routine, connects and disconnects. Recursive: a read request answered
    // directly sends through the routine that asked for it.
    mutable QRecursiveMutex m_sendMutex;
    LinkMessage *m_stepMessage = nullptr; // under m_sendMutex
    mutable QMutex m_settingsMutex;
    SerialLineSettings m_serialSettings;
    QString m_commandLinePort;
    mutable std::optional<SerialPortListing> m_lastListing; // under m_settingsMutex
    NetworkSettingsProvider m_networkSettings;
    std::optional<SearchLinkConfig> m_searchConfig;

    std::atomic<TransportMode> m_mode{TransportMode::Uart};
    std::array<std::atomic<bool>, 2> m_connected{};
    std::array<std::atomic<quint64>, 2> m_drainedAt{}; // push count at the last drain
    std::atomic<bool> m_serialOpenFailed{false};
    std::atomic<bool> m_networkConnectFailed{false};
};
