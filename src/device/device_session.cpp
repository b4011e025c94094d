// The session's wiring and the connection lifecycle: one connect sequence for every front end.
#include "device/device_session.h"

#include "base/click_guard.h"
#include "base/settings.h"
#include "base/text_tables.h"
#include "link/network_transport.h"

#include <QThread>

namespace {

SerialLineSettings serialSettingsFrom(const Settings &stored, const QString &commandLinePort)
{
    SerialLineSettings serial;
    serial.dataBitsIndex = stored.g_iIndex_DataBit;
    serial.parityIndex = stored.g_iIndex_Parity;
    serial.stopBitsIndex = stored.g_iIndex_StopBit;
    serial.lastPortName = stored.text(stored.g_wcsCOMPort_Last);
    serial.portName = commandLinePort;
    return serial;
}

} // namespace

// The timer callback names m_flow before it is constructed, which works because it runs only when
// a timer armed by the flow expires. Members are built in the header's order, so m_device and
// m_link must stay declared ahead of the members that take them here.
DeviceSession::DeviceSession(QObject *parent)
    : QObject(parent), m_boards(m_device, m_link), m_timers([this](int id) { m_flow.onTimer(id); }),
      m_flow(m_device, m_link, m_timers, &m_link), m_dispatch(m_device, m_boards, m_link, &m_flow)
{
    m_boards.resize(m_device.g_iMatrix_M, m_device.g_iMatrix_N);
    m_outputs = m_device.g_iMatrix_M;
    m_inputs = m_device.g_iMatrix_N;
    setTargets({});
    m_flow.setMessages(this);
    m_dispatch.setMessages(this);
    // Frames and link states arrive on the link's threads; the dispatch runs on this one.
    QObject::connect(&m_link, &DeviceLink::frameReceived, this, &DeviceSession::frameHandled);
    QObject::connect(&m_link, &DeviceLink::readRequestNeeded, this,
                     [this](int requestId) { m_flow.readRequest(requestId); });
    QObject::connect(&m_link, &DeviceLink::linkStateChanged, this, [this](int, bool connected) {
        if (connected)
            return;
        // A read cut short by the lost link ends here. The total is told twice, so with 12 of 40
        // requests done the front end hears 40 of 40, its sign that the read is over.
        setPresent(false);
        if (m_readsRunning) {
            m_readsRunning = false;
            const int total = readsTotal();
            emit connectProgress(total, total);
        }
    });
    QObject::connect(&m_link, &DeviceLink::activeLinkDrained, this, &DeviceSession::reportProgress);
    QObject::connect(&m_link, &DeviceLink::messageRaised, this, &DeviceSession::messageRaised);
    // Judged on the sending thread: only a refusal while a click is being handled is told.
    QObject::connect(&m_link, &DeviceLink::sendRefused, this, &DeviceSession::sendRefused,
                     Qt::DirectConnection);
}

DeviceSession::~DeviceSession()
{
    m_link.disconnectAll();
}

void DeviceSession::frameHandled(const QByteArray &frame)
{
    // The dispatch goes first, so that listeners of the signals below find the device state
    // already updated; an operation waiting for frameDispatched() relies on this.
    m_dispatch.dispatchFrame(frame);
    // The dispatch writes the size straight into the device state, so a change shows only against
    // the copy told last: 16 by 16 held and 8 by 8 reported gives one signal, and the next equal
    // report none.
    if (m_device.g_iMatrix_M != m_outputs || m_device.g_iMatrix_N != m_inputs) {
        m_outputs = m_device.g_iMatrix_M;
        m_inputs = m_device.g_iMatrix_N;
        emit matrixSizeChanged(m_outputs, m_inputs);
    }
    if (m_device.deviceAnswered())
        setPresent(true);
    emit frameDispatched(frame);
    reportProgress();
}

void DeviceSession::setPresent(bool present)
{
    if (present == m_present)
        return;
    m_present = present;
    emit connectionChanged(present);
}

void DeviceSession::show(Severity severity, const QString &caption, const QString &text)
{
    emit messageRaised(severity, caption, text);
}

void DeviceSession::configure(Settings &stored, const QString &commandLinePort)
{
    m_device.setMatrixSize(stored.g_iMatrix_M, stored.g_iMatrix_N);
    // The copies follow the configured size, or the first frame would be taken for a size change.
    m_outputs = m_device.g_iMatrix_M;
    m_inputs = m_device.g_iMatrix_N;
    m_boards.resize(m_device.g_iMatrix_M, m_device.g_iMatrix_N);
    m_link.setSerialSettings(serialSettingsFrom(stored, commandLinePort));
    m_link.setCommandLinePort(commandLinePort);
    QObject::connect(
        &m_link, &DeviceLink::lastPortNameChanged, this,
        [&stored](const QString &name) { setBufferText(stored.g_wcsCOMPort_Last, name); });
}

void DeviceSession::useCommandLineNetwork(const NetworkConnectionSettings &settings)
{
    // The lambda holds its own copy of the settings, so the caller's need not live on.
    m_link.setNetworkSettingsProvider([settings] { return std::optional(settings); });
    m_link.setTransportMode(TransportMode::Net);
}

void DeviceSession::setTargets(DispatchTargets targets)
{
    // Replaces whatever link the caller filled in. The flow keeps a separate pointer to the
    // extender, so an owner must be exchanged through this method for both to follow.
    targets.link = &m_link;
    m_dispatch.setTargets(targets);
    m_flow.setExtender(targets.extender);
}

void DeviceSession::start()
{
    m_flow.start();
}

void DeviceSession::clearConnection()
{
    m_refusalTold = false;
    // If this stayed set, the first frame of the next connection would make frameHandled() report
    // the device present before it had answered anew.
    m_device.setDeviceAnswered(false);
    m_device.deviceSceneCount = 0;
    setPresent(false);
}

ConnectResult DeviceSession::resultOf(bool connected, const LinkMessage &message)
{
    ConnectResult result;
    result.outcome = connected ? ConnectResult::Outcome::Connected : ConnectResult::Outcome::Failed;
    result.severity = message.severity;
    result.message = message.text;
    return result;
}

ConnectResult DeviceSession::connect(const ConnectSettings &settings)
{
    const bool uart = m_link.transportMode() == TransportMode::Uart;
    if (uart && settings.port) {
        // An empty port is turned away before clearConnection(), so a connection that is up keeps
        // its state.
        if (settings.port->isEmpty()) {
            m_refusalTold = false;
            return {ConnectResult::Outcome::Failed, Severity::Warning,
                    uiText("Hint_PleaseSelectPort")};
        }
        m_link.setChosenPortName(*settings.port);
    }
    // Must be read before connectOrToggle(), which may close the transport.
    const bool wasConnected = m_link.activeTransportConnected();
    clearConnection();
    LinkMessage message;
    const bool connected = m_link.connectOrToggle(&message);
    emit connectionReset();
    ConnectResult result = resultOf(connected, message);
    // A false return covers both a close and a failure. A transport that was up and went without a
    // message was closed by the toggle; with a message the outcome stays Failed.
    if (!connected && wasConnected && message.text.isEmpty())
        result.outcome = ConnectResult::Outcome::Disconnected;
    if (!connected)
        return result;
    // The probe goes out first; listing the ports again takes a while.
    startReads();
    if (uart)
        emit serialPortOpened();
    return result;
}

ConnectResult DeviceSession::reopenSerial(const SerialLineSettings &settings, bool portChosen)
{
    clearConnection();
    m_link.closeSerial();
    m_link.setSerialSettings(settings);
    // Unlike in connect(), the check comes after the clearing and the close, so the new line
    // settings are kept even when no port is chosen.
    if (!portChosen)
        return {ConnectResult::Outcome::Failed, Severity::Warning, uiText("Hint_PleaseSelectPort")};
    LinkMessage message;
    const bool opened = m_link.reopenSerial(&message);
    const ConnectResult result = resultOf(opened, message);
    if (!opened)
        return result;
    emit serialPortOpened();
    // With NET active the port is only opened, as startReads() reads and counts on the active
    // transport.
    if (m_link.transportMode() == TransportMode::Uart)
        startReads();
    return result;
}

bool DeviceSession::releaseSerial()
{
    clearConnection();
    emit connectionReset();
    return m_link.closeSerial();
}

void DeviceSession::disconnect()
{
    m_link.disconnectAll();
    clearConnection();
    m_readsRunning = false;
}

void DeviceSession::startReads()
{
    m_readsMode = m_link.transportMode();
    // The baseline is taken before readAll() queues its probe, which would otherwise be missing
    // from the total.
    m_readsStart = m_link.pushCount(m_readsMode);
    m_readsRunning = true;
    m_flow.readAll();
    reportProgress();
}

int DeviceSession::readsTotal() const
{
    // The push count runs on across reads: 120 at the start and 150 now make a total of 30, which
    // grows as answers and timers queue further requests.
    return int(m_link.pushCount(m_readsMode) - m_readsStart);
}

int DeviceSession::readsDone() const
{
    // While the read runs, a total of 30 with 12 still queued gives 18 done. Afterwards the queue
    // is left out, so done equals the total.
    const int total = readsTotal();
    return m_readsRunning ? total - m_link.queuedCount(m_readsMode) : total;
}

void DeviceSession::reportProgress()
{
    // The link can be quiet while the 500 ms probe is still waiting to be sent; without the
    // probePending() test below the read would end too early.
    if (!m_readsRunning)
        return;
    // The read has ended when the link has settled and no probe is still to go out.
    if (m_link.transportMode() != m_readsMode ||
        (m_link.activeLinkQuiet() && !m_flow.probePending()))
        m_readsRunning = false;
    // Comes after the flag is cleared, so that the last report has done equal to total.
    emit connectProgress(readsDone(), readsTotal());
}

// Runs directly on whichever thread tried to send. The thread test stands first because
// m_refusalTold is a plain bool that belongs to the session's thread.
void DeviceSession::sendRefused()
{
    // A request of the program itself (a timer, the switching loop) says nothing; a click does,
    // once until the user connects again.
    if (QThread::currentThread() != thread() || !clickGuardInstance().isSet() || m_refusalTold)
        return;
    m_refusalTold = true;
    emit messageRaised(Severity::Warning, uiText("String_AppName"),
                       uiText("NAMESPACE_MATRIX::Hint_DeviceNotConnected"));
}
