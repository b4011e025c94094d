// The two signal pages offscreen inside the main window: paging by keys and wheel, what each
// view shows, the format hot key, the window width rule, rows of a short last page, the wall
// refusal, and fine-tune sliders that send only when released.
#include "base/text_tables.h"
#include "shell/tab_row_widget.h"
#include "signal_fixtures.h"
#include "signal_window.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QWheelEvent>
#include <QtTest>

using Page = SignalSettingsPage;

namespace {

struct Fixture
{
    // Must stay above win, which is built from the rig's device, models and sender and has to be
    // destroyed before them.
    SignalRig rig;
    SignalWindow win;

    // Outputs come first, then inputs, as in SignalRig; swapping them compiles without a warning.
    Fixture(int outputs, int inputs)
        : rig(outputs, inputs), win(rig.device, rig.model, rig.fineTune, rig.sender)
    {
    }
    Page &page() { return *win.signalPage(); }
    FineTunePage &fineTune() { return *win.fineTunePage(); }
    QString text(int id) { return page().controlAs<QLabel>(id)->text(); }
    QComboBox *combo(int id) { return page().controlAs<QComboBox>(id); }
    // isVisible() is also false while the page itself is hidden, so a test has to show the page
    // before it asks.
    bool shown(int id) { return page().control(id)->isVisible(); }
    // activated() is emitted by hand because setCurrentIndex() does not send it; the page reacts
    // to a choice as if a user had made it.
    void choose(QComboBox *box, int entry)
    {
        box->setCurrentIndex(entry);
        emit box->activated(entry);
    }
    // One notch of a mouse wheel is 120, and a negative delta turns towards the user.
    void wheelOver(QWidget *widget, int delta, Qt::KeyboardModifiers modifiers = {})
    {
        const QPointF at = QPointF(widget->rect().center());
        QWheelEvent event(at, widget->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        // Delivered at once through the application, so event filters see it too and the result
        // can be checked on the next line.
        QApplication::sendEvent(widget, &event);
    }
};

} // namespace

class TestSignalPages : public QObject
{
    Q_OBJECT
private slots:
    void keysAndWheelPageTheRows();
    void visibilityPerView();
    void formatHotKeyOnlyOnThisPage();
    void windowWidthRule();
    void shortLastPage();
    void wallRefusalShowsEntryZero();
    void fineTuneSlidersSendOnRelease();
    void fineTuneWheelAndKeyStepsSend();
    void fineTuneFollowsTheDevice();
};

void TestSignalPages::keysAndWheelPageTheRows()
{
    // 40 ports give three pages per side: 1 to 16, 17 to 32 and 33 to 40.
    Fixture f(40, 40);
    QTest::keyClick(f.win.window.get(), Qt::Key_Right); // the main page is current: no paging
    QCOMPARE(f.rig.model.inputPage(), 0);
    f.win.showPage(PageId::SignalSettings);

    QTest::keyClick(f.win.window.get(), Qt::Key_Right);
    // Right moves the inputs by 16 and leaves the outputs where they were; Down does the same for
    // the outputs only.
    QCOMPARE(f.text(Page::InputNumber), QStringLiteral("17"));
    QCOMPARE(f.text(Page::OutputNumber), QStringLiteral("1"));
    QTest::keyClick(f.win.window.get(), Qt::Key_Down);
    QCOMPARE(f.text(Page::OutputNumber + 15), QStringLiteral("32"));
    QTest::keyClick(f.win.window.get(), Qt::Key_Left);
    QTest::keyClick(f.win.window.get(), Qt::Key_Left); // around to the last page
    QCOMPARE(f.text(Page::InputNumber), QStringLiteral("33"));
    // The last page has 40 - 32 = 8 ports, so row 7 is the last one shown and rows 8 to 15 are
    // hidden.
    QVERIFY(f.shown(Page::InputType + 7));
    QVERIFY(!f.shown(Page::InputType + 8));
    QVERIFY(!f.shown(Page::InputRead + 15));
    QTest::keyClick(f.win.window.get(), Qt::Key_Up);
    QCOMPARE(f.text(Page::OutputNumber), QStringLiteral("1"));

    // The wheel over a type list pages the inputs (more than 16 outputs) and changes no type.
    f.rig.inputType(32, 3);
    // take() hands over the recorded frames and empties the record, so the check for an empty
    // record below covers the wheel alone.
    f.rig.take();
    // From the last input page a step forward wraps to the first one.
    f.wheelOver(f.combo(Page::InputType), -120);
    QCOMPARE(f.rig.model.inputPage(), 0);
    QCOMPARE(f.combo(Page::InputType)->currentText(), QString()); // input 1, not yet known
    QVERIFY(f.rig.sender.sent.isEmpty());
    f.wheelOver(&f.page(), 120); // away from the user: back to the previous page
    QCOMPARE(f.rig.model.inputPage(), 2);
    // With Ctrl the wheel pages the outputs, even though the pointer is over a list in both cases.
    f.wheelOver(f.combo(Page::OutputFormat), -120, Qt::ControlModifier);
    QCOMPARE(f.rig.model.outputPage(), 1);
}

void TestSignalPages::visibilityPerView()
{
    Fixture f(16, 16);
    f.win.showPage(PageId::SignalSettings);
    const QList<int> engineerOnly = {
        Page::InputFormat, Page::InputHdmi,      Page::OutputHdmi,        Page::OutputFeed,
        Page::InputAllDvi, Page::OutputAllVga,   Page::SetAllKind,        Page::VersionLabel,
        Page::Upgrade,     Page::OsdAllInputsOn, Page::InputFormatHeading};
    const QList<int> always = {Page::InputNumber,  Page::InputRead,  Page::InputTiming,
                               Page::InputType,    Page::OutputType, Page::OutputFormat,
                               Page::InputReadAll, Page::OutputNext};
    // The id is the failure message, since the loop would otherwise not tell which control was
    // wrong.
    for (int id : always)
        QVERIFY2(f.shown(id), qPrintable(QString::number(id)));
    for (int id : engineerOnly)
        QVERIFY2(!f.shown(id), qPrintable(QString::number(id)));
    // The audio column is kept out of both lists because the view alone does not decide it: an
    // enhanced device shows it in the normal view as well.
    QVERIFY(!f.shown(Page::InputAudio));
    // Hidden columns close up: the output section starts right after the input type lists.
    const int gap = f.page().control(Page::OutputTitle)->x() -
                    f.page().control(Page::InputType)->geometry().right();
    // Under 40 pixels leaves no room for a hidden column between the two sections.
    QVERIFY(gap > 0 && gap < 40);

    f.win.setEngineerView(true);
    // The engineer view only adds controls, so those of the normal view are checked again here.
    for (int id : engineerOnly + always)
        QVERIFY2(f.shown(id), qPrintable(QString::number(id)));
    QVERIFY(f.shown(Page::InputAudio));
    QVERIFY(!f.shown(Page::VersionPort)); // until a board kind with ports is chosen
    QVERIFY(f.page().control(Page::OutputTitle)->x() >
            f.page().control(Page::InputAudio)->geometry().right());

    // An enhanced device shows the audio column in the normal view too.
    f.win.setEngineerView(false);
    f.rig.device.enhancedDevice = true;
    // The flag above is set directly on the device, so the model has to be told to work out the
    // visible controls again.
    f.rig.model.adjustEngineerControls();
    QVERIFY(f.shown(Page::InputAudio));
    QVERIFY(f.shown(Page::AudioHeading));
    // An enhanced device brings in the audio column only; the format column stays with the
    // engineer view.
    QVERIFY(!f.shown(Page::InputFormat));
}

void TestSignalPages::formatHotKeyOnlyOnThisPage()
{
    Fixture f(16, 16);
    // Sent to the window and not to a list, so that the test also covers how the window decides
    // which page is current.
    const auto hotKey = [&] {
        QTest::keyClick(f.win.window.get(), Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
    };
    hotKey(); // main page current: ignored
    QVERIFY(!f.rig.model.inputFormatsEnabled());
    f.win.showPage(PageId::SignalSettings);
    QVERIFY(!f.combo(Page::InputFormat)->isEnabled());
    hotKey();
    QVERIFY(f.rig.model.inputFormatsEnabled());
    // The switch applies to the rows together, so the last row is checked as well as the first.
    QVERIFY(f.combo(Page::InputFormat + 15)->isEnabled());
    hotKey();
    QVERIFY(!f.combo(Page::InputFormat)->isEnabled());
}

void TestSignalPages::windowWidthRule()
{
    Fixture f(16, 16);
    f.win.showPage(PageId::SignalSettings);
    // The settings page gets 95 pixels more than its own width, while the fine-tune page below
    // gets exactly its width.
    QCOMPARE(f.win.window->width(), f.page().pageWidth() + 95);
    QCOMPARE(f.win.window->height(), MainWindow::OtherPageHeight);
    // Everything fits: the last row and the right edge are inside the page.
    QVERIFY(f.page().control(Page::OutputFeed + 15)->geometry().right() < f.page().width());
    QVERIFY(f.page().control(Page::InputNumber + 15)->geometry().bottom() < f.page().height());
    // The engineer view brings further buttons at the bottom and the right, so the fit is checked
    // again for the outermost ones.
    f.win.setEngineerView(true);
    QVERIFY(f.page().control(Page::OsdAllOutputsReset)->geometry().bottom() < f.page().height());
    QVERIFY(f.page().control(Page::Upgrade)->geometry().right() < f.page().width());

    f.win.showPage(PageId::FineTune);
    QCOMPARE(f.win.window->width(), f.fineTune().pageWidth());
    QVERIFY(f.fineTune().control(FineTunePage::AutoConfig)->geometry().bottom() <
            f.fineTune().height());
}

void TestSignalPages::shortLastPage()
{
    // 20 inputs leave a second page of four rows, inputs 17 to 20.
    Fixture f(16, 20);
    f.win.setEngineerView(true);
    f.win.showPage(PageId::SignalSettings);
    // Ports count from 0 here, so 16 is input 17, the first row of the second page.
    f.rig.inputType(16, 9);
    f.rig.take();
    QTest::keyClick(f.win.window.get(), Qt::Key_Right);
    QCOMPARE(f.text(Page::InputNumber), QStringLiteral("17"));
    QCOMPARE(f.text(Page::InputNumber + 3), QStringLiteral("20"));
    for (int r = 4; r < Page::Rows; ++r)
        QVERIFY(!f.shown(Page::InputNumber + r) && !f.shown(Page::InputAudio + r));
    QCOMPARE(f.combo(Page::InputType)->currentText(), QStringLiteral("UHD-HDMI"));
    // The opened list is wider than the closed box, so long entries such as the UHD ones can be
    // read in full.
    QVERIFY(f.combo(Page::InputType)->view()->minimumWidth() > f.combo(Page::InputType)->width());
    f.choose(f.combo(Page::InputAudio), 1);
    // The payload starts with 10, which is hex for port 16: the row was translated through the
    // page. Its last byte is the chosen entry, 1.
    QCOMPARE(f.rig.take(), QList{SignalRig::frame(0xC4, "106001")});

    // "Read" of the row empties it and reads input 17.
    QTest::mouseClick(f.page().controlAs<QPushButton>(Page::InputRead), Qt::LeftButton);
    // Again port 16. The type list and the timing are emptied at once and stay so here, because
    // the rig sends no answer.
    QCOMPARE(f.rig.take(), QList{SignalRig::frame(0xB0, "10e000")});
    QCOMPARE(f.combo(Page::InputType)->count(), 0);
    QCOMPARE(f.text(Page::InputTiming), QString());
}

void TestSignalPages::wallRefusalShowsEntryZero()
{
    Fixture f(16, 16);
    f.win.showPage(PageId::SignalSettings);
    f.rig.wall.outputs = {1};
    // Output 2 gets a known type and a known format, so the refusals below come from the wall and
    // not from a missing type.
    f.rig.outputType(1, 6);
    f.rig.boards.onFormatAnswer(SignalRig::bytes(1, 0x80, 2));
    f.rig.take();
    QCOMPARE(f.combo(Page::OutputType + 1)->currentText(), QStringLiteral("VGA"));
    f.choose(f.combo(Page::OutputType + 1), 4);
    QCOMPARE(f.combo(Page::OutputType + 1)->currentIndex(), 0);
    f.choose(f.combo(Page::OutputFormat + 1), 3);
    QCOMPARE(f.combo(Page::OutputFormat + 1)->currentIndex(), 7);
    QVERIFY(f.rig.sender.sent.isEmpty());
    // One message for each of the two refused choices.
    QCOMPARE(f.rig.notifier.count(), 2);

    // A format choice before the type is known goes back to showing nothing.
    f.choose(f.combo(Page::OutputFormat + 3), 3);
    QCOMPARE(f.combo(Page::OutputFormat + 3)->currentIndex(), -1);
    QCOMPARE(f.rig.notifier.lastText(), QStringLiteral("Please select or read output type first!"));
}

void TestSignalPages::fineTuneSlidersSendOnRelease()
{
    // 32 outputs and 16 inputs, so the count of 32 shows that the picture list holds outputs only.
    Fixture f(32, 16);
    f.win.showPage(PageId::FineTune);
    auto *portList = f.fineTune().controlAs<QComboBox>(FineTunePage::PicturePortList);
    QCOMPARE(portList->count(), 32);
    f.choose(portList, 19);
    QSlider *brightness = f.fineTune().slider(FineTuneModel::Brightness);
    auto *field = f.fineTune().controlAs<QLineEdit>(FineTunePage::PictureField);
    QCOMPARE(field->text(), QString());

    brightness->setSliderDown(true);
    // While the slider is held down its value already follows, which is what updates the field.
    brightness->setSliderPosition(128); // dragging: the field follows, nothing is sent
    QCOMPARE(field->text(), QStringLiteral("128"));
    QVERIFY(f.rig.sender.sent.isEmpty());
    brightness->setSliderDown(false);
    // Hex 13 is entry 19, the chosen output, and hex 80 is the value 128.
    QCOMPARE(f.rig.take(), QList{SignalRig::frame(0xB2, "132080")});

    // A page step from the keyboard ends its own interaction.
    brightness->setFocus();
    // A page step adds 10: 128 + 10 = 138, hex 8a. No slider press is involved, yet the new value
    // is sent.
    QTest::keyClick(brightness, Qt::Key_PageUp);
    QCOMPARE(f.rig.take(), QList{SignalRig::frame(0xB2, "13208a")});
    // Gains and offsets are shown but never enabled.
    QVERIFY(!f.fineTune().slider(FineTuneModel::RGain)->isEnabled());
    QVERIFY(!f.fineTune().control(FineTunePage::TemperatureList)->isEnabled());
}

// A wheel notch or a key over a slider is a whole interaction of its own: it sends once, as the
// end of a drag does, position sliders of a wall output with their re-read and message.
void TestSignalPages::fineTuneWheelAndKeyStepsSend()
{
    Fixture f(32, 16);
    f.win.showPage(PageId::FineTune);
    f.choose(f.fineTune().controlAs<QComboBox>(FineTunePage::PicturePortList), 19);
    QSlider *brightness = f.fineTune().slider(FineTuneModel::Brightness);
    f.wheelOver(brightness, 120);
    QVERIFY(brightness->value() > 0);
    QCOMPARE(f.rig.take(), QList{ControlFrame::make(0xB2, QByteArray::fromHex("1320") +
                                                              char(uint8_t(brightness->value())))});
    QCOMPARE(f.fineTune().controlAs<QLineEdit>(FineTunePage::PictureField)->text(),
             QString::number(brightness->value()));

    f.rig.outputType(0, 7);
    f.choose(f.fineTune().controlAs<QComboBox>(FineTunePage::PositionPortList), 16); // Output1
    QSlider *hStart = f.fineTune().slider(FineTuneModel::HStart);
    hStart->setFocus();
    QTest::keyClick(hStart, Qt::Key_Right);
    QCOMPARE(f.rig.take(), QList{SignalRig::frame(0xB3, "002001")});

    // Output 1 in a stitched wall: the step reads the value back and says why.
    f.rig.wall.outputs.insert(0);
    const int messages = f.rig.notifier.messages().size();
    f.wheelOver(hStart, -120);
    QCOMPARE(f.rig.take(), QList{SignalRig::frame(0xB3, "00A000")});
    QCOMPARE(f.rig.notifier.messages().size(), messages + 1);
    QCOMPARE(f.rig.notifier.messages().last().text,
             QStringLiteral("Current port is used in TV Wall, can not change its settings!"));
}

void TestSignalPages::fineTuneFollowsTheDevice()
{
    Fixture f(16, 16);
    f.win.showPage(PageId::FineTune);
    // Input 3 is made a VGA board before it is chosen; its type decides which position sliders are
    // enabled.
    f.rig.inputType(2, 6);
    // Without a connection the page has to work from the type that is already known.
    f.rig.link.connected = false;
    f.choose(f.fineTune().controlAs<QComboBox>(FineTunePage::PositionPortList), 2);
    QVERIFY(f.fineTune().control(FineTunePage::VgaSlider)->isEnabled());
    QVERIFY(f.fineTune().control(FineTunePage::AutoConfig)->isEnabled());
    QVERIFY(!f.fineTune().control(FineTunePage::OverscanSlider)->isEnabled());
    QCOMPARE(f.fineTune().controlAs<QLabel>(FineTunePage::SourceLabel)->text(),
             QStringLiteral("VGA"));

    f.choose(f.fineTune().controlAs<QComboBox>(FineTunePage::PositionPortList), 16); // Output1
    auto *box = qobject_cast<QGroupBox *>(f.fineTune().control(FineTunePage::OverscanBox));
    QCOMPARE(box->title(), QStringLiteral("Output board:  picture position adjust"));
    // The answer is for port 0 and item 1, which lands in the vertical start slider and the second
    // overscan field.
    f.rig.fineTune.positionValue(0, 0xA1, 1, 42);
    QCOMPARE(f.fineTune().slider(FineTuneModel::VStart)->value(), 42);
    QCOMPARE(f.fineTune().controlAs<QLineEdit>(FineTunePage::OverscanField + 1)->text(),
             QStringLiteral("42"));

    // An enhanced device has no position section and the shorter title.
    f.rig.device.enhancedDevice = true;
    f.rig.fineTune.setEnhancedTitle(true);
    // Setting the title flag does not rename the tab in this rig; the window is asked to do it, as
    // the shell would.
    f.win.window->retitleTabs();
    QVERIFY(!f.fineTune().control(FineTunePage::OverscanSlider)->isVisible());
    QVERIFY(!f.fineTune().control(FineTunePage::PositionPortList)->isVisible());
    QVERIFY(f.fineTune().control(FineTunePage::PictureSlider)->isVisible());
    // The tab's place is looked up, because the position in the tab row need not equal the page
    // id.
    const int tab = f.win.window->pageTable().tabForPage(PageId::FineTune);
    QCOMPARE(f.win.window->tabRow()->tabText(tab), QStringLiteral("FineTune:PQ"));
}

QTEST_MAIN(TestSignalPages)
#include "tst_signal_pages.moc"
