// JSON-lines traffic log of the simulated devices.
#include "devsim/json_traffic_log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>

namespace Devsim {

// Starts the clock even when no path is given, then returns true with the file still closed, which
// is what write() tests. A given path is truncated, so an earlier log under that name is lost.
bool JsonTrafficLog::open(const QString &path, QString *errorText)
{
    m_clock.start();
    if (path.isEmpty())
        return true;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        *errorText = QStringLiteral("cannot write the log %1: %2").arg(path, m_file.errorString());
        return false;
    }
    return true;
}

QString JsonTrafficLog::hex(const QByteArray &bytes)
{
    // Two bytes 10 and 255 become "0A FF".
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

void JsonTrafficLog::write(Direction direction, const QString &transport, const QByteArray &bytes,
                           bool isLine, const QString &note)
{
    if (!m_file.isOpen())
        return;
    QJsonObject record;
    record.insert(QStringLiteral("t_ms"), static_cast<qint64>(m_clock.elapsed()));
    // Wall-clock time to the microsecond, to set beside times other programs (a browser) record.
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    // Counting in microseconds and dividing by 1000.0 keeps the fraction: 1500 microseconds are
    // stored as 1.5.
    record.insert(
        QStringLiteral("wall_ms"),
        double(std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count()) / 1000.0);
    record.insert(QStringLiteral("dir"),
                  direction == Direction::Received ? QStringLiteral("rx") : QStringLiteral("tx"));
    record.insert(QStringLiteral("transport"), transport);
    record.insert(QStringLiteral("hex"), hex(bytes));
    if (isLine) {
        // Only the copy loses its trailing CRs; the hex field still shows them. Latin-1 gives
        // every byte one character, so damaged lines can be logged too.
        QByteArray text = bytes;
        while (text.endsWith('\r'))
            text.chop(1);
        record.insert(QStringLiteral("text"), QString::fromLatin1(text));
    }
    if (!note.isEmpty())
        record.insert(QStringLiteral("note"), note);
    // A transport without a name yields an empty string here, and the field is left out.
    const QString run = m_runs.value(transport);
    if (!run.isEmpty())
        record.insert(QStringLiteral("run"), run);
    // Compact output has no line breaks, which keeps one record per line. The flush lets a reader
    // follow the log while the process runs.
    m_file.write(QJsonDocument(record).toJson(QJsonDocument::Compact));
    m_file.write("\n");
    m_file.flush();
}

void JsonTrafficLog::setRun(const QString &transport, const QString &run)
{
    if (run.isEmpty())
        m_runs.remove(transport);
    else
        m_runs.insert(transport, run);
}

} // namespace Devsim
