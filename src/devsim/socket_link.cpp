// TCP connection link of the simulated device.
#include "devsim/socket_link.h"

namespace Devsim {

// Carries the device's bytes over a TCP socket that becomes the link's child, so a disconnect
// deletes both.
SocketLink::SocketLink(const QString &transport, QTcpSocket *socket, QObject *parent)
    : SimLink(transport, parent), m_socket(socket)
{
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { emit received(m_socket->readAll()); });
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
}

void SocketLink::send(const QByteArray &bytes)
{
    // Delayed answers can fall due while the socket is closing; they are dropped here.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->write(bytes);
}

void SocketLink::closeLink()
{
    m_socket->disconnectFromHost();
}

} // namespace Devsim
