// A TCP connection of the simulated device, accepted by its server or opened by its client.
#pragma once

#include "devsim/sim_link.h"

#include <QTcpSocket>

namespace Devsim {

class SocketLink : public SimLink
{
    Q_OBJECT
public:
    // Takes ownership of the connected socket; the link deletes itself when the peer is gone.
    SocketLink(const QString &transport, QTcpSocket *socket, QObject *parent = nullptr);

    void send(const QByteArray &bytes) override;
    void closeLink() override;

private:
    QTcpSocket *m_socket;
};

} // namespace Devsim
