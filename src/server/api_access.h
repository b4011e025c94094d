// Who may use the control server's HTTP API and WebSocket: the rule of the access token, and the
// checks that keep a web page in the operator's browser from using the loopback's freedom.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace ApiAccess {

struct Request
{
    bool peerIsLocal = false; // the peer is on the loopback
    QByteArray authorization; // the Authorization header, empty when absent
    QByteArray queryToken;    // ?token= of a WebSocket URL, empty when absent
    bool hasQueryToken = false;
    QByteArray host;   // the Host header
    QByteArray origin; // the Origin header, empty when absent
};

struct Decision
{
    int status = 0; // 0: allowed; else 401 or 403
    QString error;

    bool allowed() const { return status == 0; }
};

// Beyond the loopback every request carries the token, as "Authorization: Bearer TOKEN" or, on a
// WebSocket, as ?token=TOKEN. A token that is given is checked wherever the request comes from.
// A request a browser sends for a page of another site (an Origin other than the Host) is
// refused, and so is a request without the token whose Host is not a loopback name, which is
// what a page of another site sends when its name was made to point at this computer.
Decision decide(const Request &request, QByteArrayView token);

// Whether a Host header names the loopback: "localhost", an address of 127.0.0.0/8 or [::1],
// with or without a port.
bool isLoopbackHost(QByteArrayView host);

} // namespace ApiAccess
