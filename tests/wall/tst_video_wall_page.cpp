// The video wall page offscreen: dragging, zoom, the grid sliders and their "Set", the arrow
// keys, the pixel fields, the context menu's rules and guard, the tooltip and the picture of a
// finished page.
#include "base/settings.h"
#include "base/text_tables.h"
#include "wall/ui/scene_dialog.h"
#include "wall/ui/video_wall_page.h"
#include "wall/ui/wall_view.h"
#include "wall/wall_scenes.h"
#include "wall_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

namespace {

// Delivers the event straight to the widget, so its handlers have run when this returns. As in Qt,
// button is the one that caused the event and buttons are those held down after it: a move has no
// button but may have buttons, a release the reverse.
void mouse(QWidget *target, QEvent::Type type, QPoint at, Qt::MouseButton button,
           Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Plays a whole drag with the left button. The move to the midpoint gives the view a step on the
// way, as a real mouse would; the release is sent at the end point with no button held.
void drag(QWidget *view, QPoint from, QPoint to)
{
    mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(view, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    mouse(view, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// delta is the vertical angle in Qt's unit, where 120 is one notch of a common wheel. The pixel
// delta stays null, so the view has just the angle to go by.
void wheel(QWidget *view, QPoint at, int delta, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent event(QPointF(at), view->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &event);
}

// Finds an entry of this menu by its own text or by its submenu's title, without looking inside
// submenus. Returns null if nothing matches, which menuRules() uses to show that an entry is
// absent.
QAction *action(QMenu *menu, const QString &text)
{
    for (QAction *item : menu->actions()) {
        if (item->text() == text || (item->menu() && item->menu()->title() == text))
            return item;
    }
    return nullptr;
}

// A page on a wall of its own, with settings in a temporary folder. The order of the members
// matters: they are destroyed in reverse, so the page goes before the scenes, the settings and the
// wall it was built on, and the folder goes last.
struct PageFixture
{
    explicit PageFixture(bool enhanced = false, int outputs = 16) : wall(outputs, 16, enhanced)
    {
        // The paths must be filled in and the folders made before Settings is built from them. A
        // new folder per fixture keeps saved settings from passing between tests.
        paths.programFolder = dir.filePath("program");
        paths.dataFolder = dir.filePath("data");
        QDir().mkpath(paths.programFolder);
        QDir().mkpath(paths.dataFolder);
        settings = std::make_unique<Settings>(paths);
        scenes = std::make_unique<WallScenes>(wall.wall(), *settings);
        page = std::make_unique<VideoWallPage>(wall.wall(), *scenes, &wall.sender);
        page->resize(1100, 640);
        page->show();
        wall.wall().rebuildMenus();
    }
    WallView *view() { return page->view(); }

    QTemporaryDir dir;
    AppPaths paths;
    WallFixture wall;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<WallScenes> scenes;
    std::unique_ptr<VideoWallPage> page;
};

} // namespace

// Each test builds its own PageFixture, so the tests can run singly or in any order. Without
// further arguments the page starts on a wall of 2 x 4 screens, all 8 in use, which several tables
// count on.
class TestVideoWallPage : public QObject
{
    Q_OBJECT
private slots:
    void dragSelects_data();
    void dragSelects();
    void ctrlWheelZooms_data();
    void ctrlWheelZooms();
    void slidersAndSet();
    void wallBeyondOneUploadIsRefusedFirst();
    void arrowKeysWrap_data();
    void arrowKeysWrap();
    void pixelFieldsClamp();
    void bezelPanelFollowsCurrentGroup();
    void typedBezelValuesSurviveRouteReports();
    void sceneDialog();
    void menuRules();
    void menuPortGuard();
    void tooltipShowsScreenDetails();
    void inconsistentGroupReportedOnce();
    void readLayoutSetsSliders();
    void finishedPagePicture();
};

void TestVideoWallPage::dragSelects_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QPoint>("offset"); // added to the target screen's centre
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("selected");
    // The rectangle from screen 0 to screen 6 spans three columns and two rows: 0, 1, 2, 4, 5 and
    // 6. The stitched screens 3 and 7 lie outside it.
    QTest::newRow("over six free screens") << 0 << QPoint() << 6 << 6;
    // The next two rows pin the threshold between click and drag. An offset of 4 in both
    // directions is still a click and leaves nothing selected, while 5 in one direction is a drag
    // and selects the screen itself.
    QTest::newRow("four pixels is a click") << 0 << QPoint(4, 4) << 0 << 0;
    QTest::newRow("five pixels is a drag within one screen") << 0 << QPoint(5, 0) << 0 << 1;
    QTest::newRow("from a stitched screen") << 3 << QPoint() << 5 << 0;
}

void TestVideoWallPage::dragSelects()
{
    QFETCH(int, from);
    QFETCH(QPoint, offset);
    QFETCH(int, to);
    QFETCH(int, selected);
    PageFixture f;
    f.wall.grid(2, 4, 8);
    QVERIFY(f.wall.stitch(3, 7));
    // Two screens are selected beforehand. No row expects 2, so a drag or click that left the old
    // selection in place would fail.
    QCOMPARE(f.wall.wall().selectRect(f.wall.centre(4), f.wall.centre(5)), 2);
    drag(f.view(), f.wall.centre(from), f.wall.centre(to) + offset);
    QCOMPARE(f.wall.wall().layout().selectedCount, selected);
    QCOMPARE(f.view()->dragState(), 0);
    // The current panel is the screen where the button went down, not the one where it was
    // released.
    QCOMPARE(f.wall.wall().layout().currentPanel, from);
}

void TestVideoWallPage::ctrlWheelZooms_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QSize>("start");
    QTest::addColumn<QSize>("end");
    const int ctrl = Qt::ControlModifier;
    // A notch adds 4 pixels to both width and height, and only whole notches count: -240 gives -8,
    // while 60 gives nothing.
    QTest::newRow("one notch up") << ctrl << 120 << QSize(100, 90) << QSize(104, 94);
    QTest::newRow("two notches down") << ctrl << -240 << QSize(100, 90) << QSize(92, 82);
    QTest::newRow("half a notch") << ctrl << 60 << QSize(100, 90) << QSize(100, 90);
    QTest::newRow("clamped at the top") << ctrl << 120 << QSize(150, 140) << QSize(150, 140);
    // Three notches down would give 40 x 30, so both sides stop at their own lower limits, 50 and
    // 40.
    QTest::newRow("clamped at the bottom") << ctrl << -360 << QSize(52, 42) << QSize(50, 40);
    // Ctrl has to be the only modifier; together with Shift the wheel leaves the cells as they
    // are.
    QTest::newRow("Shift + Ctrl") << int(Qt::ControlModifier | Qt::ShiftModifier) << 120
                                  << QSize(100, 90) << QSize(100, 90);
    QTest::newRow("no Ctrl") << int(Qt::NoModifier) << 120 << QSize(100, 90) << QSize(100, 90);
}

void TestVideoWallPage::ctrlWheelZooms()
{
    QFETCH(int, modifiers);
    QFETCH(int, delta);
    QFETCH(QSize, start);
    QFETCH(QSize, end);
    PageFixture f;
    f.wall.wall().setCellSize(start.width(), start.height());
    wheel(f.view(), f.wall.centre(0), delta, Qt::KeyboardModifiers(modifiers));
    // Has to refer to the live layout, as it is read again after the second wheel step below.
    const WallLayout &layout = f.wall.wall().layout();
    QCOMPARE(QSize(layout.cellWidth, layout.cellHeight), end);
    // The screens are laid out anew with the cell size: the second one starts exactly one new
    // width to the right of the first.
    QCOMPARE(f.wall.screen(1).cellRect.left, f.wall.screen(0).cellRect.left + end.width());
    // The main window forwards the wheel by the same rule.
    f.page->wheel(delta, Qt::KeyboardModifiers(modifiers));
    // A second step of the same size, from the size just reached. Division by 120 truncates, so
    // half a notch is 0. One notch up goes from 104 to 108, and a start at the limit of 150 stays
    // there.
    const int step = modifiers == Qt::ControlModifier ? (delta / 120) * 4 : 0;
    QCOMPARE(layout.cellWidth, std::clamp(end.width() + step, 50, 150));
}

void TestVideoWallPage::slidersAndSet()
{
    PageFixture f;
    QCOMPARE(f.page->slider(0)->value(), 2);
    QCOMPARE(f.page->slider(1)->value(), 4);
    QCOMPARE(f.page->slider(2)->value(), 8);
    // 4 x 5 makes 20 screens, but the device has 16 outputs, so the third slider stops at 16 and
    // its value follows.
    f.page->slider(0)->setValue(4);
    f.page->slider(1)->setValue(5);
    QCOMPARE(f.page->slider(2)->maximum(), 16);
    QCOMPARE(f.page->slider(2)->value(), 16);
    QCOMPARE(f.page->sliderLabel(2)->text(),
             uiText("NAMESPACE_TVWALL::String_ScreenNUM_Using") + " 16");

    // The group gives "Set" something to break up, and so a reason to ask. The answer No must
    // leave screens and device untouched; the same click with Yes then goes through.
    QVERIFY(f.wall.stitch(0, 1));
    const std::vector<WallScreen> before = f.wall.wall().screens();
    f.wall.sender.sent.clear();
    f.wall.notifier.askAnswer = false;
    QTest::mouseClick(f.page->setButton(), Qt::LeftButton);
    QCOMPARE(f.wall.notifier.questions().size(), 1);
    QVERIFY(f.wall.wall().screens() == before);
    QVERIFY(f.wall.sender.sent.isEmpty());

    f.wall.notifier.askAnswer = true;
    QTest::mouseClick(f.page->setButton(), Qt::LeftButton);
    QCOMPARE(f.wall.wall().layout().rows, 4);
    QCOMPARE(f.wall.wall().layout().columns, 5);
    QCOMPARE(f.wall.wall().layout().available, 16);
    // The grid keeps all 20 cells, and those beyond the 16 in use, such as index 19, are marked as
    // not in use.
    QCOMPARE(f.wall.wall().screens().size(), size_t(20));
    QVERIFY(!f.wall.screen(19).inUse);
    QCOMPARE(f.wall.codes(), (QList<int>{0x90, 0x90, 0x93}));
}

void TestVideoWallPage::wallBeyondOneUploadIsRefusedFirst()
{
    // 8-byte entries below chassis 36: one upload carries 31 screens.
    PageFixture f(true, 40);
    QCOMPARE(f.wall.wall().uploadLimit(), 31);
    // 5 x 8 is 40 screens, and the device has 40 outputs, so it is the upload limit of 31 that
    // holds the third slider back.
    f.page->slider(0)->setValue(5);
    f.page->slider(1)->setValue(8);
    QCOMPARE(f.page->slider(2)->maximum(), 31);
    QCOMPARE(f.page->slider(2)->value(), 31);

    // A wall of more screens is refused once, before a stitched output is sent out of its group.
    QVERIFY(f.wall.stitch(0, 1));
    f.wall.sender.sent.clear();
    f.wall.notifier.clear();
    const QString refusal = uiText("NAMESPACE_MATRIX::wcsString_Invalid") + " " +
                            uiText("NAMESPACE_TVWALL::String_ScreenNUM_Using") + ": 40 (1 - 31)";
    // uploadRefusal() just builds the text, while checkUploadSize() also shows it. Both are called
    // with 40, yet the notifier holds a single notice.
    QCOMPARE(f.wall.wall().uploadRefusal(40), refusal);
    QVERIFY(!f.wall.wall().checkUploadSize(40));
    QCOMPARE(f.wall.notifier.texts(), QStringList{refusal});
    QVERIFY(f.wall.wall().checkUploadSize(31));
    QVERIFY(f.wall.sender.sent.isEmpty());
    f.wall.notifier.askAnswer = true;
    QTest::mouseClick(f.page->setButton(), Qt::LeftButton);
    QCOMPARE(f.wall.wall().layout().available, 31);
}

void TestVideoWallPage::arrowKeysWrap_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("next");
    // With no current panel the key selects screen 0 instead of moving.
    QTest::newRow("none yet: screen 0") << -1 << int(Qt::Key_Down) << 0;
    QTest::newRow("right on the last") << 7 << int(Qt::Key_Right) << 0;
    QTest::newRow("left on the first") << 0 << int(Qt::Key_Left) << 7;
    // Up and down move by one row of 4 and wrap within the column: 1 - 4 + 8 = 5, and 6 + 4 - 8 =
    // 2.
    QTest::newRow("up on index 1") << 1 << int(Qt::Key_Up) << 5;
    QTest::newRow("down on index 6") << 6 << int(Qt::Key_Down) << 2;
}

void TestVideoWallPage::arrowKeysWrap()
{
    QFETCH(int, current);
    QFETCH(int, key);
    QFETCH(int, next);
    PageFixture f;
    if (current >= 0)
        f.wall.wall().selectPanel(current);
    QTest::keyClick(f.view(), Qt::Key(key));
    QCOMPARE(f.wall.wall().layout().currentPanel, next);
    QVERIFY(f.wall.screen(next).current);
}

void TestVideoWallPage::pixelFieldsClamp()
{
    PageFixture f(true);
    f.wall.grid(1, 2, 2);
    QVERIFY(f.wall.stitch(0, 1));
    f.wall.wall().selectPanel(0);
    // Emitted by hand, because selectPanel() was called on the wall and not through the view.
    f.view()->panelChanged();
    QLineEdit *left = f.page->pixelField(0);
    QVERIFY(left->isEnabled());
    left->clear();
    // The keys arrive one at a time: 3 and 30 stand, and the last 0 makes 300, which becomes 255.
    // The cursor must stay at the end so that typing can go on.
    QTest::keyClicks(left, "300");
    QCOMPARE(left->text(), QStringLiteral("255"));
    QCOMPARE(left->cursorPosition(), 3);
    left->clear();
    QTest::keyClicks(left, "25");
    QCOMPARE(left->text(), QStringLiteral("25"));
}

void TestVideoWallPage::bezelPanelFollowsCurrentGroup()
{
    PageFixture plain;
    // isHidden() reports whether the widget itself was hidden, so the check does not depend on the
    // page being on screen.
    QVERIFY(plain.page->bezelGroup()->isHidden());

    PageFixture f(true);
    QVERIFY(!f.page->bezelGroup()->isHidden());
    f.wall.grid(2, 2, 4);
    QVERIFY(f.wall.stitch(0, 3));
    f.wall.wall().selectPanel(3);
    f.page->modeButton(1)->click();
    const char *values[] = {"1220", "1210", "690", "680"};
    for (int i = 0; i < 4; ++i)
        f.page->millimetreField(i)->setText(values[i]);
    f.wall.sender.sent.clear();
    QTest::mouseClick(f.page->bezelSetButton(), Qt::LeftButton);
    // One request for each of the four screens of the group, although "Set" was pressed with just
    // screen 3 current. The label counts from 1 and shows that screen as 4.
    QCOMPARE(f.wall.payloads(0x91).size(), 4);
    QCOMPARE(f.page->panelIndexLabel()->text(),
             uiText("NAMESPACE_TVWALL::String_PanelIndex") + ": 4");
    // The pixel fields show the largest margins of the group, the outer edges being 0.
    QCOMPARE(f.page->pixelField(0)->text(), QStringLiteral("7"));
    QCOMPARE(f.page->millimetreField(1)->text(), QStringLiteral("1210"));

    f.wall.grid(2, 2, 4); // no current panel
    QVERIFY(!f.page->bezelSetButton()->isEnabled());
    QVERIFY(f.page->millimetreField(0)->text().isEmpty());
}

void TestVideoWallPage::typedBezelValuesSurviveRouteReports()
{
    PageFixture f(true);
    f.wall.grid(1, 2, 2);
    QVERIFY(f.wall.stitch(0, 1));
    f.wall.wall().selectPanel(0);
    f.page->modeButton(1)->click();
    QLineEdit *outer = f.page->millimetreField(0);
    QLineEdit *left = f.page->pixelField(0);
    outer->setText("1220"); // typed, then the user went on to the next field
    // A widget gets the keyboard focus only in an active window. Moving it to the pixel field
    // leaves the millimetre field without focus, the state in which a refresh could overwrite what
    // was typed.
    f.page->activateWindow();
    left->setFocus();
    QTest::keyClicks(left, "4");
    // Read back from the field, because the key may have been added to a value already there.
    const QString typed = left->text();
    // Route reports below output 16, as the device sends them after any switch.
    for (int output : {0, 1, 5})
        f.wall.routing.reportRoute(output, 3);
    QCOMPARE(outer->text(), QStringLiteral("1220"));
    QCOMPARE(left->text(), typed);
    // Another panel shows its own values.
    f.wall.grid(1, 2, 2);
    QVERIFY(outer->text().isEmpty());
}

void TestVideoWallPage::sceneDialog()
{
    PageFixture f;
    // Typing into the pre-filled name replaces it.
    SceneDialog dialog(SceneDialog::Mode::Save, f.page->sceneHooks());
    dialog.show();
    dialog.slotList()->setCurrentIndex(2);
    // setCurrentIndex() does not send activated(), which Qt keeps for a choice by the user, so the
    // test sends it to have the name filled in for slot 3.
    emit dialog.slotList()->activated(2);
    QLineEdit *name = dialog.nameField();
    QCOMPARE(name->text(), uiText("NAMESPACE_TVWALL::String_Scene") + " 3");
    // QLineEdit selects its whole text when the focus comes by the Tab key. The first typed letter
    // then replaces the name instead of being added to it.
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(name, &focus);
    QTest::keyClicks(name, "Morning show");
    QCOMPARE(name->text(), QStringLiteral("Morning show"));

    // Load adds to the device's busy countdown before recalling.
    f.wall.device.deviceBusy = 2;
    f.page->sceneHooks().load(0);
    // Starting from 2 shows that the time is added; a plain assignment would lose the two seconds.
    QCOMPARE(f.wall.device.deviceBusy, 2 + WallScenes::LoadBusySeconds);
}

void TestVideoWallPage::menuRules()
{
    PageFixture f;
    f.wall.grid(2, 4, 8);
    QVERIFY(f.wall.stitch(0, 1));
    const QString stitchText = uiText("NAMESPACE_TVWALL::String_ScreenStitching");
    const QString cancelText = uiText("NAMESPACE_TVWALL::String_CancelStitching");
    const QString outputsText = uiText("NAMESPACE_TVWALL::String_Output_Select");
    const QString syncText = uiText("NAMESPACE_TVWALL::String_SyncLock");
    const QString horizontalText = uiText("NAMESPACE_TVWALL::String_Horizonal_Margin");

    QMenu *menu = f.view()->prepareMenu(0);
    // Screen 0 is already in a group, so it can leave the group but not be stitched again. Entry 3
    // of the outputs is closed to it as well, though the same entry is open to the free screen 2
    // below.
    QVERIFY(!action(menu, stitchText)->isEnabled());
    QVERIFY(action(menu, cancelText)->isEnabled());
    QVERIFY(!action(menu, outputsText)->menu()->actions().at(3)->isEnabled());
    QVERIFY(action(menu, outputsText)->menu()->actions().at(0)->isChecked());
    QVERIFY(action(menu, syncText)->isEnabled());
    QVERIFY(action(menu, horizontalText)->menu()->actions().at(0)->isEnabled());
    QVERIFY(action(menu, horizontalText)->menu()->actions().at(0)->isChecked());

    // Two free screens are now selected, which is what makes stitching possible. The menu has to
    // be prepared again, as its entries are set for the screen it is opened on.
    QCOMPARE(f.wall.wall().selectRect(f.wall.centre(2), f.wall.centre(3)), 2);
    menu = f.view()->prepareMenu(2);
    QVERIFY(action(menu, stitchText)->isEnabled());
    QVERIFY(!action(menu, cancelText)->isEnabled());
    QVERIFY(action(menu, outputsText)->menu()->actions().at(3)->isEnabled());
    QVERIFY(!action(menu, syncText)->isEnabled());
    QVERIFY(!action(menu, horizontalText)->menu()->actions().at(0)->isEnabled());
    // HDMI boards may change to the multi-format types, never to the fixed ones.
    const QList<QAction *> types =
        action(menu, uiText("NAMESPACE_SETTING_SIGNAL::String_OutputType"))->menu()->actions();
    QCOMPARE(types.size(), 9);
    QVERIFY(!types[0]->isEnabled() && !types[8]->isEnabled() && types[6]->isEnabled());
    QVERIFY(types[7]->isChecked());

    f.wall.wall().selectPanel(2);
    f.wall.sender.sent.clear();
    action(menu, stitchText)->trigger();
    // Moves the fixture's clock on without waiting, so that a request held back for a while is
    // included when the last code is checked.
    f.wall.clock.advance(5000);
    QVERIFY(f.wall.screen(3).stitched);
    QCOMPARE(f.wall.codes().last(), 0x93);
    QCOMPARE(f.wall.wall().layout().selectedCount, 0);

    PageFixture enhanced(true);
    QVERIFY(enhanced.wall.stitch(0, 1));
    menu = enhanced.view()->prepareMenu(1);
    // The entry names the screen counting from 1, so index 1 is looked up as screen 2.
    QAction *exclude = action(
        menu,
        QStringLiteral("%1 2 - %2").arg(uiText("NAMESPACE_TVWALL::String_Screen"), cancelText));
    QVERIFY(exclude && exclude->isEnabled() && exclude->isCheckable());
    // The enhanced wall has no submenu for the horizontal margin, so the search returns null.
    QVERIFY(!action(menu, horizontalText));
    enhanced.wall.wall().selectPanel(1);
    exclude->trigger();
    QVERIFY(enhanced.wall.screen(1).excluded);
    // Read from a newly prepared menu, where the entry is the third one, to show that the tick
    // comes from the wall's state.
    QVERIFY(enhanced.view()->prepareMenu(1)->actions().at(2)->isChecked());
}

void TestVideoWallPage::menuPortGuard()
{
    PageFixture f(false, 4);
    f.wall.grid(2, 4, 4);
    QVERIFY(f.wall.stitch(0, 1));
    f.wall.wall().selectPanel(2);
    // Screen 2 is not part of the group but now shares output 0 with stitched screen 0. Changing
    // its input would switch the group's picture too, so the menu refuses with a notice and asks
    // nothing.
    f.wall.wall().reassignOutput(0);
    // Cleared after the reassignment, so that what follows comes from the menu entry alone.
    f.wall.sender.sent.clear();
    f.wall.notifier.clear();
    QMenu *menu = f.view()->prepareMenu(2);
    action(menu, uiText("NAMESPACE_TVWALL::String_Input_Select"))
        ->menu()
        ->actions()
        .at(5)
        ->trigger();
    QCOMPARE(f.wall.notifier.texts(),
             QStringList{uiText("NAMESPACE_TVWALL::Notification_PortUsedInTVWall")});
    QVERIFY(f.wall.sender.sent.isEmpty());
    QVERIFY(f.wall.notifier.questions().isEmpty());
}

void TestVideoWallPage::tooltipShowsScreenDetails()
{
    PageFixture f;
    f.wall.grid(2, 4, 6);
    QVERIFY(f.wall.stitch(0, 1));
    f.wall.wall().selectPanel(0);
    // Set while screen 0 is current and looked for in the tooltip of screen 1, its partner in the
    // group.
    f.wall.wall().adjustMargins(WallModel::Edge::Horizontal, 3);
    const QPoint at = f.wall.centre(1);
    mouse(f.view(), QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    // The tooltip comes after a hover delay, so the test polls for it, for at most 2 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(f.view()->tooltipShown(), 2000);
    const QString text = f.view()->tooltip()->text();
    for (const QString &part :
         {QStringLiteral("Screen 2"), uiText("NAMESPACE_TVWALL::String_Stitching_YES"),
          uiText("NAMESPACE_TVWALL::String_H_Left_Margin"), QStringLiteral("3 Pixel"),
          uiText("NAMESPACE_TVWALL::String_SyncLock"), QStringLiteral("1920x1080p60")})
        QVERIFY2(text.contains(part), qPrintable(part));
    // pos() is relative to the tooltip's parent, so the mouse position is mapped from the view to
    // that widget first.
    QCOMPARE(f.view()->tooltip()->pos(),
             f.view()->mapTo(f.view()->tooltip()->parentWidget(), at + WallView::TooltipOffset));
    // A move hides it; a screen not in use shows none.
    mouse(f.view(), QEvent::MouseMove, at + QPoint(1, 0), Qt::NoButton, Qt::NoButton);
    QVERIFY(!f.view()->tooltipShown());
    mouse(f.view(), QEvent::MouseMove, f.wall.centre(7), Qt::NoButton, Qt::NoButton);
    // Waits longer than the hover delay, since a tooltip would not be up yet at once. Screen 7
    // lies beyond the six in use, 0 to 5.
    QTest::qWait(WallView::HoverMs + 200);
    QVERIFY(!f.view()->tooltipShown());
}

void TestVideoWallPage::inconsistentGroupReportedOnce()
{
    PageFixture f;
    // Works on copies and puts them back in one call, because stitching through the wall would
    // build a proper group.
    WallLayout layout = f.wall.wall().layout();
    std::vector<WallScreen> screens = f.wall.wall().screens();
    screens[2].stitched = 1; // a member without its group
    f.wall.wall().replaceScreens(layout, screens);
    for (int paint = 0; paint < 3; ++paint) {
        // repaint() paints at once, so there are three separate paints, and the notifier must
        // still hold one message.
        f.view()->repaint();
        QCoreApplication::processEvents();
    }
    QCOMPARE(f.wall.notifier.texts(), QStringList{QStringLiteral("Please Report to Dovrel!")});
    QCOMPARE(f.wall.notifier.messages().first().caption, QStringLiteral("ERROR!"));
}

void TestVideoWallPage::readLayoutSetsSliders()
{
    PageFixture f;
    QTest::mouseClick(f.page->readButton(), Qt::LeftButton);
    QCOMPARE(f.wall.payloads(0x93), QList{QByteArray::fromHex("0080000000")});
    // The same read can be started by a command instead of the button.
    QVERIFY(f.page->command(VideoWallPage::CommandRead, 0));

    // The header 6, 2, 3 comes back as the values of the third, first and second slider. Six
    // entries of four bytes follow, the first four of them starting with 1.
    QByteArray answer = WallFixture::bytes({6, 2, 3});
    for (int i = 0; i < 6; ++i)
        answer += WallFixture::bytes({i < 4 ? 1 : 0, 0, i, 0});
    f.wall.wall().layoutWhole(answer);
    // The sliders may follow a little later, so the first check retries; after it the others can
    // be compared directly.
    QTRY_COMPARE(f.page->slider(1)->value(), 3);
    QCOMPARE(f.page->slider(0)->value(), 2);
    QCOMPARE(f.page->slider(2)->value(), 6);
    QCOMPARE(f.page->slider(2)->maximum(), 6);
    QCOMPARE(f.wall.notifier.lastText(),
             uiText("NAMESPACE_TVWALL::Notification_ReadBoardDataSuccess") + "\r\n\r\n" +
                 uiText("NAMESPACE_TVWALL::Notification_ScrollMouse"));
}

void TestVideoWallPage::finishedPagePicture()
{
    PageFixture f(true);
    for (int output = 0; output < 12; ++output)
        f.wall.route(output, output % 3);
    f.wall.grid(3, 4, 12);
    // The grid was set on the wall itself, so the row slider is moved to 3 to match it in the
    // picture.
    f.page->slider(0)->setValue(3);
    // The two numbers are opposite corners. On four columns 0 and 5 enclose screens 0, 1, 4 and 5,
    // while 7 and 11 are two screens one above the other in the last column.
    QVERIFY(f.wall.stitch(0, 5));
    QVERIFY(f.wall.stitch(7, 11));
    f.wall.wall().selectPanel(7);
    f.wall.wall().applyBezel(WallModel::BezelMode::Millimetres, {1220, 1210, 690, 680});
    QCOMPARE(f.wall.wall().layout().selectedCount, 0);
    // Shown directly, without hovering, so that the picture does not depend on timing.
    f.view()->showTooltip(8, f.wall.centre(8));
    QVERIFY(f.view()->tooltipShown());

    QCoreApplication::processEvents(); // the page's layout settles
    const QImage picture = f.page->grab().toImage();
    QCOMPARE(picture.size(), f.page->size());
    // The group frame of the current group is red, the other group's blue.
    const WallRect &current = f.wall.screen(7).groupRect;
    const WallRect &other = f.wall.screen(0).groupRect;
    // Takes a point of the view and reads it from the picture of the whole page, hence the
    // mapping. The checks sample just inside a side edge at half height, where the frame runs.
    const auto pixel = [&](int x, int y) {
        return picture.pixelColor(f.view()->mapTo(f.page.get(), QPoint(x, y)));
    };
    QCOMPARE(pixel(current.right - 2, (current.top + current.bottom) / 2), QColor(255, 0, 0));
    QCOMPARE(pixel(other.left + 1, (other.top + other.bottom) / 2), QColor(0, 0, 255));
    QCOMPARE(f.page->panelIndexLabel()->text(),
             uiText("NAMESPACE_TVWALL::String_PanelIndex") + ": 8");
    const QString folder = qEnvironmentVariable("QELVO_SCREENSHOT_DIR");
    // The picture is saved only if the variable names a folder, so an ordinary run writes no file
    // there.
    if (!folder.isEmpty())
        QVERIFY(picture.save(QDir(folder).filePath("video_wall.png")));
}

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestVideoWallPage)
#include "tst_video_wall_page.moc"
