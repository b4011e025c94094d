// Test fixture that runs a copy of qelvo-ctl from a folder of its own, so that config.ini beside
// it and in its data folder stay inside the test's temporary folder.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct CtlResult
{
    int exitCode = -1;
    bool finished = false; // ended by itself in time
    QByteArray out;
    QByteArray err;

    // Standard output parsed as one JSON object (empty when it is not one).
    QJsonObject json() const;
};

// What is wrong with a run that qelvo-ctl should have refused as bad usage: exit code 2, the
// message and the usage line on standard error, nothing on standard output. Empty when it did.
QString usageRefusalFault(const CtlResult &result, const QString &message);
// The same for a run of a copy of the program of its own, for usage refused before any device is
// looked for.
QString usageRefusalFault(const QStringList &arguments, const QString &message);
// The same with --json in front of the arguments: standard output must then hold the JSON
// document with a non-empty "error" instead of nothing.
QString jsonUsageRefusalFault(const QStringList &arguments, const QString &message);

// The input of every output in a status document or snapshot, in output order (-1: unknown).
QList<int> routesOf(const QJsonObject &status);

class CtlProgram
{
public:
    CtlProgram();
    bool isValid() const { return m_valid; }

    // Runs qelvo-ctl with the arguments to its end (at most timeoutMs).
    CtlResult run(const QStringList &arguments, int timeoutMs = 60000,
                  const QByteArray &input = {});
    // Starts it and leaves it running (watch); the caller reads and ends it.
    void start(QProcess &process, const QStringList &arguments);

    QString dataConfigPath() const;
    QString programConfigPath() const;
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QProcessEnvironment environment() const;

    QTemporaryDir m_dir;
    QString m_program;
    bool m_valid = false;
};
