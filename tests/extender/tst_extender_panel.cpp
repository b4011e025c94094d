// The extender controls on screen: clicks send lines, answers fill fields, the RX unit hides the
// TX-only controls, and the English texts fit.
#include "base/click_guard.h"
#include "base/text_tables.h"
#include "common/recording_notifier.h"
#include "common/recording_sender.h"
#include "extender/extender_state.h"
#include "extender/ui/extender_panel.h"
#include "link/extender_lines.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using A = ExtenderActions;
using S = ExtenderState;

namespace {

// Drives the real panel against a live state and a recording sender, so a test can follow a click
// out to a line and an answer back to a field. The member order matters: the panel is built from
// the state and the sender, so it must come after them, and it is destroyed before them.
struct Panel
{
    S state;
    RecordingSender sender;
    ExtenderPanel panel{state, sender, nullptr};

    Panel()
    {
        // The width matches the 1000 pixels that the text fit test allows.
        panel.resize(1000, panel.sizeHint().height());
        panel.show();
    }
    void click(int id)
    {
        // The guard is shared by the whole process, so a click made shortly after another would be
        // dropped. Releasing it first makes each call here count, and a test that wants a dropped
        // click must call QTest::mouseClick itself.
        clickGuardInstance().release();
        QWidget *control = panel.control(id);
        // A failed check returns from this helper only. The test is marked as failed, but its
        // remaining lines still run.
        QVERIFY(control);
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    }
    QLineEdit *field(S::Field f) const
    {
        return qobject_cast<QLineEdit *>(panel.control(S::fieldId(f)));
    }
    // Hands the payload straight to the state without any link, so whatever the panel then shows
    // has come through the state.
    void answer(uint8_t code, QByteArray payload) { state.extenderAnswer(code, payload); }
};

// Builds a 34-byte payload for the 0xAF answer. Byte 0 tells a TX unit (1) from an RX unit (0).
// The 75 in byte 11 turns up in the TxShutDown field, and the four values differ so that a mix-up
// of bytes would show.
QByteArray txInfo(bool tx)
{
    QByteArray payload(34, '\0');
    payload[0] = tx ? 1 : 0;
    payload[10] = 50;
    payload[11] = 75;
    payload[12] = 70;
    payload[13] = 65;
    return payload;
}

} // namespace

class TestExtenderPanel : public QObject
{
    Q_OBJECT

private slots:
    void readButtonsSendTheirLines();
    void answersUpdateFieldTextsAndColours();
    void lostLinkGreysTheValuesItKeeps();
    void listChoiceAndTypedLimitsReachTheActions();
    void rxUnitHidesTxOnlyControls();
    void languageSwitchRetextsControls();
    void englishTextsFitThePageWidth();
};

void TestExtenderPanel::readButtonsSendTheirLines()
{
    Panel p;
    // An old value is planted so that the refresh can be seen to empty the field before any answer
    // arrives.
    p.state.setText(S::TxTemp, "40");
    p.click(A::RefreshAll);
    QCOMPARE(p.sender.frames(), QByteArrayList{"GET TX SYSTEM-INFO\r"});
    QCOMPARE(p.field(S::TxTemp)->text(), QString());

    p.click(A::UnitRx);
    QVERIFY(qobject_cast<QAbstractButton *>(p.panel.control(A::UnitRx))->isChecked());
    QVERIFY(!qobject_cast<QAbstractButton *>(p.panel.control(A::UnitTx))->isChecked());
    p.click(A::GetCableLength);
    p.click(A::ReadInputInfo);
    // Skipping the refresh line leaves exactly two, so choosing the RX unit sent nothing by
    // itself. The input read still goes to TX while RX is selected.
    QCOMPARE(p.sender.frames().mid(1),
             (QByteArrayList{"GET RX CABLE-LENGTH\r", "GET TX INPUT-HDMISIGNALS\r"}));

    // A click inside the guard's 250 ms is dropped, and so is the radio check it would show.
    p.click(A::GetLinkStatus);
    QTest::mouseClick(p.panel.control(A::UnitTx), Qt::LeftButton);
    // The four are the refresh, the cable length, the input read and the link status. The direct
    // click on UnitTx added none.
    QCOMPARE(p.sender.frames().size(), 4);
    QVERIFY(!qobject_cast<QAbstractButton *>(p.panel.control(A::UnitTx))->isChecked());
    QVERIFY(p.state.unitIsRx());
}

void TestExtenderPanel::answersUpdateFieldTextsAndColours()
{
    Panel p;
    p.answer(0xAD, QByteArray(1, char(20)));
    QCOMPARE(p.field(S::CableLength)->text(), QStringLiteral("20-"));

    p.answer(0xAF, txInfo(true));
    QCOMPARE(p.field(S::TxShutDown)->text(), QStringLiteral("75"));
    QCOMPARE(p.field(S::TxTemp)->palette().color(QPalette::Text), QColor(Qt::black));
    // This one-byte answer changes the temperature alone, and the colour is judged with the 0xAF
    // values still in place: 50 was black, 72 lies between 70 and 75 and turns orange, and 90 is
    // above 75 and turns red.
    p.answer(0xA9, QByteArray(1, char(72)));
    QCOMPARE(p.field(S::TxTemp)->text(), QStringLiteral("72"));
    QCOMPARE(p.field(S::TxTemp)->palette().color(QPalette::Text), QColor(255, 165, 0));
    p.answer(0xA9, QByteArray(1, char(90)));
    QCOMPARE(p.field(S::TxTemp)->palette().color(QPalette::Text), QColor(255, 0, 0));

    p.answer(0xDA, QByteArray(1, char(30)));
    p.answer(0xAC, QByteArray("\x01\x01", 2));
    QCOMPARE(p.field(S::LinkStatus)->text(), QStringLiteral("ON"));
    QCOMPARE(p.field(S::LinkStatus)->palette().color(QPalette::Text), QColor(255, 0, 0));

    // The explicit length keeps the zero bytes. Without it the array would end before the first
    // zero and hold only seven bytes.
    const QByteArray noAudio("\x07\x80\x78\x04\x38\x3C\x08\x00\x00\x30\x02\x00\x02", 13);
    p.answer(0xA6, noAudio);
    QVERIFY(!p.field(S::AudioRate)->isEnabled());
    QCOMPARE(p.field(S::AudioPresent)->text(), QStringLiteral("NO"));

    p.answer(0xDF, QByteArray("\x07\x05\x01", 3));
    // One 0xDF answer sets both lists, the pattern in control 2148 and the timing in control 2147.
    QCOMPARE(qobject_cast<QComboBox *>(p.panel.control(2148))->currentText(),
             QStringLiteral("Checker Board"));
    QCOMPARE(qobject_cast<QComboBox *>(p.panel.control(2147))->currentText(),
             QStringLiteral("1080P60"));
    p.answer(0xA3, QByteArray("\x01\x01", 2));
    QVERIFY(qobject_cast<QAbstractButton *>(p.panel.control(A::Hdcp14))->isChecked());
    QVERIFY(!qobject_cast<QAbstractButton *>(p.panel.control(A::HdcpFollowInput))->isChecked());

    // New mode names replace the entries at once: 2148 is left with two, and 2147, which showed
    // 1080P60 a moment ago, now shows Mode1.
    p.state.setModeNames({"Mode1", "Mode2"});
    QCOMPARE(qobject_cast<QComboBox *>(p.panel.control(2148))->count(), 2);
    QCOMPARE(qobject_cast<QComboBox *>(p.panel.control(2147))->currentText(),
             QStringLiteral("Mode1"));
}

void TestExtenderPanel::lostLinkGreysTheValuesItKeeps()
{
    Panel p;
    p.answer(0xAF, txInfo(true));
    p.answer(0xA9, QByteArray(1, char(90)));
    // The grey is read from the panel's palette because it depends on the style. The check after
    // it makes sure that grey and the alarm red can be told apart, or the later comparisons would
    // prove nothing.
    const QColor grey = p.panel.palette().color(QPalette::Disabled, QPalette::Text);
    QVERIFY(grey != QColor(255, 0, 0));

    p.panel.setLinkUp(false);
    QCOMPARE(p.field(S::TxTemp)->text(), QStringLiteral("90"));
    QCOMPARE(p.field(S::TxShutDown)->text(), QStringLiteral("75"));
    QCOMPARE(p.field(S::TxTemp)->palette().color(QPalette::Text), grey);
    QCOMPARE(p.field(S::TxShutDown)->palette().color(QPalette::Text), grey);

    // No new answer arrives here, so the colours must be worked out again from the kept values: 90
    // turns red again and the limit of 75 black.
    p.panel.setLinkUp(true);
    QCOMPARE(p.field(S::TxTemp)->palette().color(QPalette::Text), QColor(255, 0, 0));
    QCOMPARE(p.field(S::TxShutDown)->palette().color(QPalette::Text), QColor(Qt::black));
}

void TestExtenderPanel::listChoiceAndTypedLimitsReachTheActions()
{
    Panel p;
    auto *pattern = qobject_cast<QComboBox *>(p.panel.control(2148));
    auto *timing = qobject_cast<QComboBox *>(p.panel.control(2147));
    QCOMPARE(pattern->currentIndex(), -1);
    QCOMPARE(pattern->count(), 12);
    QCOMPARE(timing->count(), 5);
    pattern->setCurrentIndex(3);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the test emits it by hand. Index 3 becomes RED and index 4 of the timing list becomes 720P60
    // in the line.
    emit pattern->activated(3);
    timing->setCurrentIndex(4);
    emit timing->activated(4);
    p.click(A::TestPatternSet);
    QCOMPARE(p.sender.frames().last(), QByteArray("SET TX TEST-PATTERN RED 720P60\r"));

    QTest::keyClicks(p.field(S::RxShutDown), "88");
    QTest::keyClicks(p.field(S::RxWarning), "77");
    QTest::keyClicks(p.field(S::RxRePower), "66");
    p.click(A::SetRxLimits);
    // The line carries shutdown, warning and re-power in that order. Three different numbers
    // reveal a swap.
    QCOMPARE(p.sender.frames().last(), QByteArray("SET RX SAFE-TEMP-VALUE 88 77 66\r"));
    QVERIFY(p.field(S::TxTemp)->isReadOnly());
    QVERIFY(!p.field(S::RxShutDown)->isReadOnly());
}

void TestExtenderPanel::rxUnitHidesTxOnlyControls()
{
    Panel p;
    // Asks whether a control would be visible if the panel were, which leaves the state of the
    // window itself out of the result.
    const auto shown = [&p](int id) { return p.panel.control(id)->isVisibleTo(&p.panel); };
    QVERIFY(shown(A::DisplayOn));
    QVERIFY(shown(A::TestPatternGet));
    QVERIFY(!shown(A::VoltageRxGet));
    QVERIFY(!shown(S::fieldId(S::EdidText)));

    p.answer(0xAF, txInfo(false));
    // The loop needs the ids from DisplayOn to TestPatternGet to be consecutive and each to have a
    // control, since shown uses the pointer unchecked. An id added inside this range must belong
    // to a TX-only control.
    for (int id = A::DisplayOn; id <= A::TestPatternGet; ++id)
        QVERIFY2(!shown(id), qPrintable(QString::number(id)));
    // The pattern list is disabled rather than hidden, and the TestPatternSet button beside the
    // hidden range stays visible.
    QVERIFY(!p.panel.control(2148)->isEnabled());
    QVERIFY(shown(A::TestPatternSet));
    QVERIFY(shown(A::ScalingSet));
    QVERIFY(qobject_cast<QAbstractButton *>(p.panel.control(A::UnitRx))->isChecked());

    // Hiding must be reversible, because a TX unit may answer after an RX unit on the same panel.
    p.answer(0xAF, txInfo(true));
    for (int id = A::DisplayOn; id <= A::TestPatternGet; ++id)
        QVERIFY(shown(id));
    QVERIFY(p.panel.control(2148)->isEnabled());
}

void TestExtenderPanel::languageSwitchRetextsControls()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Language-Test.ini");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Matrix-Ctrl]\nButton_Get_Rx_Temp=Lire Rx\nString_Temperature=Temperatur\n");
    // Closing writes out the buffered text, so that loadFile finds the complete file.
    file.close();

    Panel p;
    auto *button = qobject_cast<QAbstractButton *>(p.panel.control(A::GetRxTemp));
    QCOMPARE(button->text(), QStringLiteral("Get Rx Temp"));
    QVERIFY(TextTables::instance().loadFile(path) == IniReadResult::Read);
    TextTables::instance().notifyLanguageChanged();
    QCOMPARE(button->text(), QStringLiteral("Lire Rx"));
    // The tables are one shared instance, so the defaults must be back before the next test
    // measures the English texts.
    TextTables::instance().resetToDefaults();
    TextTables::instance().notifyLanguageChanged();
    QCOMPARE(button->text(), QStringLiteral("Get Rx Temp"));
}

void TestExtenderPanel::englishTextsFitThePageWidth()
{
    Panel p;
    QVERIFY2(p.panel.minimumSizeHint().width() <= 1000,
             qPrintable(QString::number(p.panel.minimumSizeHint().width())));
    p.answer(0xAF, txInfo(true));
    // Pending layout work has to run first, or the widths measured below could be those from
    // before the answer.
    QCoreApplication::processEvents();
    for (auto *button : p.panel.findChildren<QAbstractButton *>()) {
        // Hidden buttons are skipped because a layout gives them no space, so their width says
        // nothing about the fit.
        if (button->isVisibleTo(&p.panel))
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    }
    for (auto *label : p.panel.findChildren<QLabel *>())
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    for (auto *box : p.panel.findChildren<QGroupBox *>()) {
        // A box is held to its minimum size hint, which takes in its title, while buttons and
        // labels must reach their full size hint.
        if (box->isVisibleTo(&p.panel))
            QVERIFY2(box->width() >= box->minimumSizeHint().width(), qPrintable(box->title()));
    }
}

QTEST_MAIN(TestExtenderPanel)
#include "tst_extender_panel.moc"
