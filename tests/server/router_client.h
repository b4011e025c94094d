// Test fixtures of the control server: a router-protocol client that reads the server's blocks
// with a parser of its own, and qelvo-ctl serve running against the simulator.
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QTcpSocket>
#include <optional>

class CtlProgram;
class DevsimProcess;

struct ServerBlock
{
    QByteArray header;
    QList<QByteArray> lines;
};

class RouterClient
{
public:
    bool connectTo(quint16 port, int timeoutMs = 5000);
    void send(const QByteArray &text);
    // Waits for the next block with this header, skipping the others; nothing on a timeout or a
    // closed connection.
    std::optional<ServerBlock> waitFor(const QByteArray &header, int timeoutMs = 8000);
    // The next block, whatever it is.
    std::optional<ServerBlock> next(int timeoutMs = 8000);
    // Reads the dump up to END PRELUDE and returns its blocks.
    QList<ServerBlock> dump(int timeoutMs = 8000);
    // True when the connection closes within the time.
    bool waitForClose(int timeoutMs = 5000);
    // Every byte the server sent, to check its framing.
    const QByteArray &raw() const { return m_raw; }
    QTcpSocket &socket() { return m_socket; }

private:
    bool takeBlock(ServerBlock *block);

    QTcpSocket m_socket;
    QByteArray m_buffer;
    QByteArray m_raw;
};

// The lines of a block as "port value" pairs: port -> value.
QMap<int, QByteArray> items(const ServerBlock &block);

// qelvo-ctl serve on the simulator's pseudo-terminal, on a router port and an HTTP port the
// system picks.
class ServeProcess
{
public:
    ~ServeProcess();
    bool start(CtlProgram &ctl, const QString &port, const QStringList &extra = {});
    quint16 routerPort() const { return m_routerPort; }
    quint16 httpPort() const { return m_httpPort; }
    QProcess &process() { return m_process; }
    QByteArray standardError() const { return m_err; }
    // SIGTERM; true when it ended in order with exit code 0.
    bool stop();

private:
    QProcess m_process;
    QByteArray m_err;
    quint16 m_routerPort = 0;
    quint16 m_httpPort = 0;
};

// The headers of the blocks the tests look for.
inline const QByteArray Routing = "VIDEO OUTPUT ROUTING:";
inline const QByteArray Locks = "VIDEO OUTPUT LOCKS:";
inline const QByteArray OutputLabels = "OUTPUT LABELS:";
inline const QByteArray InputLabels = "INPUT LABELS:";
inline const QByteArray Device = "VIDEOHUB DEVICE:";

// The first block of the list with that header; null when there is none.
const ServerBlock *findBlock(const QList<ServerBlock> &blocks, const QByteArray &header);
// The answer to a block, ACK or NAK, skipping status updates that may come first.
QByteArray answer(RouterClient &client);
// The simulator's routes as its front panel prints them, 0-based; empty when it printed none.
QList<int> simulatorRoutes(DevsimProcess &sim);
// A command on the simulator's front panel, written before the test goes on.
void frontPanel(DevsimProcess &sim, const QByteArray &command);
