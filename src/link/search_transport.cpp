// The search link's UDP sockets.
#include "link/search_transport.h"

#include "base/text_tables.h"
#include "link/local_address.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace {

// Broadcasts each outgoing datagram from one UDP socket per configured local address and passes on
// what comes back, minus its own broadcasts. open() binds those sockets and then tries one more on
// the any-address for answers sent by broadcast. A non-empty m_sockets is what counts as open, so
// the extra receiver has no say in it. Every socket feeds the same onReadyRead(), and close()
// releases them all.
constexpr qint64 MaxDatagram = 20480;

} // namespace

SearchLinkConfig SearchLinkConfig::forThisMachine()
{
    SearchLinkConfig config;
    config.bindAddresses = localIPv4Addresses();
    return config;
}

SearchTransport::SearchTransport(const SearchLinkConfig &config, QObject *parent)
    : Transport(parent), m_config(config)
{
}

SearchTransport::~SearchTransport()
{
    close();
}

QString SearchTransport::bindFailureText(const QString &error, const QHostAddress &address,
                                         quint16 port)
{
    return QStringLiteral("%1 %2 %3 \n%4:%5  %6")
        .arg(uiText("Info_BindFailed"), uiText("String_Error_Code"), error, address.toString(),
             QString::number(port), uiText("Info_MaybeInUse"));
}

QString SearchTransport::noAddressText()
{
    return uiText("Info_Network_failed");
}

bool SearchTransport::open(QString *errorText)
{
    if (!m_sockets.isEmpty())
        return true;
    // Without this test the loop below would bind nothing and open() would report success on a
    // link that isOpen() calls closed.
    if (m_config.bindAddresses.isEmpty()) {
        if (errorText)
            *errorText = noAddressText();
        return false;
    }
    // Qt turns broadcasting on for every UDP socket it creates. The port is shared so that the
    // any-address receiver below can bind it too.
    constexpr auto Shared = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
    for (const QHostAddress &address : m_config.bindAddresses) {
        auto *socket = new QUdpSocket(this);
        if (!socket->bind(address, m_config.port, Shared)) {
            const auto error = socket->error();
            if (errorText) {
                *errorText = error == QAbstractSocket::SocketResourceError
                                 ? QStringLiteral("%1 %2 %3")
                                       .arg(uiText("Info_CreateSocketFailed"),
                                            uiText("String_Error_Code"), socket->errorString())
                                 : bindFailureText(socket->errorString(), address, m_config.port);
            }
            // The failed socket is not in m_sockets yet, so close() would miss it. close() then
            // releases the ones bound in earlier rounds, leaving all or none.
            delete socket;
            close();
            return false;
        }
        connect(socket, &QUdpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        m_sockets.append(socket);
    }
    // Answers sent by broadcast arrive only here. Without it unicast answers still arrive, so a
    // failure costs only the broadcast answers.
    auto *receiver = new QUdpSocket(this);
    if (receiver->bind(QHostAddress::AnyIPv4, m_config.port, Shared)) {
        connect(receiver, &QUdpSocket::readyRead, this,
                [this, receiver] { onReadyRead(receiver); });
        // Kept apart from m_sockets so that write() does not send from it.
        m_broadcastReceiver = receiver;
    } else {
        qWarning("search link: no broadcast receiver on port %u: %s", unsigned(m_config.port),
                 qPrintable(receiver->errorString()));
        delete receiver;
    }
    return true;
}

void SearchTransport::close()
{
    // The members are emptied before any socket is closed, so isOpen() is already false by then
    // and a second call finds nothing to do. deleteLater() allows closing from within a socket's
    // own readyRead.
    QList<QUdpSocket *> sockets = std::exchange(m_sockets, {});
    if (m_broadcastReceiver)
        sockets.append(std::exchange(m_broadcastReceiver, nullptr));
    for (QUdpSocket *socket : sockets) {
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
    }
}

bool SearchTransport::isOpen() const
{
    return !m_sockets.isEmpty();
}

bool SearchTransport::write(const QByteArray &bytes)
{
    if (m_sockets.isEmpty())
        return false;
    for (QUdpSocket *socket : m_sockets)
        socket->writeDatagram(bytes, m_config.broadcastAddress, m_config.broadcastPort);
    // True means the link was open, not that a datagram left.
    return true;
}

void SearchTransport::onReadyRead(QUdpSocket *socket)
{
    while (socket->hasPendingDatagrams()) {
        // A datagram beyond the limit is cut to it; the rest is lost.
        const QNetworkDatagram datagram = socket->receiveDatagram(MaxDatagram);
        // Empty or unreadable datagrams are skipped without ending the loop, so the ones queued
        // behind them are still read.
        if (datagram.data().isEmpty())
            continue;
        // Our own broadcasts come back on the other interfaces' sockets; they are recognised
        // by their source, one of our sockets' address and port.
        bool own = false;
        if (quint16(datagram.senderPort()) == m_config.port) {
            for (const QHostAddress &address : m_config.bindAddresses)
                own = own || address.isEqual(datagram.senderAddress(),
                                             QHostAddress::ConvertV4MappedToIPv4);
        }
        if (!own)
            emit bytesReceived(datagram.data());
    }
}
