// One connected device as every program sees it: the link with its transports, the device state,
// the board states, the connect flow with its timers and the response dispatch, wired together.
// The desktop program and qelvo-ctl both build exactly one; each adds the owners of the answers
// it cares about through setTargets().
#pragma once

#include "device/board_states.h"
#include "device/connect_flow.h"
#include "device/device_state.h"
#include "device/dispatch_targets.h"
#include "device/response_dispatch.h"
#include "link/device_link.h"

#include <QObject>
#include <optional>

class Settings;
struct NetworkConnectionSettings;

class DeviceSession final : public QObject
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

    DeviceState &device() { return m_device; }
    DeviceLink &link() { return m_link; }
    BoardStates &boards() { return m_boards; }
    ConnectFlow &flow() { return m_flow; }
    ResponseDispatch &dispatch() { return m_dispatch; }

    // The device has answered since the last connect, and its link is still up.
    bool devicePresent() const { return m_present; }

signals:
    // A frame after the dispatch has handled it (on the thread of the session).
    void frameDispatched(const QByteArray &frame);
    // The device answered after a connect (true), or its link went down or was closed (false).
    // Told once per change, on the thread of the session.
    void connectionChanged(bool present);
    // The device reported a matrix size other than the one held; the models and pages have been
    // rebuilt for it when this is told.
    void matrixSizeChanged(int outputs, int inputs);

private:
    void setPresent(bool present);
    void frameHandled(const QByteArray &frame);

    DeviceState m_device;
    DeviceLink m_link;
    BoardStates m_boards;
    QtTimerDriver m_timers;
    ConnectFlow m_flow;
    ResponseDispatch m_dispatch;
    bool m_present = false;
    int m_outputs = 0; // the matrix size last told by matrixSizeChanged (or configured)
    int m_inputs = 0;
};
