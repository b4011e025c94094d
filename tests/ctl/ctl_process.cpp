// The qelvo-ctl child-process fixture.
#include "ctl/ctl_process.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

// Runs a private copy of qelvo-ctl and judges the outcome. CtlProgram copies the program and
// accounts.ini into a temporary folder, and environment() points home, data and configuration
// there. Callers check isValid() first; run() then starts the copy through start(), feeds it
// input, waits and collects both output streams in a CtlResult. The checks that take arguments
// make a CtlProgram of their own and end in the check on a CtlResult.
QJsonObject CtlResult::json() const
{
    return QJsonDocument::fromJson(out).object();
}

// The first mismatch decides the text, and standard error is appended to it. A killed run carries
// exit code -1 and so fails at the first test.
QString usageRefusalFault(const CtlResult &result, const QString &message)
{
    QString fault;
    if (result.exitCode != 2)
        fault = QStringLiteral("exit code %1, not 2").arg(result.exitCode);
    else if (!result.err.contains(message.toUtf8()))
        fault = QStringLiteral("no \"%1\" on standard error").arg(message);
    else if (!result.err.contains("usage: qelvo-ctl"))
        fault = QStringLiteral("no usage line on standard error");
    else if (!result.out.isEmpty())
        fault = QStringLiteral("standard output is not empty");
    return fault.isEmpty()
               ? fault
               : fault + QStringLiteral("; standard error: ") + QString::fromUtf8(result.err);
}

QString usageRefusalFault(const QStringList &arguments, const QString &message)
{
    CtlProgram ctl;
    if (!ctl.isValid())
        return QStringLiteral("qelvo-ctl could not be copied");
    return usageRefusalFault(ctl.run(arguments, 10000), message);
}

QString jsonUsageRefusalFault(const QStringList &arguments, const QString &message)
{
    CtlProgram ctl;
    if (!ctl.isValid())
        return QStringLiteral("qelvo-ctl could not be copied");
    CtlResult result = ctl.run(QStringList{QStringLiteral("--json")} + arguments, 10000);
    // Output that is no JSON object parses to an empty one, so the missing "error" covers that
    // case too.
    const QJsonValue error = result.json().value(QStringLiteral("error"));
    if (!error.isString() || error.toString().isEmpty())
        return QStringLiteral("no JSON document with \"error\" on standard output: ") +
               QString::fromUtf8(result.out);
    // The shared check demands empty standard output, so the document just verified is dropped
    // first.
    result.out.clear();
    return usageRefusalFault(result, message);
}

CtlProgram::CtlProgram()
{
    const QString binDir = qEnvironmentVariable("QELVO_BIN_DIR");
    const QString programDir = m_dir.filePath(QStringLiteral("program"));
    QDir().mkpath(programDir);
    QDir().mkpath(m_dir.filePath(QStringLiteral("data")));
    m_program = programDir + QStringLiteral("/qelvo-ctl");
    // QFile::copy keeps the permissions, so the copy stays executable. It fails when the target
    // folder is missing, which also covers the unchecked mkpath calls.
    m_valid = m_dir.isValid() && QFile::copy(binDir + QStringLiteral("/qelvo-ctl"), m_program) &&
              QFile::copy(binDir + QStringLiteral("/accounts.ini"),
                          programDir + QStringLiteral("/accounts.ini"));
}

QProcessEnvironment CtlProgram::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    return env;
}

CtlResult CtlProgram::run(const QStringList &arguments, int timeoutMs, const QByteArray &input)
{
    QProcess process;
    start(process, arguments);
    CtlResult result;
    if (!input.isEmpty())
        process.write(input);
    // Gives the child end-of-file after the input; a program reading to the end would otherwise
    // wait until the timeout.
    process.closeWriteChannel();
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(2000);
    }
    // A child ended by a signal, the kill above included, has no exit code of its own and gives
    // -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

void CtlProgram::start(QProcess &process, const QStringList &arguments)
{
    process.setProcessEnvironment(environment());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(m_program, arguments);
    process.waitForStarted(5000);
}

QString CtlProgram::dataConfigPath() const
{
    return m_dir.filePath(QStringLiteral("data/ostrelkit/config.ini"));
}

QString CtlProgram::programConfigPath() const
{
    return m_dir.filePath(QStringLiteral("program/config.ini"));
}

// The position in the list follows the array, not the "output" member; a null or absent input
// becomes -1.
QList<int> routesOf(const QJsonObject &status)
{
    QList<int> routes;
    for (const QJsonValue &route : status.value("routes").toArray())
        routes.append(route.toObject().value("input").toInt(-1));
    return routes;
}
