// The advanced switch page offscreen: the lists and their port-bound rows under sorting, the
// input list following the focused output, "-->", in-place renaming, Start and Stop with the
// controls' states, the LCM display, and the main window refusing to leave a running loop.
#include "advswitch/switch_loop.h"
#include "advswitch/ui/advanced_switch_page.h"
#include "advswitch/ui/port_list_widget.h"
#include "base/account_digests.h"
#include "base/settings.h"
#include "base/text_tables.h"
#include "common/recording_notifier.h"
#include "common/recording_sender.h"
#include "device/device_state.h"
#include "link/control_frame.h"
#include "routing/port_name_store.h"
#include "routing/routing_model.h"
#include "shell/main_window.h"
#include "shell/tab_row_widget.h"

#include <QAbstractButton>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMutex>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Id = AdvancedSwitchPage::ControlId;

namespace {

// The loop sends from its own thread, so this sender locks what it records.
class LockedSender final : public RequestSender
{
public:
    // Runs on the loop's thread while the test reads frames() on its own. Returning true tells the
    // loop that the frame went out.
    bool sendThreadSafe(const QByteArray &bytes, const ReplyExpectation *, int, int) override
    {
        const QMutexLocker lock(&m_mutex);
        m_frames.append(bytes);
        return true;
    }
    // Hands out a copy taken under the lock, so a test can go through it while the loop goes on
    // appending.
    QList<QByteArray> frames() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_frames;
    }

private:
    // Mutable because frames() is const and still has to lock.
    mutable QMutex m_mutex;
    QList<QByteArray> m_frames;
};

// A page with the objects it works on, fresh for each test. The member order matters: the loop and
// the LCM display hold senders declared before them, and the page comes last so that it is
// destroyed first, while the model, device, loop and display it was given still exist.
struct Fixture
{
    DeviceState device;
    RoutingModel model;
    LockedSender loopSender;
    SwitchLoop loop{loopSender, nullptr};
    RecordingSender lcmSender;
    LcmDisplay lcm{lcmSender};
    std::unique_ptr<AdvancedSwitchPage> page;

    explicit Fixture(int outputs = 8, int inputs = 8)
    {
        // The device and the model get the same size before the page is made from both.
        device.setMatrixSize(outputs, inputs);
        model.build(outputs, inputs);
        page = std::make_unique<AdvancedSwitchPage>(model, device, loop, lcm);
        // Shown by the program's notifier, as the application does.
        const auto show = [](Severity severity, const QString &caption, const QString &text) {
            userNotifier().notify(severity, caption, text);
        };
        QObject::connect(page.get(), &AdvancedSwitchPage::messageRaised, show);
        QObject::connect(&loop, &SwitchLoop::messageRaised, show);
        page->resize(AdvancedSwitchPage::PageWidth, 520);
        // Shown because the tests send real mouse clicks and ask controls for isVisible(), which
        // is false for children of a hidden page.
        page->show();
    }
    PortListWidget &outputs() { return *page->outputList(); }
    PortListWidget &inputs() { return *page->inputList(); }
    QAbstractButton *button(std::int32_t id)
    {
        return qobject_cast<QAbstractButton *>(page->control(id));
    }
    QLineEdit *edit(std::int32_t id) { return qobject_cast<QLineEdit *>(page->control(id)); }
    void click(std::int32_t id) { QTest::mouseClick(button(id), Qt::LeftButton); }
    // Takes a zero-based port, not a row: the item is looked up first, so the click lands on the
    // right line after any sorting. The height comes from the item and the horizontal place from
    // the header section, 40 pixels into the chosen column.
    void clickRow(PortListWidget &list, int port, Qt::KeyboardModifiers modifiers = {},
                  int column = 0)
    {
        const QRect cell = list.visualItemRect(list.itemOfPort(port));
        const int x = list.header()->sectionViewportPosition(column) + 40;
        QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, QPoint(x, cell.center().y()));
    }
    void doubleClickName(PortListWidget &list, int port)
    {
        const QRect cell = list.visualItemRect(list.itemOfPort(port));
        const QPoint at(list.header()->sectionViewportPosition(PortListWidget::NameColumn) + 50,
                        cell.center().y());
        // A double-click follows the press of its first click.
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
    }
    // Outputs (one-based) with their inputs through the lists and "-->".
    void assign(int output, std::initializer_list<int> inputNumbers)
    {
        // Outputs come first: the input list follows the focused output, so choosing an output
        // later could replace the inputs picked. Numbers are one-based here and ports zero-based,
        // so assign(2, {3}) joins output port 1 to input port 2. An empty list selects no input
        // and thereby empties the output.
        outputs().selectPorts({output - 1});
        std::vector<int> chosen;
        for (int number : inputNumbers)
            chosen.push_back(number - 1);
        inputs().selectPorts(chosen);
        click(Id::AssignId);
    }
    // Takes the one-based number, unlike rowOf() and clickRow(), which take the zero-based port.
    void check(int output) { outputs().itemOfPort(output - 1)->setCheckState(0, Qt::Checked); }
    int rowOf(PortListWidget &list, int port)
    {
        return list.indexOfTopLevelItem(list.itemOfPort(port));
    }
};

} // namespace

// Qt Test runs the private slots in the order of their declaration. Each builds its own objects,
// but the column and direction sorted last are shared program-wide and carry over from one test to
// the next.
class TestAdvancedSwitchPage : public QObject
{
    Q_OBJECT
private slots:
    void listsShowPortsNamesAndInputs();
    void rowsStayBoundToTheirPortsWhenSorted();
    void focusedOutputSelectsItsInputs();
    void renamingInPlace();
    void startChecksAndControlStates();
    void periodRuleAndLimits();
    void lcmDisplay();
    void leavingThePageIsRefusedWhileRunning();
    void screenshot();
};

void TestAdvancedSwitchPage::listsShowPortsNamesAndInputs()
{
    // Different counts for outputs and inputs, so a list filled from the wrong side would show up.
    Fixture f(16, 12);
    // The names change after the page was built, so the cells checked below must have followed the
    // model.
    f.model.setName(f.model.outputIndex(2), "Projector");
    f.model.setName(f.model.inputIndex(0), "");
    QCOMPARE(f.outputs().topLevelItemCount(), 16);
    QCOMPARE(f.inputs().topLevelItemCount(), 12);
    // The number is padded to four places: three spaces before 1, two before 16.
    QCOMPARE(f.outputs().cellText(0, 0), QStringLiteral("Output   1"));
    QCOMPARE(f.outputs().cellText(15, 0), QStringLiteral("Output  16"));
    QCOMPARE(f.inputs().cellText(11, 0), QStringLiteral("Input  12"));
    QCOMPARE(f.outputs().cellText(2, 1), QStringLiteral("Projector"));
    // A port that still has its default name shows a dash instead of that name.
    QCOMPARE(f.outputs().cellText(3, 1), QStringLiteral("-"));
    QCOMPARE(f.inputs().cellText(0, 1), QString()); // an empty name is a custom one
    // An output that was never assigned shows a single space; one whose inputs were taken away
    // again shows an empty text, as checked for output 5 below.
    QCOMPARE(f.outputs().cellText(0, 2), QStringLiteral(" "));
    QCOMPARE(f.outputs().columnWidth(0), 100);
    QCOMPARE(f.outputs().columnWidth(2), 200);
    f.outputs().header()->resizeSection(2, 260);
    f.page->retranslate(); // a language switch keeps the widths the user chose
    QCOMPARE(f.outputs().columnWidth(2), 260);
    QCOMPARE(f.outputs().headerItem()->text(2), uiText("String_Input_Signal"));

    // Several outputs take the same inputs at once; none selected empties the list.
    f.outputs().selectPorts({1, 4});
    // Ports 1, 4 and 6 are inputs 2, 5 and 7 in the cell text.
    f.inputs().selectPorts({1, 4, 6});
    f.click(Id::AssignId);
    QCOMPARE(f.outputs().cellText(1, 2), QStringLiteral("Input 2,5,7"));
    QCOMPARE(f.outputs().cellText(4, 2), QStringLiteral("Input 2,5,7"));
    f.assign(5, {});
    QCOMPARE(f.outputs().cellText(4, 2), QString());
    // Output 2 received its inputs together with output 5 but keeps its own copy, so emptying the
    // other leaves it alone.
    QCOMPARE(f.outputs().cellText(1, 2), QStringLiteral("Input 2,5,7"));
}

void TestAdvancedSwitchPage::rowsStayBoundToTheirPortsWhenSorted()
{
    Fixture f;
    // Ports 6 and 1 are outputs 7 and 2. The names run against the port order, so sorting by name
    // really moves the rows.
    f.model.setName(f.model.outputIndex(6), "Alpha");
    f.model.setName(f.model.outputIndex(1), "Beta");
    f.assign(2, {3});

    // The first click on a column sorts ascending, a second one on the same column reverses.
    f.outputs().sortByHeaderClick(2); // whatever was sorted before, column 0 is new now
    f.outputs().sortByHeaderClick(0);
    f.outputs().sortByHeaderClick(0);
    // Column 2 was sorted last, so the two clicks on column 0 give ascending, then descending, and
    // output 8 (port 7) is on top.
    QCOMPARE(f.rowOf(f.outputs(), 7), 0);
    // The sort state is shared: the same column in the other list goes on reversing.
    f.inputs().sortByHeaderClick(0);
    // The shared state stood at column 0 descending, so this first click in the input list
    // reverses it to ascending, with input 1 on top.
    QCOMPARE(f.rowOf(f.inputs(), 0), 0);
    f.inputs().sortByHeaderClick(1);
    f.outputs().sortByHeaderClick(1); // the column the input list sorted last: descending
    // Descending by name: Beta, then Alpha, then the rows with a dash.
    QCOMPARE(f.outputs().topLevelItem(0)->text(1), "Beta");
    QCOMPARE(f.outputs().topLevelItem(1)->text(1), "Alpha");

    // A tick on the row that shows output 2 checks output 2, wherever that row went.
    QTreeWidgetItem *row = f.outputs().topLevelItem(0);
    row->setCheckState(0, Qt::Checked);
    QVERIFY(f.page->assignments().isChecked(1));
    // Zero-based on both sides: output 2 with input 3, as assigned at the start.
    QCOMPARE(f.page->assignments().activeOutputs(), (ActiveOutputs{{1, {2}}}));
    f.inputs().sortByHeaderClick(0);
    f.inputs().sortByHeaderClick(0); // inputs 8 down to 1
    f.assign(2, {1, 5});
    // The inputs were chosen as 1, 5, but the list now runs from 8 down to 1 and its order
    // decides. The row pointer still fits, since sorting moves items without making new ones.
    QCOMPARE(row->text(2), QStringLiteral("Input 5,1")); // in the order the list shows them
    // The loop has the new inputs although Start was never pressed: the page passes on changes to
    // ticks and assignments as they happen.
    QCOMPARE(f.loop.activeOutputs(), (ActiveOutputs{{1, {4, 0}}}));

    // "Select all outputs" ticks every row, and the model follows.
    f.click(Id::SelectAllId);
    for (int output = 0; output < 8; ++output)
        QVERIFY(f.outputs().isPortChecked(output) && f.page->assignments().isChecked(output));
}

void TestAdvancedSwitchPage::focusedOutputSelectsItsInputs()
{
    Fixture f;
    f.assign(1, {2, 4});
    f.assign(3, {8});
    // Assigning left input 8 selected; clearing it makes sure that the selection checked next
    // comes from the click on output 1.
    f.inputs().clearSelection();
    f.clickRow(f.outputs(), 0);
    QCOMPARE(f.inputs().selectedPortsInListOrder(), (std::vector<int>{1, 3}));
    // The arrow key moves the focus without a click, and the input list has to follow that too.
    QTest::keyClick(f.outputs().viewport(), Qt::Key_Down);
    QVERIFY(f.inputs().selectedPortsInListOrder().empty()); // output 2 has none
    QTest::keyClick(f.outputs().viewport(), Qt::Key_Down);
    QCOMPARE(f.inputs().selectedPortsInListOrder(), std::vector<int>{7});
}

void TestAdvancedSwitchPage::renamingInPlace()
{
    // The outputs must overflow their list: with nothing to scroll, setValue(1) further down would
    // change nothing and the editor would stay open.
    Fixture f(64, 8); // enough outputs to scroll
    QSignalSpy renamed(&f.model, &RoutingModel::nameChanged);

    f.doubleClickName(f.outputs(), 2);
    PortNameEditor *editor = f.outputs().nameEditor();
    QVERIFY(editor);
    // The editor opens with the port's real name, although the cell shows a dash for a default
    // one.
    QCOMPARE(editor->text(), QStringLiteral("Output3"));
    // Typing replaces the old name instead of adding to it: the result is "Stage", not
    // "Output3Stage".
    QTest::keyClicks(editor, "Stage");
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(!f.outputs().nameEditor());
    QCOMPARE(f.model.port(f.model.outputIndex(2)).name, QStringLiteral("Stage"));
    QCOMPARE(f.outputs().cellText(2, 1), QStringLiteral("Stage"));

    // Emptied and kept: the default name again, shown as "-".
    f.doubleClickName(f.outputs(), 2);
    f.outputs().nameEditor()->clear();
    // Key_Enter is the keypad's key; it has to keep the text just as Key_Return did above.
    QTest::keyClick(f.outputs().nameEditor(), Qt::Key_Enter);
    QCOMPARE(f.model.port(f.model.outputIndex(2)).name, QStringLiteral("Output3"));
    QCOMPARE(f.outputs().cellText(2, 1), QStringLiteral("-"));

    // Escape, scrolling and a column resize all cancel.
    const qsizetype before = renamed.size();
    f.doubleClickName(f.inputs(), 1);
    QTest::keyClicks(f.inputs().nameEditor(), "Camera");
    QTest::keyClick(f.inputs().nameEditor(), Qt::Key_Escape);
    QVERIFY(!f.inputs().nameEditor());
    f.doubleClickName(f.inputs(), 1);
    QVERIFY(f.inputs().nameEditor());
    f.outputs().verticalScrollBar()->setValue(1); // the other list scrolls
    QVERIFY(!f.inputs().nameEditor());
    f.doubleClickName(f.inputs(), 1);
    // Column 0 lies left of the names, so its new width moves the name cell away from under the
    // open editor.
    f.inputs().header()->resizeSection(0, 90);
    QVERIFY(!f.inputs().nameEditor());
    QCOMPARE(renamed.size(), before);
    QCOMPARE(f.inputs().cellText(1, 1), QStringLiteral("-"));

    // A rename elsewhere (the routing page) reaches the cell.
    f.model.setName(f.model.inputIndex(1), "Camera 2");
    QCOMPARE(f.inputs().cellText(1, 1), QStringLiteral("Camera 2"));
}

void TestAdvancedSwitchPage::startChecksAndControlStates()
{
    // Declared before the fixture, so it outlives the page and the loop whose messages it records.
    RecordingNotifier notifier;
    Fixture f;
    // Start checks in two steps: first that an output is ticked, then that a ticked output has
    // inputs. Output 1 is ticked without inputs to get past the first and fail the second.
    f.click(Id::StartId);
    QCOMPARE(notifier.lastText(), uiText("NAMESPACE_ADVANCED_SWITCH::String_None_Output_Checked"));
    f.check(1);
    f.click(Id::StartId);
    QCOMPARE(notifier.lastText(), uiText("NAMESPACE_ADVANCED_SWITCH::String_None_Input_Selected"));
    QCOMPARE(notifier.messages().last().caption, uiText("NAMESPACE_ADVANCED_SWITCH::String_Info"));
    QVERIFY(!f.loop.isRunning());

    // Waiting for the others has a meaning only when the outputs switch together, so the box stays
    // disabled until Combined is ticked.
    QVERIFY(!f.button(Id::WaitOthersId)->isEnabled());
    f.click(Id::CombinedId);
    QVERIFY(f.button(Id::WaitOthersId)->isEnabled());
    f.click(Id::WaitOthersId);

    f.assign(1, {3, 4});
    f.assign(2, {5, 6, 7});
    // Output 1 is still ticked from the refused start, so the loop now runs with outputs 1 and 2.
    f.check(2);
    f.edit(Id::PeriodId)->setText("250");
    f.click(Id::StartId);
    QVERIFY(f.loop.isRunning());
    for (const std::int32_t id :
         {Id::PeriodicModeId, Id::CombinedId, Id::WaitOthersId, Id::OneLoopId, Id::SelectAllId,
          Id::AssignId, Id::StartId, Id::PeriodId})
        QVERIFY2(!f.page->control(id)->isEnabled(), qPrintable(QString::number(id)));
    QVERIFY(f.button(Id::StopId)->isEnabled());
    QVERIFY(f.outputs().isEnabled()); // ticks may still change while running
    // The first frame comes from the loop's thread at a time of its own, so this polls for it
    // instead of checking once.
    QTRY_VERIFY(!f.loopSender.frames().isEmpty());
    // After the leading 01 come (input, output) pairs, zero-based: 02 00 is input 3 to output 1,
    // 04 01 is input 5 to output 2. Combined mode puts the first input of both outputs into one
    // frame.
    QCOMPARE(f.loopSender.frames().first(),
             ControlFrame::make(0x94, QByteArray::fromHex("0102000401")));

    f.click(Id::StopId);
    QVERIFY(!f.loop.isRunning());
    QVERIFY(f.button(Id::StartId)->isEnabled());
    QVERIFY(!f.button(Id::StopId)->isEnabled());
    // Enabled again because Combined is still ticked; stopping restores the dependency between the
    // two boxes.
    QVERIFY(f.button(Id::WaitOthersId)->isEnabled());
    QVERIFY(f.edit(Id::PeriodId)->isEnabled());
    QCOMPARE(f.edit(Id::PeriodId)->text(), QStringLiteral("250"));

    // One loop on its own: the page returns to idle and tells so.
    f.click(Id::OneLoopId);
    f.edit(Id::PeriodId)->setText("100");
    // Emptied so that the whole list can be compared below: the finished loop must raise exactly
    // one message.
    notifier.clear();
    f.click(Id::StartId);
    // The longest input list has three entries, so at 100 ms a step one pass takes a fraction of
    // the 3 seconds allowed. The wait also keeps events running, which the page needs to return to
    // idle.
    QTRY_VERIFY_WITH_TIMEOUT(!f.loop.isRunning(), 3000);
    QVERIFY(f.button(Id::StartId)->isEnabled());
    QCOMPARE(notifier.texts(),
             QStringList{uiText("NAMESPACE_ADVANCED_SWITCH::String_One_Loop_Finished")});
}

void TestAdvancedSwitchPage::periodRuleAndLimits()
{
    Fixture f;
    QVERIFY(f.button(Id::PeriodicModeId)->isChecked());
    QVERIFY(!f.button(Id::FeedbackModeId)->isVisible());
    QCOMPARE(f.edit(Id::PeriodId)->text(), QStringLiteral("2000"));
    QCOMPARE(f.page->loopSettings().periodMs, 2000);

    // Only digits go in, at most nine of them; what cannot pace a loop is raised to 100 ms.
    f.edit(Id::PeriodId)->clear();
    QTest::keyClicks(f.edit(Id::PeriodId), "1a2-3");
    // The letter and the minus sign are dropped one by one while the digits around them stay.
    QCOMPARE(f.edit(Id::PeriodId)->text(), QStringLiteral("123"));
    QTest::keyClicks(f.edit(Id::PeriodId), "45678901234");
    // Three digits were there, so six of the eleven typed still fit. Nine digits also keep the
    // value inside a 32-bit int.
    QCOMPARE(f.edit(Id::PeriodId)->text(), QStringLiteral("123456789"));
    QCOMPARE(f.page->loopSettings().periodMs, 123456789);
    for (const char *text : {"", "0", "40"}) {
        f.edit(Id::PeriodId)->setText(text);
        // An empty text, zero and a number below the minimum all end at the same limit in the
        // settings.
        QCOMPARE(f.page->loopSettings().periodMs, LoopSettings::MinimumPeriodMs);
    }
    // waitOthers counts only together with combined.
    f.button(Id::WaitOthersId)->setChecked(true);
    // Ticked from code, which works on a disabled box too. Combined is off, so the settings must
    // ignore the tick.
    QVERIFY(!f.page->loopSettings().waitOthers);
}

void TestAdvancedSwitchPage::lcmDisplay()
{
    Fixture f;
    QVERIFY(!f.button(Id::LcmSetId)->isVisible());
    f.page->setEngineerView(true);
    QVERIFY(f.button(Id::LcmSetId)->isVisible());
    QVERIFY(f.edit(Id::LcmFirstLineId)->isReadOnly()); // "Default" until told otherwise

    // The device's answer fills the fields and the radio buttons.
    f.lcm.switchLoopNames(QByteArray::fromHex("0081") + QByteArray("HELLO", 6) +
                          QByteArray(15, '\0') + QByteArray("WORLD", 6) + QByteArray(15, '\0'));
    // The answer holds two flag bytes and then two fields of 21 bytes each, room for 20 characters
    // and a zero. "HELLO" takes 6 bytes with its zero, and 15 more zeros fill the field.
    QCOMPARE(f.edit(Id::LcmFirstLineId)->text(), QStringLiteral("HELLO"));
    QCOMPARE(f.edit(Id::LcmSecondLineId)->text(), QStringLiteral("WORLD"));
    QVERIFY(f.button(Id::LcmCustomId)->isChecked());
    QVERIFY(!f.edit(Id::LcmFirstLineId)->isReadOnly());

    f.edit(Id::LcmSecondLineId)->clear();
    f.click(Id::LcmSetId);
    // Set fills each line with spaces to 20 characters and shows the result in the fields: 5
    // letters and 15 spaces, and 20 spaces for the emptied line.
    QCOMPARE(f.edit(Id::LcmFirstLineId)->text(), "HELLO" + QString(15, ' '));
    QCOMPARE(f.edit(Id::LcmSecondLineId)->text(), QString(20, ' '));
    QCOMPARE(f.lcmSender.frames().last(),
             ControlFrame::make(0x44, QByteArray::fromHex("0001") + "HELLO" + QByteArray(15, ' ') +
                                          '\0' + QByteArray(20, ' ') + '\0'));

    f.click(Id::LcmDefaultId);
    QVERIFY(f.edit(Id::LcmFirstLineId)->isReadOnly());
    f.click(Id::LcmSetId);
    QVERIFY(f.edit(Id::LcmFirstLineId)->text().isEmpty());
    const QList<QByteArray> frames = f.lcmSender.frames();
    // One frame from setting the custom text and two from setting the default. Choosing the radio
    // button and switching the engineer view sent nothing.
    QCOMPARE(frames.size(), 3);
    // The 42 zeros are the two 21-byte fields, both empty.
    QCOMPARE(frames[1],
             ControlFrame::make(0x44, QByteArray::fromHex("0041") + QByteArray(42, '\0')));
    QCOMPARE(frames[2], ControlFrame::make(0x44, QByteArray::fromHex("00810000")));
    f.click(Id::LcmReadId);
    QCOMPARE(f.lcmSender.frames().size(), 4);

    f.page->setEngineerView(false);
    QVERIFY(!f.edit(Id::LcmFirstLineId)->isVisible());
}

void TestAdvancedSwitchPage::leavingThePageIsRefusedWhileRunning()
{
    RecordingNotifier notifier;
    QTemporaryDir folder;
    // The settings live in a temporary folder, so the test neither reads nor changes those of the
    // user.
    Settings stored{AppPaths{folder.filePath("p"), folder.filePath("d"), true}};
    DeviceState device;
    device.setMatrixSize(16, 16);
    RoutingModel model;
    PortNameStore names{model, stored};
    RecordingSender sender;
    // The loop needs the locking sender because it sends from its own thread; the window and the
    // LCM display share the plain one.
    LockedSender loopSender;
    SwitchLoop loop(loopSender, nullptr);
    LcmDisplay lcm(sender);
    accessControl().grant();
    // Declared after the objects that its callbacks capture by reference, so it is destroyed
    // before them.
    MainWindow window(device, model, names);
    window.setRequestSender(&sender);
    // The window learns through this callback alone that a loop is running; it is what the refusal
    // below depends on.
    window.setSwitchingLoopSending([&loop] { return loop.isRunning(); });
    window.setPageFactory(PageId::AdvancedSwitch, [&](QWidget *parent) {
        return new AdvancedSwitchPage(model, device, loop, lcm, parent);
    });
    window.create();
    window.show();

    // The tab is looked up by page, so the test does not depend on the place of the page in the
    // row.
    const int tab = window.pageTable().tabForPage(PageId::AdvancedSwitch);
    window.selectTab(tab);
    QCOMPARE(window.currentPage(), PageId::AdvancedSwitch);
    auto *page = qobject_cast<AdvancedSwitchPage *>(window.page(PageId::AdvancedSwitch));
    QVERIFY(page);
    page->outputList()->selectPorts({0});
    page->inputList()->selectPorts({1});
    // Control ids serve as command ids as well, so the page can be worked without mouse clicks.
    page->command(Id::AssignId, 0);
    page->outputList()->itemOfPort(0)->setCheckState(0, Qt::Checked);
    page->command(Id::StartId, 0);
    QVERIFY(loop.isRunning());

    window.selectTab(0);
    // The refused change leaves the page where it was, and the user is told to stop sending first.
    QCOMPARE(window.currentPage(), PageId::AdvancedSwitch);
    QCOMPARE(notifier.lastText(), uiText("NAMESPACE_ADVANCED_SWITCH::Hint_Stop_Sending_First"));
    QCOMPARE(notifier.messages().last().caption, uiText("NAMESPACE_ADVANCED_SWITCH::String_Info"));

    page->command(Id::StopId, 0);
    // The same call as the refused one; with the loop stopped it goes through.
    window.selectTab(0);
    QCOMPARE(window.currentPage(), PageId::Main);
}

// Renders the page with three outputs assigned and a loop running; kept under docs/screenshots
// when QELVO_SCREENSHOT_DIR names that folder.
void TestAdvancedSwitchPage::screenshot()
{
    Fixture f(16, 16);
    f.page->setEngineerView(true);
    f.model.setName(f.model.outputIndex(0), "Lobby wall");
    f.model.setName(f.model.outputIndex(2), "Stage left");
    f.model.setName(f.model.inputIndex(1), "Camera 1");
    f.model.setName(f.model.inputIndex(4), "Laptop");
    f.assign(1, {2, 5, 7});
    f.assign(2, {1, 3});
    f.assign(3, {4, 5, 6, 8});
    for (int output : {1, 2, 3})
        f.check(output);
    f.click(Id::CombinedId);
    // Each text has 12 characters, so 9 zeros fill its field to 21 bytes.
    f.lcm.switchLoopNames(QByteArray::fromHex("0081") + "QELVO MATRIX" + QByteArray(9, '\0') +
                          "LOOP RUNNING" + QByteArray(9, '\0'));
    f.click(Id::StartId);
    QVERIFY(f.loop.isRunning());
    // Output 1 was assigned inputs 2, 5 and 7, which are ports 1, 4 and 6, so the picture shows a
    // selection that matches the assignment.
    f.outputs().selectPorts({0});
    f.inputs().selectPorts({1, 4, 6});
    const QImage image = f.page->grab().toImage();
    QVERIFY(!image.isNull());
    const QString folder = qEnvironmentVariable("QELVO_SCREENSHOT_DIR");
    // Without the variable the test still proves that the page renders. The folder must exist
    // already, since saving an image does not create it.
    if (!folder.isEmpty())
        QVERIFY(image.save(QDir(folder).filePath("advanced_switch.png")));
    // Ends the sending while the fixture's sender and page still exist.
    f.loop.stop();
}

// The .moc file is included below because the class with Q_OBJECT is declared in this source file,
// not in a header.
QTEST_MAIN(TestAdvancedSwitchPage)
#include "tst_advanced_switch_page.moc"
