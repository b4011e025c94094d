// Local address choice for the network and search links.
#include "link/local_address.h"

#include <QHostInfo>
#include <QNetworkInterface>
#include <array>

// Works on its arguments alone, while localAddressFor below supplies this machine's lists. The
// loopback and null cases are settled first, before any network is compared. A device address with
// no IPv4 form skips the mask search and goes straight to the host name's address.
QHostAddress chooseLocalAddress(const QHostAddress &device,
                                const QList<QHostAddress> &interfaceAddresses,
                                const QHostAddress &hostNameAddress)
{
    if (device.isLoopback())
        return QHostAddress(QHostAddress::LocalHost);
    if (device.isNull())
        return QHostAddress(QHostAddress::AnyIPv4);
    bool ok = false;
    const quint32 deviceBits = device.toIPv4Address(&ok);
    if (ok) {
        constexpr std::array<quint32, 3> masks{0xFFFFFF00u, 0xFFFF0000u, 0xFF000000u};
        for (quint32 mask : masks) {
            for (const QHostAddress &candidate : interfaceAddresses) {
                bool candidateOk = false;
                const quint32 bits = candidate.toIPv4Address(&candidateOk);
                if (candidateOk && !candidate.isLoopback() && (bits & mask) == (deviceBits & mask))
                    return candidate;
            }
        }
    }
    if (hostNameAddress.isNull() || hostNameAddress.isLoopback())
        return QHostAddress(QHostAddress::AnyIPv4);
    return hostNameAddress;
}

QList<QHostAddress> localIPv4Addresses()
{
    QList<QHostAddress> addresses;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
                addresses.append(address);
        }
    }
    return addresses;
}

QHostAddress hostNameIPv4Address()
{
    // This lookup blocks the calling thread until the resolver answers or fails. A failed lookup
    // has no addresses and ends in the null address.
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress &address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address;
    }
    return {};
}

QHostAddress localAddressFor(const QHostAddress &device)
{
    // These two cases are decided without the lists, so the interface scan and the blocking name
    // lookup are spared.
    if (device.isLoopback() || device.isNull())
        return chooseLocalAddress(device, {}, {});
    return chooseLocalAddress(device, localIPv4Addresses(), hostNameIPv4Address());
}
