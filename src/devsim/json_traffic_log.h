// The JSON-lines record of everything the simulated devices receive and send.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

namespace Devsim {

class JsonTrafficLog
{
public:
    enum class Direction { Received, Sent };

    // An empty path keeps the log closed; every write is then a no-op.
    bool open(const QString &path, QString *errorText);
    bool isOpen() const { return m_file.isOpen(); }

    // One line {"t_ms", "wall_ms", "dir", "transport", "hex"} with "text" for command lines and
    // "note" for what the device made of the message (a bad checksum, a dropped request, injected
    // faults).
    void write(Direction direction, const QString &transport, const QByteArray &bytes, bool isLine,
               const QString &note = {});

    static QString hex(const QByteArray &bytes);

private:
    QFile m_file;
    QElapsedTimer m_clock;
};

} // namespace Devsim
