// Making, keeping and comparing the control server's access token.
#include "server/access_token.h"

#include "base/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace AccessToken {

namespace {

// Must stay a multiple of 4, because generate fills the bytes as 32-bit words.
constexpr int TokenBytes = 32;
// Has to change together with TokenBytes: 256 bits at 6 bits a character need 43 characters.
// Otherwise isWellFormed would refuse the tokens that generate makes.
constexpr qsizetype TokenLength = 43; // base64 of 32 bytes without padding
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Exactly the characters of the URL form of base64; '=' is missing because generate omits the
// padding.
bool isTokenCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// Saves the token so that no moment exists in which others could read it: the file is made for
// its owner before anything is written, and the atomic save keeps that file's permissions.
bool save(const QString &path, const QByteArray &token, QString *error)
{
    if (!QFileInfo::exists(path)) {
        QFile placeholder(path);
        // NewOnly makes the opening fail if the file has appeared since the check, so a file made
        // by someone else is not taken over here.
        if (!placeholder.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly)) {
            *error = QStringLiteral("Cannot create the access token file %1: %2")
                         .arg(QDir::toNativeSeparators(path), placeholder.errorString());
            return false;
        }
    }
    // A file that was already there may have wider permissions, so they are narrowed first. If
    // that fails, the token is not written at all.
    if (!QFile::setPermissions(path, OwnerOnly) ||
        !writeFileAtomically(path, token + QByteArrayLiteral("\n"))) {
        *error = QStringLiteral("Cannot write the access token file %1")
                     .arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

} // namespace

// Only the terminal text contains the token itself; the other one just names the file that keeps
// it.
QString announcement(const Loaded &loaded, const QString &folder, bool toTerminal)
{
    const QString path =
        QDir::toNativeSeparators(QDir(folder).filePath(QString::fromLatin1(FileName)));
    if (toTerminal)
        return QStringLiteral("new access token for the HTTP API beyond this PC (shown once, "
                              "kept in %1): %2")
            .arg(path, QString::fromLatin1(loaded.token));
    return QStringLiteral("made a new access token for the HTTP API; it is kept in %1").arg(path);
}

QByteArray generate()
{
    QByteArray bytes(TokenBytes, Qt::Uninitialized);
    // Draws from the operating system's generator, not from a seeded one. The length counts words:
    // 32 / 4 = 8.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                          TokenBytes / int(sizeof(quint32)));
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

bool isWellFormed(QByteArrayView token)
{
    if (token.size() != TokenLength)
        return false;
    for (const char c : token) {
        if (!isTokenCharacter(c))
            return false;
    }
    return true;
}

bool matches(QByteArrayView expected, QByteArrayView given)
{
    // Every byte of the given text is looked at, whatever the lengths, and nothing branches on
    // the content; only the length of the expected token could be learnt, and it is public.
    unsigned difference = expected.size() == given.size() ? 0u : 1u;
    const qsizetype expectedSize = expected.size();
    for (qsizetype i = 0; i < given.size(); ++i) {
        // The index wraps around, so a longer text stays within the expected token: with 43
        // characters, given[43] is compared with expected[0]. The length test has already settled
        // the result by then. An empty expected token skips the remainder by zero.
        const unsigned char wanted =
            expectedSize > 0 ? static_cast<unsigned char>(expected[i % expectedSize]) : 0u;
        difference |= wanted ^ static_cast<unsigned char>(given[i]);
    }
    // Without the second condition, an empty expected token would match an empty given one.
    return difference == 0 && !expected.isEmpty();
}

// Returns either a token or an error. A damaged file is reported and left as it is, so that a
// token already in use is replaced only on request.
Loaded loadOrCreate(const QString &folder, bool replace)
{
    Loaded loaded;
    if (folder.isEmpty()) {
        loaded.error = QStringLiteral("There is no data folder to keep the access token in");
        return loaded;
    }
    const QString path = QDir(folder).filePath(QString::fromLatin1(FileName));
    QFile file(path);
    if (!replace && file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            loaded.error = QStringLiteral("Cannot read the access token file %1: %2")
                               .arg(QDir::toNativeSeparators(path), file.errorString());
            return loaded;
        }
        // The two extra bytes leave room for a line end of one or two characters, which trimmed()
        // removes.
        const QByteArray token = file.read(TokenLength + 2).trimmed();
        file.close();
        if (!isWellFormed(token)) {
            loaded.error = QStringLiteral("The access token file %1 is damaged; start the server "
                                          "with --new-token to make a new token")
                               .arg(QDir::toNativeSeparators(path));
            return loaded;
        }
        // Qt may report the current user's rights beside the owner's, so those bits are not
        // counted as access by others. Any further bit, such as ReadGroup, makes the file be
        // narrowed to its owner.
        if ((file.permissions() & ~(OwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) &&
            !file.setPermissions(OwnerOnly)) {
            loaded.error = QStringLiteral("The access token file %1 can be read by others and its "
                                          "permissions cannot be changed")
                               .arg(QDir::toNativeSeparators(path));
            return loaded;
        }
        loaded.token = token;
        return loaded;
    }
    const QByteArray token = generate();
    if (!save(path, token, &loaded.error))
        return loaded;
    // Handed out only after it was saved, so the caller never gets a token that the next start
    // would not find.
    loaded.token = token;
    loaded.created = true;
    return loaded;
}

} // namespace AccessToken
