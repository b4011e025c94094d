// The simulator the qelvo-ctl tests talk to: qelvo-devsim on a pseudo-terminal in the program's
// folder, with its JSON log beside it.
#pragma once

#include "common/devsim_process.h"
#include "ctl_process.h"

#include <QFile>
#include <QString>
#include <QStringList>

struct Sim
{
    DevsimProcess process;
    QString port;
    QString log;
};

inline bool startSim(Sim &sim, CtlProgram &ctl, const QStringList &extra = {})
{
    sim.port = ctl.filePath(QStringLiteral("tty"));
    sim.log = ctl.filePath(QStringLiteral("devsim.jsonl"));
    QFile::remove(sim.log);
    return sim.process.start(QStringList{QStringLiteral("--pty"), sim.port,
                                         QStringLiteral("--no-search"), QStringLiteral("--log"),
                                         sim.log} +
                             extra);
}

// A command line written as one string, split at blanks.
inline QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
