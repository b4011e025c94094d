/*
 * Runs the control server as a child process, speaks the router protocol to it over a blocking
 * socket, and reads or changes routes through the simulator's console. The server has to be
 * started first, because its ports are known only from what it prints on standard error. Bytes
 * from the socket collect in one buffer, from which blocks ended by a blank line are cut one at a
 * time. Waiting for a header, reading the dump and fetching an answer all draw on that buffer, so
 * a block one of them skips is gone for the others.
 */
#include "server/router_client.h"

#include "common/devsim_process.h"
#include "ctl/ctl_process.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <csignal>

bool RouterClient::connectTo(quint16 port, int timeoutMs)
{
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    return m_socket.waitForConnected(timeoutMs);
}

void RouterClient::send(const QByteArray &text)
{
    m_socket.write(text);
    m_socket.flush();
}

bool RouterClient::takeBlock(ServerBlock *block)
{
    // An unfinished block stays in the buffer until its blank line arrives. "ACK\n\n" gives the
    // header ACK and no lines.
    const qsizetype end = m_buffer.indexOf("\n\n");
    if (end < 0)
        return false;
    const QByteArray text = m_buffer.left(end);
    m_buffer.remove(0, end + 2);
    QList<QByteArray> lines = text.split('\n');
    block->header = lines.takeFirst();
    block->lines = lines;
    return true;
}

std::optional<ServerBlock> RouterClient::next(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Bytes are read and parsed before the time and the connection are checked, so a block that
    // arrived just before a close is still returned.
    for (;;) {
        const QByteArray bytes = m_socket.readAll();
        m_raw += bytes;
        m_buffer += bytes;
        ServerBlock block;
        if (takeBlock(&block))
            return block;
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0 || m_socket.state() != QAbstractSocket::ConnectedState)
            return std::nullopt;
        m_socket.waitForReadyRead(qMin(left, 100));
    }
}

std::optional<ServerBlock> RouterClient::waitFor(const QByteArray &header, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        // Skipped blocks use up the same time limit, since each call gets only what remains of it.
        std::optional<ServerBlock> block = next(timeoutMs - int(clock.elapsed()));
        if (!block)
            return std::nullopt;
        if (block->header == header)
            return block;
    }
    return std::nullopt;
}

QList<ServerBlock> RouterClient::dump(int timeoutMs)
{
    QList<ServerBlock> blocks;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        std::optional<ServerBlock> block = next(timeoutMs - int(clock.elapsed()));
        if (!block)
            break;
        blocks.append(*block);
        // The closing block is part of the list. After a timeout the list holds the blocks read so
        // far.
        if (block->header == "END PRELUDE:")
            break;
    }
    return blocks;
}

bool RouterClient::waitForClose(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (m_socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < timeoutMs) {
        // The wait is what lets the socket notice the close. Bytes read here are dropped and do
        // not reach raw().
        m_socket.waitForReadyRead(100);
        m_socket.readAll();
    }
    return m_socket.state() != QAbstractSocket::ConnectedState;
}

QMap<int, QByteArray> items(const ServerBlock &block)
{
    QMap<int, QByteArray> map;
    for (const QByteArray &line : block.lines) {
        // Only the first space separates, so "1 Stage left" maps 1 to "Stage left". A port listed
        // twice keeps its last value.
        const qsizetype space = line.indexOf(' ');
        map.insert(line.left(space).toInt(), line.mid(space + 1));
    }
    return map;
}

ServeProcess::~ServeProcess()
{
    // Reached with a live process when a test fails before stop().
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool ServeProcess::start(CtlProgram &ctl, const QString &port, const QStringList &extra)
{
    ctl.start(m_process,
              QStringList{"--port", port, "serve", "--router-port", "0", "--http", "0"} + extra);
    const QRegularExpression listening(QStringLiteral("router panels on [^ ]+:(\\d+)"));
    const QRegularExpression http(QStringLiteral("the HTTP API on http://[^ ]+:(\\d+)/"));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(100);
        // The two lines may come in separate reads, so the patterns search all the text gathered
        // so far. A server that exits early ends the loop.
        m_err += m_process.readAllStandardError();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(m_err));
        const QRegularExpressionMatch httpMatch = http.match(QString::fromUtf8(m_err));
        if (match.hasMatch() && httpMatch.hasMatch()) {
            m_routerPort = quint16(match.captured(1).toUInt());
            m_httpPort = quint16(httpMatch.captured(1).toUInt());
            return true;
        }
    }
    return false;
}

bool ServeProcess::stop()
{
    ::kill(pid_t(m_process.processId()), SIGTERM);
    const bool ended = m_process.waitForFinished(10000);
    m_err += m_process.readAllStandardError();
    // A process killed by the signal itself counts as a crash exit, so true means the server
    // handled SIGTERM.
    return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

// The pointer refers into the caller's list and is valid only while that list lives unchanged.
const ServerBlock *findBlock(const QList<ServerBlock> &blocks, const QByteArray &header)
{
    for (const ServerBlock &block : blocks) {
        if (block.header == header)
            return &block;
    }
    return nullptr;
}

QByteArray answer(RouterClient &client)
{
    // The limit keeps a steady stream of updates from holding the test. The two failure texts tell
    // a silent or closed connection from one that sent only other blocks.
    for (int i = 0; i < 20; ++i) {
        const std::optional<ServerBlock> block = client.next();
        if (!block)
            return "nothing";
        if (block->header == "ACK" || block->header == "NAK")
            return block->header;
    }
    return "no answer";
}

QList<int> simulatorRoutes(DevsimProcess &sim)
{
    QProcess &process = sim.process();
    // Old output is thrown away first, so that an earlier routes line is not taken for the answer.
    process.readAllStandardOutput();
    process.write("routes\n");
    process.waitForBytesWritten(5000);
    for (int i = 0; i < 50; ++i) {
        process.waitForReadyRead(100);
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (!line.startsWith("routes"))
                continue;
            QList<int> routes;
            // The console counts from 1: "routes 3 1" gives {2, 0}, the inputs of outputs 0 and 1.
            for (const QByteArray &word : line.split(' ').mid(1))
                routes.append(word.toInt() - 1);
            return routes;
        }
    }
    return {};
}

// The command is written as given, so the caller supplies the newline.
void frontPanel(DevsimProcess &sim, const QByteArray &command)
{
    sim.process().write(command);
    sim.process().waitForBytesWritten(5000);
}
