// The routing views offscreen: grid visibility, lamps, crosspoint clicks and name edits, the
// port button view with its ControlPanel, and the names kept in the settings file.
#include "base/click_guard.h"
#include "base/settings.h"
#include "base/text_tables.h"
#include "common/recording_notifier.h"
#include "common/recording_sender.h"
#include "device/device_state.h"
#include "link/control_frame.h"
#include "routing/crosspoint_switch.h"
#include "routing/port_name_store.h"
#include "routing/routing_model.h"
#include "routing/ui/crosspoint_grid_view.h"
#include "routing/ui/port_button_side_panel.h"
#include "routing/ui/port_button_view.h"
#include "routing/ui/routing_page.h"
#include "routing/ui/routing_pictures.h"
#include "routing_page_fixture.h"
#include "widgets/look.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {

using Fixture = RoutingPageFixture;

// The contrast of two colours as readability guidelines define it: (L1 + 0.05) / (L2 + 0.05).
double contrast(const QColor &a, const QColor &b)
{
    // Each channel is first made linear and then weighted by how bright the eye sees it. The
    // weights add up to 1, so black gives 0 and white gives 1.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    // The lighter colour is put on top, so the order of the arguments does not matter and the
    // result is at least 1. Black and white give 1.05 / 0.05 = 21.
    return la > lb ? la / lb : lb / la;
}

QByteArray payloadOf(const QByteArray &frame)
{
    // The copy does not depend on the frame's lifetime and can be compared directly with a
    // QByteArray built from hex digits.
    return ControlFrame::payload(frame).toByteArray();
}

} // namespace

// The tests of the page each create a fresh fixture with its own page, model, device state and
// recording sender. The click guard is reached through clickGuardInstance instead and is shared,
// so tests that click twice in a row have to mind it.
class TestRoutingPage : public QObject
{
    Q_OBJECT
private slots:
    void viewFollowsMatrixSize_data();
    void viewFollowsMatrixSize();
    void gridHidesRowsAndColumnsBeyondSize();
    void gridLightsOnlyReportedRoutesAfterAnswer();
    void crosspointClickSendsSingleSwitchThroughGuard();
    void gridNameEditsRenamePorts();
    void buttonViewSelectsAndSwitches();
    void buttonViewHoverAndStatus();
    void modifyAndRestore();
    void wheelScrollsLargeButtonView();
    void buttonViewFitsThePageWidth_data();
    void buttonViewFitsThePageWidth();
    void arrowCommandsScrollGrid();
    void iconWordsReadableWithoutSignal();
    void portNamesPersist();
};

void TestRoutingPage::viewFollowsMatrixSize_data()
{
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("mode");
    // The grid holds up to 16 outputs and 16 inputs, and one port more on either side brings up
    // the icons: 16x17 already does.
    QTest::newRow("16x16 grid") << 16 << 16 << int(ViewMode::Grid);
    QTest::newRow("32x16 icons") << 32 << 16 << int(ViewMode::Icons);
    QTest::newRow("16x17 icons") << 16 << 17 << int(ViewMode::Icons);
    QTest::newRow("4x4 grid") << 4 << 4 << int(ViewMode::Grid);
}

void TestRoutingPage::viewFollowsMatrixSize()
{
    QFETCH(int, outputs);
    QFETCH(int, inputs);
    QFETCH(int, mode);
    Fixture f(outputs, inputs);
    QCOMPARE(int(f.page->viewMode()), mode);
    QCOMPARE(f.panel().isVisible(), mode == int(ViewMode::Icons));
    // The panel is asked whether it is on screen, the grid only whether it would be shown along
    // with its page.
    QCOMPARE(f.page->grid()->isVisibleTo(f.page.get()), mode == int(ViewMode::Grid));
    if (mode == int(ViewMode::Icons)) {
        QVERIFY(f.panel().height() <= ControlPanel::MaxHeight);
        // The panel has to be 40 pixels wider than its view, but no more than 1000 is asked for,
        // since a wider view cannot make the panel outgrow the page.
        QVERIFY(f.panel().width() >= qMin(1000, f.panel().view()->width() + 40));
    }
}

void TestRoutingPage::gridHidesRowsAndColumnsBeyondSize()
{
    Fixture f(12, 10);
    CrosspointGridView *grid = f.page->grid();
    QCOMPARE(grid->visibleOutputs(), 12);
    QCOMPARE(grid->visibleInputs(), 10);
    // Name edits exist for all 16 rows and columns whatever the matrix size. The ones beyond it
    // are hidden, not missing, so nameEdit may be called for them here.
    for (int i = 0; i < 16; ++i) {
        QCOMPARE(grid->nameEdit(false, i)->isVisibleTo(grid), i < 12);
        QCOMPARE(grid->nameEdit(true, i)->isVisibleTo(grid), i < 10);
    }
    // A click where a hidden column would be does nothing.
    QSignalSpy clicks(grid, &CrosspointGridView::crosspointClicked);
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->crosspointRect(0, 12).center());
    // Output 12 with input 10 is the last visible corner. Its click proves that the single counted
    // signal is this one and that the bounds are not one too tight.
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->crosspointRect(11, 9).center());
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.first(), (QVariantList{11, 9}));
}

void TestRoutingPage::gridLightsOnlyReportedRoutesAfterAnswer()
{
    Fixture f(8, 8);
    CrosspointGridView *grid = f.page->grid();
    // Routes and signals go into the model before the device has answered. The grid has to hold
    // them back and show them as soon as the state changes, without a further report.
    f.model.reportRoute(2, 5);
    f.model.setPortSignal(true, 5, true);
    QVERIFY(!grid->isCrosspointLit(2, 5));
    QVERIFY(!grid->isLampLit(true, 5));
    f.device.setDeviceAnswered(true);
    QVERIFY(grid->isCrosspointLit(2, 5));
    QVERIFY(grid->isLampLit(true, 5));
    f.model.reportRoute(2, 1); // a new route unlights the old crosspoint of the row
    QVERIFY(!grid->isCrosspointLit(2, 5));
    QVERIFY(grid->isCrosspointLit(2, 1));
    // The device still counts as answered here, and the model keeps its last routes. The
    // crosspoint goes dark because the routes are no longer confirmed, so the grid has to check
    // both conditions.
    f.model.clearSignals();
    QVERIFY(!grid->isCrosspointLit(2, 1));
    QVERIFY(!grid->isLampLit(true, 5));
}

void TestRoutingPage::crosspointClickSendsSingleSwitchThroughGuard()
{
    Fixture f(8, 8);
    f.device.setDeviceAnswered(true);
    f.device.largeMatrix = false;
    CrosspointGridView *grid = f.page->grid();
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->crosspointRect(3, 6).center());
    QCOMPARE(f.sender.frames().size(), 1);
    QCOMPARE(ControlFrame::command(f.sender.frames()[0]), uint8_t(0x01));
    // The input comes first, as 06. The second byte has bit 3 set, counted from the lowest, for
    // output index 3. The 0x94 payload counts from the highest bit instead, where the same output
    // gives 10.
    QCOMPARE(payloadOf(f.sender.frames()[0]), QByteArray::fromHex("0608"));
    // The click lights nothing by itself.
    QVERIFY(!grid->isCrosspointLit(3, 6));
    // Within the guard's 250 ms a second click is dropped.
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->crosspointRect(4, 6).center());
    QCOMPARE(f.sender.frames().size(), 1);
    QVERIFY(clickGuardInstance().timer().isActive());
    QCOMPARE(clickGuardInstance().timer().interval(), 250);

    // A wall-aware switch can take the click over.
    struct Recording final : CrosspointSwitch
    {
        QList<QPair<int, int>> handed;
        void switchCrosspoint(int output, int input) override { handed.append({output, input}); }
    } wallAware;
    // The recorder notes the pair it is handed, output first, and sends nothing itself.
    QList<QPair<int, int>> &handed = wallAware.handed;
    f.page->setCrosspointSwitch(&wallAware);
    // The guard may still be holding back clicks from the ones above. Without the release the next
    // click would be dropped and the recorder would stay empty.
    clickGuardInstance().release();
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->crosspointRect(7, 0).center());
    QCOMPARE(handed, (QList<QPair<int, int>>{{7, 0}}));
    // The frame count is unchanged, so the page hands the click to the new switch instead of its
    // own, not in addition to it.
    QCOMPARE(f.sender.frames().size(), 1);
}

void TestRoutingPage::gridNameEditsRenamePorts()
{
    Fixture f(4, 4);
    QSignalSpy renamed(&f.model, &RoutingModel::nameChanged);
    QLineEdit *edit = f.page->grid()->nameEdit(true, 2);
    // An edit starts with the port's default label. It has to be cleared before typing, or "Cam"
    // would be added to that label.
    QCOMPARE(edit->text(), f.model.port(f.model.inputIndex(2)).name);
    edit->clear();
    QTest::keyClicks(edit, "Cam");
    QCOMPARE(f.model.port(f.model.inputIndex(2)).name, QStringLiteral("Cam"));
    QCOMPARE(edit->toolTip(), QStringLiteral("Cam"));
    // Only the last signal is looked at, because clearing the edit and typing single letters can
    // each rename the port on the way to "Cam".
    QCOMPARE(renamed.last().first().toInt(), f.model.inputIndex(2));
    QVERIFY(f.model.hasCustomName(f.model.inputIndex(2)));

    QLineEdit *output = f.page->grid()->nameEdit(false, 0);
    // A text set by code renames the port at once, without Enter or a change of focus, and the 300
    // characters are cut to 259.
    output->setText(QString(300, 'n'));
    QCOMPARE(f.model.port(0).name.size(), 259);
    output->clear();
    QCOMPARE(f.model.port(0).name, QString());
    // A cleared edit leaves the port with an empty name of its own, so the list shows an empty
    // text and not the "-" of an unnamed port.
    QCOMPARE(f.model.nameForList(0), QString());
}

void TestRoutingPage::buttonViewSelectsAndSwitches()
{
    Fixture f(32, 16);
    // Ports are given by model index, so 0, 8 and 16 are outputs 1, 9 and 17. The clicks made
    // through the fixture follow each other at once and all count, unlike the bare mouse click at
    // the end of this test.
    f.clickPort(f.model.inputIndex(2));
    f.clickPort(0);
    f.clickPort(8);
    f.clickPort(16);
    QCOMPARE(f.model.selectionState(), SelectionState::InputFirst);
    QVERIFY(f.model.port(16).targetChosen);
    f.clickButton(f.panel().switchButton());
    QCOMPARE(f.sender.frames().size(), 1);
    QCOMPARE(ControlFrame::command(f.sender.frames()[0]), uint8_t(0x94));
    // 02 stands for input first and the next 02 for input index 2. The three outputs are each the
    // first of their group of eight, hence 80 three times.
    QCOMPARE(payloadOf(f.sender.frames()[0]), QByteArray::fromHex("0202808080"));
    QCOMPARE(f.model.selectionState(), SelectionState::None);

    // "Switch" with nothing selected sends nothing; "Cancel" clears everything.
    f.clickButton(f.panel().switchButton());
    QCOMPARE(f.sender.frames().size(), 1);
    // From the keyboard it switches once as well.
    f.clickPort(f.model.inputIndex(1));
    f.clickPort(3);
    // The key press passes the same guard as the mouse, so the guard has to be released after the
    // port clicks or the press could be dropped.
    clickGuardInstance().release();
    QTest::keyClick(f.panel().switchButton(), Qt::Key_Space);
    QCOMPARE(f.sender.frames().size(), 2);
    // Output index 3 gives 0x80 >> 3 = 10 in the mask. The frame count of 2 also shows that
    // pressing and releasing the key together switch only once.
    QCOMPARE(payloadOf(f.sender.frames()[1]), QByteArray::fromHex("020110"));
    f.clickPort(4);
    f.clickButton(f.panel().cancelButton());
    QCOMPARE(f.model.selectedPort(), -1);
    QVERIFY(f.panel().nameField()->text().isEmpty());
    QVERIFY(f.panel().statusField()->toPlainText().isEmpty());

    // A click within 250 ms of the previous one is dropped.
    f.clickPort(5);
    // This click goes straight to the view without the fixture's help, so the guard started by the
    // click on port 5 is still running. Had it come through, the second output would have become
    // the source and selectedPort would be 6.
    QTest::mouseClick(f.panel().view(), Qt::LeftButton, {},
                      f.panel().view()->buttonRect(6).center());
    QCOMPARE(f.model.selectedPort(), 5);
}

void TestRoutingPage::buttonViewHoverAndStatus()
{
    Fixture f(32, 16);
    f.model.reportRoute(1, 3);
    f.model.reportRoute(3, 3);
    PortButtonView *view = f.panel().view();
    const int input = f.model.inputIndex(3);
    // Moving the pointer is enough to mark the input and the two outputs it feeds; no button is
    // pressed and nothing is selected.
    QTest::mouseMove(view, view->buttonRect(input).center());
    QVERIFY(f.model.port(input).hovered);
    QVERIFY(f.model.port(1).hoverPartner && f.model.port(3).hoverPartner);
    // The point near the corner lies in the margin before the first button, so the pointer is over
    // no port and all marks must go.
    QTest::mouseMove(view, QPoint(1, 1));
    QVERIFY(!f.model.port(input).hovered && !f.model.port(1).hoverPartner);

    f.model.setName(3, "Beamer");
    f.clickPort(input);
    QCOMPARE(f.panel().nameField()->text(), f.model.port(input).name);
    const QString status = f.panel().statusField()->toPlainText();
    // The model separates lines with a carriage return and a line feed, but the text field gives
    // back its text with line feeds alone, so the expected text is converted first.
    QCOMPARE(status, f.model.statusText(input).replace("\r\n", "\n"));
    QVERIFY(status.contains("(Beamer)"));
}

void TestRoutingPage::modifyAndRestore()
{
    RecordingNotifier notices;
    Fixture f(32, 16);
    notices.listenTo(f.panel());
    // With no port selected the button has nothing to rename and must not report success.
    f.clickButton(f.panel().modifyButton());
    QVERIFY(notices.messages().isEmpty());

    f.clickPort(7);
    // Unlike the name edits of the grid, this field renames nothing while it is being changed. The
    // new name takes effect only with the Modify button.
    f.panel().nameField()->setText("Stage left");
    f.clickButton(f.panel().modifyButton());
    QCOMPARE(f.model.port(7).name, QStringLiteral("Stage left"));
    QCOMPARE(notices.texts(), QStringList{uiText("NAMESPACE_GUI_CTRL::String_Modify_Success")});
    QCOMPARE(notices.messages().first().caption, notices.messages().first().text);

    f.panel().nameField()->setText("typed, not confirmed");
    // Restore fills the field from the model. It brings back "Stage left", so the unconfirmed text
    // had not reached the port.
    f.clickButton(f.panel().restoreButton());
    QCOMPARE(f.panel().nameField()->text(), QStringLiteral("Stage left"));
}

void TestRoutingPage::wheelScrollsLargeButtonView()
{
    Fixture f(255, 255);
    QScrollBar *bar = f.panel().scrollArea()->verticalScrollBar();
    // Without a scroll range the bar would stay at 0 whatever the wheel does, and the checks below
    // would say nothing.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    f.page->forwardWheel(-120);
    const int afterOneNotch = bar->value();
    QVERIFY(afterOneNotch > 0);
    f.page->forwardWheel(-10); // less than a line is kept for later
    QCOMPARE(bar->value(), afterOneNotch);
    // The deltas add up to zero: -120 - 10 + 120 + 10. The remainder of -10 is cancelled by the
    // last step, and the bar ends at the top again.
    f.page->forwardWheel(120);
    f.page->forwardWheel(10);
    QCOMPARE(bar->value(), 0);
}

void TestRoutingPage::buttonViewFitsThePageWidth_data()
{
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("inputs");
    // The size table's columns where they fit a 1000-pixel page, else -1: as many as fit.
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("scrollsVertically");
    QTest::newRow("32x16") << 32 << 16 << 18 << false;
    QTest::newRow("72x72") << 72 << 72 << 18 << true;
    QTest::newRow("144x144") << 144 << 144 << 26 << true;
    // The size table gives 32 columns for 160 ports, and at 34 pixels each that is 1088, more than
    // the page has. For 144 ports 26 columns take 884 and fit.
    QTest::newRow("160x160") << 160 << 160 << -1 << true;
    QTest::newRow("255x255") << 255 << 255 << -1 << true;
}

void TestRoutingPage::buttonViewFitsThePageWidth()
{
    QFETCH(int, outputs);
    QFETCH(int, inputs);
    QFETCH(int, columns);
    QFETCH(bool, scrollsVertically);
    Fixture f(outputs, inputs);
    // Pending layout and resize events have to run first, otherwise the sizes below could be those
    // from before the page was laid out.
    QApplication::processEvents();
    QScrollArea *scroll = f.panel().scrollArea();
    PortButtonView *view = f.panel().view();
    // Every port is reached by scrolling down alone: no column is hidden to the right.
    QVERIFY(f.panel().width() <= f.page->width());
    QVERIFY(view->width() <= scroll->viewport()->width());
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    if (columns > 0) {
        QCOMPARE(view->layout().columns, columns);
    } else {
        // Fewer columns than the table asks for is not enough: the next check makes sure that one
        // more button with its gap of 2 would push the panel past the page, so no usable width is
        // given away.
        QVERIFY(view->layout().columns < portButtonColumns(outputs, inputs));
        QVERIFY(f.panel().width() + PortButtonWidth + 2 > f.page->width());
    }
    QVERIFY(f.panel().width() >= view->width() + 40);
    // A view that fits is shown whole, without a scroll bar for the frame's few pixels.
    QCOMPARE(scroll->verticalScrollBar()->isVisible(), scrollsVertically);
    if (!scrollsVertically)
        QCOMPARE(scroll->viewport()->height(), view->height());
}

void TestRoutingPage::arrowCommandsScrollGrid()
{
    Fixture f(16, 16);
    // The page is made too small for the grid in both directions. Otherwise the scroll bars would
    // have no range and the arrow commands could not move them.
    f.page->resize(400, 200);
    QScrollArea *scroll = f.page->findChild<QScrollArea *>();
    QVERIFY(scroll);
    // The returned true says that the page has taken the command. One arrow command moves by one
    // grid pitch, so a row or column is never skipped.
    QVERIFY(f.page->command(RoutingPage::CommandDown, 255));
    QCOMPARE(scroll->verticalScrollBar()->value(), CrosspointGridView::PitchY);
    QVERIFY(f.page->command(RoutingPage::CommandRight, 255));
    QCOMPARE(scroll->horizontalScrollBar()->value(), CrosspointGridView::PitchX);
    QVERIFY(f.page->command(RoutingPage::CommandUp, 255));
    QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    // A number that is none of the page's commands is returned as not handled, which lets the
    // caller tell the two apart.
    QVERIFY(!f.page->command(2080, 0));
}

void TestRoutingPage::iconWordsReadableWithoutSignal()
{
    // Both word colours are checked on all four button backgrounds, eight pairs in all. A change
    // to one shared colour in UiLook can therefore fail here for either word.
    for (const bool lit : {false, true}) {
        for (const QColor &background : {UiLook::PageBackground, UiLook::HoverOrPartner,
                                         UiLook::ChosenTarget, UiLook::SourceOrPartner}) {
            // 4.5 is the least contrast the guidelines ask for text of normal size. The message
            // names the pair that failed, as the loop alone would not show it.
            const double ratio = contrast(RoutingPictures::iconWordColour(lit), background);
            QVERIFY2(ratio >= 4.5, qPrintable(QString("%1 on %2: %3")
                                                  .arg(lit ? "lit" : "dim", background.name())
                                                  .arg(ratio)));
        }
    }
    // The no-signal look stays: the dim word is a grey, lighter than the lit one.
    const QColor dim = RoutingPictures::iconWordColour(false);
    // These two checks bound the dim word from the other side: darkening it for more contrast must
    // not make it coloured or as dark as the lit one.
    QVERIFY(dim.hsvSaturationF() < 0.25);
    QVERIFY(dim.lightness() > RoutingPictures::iconWordColour(true).lightness());
}

void TestRoutingPage::portNamesPersist()
{
    QTemporaryDir folder;
    AppPaths paths;
    paths.programFolder = folder.filePath("program");
    paths.dataFolder = folder.filePath("data");
    // The temporary folder starts out empty, so both subfolders have to be made before anything
    // can be written into them.
    QDir().mkpath(paths.programFolder);
    QDir().mkpath(paths.dataFolder);
    Settings stored(paths);
    stored.g_iMatrix_M = 4;
    stored.g_iMatrix_N = 2;
    // The name keys depend on the matrix size, so the size is set first and the names are filled
    // in afterwards.
    stored.rebuildPortNameKeys();
    setBufferText(stored.outputNames[1], u"Projector");
    setBufferText(stored.inputNames[0], u"Laptop");
    // Nothing was read from disk, so the settings are marked as loaded by hand.
    stored.loaded = true;

    RoutingModel model;
    PortNameStore names(model, stored);
    names.buildModel(4, 2);
    // The first build puts the stored names onto the new ports, with the same index in both
    // places: outputNames[1] belongs to output 2.
    QCOMPARE(model.port(1).name, QStringLiteral("Projector"));
    QCOMPARE(model.port(model.inputIndex(0)).name, QStringLiteral("Laptop"));

    // A rename is written to config.ini promptly, not only at exit.
    model.setName(2, "Monitor");
    // The rename only marks a save as pending. The flush writes it at once, so the test need not
    // wait.
    QVERIFY(names.savePending());
    names.flush();
    QFile file(stored.dataConfigPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(file.readAll());
    // Keys count from 1, so port index 2 is stored as Output3. The name that was already stored is
    // written along with the changed one and is not lost.
    QVERIFY(content.contains("Output3=Monitor"));
    QVERIFY(content.contains("Output2=Projector"));

    // A later build (another matrix size) starts from default labels.
    names.buildModel(4, 2);
    QCOMPARE(model.port(1).name, uiText("String_Output") + "2");
}

// This main creates the QApplication that the widgets above need before the first of them is
// built.
QTEST_MAIN(TestRoutingPage)
#include "tst_routing_page.moc"
