// The OSD page offscreen: which controls a port enables, the line length limits, the tab
// replacement of the text field, and the commands other pages pass to it.
#include "base/click_guard.h"
#include "common/recording_notifier.h"
#include "common/recording_sender.h"
#include "device/board_states.h"
#include "device/device_state.h"
#include "link/control_frame.h"
#include "osd/osd_model.h"
#include "osd/ui/osd_page.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

struct Fixture
{
    RecordingNotifier notifier;
    RecordingSender sender;
    DeviceState device;
    BoardStates boards{device, sender};
    OsdModel model{device, boards, sender};
    OsdPage page{model};

    Fixture()
    {
        boards.resize(16, 16);
        device.setDeviceAnswered(true);
        model.portListChanged();
        page.resize(1000, 540);
        page.show();
    }
    void setInputType(int input, int type)
    {
        const char bytes[] = {char(input), char(0xE0), char(type)};
        boards.onTypeAnswer(QByteArrayView(bytes, 3));
    }
    bool enabled(int id) const { return page.control(id)->isEnabledTo(&page); }
};

} // namespace

class TstOsdPage : public QObject
{
    Q_OBJECT

private slots:
    void portKindEnablesControls_data();
    void portKindEnablesControls();
    void lineFieldsKeepToTheModeLimit();
    void tabBecomesFourBlanksAtOnce();
    void clicksPassTheGuardCommandsDoNot();
};

void TstOsdPage::portKindEnablesControls_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("inputType");
    QTest::addColumn<bool>("display");
    QTest::addColumn<bool>("others");
    QTest::newRow("output") << 3 << -1 << true << true;
    QTest::newRow("VGA input") << 16 + 2 << 6 << true << false;
    QTest::newRow("fiber input") << 16 + 2 << 0 << false << false;
}

void TstOsdPage::portKindEnablesControls()
{
    QFETCH(int, port);
    QFETCH(int, inputType);
    Fixture f;
    if (inputType >= 0)
        f.setInputType(port - 16, inputType);
    f.model.selectPort(port);
    QVERIFY(f.enabled(OsdPage::PortList));
    QTEST(f.enabled(OsdPage::DisplayOn), "display");
    QTEST(f.enabled(OsdPage::DisplayOff), "display");
    QTEST(f.enabled(OsdPage::Read), "others");
    QTEST(f.enabled(OsdPage::FontSet), "others");
    QTEST(f.enabled(OsdPage::TextSet), "others");
    QTEST(f.enabled(OsdPage::FirstTextColour), "others");
}

void TstOsdPage::lineFieldsKeepToTheModeLimit()
{
    Fixture f;
    f.model.setTextModeList(2); // 3x4
    QLineEdit *field = f.page.lineField(0);
    QVERIFY(field->isVisibleTo(&f.page));
    QVERIFY(!f.page.textField()->isVisibleTo(&f.page));
    QTest::keyClicks(field, "Platform twelve");
    QCOMPARE(field->text(), QString("Platform tw"));
    QCOMPARE(f.model.lineFields()[0], QString("Platform tw"));

    // A longer limit keeps the text; a shorter one cuts the field at once.
    f.model.setTextModeList(1);
    f.model.setLineField(1, "Gate 1234567890");
    f.model.setTextModeList(2);
    QCOMPARE(f.page.lineField(1)->text(), QString("Gate 123456"));
}

void TstOsdPage::tabBecomesFourBlanksAtOnce()
{
    Fixture f;
    f.model.setTextModeList(0);
    QPlainTextEdit *text = f.page.textField();
    QVERIFY(text->isVisibleTo(&f.page));
    text->setFocus();
    QTest::keyClicks(text, "ab");
    QTest::keyClick(text, Qt::Key_Left);
    QTest::keyClick(text, Qt::Key_Tab);
    QTest::keyClicks(text, "x");
    QCOMPARE(text->toPlainText(), QString("a    xb"));
    QCOMPARE(f.model.text(), QString("a    xb"));
}

void TstOsdPage::clicksPassTheGuardCommandsDoNot()
{
    Fixture f;
    clickGuardInstance().release();
    auto *off = qobject_cast<QPushButton *>(f.page.control(OsdCommand::AllOutputsOff));
    off->click();
    off->click(); // within 250 ms: dropped
    QCOMPARE(f.sender.sent.size(), 1);
    QVERIFY(f.page.command(OsdCommand::AllInputsOn, 0));
    QVERIFY(f.page.command(OsdCommand::AllOutputsOn, 0));
    QVERIFY(f.page.command(OsdCommand::AllOutputsReset, 0));
    QCOMPARE(f.sender.frames(),
             (QList<QByteArray>{ControlFrame::make(0x87, QByteArray::fromHex("fe0000")),
                                ControlFrame::make(0x87, QByteArray::fromHex("fe4001")),
                                ControlFrame::make(0x87, QByteArray::fromHex("fe0001")),
                                ControlFrame::make(0x88, QByteArray::fromHex("fe8008"))}));
    // Owner-drawn colour buttons are not guarded.
    clickGuardInstance().release();
    QVERIFY(clickGuard());
    qobject_cast<QPushButton *>(f.page.control(OsdPage::FirstTextColour))->click();
    QCOMPARE(f.sender.sent.size(), 5);

    const QString dir = qEnvironmentVariable("QELVO_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QTest::qWait(50);
        f.page.grab().save(dir + "/osd_page_filled.png");
    }
}

QTEST_MAIN(TstOsdPage)
#include "tst_osd_page.moc"
