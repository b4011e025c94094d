// The device as qelvo-ctl sees it: the one device session of the core with the models the verbs
// read (routing model and port names, extender state), connected exactly as the desktop program
// connects it, and the waits a command-line program needs on top of it.
#pragma once

#include "base/user_notifier.h"
#include "device/device_session.h"
#include "extender/extender_state.h"
#include "link/matrix_commands.h"
#include "link/network_transport.h"
#include "routing/port_name_store.h"
#include "routing/routing_model.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class CtlNotifier;
class ProgressLine;
class Settings;

struct ConnectOptions
{
    QString port;                                     // --port
    std::optional<NetworkConnectionSettings> network; // --net
};

// What a verb needs to have been read before it acts.
class CtlDevice;

struct ReadNeeds
{
    // The device information and the route table: the answers to the connect's probe.
    bool matrix = true;
    // What the first route table starts reading; a verb leaves out what its rules never consult.
    bool boards = true;        // every board state
    bool layout = true;        // the wall layout
    bool scenes = true;        // the scene capability and the scene list
    bool txSystemInfo = false; // the extender TX system information
    bool rxSystemInfo = false; // the extender RX system information
    // False: the session is built and started but not connected (the module search goes over
    // the search link, which needs no device).
    bool connect = true;
    // Builds the verb's own owners of answers, handed over with changeTargets, before the session
    // starts: for the answers that the start-up read brings.
    std::function<void(CtlDevice &)> beforeStart;

    // The route table and no more (route, routes, names, raw).
    static ReadNeeds routeTable()
    {
        ReadNeeds needs;
        needs.boards = needs.layout = needs.scenes = false;
        return needs;
    }
    // The route table and the board states (signal, picture, position, osd).
    static ReadNeeds boardStates()
    {
        ReadNeeds needs = routeTable();
        needs.boards = true;
        return needs;
    }
    // What a signal change consults: the board states and the wall layout.
    static ReadNeeds signalChange()
    {
        ReadNeeds needs = boardStates();
        needs.layout = true;
        return needs;
    }
    // --full-read: every connection read, whatever the verb consults.
    void readEverything() { boards = layout = scenes = true; }
};

class CtlDevice final : public QObject, public ShellTarget, public SignalTarget
{
    Q_OBJECT
public:
    // Reports that a request caused arrive together; a link that has been quiet this long with
    // nothing received has answered all it will.
    static constexpr int SettleMs = 250;

    CtlDevice(Settings &settings, CtlNotifier &notifier, ProgressLine &progress,
              QObject *parent = nullptr);
    ~CtlDevice() override;

    // Connects as the main page's Connect does (the port named or last used, or the network
    // connection given) and waits until the device has been read as the desktop program reads it.
    // False with the message the desktop program would show.
    bool open(const ConnectOptions &options, const ReadNeeds &needs, QString *error);

    // Runs the event loop until done() holds (checked after every answer). False with a message
    // when the link went down, a timeout was reported, or the link settled without done().
    bool waitUntil(const std::function<bool()> &done, QString *error);
    // Keeps the event loop running for a while, failing only when the link goes down.
    bool waitFor(int milliseconds, QString *error);
    // Runs until stop() is called or the link goes down (watch).
    bool runUntilStopped(QString *error);
    void stop();

    // A verb takes the messages of the core that it reports itself: true keeps a message off
    // standard error. Timeouts still end the waits.
    void setMessageFilter(std::function<bool(const QString &text)> filter)
    {
        m_messageFilter = std::move(filter);
    }

    // Queues a request; false with a message when the link cannot take it.
    bool send(const MatrixRequest &request, QString *error);
    // Why a request could not be queued (a model's own send failed): the link's message, or
    // that the device is not connected.
    QString sendFailureText();

    // The one way a verb hands answers to a model of its own (and takes them back before the
    // model goes): change changes the owners this device dispatches to. Before the session
    // starts too (ReadNeeds::beforeStart).
    void changeTargets(const std::function<void(DispatchTargets &)> &change);

    // False, with the reason, when config.ini must stay as it is: the start-up read of it failed
    // (a file the program could not read is never replaced), or the desktop program holds it.
    bool settingsWritable(QString *error) const;
    // Writes config.ini (port names) when settingsWritable(). False with the message.
    bool saveSettings(QString *error);

    DeviceSession &session() { return m_session; }
    DeviceState &device() { return m_session.device(); }
    BoardStates &boards() { return m_session.boards(); }
    RoutingModel &routing() { return m_routing; }
    PortNameStore &names() { return *m_names; }
    ExtenderState &extender() { return m_extender; }
    Settings &settings() { return m_settings; }

    // ShellTarget: a new matrix size rebuilds the port-name keys and the port records.
    void rebuildForMatrixSize(int outputs, int inputs) override;
    // SignalTarget: the board states changed (told on as boardChanged).
    void boardChanged(PortSide side, int port, BoardChange change) override;

signals:
    // Every frame after the dispatch has handled it.
    void frameDispatched(const QByteArray &frame);
    void boardStateChanged(PortSide side, int port, BoardChange change);

private:
    enum class LoopEnd { Done, Failed, Settled, Stopped };
    LoopEnd runLoop(const std::function<bool()> &done, bool settles, int timeoutMs);
    void onMessage(Severity severity, const QString &text);
    void onFrame(const QByteArray &frame);
    bool settled();
    void showProgress();

    Settings &m_settings;
    CtlNotifier &m_notifier;
    ProgressLine &m_progress;
    RoutingModel m_routing;
    ExtenderState m_extender;
    std::unique_ptr<PortNameStore> m_names;
    DeviceSession m_session;
    DispatchTargets m_targets;

    bool m_opened = false;
    QString m_failure;     // ends the wait: link down or a timeout reported
    QString m_lastMessage; // the last message of the core, for a failed connect
    bool m_routeTableSeen = false;
    bool m_txInfoSeen = false;
    bool m_rxInfoSeen = false;
    qint64 m_lastFrameMs = 0;
    std::function<void()> m_wake; // re-checks the running loop
    bool m_stopRequested = false;
    std::function<bool(const QString &)> m_messageFilter;
};
