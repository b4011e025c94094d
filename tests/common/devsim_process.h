// Test fixture that runs the built qelvo-devsim as a child process and tells where it listens.
#pragma once

#include <QAbstractSocket>
#include <QProcess>
#include <QString>
#include <QStringList>

class DevsimProcess
{
public:
    DevsimProcess() = default;
    DevsimProcess(const DevsimProcess &) = delete;
    DevsimProcess &operator=(const DevsimProcess &) = delete;
    ~DevsimProcess();

    // Starts qelvo-devsim with the arguments and waits for its summary line. False when it
    // could not start, exited, or printed nothing in time; errorText() then says why.
    bool start(const QStringList &args, int timeoutMs = 5000);
    // The summary line, e.g. "qelvo-devsim: matrix 16x16 on pty /tmp/x (-> /dev/pts/5),
    // tcp-server 127.0.0.1:40719; network module search on 0.0.0.0:1901".
    QString summary() const { return m_summary; }
    // Ends it with SIGTERM and waits; kills it if it does not end within 5 s.
    void stop();

    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    // After stop(): true when the process ended by itself with exit code 0.
    bool exitedCleanly() const { return m_cleanExit; }
    QString errorText() const { return m_error; }
    QProcess &process() { return m_process; }

    // Parsed from the summary line; 0 or empty when the transport is not in it.
    quint16 tcpServerPort() const;
    quint16 udpPort() const;
    quint16 searchPort() const;
    QString ptySlave() const; // the /dev/pts/N behind the first --pty link

    // $QELVO_BIN_DIR/qelvo-devsim, else qelvo-devsim beside the running test program.
    static QString binaryPath();

private:
    quint16 portAfter(const QString &kind) const;

    QProcess m_process;
    QString m_summary;
    QString m_error;
    bool m_cleanExit = false;
};

// A loopback port that was free a moment ago (bound and released), for programs that need a
// fixed port number. Prefer port 0 with the summary line where the program supports it.
quint16 pickFreeLoopbackPort(QAbstractSocket::SocketType type = QAbstractSocket::TcpSocket);
