// Serial line tables and the port listing.
#include "link/serial_ports.h"

#include <QFileInfo>
#include <QSerialPortInfo>

namespace SerialLine {

// Turns the numeric indexes of serial line settings into QSerialPort values, and gathers, lists
// and checks port names. The index functions return nothing for an index without a value, which
// callers must handle. findSerialPorts() collects names from the system, the command line and the
// last used port; buildSerialPortListing() takes such a list and picks the selected entry, or
// falls back to fixed names when it is empty.
std::optional<qint32> baudRate(int index)
{
    if (index < 0 || index >= int(BaudRates.size()))
        return std::nullopt;
    return BaudRates[size_t(index)];
}

// The index is the number of bits less 4, so 4 gives Data8.
std::optional<QSerialPort::DataBits> dataBits(int index)
{
    switch (index) {
    case 1:
        return QSerialPort::Data5;
    case 2:
        return QSerialPort::Data6;
    case 3:
        return QSerialPort::Data7;
    case 4:
        return QSerialPort::Data8;
    default:
        return std::nullopt; // index 0 (4 bits) has no QSerialPort value
    }
}

std::optional<QSerialPort::Parity> parity(int index)
{
    switch (index) {
    case 0:
        return QSerialPort::NoParity;
    case 1:
        return QSerialPort::OddParity;
    case 2:
        return QSerialPort::EvenParity;
    case 3:
        return QSerialPort::MarkParity;
    case 4:
        return QSerialPort::SpaceParity;
    default:
        return std::nullopt;
    }
}

std::optional<QSerialPort::StopBits> stopBits(int index)
{
    // The index is not the number of stop bits: 1 means one and a half, 2 means two.
    switch (index) {
    case 0:
        return QSerialPort::OneStop;
    case 1:
        return QSerialPort::OneAndHalfStop;
    case 2:
        return QSerialPort::TwoStop;
    default:
        return std::nullopt;
    }
}

} // namespace SerialLine

SerialPortListing buildSerialPortListing(const QStringList &found, const QString &lastPortName)
{
    SerialPortListing listing;
    // With nothing found, the fallback names are offered and the other fields keep their defaults,
    // so no port counts as chosen.
    if (found.isEmpty()) {
        listing.names = fallbackSerialPortNames();
        return listing;
    }
    listing.names = found;
    listing.detected = true;
    const int last = lastPortName.isEmpty() ? -1 : int(found.indexOf(lastPortName));
    // The last used port wins, otherwise the last entry: for COM1, COM3, COM7 a last port of COM3
    // selects index 1, an unknown one index 2.
    listing.selectedIndex = last >= 0 ? last : int(found.size()) - 1;
    listing.chosenName = found.at(listing.selectedIndex);
    return listing;
}

namespace {

QString systemPortName(const QSerialPortInfo &info)
{
#ifdef Q_OS_WIN
    return info.portName();
#else
    // The full path, such as /dev/ttyUSB0, in the same form as the fallback names.
    return info.systemLocation();
#endif
}

bool portDeviceExists(const QString &name)
{
#ifdef Q_OS_WIN
    return !QSerialPortInfo(name).isNull();
#else
    return QFileInfo::exists(name.contains(QLatin1Char('/')) ? name
                                                             : QStringLiteral("/dev/") + name);
#endif
}

} // namespace

QStringList findSerialPorts(const QString &commandLinePort, const QString &lastPortName)
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names.append(systemPortName(info));
    // The command line's port is added without asking whether it exists, while the last used port
    // below must still be present. Duplicates are found by exact text.
    if (!commandLinePort.isEmpty() && !names.contains(commandLinePort))
        names.append(commandLinePort);
    if (!lastPortName.isEmpty() && !names.contains(lastPortName) && portDeviceExists(lastPortName))
        names.append(lastPortName);
    return names;
}

QStringList fallbackSerialPortNames()
{
    QStringList names;
    // Gives COM1 to COM10 on Windows and, counting from zero, ttyUSB0 to ttyUSB9 elsewhere.
    for (int i = 1; i <= 10; ++i) {
#ifdef Q_OS_WIN
        names.append(QStringLiteral("COM%1").arg(i));
#else
        names.append(QStringLiteral("/dev/ttyUSB%1").arg(i - 1));
#endif
    }
    return names;
}

bool checkCommandLinePort(const QString &name, QString *errorText)
{
    // Returns false so that each check can report and leave in one statement.
    const auto fail = [&](const QString &why) {
        if (errorText)
            *errorText = QStringLiteral("--port %1: %2").arg(name, why);
        return false;
    };
    if (name.trimmed().isEmpty())
        return fail(QStringLiteral("no port named"));
    // A name without a folder is the system's own port name (COM3, ttyUSB0).
    if (!name.contains(u'/'))
        return true;
    const QFileInfo info(name);
    // Comes first because isDir() and isFile() are both false for a missing path, which would then
    // pass. A device node is neither folder nor regular file and reaches the end.
    if (!info.exists())
        return fail(QStringLiteral("no such device"));
    if (info.isDir())
        return fail(QStringLiteral("is a folder, not a serial port"));
    if (info.isFile())
        return fail(QStringLiteral("is a regular file, not a serial port"));
    return true;
}
