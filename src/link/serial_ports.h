// Serial line settings: the fixed index tables the settings store, the record a serial open is
// made from, and the port listing that fills the port choice.
#pragma once

#include <QList>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace SerialLine {

inline constexpr int DefaultBaudIndex = 7; // 57600, restored at every start
inline constexpr int DefaultDataBitsIndex = 4;
inline constexpr int DefaultParityIndex = 0;
inline constexpr int DefaultStopBitsIndex = 0;

inline constexpr std::array<qint32, 9> BaudRates{2400,  4800,  9600,  14400, 19200,
                                                 38400, 56000, 57600, 115200};
inline constexpr std::array<int, 5> DataBits{4, 5, 6, 7, 8};
inline constexpr int ParityCount = 5;   // none, odd, even, mark, space
inline constexpr int StopBitsCount = 3; // one, one and a half, two

// Values for QSerialPort, or nothing where the index is out of range or the value has no
// QSerialPort equivalent (4 data bits).
std::optional<qint32> baudRate(int index);
std::optional<QSerialPort::DataBits> dataBits(int index);
std::optional<QSerialPort::Parity> parity(int index);
std::optional<QSerialPort::StopBits> stopBits(int index);

} // namespace SerialLine

// What a serial open is made from. The baud index is not persisted: callers start it at its
// default every run, while the other three indexes come from the settings file.
struct SerialLineSettings
{
    QString portName; // the chosen port; empty: the listing picks one
    int baudIndex = SerialLine::DefaultBaudIndex;
    int dataBitsIndex = SerialLine::DefaultDataBitsIndex;
    int parityIndex = SerialLine::DefaultParityIndex;
    int stopBitsIndex = SerialLine::DefaultStopBitsIndex;
    QString lastPortName; // persisted as g_wcsCOMPort_Last; set after every successful open
};

struct SerialPortListing
{
    QStringList names;      // the choices, in listing order
    int selectedIndex = -1; // the entry the choice shows, -1 for none
    QString chosenName;     // the port an open without a chosen name takes; empty when none
    bool detected = false;  // false: names is the fallback list and the text is "not detected!"
};

// The listing rule on names already found: the last port when it is among them, else the last
// one listed; with none found the fallback list and no chosen name.
SerialPortListing buildSerialPortListing(const QStringList &found, const QString &lastPortName);

// The ports of the system, then the port named on the command line (always, since the user named
// it) and the last port (when its device still exists): pseudo-terminals are never listed by
// the system.
QStringList findSerialPorts(const QString &commandLinePort, const QString &lastPortName);

// The names offered when no port is found: COM1 to COM10 on Windows, the usual USB serial
// device names elsewhere.
QStringList fallbackSerialPortNames();

// A port named on the command line (--port) that can be a serial port: a bare name (COM3) or a
// path to an existing device node. False, with a message naming the problem, for a missing path,
// a directory or a regular file.
bool checkCommandLinePort(const QString &name, QString *errorText);
