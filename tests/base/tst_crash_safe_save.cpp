// A save killed at any moment leaves config.ini either as it was or as it was going to be: a
// child process saves in a loop with a new generation of port names each time, and is killed
// with SIGKILL at random moments; every file left behind is whole.
#include "base/ini_file.h"
#include "base/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

constexpr int Outputs = 64;
constexpr int Inputs = 64;
const char *const ChildFlag = "--save-forever";

// Every port name of a generation carries its number, so a file mixing two saves shows.
QString portName(int generation, int port)
{
    return QStringLiteral("gen%1-port%2").arg(generation).arg(port);
}

void configure(Settings &stored)
{
    stored.g_iMatrix_M = Outputs;
    stored.g_iMatrix_N = Inputs;
    stored.rebuildPortNameKeys();
}

int saveForever(const QString &folder)
{
    Settings stored(AppPaths{folder, folder, true});
    configure(stored);
    for (int generation = 1;; ++generation) {
        for (int port = 0; port < Outputs; ++port)
            setBufferText(stored.outputNames[size_t(port)], portName(generation, port));
        for (int port = 0; port < Inputs; ++port)
            setBufferText(stored.inputNames[size_t(port)], portName(generation, port));
        stored.save();
    }
}

} // namespace

class TestCrashSafeSave : public QObject
{
    Q_OBJECT

private slots:
    void killedSavesLeaveWholeFiles();
};

void TestCrashSafeSave::killedSavesLeaveWholeFiles()
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("config.ini"));
    int checked = 0;
    for (int round = 0; round < 200; ++round) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {ChildFlag, dir.path()});
        QVERIFY(child.waitForStarted());
        // The first rounds also catch the very first save.
        QTest::qWait(int(QRandomGenerator::global()->bounded(round < 5 ? 5 : 40)));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        if (!QFile::exists(path))
            continue; // killed before its first save finished
        Settings back(AppPaths{dir.path(), dir.path(), true});
        configure(back);
        IniSection *const sections[] = {&back.section()};
        QCOMPARE(readIniFile(path, sections), IniReadResult::Read);
        QCOMPARE(back.g_iMatrix_M, Outputs);
        const QString first = bufferText(back.outputNames[0]);
        const QString generation = first.section(u'-', 0, 0);
        QVERIFY2(generation.startsWith(u"gen"), qPrintable(first));
        for (int port = 0; port < Inputs; ++port) {
            QCOMPARE(bufferText(back.inputNames[size_t(port)]).section(u'-', 0, 0), generation);
        }
        ++checked;
    }
    QVERIFY(checked > 100);
    // No temporary file of an interrupted save is left for the user to find as config.ini.
    for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
        QVERIFY2(name == u"config.ini" || name.startsWith(u"config.ini."), qPrintable(name));
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], ChildFlag) == 0)
        return saveForever(QString::fromLocal8Bit(argv[2]));
    TestCrashSafeSave test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crash_safe_save.moc"
