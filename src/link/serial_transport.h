// The serial transport: one QSerialPort opened and configured from the line settings, living on
// the serial link's thread.
#pragma once

#include "link/serial_ports.h"
#include "link/transport.h"

#include <QSerialPort>

class SerialTransport final : public Transport
{
    Q_OBJECT
public:
    explicit SerialTransport(const SerialLineSettings &settings, QObject *parent = nullptr);
    ~SerialTransport() override;

    // Opens settings.portName exclusively and configures it; a configuration the port refuses
    // leaves the rest of the line settings at the driver's values but keeps the port open.
    bool open(QString *errorText) override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray &bytes) override;

    // False when a line setting was refused at the last open (tests and diagnostics).
    bool fullyConfigured() const { return m_fullyConfigured; }
    const QSerialPort &port() const { return m_port; }

    // The message for a port that could not be opened: "<port> not detected!" or
    // "<port> Access denied!", followed by how to get access when the user lacks it.
    static QString openFailureText(const QString &portName, QSerialPort::SerialPortError error);

private:
    bool configure();
    void onReadyRead();
    void onErrorOccurred(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    SerialLineSettings m_settings;
    bool m_fullyConfigured = false;
};
