// The video wall page against qelvo-devsim: a group built with the mouse reaches the device, a
// scene saved to the file brings it back after the wall changed, and a device that keeps scenes
// gets one command for each.
#include "base/settings.h"
#include "base/text_tables.h"
#include "common/devsim_process.h"
#include "common/recording_notifier.h"
#include "link/control_frame.h"
#include "wall/ui/video_wall_page.h"
#include "wall/ui/wall_view.h"
#include "wall/wall_scenes.h"
#include "wall_session.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The name of the temporary folder, which is unique, is repeated in the file name. A folder run-x1
// with the tag page gives run-x1/run-x1-page.
QString ptyPath(const QTemporaryDir &dir, const char *tag)
{
    return dir.path() + "/" + QFileInfo(dir.path()).fileName() + "-" + tag;
}

// The payloads of the requests with that code the simulator received, in order.
QList<QByteArray> received(const QString &logPath, uint8_t code)
{
    // The log holds one JSON object on each line. Records of the other direction and frames that
    // fail the validity check are passed over. A log that cannot be opened gives an empty list, so
    // a comparison with expected payloads fails.
    QList<QByteArray> payloads;
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return payloads;
    while (!file.atEnd()) {
        const QJsonObject record = QJsonDocument::fromJson(file.readLine()).object();
        if (record.value("dir").toString() != "rx")
            continue;
        const QByteArray bytes = QByteArray::fromHex(record.value("hex").toString().toLatin1());
        if (ControlFrame::isValid(bytes) && ControlFrame::command(bytes) == code)
            payloads.append(ControlFrame::payload(bytes).toByteArray());
    }
    return payloads;
}

// sendEvent delivers the event before it returns, so the wall can be checked straight after.
// button is the one that caused the event and buttons those held after it: a move has no button
// but the left one held, a release has it the other way round.
void mouse(QWidget *target, QEvent::Type type, QPoint at, Qt::MouseButton button,
           Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

QPoint centre(const WallModel &wall, int index)
{
    const WallRect &cell = wall.screens().at(size_t(index)).cellRect;
    return {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
}

// Entries are found by their displayed text. The result is null when the menu has no such entry.
QAction *menuItem(QMenu *menu, const char *key)
{
    for (QAction *item : menu->actions()) {
        if (item->text() == uiText(key))
            return item;
    }
    return nullptr;
}

// Members are destroyed in reverse order, so the page goes first, then the scenes, the settings
// and the session they work on. Moving page or scenes further up would leave them with references
// to objects already gone.
struct WallPageRun
{
    explicit WallPageRun(const QString &pty) : session(pty)
    {
        // Settings is created from these paths, so they have to be filled in and the folders made
        // before it. Both lie in the temporary folder, which keeps the user's own data out of the
        // test.
        paths.programFolder = dir.filePath("program");
        paths.dataFolder = dir.filePath("data");
        QDir().mkpath(paths.programFolder);
        QDir().mkpath(paths.dataFolder);
        settings = std::make_unique<Settings>(paths);
        scenes = std::make_unique<WallScenes>(session.wall, *settings);
        // The scenes exist only now, so the targets are completed and handed to the dispatcher
        // again.
        session.targets.scenes = scenes.get();
        session.dispatch.setTargets(session.targets);
        page = std::make_unique<VideoWallPage>(session.wall, *scenes, &session.link);
        // The scene dialog as the user works it: pick the slot, then its button.
        page->setSceneDialogRunner([this](SceneDialog::Mode mode, SceneDialog::Hooks hooks) {
            SceneDialog dialog(mode, std::move(hooks));
            dialog.slotList()->setCurrentIndex(slot);
            // setCurrentIndex does not emit activated, which a combo box sends only for a choice
            // made by the user. It is emitted by hand so the dialog reacts as it would to a real
            // pick. slot is read when the dialog opens, so a test sets it before clicking.
            dialog.slotList()->activated(slot);
            QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        });
        page->resize(1100, 640);
        page->show();
    }

    WallSession session;
    QTemporaryDir dir;
    AppPaths paths;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<WallScenes> scenes;
    std::unique_ptr<VideoWallPage> page;
    int slot = 0;
};

} // namespace

// The first test covers a device without scenes of its own, where they go to a file. The second
// covers one that stores them itself.
class TestWallPageDevsim : public QObject
{
    Q_OBJECT
private slots:
    void groupBuiltWithTheMouseComesBackFromTheSceneFile();
    void deviceKeepsTheScenes();
};

void TestWallPageDevsim::groupBuiltWithTheMouseComesBackFromTheSceneFile()
{
    RecordingNotifier notifier;
    notifier.askAnswer = true;
    QTemporaryDir dir;
    const QString pty = ptyPath(dir, "page");
    const QString log = dir.filePath("devsim.jsonl");
    DevsimProcess devsim;
    // The simulator has to be running before the session connects to its pty, and its log is the
    // evidence of what reached the device.
    QVERIFY2(devsim.start({"--pty", pty, "--no-search", "--log", log}),
             qPrintable(devsim.errorText()));
    WallPageRun run(pty);
    WallModel &wall = run.session.wall;
    QVERIFY(run.session.connect());
    QVERIFY(run.session.drain());

    // A 2 x 2 wall, the four screens dragged over and stitched from the menu.
    run.page->slider(0)->setValue(2);
    run.page->slider(1)->setValue(2);
    QTest::mouseClick(run.page->setButton(), Qt::LeftButton);
    QCOMPARE(wall.screens().size(), size_t(4));
    WallView *view = run.page->view();
    // Press, move and release go to the view itself at the cell centres, the way a user drags from
    // the first screen to the last.
    mouse(view, QEvent::MouseButtonPress, centre(wall, 0), Qt::LeftButton, Qt::LeftButton);
    mouse(view, QEvent::MouseMove, centre(wall, 3), Qt::NoButton, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, centre(wall, 3), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(wall.layout().selectedCount, 4);
    QMenu *menu = view->prepareMenu(0);
    menuItem(menu, "NAMESPACE_TVWALL::String_ScreenStitching")->trigger();
    QVERIFY(run.session.drain());
    // Four joins in screen order: output, anchor 0, a group of 2 by 2, then row and column counted
    // from 1.
    QCOMPARE(received(log, 0x90),
             (QList{QByteArray::fromHex("000002020101"), QByteArray::fromHex("010002020102"),
                    QByteArray::fromHex("020002020201"), QByteArray::fromHex("030002020202")}));
    // Four screens on a 2 x 2 grid, each entry with the stitched flag 01. After the cancel further
    // down the same upload has 00 in those places.
    QCOMPARE(received(log, 0x93).last(),
             QByteArray::fromHex("0000040202 01000000 01000100 01000200 01000300"));

    // Slots count from 0, so slot 1 carries the name Scene 2.
    run.slot = 1;
    QTest::mouseClick(run.page->saveSceneButton(), Qt::LeftButton);
    QCOMPARE(notifier.lastText(), uiText("NAMESPACE_TVWALL::Notification_SaveDone"));
    QCOMPARE(run.scenes->nameForSlot(1), QStringLiteral("Scene 2"));

    // The wall changes: the group is cancelled on the device too.
    menu = view->prepareMenu(0);
    wall.selectPanel(0);
    menuItem(menu, "NAMESPACE_TVWALL::String_CancelStitching")->trigger();
    QVERIFY(run.session.drain());
    QCOMPARE(received(log, 0x93).last(),
             QByteArray::fromHex("0000040202 00000000 00000100 00000200 00000300"));

    QTest::mouseClick(run.page->loadSceneButton(), Qt::LeftButton);
    QVERIFY(run.session.drain());
    // The message may arrive after the commands have gone out, so it is waited for.
    QTRY_VERIFY(notifier.lastText().startsWith(uiText("NAMESPACE_TVWALL::Notification_LoadDone")));
    // Four joins from stitching, four commands from cancelling and four more joins from loading
    // the scene.
    QCOMPARE(received(log, 0x90).size(), 4 + 4 + 4);

    // What the device holds now, read back into a fresh wall.
    wall.setGrid(1, 1, 1);
    wall.buildScreens();
    // The spy is in place before the click, so an answer that comes quickly is not missed.
    QSignalSpy applied(&wall, &WallModel::layoutApplied);
    QTest::mouseClick(run.page->readButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 1, 10000);
    QCOMPARE(wall.layout().rows, 2);
    QCOMPARE(wall.layout().columns, 2);
    QCOMPARE(run.page->slider(2)->value(), 4);
    for (int i = 0; i < 4; ++i) {
        QVERIFY(wall.screens()[size_t(i)].stitched);
        QCOMPARE(wall.screens()[size_t(i)].anchorIndex, 0);
    }
    QCOMPARE(wall.screens()[0].spanColumns, 2);
    QCOMPARE(wall.screens()[3].rowPosition, 2);
}

void TestWallPageDevsim::deviceKeepsTheScenes()
{
    RecordingNotifier notifier;
    QTemporaryDir dir;
    const QString pty = ptyPath(dir, "scenes");
    const QString log = dir.filePath("devsim.jsonl");
    DevsimProcess devsim;
    QVERIFY2(devsim.start({"--pty", pty, "--no-search", "--scene-count", "4", "--log", log}),
             qPrintable(devsim.errorText()));
    WallPageRun run(pty);
    QVERIFY(run.session.connect());
    QVERIFY(run.session.drain());
    // The number of scenes comes from the simulator's answer and may take a moment. The slot list
    // follows it, so it is checked afterwards.
    QTRY_COMPARE(run.session.device.deviceSceneCount, 4);
    QCOMPARE(run.scenes->slotEntries().size(), 4);
    // Messages from connecting are dropped, so the final count covers only saving and loading.
    notifier.clear();

    run.slot = 2;
    QTest::mouseClick(run.page->saveSceneButton(), Qt::LeftButton);
    QTest::mouseClick(run.page->loadSceneButton(), Qt::LeftButton);
    QVERIFY(run.session.drain());
    // Each of the two codes was received once, with the slot number 2 as its whole payload.
    QCOMPARE(received(log, 0x97), QList{QByteArray::fromHex("02")});
    QCOMPARE(received(log, 0x98), QList{QByteArray::fromHex("02")});
    QCOMPARE(notifier.count(), 0);
    // With the scenes kept on the device, no scene file may appear. The page also shows no
    // message, unlike saving to the file.
    QVERIFY(!QFileInfo::exists(run.scenes->store().writePath()));
}

// The page is made of widgets, so this test needs the full QApplication that QTEST_MAIN sets up.
QTEST_MAIN(TestWallPageDevsim)
#include "tst_wall_page_devsim.moc"
