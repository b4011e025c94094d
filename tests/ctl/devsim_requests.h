// The simulator the qelvo-ctl tests talk to: qelvo-devsim on a pseudo-terminal in the program's
// folder, and the requests it logged, with the time each one arrived.
#pragma once

#include "common/devsim_process.h"
#include "ctl/ctl_process.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

struct PtySim
{
    DevsimProcess process;
    QString port; // the pseudo-terminal qelvo-ctl opens
    QString log;  // one JSON line per message

    // Starts qelvo-devsim with these arguments besides its link and log.
    bool start(CtlProgram &ctl, const QStringList &extra = {});
};

struct LoggedRequest
{
    qint64 tMs = 0;
    uint8_t code = 0;
    QByteArray payload;
};

// Every control frame the simulator received, in order.
QList<LoggedRequest> loggedRequests(const QString &logPath);
// Those with one command code.
QList<LoggedRequest> loggedRequests(const QString &logPath, uint8_t code);
// The payloads of those with one command code, in order.
QList<QByteArray> requestPayloads(const QString &logPath, uint8_t code);
// How many requests of any kind (frames and extender lines) the simulator received.
int loggedRequestCount(const QString &logPath);

// "a b c" split at blanks.
QStringList words(const char *text);
// "7B 7B ..." or "00 60 06" as bytes.
QByteArray hexBytes(const char *text);
