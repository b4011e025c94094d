// UDP port of the simulated network module.
#include "devsim/module_search_endpoint.h"

#include "devsim/json_traffic_log.h"
#include "devsim/network_module_model.h"

#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

namespace Devsim {

namespace {
// The transport name under which this endpoint's records appear in the traffic log.
const QString Transport = QStringLiteral("search");
}

// Only the dropped requests and the delay are taken over; the other faults stay off here. The
// values are matched by position to the first five fields of FaultSettings, so reordering those
// fields would silently change which faults apply.
ModuleSearchEndpoint::ModuleSearchEndpoint(NetworkModuleModel *module, JsonTrafficLog *log,
                                           const FaultSettings &faults, QObject *parent)
    : QObject(parent), m_module(module), m_log(log),
      m_faults(FaultSettings{faults.dropEvery, 0, 0, faults.delayMs, 0}),
      m_socket(new QUdpSocket(this))
{
    connect(m_socket, &QUdpSocket::readyRead, this, &ModuleSearchEndpoint::readDatagrams);
}

bool ModuleSearchEndpoint::bind(const QHostAddress &address, quint16 port, QString *errorText)
{
    // The tool's own search sockets use the same port number on the same machine.
    if (!m_socket->bind(address, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        *errorText = QStringLiteral("cannot bind the network module to %1:%2: %3")
                         .arg(address.toString())
                         .arg(port)
                         .arg(m_socket->errorString());
        return false;
    }
    return true;
}

// Reads the address and port back from the socket, so after a bind to port 0 it shows the port the
// system picked.
QString ModuleSearchEndpoint::description() const
{
    return QStringLiteral("%1:%2")
        .arg(m_socket->localAddress().toString())
        .arg(m_socket->localPort());
}

void ModuleSearchEndpoint::readDatagrams()
{
    // Empties the queue on each signal, because QUdpSocket does not announce further datagrams
    // while one is left unread.
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (!datagram.isValid())
            continue;
        const QByteArray request = datagram.data();
        // This call also advances the request count, so it must run exactly once per datagram.
        // With dropEvery at 3, requests 3, 6 and 9 are ignored.
        const bool dropped = m_faults.dropRequest();
        // Logged before the drop takes effect, so ignored requests still show up, with their note.
        m_log->write(JsonTrafficLog::Direction::Received, Transport, request, false,
                     dropped ? QStringLiteral("dropped") : QString());
        if (dropped)
            continue;
        const QByteArray answer = m_module->answerDatagram(request);
        if (answer.isEmpty())
            continue;
        // Only the address can be replaced; the answer still goes to the port the request was sent
        // from.
        const QHostAddress address =
            m_answerAddress.isNull() ? datagram.senderAddress() : m_answerAddress;
        const quint16 port = static_cast<quint16>(datagram.senderPort());
        // Captures copies, because a delayed send runs after the datagram and the loop variables
        // are gone. The record is written at sending time, so its time stamp includes the delay.
        const auto send = [this, answer, address, port] {
            m_log->write(JsonTrafficLog::Direction::Sent, Transport, answer, false);
            m_socket->writeDatagram(answer, address, port);
        };
        // The endpoint is the timer's context object, so a pending answer is discarded when the
        // endpoint is destroyed. The wait does not block, and other requests are read meanwhile.
        if (m_faults.settings().delayMs > 0)
            QTimer::singleShot(m_faults.settings().delayMs, this, send);
        else
            send();
    }
}

} // namespace Devsim
