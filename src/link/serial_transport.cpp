// The serial transport on QSerialPort.
#include "link/serial_transport.h"

#include "base/platform.h"
#include "base/text_tables.h"

namespace {

constexpr qint64 ReceiveChunk = 10240;

} // namespace

SerialTransport::SerialTransport(const SerialLineSettings &settings, QObject *parent)
    : Transport(parent), m_port(this), m_settings(settings)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialTransport::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialTransport::onErrorOccurred);
}

SerialTransport::~SerialTransport()
{
    close();
}

QString SerialTransport::openFailureText(const QString &portName,
                                         QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::PermissionError)
        return QStringLiteral("%1 %2").arg(portName, uiText("Hint_NoCommPort"));
    QString text = QStringLiteral("%1 %2").arg(portName, uiText("Hint_COM_AccessDenied"));
    const QString hint = Platform::serialAccessHint(portName);
    if (!hint.isEmpty())
        text += u' ' + hint;
    return text;
}

bool SerialTransport::open(QString *errorText)
{
    if (m_port.isOpen())
        return true;
    m_port.setPortName(m_settings.portName);
    if (m_settings.portName.isEmpty() || !m_port.open(QIODevice::ReadWrite)) {
        if (errorText)
            *errorText = openFailureText(m_settings.portName, m_port.error());
        m_port.clearError();
        return false;
    }
    m_fullyConfigured = configure();
    m_port.clear(QSerialPort::AllDirections);
    return true;
}

// Each setting is applied in the table order; the first one the driver refuses ends the
// configuration, as the port is still usable with what it had.
bool SerialTransport::configure()
{
    const auto baud = SerialLine::baudRate(m_settings.baudIndex);
    if (!baud || !m_port.setBaudRate(*baud))
        return false;
    const auto bits = SerialLine::dataBits(m_settings.dataBitsIndex);
    if (!bits || !m_port.setDataBits(*bits))
        return false;
    const auto parity = SerialLine::parity(m_settings.parityIndex);
    if (!parity || !m_port.setParity(*parity))
        return false;
    const auto stop = SerialLine::stopBits(m_settings.stopBitsIndex);
    if (!stop || !m_port.setStopBits(*stop))
        return false;
    return true;
}

void SerialTransport::close()
{
    if (m_port.isOpen())
        m_port.close();
    m_port.clearError();
}

bool SerialTransport::isOpen() const
{
    return m_port.isOpen();
}

bool SerialTransport::write(const QByteArray &bytes)
{
    // A closed port skips the write; the writer still logs the line and waits its time.
    if (!m_port.isOpen())
        return false;
    if (m_port.write(bytes) != bytes.size())
        return false;
    m_port.flush();
    return true;
}

void SerialTransport::onReadyRead()
{
    while (m_port.isOpen() && m_port.bytesAvailable() > 0) {
        const QByteArray chunk = m_port.read(ReceiveChunk);
        if (chunk.isEmpty())
            break;
        emit bytesReceived(chunk);
    }
}

void SerialTransport::onErrorOccurred(QSerialPort::SerialPortError error)
{
    // These errors while open mean the device went away (USB adapter unplugged: resource
    // error; the far end of a pseudo-terminal closed: a read error on every poll). The port is
    // closed at once so the event loop does not spin on it, and the link is told.
    const bool gone = error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
                      error == QSerialPort::WriteError;
    if (!gone || !m_port.isOpen())
        return;
    m_port.close();
    m_port.clearError();
    emit lost(QString());
}
