// Child-process fixture for qelvo-devsim.
#include "common/devsim_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
#include <QTcpServer>
#include <QUdpSocket>

// Runs qelvo-devsim as a child process and learns where it listens from the first line it prints.
// start() ends an earlier child, launches the binary and keeps that line in m_summary. The port
// and pty getters do not ask the process; they match patterns in the stored text, so they give 0
// or an empty string until start() has succeeded. stop(), which the destructor also calls, asks
// for a normal end first and notes the outcome in m_cleanExit.
DevsimProcess::~DevsimProcess()
{
    stop();
}

QString DevsimProcess::binaryPath()
{
    const QString dir = qEnvironmentVariable("QELVO_BIN_DIR");
    const QString base = dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
    return QDir(base).filePath(QStringLiteral("qelvo-devsim"));
}

bool DevsimProcess::start(const QStringList &args, int timeoutMs)
{
    // This has to come before the resets below, because stop() may itself set m_cleanExit for the
    // previous child.
    stop();
    m_summary.clear();
    m_error.clear();
    m_cleanExit = false;
    m_process.setProgram(binaryPath());
    m_process.setArguments(args);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(binaryPath(), m_process.errorString());
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine()) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired() ||
            !m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            // The line may have arrived just as the child ended or the time ran out, so the buffer
            // is checked once more before this counts as a failure.
            if (m_process.canReadLine())
                break;
            m_error = QStringLiteral("qelvo-devsim gave no summary line: %1")
                          .arg(QString::fromLocal8Bit(m_process.readAllStandardError()).trimmed());
            stop();
            return false;
        }
    }
    m_summary = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    return true;
}

void DevsimProcess::stop()
{
    // For a child that has already ended, m_cleanExit keeps its value; a clean result is recorded
    // only when the child was still running at this call.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
        m_cleanExit = false;
        return;
    }
    // A child that dies from the signal counts as crashed, so true means that it handled SIGTERM
    // and returned 0.
    m_cleanExit = m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

quint16 DevsimProcess::portAfter(const QString &kind) const
{
    const QRegularExpression pattern(kind + QStringLiteral(" [^ ,;]*:(\\d+)"));
    const QRegularExpressionMatch match = pattern.match(m_summary);
    return match.hasMatch() ? static_cast<quint16>(match.captured(1).toUInt()) : 0;
}

quint16 DevsimProcess::tcpServerPort() const
{
    return portAfter(QStringLiteral("tcp-server"));
}
quint16 DevsimProcess::udpPort() const
{
    return portAfter(QStringLiteral("udp"));
}
quint16 DevsimProcess::searchPort() const
{
    return portAfter(QStringLiteral("search on"));
}

QString DevsimProcess::ptySlave() const
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("\\(-> ([^)]+)\\)")).match(m_summary);
    return match.hasMatch() ? match.captured(1) : QString();
}

quint16 pickFreeLoopbackPort(QAbstractSocket::SocketType type)
{
    if (type == QAbstractSocket::UdpSocket) {
        QUdpSocket socket;
        // Binding to port 0 lets the system choose; the number is read before the socket closes on
        // return.
        return socket.bind(QHostAddress::LocalHost, 0) ? socket.localPort() : 0;
    }
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}
