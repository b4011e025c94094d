// The connect and read-all flow of the main window: the extender probes, the response check,
// the voltage and display-power timers and the ten-minute keep-alive. The timer logic is a small
// state machine: a TimerDriver arms timers, and onTimer(id) is called when one expires.
#pragma once

#include "link/read_requests.h"

#include <QObject>
#include <functional>
#include <map>

class DeviceMessages;
class DeviceState;
class ExtenderTarget;
class LinkControl;
class QTimer;
class RequestSender;

// Arms and stops the main window's timers; each timer's id is its period in milliseconds.
// Starting a running timer restarts it.
class TimerDriver
{
public:
    virtual ~TimerDriver() = default;
    virtual void start(int id) = 0;
    virtual void stop(int id) = 0;
};

// The real driver: one single-shot QTimer per id, on the thread that owns it (the UI thread).
class QtTimerDriver final : public QObject, public TimerDriver
{
    Q_OBJECT
public:
    explicit QtTimerDriver(std::function<void(int)> expired, QObject *parent = nullptr);
    void start(int id) override;
    void stop(int id) override;

private:
    std::function<void(int)> m_expired;
    std::map<int, QTimer *> m_timers;
};

class ConnectFlow
{
public:
    enum TimerId {
        RxProbeTimer = 500,
        VoltageTimer = 510,
        ResponseCheckTimer = 2500,
        DisplayPowerTimer = 10000,
        KeepAliveTimer = 600000,
    };

    ConnectFlow(DeviceState &device, RequestSender &sender, TimerDriver &timers, LinkControl *link);

    // The main window's creation: arms the keep-alive.
    void start();
    // ReadAll (2080): clear DeviceAnswered, probe the extender TX, arm the 500 ms timer.
    bool readAll();
    // After a device information answer: clear DeviceAnswered and arm the 500 ms timer only.
    void readAllStateOnly();
    // Any read request id (2080, 2060 and the other extender read requests); returns false when
    // its probe could not be queued.
    bool readRequest(int requestId);
    // The voltage "Get" of the extender page: RX voltages follow after 510 ms.
    void startVoltageTimer();
    // "GET TX DISPLAY-POWER" was sent: the extender's wait for its answer ends after 10 s at
    // the latest.
    void startDisplayPowerTimer();
    // Who is told when that wait ends (the extender state); may stay null.
    void setExtender(ExtenderTarget *extender) { m_extender = extender; }
    // Where the response check's timeout message goes; may stay null (nothing is shown).
    void setMessages(DeviceMessages *messages) { m_messages = messages; }
    // A probe (the RX system information after 500 ms, the RX voltages after 510 ms) is still
    // to go out on its own.
    bool probePending() const { return m_rxProbeDue || m_voltageDue; }
    // The 2500 ms response check has yet to look whether the device answered.
    bool responseCheckPending() const { return m_responseCheckDue; }

    void onTimer(int id);

private:
    void startTimer(TimerId id);

    DeviceState &m_device;
    RequestSender &m_sender;
    TimerDriver &m_timers;
    LinkControl *m_link;
    ExtenderTarget *m_extender = nullptr;
    DeviceMessages *m_messages = nullptr;
    bool m_rxProbeDue = false;
    bool m_voltageDue = false;
    bool m_responseCheckDue = false;
};
