/*
 * Serves router panels over TCP and passes what they ask to the control service. A new connection
 * gets a full dump of the state; after that readFrom cuts its bytes into blocks and handle checks
 * each request, answers ACK or NAK and then carries it out. Changes come back as signals of the
 * service, whoever made them: names and routes are collected and sent together by a timer, while
 * locks go out at once because their text differs per client. The clients live in m_clients, keyed
 * by socket, and drop is where a connection ends while the server runs.
 */
#include "server/router_server.h"

#include "server/control_service.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>

using namespace RouterProtocol;

// One connected panel. The server owns it through a plain pointer in m_clients and deletes it in
// drop or in its own destructor.
struct RouterServer::Client
{
    QTcpSocket *socket = nullptr;
    BlockReader reader;
    QString id;             // the lock holder's name: "router client 3 (192.168.1.20)"
    bool mayChange = false; // may also force locks
    // Switches acknowledged but not yet finished by the service: raised before switchRoutes,
    // lowered in its callback, and held to MaxPendingSwitches.
    int pendingSwitches = 0;
    bool closing = false;
};

namespace {

QByteArray number(int value)
{
    return QByteArray::number(value);
}

// Ports count from 0 here, so 3 gives 0, 1, 2 and a count of 0 gives an empty list.
QList<int> allPorts(int count)
{
    QList<int> ports;
    ports.reserve(count);
    for (int port = 0; port < count; ++port)
        ports.append(port);
    return ports;
}

// Twelve hex digits, the same on every start on this machine.
QByteArray uniqueId()
{
    // SHA-1 gives 40 hex digits, of which the first 12 are kept. A changed host name changes the
    // result too.
    const QByteArray machine = QSysInfo::machineUniqueId() + QSysInfo::machineHostName().toUtf8();
    return QCryptographicHash::hash(machine, QCryptographicHash::Sha1).toHex().left(12).toUpper();
}

} // namespace

RouterServer::RouterServer(ControlService &service, const ServerOptions &options, QObject *parent)
    : QObject(parent), m_service(service), m_options(options)
{
    // With an interval of 0 the timer fires when control is back in the event loop, so changes
    // reported in one go are gathered into shared blocks instead of one block per port.
    m_flush.setSingleShot(true);
    m_flush.setInterval(0);
    connect(&m_flush, &QTimer::timeout, this, &RouterServer::flushUpdates);
    connect(&service, &ControlService::routeChanged, this, &RouterServer::onRouteChanged);
    connect(&service, &ControlService::nameChanged, this,
            [this](PortSide side, int port, const QString &) { onNameChanged(side, port); });
    connect(&service, &ControlService::lockChanged, this,
            [this](int output, const QString &) { onLockChanged(output); });
    connect(&service, &ControlService::connectionChanged, this,
            [this](bool present, int, int) { onConnectionChanged(present); });
}

RouterServer::~RouterServer()
{
    // The sockets are children of m_server and outlive this body. They are disconnected first so
    // that their closing does not call back into a server that is being destroyed.
    for (Client *client : std::as_const(m_clients)) {
        client->socket->disconnect(this);
        delete client;
    }
}

bool RouterServer::listen(QString *error)
{
    m_server = std::make_unique<QTcpServer>();
    // Pending connections beyond the bound are not accepted by the system either.
    m_server->setMaxPendingConnections(MaxClients);
    // So that panels connecting all at once are not held back by the system's accept queue.
    m_server->setListenBacklogSize(MaxClients);
    if (!m_server->listen(m_options.listenAddress, m_options.routerPort)) {
        *error = QStringLiteral("cannot listen for router panels on %1 port %2: %3")
                     .arg(m_options.listenAddress.toString())
                     .arg(m_options.routerPort)
                     .arg(m_server->errorString());
        return false;
    }
    connect(m_server.get(), &QTcpServer::newConnection, this, &RouterServer::accept);
    return true;
}

quint16 RouterServer::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

void RouterServer::accept()
{
    // One newConnection signal may stand for several waiting connections, so the queue is emptied
    // here.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (m_clients.size() >= MaxClients) {
            emit note(QStringLiteral("refused a router panel from %1: %2 are connected already")
                          .arg(socket->peerAddress().toString())
                          .arg(MaxClients));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto *client = new Client;
        client->socket = socket;
        // Decided once from the peer's address and kept as long as the connection lasts.
        client->mayChange = m_options.mayChange(socket->peerAddress());
        client->id = QStringLiteral("router client %1 (%2)")
                         .arg(m_nextClientNumber++)
                         .arg(socket->peerAddress().toString());
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_clients.insert(socket, client);
        // The handlers capture the socket and look the client up, so a signal that comes after the
        // client has left the table finds nothing and does nothing.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (Client *c = m_clients.value(socket))
                readFrom(c);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (Client *c = m_clients.value(socket))
                drop(c, {});
        });
        // The lock states in the dump depend on the reader, so it is built with this client's id.
        send(client, dump(client->id, true));
        emit clientCountChanged(clientCount());
    }
}

// Reads what has arrived and handles the finished blocks in order. The reader's status is acted on
// last, so valid blocks sent ahead of an overlong line are still carried out before the connection
// is closed.
void RouterServer::readFrom(Client *client)
{
    QList<RawBlock> blocks;
    const BlockReader::Status status = client->reader.feed(client->socket->readAll(), &blocks);
    for (const RawBlock &block : std::as_const(blocks)) {
        if (client->closing)
            return;
        handle(client, block);
    }
    if (status == BlockReader::Status::LineTooLong)
        drop(client, QStringLiteral("a line longer than %1 bytes").arg(MaxLineBytes));
    else if (status == BlockReader::Status::BlockTooLong)
        drop(client, QStringLiteral("a block of more than %1 lines").arg(MaxBlockLines));
}

// Answers one block. Queries are served to any client; changes need mayChange. A change is checked
// in full before the ACK and applied after it, so a block with one bad item is refused whole, and
// the ACK is written ahead of the updates that the change causes.
void RouterServer::handle(Client *client, const RawBlock &raw)
{
    const Request request = parseBlock(raw);
    using Kind = Request::Kind;
    switch (request.kind) {
    case Kind::Invalid:
        send(client, nak());
        return;
    case Kind::Ping:
        send(client, ack());
        return;
    case Kind::SendBlock:
        // Written in one piece, so no update can come between the ACK and the block it announces.
        send(client, ack() + blockFor(request.header, client->id));
        return;
    case Kind::Configuration:
        // Take mode is reported as false in the dump, so a request to turn it on is refused and
        // one to turn it off changes nothing.
        send(client, request.takeMode ? nak() : ack());
        return;
    default:
        break;
    }
    // Everything else changes something: beyond the loopback only allowed networks may.
    if (!client->mayChange) {
        send(client, nak());
        return;
    }

    if (request.kind == Kind::Routes) {
        QList<RoutePair> routes;
        for (const Request::Route &route : request.routes)
            routes.append({route.output, route.input});
        // The routes are checked as one list, under the same id and wall rule that switchRoutes
        // gets below.
        if (!m_service.checkRoutes(routes, client->id, WallRule::Refuse).succeeded()) {
            send(client, nak());
            return;
        }
        // Comes before the ACK, so a client over the limit is closed without its switch being
        // accepted.
        if (client->pendingSwitches >= MaxPendingSwitches) {
            drop(client, QStringLiteral("more than %1 switches waiting for the device")
                             .arg(MaxPendingSwitches));
            return;
        }
        send(client, ack());
        // Counted before the call, so the count is right even if the callback runs before
        // switchRoutes returns.
        ++client->pendingSwitches;
        // The switch may end after the client has left, so the callback keeps the socket only as a
        // key for m_clients and does not dereference it. The guarded pointer covers the case that
        // the server itself is gone by then.
        QTcpSocket *socket = client->socket;
        QPointer<RouterServer> self(this);
        m_service.switchRoutes(
            routes, client->id, WallRule::Refuse,
            [this, self, socket](const OperationResult &result, const QList<RoutePair> &) {
                if (!self)
                    return;
                Client *c = m_clients.value(socket);
                if (c)
                    --c->pendingSwitches;
                // The panel already has its ACK, so a late failure can only be reported as a note.
                if (!result.succeeded())
                    emit note(QStringLiteral("a switch of %1 failed: %2")
                                  .arg(c ? c->id : QStringLiteral("a router panel that left"),
                                       result.message));
            });
        return;
    }

    if (request.kind == Kind::InputLabels || request.kind == Kind::OutputLabels) {
        const PortSide side =
            request.kind == Kind::InputLabels ? PortSide::Input : PortSide::Output;
        // The first pass only checks. With labels for ports 0, 1 and 99 on a smaller matrix, the
        // bad port is found before port 0 is renamed.
        for (const Request::Label &label : request.labels) {
            if (!m_service.checkName(side, label.port, label.name).succeeded()) {
                send(client, nak());
                return;
            }
        }
        send(client, ack());
        for (const Request::Label &label : request.labels) {
            const OperationResult result =
                m_service.setName(side, label.port, label.name, client->id);
            // Names set before a failure stay; the rest of the block is left undone.
            if (!result.succeeded()) {
                emit note(result.message);
                break;
            }
        }
        return;
    }

    if (request.kind == Kind::Locks) {
        // The checks run for the whole block first, against the locks as they stand before any of
        // its actions. 'F' is the case left over, since the parser lets only O, U and F through.
        for (const Request::Lock &lock : request.locks) {
            const OperationResult check =
                lock.action == 'O'   ? m_service.checkLock(lock.output, client->id)
                : lock.action == 'U' ? m_service.checkUnlock(lock.output, client->id)
                                     : m_service.checkForce(lock.output, client->mayChange);
            if (!check.succeeded()) {
                send(client, nak());
                return;
            }
        }
        send(client, ack());
        for (const Request::Lock &lock : request.locks) {
            if (lock.action == 'O')
                m_service.lock(lock.output, client->id);
            else if (lock.action == 'U')
                m_service.unlock(lock.output, client->id);
            else
                m_service.force(lock.output, client->id, client->mayChange);
        }
        return;
    }
    send(client, nak());
}

// Ends a connection and deletes the client; an empty reason means that the panel left by itself
// and gives no note.
void RouterServer::drop(Client *client, const QString &why)
{
    if (client->closing)
        return;
    client->closing = true;
    if (!why.isEmpty())
        emit note(QStringLiteral("closed the connection of %1: %2").arg(client->id, why));
    QTcpSocket *socket = client->socket;
    // Taken out of the table before its locks are released, so the lock updates go to the
    // remaining clients only. The signals are cut before abort, which would otherwise report the
    // disconnect and lead back here.
    m_clients.remove(socket);
    socket->disconnect(this);
    socket->abort();
    // Deleted later because this can run inside one of the socket's own signals.
    socket->deleteLater();
    // Copied because releaseLocks needs the id after the client is deleted.
    const QString id = client->id;
    delete client;
    // Its locks end with it, and the others hear of it.
    m_service.releaseLocks(id);
    emit clientCountChanged(clientCount());
}

void RouterServer::send(Client *client, const QByteArray &bytes)
{
    if (client->closing)
        return;
    // write only queues the bytes. What the panel does not read piles up in memory, so a backlog
    // above MaxBacklogBytes ends the connection.
    client->socket->write(bytes);
    if (client->socket->bytesToWrite() > MaxBacklogBytes)
        drop(client, QStringLiteral("it reads nothing of what is sent to it"));
}

void RouterServer::broadcast(const QByteArray &bytes)
{
    // A copy of the list, since a send that drops its client changes m_clients during the loop.
    const QList<Client *> clients = m_clients.values();
    for (Client *client : clients)
        send(client, bytes);
}

// The whole state as one text. Without a device it holds only the device block and the end mark,
// plus the preamble if asked for; that is sent to new connections, not when a device returns.
QByteArray RouterServer::dump(const QString &clientId, bool withPreamble) const
{
    QByteArray text;
    if (withPreamble)
        text += block(PreambleHeader, {"Version: 2.8"});
    text += deviceBlock();
    if (m_service.devicePresent()) {
        text += labelsBlock(PortSide::Input, allPorts(m_service.inputCount()));
        text += labelsBlock(PortSide::Output, allPorts(m_service.outputCount()));
        text += locksBlock(clientId, allPorts(m_service.outputCount()));
        text += routingBlock(allPorts(m_service.outputCount()));
        text += block(ConfigurationHeader, {"Take Mode: false"});
    }
    text += block(EndPreludeHeader, {});
    return text;
}

// Answers the headers that parseBlock accepts without lines. The last return stands for the
// configuration block, so a header newly accepted there needs its own branch here.
QByteArray RouterServer::blockFor(const QByteArray &header, const QString &clientId) const
{
    if (header == PreambleHeader)
        return block(PreambleHeader, {"Version: 2.8"});
    if (header == DeviceHeader)
        return deviceBlock();
    if (header == InputLabelsHeader)
        return labelsBlock(PortSide::Input, allPorts(m_service.inputCount()));
    if (header == OutputLabelsHeader)
        return labelsBlock(PortSide::Output, allPorts(m_service.outputCount()));
    if (header == LocksHeader)
        return locksBlock(clientId, allPorts(m_service.outputCount()));
    if (header == RoutingHeader)
        return routingBlock(allPorts(m_service.outputCount()));
    return block(ConfigurationHeader, {"Take Mode: false"});
}

QByteArray RouterServer::deviceBlock() const
{
    if (!m_service.devicePresent())
        return block(DeviceHeader, {"Device present: false"});
    const int outputs = m_service.outputCount();
    const int inputs = m_service.inputCount();
    // The model name puts outputs first: 40 outputs and 20 inputs give "40x20".
    return block(DeviceHeader,
                 {"Device present: true",
                  "Model name: Qelvo PC Tool " + number(outputs) + "x" + number(inputs),
                  "Friendly name: Qelvo " + QSysInfo::machineHostName().toUtf8(),
                  "Unique ID: " + uniqueId(), "Video inputs: " + number(inputs),
                  "Video processing units: 0", "Video outputs: " + number(outputs),
                  "Video monitoring outputs: 0", "Serial ports: 0"});
}

QByteArray RouterServer::labelsBlock(PortSide side, const QList<int> &ports) const
{
    QList<QByteArray> lines;
    for (int port : ports) {
        // A name given on the desk may hold what would end the line.
        QString name = m_service.name(side, port);
        // Control characters become spaces, so a name of "Cam", a line feed and "1" goes out as
        // "Cam 1" on one line. Only the text sent is altered, not the stored name.
        for (QChar &c : name) {
            if (c.category() == QChar::Other_Control)
                c = QLatin1Char(' ');
        }
        lines.append(number(port) + ' ' + name.toUtf8());
    }
    return block(side == PortSide::Input ? InputLabelsHeader : OutputLabelsHeader, lines);
}

QByteArray RouterServer::locksBlock(const QString &clientId, const QList<int> &outputs) const
{
    QList<QByteArray> lines;
    for (int output : outputs) {
        const QString holder = m_service.lockHolder(output);
        // The state is seen from the receiving client: 'U' for free, 'O' for its own lock, 'L' for
        // one held by someone else. The same lock therefore reads 'O' to its holder and 'L' to the
        // others.
        const char state = holder.isEmpty() ? 'U' : holder == clientId ? 'O' : 'L';
        lines.append(number(output) + ' ' + state);
    }
    return block(LocksHeader, lines);
}

QByteArray RouterServer::routingBlock(const QList<int> &outputs) const
{
    QList<QByteArray> lines;
    for (int output : outputs) {
        // An output whose route the device has not reported yet has no line.
        const int input = m_service.routeOf(output);
        if (input >= 0)
            lines.append(number(output) + ' ' + number(input));
    }
    return block(RoutingHeader, lines);
}

void RouterServer::onRouteChanged(int output, int)
{
    // Only the port is noted; the route is read at the flush. An output switched twice before then
    // gets one line with its latest input.
    m_pendingRoutes.insert(output, true);
    m_flush.start();
}

void RouterServer::onNameChanged(PortSide side, int port)
{
    if (!m_service.devicePresent())
        return; // the dump at its return carries the names
    (side == PortSide::Input ? m_pendingInputNames : m_pendingOutputNames).insert(port, true);
    m_flush.start();
}

void RouterServer::onLockChanged(int output)
{
    // Not collected by the timer: each client needs its own text, so the one changed output is
    // written out per client.
    const QList<Client *> clients = m_clients.values();
    for (Client *client : clients)
        send(client, locksBlock(client->id, {output}));
}

void RouterServer::flushUpdates()
{
    if (!m_pendingInputNames.isEmpty())
        broadcast(labelsBlock(PortSide::Input, m_pendingInputNames.keys()));
    if (!m_pendingOutputNames.isEmpty())
        broadcast(labelsBlock(PortSide::Output, m_pendingOutputNames.keys()));
    // Routes noted while no device is present are discarded below without being sent.
    if (!m_pendingRoutes.isEmpty() && m_service.devicePresent())
        broadcast(routingBlock(m_pendingRoutes.keys()));
    m_pendingInputNames.clear();
    m_pendingOutputNames.clear();
    m_pendingRoutes.clear();
}

// On a loss the clients get only the device block that says so; on a return each gets a full dump
// with its own view of the locks. A flush timer still running then finds the lists empty and sends
// nothing.
void RouterServer::onConnectionChanged(bool present)
{
    // What was waiting is in the dump now, or no longer true.
    m_pendingInputNames.clear();
    m_pendingOutputNames.clear();
    m_pendingRoutes.clear();
    if (!present) {
        broadcast(deviceBlock());
        return;
    }
    const QList<Client *> clients = m_clients.values();
    for (Client *client : clients)
        send(client, dump(client->id, false));
}
