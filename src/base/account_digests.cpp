// Account digests and password checks. Passwords only pass through here on their way to a digest;
// they are never logged or stored.
#include "base/account_digests.h"

#include "base/config_file_messages.h"
#include "base/ini_file.h"
#include "base/settings.h"
#include "base/text_tables.h"

#include <QCryptographicHash>
#include <QDir>

namespace {

// Returns the live settings buffer, so writing to it changes what the next save stores. Any value
// other than User selects the administrator.
TextBuffer &accountBuffer(Settings &settings, Account account)
{
    return account == Account::User ? settings.CryptInfo_User : settings.CryptInfo_Admin;
}

// Without defaults the buffers keep what they hold, which the settings' length check then reports
// as damaged unless config.ini supplies the digests.
void fillDigests(Settings &settings, const DefaultDigests &digests, bool available)
{
    if (!available)
        return;
    setBufferText(settings.CryptInfo_User, digests.user);
    setBufferText(settings.CryptInfo_Admin, digests.administrator);
}

} // namespace

// The digest is the SHA-1 of the password's UTF-16 units, low byte first, as 40 upper-case hex
// characters. "AB" is hashed as the bytes 41 00 42 00. Changing the byte order or the letter case
// would make digests already stored stop matching.
QString accountDigest(QStringView password)
{
    QByteArray bytes;
    // Two bytes per unit are reserved up front, so no append reallocates and leaves a copy of the
    // password outside the buffer that is overwritten below.
    bytes.reserve(password.size() * 2);
    for (const QChar c : password) {
        const char16_t unit = c.unicode();
        bytes.append(char(unit & 0xFF));
        bytes.append(char(unit >> 8));
    }
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    bytes.fill('\0');
    return QString::fromLatin1(digest.toHex().toUpper());
}

bool digestsMatch(QStringView digest, QStringView stored)
{
    // Equal lengths also keep stored[i] in range in the loop.
    if (digest.size() != stored.size())
        return false;
    // Differences are collected over the whole length instead of stopping at the first, so the
    // time taken does not show where the strings part. 'A' against 'C' gives 0x41 ^ 0x43 = 0x02,
    // and that bit stays set to the end.
    char16_t difference = 0;
    for (qsizetype i = 0; i < digest.size(); ++i)
        difference |= char16_t(digest[i].unicode() ^ stored[i].unicode());
    return difference == 0;
}

bool readDefaultDigests(const QString &path, DefaultDigests &digests)
{
    // Cleared first, so after a failed read the caller holds empty digests and not those of an
    // earlier file.
    digests = {};
    TextBuffer user{};
    TextBuffer administrator{};
    IniSection section;
    section.header = QStringLiteral("[ACCOUNTS]");
    // The section only points at the two local buffers, which must therefore outlive the read.
    section.textKeys = {{&user, QStringLiteral("User")},
                        {&administrator, QStringLiteral("Administrator")}};
    IniSection *const sections[] = {&section};
    const bool read = reportedRead(readIniFile(path, sections)) == IniReadResult::Read;
    const QString userPassword = bufferText(user);
    const QString administratorPassword = bufferText(administrator);
    user.fill(0);
    administrator.fill(0);
    // Both passwords are needed; one alone makes the file unusable. An empty one must be refused
    // here, because hashing it would still give a digest of normal length.
    if (!read || userPassword.isEmpty() || administratorPassword.isEmpty())
        return false;
    digests.user = accountDigest(userPassword);
    digests.administrator = accountDigest(administratorPassword);
    return true;
}

AccountStore::AccountStore(Settings &settings) : m_settings(settings) {}

bool AccountStore::installDefaults()
{
    return installDefaultsFrom(m_settings.paths().programFileForReading(AccountsFileName));
}

bool AccountStore::installDefaultsFrom(const QString &path)
{
    // The path is kept even if the read fails, since message() names it when the defaults are
    // missing.
    m_defaultsPath = path;
    // The filler set below is replaced on every call, also after a failed read, when it leaves the
    // buffers untouched. It holds the values of this call, so new defaults reach it only through
    // another call.
    m_defaultsAvailable = readDefaultDigests(path, m_defaults);
    // The filler keeps its own copy of the digests, so it never outlives what it refers to.
    setDefaultDigestFiller([defaults = m_defaults, available = m_defaultsAvailable](Settings &s) {
        fillDigests(s, defaults, available);
    });
    return m_defaultsAvailable;
}

void AccountStore::fillDefaultDigests(Settings &settings) const
{
    fillDigests(settings, m_defaults, m_defaultsAvailable);
}

QString AccountStore::storedDigest(Account account) const
{
    return bufferText(account == Account::User ? m_settings.CryptInfo_User
                                               : m_settings.CryptInfo_Admin);
}

AccountResult AccountStore::verify(Account account, QStringView password) const
{
    const QString stored = storedDigest(account);
    // Missing defaults are reported only if nothing is stored either; a stored digest can be
    // checked without them. An empty digest with defaults available falls through to the length
    // check and counts as damaged.
    if (stored.isEmpty() && !m_defaultsAvailable)
        return AccountResult::DefaultsMissing;
    if (stored.size() != AccountDigestLength)
        return AccountResult::DigestDamaged;
    return digestsMatch(accountDigest(password), stored) ? AccountResult::Accepted
                                                         : AccountResult::WrongPassword;
}

AccountResult AccountStore::change(Account account, QStringView currentPassword,
                                   QStringView newPassword, QStringView confirmation)
{
    // The current password is checked first, so without it a caller learns nothing about the rules
    // for the new one.
    const AccountResult check = verify(account, currentPassword);
    if (check != AccountResult::Accepted)
        return check;
    // The length counts UTF-16 units, so a character outside the basic plane, such as an emoji,
    // counts as two.
    if (newPassword.size() < MinimumPasswordLength)
        return AccountResult::TooShort;
    if (newPassword != confirmation)
        return AccountResult::NotEqual;
    // The digest goes into the settings before save(), which writes out what they hold.
    setBufferText(accountBuffer(m_settings, account), accountDigest(newPassword));
    return m_settings.save() ? AccountResult::Changed : AccountResult::SaveFailed;
}

QString AccountStore::message(AccountResult result) const
{
    switch (result) {
    case AccountResult::Accepted:
        return uiText("String_Success");
    case AccountResult::Changed:
        return uiText("String_Password_Changed_Success");
    case AccountResult::WrongPassword:
        return uiText("String_Password_Error");
    case AccountResult::DigestDamaged:
        return uiText("Hint_Passwd_config_file_error");
    case AccountResult::DefaultsMissing:
        // The second line names the file to look for: the full path once an install was tried,
        // else the bare file name.
        return QStringLiteral("%1\n%2").arg(
            uiText("Hint_Passwd_config_file_error"),
            QDir::toNativeSeparators(m_defaultsPath.isEmpty() ? AccountsFileName : m_defaultsPath));
    case AccountResult::TooShort:
        return QStringLiteral("%1: %2")
            .arg(uiText("String_Passeword_Min_Length"))
            .arg(MinimumPasswordLength);
    case AccountResult::NotEqual:
        return uiText("String_Passeword_Not_Equal");
    case AccountResult::SaveFailed:
        return uiText("Info_ConfigFile_SaveFail");
    }
    // Reached only by a value that none of the cases names; the caller then gets an empty text.
    return {};
}

AccountStore &accountStore()
{
    // Built on the first call and shared from then on, so the defaults installed at start-up are
    // the ones later checks use.
    static AccountStore store(settings());
    return store;
}

AccessControl &accessControl()
{
    static AccessControl control;
    return control;
}
