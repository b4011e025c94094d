// The debug window on screen: its port list, the traffic log it shows (and skips while
// hidden), its two Clear buttons, Send, and closing.
#include "common/recording_sender.h"
#include "debug/traffic_log_model.h"
#include "debug/ui/debug_window.h"
#include "link/control_frame.h"
#include "link/traffic_log.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Item texts come back in index order, so one comparison checks the order and the number of
// entries together. An empty box gives an empty list.
QStringList entries(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

// Finds a button by its object name anywhere below the window. A name that matches nothing gives a
// null pointer, so the names used in the tests must equal the object names the window sets.
QPushButton *buttonNamed(const DebugWindow &window, const char *name)
{
    return window.findChild<QPushButton *>(QString::fromLatin1(name));
}

// A few lines of traffic as the links log them.
void logTraffic(TrafficLogModel &log)
{
    // The probe is plain text and is logged as readable text, while the frames below are logged as
    // hex pairs. The tests rely on seeing both forms.
    const QByteArray probe("GET TX SYSTEM-INFO\r");
    log.append(trafficLogLine(probe, LinkKind::Serial, TrafficDirection::Sent));
    for (int port = 0; port < 4; ++port) {
        // The payload is the port number twice, built by size and char because a zero byte in a
        // string literal would end it early. For port 0 the logged line starts 7B 7B 01 02 00,
        // where 02 is the payload length.
        const QByteArray route = ControlFrame::make(0x01, QByteArray(1, char(port)) + char(port));
        log.append(trafficLogLine(route, LinkKind::Serial, TrafficDirection::Received));
    }
}

} // namespace

// Drives a real DebugWindow with simulated keys and clicks, then reads its edits, the log model
// and the recording sender to see what happened. Traffic goes from the log model to the receive
// log through a posted notice, so checks after an append wait for the event loop, while checks
// after show() or a Clear click expect the result at once.
class TestDebugWindow : public QObject
{
    Q_OBJECT

private slots:
    void portListHasInputsFirstAndFollowsTheSize();
    void receiveLogFollowsTheTrafficLogWhileShown();
    void clearButtonsAndSend();
    void closingHidesAndTellsTheShell();
    void stitchNotesAppendToTheSendEdit();
};

void TestDebugWindow::portListHasInputsFirstAndFollowsTheSize()
{
    DebugWindow window;
    // Outputs come first in the arguments but inputs come first in the list: 2 and 3 give three
    // inputs, then two outputs.
    window.setPortCounts(2, 3);
    QCOMPARE(entries(window.portList()),
             QStringList({"Input1", "Input2", "Input3", "Output1", "Output2"}));
    QCOMPARE(window.portList()->currentIndex(), 0);
    // Index 4 is Output2, which is gone once the list shrinks to two entries. The selection must
    // then fall back to the first entry.
    window.portList()->setCurrentIndex(4);
    window.setPortCounts(1, 1);
    QCOMPARE(entries(window.portList()), QStringList({"Input1", "Output1"}));
    QCOMPARE(window.portList()->currentIndex(), 0);
    QCOMPARE(window.windowTitle(), QString("String_Debug"));
}

void TestDebugWindow::receiveLogFollowsTheTrafficLogWhileShown()
{
    TrafficLogModel log;
    logTraffic(log);
    DebugWindow window;
    // The log already holds text when it is attached, so the window has a backlog to show later.
    window.setTrafficLog(&log);
    QVERIFY(window.receiveLog()->toPlainText().isEmpty()); // hidden: nothing copied yet
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QString expected = log.text();
    // Log lines end in CR LF, but the edit returns its text with LF alone, so the CRs are dropped
    // before comparing.
    expected.remove('\r');
    QCOMPARE(window.receiveLog()->toPlainText(), expected);
    QVERIFY(window.receiveLog()->toPlainText().startsWith("GET TX SYSTEM-INFO\n7B 7B 01 02 00 "));

    log.append(u"7B 7B 02\r\n");
    // The notice is delivered by the event loop, hence the retrying check. The old ending directly
    // before the new line shows that nothing was repeated or lost between them.
    QTRY_VERIFY(window.receiveLog()->toPlainText().endsWith("F9 7D 7D\n7B 7B 02\n"));

    // While hidden the view is left alone, however much arrives; showing it catches up.
    window.hide();
    // Counted after hiding. The text ends in a line break, so each further line adds exactly one
    // block.
    const int blocks = window.receiveLog()->document()->blockCount();
    for (int i = 0; i < 500; ++i)
        log.append(u"7B 7B 03\r\n");
    // Delivers the pending notice. Without this the count would be unchanged merely because the
    // notice had not arrived yet.
    QCoreApplication::processEvents();
    QCOMPARE(window.receiveLog()->document()->blockCount(), blocks);
    window.show();
    // There is no retry here: the catching up has to be finished when show() returns. Exactly 500
    // more blocks means that only the missed lines were added.
    QCOMPARE(window.receiveLog()->document()->blockCount(), blocks + 500);

    // A log that was emptied to make room is shown afresh, not appended to.
    TrafficLogModel small(40);
    window.setTrafficLog(&small);
    small.append(u"11 22 33 44 55 66 77 \r\n");
    // Each line is 23 characters, so two make 46 and pass the limit of 40. Waiting for the first
    // to be on screen matters: only then does the second check prove that the old text was
    // replaced.
    QTRY_COMPARE(window.receiveLog()->toPlainText(), QString("11 22 33 44 55 66 77 \n"));
    small.append(u"88 99 AA BB CC DD EE \r\n");
    QTRY_COMPARE(window.receiveLog()->toPlainText(), QString("88 99 AA BB CC DD EE \n"));
}

void TestDebugWindow::clearButtonsAndSend()
{
    TrafficLogModel log;
    logTraffic(log);
    RecordingSender sender;
    DebugWindow window;
    window.setTrafficLog(&log);
    window.setRequestSender(&sender);
    window.show();

    QTest::keyClicks(window.sendEdit(), "7b 7b 01");
    // Return puts a line break into the edit, so the two typed lines become two messages from one
    // click on Send.
    QTest::keyClick(window.sendEdit(), Qt::Key_Return);
    QTest::keyClicks(window.sendEdit(), "a b c");
    QTest::mouseClick(buttonNamed(window, "Send"), Qt::LeftButton);
    QCOMPARE(sender.frames(), QList<QByteArray>({"\x7B\x7B\x01", "\xAB\x0C"}));

    QTest::mouseClick(buttonNamed(window, "SendClear"), Qt::LeftButton);
    QVERIFY(window.sendEdit()->toPlainText().isEmpty());
    // Clearing the send side must leave the received text alone.
    QVERIFY(!window.receiveLog()->toPlainText().isEmpty());
    QTest::mouseClick(buttonNamed(window, "ReceiveClear"), Qt::LeftButton);
    // Clearing the receive side empties the log model as well as the view, so the old lines cannot
    // come back with the next append.
    QVERIFY(log.text().isEmpty());
    QVERIFY(window.receiveLog()->toPlainText().isEmpty());
    log.append(u"01 \r\n");
    QTRY_COMPARE(window.receiveLog()->toPlainText(), QString("01 \n"));
}

void TestDebugWindow::closingHidesAndTellsTheShell()
{
    TrafficLogModel log;
    logTraffic(log);
    RecordingSender sender;
    DebugWindow window;
    window.setTrafficLog(&log);
    window.setPortCounts(16, 16);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Gives the optional screenshot some content in the send edit.
    QTest::keyClicks(window.sendEdit(), "7B 7B 01 02 00 01 80 7D 7D");
    // The picture is written only when the variable is set, so an ordinary run leaves no file
    // behind.
    const QString shots = qEnvironmentVariable("QELVO_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        QVERIFY(window.grab().save(shots + "/debug_window.png"));

    // The spy has to exist before close(), because the signal is expected by the time that call
    // returns.
    QSignalSpy closed(&window, &DebugWindow::closedByUser);
    QVERIFY(window.close() == false); // the close is refused; the window only hides
    QVERIFY(!window.isVisible());
    QCOMPARE(closed.size(), 1);
}

void TestDebugWindow::stitchNotesAppendToTheSendEdit()
{
    DebugWindow window;
    window.sendEdit()->setPlainText(QStringLiteral("7b 7b"));
    // The first note brings its own leading line break to get off the line holding 7b 7b. The
    // second needs none, since the first ends with a break.
    window.appendToSendEdit(
        QStringLiteral("\r\n----------- Screen1-Output1-Input2 -----------\r\n"));
    window.appendToSendEdit(QStringLiteral("----------- Screen2-Output2-Input2 -----------\r\n"));
    const QString text = window.sendEdit()->toPlainText();
    QVERIFY(text.startsWith(QStringLiteral("7b 7b")));
    QVERIFY(text.contains(QStringLiteral("Screen1-Output1-Input2")));
    QVERIFY(text.indexOf(QStringLiteral("Screen2")) > text.indexOf(QStringLiteral("Screen1")));

    // A line that would pass the edit's limit empties the edit first.
    window.sendEdit()->setPlainText(QString(TrafficLogModel::DefaultLimit - 10, u'0'));
    window.appendToSendEdit(QStringLiteral("----------- Screen3-Output3-Input3 -----------\r\n"));
    QVERIFY(window.sendEdit()->toPlainText().startsWith(QStringLiteral("-----------")));
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestDebugWindow)
#include "tst_debug_window.moc"
