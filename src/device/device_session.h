// One connected device as every program sees it: the link with its transports, the device state,
// the board states, the connect flow with its timers and the response dispatch, wired together.
// The desktop program and qelvo-ctl both build exactly one; each adds the owners of the answers
// it cares about through setTargets().
//
// The session owns the connection's lifecycle: connect(), reopenSerial(), releaseSerial() and
// disconnect() are the only ways a front end opens or closes the device, and with the response
// dispatch the only writers of the connection's fields of the DeviceState. What a step has to tell
// the user comes back as its result; what the link and the dispatch find on their own comes as
// messageRaised(). Neither is shown here: the front end shows them.
#pragma once

#include "device/board_states.h"
#include "device/connect_flow.h"
#include "device/device_messages.h"
#include "device/device_state.h"
#include "device/dispatch_targets.h"
#include "device/response_dispatch.h"
#include "link/device_link.h"

#include <QObject>
#include <optional>

class Settings;
struct NetworkConnectionSettings;

// What the main page's Connect asks for.
struct ConnectSettings
{
    // UART: the serial port chosen (empty: none is chosen, which is refused). Not given: the port
    // the link would choose itself (the one named on the command line or last used).
    std::optional<QString> port;
};

// How a connect step ended.
struct ConnectResult
{
    enum class Outcome {
        Connected,    // the transport is up and the device is being read
        Disconnected, // the step closed the transport (a Connect on the open port)
        Failed,       // nothing opened; message says why (may be empty: already told)
    };
    Outcome outcome = Outcome::Failed;
    Severity severity = Severity::Information;
    QString message;

    bool connected() const { return outcome == Outcome::Connected; }
};

class DeviceSession final : public QObject, private DeviceMessages
{
    Q_OBJECT
public:
    explicit DeviceSession(QObject *parent = nullptr);
    ~DeviceSession() override; // takes the link down before the models go

    // The stored matrix size and serial line settings; the serial port last used is written back
    // into the settings whenever the link opens another one. The settings must outlive the session.
    void configure(Settings &stored, const QString &commandLinePort);
    // A network connection given on the command line: every network connect uses it and the
    // session starts on the NET transport.
    void useCommandLineNetwork(const NetworkConnectionSettings &settings);

    // The owners of the answers; the link and the board states are filled in by the session.
    void setTargets(DispatchTargets targets);

    // Arms the keep-alive; call once the owners are in place.
    void start();

    // The main page's Connect (command 2080): on UART the chosen port must be named; opens it
    // (closing it instead when it is the open one) or toggles the network connection. Clears the
    // connection's device state, asks the displays to clear (connectionReset) and, once
    // connected, reads everything (ReadAll, with connectProgress while it runs).
    ConnectResult connect(const ConnectSettings &settings = {});
    // The UART page's Connect: stores the line settings, closes the serial port and opens the
    // chosen one afresh, whatever the transport; reads everything when UART is the active one.
    // Without a port chosen the port stays closed and the result asks for one.
    ConnectResult reopenSerial(const SerialLineSettings &settings, bool portChosen = true);
    // The UART page's Disconnect: closes the serial port, clears the connection's device state and
    // the displays. Returns whether the port was open.
    bool releaseSerial();
    // Takes every link down and forgets the connection (program end).
    void disconnect();

    DeviceState &device() { return m_device; }
    DeviceLink &link() { return m_link; }
    BoardStates &boards() { return m_boards; }
    ConnectFlow &flow() { return m_flow; }
    ResponseDispatch &dispatch() { return m_dispatch; }

    // The device has answered since the last connect, and its link is still up.
    bool devicePresent() const { return m_present; }
    // The requests of the running connect read: done of all since it began (0 of 0 before).
    int readsDone() const;
    int readsTotal() const;
    bool readsRunning() const { return m_readsRunning; }

signals:
    // A frame after the dispatch has handled it (on the thread of the session).
    void frameDispatched(const QByteArray &frame);
    // The device answered after a connect (true), or its link went down or was closed (false).
    // Told once per change, on the thread of the session.
    void connectionChanged(bool present);
    // The device reported a matrix size other than the one held; the models and pages have been
    // rebuilt for it when this is told.
    void matrixSizeChanged(int outputs, int inputs);
    // A connect or a release started the connection afresh: the displays drop what they showed
    // of the device (signals, routes, the wall's pending commands).
    void connectionReset();
    // A serial port was opened by a connect step: the port lists show it.
    void serialPortOpened();
    // The connect read: done of total requests; done == total when it has ended.
    void connectProgress(int done, int total);
    // What the link, the connect flow and the dispatch have to tell the user, on the thread of
    // the session. The front end shows it.
    void messageRaised(Severity severity, const QString &caption, const QString &text);

private:
    void show(Severity severity, const QString &caption, const QString &text) override;
    void setPresent(bool present);
    void frameHandled(const QByteArray &frame);
    // The connection's fields of the device state, cleared before every connect step.
    void clearConnection();
    void startReads();
    void reportProgress();
    void sendRefused();
    static ConnectResult resultOf(bool connected, const LinkMessage &message);

    DeviceState m_device;
    DeviceLink m_link;
    BoardStates m_boards;
    QtTimerDriver m_timers;
    ConnectFlow m_flow;
    ResponseDispatch m_dispatch;
    bool m_present = false;
    int m_outputs = 0; // the matrix size last told by matrixSizeChanged (or configured)
    int m_inputs = 0;
    bool m_readsRunning = false;
    TransportMode m_readsMode = TransportMode::Uart;
    quint64 m_readsStart = 0;   // the push count of the read's link when it began
    bool m_refusalTold = false; // "connect first" was said since the last connect step
};
