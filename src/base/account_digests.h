// The two accounts, User and Administrator: password digests, the default passwords shipped in
// accounts.ini, checking and changing a password, and the once-per-run administrator access flag.
#pragma once

#include <QString>
#include <QStringView>

class Settings;

enum class Account { User, Administrator };

// Passwords chosen with "Modify" must have at least this many characters.
inline constexpr int MinimumPasswordLength = 6;

// The file beside the program that holds the default passwords, section "[ACCOUNTS]" with the
// keys "User" and "Administrator".
inline const QString AccountsFileName = QStringLiteral("accounts.ini");

// SHA-1 of the password's UTF-16 little-endian code units (two bytes per unit, no terminator),
// as 40 upper-case hexadecimal digits in digest byte order.
QString accountDigest(QStringView password);

// Compares a digest with a stored one in time independent of where they differ.
bool digestsMatch(QStringView digest, QStringView stored);

struct DefaultDigests
{
    QString user;
    QString administrator;
};

// Reads the default passwords from an accounts.ini and returns their digests; the passwords
// themselves are not kept. False (and empty digests) when the file cannot be read or an account's
// default password is missing or empty.
bool readDefaultDigests(const QString &path, DefaultDigests &digests);

enum class AccountResult {
    Accepted, // the password is the account's
    Changed,  // the new password's digest is stored and saved
    WrongPassword,
    // The stored digest is not 40 characters long, so no password can match it.
    DigestDamaged,
    // No settings file supplied the digest and accounts.ini could not provide the default.
    DefaultsMissing,
    TooShort,  // the new password is shorter than MinimumPasswordLength
    NotEqual,  // the new password and its confirmation differ
    SaveFailed // stored for this run, but config.ini could not be written
};

// The accounts' digests live in the settings (config.ini keys CryptInfo_User, CryptInfo_Admin).
class AccountStore
{
public:
    explicit AccountStore(Settings &settings);

    // Reads accounts.ini from the program folder and makes its digests the default digests that
    // the settings start from (the start-up load fills them in before config.ini is read). Call it
    // before Settings::loadAtStartup(). False when the defaults could not be built.
    bool installDefaults();
    // As installDefaults(), from a given file.
    bool installDefaultsFrom(const QString &path);
    bool defaultsAvailable() const { return m_defaultsAvailable; }

    // Writes the default digests into the settings' account buffers.
    void fillDefaultDigests(Settings &settings) const;

    QString storedDigest(Account account) const;
    // Accepted, WrongPassword, DigestDamaged or DefaultsMissing.
    AccountResult verify(Account account, QStringView password) const;
    // Checks the current password, then the new one and its confirmation, then stores the new
    // password's digest and saves the settings.
    AccountResult change(Account account, QStringView currentPassword, QStringView newPassword,
                         QStringView confirmation);

    // The user-visible text of a result.
    QString message(AccountResult result) const;

private:
    Settings &m_settings;
    QString m_defaultsPath;
    DefaultDigests m_defaults;
    bool m_defaultsAvailable = false;
};

// Administrator access, asked for once per run: granted by the first successful login and kept
// until the program ends.
class AccessControl
{
public:
    bool granted() const { return m_granted; }
    void grant() { m_granted = true; }

private:
    bool m_granted = false;
};

// The program-wide account store (bound to settings()) and access flag.
AccountStore &accountStore();
AccessControl &accessControl();
