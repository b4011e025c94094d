// The timers and read requests of the connect flow.
#include "device/connect_flow.h"

#include "base/text_tables.h"
#include "device/device_messages.h"
#include "device/device_state.h"
#include "device/dispatch_targets.h"
#include "link/extender_lines.h"
#include "link/matrix_commands.h"
#include "link/request_sender.h"

#include <QTimer>
#include <array>

QtTimerDriver::QtTimerDriver(std::function<void(int)> expired, QObject *parent)
    : QObject(parent), m_expired(std::move(expired))
{
}

// A new id gets a null map entry, and the reference lets the timer made here land in it for reuse.
// The id doubles as the interval, so id 500 fires after 500 ms.
void QtTimerDriver::start(int id)
{
    QTimer *&timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(id);
        connect(timer, &QTimer::timeout, this, [this, id] { m_expired(id); });
    }
    timer->start();
}

void QtTimerDriver::stop(int id)
{
    const auto found = m_timers.find(id);
    if (found != m_timers.end())
        found->second->stop();
}

ConnectFlow::ConnectFlow(DeviceState &device, RequestSender &sender, TimerDriver &timers,
                         LinkControl *link)
    : m_device(device), m_sender(sender), m_timers(timers), m_link(link)
{
}

void ConnectFlow::start()
{
    m_timers.start(KeepAliveTimer);
}

// The due flags are set here and cleared in onTimer; arming one of these three timers directly
// would leave probePending or responseCheckPending wrong.
void ConnectFlow::startTimer(TimerId id)
{
    if (id == RxProbeTimer)
        m_rxProbeDue = true;
    else if (id == VoltageTimer)
        m_voltageDue = true;
    else if (id == ResponseCheckTimer)
        m_responseCheckDue = true;
    m_timers.start(id);
}

// The answered mark is cleared before anything is sent, so the check about 3 seconds later (500 ms
// plus 2500 ms) does not count an earlier answer. The timer is armed even if the TX request cannot
// be queued.
bool ConnectFlow::readAll()
{
    m_device.setDeviceAnswered(false);
    startTimer(RxProbeTimer);
    return ExtenderLines::getTxSystemInfo(m_sender, ExtenderLines::ReadKind::None);
}

void ConnectFlow::readAllStateOnly()
{
    m_device.setDeviceAnswered(false);
    startTimer(RxProbeTimer);
}

bool ConnectFlow::readRequest(int requestId)
{
    const int kind = ReadRequests::kindForRequestId(requestId);
    if (kind == 0)
        return readAll();
    m_device.setDeviceAnswered(false);
    // The display-power read has its own 10-second wait, armed through startDisplayPowerTimer, so
    // it does not arm the response check.
    if (requestId != ReadRequests::DisplayPower)
        startTimer(ResponseCheckTimer);
    return ExtenderLines::getTxSystemInfo(m_sender, kind);
}

void ConnectFlow::startVoltageTimer()
{
    startTimer(VoltageTimer);
}

void ConnectFlow::startDisplayPowerTimer()
{
    startTimer(DisplayPowerTimer);
}

void ConnectFlow::onTimer(int id)
{
    switch (id) {
    case RxProbeTimer:
        m_rxProbeDue = false;
        m_timers.stop(RxProbeTimer);
        startTimer(ResponseCheckTimer);
        ExtenderLines::getRxSystemInfo(m_sender);
        break;
    case VoltageTimer:
        m_voltageDue = false;
        m_timers.stop(VoltageTimer);
        startTimer(ResponseCheckTimer);
        ExtenderLines::getSupplyVoltages(m_sender, ExtenderLines::Unit::Rx);
        break;
    case ResponseCheckTimer:
        m_responseCheckDue = false;
        m_timers.stop(ResponseCheckTimer);
        if (!m_device.deviceAnswered() && m_link && m_link->activeTransportConnected() &&
            m_messages)
            m_messages->show(Severity::Information, uiText("String_AppName"),
                             uiText("Hint_DeviceResponseTimeout"));
        break;
    case DisplayPowerTimer:
        m_timers.stop(DisplayPowerTimer);
        if (m_extender)
            m_extender->displayPowerTimedOut();
        break;
    case KeepAliveTimer:
        m_timers.start(KeepAliveTimer);
        if (m_device.deviceAnswered())
            sendRequest(m_sender, MatrixCommands::keepAlive());
        break;
    default:
        break;
    }
}
