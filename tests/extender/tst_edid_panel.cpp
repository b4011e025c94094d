// The EDID section of the extender panel on screen (its buttons, progress display and file
// dialogs), the one right edge of the panel's rows of groups, and the upgrade questions.
#include "base/click_guard.h"
#include "common/recording_notifier.h"
#include "common/recording_sender.h"
#include "device/dispatch_fixtures.h"
#include "edid/edid_buffer.h"
#include "extender/edid_transfer.h"
#include "extender/extender_state.h"
#include "extender/ui/extender_panel.h"
#include "extender/ui/upgrade_prompt.h"
#include "extender/ui/user_dialogs.h"
#include "extender/upgrade_handover.h"

#include <QAbstractButton>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <map>

using A = ExtenderActions;
using S = ExtenderState;

namespace {

// Replaces the real dialogs so that no window opens and a click returns at once. Each call appends
// "caption or title | text or filter" to asked and returns the answer the test has set beforehand.
// An empty file name stands for a dialog the user cancelled.
struct AnsweringDialogs final : UserDialogs
{
    QString openAnswer;
    QString saveAnswer;
    // Cancel is the answer until a test sets another, so an upgrade question answered by default
    // sends nothing.
    Answer questionAnswer = Answer::Cancel;
    QStringList asked;
    Answer askYesNoCancel(QWidget *, const QString &caption, const QString &text) override
    {
        asked.append(caption + " | " + text);
        return questionAnswer;
    }
    QString openFileName(QWidget *, const QString &title, const QString &filter) override
    {
        asked.append(title + " | " + filter);
        return openAnswer;
    }
    QString saveFileName(QWidget *, const QString &title, const QString &filter) override
    {
        asked.append(title + " | " + filter);
        return saveAnswer;
    }
};

// A shown extender panel with its transfer, on recorded sends and timers. The member order
// matters: transfer and panel refer to state and sender, so these are built earlier and destroyed
// later.
struct Panel
{
    RecordingNotifier notifier;
    AnsweringDialogs dialogs;
    S state;
    RecordingSender sender;
    VirtualTimers timers;
    EdidTransfer transfer{state, sender, timers};
    QMetaObject::Connection transferShown = notifier.listenTo(transfer);
    ExtenderPanel panel{state, sender, nullptr, nullptr};
    QMetaObject::Connection panelShown = notifier.listenTo(panel);

    Panel()
    {
        // The dialogs are reached through one pointer for the whole process. The destructor resets
        // it, because it would otherwise point at a member of a Panel that is gone.
        UserDialogs::setInstance(&dialogs);
        // Without a transfer the send button stays disabled, as the bare panel in the first test
        // shows.
        panel.setEdidTransfer(&transfer);
        panel.resize(1000, panel.sizeHint().height());
        // A child widget counts as visible only while its ancestors are shown, so the checks of
        // the bar and the label need the panel on screen.
        panel.show();
    }
    ~Panel() { UserDialogs::setInstance(nullptr); }
    void click(int id)
    {
        // The guard ignores a click that follows another too closely. Releasing it lets a test
        // click several buttons in a row without waiting.
        clickGuardInstance().release();
        QTest::mouseClick(panel.control(id), Qt::LeftButton);
    }
    bool enabled(int id) const { return panel.control(id)->isEnabled(); }
    QProgressBar *bar() const
    {
        return qobject_cast<QProgressBar *>(panel.control(ExtenderPanel::EdidProgressId));
    }
};

// The payload of a 0xAF answer. Its first byte names the unit, and the screenshot step below uses
// 1 there to get back to TX.
QByteArray rxSystemInfo()
{
    return QByteArray(34, '\0'); // value 0: the reporting unit is RX
}

// The right edge of the last shown group of every row of groups, by row top.
std::map<int, int> rowRightEdges(const QWidget &panel)
{
    // Groups with the same top form one row. A new key starts at 0, so groups ending at 400 and
    // 990 under the same top leave 990.
    std::map<int, int> rows;
    for (const QGroupBox *box : panel.findChildren<QGroupBox *>()) {
        // Groups hidden for the current kind of unit are left out, since their geometry is not
        // kept up by the layout.
        if (!box->isVisibleTo(&panel))
            continue;
        int &right = rows[box->geometry().top()];
        right = qMax(right, box->geometry().right());
    }
    return rows;
}

} // namespace

class TestEdidPanel : public QObject
{
    Q_OBJECT

private slots:
    void edidButtonsNeedATransferAndATxUnit();
    void readShowsTheProgressWhilePartsArrive();
    void loadAndSaveGoThroughTheirDialogs();
    void rowsOfGroupsEndAtOneRightEdge();
    // Qt Test runs the slot of this name without "_data" once for each row, so the two names must
    // stay paired.
    void upgradeQuestionsChooseUnitAndFile_data();
    void upgradeQuestionsChooseUnitAndFile();
};

void TestEdidPanel::edidButtonsNeedATransferAndATxUnit()
{
    // Built without the Panel struct, whose constructor would attach a transfer.
    S state;
    RecordingSender sender;
    ExtenderPanel bare(state, sender, nullptr, nullptr);
    QVERIFY(!bare.control(A::SendEdidData)->isEnabled());

    Panel p;
    for (const int id : {A::LoadEdidFile, A::SendEdidData, A::ReadEdidData, A::SaveEdidFile})
        QVERIFY(p.enabled(id));
    // The transfer is still attached here, so it is the change to an RX unit alone that disables
    // the four buttons.
    p.state.extenderAnswer(0xAF, rxSystemInfo());
    for (const int id : {A::LoadEdidFile, A::SendEdidData, A::ReadEdidData, A::SaveEdidFile})
        QVERIFY(!p.enabled(id));
}

void TestEdidPanel::readShowsTheProgressWhilePartsArrive()
{
    Panel p;
    QVERIFY(!p.bar()->isVisible());
    p.click(A::ReadEdidData);
    // The 256 bytes are read in parts of 16, and all 16 request lines go out at once. Index 15
    // therefore holds part 16.
    QCOMPARE(p.sender.sent.size(), 16);
    QVERIFY(p.sender.sent.at(15).bytes == "GET TX MANUAL-EDID-DATA PART16\r");

    // The third argument is a byte offset, not a part number: 0 is part 1 and 16 is part 2. Two of
    // 16 parts make 12.5 percent, which is cut to 12.
    p.transfer.edidPart(0, true, 0, QByteArray(16, '\x01'));
    p.transfer.edidPart(0, true, 16, QByteArray(16, '\x02'));
    QVERIFY(p.bar()->isVisible());
    QCOMPARE(p.bar()->value(), 12);
    bool labelShown = false;
    for (const QLabel *text : p.panel.findChildren<QLabel *>())
        labelShown = labelShown || (text->isVisible() && text->text() == "Progress: 12%");
    QVERIFY(labelShown);

    // A unit of the other kind resets the display.
    p.state.extenderAnswer(0xAF, rxSystemInfo());
    QVERIFY(!p.bar()->isVisible());
    QCOMPARE(p.bar()->value(), 0);
}

void TestEdidPanel::loadAndSaveGoThroughTheirDialogs()
{
    Panel p;
    QTemporaryDir dir;
    const QString source = dir.filePath("display.bin");
    QByteArray bytes(256, '\0');
    // The values fall from 255 to 0 without a repeat, so a shifted or swapped byte would show in
    // the comparison with the saved file.
    for (int i = 0; i < 256; ++i)
        bytes[i] = char(255 - i);
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == 256);
    // Closing flushes the buffered bytes to disk before the panel reads the file.
    file.close();

    // Saving the empty text is refused before any dialog opens.
    p.click(A::SaveEdidFile);
    QCOMPARE(p.notifier.texts(), QStringList{"EDID content is empty!"});
    QVERIFY(p.dialogs.asked.isEmpty());

    p.dialogs.openAnswer = source;
    p.click(A::LoadEdidFile);
    // Eleven characters are four bytes of two hex digits and the three spaces between them.
    QCOMPARE(p.state.text(S::EdidText).left(11), QString("FF FE FD FC"));

    // The name has no extension, and the panel adds ".bin" when it saves.
    p.dialogs.saveAnswer = dir.filePath("copy");
    p.click(A::SaveEdidFile);
    QFile saved(dir.filePath("copy.bin"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), bytes);
    QCOMPARE(p.dialogs.asked, QStringList({"Select EDID file to open | bin Files(*.bin)",
                                           "Select EDID save location | bin Files(*.bin)"}));

    // A cancelled dialog changes nothing.
    p.dialogs.openAnswer.clear();
    p.click(A::LoadEdidFile);
    QCOMPARE(p.state.text(S::EdidText).left(11), QString("FF FE FD FC"));
    // The one message is the refusal of the empty text at the start; the load, the save and the
    // cancelled dialog added none.
    QCOMPARE(p.notifier.count(), 1);
}

void TestEdidPanel::rowsOfGroupsEndAtOneRightEdge()
{
    Panel p;
    QCoreApplication::processEvents();
    for (const bool tx : {true, false}) {
        if (!tx)
            p.state.extenderAnswer(0xAF, rxSystemInfo());
        // A change of unit shows and hides groups, but the layout follows only when the posted
        // events run. Without this the old positions would be measured.
        QCoreApplication::processEvents();
        const std::map<int, int> rows = rowRightEdges(p.panel);
        // At least three rows must be found, or the comparison below could pass with nothing to
        // compare.
        QVERIFY(rows.size() >= 3);
        // The map is sorted by top, so the topmost row gives the edge the others must meet.
        const int edge = rows.begin()->second;
        for (const auto &[top, right] : rows)
            QVERIFY2(
                right == edge,
                qPrintable(QString("row at %1 ends at %2, not %3").arg(top).arg(right).arg(edge)));
    }
    const QString shots = qEnvironmentVariable("QELVO_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        // The loop ended on an RX unit, so the panel is set back to TX before the picture is
        // taken.
        p.state.extenderAnswer(0xAF, QByteArray(1, '\1') + QByteArray(33, '\0'));
        p.transfer.edidPart(0, true, 0, QByteArray(16, '\x01'));
        // Together with the part at offset 0 this makes 8 of 16 parts, so the picture shows the
        // progress at 50 percent.
        for (int part = 1; part < 8; ++part)
            p.transfer.edidPart(0, true, part * 16, QByteArray(16, '\x02'));
        QCoreApplication::processEvents();
        QVERIFY(p.panel.grab().save(shots + "/extender_edid.png"));
    }
}

// The column lines holds what must be sent and dialogs how many dialogs must have opened. Cancel
// stops after the question, while an empty file name stops after the second dialog.
void TestEdidPanel::upgradeQuestionsChooseUnitAndFile_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("chooseFile");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<int>("dialogs");
    using Answer = UserDialogs::Answer;
    QTest::newRow("yes: TX board")
        << int(Answer::Yes) << true << QByteArrayList{"SET TX HDBST-UPGRADE\r"} << 2;
    QTest::newRow("no: RX board") << int(Answer::No) << true
                                  << QByteArrayList{"SET RX HDBST-UPGRADE\r"} << 2;
    QTest::newRow("cancel: no file dialog") << int(Answer::Cancel) << true << QByteArrayList{} << 1;
    QTest::newRow("no file chosen") << int(Answer::Yes) << false << QByteArrayList{} << 2;
}

void TestEdidPanel::upgradeQuestionsChooseUnitAndFile()
{
    QFETCH(int, answer);
    QFETCH(bool, chooseFile);
    QFETCH(QByteArrayList, lines);
    QFETCH(int, dialogs);
    RecordingNotifier notifier;
    AnsweringDialogs answers;
    UserDialogs::setInstance(&answers);
    RecordingSender sender;
    VirtualTimers timers;
    // Reports a successful start without running anything.
    struct : UpgradeLauncher
    {
        bool launch(const QString &, QString *) override { return true; }
    } launcher;
    UpgradeHandover handover(sender, timers, launcher, nullptr);
    notifier.listenTo(handover);
    QTemporaryDir dir;
    const QString script = dir.filePath("flash.sh");
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    answers.questionAnswer = UserDialogs::Answer(answer);
    answers.openAnswer = chooseFile ? script : QString();
    // The prompt returns true just in the rows where an upgrade line goes out.
    QCOMPARE(UpgradePrompt::run(nullptr, "Signal Setting", handover), !lines.isEmpty());
    UserDialogs::setInstance(nullptr);
    QCOMPARE(QByteArrayList(sender.frames()), lines);
    QCOMPARE(answers.asked.size(), dialogs);
    QCOMPARE(answers.asked.at(0), QString("Signal Setting | Do you want to upgrade TX board? \n\n"
                                          "Yes(TX board), No(RX board), Cancel(Exit upgrade)\n"));
    if (dialogs > 1)
        QCOMPARE(answers.asked.at(1),
                 QString("Select bat file to open | ") + UpgradeFiles::dialogFilter());
    // The chosen script stays pending after the line is sent, because no acknowledgement arrives
    // in this test.
    QCOMPARE(handover.pendingFile(), lines.isEmpty() ? QString() : script);
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestEdidPanel)
#include "tst_edid_panel.moc"
