// The search link's transport: one broadcasting UDP socket per local IPv4 address, each
// datagram sent from all of them, plus one socket on the any-address that only receives (a
// socket bound to a unicast address never sees a broadcast answer); every datagram received is
// passed on whole.
#pragma once

#include "link/transport.h"

#include <QHostAddress>
#include <QList>

class QUdpSocket;

struct SearchLinkConfig
{
    static constexpr quint16 SearchPort = 1901;

    QList<QHostAddress> bindAddresses; // one socket each
    quint16 port = SearchPort;         // the port every socket binds
    QHostAddress broadcastAddress{QHostAddress::Broadcast};
    quint16 broadcastPort = SearchPort;

    // The local IPv4 addresses of this machine, loopback left out, on the search port.
    static SearchLinkConfig forThisMachine();
};

class SearchTransport final : public Transport
{
    Q_OBJECT
public:
    explicit SearchTransport(const SearchLinkConfig &config, QObject *parent = nullptr);
    ~SearchTransport() override;

    // Binds every socket; the first failure closes those made so far.
    bool open(QString *errorText) override;
    void close() override;
    bool isOpen() const override;
    // Sends the datagram from every socket to the broadcast address; send errors are ignored,
    // as some interface may simply not reach a module.
    bool write(const QByteArray &bytes) override;

    static QString bindFailureText(const QString &error, const QHostAddress &address, quint16 port);
    static QString noAddressText();

private:
    void onReadyRead(QUdpSocket *socket);

    SearchLinkConfig m_config;
    QList<QUdpSocket *> m_sockets;
    QUdpSocket *m_broadcastReceiver = nullptr;
};
