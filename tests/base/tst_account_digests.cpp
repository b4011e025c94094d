// Account digests: the SHA-1 over UTF-16LE, the shipped default passwords, the stored-digest
// check at loading, and checking and changing passwords against config.ini.
#include "base/account_digests.h"
#include "base/account_fixtures.h"
#include "base/settings.h"
#include "base/text_tables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Computed outside Qt: SHA-1 of the UTF-16LE bytes of each password.
const QString UserDefaultDigest = QStringLiteral("790DCB367393C8F16F0D6CF2FC4BFD6C13388C47");
const QString AdminDefaultDigest = QStringLiteral("C4C86AF8EFEAB55D45DB963E75E31F6ED64140EF");

// A failed QVERIFY returns from this helper only: the failure is recorded, but the calling test
// runs on to its next line. The file is closed, and so flushed, when the helper ends, so callers
// can read it at once.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A file that is missing or cannot be opened reads as empty, so a lone check that something is not
// in it would pass. The tests therefore first check for something that must be there.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The slots share no state. Those that need settings build their own Installation, Settings and
// AccountStore, in that order, and call installDefaults() before loadAtStartup().
class TestAccountDigests : public QObject
{
    Q_OBJECT

private slots:
    void digestIsSha1OfUtf16LittleEndian_data();
    void digestIsSha1OfUtf16LittleEndian();
    void digestsMatchOnlyWhenEqual();
    void shippedDefaultsGiveTheDefaultDigests();
    void unusableDefaultsFileBuildsNoDefaults_data();
    void unusableDefaultsFileBuildsNoDefaults();
    void firstStartUsesDefaultsSilently();
    void storedDigestOfWrongLengthIsReportedAtEachLoad();
    void missingDefaultsFileMakesLoginFailClearly();
    void changeChecksAndPersistsTheNewDigest();
};

void TestAccountDigests::digestIsSha1OfUtf16LittleEndian_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("digest");
    QTest::newRow("User default") << "582947" << UserDefaultDigest;
    QTest::newRow("Administrator default") << "730264" << AdminDefaultDigest;
    // One character is two bytes, low byte first: 41 00, and for U+4E2D 2D 4E.
    QTest::newRow("one Latin character") << "A"
                                         << "EF420ABFDDBDA7B9EE665D85EF62E4A437554003";
    QTest::newRow("one CJK character")
        << QStringLiteral("\u4E2D") << "7CAC39EF1A3AA10FF87A41FAE24162035B281132";
    QTest::newRow("empty") << ""
                           << "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709";
}

void TestAccountDigests::digestIsSha1OfUtf16LittleEndian()
{
    QFETCH(QString, password);
    QFETCH(QString, digest);
    // The comparison is exact, so it also fixes the form of the digest: 40 hex digits in upper
    // case.
    QCOMPARE(accountDigest(password), digest);
}

// Each refused value departs from the digest in one way: its last character, its case, its length,
// or having no text at all.
void TestAccountDigests::digestsMatchOnlyWhenEqual()
{
    QVERIFY(digestsMatch(UserDefaultDigest, UserDefaultDigest));
    QString lastDiffers = UserDefaultDigest;
    // The digest ends in 7, so the 8 changes the last place only, and a comparison that stopped
    // early would miss it.
    lastDiffers.back() = QLatin1Char('8');
    QVERIFY(!digestsMatch(lastDiffers, UserDefaultDigest));
    // Case counts, so a digest written to config.ini in lower case would not match.
    QVERIFY(!digestsMatch(UserDefaultDigest.toLower(), UserDefaultDigest));
    QVERIFY(!digestsMatch(UserDefaultDigest.left(39), UserDefaultDigest));
    QVERIFY(!digestsMatch(QString(), UserDefaultDigest));
}

// Reads the accounts.ini that is shipped, not a copy made here. Changing a default password there
// without changing the two constants above fails this test.
void TestAccountDigests::shippedDefaultsGiveTheDefaultDigests()
{
    DefaultDigests digests;
    QVERIFY(readDefaultDigests(QStringLiteral(QELVO_ACCOUNTS_INI), digests));
    QCOMPARE(digests.user, UserDefaultDigest);
    QCOMPARE(digests.administrator, AdminDefaultDigest);
}

void TestAccountDigests::unusableDefaultsFileBuildsNoDefaults_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("administrator missing") << QByteArray("[ACCOUNTS]\r\nUser=582947\r\n");
    // The administrator's password is usable here, yet the row must still fail: one bad entry
    // spoils the whole file.
    QTest::newRow("empty user password")
        << QByteArray("[ACCOUNTS]\r\nUser=\r\nAdministrator=730264\r\n");
    // Both keys are present, but under a section that is not read.
    QTest::newRow("other section") << QByteArray("[OTHER]\r\nUser=1\r\nAdministrator=2\r\n");
}

void TestAccountDigests::unusableDefaultsFileBuildsNoDefaults()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(AccountsFileName);
    // The row without content leaves the path without a file, instead of creating an empty one.
    if (!content.isEmpty())
        writeFile(path, content);
    DefaultDigests digests;
    QVERIFY(!readDefaultDigests(path, digests));
    // Nothing is filled in halfway. In the row without an administrator the user's password is
    // valid, and its digest still stays empty.
    QVERIFY(digests.user.isEmpty());
    QVERIFY(digests.administrator.isEmpty());
}

void TestAccountDigests::firstStartUsesDefaultsSilently()
{
    Installation installation;
    // Declared before the settings, so it is in place when loading may report something, and it
    // outlives both the settings and the store.
    RecordingNotifier notifier;
    Settings settings(installation.paths);
    AccountStore store(settings);
    QVERIFY(store.installDefaults());
    settings.loadAtStartup();
    // Neither folder holds a config.ini yet, and that alone is no reason to bother the user.
    QVERIFY(notifier.messages().isEmpty());

    QCOMPARE(store.verify(Account::Administrator, u"730264"), AccountResult::Accepted);
    // This is the other account's password: each account is checked against its own digest.
    QCOMPARE(store.verify(Account::Administrator, u"582947"), AccountResult::WrongPassword);
    QCOMPARE(store.verify(Account::User, u"582947"), AccountResult::Accepted);

    // The first save writes the default digests, never the passwords.
    QVERIFY(settings.save());
    const QByteArray written = readFile(installation.dataFile(QStringLiteral("config.ini")));
    QVERIFY(written.contains("CryptInfo_User=" + UserDefaultDigest.toLatin1()));
    QVERIFY(written.contains("CryptInfo_Admin=" + AdminDefaultDigest.toLatin1()));
    // This says something only because the lines above have shown that the file was written and
    // read.
    QVERIFY(!written.contains("730264"));
}

void TestAccountDigests::storedDigestOfWrongLengthIsReportedAtEachLoad()
{
    // One character short, as a cut-off line would leave it.
    const QByteArray digest39 = AdminDefaultDigest.left(39).toLatin1();
    // The right length but no hex digits. Loading judges the length alone, so this value is taken
    // without a warning and simply matches no password.
    const QByteArray arbitrary40(40, 'Z');
    for (const QByteArray &stored : {digest39, arbitrary40}) {
        Installation installation;
        const QByteArray config = "[USER-DATA]\r\nCryptInfo_Admin=" + stored + "\r\n";
        writeFile(installation.dataFile(QStringLiteral("config.ini")), config);
        // Both folders get the same bad digest, so a good copy in one cannot hide the bad one in
        // the other.
        writeFile(installation.programFile(QStringLiteral("config.ini")), config);

        RecordingNotifier notifier;
        Settings settings(installation.paths);
        AccountStore store(settings);
        store.installDefaults();
        settings.loadAtStartup();
        if (stored.size() == 40) {
            QVERIFY(notifier.messages().isEmpty());
            QCOMPARE(store.verify(Account::Administrator, u"730264"), AccountResult::WrongPassword);
            continue;
        }
        // A digest of the wrong length damages no copy: neither is set aside or reported as
        // unreadable. The digest warning follows each load, as the program folder's copy is
        // consulted each time.
        QList<RecordingNotifier::Message> warnings;
        int damagedCopies = 0;
        // Sorts the messages by how their text begins, as a report of an unreadable file may go on
        // after the fixed words.
        for (const RecordingNotifier::Message &message : notifier.messages()) {
            if (message.text.startsWith(uiText("Info_ConfigFile_ReadFail")))
                ++damagedCopies;
            else
                warnings.append(message);
        }
        QCOMPARE(damagedCopies, 0);
        QVERIFY(settings.damagedCopies().isEmpty());
        QVERIFY(settings.loaded);
        // Two loads, one of the data folder's copy and one of the program folder's, give one
        // warning each.
        QCOMPARE(warnings.size(), 2);
        for (const RecordingNotifier::Message &message : warnings) {
            QCOMPARE(message.severity, Severity::Warning);
            QCOMPARE(message.text, uiText("Hint_Passwd_config_file_error"));
            QCOMPARE(message.caption, message.text);
        }
        // The password is the right default one and is refused all the same: a damaged digest is
        // not quietly replaced by the default, and the result differs from a wrong password so
        // that the user learns the cause.
        QCOMPARE(store.verify(Account::Administrator, u"730264"), AccountResult::DigestDamaged);
        QCOMPARE(store.message(AccountResult::DigestDamaged),
                 uiText("Hint_Passwd_config_file_error"));
        // The other account's digest is untouched and still works.
        QCOMPARE(store.verify(Account::User, u"582947"), AccountResult::Accepted);
    }
}

void TestAccountDigests::missingDefaultsFileMakesLoginFailClearly()
{
    Installation installation(false);
    RecordingNotifier notifier;
    Settings settings(installation.paths);
    AccountStore store(settings);
    // The failure does not stop the start: the settings load as usual, and the lack shows only
    // when somebody logs in.
    QVERIFY(!store.installDefaults());
    settings.loadAtStartup();
    QCOMPARE(store.verify(Account::Administrator, u"730264"), AccountResult::DefaultsMissing);
    // The message has to name the file, so that the user knows what to put back.
    QVERIFY(store.message(AccountResult::DefaultsMissing).contains(AccountsFileName));

    // A config.ini that holds the digests still allows logging in without the defaults file.
    setBufferText(settings.CryptInfo_Admin, AdminDefaultDigest);
    // The same store now accepts the password without being set up again, so verify() looks at the
    // settings at each call.
    QCOMPARE(store.verify(Account::Administrator, u"730264"), AccountResult::Accepted);
}

void TestAccountDigests::changeChecksAndPersistsTheNewDigest()
{
    Installation installation;
    RecordingNotifier notifier;
    auto settings = std::make_unique<Settings>(installation.paths);
    auto store = std::make_unique<AccountStore>(*settings);
    store->installDefaults();
    settings->loadAtStartup();

    const QString before = store->storedDigest(Account::Administrator);
    // Each of the three refused calls has a single fault, so the result shows which check refused
    // it. Here only the old password is wrong.
    QCOMPARE(store->change(Account::Administrator, u"000000", u"s3cret!", u"s3cret!"),
             AccountResult::WrongPassword);
    // Five characters where six are needed, entered the same way twice.
    QCOMPARE(store->change(Account::Administrator, u"730264", u"12345", u"12345"),
             AccountResult::TooShort);
    QCOMPARE(store->message(AccountResult::TooShort),
             uiText("String_Passeword_Min_Length") + QStringLiteral(": 6"));
    // Both entries are long enough and differ in the last character only.
    QCOMPARE(store->change(Account::Administrator, u"730264", u"s3cret!", u"s3cret?"),
             AccountResult::NotEqual);
    QCOMPARE(store->storedDigest(Account::Administrator), before);

    // No save() follows before the files are read below, so change() itself has to write both
    // copies.
    QCOMPARE(store->change(Account::Administrator, u"730264", u"s3cret!", u"s3cret!"),
             AccountResult::Changed);
    QCOMPARE(store->storedDigest(Account::Administrator), accountDigest(u"s3cret!"));
    QCOMPARE(store->storedDigest(Account::User), UserDefaultDigest);
    for (const QString &copy : {installation.dataFile(QStringLiteral("config.ini")),
                                installation.programFile(QStringLiteral("config.ini"))}) {
        const QByteArray written = readFile(copy);
        QVERIFY(written.contains("CryptInfo_Admin=" + accountDigest(u"s3cret!").toLatin1()));
        // Searches for the password without its last character, so a shortened form would be found
        // too.
        QVERIFY(!written.contains("s3cret"));
    }

    // The next run reads the new digest back.
    store.reset();
    // The store was built on the old settings, so it is let go before they are replaced.
    settings = std::make_unique<Settings>(installation.paths);
    store = std::make_unique<AccountStore>(*settings);
    store->installDefaults();
    settings->loadAtStartup();
    QCOMPARE(store->verify(Account::Administrator, u"s3cret!"), AccountResult::Accepted);
    // The defaults were installed again for this run, but the digest loaded from config.ini takes
    // their place, so the old password is refused.
    QCOMPARE(store->verify(Account::Administrator, u"730264"), AccountResult::WrongPassword);
    // Covers both runs: refusals and the change are told by the returned result, not by a message.
    QVERIFY(notifier.messages().isEmpty());
}

QTEST_GUILESS_MAIN(TestAccountDigests)
#include "tst_account_digests.moc"
