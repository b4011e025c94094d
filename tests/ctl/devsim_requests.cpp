// The simulator helpers of the qelvo-ctl verb tests.
#include "ctl/devsim_requests.h"

#include "link/control_frame.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

// Starts the simulator with its pseudo-terminal and log in the program's folder, then reads that
// log back as the requests it received. received() keeps the log records marked "rx";
// loggedRequests() decodes those that are valid control frames, and the overloads and
// requestPayloads() narrow that list by command code. Nothing is cached: each call reads the log
// again from its start, so a later call also sees newer requests.
bool PtySim::start(CtlProgram &ctl, const QStringList &extra)
{
    port = ctl.filePath(QStringLiteral("tty"));
    log = ctl.filePath(QStringLiteral("devsim.jsonl"));
    QFile::remove(log);
    return process.start(QStringList{QStringLiteral("--pty"), port, QStringLiteral("--no-search"),
                                     QStringLiteral("--log"), log} +
                         extra);
}

namespace {

QList<QJsonObject> received(const QString &logPath)
{
    QList<QJsonObject> records;
    QFile file(logPath);
    // A log that cannot be opened gives an empty list, the same as a simulator that received
    // nothing.
    if (!file.open(QIODevice::ReadOnly))
        return records;
    while (!file.atEnd()) {
        // A line that is not a JSON object parses to an empty object, has no "dir" and is dropped.
        const QJsonObject record = QJsonDocument::fromJson(file.readLine()).object();
        if (record.value("dir").toString() == QLatin1String("rx"))
            records.append(record);
    }
    return records;
}

} // namespace

QList<LoggedRequest> loggedRequests(const QString &logPath)
{
    QList<LoggedRequest> requests;
    for (const QJsonObject &record : received(logPath)) {
        const QByteArray bytes = QByteArray::fromHex(record.value("hex").toString().toLatin1());
        // Extender lines are not control frames and are left out here, though loggedRequestCount()
        // includes them.
        if (!ControlFrame::isValid(bytes))
            continue;
        requests.append({record.value("t_ms").toInteger(), ControlFrame::command(bytes),
                         ControlFrame::payload(bytes).toByteArray()});
    }
    return requests;
}

QList<LoggedRequest> loggedRequests(const QString &logPath, uint8_t code)
{
    QList<LoggedRequest> requests;
    for (const LoggedRequest &request : loggedRequests(logPath)) {
        if (request.code == code)
            requests.append(request);
    }
    return requests;
}

QList<QByteArray> requestPayloads(const QString &logPath, uint8_t code)
{
    QList<QByteArray> payloads;
    for (const LoggedRequest &request : loggedRequests(logPath, code))
        payloads.append(request.payload);
    return payloads;
}

int loggedRequestCount(const QString &logPath)
{
    return int(received(logPath).size());
}

QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QByteArray hexBytes(const char *text)
{
    // "00 60 06" becomes "006006" and then the three bytes 00, 60 and 06.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
