// The timers and read requests of the connect flow.
#include "link/connect_flow.h"

#include "extender/extender_lines.h"
#include "link/device_state.h"
#include "link/dispatch_targets.h"
#include "link/matrix_commands.h"
#include "link/request_sender.h"
#include "shell/text_tables.h"
#include "shell/user_notifier.h"

#include <QTimer>
#include <array>

namespace {

// Read request id by read kind 1 to 25.
constexpr std::array<int, 26> RequestIds = {ReadRequests::ReadAll,
                                            2043,
                                            2044,
                                            2045,
                                            2046,
                                            2035,
                                            2036,
                                            2037,
                                            2039,
                                            2078,
                                            2079,
                                            2047,
                                            2056,
                                            2058,
                                            2057,
                                            2054,
                                            2055,
                                            2059,
                                            2060,
                                            2065,
                                            2072,
                                            2076,
                                            2048,
                                            2067,
                                            2081,
                                            2082};

} // namespace

QtTimerDriver::QtTimerDriver(std::function<void(int)> expired, QObject *parent)
    : QObject(parent), m_expired(std::move(expired))
{
}

void QtTimerDriver::start(int id)
{
    // A reference into the map: the first use of an id creates a null entry, and the assignment
    // below fills it.
    QTimer *&timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        // The id doubles as the interval in milliseconds, so two timers with the same period would
        // share one entry.
        timer->setInterval(id);
        connect(timer, &QTimer::timeout, this, [this, id] { m_expired(id); });
    }
    // Starting a timer that is already running begins its period anew.
    timer->start();
}

void QtTimerDriver::stop(int id)
{
    const auto found = m_timers.find(id);
    if (found != m_timers.end())
        found->second->stop();
}

namespace ReadRequests {

// Kinds 1 to 25 index the table, so 1 gives 2043 and 5 gives 2035; 0, negative kinds and 26
// upwards fall back to the full read.
int requestIdForKind(int readKind)
{
    if (readKind < 1 || readKind >= int(RequestIds.size()))
        return ReadAll;
    return RequestIds[size_t(readKind)];
}

int kindForRequestId(int requestId)
{
    // Starts at 1 so that ReadAll in slot 0 is not found; it gives 0 like an unknown id, and
    // readRequest() answers 0 with a full read.
    for (int kind = 1; kind < int(RequestIds.size()); ++kind) {
        if (RequestIds[size_t(kind)] == requestId)
            return kind;
    }
    return 0;
}

} // namespace ReadRequests

ConnectFlow::ConnectFlow(DeviceState &device, RequestSender &sender, TimerDriver &timers,
                         LinkControl *link)
    : m_device(device), m_sender(sender), m_timers(timers), m_link(link)
{
}

void ConnectFlow::start()
{
    m_timers.start(KeepAliveTimer);
}

// First step of a chain: the TX request goes out now, RxProbeTimer later sends the RX request and
// starts ResponseCheckTimer, which looks at the flag cleared here. The result covers the TX
// request alone.
bool ConnectFlow::readAll()
{
    // Cleared before the request is sent, so that an answer to it cannot be wiped out afterwards.
    m_device.setDeviceAnswered(false);
    m_timers.start(RxProbeTimer);
    return ExtenderLines::getTxSystemInfo(m_sender, ExtenderLines::ReadKind::None);
}

// Sends nothing itself, but the RX request and the response check still follow when the timer
// expires.
void ConnectFlow::readAllStateOnly()
{
    m_device.setDeviceAnswered(false);
    m_timers.start(RxProbeTimer);
}

bool ConnectFlow::readRequest(int requestId)
{
    const int kind = ReadRequests::kindForRequestId(requestId);
    if (kind == 0)
        return readAll();
    m_device.setDeviceAnswered(false);
    // A display power read does not start the response check, so it does not by itself lead to the
    // timeout message.
    if (requestId != ReadRequests::DisplayPower)
        m_timers.start(ResponseCheckTimer);
    return ExtenderLines::getTxSystemInfo(m_sender, kind);
}

void ConnectFlow::startVoltageTimer()
{
    m_timers.start(VoltageTimer);
}

void ConnectFlow::startDisplayPowerTimer()
{
    m_timers.start(DisplayPowerTimer);
}

void ConnectFlow::onTimer(int id)
{
    switch (id) {
    case RxProbeTimer:
        m_timers.stop(RxProbeTimer);
        // All requests share this one timer, so starting it here gives the RX request a full
        // period of its own.
        m_timers.start(ResponseCheckTimer);
        ExtenderLines::getRxSystemInfo(m_sender);
        break;
    case VoltageTimer:
        m_timers.stop(VoltageTimer);
        m_timers.start(ResponseCheckTimer);
        ExtenderLines::getSupplyVoltages(m_sender, ExtenderLines::Unit::Rx);
        break;
    case ResponseCheckTimer:
        m_timers.stop(ResponseCheckTimer);
        // The message needs a connected transport as well as a missing answer; with a null link it
        // is not shown.
        if (!m_device.deviceAnswered() && m_link && m_link->activeTransportConnected())
            userNotifier().notify(Severity::Information, uiText("String_AppName"),
                                  uiText("Hint_DeviceResponseTimeout"));
        break;
    case DisplayPowerTimer:
        m_timers.stop(DisplayPowerTimer);
        // The flag lives in ExtenderLines, outside this class; expiry ends the pending state
        // whether or not an answer came.
        ExtenderLines::displayPowerPending = false;
        break;
    case KeepAliveTimer:
        // QtTimerDriver's timers fire once, so the keep-alive must start itself again; it does so
        // even while the device is silent, and sending resumes once an answer has set the flag.
        m_timers.start(KeepAliveTimer);
        if (m_device.deviceAnswered())
            sendRequest(m_sender, MatrixCommands::keepAlive());
        break;
    default:
        break;
    }
}
