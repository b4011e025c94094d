// The wall operations against qelvo-devsim: the device's wall read into the model, or none; a
// change verified by reading it back, and a change the device refuses.
#include "base/settings.h"
#include "base/text_tables.h"
#include "common/devsim_process.h"
#include "common/recording_notifier.h"
#include "operation_session.h"
#include "wall/scene_operations.h"
#include "wall/wall_operations.h"
#include "wall/wall_scenes.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using Outcome = OperationResult::Outcome;

// The process is declared last and so destroyed first, before the temporary folder holding the
// port is removed.
struct Sim
{
    QTemporaryDir dir;
    QString port;
    DevsimProcess process;

    bool start(const QStringList &extra = {})
    {
        // The folder's random name goes into the file name too: a folder x-AbC gives
        // x-AbC/x-AbC-tty, so two runs side by side differ even in the last part of the path.
        port = dir.filePath(QFileInfo(dir.path()).fileName() + "-tty");
        return process.start(QStringList{"--pty", port, "--no-search"} + extra);
    }
};

// The middle in whole units: a cell from 10 to 110 gives 60. The index counts from 0, row by row,
// and at() throws when it lies outside the built screens.
QPoint centre(const WallModel &wall, int index)
{
    const WallRect &cell = wall.screens().at(size_t(index)).cellRect;
    return {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
}

} // namespace

// A slot with a _data partner runs once per row listed there and starts a new simulator each time,
// so no wall carries over from one row to the next.
class TestWallOperations : public QObject
{
    Q_OBJECT
private slots:
    void readBringsTheDevicesWall_data();
    void readBringsTheDevicesWall();
    void changeIsVerified_data();
    void changeIsVerified();
    void scenesInTheFileAndInTheDevice();
};

void TestWallOperations::readBringsTheDevicesWall_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<int>("rows"); // 0: the device holds no wall
    QTest::newRow("a stored wall") << QStringList{"--layout", "2x3"} << 2;
    QTest::newRow("no wall") << QStringList() << 0;
}

void TestWallOperations::readBringsTheDevicesWall()
{
    QFETCH(QStringList, simArgs);
    QFETCH(int, rows);
    RecordingNotifier notifier;
    Sim sim;
    QVERIFY2(sim.start(simArgs), qPrintable(sim.process.errorText()));
    OperationSession core(sim.port);
    QVERIFY(core.connect());
    WallModel &wall = core.wall;
    // A wall of one screen to start from: a read that brings the 2 x 3 wall has to replace it, and
    // a read that finds none has to leave its single row standing.
    wall.setGrid(1, 1, 1);
    wall.buildScreens();

    ReadWallOperation read(core.session, wall);
    const OperationResult result = DeviceOperation::run(read);
    // A device without a wall answers, so the outcome is Refused; holdsNoLayout() tells this case
    // from other refusals.
    if (rows == 0) {
        QCOMPARE(result.outcome, Outcome::Refused);
        QVERIFY(read.holdsNoLayout());
        QCOMPARE(result.message, uiText("NAMESPACE_TVWALL::Notification_NoDataSavedBefore"));
        QCOMPARE(wall.layout().rows, 1);
        return;
    }
    QVERIFY2(result.succeeded(), qPrintable(result.message));
    QCOMPARE(wall.layout().rows, rows);
    QCOMPARE(wall.layout().columns, 3);
    QVERIFY(wall.screens()[0].isAnchor);
    for (const WallScreen &screen : wall.screens())
        QVERIFY(screen.stitched);
}

void TestWallOperations::changeIsVerified_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("message");
    QTest::newRow("taken") << QStringList() << Outcome::Done << QString();
    // The simulator takes the code in decimal and the message shows it in hex: 144 is 0x90.
    QTest::newRow("joins refused")
        << QStringList{"--refuse-code", "144"} << Outcome::Refused << "refused request 0x90";
}

void TestWallOperations::changeIsVerified()
{
    QFETCH(QStringList, simArgs);
    QFETCH(Outcome, outcome);
    QFETCH(QString, message);
    RecordingNotifier notifier;
    Sim sim;
    QVERIFY2(sim.start(simArgs), qPrintable(sim.process.errorText()));
    OperationSession core(sim.port);
    QVERIFY(core.connect());
    WallModel &wall = core.wall;
    wall.setGrid(2, 3, 6);
    wall.buildScreens();
    // The screens are numbered 0 1 2 over 3 4 5, so a drag from 1 to 5 spans the last two columns
    // of both rows: 1, 2, 4 and 5.
    QCOMPARE(wall.selectRect(centre(wall, 1), centre(wall, 5)), 4);
    QVERIFY(wall.stitchSelection());
    wall.clearSelection();
    // Taken before the run, because the operation works on this same model; afterwards nothing
    // independent would be left to compare it with.
    const WallShape sent = WallShape::of(wall);

    VerifyWallOperation verification(core.session, wall, true);
    const OperationResult result = DeviceOperation::run(verification);
    QCOMPARE(result.outcome, outcome);
    QVERIFY2(result.message.contains(message), qPrintable(result.message));
    if (outcome == Outcome::Done)
        QCOMPARE(WallShape::of(wall), sent);
}

void TestWallOperations::scenesInTheFileAndInTheDevice()
{
    RecordingNotifier notifier;
    QTemporaryDir folders;
    AppPaths paths;
    paths.programFolder = folders.filePath("program");
    paths.dataFolder = folders.filePath("data");
    QDir().mkpath(paths.programFolder);
    QDir().mkpath(paths.dataFolder);
    // The folders outlive both passes, so the file saved in the first pass is still there in the
    // second. The walls differ for that reason: if the device pass loaded the 2 x 3 scene from the
    // file, the comparison with its own 2 x 2 wall would fail.
    for (const bool onDevice : {false, true}) {
        Sim sim;
        QVERIFY2(sim.start(onDevice ? QStringList{"--scene-count", "4", "--layout", "2x2"}
                                    : QStringList{"--layout", "2x3"}),
                 qPrintable(sim.process.errorText()));
        OperationSession core(sim.port);
        Settings settings(paths);
        WallScenes scenes(core.wall, settings);
        QVERIFY(core.connect());
        const WallShape saved = WallShape::of(core.wall);

        SaveSceneOperation save(core.session, core.wall, scenes, 2, QString());
        const OperationResult stored = DeviceOperation::run(save);
        QVERIFY2(stored.succeeded(), qPrintable(stored.message));
        QCOMPARE(save.keptByDevice(), onDevice);
        // Slots count from 0 and default names from 1, so slot 2 becomes number 3.
        QCOMPARE(save.savedName(), uiText("NAMESPACE_TVWALL::String_Scene") + " 3");

        // Another wall, then the scene again: the device reports the saved wall back.
        core.wall.dissolveAll();
        core.wall.setGrid(1, 2, 2);
        core.wall.buildScreens();
        // The other wall has to reach the device and not just the model. Otherwise the device
        // would still hold the saved wall, and the load below would prove nothing about it.
        VerifyWallOperation change(core.session, core.wall, true);
        QVERIFY(DeviceOperation::run(change).succeeded());
        LoadSceneOperation load(core.session, core.wall, scenes, 2);
        const OperationResult loaded = DeviceOperation::run(load);
        QVERIFY2(loaded.succeeded(), qPrintable(loaded.message));
        QCOMPARE(WallShape::of(core.wall), saved);

        // A slot never saved: the file's text, or the device's refusal.
        LoadSceneOperation empty(core.session, core.wall, scenes, 3);
        // With a scene count of 4 the slots are 0 to 3, so this one exists but holds nothing.
        const OperationResult nothing = DeviceOperation::run(empty);
        QCOMPARE(nothing.outcome, Outcome::Refused);
        QVERIFY2(nothing.message.contains(
                     onDevice ? QStringLiteral("refused request 0x98")
                              : uiText("NAMESPACE_TVWALL::Notification_NoDataSavedBefore")),
                 qPrintable(nothing.message));
        // The refused load leaves the wall that the load before it brought.
        QCOMPARE(WallShape::of(core.wall), saved);
    }
}

QTEST_GUILESS_MAIN(TestWallOperations)
#include "tst_wall_operations.moc"
