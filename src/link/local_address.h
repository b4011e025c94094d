// Which local IPv4 address a network connection binds to, and the lists it is chosen from.
#pragma once

#include <QHostAddress>
#include <QList>

// The address that reaches device: the first interface address in the device's network under
// the masks 255.255.255.0, 255.255.0.0 and 255.0.0.0, tried in that order; else the host name's
// address. Loopback interface addresses never count. A device on loopback gets 127.0.0.1; no
// device address, or a host name that only resolves to a loopback address (as Debian's 127.0.1.1
// does), gives the any address, so the system routes.
QHostAddress chooseLocalAddress(const QHostAddress &device,
                                const QList<QHostAddress> &interfaceAddresses,
                                const QHostAddress &hostNameAddress);

// The IPv4 addresses of the interfaces that are up, loopback left out, in interface order.
QList<QHostAddress> localIPv4Addresses();

// The first IPv4 address the host's own name resolves to, or a null address.
QHostAddress hostNameIPv4Address();

// chooseLocalAddress on this machine's interfaces.
QHostAddress localAddressFor(const QHostAddress &device);
