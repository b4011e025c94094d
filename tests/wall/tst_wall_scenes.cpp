// The scene file against hand-made bytes, the checks a slot from outside must pass, the save
// that replaces the file whole, and saving and recalling scenes in the file and in the device.
#include "base/atomic_file.h"
#include "base/settings.h"
#include "base/text_tables.h"
#include "scene_slots.h"
#include "wall/scene_file.h"
#include "wall/wall_scenes.h"
#include "wall_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <sys/stat.h>

namespace {

// A file that can't be opened reads as empty, so a missing file shows up as a failed comparison of
// size or content in the caller.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads four bytes as little-endian whatever the host's byte order. The offset isn't checked:
// offset + 4 must not exceed the size.
int32_t int32At(const QByteArray &bytes, qsizetype offset)
{
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

// Creates both folders, since a save needs its target folder to exist. They go with the
// QTemporaryDir, which therefore has to outlive whatever uses the paths.
AppPaths pathsIn(const QTemporaryDir &dir)
{
    AppPaths paths;
    paths.programFolder = dir.filePath("program");
    paths.dataFolder = dir.filePath("data");
    QDir().mkpath(paths.programFolder);
    QDir().mkpath(paths.dataFolder);
    return paths;
}

// The wall with its scenes kept in a folder of their own.
struct ScenesFixture : WallFixture
{
    explicit ScenesFixture(int outputs = 16, int inputs = 16) : WallFixture(outputs, inputs) {}

    // Members are built in this order: the settings need the folder, and the scenes need the
    // settings. The wall the scenes refer to comes from the base, which is complete before any of
    // them.
    QTemporaryDir dir;
    Settings settings{pathsIn(dir)};
    WallScenes scenes{wall(), settings};
};

// Starts from an empty file, so the slot given is the one slot written; what lies before its
// records is filled in by withSlot().
QByteArray fileWith(int slotIndex, const SceneFile::Slot &slot)
{
    return SceneFile::withSlot({}, slotIndex, slot.header, slot.screens);
}

} // namespace

class TestWallScenes : public QObject
{
    Q_OBJECT
private slots:
    void slotThreeIntoMissingFile();
    void recordsRoundTrip();
    void refusedSlots_data();
    void refusedSlots();
    void saveReplacesTheWholeFile();
    void failedSaveKeepsTheOldFile();
    void programFolderCopyIsRead();
    void loadReplacesTheWall();
    void refusedLoadKeepsTheWall();
    void scenesAcrossMatrixSizes();
    void deviceKeepsScenes();
    void slotEntries_data();
    void slotEntries();
    void sceneNames();
};

void TestWallScenes::slotThreeIntoMissingFile()
{
    ScenesFixture f;
    // Six screens in use, input 9 on output 4, and panel 4 current: values that can be told apart
    // when the bytes are read back below.
    f.grid(2, 3, 6);
    f.route(4, 9);
    f.wall().selectPanel(4);
    f.scenes.saveScene(3);
    QCOMPARE(f.notifier.texts(), QStringList{uiText("NAMESPACE_TVWALL::Notification_SaveDone")});

    const QByteArray file = readAll(f.scenes.store().writePath());
    // Ten headers of 60 bytes make 600, then comes an area of 81920 bytes per slot, room for 256
    // records of 320. Slot 3 starts at 600 + 245760 = 246360, and its six records end the file at
    // 248280: the last area isn't padded.
    QCOMPARE(file.size(), 600 + 3 * 81920 + 6 * 320);
    // The slots not saved must have blank headers, which is how a reader knows them as never
    // written.
    for (int slot = 0; slot < 10; ++slot) {
        if (slot != 3)
            QCOMPARE(file.mid(slot * 60, 60), QByteArray(60, '\0'));
    }
    // Headers lie one after another, so that of slot 3 starts at 3 * 60.
    const QByteArray header = file.mid(180, 60);
    QCOMPARE(int32At(header, 16), 2);   // rows
    QCOMPARE(int32At(header, 20), 3);   // columns
    QCOMPARE(int32At(header, 24), 6);   // available
    QCOMPARE(int32At(header, 28), 6);   // screenCount
    QCOMPARE(int32At(header, 32), 4);   // currentPanel
    QCOMPARE(int32At(header, 48), 100); // cellWidth
    QCOMPARE(int32At(header, 52), 90);
    QCOMPARE(header.at(56), char(1));
    QCOMPARE(int32At(header, 0), f.wall().layout().wallRect.left);

    // The record of screen 4, the fifth in the area of slot 3, at 246360 + 4 * 320 = 247640.
    const QByteArray record = file.mid(600 + 3 * 81920 + 4 * 320, 320);
    QCOMPARE(int32At(record, 0), 4);
    QCOMPARE(record.at(4), char(1)); // inUse
    QCOMPARE(record.at(5), char(1)); // current
    // The name is UTF-16 in little-endian order: "Screen 5" takes 16 bytes and its terminating
    // zero 2 more. The literal is split because "\05" would be read as one octal escape, and the
    // length is given because the text contains zeros.
    QCOMPARE(record.mid(28, 18), QByteArray("S\0c\0r\0e\0e\0n\0 \0"
                                            "5\0\0\0",
                                            18));
    QCOMPARE(int32At(record, 128), f.screen(4).cellRect.left);
    QCOMPARE(int32At(record, 144), 4); // output
    QCOMPARE(int32At(record, 148), 7); // outputType
    QCOMPARE(int32At(record, 156), 9); // input
}

void TestWallScenes::recordsRoundTrip()
{
    WallScreen screen;
    screen.index = 7;
    screen.inUse = screen.stitched = screen.excluded = screen.groupValid = screen.syncLock = 1;
    screen.innerWidth = 1210;
    screen.outerWidth = 1220;
    // A negative size checks that the sign survives; the name below does the same for a letter
    // outside ASCII.
    screen.innerHeight = -3;
    screen.outerHeight = 690;
    screen.name = QStringLiteral("Bildschirm 8 ü");
    screen.cellRect = {10, 20, 110, 110};
    screen.output = 12;
    screen.outputType = 9;
    screen.outputFormat = 15;
    screen.input = 3;
    screen.marginLeft = 1;
    screen.marginRight = 2;
    screen.marginTop = 3;
    screen.marginBottom = 4;
    screen.anchorIndex = 5;
    // Columns and rows differ, so swapping the two fields would show, both in the bytes at offset
    // 184 and in the comparison of the screens.
    screen.spanColumns = 2;
    screen.spanRows = 3;
    screen.groupName = QStringLiteral("CombineScreen");
    screen.groupRect = {1, 2, 3, 4};
    screen.rowPosition = 2;
    screen.columnPosition = 1;
    const QByteArray bytes = SceneFile::encodeRecord(screen);
    QCOMPARE(bytes.size(), 320);
    QCOMPARE(int32At(bytes, 184), 2); // spanColumns before spanRows
    // The last four bytes of the record, 316 to 319.
    QCOMPARE(int32At(bytes, 316), 1);
    WallScreen back;
    QVERIFY(SceneFile::decodeRecord(bytes, &back));
    QVERIFY(back == screen);

    // A name longer than the field keeps its terminating zero.
    screen.name = QString(80, 'x');
    QVERIFY(SceneFile::decodeRecord(SceneFile::encodeRecord(screen), &back));
    // The name field is 100 bytes, or 50 UTF-16 units. One is kept for the zero, so 49 of the 80
    // letters come back.
    QCOMPARE(back.name.size(), 49);
}

// The position in this list is the fault number that the switch in refusedSlots() acts on. A text
// inserted in the middle shifts the ones after it, and the cases have to be renumbered with them.
void TestWallScenes::refusedSlots_data()
{
    QTest::addColumn<int>("fault");
    const char *faults[] = {"never written",
                            "2 x 2 with 5 available",
                            "more available than outputs",
                            "more records than the area holds",
                            "rows outside 1..16",
                            "records that are not the grid's cells",
                            "a cell width of 0",
                            "a current panel beyond the screens",
                            "a name without its zero",
                            "an output beyond the matrix",
                            "an input beyond the matrix",
                            "an unknown board type",
                            "an anchor beyond the slot",
                            "a record out of its place",
                            "a record area cut short"};
    for (int fault = 0; fault < int(std::size(faults)); ++fault)
        QTest::newRow(faults[fault]) << fault;
}

// Damages one valid slot per row, in the header or in the screen at index 2 before encoding, or in
// the encoded bytes where the encoder couldn't produce the fault. The slot must then be refused
// for a 16 x 16 matrix.
void TestWallScenes::refusedSlots()
{
    QFETCH(int, fault);
    // Normally 4 x 5, which gives 20 screens numbered 0 to 19. Fault 1 needs a grid with fewer
    // cells than the matrix has outputs.
    SceneFile::Slot slot = validSlot(fault == 1 ? 2 : 4, fault == 1 ? 2 : 5);
    SceneHeader &h = slot.header;
    QByteArray file;
    WallScreen &third = slot.screens[2];
    switch (fault) {
    case 0:
        h.valid = 0;
        break;
    case 1:
        // One more than the 4 cells, yet well within the 16 outputs, so the grid is the limit that
        // is broken.
        h.available = 5;
        break;
    case 2:
        // The reverse of fault 1: 17 fits into the 20 cells but exceeds the 16 outputs.
        h.available = 17;
        break;
    case 3:
        // 16 x 16 is still an allowed grid and would fill the area exactly with 256 records; 300
        // go beyond it.
        h.rows = h.columns = 16;
        h.screenCount = 300;
        break;
    case 4:
        // The count is raised to 85 along with the rows, so that it still agrees with the grid and
        // stays below 256.
        h.rows = 17;
        h.screenCount = 17 * 5;
        break;
    case 5:
        h.screenCount = 12;
        break;
    case 6:
        h.cellWidth = 0;
        break;
    case 7:
        // One past the last screen, which is 19.
        h.currentPanel = 20;
        break;
    case 9:
        // Ports count from 0, so a matrix with 16 outputs ends at 15.
        third.output = 16;
        break;
    case 10:
        third.input = -1;
        break;
    case 11:
        third.outputType = 13;
        break;
    case 12:
        // The anchor is again one past the last screen, on a screen that is marked as stitched.
        third.stitched = 1;
        third.anchorIndex = 20;
        break;
    case 13:
        // The record stands at place 2 but claims to be screen 3.
        third.index = 3;
        break;
    // Faults 8 and 14 leave the slot valid here and are made in the encoded bytes below.
    default:
        break;
    }
    file = fileWith(4, slot);
    if (fault == 8) // overwrite the whole name field of screen 3 with letters
        file.replace(600 + 4 * 81920 + 2 * 320 + 28, 100, QByteArray(100, 'A'));
    // The file ends with the last record of the slot, so one byte less leaves that record
    // incomplete.
    if (fault == 14)
        file.chop(1);
    // The undamaged slot has to pass with the same matrix; without this check the refusal below
    // could have a cause that has nothing to do with the fault.
    QVERIFY(SceneFile::readSlot(fileWith(4, validSlot(4, 5)), 4, {16, 16}).has_value());
    QVERIFY(!SceneFile::readSlot(file, 4, {16, 16}).has_value());
}

void TestWallScenes::saveReplacesTheWholeFile()
{
    QTemporaryDir dir;
    const SceneStore store(pathsIn(dir));
    SceneFile::Slot first = validSlot(2, 2);
    QVERIFY(store.save(0, first.header, first.screens));
    // The keyword struct is needed because stat is also the name of the function called below.
    struct stat before
    {
    };
    QCOMPARE(::stat(QFile::encodeName(store.writePath()).constData(), &before), 0);

    // What an interrupted save left beside the file goes with the next save.
    const QString stale = store.writePath() + ".saving-a1B2c3";
    QFile leftOver(stale);
    QVERIFY(leftOver.open(QIODevice::WriteOnly));
    // Old enough not to be another program's save in progress.
    QVERIFY(leftOver.setFileTime(QDateTime::currentDateTime().addSecs(-2 * StaleSaveFileAgeSeconds),
                                 QFileDevice::FileModificationTime));
    // Closed after the time is set: setFileTime() needs an open file.
    leftOver.close();

    SceneFile::Slot second = validSlot(4, 4);
    // A value that marks the second scene, looked up again after both slots are loaded.
    second.screens[5].input = 11;
    QVERIFY(store.save(9, second.header, second.screens));
    QVERIFY(!QFile::exists(stale));
    struct stat after
    {
    };
    QCOMPARE(::stat(QFile::encodeName(store.writePath()).constData(), &after), 0);
    // Writing into the existing file would have kept its inode number.
    QVERIFY(before.st_ino != after.st_ino); // a new file took the old one's name

    // Slot 0 must come through the save of slot 9 intact, since the whole file was written anew.
    // Slot 1, between them, still counts as never written.
    const auto loadedFirst = store.load(0, {16, 16});
    const auto loadedSecond = store.load(9, {16, 16});
    QVERIFY(loadedFirst && loadedSecond);
    QVERIFY(loadedFirst->screens == first.screens);
    QCOMPARE(loadedSecond->screens[5].input, 11);
    QVERIFY(!store.load(1, {16, 16}));
}

void TestWallScenes::failedSaveKeepsTheOldFile()
{
    QTemporaryDir dir;
    AppPaths paths = pathsIn(dir);
    // An installed program writes to a data folder; here that folder has gone missing.
    paths.programFolderWritable = false;
    // This folder is never created, so the save has no place to write its file.
    paths.dataFolder = dir.filePath("gone");
    const SceneStore store(paths);
    const QString shipped = QDir(paths.programFolder).filePath(SceneFile::FileName);
    SceneFile::Slot slot = validSlot(2, 2);
    const QByteArray old = fileWith(1, slot);
    {
        // The block closes the file, and so flushes it, before the store reads it.
        QFile file(shipped);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    // With no scene file in the data folder, reading falls back to the one in the program folder.
    QCOMPARE(store.readPath(), shipped);
    QVERIFY(!store.save(2, slot.header, slot.screens));
    QCOMPARE(readAll(shipped), old);

    // The model says so and changes nothing.
    Settings settings(paths);
    // A plain WallFixture, because ScenesFixture would make its own paths with a data folder that
    // exists.
    WallFixture f;
    WallScenes scenes(f.wall(), settings);
    scenes.saveScene(2);
    QCOMPARE(f.notifier.messages().size(), 1);
    QCOMPARE(f.notifier.messages().first().severity, Severity::Error);
    QCOMPARE(f.notifier.lastText(), uiText("Info_ConfigFile_SaveFail"));
    QCOMPARE(readAll(shipped), old);
}

void TestWallScenes::programFolderCopyIsRead()
{
    QTemporaryDir dir;
    AppPaths paths = pathsIn(dir);
    paths.programFolderWritable = false;
    const SceneStore store(paths);
    const QString shipped = QDir(paths.programFolder).filePath(SceneFile::FileName);
    SceneFile::Slot slot = validSlot(2, 2);
    {
        QFile file(shipped);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fileWith(1, slot));
    }
    QVERIFY(store.load(1, {16, 16}));
    // The first save goes to the data folder and keeps what the shipped file held.
    SceneFile::Slot other = validSlot(3, 3);
    QVERIFY(store.save(5, other.header, other.screens));
    QCOMPARE(store.writePath(), QDir(paths.dataFolder).filePath(SceneFile::FileName));
    // Once the data folder has a file, it's read in place of the shipped one. That is why the save
    // had to carry slot 1 over: it would be out of reach otherwise.
    QCOMPARE(store.readPath(), store.writePath());
    QVERIFY(store.load(1, {16, 16}) && store.load(5, {16, 16}));
}

void TestWallScenes::loadReplacesTheWall()
{
    ScenesFixture f;
    // The scene: 3 x 5 with one group over outputs 1 and 2, fed by input 4.
    f.grid(3, 5, 15);
    f.route(0, 4);
    QVERIFY(f.stitch(0, 1));
    f.scenes.saveScene(0);

    // The wall it replaces: 2 x 4 with groups over outputs 2 and 3, and 6 and 7.
    f.grid(2, 4, 8);
    QVERIFY(f.stitch(1, 2));
    QVERIFY(f.stitch(5, 6));
    // Outputs 0 and 1 now show input 2 where the scene wants 4, so the load has routes to put
    // right.
    f.route(0, 2);
    f.route(1, 2);
    // The stitching and routing above sent frames of their own; cleared here, the lists below hold
    // just what the load causes.
    f.sender.sent.clear();
    f.notifier.clear();
    QSignalSpy grid(&f.wall(), &WallModel::gridReplaced);

    QVERIFY(f.scenes.loadScene(0));
    // The load sends its commands in timed steps. Five virtual seconds let them run out, so that
    // the last code can be checked as well.
    f.clock.advance(5000);
    QCOMPARE(f.wall().layout().rows, 3);
    QCOMPARE(f.wall().layout().columns, 5);
    QCOMPARE(f.wall().layout().available, 15);
    QCOMPARE(f.wall().screens().size(), size_t(15));
    // One signal for the whole replacement, carrying the new number of screens, 3 * 5 = 15.
    QCOMPARE(grid.size(), 1);
    QCOMPARE(grid.first().first().toInt(), 15);
    QVERIFY(f.screen(0).isAnchor && f.screen(1).stitched && !f.screen(2).stitched);

    // The outputs the device routes otherwise go back to the scene's inputs first (output 2 took
    // input 4 from the group it leaves).
    QCOMPARE(f.codes().first(), 0x94);
    QCOMPARE(f.payloads(0x94).first(), WallFixture::bytes({1, 4, 0, 4, 1, 0, 2}));
    // Two joins for the scene's group come first, then three screens leave the old groups. A
    // leaving screen is sent as its index followed by zeros.
    QList<QByteArray> wallCommands = f.payloads(0x90);
    QCOMPARE(wallCommands.size(), 5);
    QCOMPARE(wallCommands[0], WallFixture::bytes({0, 0, 1, 2, 1, 1}));
    QCOMPARE(wallCommands[1], WallFixture::bytes({1, 0, 1, 2, 1, 2}));
    // Output 2 leaves although output 1 stays stitched; so do 6 and 7.
    QCOMPARE(wallCommands.mid(2),
             (QList{WallFixture::bytes({2, 0, 0, 0, 0, 0}), WallFixture::bytes({5, 0, 0, 0, 0, 0}),
                    WallFixture::bytes({6, 0, 0, 0, 0, 0})}));
    QCOMPARE(f.codes().last(), 0x93);
    QCOMPARE(f.notifier.texts(),
             QStringList{uiText("NAMESPACE_TVWALL::Notification_LoadDone") + "\r\n" +
                         uiText("NAMESPACE_TVWALL::Notification_WaitDeviceProcess")});
}

void TestWallScenes::refusedLoadKeepsTheWall()
{
    ScenesFixture f;
    SceneFile::Slot bad = validSlot(2, 2);
    // Five available in a grid of 4 cells, the same fault as in refusedSlots(), is enough to make
    // the slot unreadable.
    bad.header.available = 5;
    {
        QFile file(f.scenes.store().writePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fileWith(2, bad));
    }
    f.grid(2, 3, 6);
    QVERIFY(f.stitch(0, 1));
    const std::vector<WallScreen> before = f.wall().screens();
    f.sender.sent.clear();
    // Three ways to have no scene: slot 2 is damaged, slot 3 lies past the end of the file, and 12
    // is beyond the ten slots. The user gets the same text for all of them.
    for (int slot : {2, 3, 12}) {
        f.notifier.clear();
        QVERIFY(!f.scenes.loadScene(slot));
        QCOMPARE(f.notifier.texts(),
                 QStringList{uiText("NAMESPACE_TVWALL::Notification_NoDataSavedBefore")});
    }
    // The group made above is part of this comparison, so a load that dissolved it before finding
    // the slot unusable would be caught.
    QVERIFY(f.wall().screens() == before);
    QVERIFY(f.sender.sent.isEmpty());
}

void TestWallScenes::scenesAcrossMatrixSizes()
{
    const QString loadDone = uiText("NAMESPACE_TVWALL::Notification_LoadDone") + "\r\n" +
                             uiText("NAMESPACE_TVWALL::Notification_WaitDeviceProcess");
    {
        // The wall a 4-output matrix starts with is saved and loaded again.
        ScenesFixture f(4, 4);
        QCOMPARE(f.wall().layout().available, 4);
        QVERIFY(f.scenes.saveScene(0));
        f.notifier.clear();
        QVERIFY(f.scenes.loadScene(0));
        f.clock.advance(5000);
        QCOMPARE(f.notifier.texts(), QStringList{loadDone});
    }
    // Saved on 16 x 16: 2 x 4 screens on outputs 1..8; slot 2 also has input 12 on screen 2.
    ScenesFixture f(4, 4);
    SceneFile::Slot larger = validSlot(2, 4);
    SceneFile::Slot needsMore = validSlot(2, 4);
    // Inputs count from 0 here and from 1 in messages: 11 is input 12. Screen 1 stays in use on 4
    // outputs, so its input can't be ignored.
    needsMore.screens[1].input = 11;
    {
        QFile file(f.scenes.store().writePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            SceneFile::withSlot(fileWith(0, larger), 1, needsMore.header, needsMore.screens));
    }
    // The screens beyond the outputs go out of use: available is the smaller of the two.
    QVERIFY(f.scenes.loadScene(0));
    f.clock.advance(5000);
    // The scene's 8 is cut to the matrix's 4, while the grid keeps all 2 * 4 screens; 0 to 3 stay
    // in use.
    QCOMPARE(f.wall().layout().available, 4);
    QCOMPARE(f.wall().screens().size(), size_t(8));
    QVERIFY(f.screen(3).inUse && !f.screen(4).inUse);
    QCOMPARE(f.notifier.texts(), QStringList{loadDone});

    // A screen in use that names a port the matrix lacks: nothing loads, nothing is sent.
    const std::vector<WallScreen> before = f.wall().screens();
    f.sender.sent.clear();
    f.notifier.clear();
    QVERIFY(!f.scenes.loadScene(1));
    f.clock.advance(5000);
    // The arguments are scene 2 (slot 1), the 4 outputs and 12 inputs it needs, then the matrix's
    // 4 and 4. It needs 4 outputs and not 8, because the screens beyond the matrix are already out
    // of use.
    QCOMPARE(f.notifier.texts(),
             QStringList{uiText("NAMESPACE_TVWALL::Notification_SceneNeedsOtherMatrix")
                             .arg(2)
                             .arg(4)
                             .arg(12)
                             .arg(4)
                             .arg(4)});
    QVERIFY(f.notifier.texts().first().contains("needs 4 outputs and 12 inputs"));
    QVERIFY(f.wall().screens() == before);
    QVERIFY(f.sender.sent.isEmpty());
}

void TestWallScenes::deviceKeepsScenes()
{
    ScenesFixture f;
    // A scene count above 0 sends saving and loading to the device: 0x97 saves and 0x98 recalls,
    // each with the slot index as its single payload byte.
    f.device.deviceSceneCount = 4;
    f.scenes.saveScene(1);
    QVERIFY(f.scenes.loadScene(2));
    QCOMPARE(f.payloads(), (QList{WallFixture::bytes({1}), WallFixture::bytes({2})}));
    QCOMPARE(f.codes(), (QList<int>{0x97, 0x98}));
    QCOMPARE(f.sender.sent[0].timeoutMs, WallScenes::DeviceSaveTimeoutMs);
    QCOMPARE(f.sender.sent[1].timeoutMs, WallScenes::DeviceRecallTimeoutMs);
    // Sending alone reports nothing to the user, and the scene file isn't touched.
    QCOMPARE(f.notifier.count(), 0);
    QVERIFY(!QFileInfo::exists(f.scenes.store().writePath()));
}

void TestWallScenes::slotEntries_data()
{
    QTest::addColumn<int>("deviceCount");
    QTest::addColumn<bool>("inputByte");
    QTest::addColumn<int>("entries");
    QTest::newRow("scenes in the file") << 0 << false << 10;
    QTest::newRow("a device with 3") << 3 << false << 3;
    // Without the input byte the list stops at ten entries however many the device claims; with
    // it, as in the next row, all 12 are offered.
    QTest::newRow("a device claiming 12") << 12 << false << 10;
    QTest::newRow("12 with the input byte") << 12 << true << 12;
}

void TestWallScenes::slotEntries()
{
    QFETCH(int, deviceCount);
    QFETCH(bool, inputByte);
    QFETCH(int, entries);
    QTemporaryDir dir;
    Settings settings(pathsIn(dir));
    WallFixture f;
    f.device.deviceSceneCount = deviceCount;
    f.device.entryHasInputByte = inputByte;
    const QStringList list = WallScenes(f.wall(), settings).slotEntries();
    QCOMPARE(list.size(), entries);
    // The entries are labelled from 1 although the slots count from 0.
    QCOMPARE(list.first(), QStringLiteral("1"));
}

void TestWallScenes::sceneNames()
{
    ScenesFixture f;
    f.settings.storeSceneName(2, u"Lobby");
    // A stored name doesn't count while the settings are not loaded: slot 2 then gets its default
    // name, and the stored one returns once the flag is set again.
    f.settings.loaded = false;
    QCOMPARE(f.scenes.nameForSlot(2), QStringLiteral("Scene 3"));
    f.settings.loaded = true;
    QCOMPARE(f.scenes.nameForSlot(2), QStringLiteral("Lobby"));

    // Saving without a name stores the default one, numbered from 1: slot 4 becomes "Scene 5",
    // under the key Scene5.
    f.scenes.saveNamed(4, QString());
    QCOMPARE(f.settings.text(f.settings.sceneNames[4]), QStringLiteral("Scene 5"));
    // The name is in config.ini at once.
    QVERIFY(
        readAll(QDir(f.dir.filePath("data")).filePath("config.ini")).contains("Scene5=Scene 5"));
    // Naming and saving are one step, so the scene itself is in the file too.
    QVERIFY(f.scenes.store().load(4, {16, 16}));
}

QTEST_GUILESS_MAIN(TestWallScenes)
#include "tst_wall_scenes.moc"
