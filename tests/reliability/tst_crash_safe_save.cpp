// A save killed at any moment leaves its file either as it was or as it was going to be: a child
// process saves in a loop, with a new generation of names each time, and is killed with SIGKILL
// at random moments; every file left behind is whole and of one generation. Both files the
// program saves as the user works are shown: config.ini (port and scene names) and the scene file.
#include "base/atomic_file.h"
#include "base/ini_file.h"
#include "base/settings.h"
#include "wall/scene_file.h"
#include "wall/scene_slots.h"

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
constexpr int Rounds = 200;
const char *const ChildFlag = "--save-forever";
const QString ConfigFileName = QStringLiteral("config.ini");

// Every name of a generation carries its number, so a file mixing two saves shows.
QString nameOf(int generation, int item)
{
    return QStringLiteral("gen%1-item%2").arg(generation).arg(item);
}

QString generationOf(const QString &name)
{
    return name.section(u'-', 0, 0);
}

AppPaths pathsIn(const QString &folder)
{
    return AppPaths{folder, folder, true};
}

void configure(Settings &stored)
{
    stored.g_iMatrix_M = Outputs;
    stored.g_iMatrix_N = Inputs;
    stored.rebuildPortNameKeys();
}

// The scene a generation saves into slot 0: a 4 x 4 wall whose screens carry the generation.
SceneFile::Slot sceneOf(int generation)
{
    SceneFile::Slot slot = validSlot(4, 4);
    for (WallScreen &screen : slot.screens)
        screen.name = nameOf(generation, screen.index);
    return slot;
}

enum class SavedFile { Config, Scenes };

[[noreturn]] void saveForever(SavedFile kind, const QString &folder)
{
    Settings stored(pathsIn(folder));
    configure(stored);
    const SceneStore scenes(pathsIn(folder));
    for (int generation = 1;; ++generation) {
        if (kind == SavedFile::Scenes) {
            const SceneFile::Slot slot = sceneOf(generation);
            scenes.save(0, slot.header, slot.screens);
            continue;
        }
        for (int port = 0; port < Outputs; ++port)
            setBufferText(stored.outputNames[size_t(port)], nameOf(generation, port));
        for (int port = 0; port < Inputs; ++port)
            setBufferText(stored.inputNames[size_t(port)], nameOf(generation, port));
        for (size_t scene = 0; scene < stored.sceneNames.size(); ++scene)
            setBufferText(stored.sceneNames[scene], nameOf(generation, int(scene)));
        stored.save();
    }
}

// Empty when config.ini is whole and of one generation, else what is wrong.
QString configFault(const QString &folder)
{
    Settings back(pathsIn(folder));
    configure(back);
    IniSection *const sections[] = {&back.section()};
    if (readIniFile(QDir(folder).filePath(ConfigFileName), sections) != IniReadResult::Read)
        return QStringLiteral("config.ini does not read to its end");
    if (back.g_iMatrix_M != Outputs)
        return QStringLiteral("config.ini lost its matrix size");
    const QString generation = generationOf(bufferText(back.outputNames[0]));
    if (!generation.startsWith(u"gen"))
        return QStringLiteral("config.ini holds no names");
    QStringList names;
    for (const TextBuffer &name : back.inputNames)
        names.append(bufferText(name));
    for (const TextBuffer &name : back.sceneNames)
        names.append(bufferText(name));
    for (const QString &name : names) {
        if (generationOf(name) != generation)
            return QStringLiteral("config.ini mixes %1 with %2").arg(generation, name);
    }
    return {};
}

QString sceneFault(const QString &folder)
{
    const QString path = QDir(folder).filePath(SceneFile::FileName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the scene file cannot be opened");
    const QByteArray bytes = file.readAll();
    // Slot 0 of a missing file: the headers and the sixteen records, nothing cut short.
    if (bytes.size() != SceneFile::RecordsOffset + 16 * SceneFile::RecordSize)
        return QStringLiteral("the scene file holds %1 bytes").arg(bytes.size());
    const std::optional<SceneFile::Slot> slot = SceneFile::readSlot(bytes, 0, {Outputs, Inputs});
    if (!slot)
        return QStringLiteral("the saved scene does not read back");
    const QString generation = generationOf(slot->screens.front().name);
    for (const WallScreen &screen : slot->screens) {
        if (generationOf(screen.name) != generation)
            return QStringLiteral("the scene mixes %1 with %2").arg(generation, screen.name);
    }
    return {};
}

} // namespace

class TestCrashSafeSave : public QObject
{
    Q_OBJECT

private slots:
    void killedSavesLeaveWholeFiles_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("config.ini") << int(SavedFile::Config) << ConfigFileName;
        QTest::newRow("scene file") << int(SavedFile::Scenes) << SceneFile::FileName;
    }

    void killedSavesLeaveWholeFiles()
    {
        QFETCH(int, kind);
        QFETCH(QString, fileName);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        int checked = 0;
        for (int round = 0; round < Rounds; ++round) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {ChildFlag, QString::number(kind), dir.path()});
            QVERIFY(child.waitForStarted());
            // The first rounds also catch the very first save.
            QTest::qWait(int(QRandomGenerator::global()->bounded(round < 5 ? 5 : 40)));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished());
            if (!QFile::exists(path))
                continue; // killed before its first save finished
            const QString fault = SavedFile(kind) == SavedFile::Config ? configFault(dir.path())
                                                                       : sceneFault(dir.path());
            QVERIFY2(fault.isEmpty(),
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(fault)));
            ++checked;
        }
        QVERIFY(checked > Rounds / 2);
        // No temporary file of an interrupted save is left for the user to take for the file.
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QVERIFY2(name == fileName || isSaveTemporaryName(name, fileName), qPrintable(name));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], ChildFlag) == 0)
        saveForever(SavedFile(QByteArray(argv[2]).toInt()), QString::fromLocal8Bit(argv[3]));
    TestCrashSafeSave test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crash_safe_save.moc"
