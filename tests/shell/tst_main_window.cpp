// The main window offscreen: start-up size and tabs, the engineer view with its debug window,
// the OSD tab, the switching-loop guard, rebuilds, private messages, keys and the caption.
#include "base/account_digests.h"
#include "base/account_fixtures.h"
#include "base/click_guard.h"
#include "base/settings.h"
#include "base/text_tables.h"
#include "common/recording_notifier.h"
#include "common/recording_sender.h"
#include "debug/ui/debug_window.h"
#include "device/device_session.h"
#include "device/device_state.h"
#include "extender/extender_state.h"
#include "extender/ui/extender_panel.h"
#include "link/device_link.h"
#include "routing/port_name_store.h"
#include "routing/routing_model.h"
#include "routing/ui/crosspoint_grid_view.h"
#include "routing/ui/routing_page.h"
#include "shell/caption_widget.h"
#include "shell/connection_bar.h"
#include "shell/device_page.h"
#include "shell/login_dialog.h"
#include "shell/main_window.h"
#include "shell/tab_row_widget.h"
#include "wall/ui/scene_dialog.h"
#include "wall/wall_model.h"
#include "widgets/colour_chooser_dialog.h"
#include "widgets/control_table_widget.h"
#include "widgets/placeholder_page.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

namespace {

// Fixture puts up one active MainWindow over its own device state, routing model and temporary
// settings; most cases act on it through clicks, keys, commands and posted messages, then read
// back size, tabs, current page or message boxes. The window's pages are built in create(), so
// whatever shapes them is set before it or followed by rebuildLayout(). Cases that need a page
// factory or a prepared main page from the start build their window by hand, with NarrowPage and
// FixedPage as pages of awkward size. Work from other threads reaches the window only once events
// are processed.
struct Fixture
{
    QTemporaryDir folder;
    Settings stored{AppPaths{folder.filePath("p"), folder.filePath("d"), true}};
    DeviceState device;
    RoutingModel model;
    PortNameStore names{model, stored};
    RecordingSender sender;
    // Declared last so that it is destroyed first: the window is handed device, model, names and
    // sender, which must outlive it.
    std::unique_ptr<MainWindow> window;

    explicit Fixture(int outputs = 16, int inputs = 16)
    {
        accessControl().grant();
        // Set before create() so that the first pages are built for this size; a later change is
        // followed by rebuildLayout().
        device.setMatrixSize(outputs, inputs);
        window = std::make_unique<MainWindow>(device, model, names);
        window->setRequestSender(&sender);
        window->create();
        window->show();
        window->activateWindow();
        // Some window systems refuse activation. This only warns, as cases that send no shortcuts
        // can still run.
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("main window did not become active; shortcuts may not reach it");
    }
    TabRowWidget &tabs() { return *window->tabRow(); }
    void clickTab(int index)
    {
        // A real click on the middle of the tab, so that the tab row's hit test and a refusal by
        // the window take part.
        QTest::mouseClick(&tabs(), Qt::LeftButton, {}, tabs().tabRect(index).center());
    }
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void startsWithMainPageAndFixedSizes();
    void engineerViewToggleRestoresWindow();
    void closingDebugWindowKeepsUartTab();
    void debugWindowFollowsMainWindow();
    void osdTabIsAddedOnce();
    void presetHotKeysSkipTextFields();
    void switchingLoopRefusesTabChange();
    void otherPagesGetTheirHeightAndTitle();
    void rebuildRecreatesPagesForNewSize();
    void messageBoxesArePostedFromAnyThread();
    void arrowKeysAndWheelReachTheGrid();
    void captionButtons();
    void sceneDialogModes();
    void colorrefConversion();
    void userResizeCountsOnlyWhenTheSizeChanged();
    void engineerViewTogglesFromTheDebugWindow();
    void windowFitsTheScreenAndThePageScrolls();
    void narrowPageShowsAllTabsAndNoSidewaysScroll_data();
    void narrowPageShowsAllTabsAndNoSidewaysScroll();
    void gridOnlyExtenderButtonsFollowTheView();
    void identicalBoxesDoNotStack();
    void boxesShowAboveAModalDialog();
    void modelMessageIsShownOnTheUiThread();
    void gridShowsAllRowsBeforeAnyAnswer();
    void fixedPageScrollsBothWaysInASmallWindow();
};

void TestMainWindow::startsWithMainPageAndFixedSizes()
{
    Fixture f;
    QCOMPARE(f.window->currentPage(), PageId::Main);
    QCOMPARE(f.tabs().tabText(0), uiText("String_MatrixSwitch"));
    QVERIFY(!f.window->pageTable().uartTabPresent());
    QCOMPARE(f.window->minimumSize(), QSize(600, 400));
    QCOMPARE(f.window->size().width(), 1000);
    // The height is a lower bound, since the main page may ask for more; the next check ties the
    // exact size to mainPageWindowSize().
    QVERIFY(f.window->size().height() >= 555);
    QCOMPARE(f.window->size(), f.window->mainPageWindowSize());
    QVERIFY(f.window->languageBox()->isVisible());
    QCOMPARE(f.window->languageBox()->width(), MainWindow::LanguageBoxWidth);
    QCOMPARE(f.window->caption()->title(), uiText("String_AppName"));
    QVERIFY(f.window->isCurrentPage(f.window->mainPage()));
    // The debug window is built when first opened.
    QVERIFY(!f.window->debugWindow());
    // The 16 x 16 grid fits the main page without scrolling.
    const CrosspointGridView *grid = f.window->mainPage()->routingPage()->grid();
    QVERIFY(f.window->mainPage()->routingPage()->height() >= grid->sizeHint().height());
    QVERIFY(f.window->mainPage()->width() >= grid->sizeHint().width());
}

void TestMainWindow::engineerViewToggleRestoresWindow()
{
    Fixture f;
    // Taken before the first toggle: the second must bring back exactly this size, although the
    // UART page changes the height in between.
    const QSize before = f.window->size();
    const int tabsBefore = f.tabs().count();
    QSignalSpy engineer(f.window.get(), &MainWindow::engineerViewChanged);

    QTest::keyClick(f.window.get(), Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(f.window->engineerView());
    // The UART tab goes in at index 1, directly after the main page, so the tabs behind it move up
    // by one while it is there.
    QCOMPARE(f.tabs().count(), tabsBefore + 1);
    QCOMPARE(f.tabs().tabText(1), uiText("String_SettingUART"));
    QVERIFY(f.window->debugWindow()->isVisible());

    f.clickTab(1);
    QCOMPARE(f.window->currentPage(), PageId::Uart);
    QVERIFY(!f.window->languageBox()->isVisible());
    QCOMPARE(f.window->height(), MainWindow::OtherPageHeight);

    QTest::keyClick(f.window.get(), Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!f.window->engineerView());
    QCOMPARE(f.tabs().count(), tabsBefore);
    // The tab that is removed was the current one, so the window has to fall back to the main page
    // at tab 0.
    QCOMPARE(f.window->currentPage(), PageId::Main);
    QCOMPARE(f.tabs().currentIndex(), 0);
    QCOMPARE(f.window->size(), before);
    QVERIFY(f.window->languageBox()->isVisible());
    QVERIFY(!f.window->debugWindow()->isVisible());
    // One signal for switching on and one for switching off; opening the UART tab in between sends
    // none.
    QCOMPARE(engineer.count(), 2);
}

void TestMainWindow::closingDebugWindowKeepsUartTab()
{
    Fixture f;
    f.window->acceleratorCommand(MainWindow::CommandEngineerView);
    f.window->debugWindow()->close();
    QVERIFY(!f.window->debugWindow()->isVisible());
    QVERIFY(!f.window->engineerView());
    QVERIFY(f.window->pageTable().uartTabPresent());

    // The state is mixed here: engineerView() is false while the UART tab is still present. The
    // command then takes the leftover tab away instead of opening the debug window again, so it
    // takes one more command to get both back.
    f.window->acceleratorCommand(MainWindow::CommandEngineerView);
    QVERIFY(!f.window->pageTable().uartTabPresent());
    QVERIFY(!f.window->debugWindow()->isVisible());

    f.window->acceleratorCommand(MainWindow::CommandEngineerView);
    QVERIFY(f.window->pageTable().uartTabPresent());
    QVERIFY(f.window->debugWindow()->isVisible());
}

void TestMainWindow::debugWindowFollowsMainWindow()
{
    Fixture f;
    f.window->acceleratorCommand(MainWindow::CommandEngineerView);
    f.window->move(f.window->pos() + QPoint(40, 25));
    // Lets pending move events arrive, so that the debug window has caught up before its position
    // is read.
    QCoreApplication::processEvents();
    const QRect frame = f.window->frameGeometry();
    // QRect::right() is the last column inside the frame, so the debug window starts one further.
    // A frame at x 40 that is 1000 wide has right() 1039, which puts the debug window at 1040.
    QCOMPARE(f.window->debugWindow()->pos(), QPoint(frame.right() + 1, frame.top()));
}

void TestMainWindow::presetHotKeysSkipTextFields()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QSignalSpy recalls(f.window.get(), &MainWindow::presetHotKey);
    // The focus is put on the window itself so that no text field can claim the two keys below.
    f.window->setFocus();
    QTest::keyClick(f.window.get(), Qt::Key_3, Qt::ControlModifier);
    QTest::keyClick(f.window.get(), Qt::Key_9, Qt::ControlModifier);
    QCOMPARE(recalls.size(), 2);
    // The keys count from 1 and the signal's argument from 0: Ctrl+3 sends 2 and Ctrl+9 sends 8.
    QCOMPARE(recalls.at(0).at(0).toInt(), 2);
    QCOMPARE(recalls.at(1).at(0).toInt(), 8);
    // With the focus in a port name field the digit is the field's.
    QLineEdit *name = f.window->mainPage()->routingPage()->grid()->nameEdit(false, 0);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(recalls.size(), 2);
}

void TestMainWindow::osdTabIsAddedOnce()
{
    Fixture f;
    f.window->setOsdTabVisible(true);
    // The repeated call must change nothing; a second OSD tab would make the count 9 instead of 8.
    f.window->setOsdTabVisible(true);
    QCOMPARE(f.tabs().count(), 7 + 1); // the device's tabs and the presets tab last
    QCOMPARE(f.tabs().tabText(7), QStringLiteral("Presets"));
    QCOMPARE(f.tabs().tabText(4), uiText("String_OSD_CTRL"));
    f.clickTab(4);
    QCOMPARE(f.window->currentPage(), PageId::Osd);
    // An enhanced device loses the tab; its page gives way to the main page.
    f.window->setOsdTabVisible(false);
    QCOMPARE(f.tabs().count(), 6 + 1);
    QCOMPARE(f.window->currentPage(), PageId::Main);
    QCOMPARE(f.tabs().currentIndex(), 0);
}

void TestMainWindow::switchingLoopRefusesTabChange()
{
    RecordingNotifier notices;
    Fixture f;
    bool sending = true;
    // The lambda reads the variable by reference, so setting sending to false further down changes
    // the answer without a new hook.
    f.window->setSwitchingLoopSending([&] { return sending; });
    f.clickTab(2);
    QCOMPARE(f.window->currentPage(), PageId::Main);
    // The whole list is compared, so a second notice for the same click would fail too.
    QCOMPARE(notices.texts(),
             QStringList{uiText("NAMESPACE_ADVANCED_SWITCH::Hint_Stop_Sending_First")});
    QCOMPARE(notices.messages().first().caption, uiText("NAMESPACE_ADVANCED_SWITCH::String_Info"));
    sending = false;
    f.clickTab(2);
    QCOMPARE(f.window->currentPage(), f.window->pageTable().pageForTab(2));
}

void TestMainWindow::otherPagesGetTheirHeightAndTitle()
{
    Fixture f;
    // Tab numbers are looked up through the page table because they shift when the UART or OSD tab
    // comes or goes.
    const int signalTab = f.window->pageTable().tabForPage(PageId::SignalSettings);
    f.clickTab(signalTab);
    QCOMPARE(f.window->size(),
             QSize(1000 + PageTable::extraWindowWidth(PageId::SignalSettings), 585));
    // The fixture registers no page factory, so the window fills this tab with a PlaceholderPage,
    // whose title can be read.
    auto *page = qobject_cast<PlaceholderPage *>(f.window->page(PageId::SignalSettings));
    QVERIFY(page);
    QCOMPARE(page->title(), uiText("String_SettingSignal"));
    f.clickTab(f.window->pageTable().tabForPage(PageId::VideoWall));
    // The video wall page adds no extra width, so the window goes back to the plain 1000 while the
    // height stays 585.
    QCOMPARE(f.window->size(), QSize(1000, 585));
    f.clickTab(0);
    QCOMPARE(f.window->size(), f.window->mainPageWindowSize());

    // The fine-tune title follows the device variant at the next retitle.
    const int fineTune = f.window->pageTable().tabForPage(PageId::FineTune);
    f.device.enhancedDevice = true;
    f.window->retitleTabs();
    QCOMPARE(f.tabs().tabText(fineTune), uiText("String_PictureQuality"));
    f.device.enhancedDevice = false;
    f.window->retitleTabs();
    QCOMPARE(f.tabs().tabText(fineTune), uiText("String_PictureQuality_And_Position"));
}

void TestMainWindow::rebuildRecreatesPagesForNewSize()
{
    Fixture f(8, 8);
    QCOMPARE(f.window->mainPage()->routingPage()->viewMode(), ViewMode::Grid);
    const int wallTab = f.window->pageTable().tabForPage(PageId::VideoWall);
    // Leaves the main page, so that the rebuild has another page to return to.
    f.clickTab(wallTab);
    // A QPointer turns null when its page is deleted. A plain pointer would keep the old address,
    // which the new page might happen to be given again, and the comparison below would then fail.
    QPointer<DevicePage> oldPage = f.window->mainPage();

    f.device.setMatrixSize(32, 16);
    f.window->rebuildLayout();
    QVERIFY(!f.window->rebuildPending());
    QVERIFY(f.window->mainPage() != oldPage.data());
    // 32 outputs and 16 inputs make 48 ports. The outputs come first, so index 31 is the last
    // output and its name ends in 32.
    QCOMPARE(f.model.portCount(), 48);
    QCOMPARE(f.model.port(31).name, uiText("String_Output") + "32");
    // The view mode goes with the size: 8 x 8 and 4 x 4 open as a grid, 32 x 16 as icons.
    QCOMPARE(f.window->mainPage()->routingPage()->viewMode(), ViewMode::Icons);
    QCOMPARE(f.window->currentPage(), PageId::VideoWall);
    QCOMPARE(f.tabs().currentIndex(), wallTab);

    // Posted as the private message, the rebuild runs on the window's thread.
    f.device.setMatrixSize(4, 4);
    f.window->post(UM_REBUILD_LAYOUT);
    QCoreApplication::processEvents();
    QCOMPARE(f.model.portCount(), 8);
    QCOMPARE(f.window->mainPage()->routingPage()->viewMode(), ViewMode::Grid);
}

void TestMainWindow::messageBoxesArePostedFromAnyThread()
{
    Fixture f;
    MainWindow::Notifier notifier(*f.window);
    // Widgets may be created only on the GUI thread, so notify() has to hand its text over and
    // return. No events are processed here during join(); a notify() that waited for its box would
    // block both threads for good.
    std::thread worker([&] { notifier.notify(Severity::Warning, "Caption", "from a worker"); });
    worker.join(); // the worker never waited for the box
    f.window->post(UM_ERROR_BOX, "an error", "ERROR");
    QCoreApplication::processEvents();
    // Keyed by text, so that the checks do not depend on the order in which the boxes were made.
    QMap<QString, QMessageBox *> boxes;
    for (QMessageBox *box : f.window->findChildren<QMessageBox *>())
        boxes.insert(box->text(), box);
    QVERIFY(boxes.contains("from a worker"));
    QCOMPARE(boxes["from a worker"]->icon(), QMessageBox::Warning);
    QCOMPARE(boxes["from a worker"]->windowTitle(), QStringLiteral("Caption"));
    QCOMPARE(boxes["an error"]->icon(), QMessageBox::Critical);
    QVERIFY(boxes["an error"]->isVisible());
}

void TestMainWindow::arrowKeysAndWheelReachTheGrid()
{
    Fixture f;
    RoutingPage *routing = f.window->mainPage()->routingPage();
    // Made smaller than the 16 x 16 grid so that both scroll bars have a range; at its normal size
    // the page shows the whole grid and the keys would have nothing to move.
    routing->setFixedSize(300, 150);
    QScrollArea *scroll = routing->findChild<QScrollArea *>();
    f.window->setFocus();
    QTest::keyClick(f.window.get(), Qt::Key_Down);
    // One key press moves the view by exactly one cell, downwards here and sideways below.
    QCOMPARE(scroll->verticalScrollBar()->value(), CrosspointGridView::PitchY);
    QTest::keyClick(f.window.get(), Qt::Key_Right);
    QCOMPARE(scroll->horizontalScrollBar()->value(), CrosspointGridView::PitchX);

    // An angle of -120 is one wheel notch downwards. The event goes to the window and not to the
    // scroll area, so it counts only if the window passes it on.
    QWheelEvent wheel(QPointF(5, 5), f.window->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120),
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(f.window.get(), &wheel);
    // The Down key already left the bar at PitchY, so only a greater value shows that the wheel
    // moved it.
    QVERIFY(scroll->verticalScrollBar()->value() > CrosspointGridView::PitchY);
}

void TestMainWindow::captionButtons()
{
    Fixture f;
    CaptionWidget *caption = f.window->caption();
    QCOMPARE(caption->height(), 34);
    const int w = caption->width();
    // The buttons are placed from the right edge: each is 34 wide, and the close button ends 8
    // short of the edge (w - 42 + 34 = w - 8). The next two start 34 further left each, at w - 76
    // and w - 110, so they touch without a gap.
    QCOMPARE(caption->buttonRect(CaptionWidget::CloseButton), QRect(w - 42, 4, 34, 26));
    QCOMPARE(caption->buttonRect(CaptionWidget::MaximizeButton), QRect(w - 76, 4, 34, 26));
    QCOMPARE(caption->buttonRect(CaptionWidget::MinimizeButton), QRect(w - 110, 4, 34, 26));
    QTest::mouseMove(caption, caption->buttonRect(CaptionWidget::MaximizeButton).center());
    QCOMPARE(caption->hoveredButton(), CaptionWidget::MaximizeButton);
    QTest::mouseMove(caption, QPoint(10, 10));
    QCOMPARE(caption->hoveredButton(), CaptionWidget::NoButton);
    // This click comes last because it closes the window.
    QTest::mouseClick(caption, Qt::LeftButton, {},
                      caption->buttonRect(CaptionWidget::CloseButton).center());
    QVERIFY(!f.window->isVisible());
}

void TestMainWindow::sceneDialogModes()
{
    QList<QPair<int, QString>> saved;
    SceneDialog::Hooks hooks;
    // The hooks stand in for the wall: they supply slots and names and record what the dialog asks
    // for. Slots count from 0 and names from 1, so slot 1 is "Scene 2".
    hooks.slotEntries = [] { return QStringList{"1", "2", "3"}; };
    hooks.nameForSlot = [](int slot) { return QStringLiteral("Scene %1").arg(slot + 1); };
    hooks.save = [&](int slot, const QString &name) { saved.append({slot, name}); };
    int loaded = -1;
    hooks.load = [&](int slot) { loaded = slot; };

    SceneDialog save(SceneDialog::Mode::Save, hooks);
    QCOMPARE(save.width(), SceneDialog::Width);
    QCOMPARE(save.actionButton()->text(), uiText("String_Save"));
    QCOMPARE(save.windowTitle(), uiText("NAMESPACE_TVWALL::String_SaveScene"));
    QVERIFY(save.nameField()->isEnabled());
    // Without a selected slot the button only closes the dialog.
    save.actionButton()->click();
    QVERIFY(saved.isEmpty());
    // 0 is QDialog::Rejected, so the click did not accept the dialog either.
    QCOMPARE(save.result(), 0);
    save.slotList()->setCurrentIndex(1);
    // Emitted by hand because Qt keeps activated() for a choice made by the user;
    // setCurrentIndex() alone does not send it, and the dialog fills in the slot's name on this
    // signal.
    emit save.slotList()->activated(1);
    QCOMPARE(save.nameField()->text(), QStringLiteral("Scene 2"));
    save.nameField()->setText("Evening");
    save.actionButton()->click();
    // The edited text is saved, not the name suggested for the slot. The extra parentheses keep
    // the macro from splitting its argument at the commas inside the braces.
    QCOMPARE(saved, (QList<QPair<int, QString>>{{1, "Evening"}}));

    SceneDialog load(SceneDialog::Mode::Load, hooks);
    QVERIFY(!load.nameField()->isEnabled());
    QCOMPARE(load.actionButton()->text(), uiText("String_Load"));
    // No activated() is needed here: the load button takes the slot from the current index.
    load.slotList()->setCurrentIndex(2);
    load.actionButton()->click();
    QCOMPARE(loaded, 2);
}

void TestMainWindow::colorrefConversion()
{
    // A COLORREF holds red in its lowest byte and blue in its third. 0xE8DEDA is therefore blue E8
    // = 232, green DE = 222 and red DA = 218. The other way round, red 44 = 2C, green 189 = BD and
    // blue 250 = FA give 0xFABD2C.
    QCOMPARE(colourFromColorref(0xE8DEDA), QColor(218, 222, 232));
    QCOMPARE(colorrefFromColour(QColor(44, 189, 250)), std::uint32_t(0xFABD2C));
}

void TestMainWindow::userResizeCountsOnlyWhenTheSizeChanged()
{
    Fixture f;
    // Two pixels inside the right edge and halfway down: on the border, but away from the corners.
    const QPoint edge(f.window->width() - 2, f.window->height() / 2);
    // A press on the border that resizes nothing leaves the window following its pages.
    QTest::mousePress(f.window.get(), Qt::LeftButton, {}, edge);
    QTest::mouseRelease(f.window.get(), Qt::LeftButton, {}, edge);
    QVERIFY(!f.window->resizedByUser());
    const int signalTab = f.window->pageTable().tabForPage(PageId::SignalSettings);
    f.clickTab(signalTab);
    QCOMPARE(f.window->height(), MainWindow::OtherPageHeight);
    f.clickTab(0);
    QCOMPARE(f.window->size(), f.window->mainPageWindowSize());

    // A press on the border followed by a real change of size is the user's resize.
    QTest::mousePress(f.window.get(), Qt::LeftButton, {}, edge);
    // resize() takes the place of dragging. The button is not released first, so the size changes
    // while the border is still held.
    f.window->resize(f.window->size() + QSize(30, 0));
    QVERIFY(f.window->resizedByUser());
    const QSize chosen = f.window->size();
    f.clickTab(signalTab);
    // Without a user's resize this tab would set its own width and height; now the chosen size
    // stays.
    QCOMPARE(f.window->size(), chosen);
}

void TestMainWindow::engineerViewTogglesFromTheDebugWindow()
{
    Fixture f;
    f.window->acceleratorCommand(MainWindow::CommandEngineerView);
    DebugWindow *debug = f.window->debugWindow();
    QVERIFY(debug->isVisible());
    // The debug window is made active so that the shortcut arrives there and not at the main
    // window; it has to work from both.
    debug->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(debug));
    QTest::keyClick(debug, Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!f.window->engineerView());
    QVERIFY(!f.window->pageTable().uartTabPresent());
}

void TestMainWindow::windowFitsTheScreenAndThePageScrolls()
{
    // 255 x 255 with the extender controls asks for the tallest main page; on a short screen it
    // must scroll downwards only, not overflow.
    Fixture f(255, 255);
    ExtenderState extender;
    // The fixture's window already has its pages, so the panel gets in with the rebuild below,
    // which makes a new main page.
    f.window->setMainPageReady([&](DevicePage *page) {
        page->setExtenderPanel(new ExtenderPanel(extender, f.sender, nullptr));
    });
    f.window->rebuildLayout();
    f.window->relayoutMainWindow();
    const QRect available = f.window->screen()->availableGeometry();
    QVERIFY(f.window->height() <= available.height());
    QVERIFY(f.window->width() <= available.width());
    auto *scroll = f.window->findChild<QScrollArea *>(QStringLiteral("PageScrollArea"));
    QVERIFY(scroll);
    QCoreApplication::processEvents();
    // The outcome depends on the screen the test runs on: there must be a vertical range exactly
    // when the wanted height exceeds the available one, while the width has to fit in both cases.
    const bool taller = f.window->mainPageWindowSize().height() > available.height();
    QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, taller);
    QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
}

namespace {

// A page whose record is narrower than the tab row and than its own controls.
class NarrowPage : public QWidget, public PageCommands
{
public:
    // The controls need 640, which is 40 more than the 600 that pageWidth() reports. A window
    // sized by the reported width alone would have to scroll sideways.
    NarrowPage(QWidget *parent, int height) : QWidget(parent) { setMinimumSize(640, height); }
    int pageWidth() const override { return 600; }
};

} // namespace

void TestMainWindow::narrowPageShowsAllTabsAndNoSidewaysScroll_data()
{
    QTest::addColumn<int>("pageHeight");
    // 0 asks for no minimum height, so nothing scrolls; 800 is more than the whole 585 high window
    // that such pages get.
    QTest::newRow("fits the height") << 0;
    QTest::newRow("scrolls downwards") << 800;
}

void TestMainWindow::narrowPageShowsAllTabsAndNoSidewaysScroll()
{
    QFETCH(int, pageHeight);
    QTemporaryDir folder;
    Settings stored{AppPaths{folder.filePath("p"), folder.filePath("d"), true}};
    DeviceState device;
    device.setMatrixSize(16, 16);
    RoutingModel model;
    PortNameStore names{model, stored};
    MainWindow window(device, model, names);
    // Registered before create(), so that the window makes this page for the tab instead of a
    // placeholder.
    window.setPageFactory(PageId::Network,
                          [=](QWidget *parent) { return new NarrowPage(parent, pageHeight); });
    window.create();
    window.show();
    window.selectTab(window.pageTable().tabForPage(PageId::Network));
    QCoreApplication::processEvents();
    QCOMPARE(window.currentPage(), PageId::Network);
    QCOMPARE(window.height(), MainWindow::OtherPageHeight);
    TabRowWidget &tabs = *window.tabRow();
    const QRect last = tabs.tabRect(tabs.count() - 1);
    // right() is the last column that belongs to the tab, so it has to be less than the width: a
    // row 700 wide ends at column 699.
    QVERIFY2(last.right() < tabs.width(), "the last tab is cut off");
    auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("PageScrollArea"));
    QVERIFY(scroll);
    QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, pageHeight > 0);
}

void TestMainWindow::gridOnlyExtenderButtonsFollowTheView()
{
    // 8 outputs give the grid view and 32 the icon view. The flag is also the expected visibility
    // of the two grid-only buttons; GetTxTemp has to show in both views.
    for (const auto &[outputs, grid] : {std::pair{8, true}, std::pair{32, false}}) {
        DeviceState device;
        device.setMatrixSize(outputs, 16);
        RoutingModel model;
        // There is no main window here to fill the model, so the test builds it with the size the
        // device has.
        model.build(outputs, 16);
        ExtenderState extender;
        RecordingSender sender;
        DevicePage page(model, device);
        page.setExtenderPanel(new ExtenderPanel(extender, sender, nullptr));
        page.show();
        QCOMPARE(page.extenderPanel()->control(ExtenderActions::GetCableLength)->isVisible(), grid);
        QCOMPARE(page.extenderPanel()->control(ExtenderActions::PulseHpd)->isVisible(), grid);
        QVERIFY(page.extenderPanel()->control(ExtenderActions::GetTxTemp)->isVisible());
    }
}

namespace {

QList<QMessageBox *> boxesWithText(const QWidget &owner, const QString &text)
{
    QList<QMessageBox *> boxes;
    // findChildren() searches all levels, so a box under one of the owner's dialogs is found as
    // well. Where the direct owner matters, callers check parentWidget() too. A closed box is
    // still listed until it has been deleted.
    for (QMessageBox *box : owner.findChildren<QMessageBox *>()) {
        if (box->text() == text)
            boxes.append(box);
    }
    return boxes;
}

} // namespace

void TestMainWindow::identicalBoxesDoNotStack()
{
    Fixture f;
    MainWindow::Notifier notifier(*f.window);
    // A line that repeats an unsolicited answer.
    for (int i = 0; i < 5; ++i)
        notifier.notify(Severity::Information, "Info", "Matrix operation error");
    notifier.notify(Severity::Information, "Other caption", "Matrix operation error");
    notifier.notify(Severity::Information, "Info", "Another text");
    QCoreApplication::processEvents();
    const QList<QMessageBox *> same = boxesWithText(*f.window, "Matrix operation error");
    // A box counts as a repeat only if caption and text both match an open one. The five equal
    // notices make one box and "Other caption" a second: 1 + 1 = 2.
    QCOMPARE(same.size(), 2);
    QCOMPARE(boxesWithText(*f.window, "Another text").size(), 1);

    // Once the user closed it, the next such answer shows its box again.
    for (QMessageBox *box : same) {
        if (box->windowTitle() == "Info")
            box->close();
    }
    // A closed box is deleted through a DeferredDelete event, which a plain processEvents() does
    // not deliver here, so it is sent explicitly. After this the list in same holds a pointer to a
    // deleted box and must not be used again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(boxesWithText(*f.window, "Matrix operation error").size(), 1);
    notifier.notify(Severity::Information, "Info", "Matrix operation error");
    QCoreApplication::processEvents();
    QCOMPARE(boxesWithText(*f.window, "Matrix operation error").size(), 2);
}

void TestMainWindow::boxesShowAboveAModalDialog()
{
    Fixture f;
    Installation installation;
    Settings stored(installation.paths);
    AccountStore accounts(stored);
    QVERIFY(accounts.installDefaults());
    stored.loadAtStartup();
    MainWindow::Notifier notifier(*f.window);
    // The dialog is given no notifier of its own; its messages go through this global one, which
    // therefore has to be set before the login attempt.
    setUserNotifier(&notifier);
    // The login prompt is modal: the box of a wrong password belongs above it, where it can be
    // seen and clicked, not behind it with the main window.
    LoginDialog prompt(accounts, Account::Administrator, f.window.get());
    prompt.setModal(true);
    // show() and not exec(), which would run its own event loop and return only after the dialog
    // closed, leaving no chance to type and click.
    prompt.show();
    QVERIFY(QTest::qWaitForWindowExposed(&prompt));
    QTest::keyClicks(prompt.passwordField(), QStringLiteral("wrong1"));
    QTest::mouseClick(prompt.button(LoginDialog::IdLogin), Qt::LeftButton);
    QCoreApplication::processEvents();
    const QList<QMessageBox *> boxes = boxesWithText(prompt, uiText("String_Password_Error"));
    QCOMPARE(boxes.size(), 1);
    // A dialog stays above its parent window, so the parent decides whether the box can be reached
    // while the prompt is modal.
    QCOMPARE(boxes.first()->parentWidget(), &prompt);
    QVERIFY(boxes.first()->isVisible());
    prompt.close();
    // Without a modal dialog the box belongs to the main window again.
    notifier.notify(Severity::Warning, "Caption", "after the prompt");
    QCoreApplication::processEvents();
    QCOMPARE(boxesWithText(*f.window, "after the prompt").first()->parentWidget(), f.window.get());
    // The notifier is local to this test, so the global pointer is cleared before it goes; a later
    // message would otherwise reach a destroyed object.
    setUserNotifier(nullptr);
}

void TestMainWindow::modelMessageIsShownOnTheUiThread()
{
    // The wall tells as the application wires it: its messageRaised goes to the shell's
    // notifier through an object of the UI thread, so a message told on another thread (a verb
    // of the control server, say) is shown there, in the window, as a box of its own.
    Fixture f;
    MainWindow::Notifier notifier(*f.window);
    BoardStates boards{f.device, f.sender};
    WallModel wall(f.device, boards, f.model, f.sender);
    QThread *shownOn = nullptr;
    // The window given as context decides the thread: Qt queues the call when the signal comes
    // from another thread than the context's. Without a context the lambda would run on the thread
    // that emits.
    QObject::connect(&wall, &WallModel::messageRaised, f.window.get(),
                     [&](Severity severity, const QString &caption, const QString &text) {
                         shownOn = QThread::currentThread();
                         notifier.notify(severity, caption, text);
                     });
    std::thread elsewhere([&wall] {
        wall.tell(Severity::Warning, uiText("String_TVWall"), "told on another thread");
    });
    elsewhere.join();
    // After join() the message is still waiting in this thread's queue. QTRY_COMPARE processes
    // events while it retries, which delivers it and then lets the box appear.
    QTRY_COMPARE(boxesWithText(*f.window, "told on another thread").size(), 1);
    QCOMPARE(shownOn, f.window->thread());
    QMessageBox *box = boxesWithText(*f.window, "told on another thread").first();
    QCOMPARE(box->windowTitle(), uiText("String_TVWall"));
    QCOMPARE(box->icon(), QMessageBox::Warning);

    // On the UI thread the box follows at once, in the order the model told.
    wall.showStitchReminder();
    QCoreApplication::processEvents();
    QCOMPARE(boxesWithText(*f.window, WallModel::stitchReminderText()).size(), 1);
}

void TestMainWindow::gridShowsAllRowsBeforeAnyAnswer()
{
    // No device has answered: the page has its connection bar and extender panel from the start.
    QTemporaryDir folder;
    Settings stored{AppPaths{folder.filePath("p"), folder.filePath("d"), true}};
    DeviceState device;
    device.setMatrixSize(16, 16);
    RoutingModel model;
    PortNameStore names{model, stored};
    RecordingSender sender;
    ExtenderState extender;
    DeviceSession session;
    MainWindow window(device, model, names);
    // Set before create(), so that the very first main page has both parts and its first layout
    // has to leave room for them and the grid.
    window.setMainPageReady([&](DevicePage *page) {
        page->setConnectionBar(new ConnectionBar(session, extender));
        page->setExtenderPanel(new ExtenderPanel(extender, sender, nullptr));
    });
    window.create();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    auto *grid = window.mainPage()->findChild<CrosspointGridView *>();
    QVERIFY(grid);
    // A QScrollArea keeps its widget inside a viewport, so the grid's parent is the viewport and
    // the parent of that is the scroll area.
    auto *gridScroll = qobject_cast<QScrollArea *>(grid->parentWidget()->parentWidget());
    QVERIFY(gridScroll);
    // A maximum of 0 means there is nothing to scroll, so all 16 rows are in view.
    QCOMPARE(gridScroll->verticalScrollBar()->maximum(), 0);
    QVERIFY(gridScroll->viewport()->height() >= grid->height());
}

namespace {

// A page that places its controls at fixed positions, without a layout, as most pages do.
class FixedPage : public QWidget, public PageCommands
{
public:
    explicit FixedPage(QWidget *parent) : QWidget(parent)
    {
        lastControl = new QWidget(this);
        // The control reaches column 977 (10 + 968 - 1) and row 483 (10 + 474 - 1). A plain widget
        // without a layout has no size hint that tells of this, so the extent has to be found from
        // the child itself.
        lastControl->setGeometry(10, 10, 968, 474);
    }
    int pageWidth() const override { return 1000; }
    QWidget *lastControl;
};

} // namespace

void TestMainWindow::fixedPageScrollsBothWaysInASmallWindow()
{
    QTemporaryDir folder;
    Settings stored{AppPaths{folder.filePath("p"), folder.filePath("d"), true}};
    DeviceState device;
    device.setMatrixSize(16, 16);
    RoutingModel model;
    PortNameStore names{model, stored};
    MainWindow window(device, model, names);
    // Filled in by the factory when the window makes the page, which is why it is checked before
    // it is used.
    FixedPage *page = nullptr;
    window.setPageFactory(PageId::AdvancedSwitch, [&](QWidget *parent) {
        page = new FixedPage(parent);
        return page;
    });
    window.create();
    window.show();
    window.selectTab(window.pageTable().tabForPage(PageId::AdvancedSwitch));
    QCoreApplication::processEvents();
    QVERIFY(page);
    auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("PageScrollArea"));
    QVERIFY(scroll);
    const QRect edge = page->lastControl->geometry();
    const bool narrow = scroll->viewport()->width() < edge.right();
    const bool low = scroll->viewport()->height() < edge.bottom();
    // Where the window holds the page there is no scroll bar; where it cannot, every control can
    // still be scrolled to.
    QCOMPARE(scroll->horizontalScrollBar()->maximum() > 0, narrow);
    QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, low);
    // The largest scroll value plus the viewport's width is the first column that can never be
    // shown, so it has to lie beyond the control's last one. With a viewport 600 wide the maximum
    // must be at least 378, as 378 + 600 = 978 is more than 977.
    QVERIFY(scroll->horizontalScrollBar()->maximum() + scroll->viewport()->width() > edge.right());
    QVERIFY(scroll->verticalScrollBar()->maximum() + scroll->viewport()->height() > edge.bottom());
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
