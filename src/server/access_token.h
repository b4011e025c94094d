// The control server's access token: the secret that HTTP requests and WebSockets from beyond the
// loopback must carry. Made at the first start, kept in the data folder for its owner only, and
// compared in constant time so that an answer's timing tells nothing about it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace AccessToken {

// The file in the data folder that holds the token.
inline constexpr char FileName[] = "control_server_token";

struct Loaded
{
    QByteArray token;     // empty when error is set
    bool created = false; // made now: the host shows it once
    QString error;        // why there is no token, for the user

    bool ok() const { return error.isEmpty(); }
};

// The token kept in folder, or a new one made and saved there when there is none or when replace
// is set. The file is readable by its owner only (a file that others could read is tightened).
// A damaged file is left as it is and reported, so that the user chooses to replace it.
Loaded loadOrCreate(const QString &folder, bool replace);

// What a host tells its user of a token it has just made: the token itself only where the user
// sees it (a terminal), since standard error may be a log; elsewhere where the file lies.
QString announcement(const Loaded &loaded, const QString &folder, bool toTerminal);

// A new token: 32 random bytes from the system's generator, base64url without padding.
QByteArray generate();

// Whether the token is one generate() makes (43 characters of the base64url alphabet).
bool isWellFormed(QByteArrayView token);

// Whether given equals expected, taking the same time whatever their content.
bool matches(QByteArrayView expected, QByteArrayView given);

} // namespace AccessToken
