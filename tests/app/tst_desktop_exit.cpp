// The desktop program ending on SIGTERM while its settings cannot be saved: it says so on
// standard error and ends, with no box that would wait for a click nobody makes.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

class TestDesktopExit : public QObject
{
    Q_OBJECT

private slots:
    void failedSaveAfterSignalIsPrintedAndTheProgramEnds_data();
    void failedSaveAfterSignalIsPrintedAndTheProgramEnds();
};

void TestDesktopExit::failedSaveAfterSignalIsPrintedAndTheProgramEnds_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestDesktopExit::failedSaveAfterSignalIsPrintedAndTheProgramEnds()
{
    QFETCH(int, signalNumber);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("program"));
    QVERIFY(QDir(dir.path()).mkpath("data/ostrelkit"));
    const QString program = dir.filePath("program/qelvo-pc-tool");
    const QString bin = qEnvironmentVariable("QELVO_BIN_DIR");
    QVERIFY(QFile::copy(bin + "/qelvo-pc-tool", program));
    QVERIFY(QFile::copy(bin + "/accounts.ini", dir.filePath("program/accounts.ini")));
    // Both copies of config.ini are links to themselves: neither can be written.
    for (const QString &copy :
         {dir.filePath("data/ostrelkit/config.ini"), dir.filePath("program/config.ini")})
        QVERIFY(::symlink("config.ini", QFile::encodeName(copy).constData()) == 0);

    QProcess desktop;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.path());
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", dir.path());
    env.insert("LANG", "C.UTF-8");
    desktop.setProcessEnvironment(env);
    // A network peer that refuses at once: no serial port of the machine is opened.
    desktop.start(program, {"--net", "tcp-client:127.0.0.1:9"});
    QVERIFY(desktop.waitForStarted());
    // The window is up once the program has written its language file.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("program/Language-English.ini")), 30000);
    QTest::qWait(500);
    ::kill(pid_t(desktop.processId()), signalNumber);
    const bool ended = desktop.waitForFinished(15000);
    if (!ended) {
        desktop.kill();
        desktop.waitForFinished();
    }
    const QByteArray err = desktop.readAllStandardError();
    QVERIFY2(ended, "the program waited after the signal");
    QCOMPARE(desktop.exitStatus(), QProcess::NormalExit);
    QVERIFY2(err.contains("Save config file fail!"), err.constData());
}

QTEST_GUILESS_MAIN(TestDesktopExit)
#include "tst_desktop_exit.moc"
