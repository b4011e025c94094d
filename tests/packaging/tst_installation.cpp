// The installed program: `cmake --install` into a temporary prefix, then the installed programs
// run from there, read their shipped files from share/ and write only into the data folder.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

// Relative to the install prefix; the closing slash lets a file name be appended directly.
const QString Share = QStringLiteral("share/qelvo-pc-tool/");
const QString AppId = QStringLiteral("com.ostrelkit.QelvoPcTool");

// What a finished child process left behind. The exit code stays -1 when the program did not
// start, timed out or crashed, so a check against 0 fails in all these cases.
struct Run
{
    int exitCode = -1;
    QByteArray output;
};

// Blocks until the program ends or the timeout passes. It never fails the test itself: callers
// check exitCode and show output as the reason.
Run run(const QString &program, const QStringList &arguments, int timeoutMs = 60000)
{
    QProcess process;
    process.start(program, arguments);
    Run result;
    // This is also false when the program could not be started at all, so the text below covers
    // both cases. After the kill, the short wait lets the child end before its QProcess is
    // destroyed.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        result.output = "did not finish: " + program.toUtf8();
        return result;
    }
    result.output = process.readAllStandardOutput();
    // After a crash the code from QProcess is not meaningful, so -1 is kept.
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    // Standard error is added only on failure: versions() compares the output exactly, and a
    // warning printed by a successful run must not disturb that.
    if (result.exitCode != 0)
        result.output += process.readAllStandardError();
    return result;
}

// Whether the simulator has received a request that the program sends only after it read the
// first route table: the scene capability read (0x99) of a chassis below 36.
bool sawSceneRead(const QString &logPath)
{
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    while (!file.atEnd()) {
        // The simulator may still be writing the last line. A partial line does not parse and
        // gives an empty object, which matches nothing; the next poll reads the file again from
        // the start.
        const QJsonObject record = QJsonDocument::fromJson(file.readLine()).object();
        if (record.value("dir").toString() == "rx" &&
            record.value("hex").toString().startsWith("7B 7B 99"))
            return true;
    }
    return false;
}

// Paths are relative to the folder and sorted, because the iterator promises no order and callers
// compare whole lists. Only names are listed, so a file changed in place does not show.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

} // namespace

// The installation is made once in initTestCase() and shared by all tests through m_prefix. Qt
// Test calls each _data() function first, then runs its test once per row.
class TstInstallation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installedFiles_data();
    void installedFiles();
    void versions_data();
    void versions();
    void desktopEntryAndMetainfoValidate_data();
    void desktopEntryAndMetainfoValidate();
    void installedProgramReadsTheDevice_data();
    void installedProgramReadsTheDevice();

private:
    QString installed(const QString &path) const { return m_prefix.filePath(path); }

    QTemporaryDir m_prefix;
};

void TstInstallation::initTestCase()
{
    QVERIFY(m_prefix.isValid());
    const QString cmake = qEnvironmentVariable("QELVO_CMAKE");
    const QString buildDir = qEnvironmentVariable("QELVO_BUILD_DIR");
    QVERIFY2(!cmake.isEmpty() && !buildDir.isEmpty(), "run this test through CTest");
    // A failure here keeps Qt Test from running the other tests, which all need the installed
    // tree.
    const Run install = run(cmake, {"--install", buildDir, "--prefix", m_prefix.path()});
    QVERIFY2(install.exitCode == 0, install.output.constData());
}

void TstInstallation::installedFiles_data()
{
    QTest::addColumn<QString>("path");
    for (const char *program : {"qelvo-pc-tool", "qelvo-ctl", "qelvo-devsim"}) {
        QTest::newRow(program) << QString("bin/") + program;
        QTest::newRow(qPrintable(QString("man ") + program))
            << QString("share/man/man1/%1.1.gz").arg(program);
    }
    // The names hold UTF-8 bytes, hence fromUtf8() for the path with Chinese characters.
    for (const char *file :
         {"accounts.ini", "network_module.ini", "Language-English.ini", "Language-中文.ini"})
        QTest::newRow(file) << Share + QString::fromUtf8(file);
    QTest::newRow("desktop entry") << "share/applications/" + AppId + ".desktop";
    QTest::newRow("metainfo") << "share/metainfo/" + AppId + ".metainfo.xml";
    QTest::newRow("svg icon") << "share/icons/hicolor/scalable/apps/qelvo-pc-tool.svg";
    // Both %1 marks take the same number: 48 gives the folder 48x48.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        QTest::newRow(qPrintable(QString("icon %1").arg(size)))
            << QString("share/icons/hicolor/%1x%1/apps/qelvo-pc-tool.png").arg(size);
    QTest::newRow("copyright") << "share/doc/qelvo-pc-tool/copyright";
    QTest::newRow("changelog") << "share/doc/qelvo-pc-tool/changelog.gz";
}

void TstInstallation::installedFiles()
{
    QFETCH(QString, path);
    // QFileInfo reports size 0 for a missing file, so one check covers missing and empty.
    QVERIFY2(QFileInfo(installed(path)).size() > 0, qPrintable(path + " is missing or empty"));
    if (path.endsWith(".png")) {
        // The expected size comes from the path: in share/icons/hicolor/48x48/apps/..., part 3
        // counted from 0 is "48x48", and the text before the x gives 48.
        const int size = path.section('/', 3, 3).section('x', 0, 0).toInt();
        QImage icon(installed(path));
        // An image that cannot be decoded is null and has size 0 x 0, so it fails here too.
        QCOMPARE(icon.size(), QSize(size, size));
    }
}

void TstInstallation::versions_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("qelvo-ctl") << "qelvo-ctl";
    QTest::newRow("qelvo-pc-tool") << "qelvo-pc-tool";
    QTest::newRow("qelvo-devsim") << "qelvo-devsim";
}

void TstInstallation::versions()
{
    QFETCH(QString, program);
    const Run version = run(installed("bin/" + program), {"--version"});
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(QString::fromUtf8(version.output).trimmed(), program + " " + QELVO_VERSION);
}

void TstInstallation::desktopEntryAndMetainfoValidate_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("path");
    QTest::newRow("desktop entry")
        << "desktop-file-validate" << QStringList{} << "share/applications/" + AppId + ".desktop";
    QTest::newRow("metainfo") << "appstreamcli" << QStringList{"validate", "--no-net"}
                              << "share/metainfo/" + AppId + ".metainfo.xml";
}

void TstInstallation::desktopEntryAndMetainfoValidate()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    QFETCH(QString, path);
    const QString program = QStandardPaths::findExecutable(tool);
    QVERIFY2(!program.isEmpty(), qPrintable(tool + " is missing: run tools/setup.sh"));
    // The file goes last, after the row's own arguments, as in "validate --no-net FILE".
    const Run check = run(program, arguments << installed(path));
    QVERIFY2(check.exitCode == 0, check.output.constData());
    // The metainfo file is configured at build time; a placeholder left in it is a fault.
    QFile file(installed(path));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains('@'));
}

void TstInstallation::installedProgramReadsTheDevice_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language");
    QTest::newRow("English system") << "en_GB.UTF-8"
                                    << "English";
    QTest::newRow("Chinese system") << "zh_CN.UTF-8"
                                    << "中文";
}

void TstInstallation::installedProgramReadsTheDevice()
{
    QFETCH(QString, locale);
    QFETCH(QString, language);
    // A fresh home for each row: settings saved under the first locale cannot decide the language
    // under the second.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Taken before either program starts, to show at the end that the run added or removed no file
    // in the installation.
    const QStringList binBefore = filesUnder(installed("bin"));
    const QStringList shareBefore = filesUnder(installed("share"));

    QProcess devsim;
    const QString tty = home.filePath("tty");
    const QString log = home.filePath("devsim.jsonl");
    devsim.setProcessChannelMode(QProcess::MergedChannels);
    devsim.start(installed("bin/qelvo-devsim"), {"--pty", tty, "--no-search", "--log", log});
    QVERIFY(devsim.waitForStarted(5000));
    // A started process need not have created its terminal yet, and the path must exist before it
    // is passed to the program as its port.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(tty), 5000);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A value that already begins with "offscreen" is kept, along with any options after it.
    if (!env.value("QT_QPA_PLATFORM").startsWith("offscreen"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", home.path());
    // LANGUAGE would take precedence over LC_ALL and LANG when the interface language is chosen.
    env.remove("LANGUAGE");
    env.insert("LC_ALL", locale);
    env.insert("LANG", locale);
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(installed("bin/qelvo-pc-tool"), {"--port", tty});
    QVERIFY(program.waitForStarted(5000));

    QElapsedTimer clock;
    clock.start();
    // Ends on the awaited request, after 30 s, or as soon as the program exits, so an early crash
    // does not cost the full wait.
    while (!sawSceneRead(log) && clock.elapsed() < 30000 && program.state() == QProcess::Running)
        QTest::qWait(100);
    // Asked once more, since the loop may have ended for another reason. The result is checked
    // only after both processes are told to stop, because a failed QVERIFY leaves the function at
    // once.
    const bool readRoutes = sawSceneRead(log);

    ::kill(pid_t(program.processId()), SIGTERM);
    const bool ended = program.waitForFinished(10000);
    if (!ended)
        program.kill();
    ::kill(pid_t(devsim.processId()), SIGTERM);
    if (!devsim.waitForFinished(5000))
        devsim.kill();
    const QByteArray output = program.readAll();
    QVERIFY2(readRoutes, output.constData());
    // Death by the signal itself would count as a crash exit; the program has to handle SIGTERM
    // and leave with code 0.
    QVERIFY2(ended && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
             output.constData());

    // Everything it wrote went to the data folder: config.ini, and no language file, since the
    // language came from share/.
    QCOMPARE(filesUnder(installed("bin")), binBefore);
    QCOMPARE(filesUnder(installed("share")), shareBefore);
    const QString data = home.filePath("data/ostrelkit");
    QCOMPARE(filesUnder(data), QStringList{"config.ini"});
    QFile config(data + "/config.ini");
    QVERIFY(config.open(QIODevice::ReadOnly));
    // Read after the program has ended. Including the line end makes the whole value match, so a
    // longer name starting with "English" would not pass.
    QVERIFY2(QString::fromUtf8(config.readAll()).contains("CurrentLanguage=" + language + "\r\n"),
             qPrintable(language));
}

QTEST_GUILESS_MAIN(TstInstallation)
#include "tst_installation.moc"
