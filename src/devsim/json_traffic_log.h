// The JSON-lines record of everything the simulated devices receive and send.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QString>

namespace Devsim {

class JsonTrafficLog
{
public:
    enum class Direction { Received, Sent };

    // An empty path keeps the log closed; every write is then a no-op.
    bool open(const QString &path, QString *errorText);
    bool isOpen() const { return m_file.isOpen(); }

    // One line {"t_ms", "wall_ms", "dir", "transport", "hex"} with "text" for command lines,
    // "note" for what the device made of the message (a bad checksum, a dropped request, injected
    // faults) and "run" for the run the transport was last told it serves.
    void write(Direction direction, const QString &transport, const QByteArray &bytes, bool isLine,
               const QString &note = {});

    // Names the tool run that uses the transport from now on (the log cannot tell one client
    // process from the next on a pseudo-terminal); an empty name ends the naming.
    void setRun(const QString &transport, const QString &run);

    static QString hex(const QByteArray &bytes);

private:
    QFile m_file;
    QHash<QString, QString> m_runs;
    QElapsedTimer m_clock;
};

} // namespace Devsim
