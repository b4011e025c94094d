// One connection of the simulated device to a tool: a pseudo-terminal, a TCP connection or a UDP
// peer. Each link gets its own request parser; all links share one device.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace Devsim {

class SimLink : public QObject
{
    Q_OBJECT
public:
    explicit SimLink(const QString &transport, QObject *parent = nullptr);

    QString transport() const { return m_transport; }
    virtual void send(const QByteArray &bytes) = 0;
    // Ends the connection on purpose, as a failing device would.
    virtual void closeLink() = 0;

signals:
    void received(const QByteArray &bytes);
    // The link starts afresh (a new pseudo-terminal): unfinished input is to be forgotten.
    void restarted();

private:
    QString m_transport;
};

} // namespace Devsim
