// Hostile files at start: the real program is started offscreen on each damaged, huge or odd
// config.ini, language file, accounts.ini and data folder. It must start (or say why it cannot)
// without hanging, show the message its files call for, and leave after its save at exit either
// a sound config.ini or the old one with "Save config file fail!". A file the program cannot read
// must not be lost. All cases run side by side, so the table costs one start-up.
#include "base/ini_file.h"
#include "base/settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int StartWaitMs = 8000;
constexpr int ExitWaitMs = 20000;

const QByteArray ReadFail = "Read config file fail!";
const QByteArray SaveFail = "Save config file fail!";

// A config.ini as the program writes it, for a 4 x 4 matrix with names the user chose.
QByteArray goodConfig()
{
    Settings settings;
    settings.g_iMatrix_M = 4;
    settings.g_iMatrix_N = 4;
    settings.rebuildPortNameKeys();
    setBufferText(settings.outputNames[0], u"Stage left");
    setBufferText(settings.inputNames[1], u"Camera");
    // Digests of the right length, so that the program accepts the file as its own.
    setBufferText(settings.CryptInfo_User, QString(AccountDigestLength, u'A'));
    setBufferText(settings.CryptInfo_Admin, QString(AccountDigestLength, u'B'));
    const IniSection *const sections[] = {&settings.section()};
    return iniFileContent(sections);
}

QByteArray utf16(const QByteArray &utf8)
{
    const QString text = QString::fromUtf8(utf8.mid(3));
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes;
}

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

QByteArray withValue(const char *key, const char *value)
{
    QByteArray content = goodConfig();
    const qsizetype at = content.indexOf(QByteArray(key) + '=');
    const qsizetype end = content.indexOf('\r', at);
    return content.replace(at, end - at, QByteArray(key) + '=' + value);
}

QByteArray languageChoice(const char *language)
{
    return goodConfig().replace("CurrentLanguage=", QByteArray("CurrentLanguage=") + language);
}

QByteArray manyKeys(int count)
{
    QByteArray content("\xEF\xBB\xBF[Matrix-Ctrl]\r\n");
    for (int i = 0; i < count; ++i)
        content += "String_Key" + QByteArray::number(i) + "=Text " + QByteArray::number(i) + "\r\n";
    return content;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

enum class Place { Data, Program };

struct HostileCase
{
    QString name;
    Place place = Place::Data;
    QString file = QStringLiteral("config.ini");
    QByteArray content;
    QByteArray message;          // what the program must say; empty: nothing in particular
    bool keepOriginal = false;   // the bytes of the file must survive somewhere beside it
    bool keepNames = false;      // the new config.ini still holds the user's names
    bool readOnlyData = false;   // the data folder is a read-only file system
    bool dataIsFile = false;     // the data folder's path is a regular file
    bool unreadableData = false; // the data folder can be neither read nor searched
};

QList<HostileCase> cases()
{
    const QByteArray good = goodConfig();
    QList<HostileCase> table;
    const auto add = [&table](const char *name, const QByteArray &content) -> HostileCase & {
        table.append(HostileCase{});
        table.last().name = QString::fromLatin1(name);
        table.last().content = content;
        return table.last();
    };
    const auto language = [&add](const char *name, const char *file, const QByteArray &content) {
        HostileCase &entry = add(name, content);
        entry.place = Place::Program;
        entry.file = QString::fromLatin1(file);
    };
    add("empty", {});
    HostileCase &binary = add("binary", randomBytes(64 * 1024, 1));
    binary.keepOriginal = true;
    HostileCase &huge =
        add("50 MB", good + QByteArray("; filler line.\r\n").repeated(50 * 1024 * 1024 / 16));
    huge.keepNames = true;
    add("one 1 MB line", good + "Output2=" + QByteArray(1024 * 1024, 'a') + "\r\n").keepNames =
        true;
    add("without byte-order mark", good.mid(3)).keepNames = true;
    HostileCase &wide = add("UTF-16", utf16(good));
    wide.message = ReadFail;
    wide.keepOriginal = true;
    add("g_iMatrix_M 0", withValue("g_iMatrix_M", "0"));
    add("g_iMatrix_M -1", withValue("g_iMatrix_M", "-1"));
    add("g_iMatrix_M 99999", withValue("g_iMatrix_M", "99999"));
    add("g_iMatrix_M text", withValue("g_iMatrix_M", "four"));
    add("duplicated sections", good + "\r\n" + good.mid(3));
    language("huge language file", "Language-Huge.ini",
             manyKeys(20) + QByteArray(30 * 1024 * 1024, 'x'));
    language("binary language file", "Language-Binary.ini", randomBytes(256 * 1024, 2));
    language("language file of 100000 keys", "Language-Many.ini", manyKeys(100000));
    language("damaged accounts.ini", "accounts.ini", randomBytes(4096, 3));
    HostileCase &readOnly = add("read-only data folder", good);
    readOnly.message = SaveFail;
    readOnly.keepOriginal = true;
    readOnly.readOnlyData = true;
    HostileCase &unreadable = add("unreadable data folder", good);
    unreadable.message = SaveFail;
    unreadable.unreadableData = true;
    add("data folder is a file", {}).dataIsFile = true;
    return table;
}

// The language cases need config.ini to choose the language.
QByteArray configFor(const HostileCase &hostile)
{
    if (hostile.file.startsWith("Language-"))
        return languageChoice(hostile.file.mid(9).chopped(4).toLatin1().constData());
    return goodConfig();
}

// One started program with its own folders.
struct Started
{
    HostileCase hostile;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QProcess> process;
    QString dataFolder;
    QString programFolder;
    QByteArray original; // the hostile config.ini as written
    bool mounted = false;
    QString skipped;
    bool runningAfterStart = false;
    bool endedInTime = false;
    int exitCode = -1;
    QByteArray output;
};

bool linkOrCopy(const QString &from, const QString &to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ||
           QFile::copy(from, to);
}

void prepare(Started &started)
{
    const HostileCase &hostile = started.hostile;
    started.dir = std::make_unique<QTemporaryDir>();
    QTemporaryDir &dir = *started.dir;
    started.programFolder = dir.filePath("program");
    started.dataFolder = dir.filePath("data/ostrelkit");
    QDir().mkpath(started.programFolder);
    const QString bin = qEnvironmentVariable("QELVO_BIN_DIR");
    // A folder handed to another user gets a copy: a link would hand over the build's program.
    if (hostile.unreadableData)
        QFile::copy(bin + "/qelvo-pc-tool", started.programFolder + "/qelvo-pc-tool");
    else
        linkOrCopy(bin + "/qelvo-pc-tool", started.programFolder + "/qelvo-pc-tool");
    QFile::copy(bin + "/accounts.ini", started.programFolder + "/accounts.ini");

    if (hostile.dataIsFile) {
        writeFile(dir.filePath("data/ostrelkit"), "not a folder");
    } else if (hostile.readOnlyData) {
        QDir().mkpath(started.dataFolder);
        if (!run("mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", started.dataFolder})) {
            started.skipped = "a tmpfs cannot be mounted here (needs root)";
            return;
        }
        started.mounted = true;
        writeFile(started.dataFolder + "/config.ini", hostile.content);
        if (!run("mount", {"-o", "remount,ro", started.dataFolder})) {
            started.skipped = "the tmpfs cannot be made read-only";
            return;
        }
    } else if (hostile.unreadableData) {
        writeFile(started.dataFolder + "/config.ini", hostile.content);
        // Root reads every folder: the program runs as an unprivileged user then, who owns the
        // test's folders but may not enter the data folder.
        if (::geteuid() == 0 && !run("chown", {"-R", "nobody:nogroup", dir.path()})) {
            started.skipped = "the folders cannot be handed to the user nobody";
            return;
        }
    } else if (hostile.place == Place::Data) {
        writeFile(started.dataFolder + "/" + hostile.file, hostile.content);
    } else {
        writeFile(started.programFolder + "/" + hostile.file, hostile.content);
        writeFile(started.dataFolder + "/config.ini", configFor(hostile));
    }
    started.original = contentOf(started.dataFolder + "/config.ini");
    if (hostile.unreadableData)
        QFile::setPermissions(started.dataFolder, QFileDevice::Permissions());

    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.value("QT_QPA_PLATFORM").startsWith("offscreen"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", dir.path());
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", dir.path());
    env.insert("LANG", "C.UTF-8");
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::MergedChannels);
    const QString program = started.programFolder + "/qelvo-pc-tool";
    if (hostile.unreadableData && ::geteuid() == 0)
        process->start("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", program});
    else
        process->start(program, {});
    started.process = std::move(process);
}

// The file is what the program writes: UTF-8 with its mark, the section, a readable matrix size.
QString unsoundReason(const QString &path)
{
    const QByteArray content = contentOf(path);
    if (!content.startsWith("\xEF\xBB\xBF[USER-DATA]\r\n"))
        return QStringLiteral("%1 does not start with the section: %2")
            .arg(path, QString::fromLatin1(content.left(40).toHex(' ')));
    Settings settings;
    IniSection *const sections[] = {&settings.section()};
    if (readIniData(content, sections) != IniReadResult::Read)
        return path + " does not read to its end";
    if (settings.g_iMatrix_M < 0 || settings.g_iMatrix_M > 255 || settings.g_iMatrix_N < 0 ||
        settings.g_iMatrix_N > 255)
        return QStringLiteral("%1 stores a matrix of %2 x %3")
            .arg(path)
            .arg(settings.g_iMatrix_M)
            .arg(settings.g_iMatrix_N);
    return {};
}

// The original bytes are still in some file of the folder: in place, or kept aside.
bool keptSomewhere(const QString &folder, const QByteArray &original)
{
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        if (contentOf(QDir(folder).filePath(name)) == original)
            return true;
    }
    return false;
}

} // namespace

class TestHostileStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        for (const HostileCase &hostile : cases()) {
            m_started.emplace_back();
            m_started.back().hostile = hostile;
        }
        for (Started &started : m_started)
            prepare(started);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < StartWaitMs)
            QTest::qWait(200);
        for (Started &started : m_started) {
            if (!started.process)
                continue;
            started.runningAfterStart = started.process->state() == QProcess::Running;
            if (started.runningAfterStart)
                ::kill(pid_t(started.process->processId()), SIGTERM);
        }
        // A message box at exit ("Save config file fail!") waits for its OK; a further SIGTERM
        // closes it as the user's click would.
        clock.restart();
        while (clock.elapsed() < ExitWaitMs) {
            bool anyRunning = false;
            for (Started &started : m_started) {
                if (started.process && started.process->state() == QProcess::Running) {
                    anyRunning = true;
                    ::kill(pid_t(started.process->processId()), SIGTERM);
                }
            }
            if (!anyRunning)
                break;
            QTest::qWait(2000);
        }
        for (Started &started : m_started) {
            if (!started.process)
                continue;
            started.endedInTime = started.process->state() == QProcess::NotRunning;
            if (!started.endedInTime) {
                started.process->kill();
                started.process->waitForFinished(2000);
            }
            started.exitCode = started.process->exitCode();
            started.output = started.process->readAll();
        }
    }

    void cleanupTestCase()
    {
        for (Started &started : m_started) {
            if (started.mounted)
                run("umount", {started.dataFolder});
            if (started.hostile.unreadableData)
                QFile::setPermissions(started.dataFolder, QFileDevice::ReadOwner |
                                                              QFileDevice::WriteOwner |
                                                              QFileDevice::ExeOwner);
        }
    }

    void startsSaysAndSaves_data()
    {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < m_started.size(); ++i)
            QTest::newRow(qPrintable(m_started[i].hostile.name)) << int(i);
    }
    void startsSaysAndSaves()
    {
        QFETCH(int, index);
        const Started &started = m_started[size_t(index)];
        const HostileCase &hostile = started.hostile;
        if (!started.skipped.isEmpty())
            QSKIP(qPrintable(started.skipped));
        const QByteArray output = started.output;
        QVERIFY2(started.runningAfterStart || !output.trimmed().isEmpty(),
                 "the program ended at start without saying why");
        QVERIFY2(started.runningAfterStart, output.constData());
        QVERIFY2(started.endedInTime, "the program hung instead of ending on SIGTERM");
        QVERIFY2(started.process->exitStatus() == QProcess::NormalExit && started.exitCode == 0,
                 output.constData());
        if (!hostile.message.isEmpty())
            QVERIFY2(output.contains(hostile.message), output.constData());

        const QString dataCopy = started.dataFolder + "/config.ini";
        if (hostile.readOnlyData || hostile.unreadableData) {
            QVERIFY2(output.contains(SaveFail), output.constData());
            QCOMPARE(contentOf(dataCopy), started.original);
        } else if (hostile.dataIsFile) {
            const QString reason = unsoundReason(started.programFolder + "/config.ini");
            QVERIFY2(reason.isEmpty(), qPrintable(reason));
        } else {
            const QString reason = unsoundReason(dataCopy);
            QVERIFY2(reason.isEmpty(), qPrintable(reason + "\n" + output));
        }
        if (hostile.keepNames) {
            const QByteArray saved = contentOf(dataCopy);
            QVERIFY2(saved.contains("Output1=Stage left") && saved.contains("Input2=Camera"),
                     saved.left(400).constData());
        }
        if (hostile.keepOriginal) {
            QVERIFY2(keptSomewhere(started.dataFolder, started.original),
                     "the file the program could not read is lost");
        }
    }

private:
    // Kept in place: each owns its process and folder.
    std::vector<Started> m_started;
};

QTEST_MAIN(TestHostileStart)
#include "tst_hostile_start.moc"
