#include "device/device_session.h"

#include "base/settings.h"
#include "link/network_transport.h"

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

DeviceSession::DeviceSession(QObject *parent)
    : QObject(parent), m_boards(m_device, m_link), m_timers([this](int id) { m_flow.onTimer(id); }),
      m_flow(m_device, m_link, m_timers, &m_link), m_dispatch(m_device, m_boards, m_link, &m_flow)
{
    m_boards.resize(m_device.g_iMatrix_M, m_device.g_iMatrix_N);
    setTargets({});
    // Frames and link states arrive on the link's threads; the dispatch runs on this one.
    m_outputs = m_device.g_iMatrix_M;
    m_inputs = m_device.g_iMatrix_N;
    connect(&m_link, &DeviceLink::frameReceived, this, &DeviceSession::frameHandled);
    connect(&m_link, &DeviceLink::linkStateChanged, this, [this](int, bool connected) {
        if (!connected)
            setPresent(false);
    });
    connect(&m_link, &DeviceLink::readRequestNeeded, this,
            [this](int requestId) { m_flow.readRequest(requestId); });
}

DeviceSession::~DeviceSession()
{
    m_link.disconnectAll();
}

void DeviceSession::frameHandled(const QByteArray &frame)
{
    m_dispatch.dispatchFrame(frame);
    if (m_device.g_iMatrix_M != m_outputs || m_device.g_iMatrix_N != m_inputs) {
        m_outputs = m_device.g_iMatrix_M;
        m_inputs = m_device.g_iMatrix_N;
        emit matrixSizeChanged(m_outputs, m_inputs);
    }
    if (m_device.deviceAnswered())
        setPresent(true);
    emit frameDispatched(frame);
}

void DeviceSession::setPresent(bool present)
{
    if (present == m_present)
        return;
    m_present = present;
    emit connectionChanged(present);
}

void DeviceSession::configure(Settings &stored, const QString &commandLinePort)
{
    m_device.setMatrixSize(stored.g_iMatrix_M, stored.g_iMatrix_N);
    m_outputs = m_device.g_iMatrix_M;
    m_inputs = m_device.g_iMatrix_N;
    m_boards.resize(m_device.g_iMatrix_M, m_device.g_iMatrix_N);
    m_link.setSerialSettings(serialSettingsFrom(stored, commandLinePort));
    m_link.setCommandLinePort(commandLinePort);
    connect(&m_link, &DeviceLink::lastPortNameChanged, this,
            [&stored](const QString &name) { setBufferText(stored.g_wcsCOMPort_Last, name); });
}

void DeviceSession::useCommandLineNetwork(const NetworkConnectionSettings &settings)
{
    m_link.setNetworkSettingsProvider([settings] { return std::optional(settings); });
    m_link.setTransportMode(TransportMode::Net);
}

void DeviceSession::setTargets(DispatchTargets targets)
{
    targets.link = &m_link;
    m_dispatch.setTargets(targets);
    m_flow.setExtender(targets.extender);
}

void DeviceSession::start()
{
    m_flow.start();
}
