// The EDID transfer of the extender page: the progress, the judgement of a read and a write,
// the busy refusal, the device's error answer, and the release of a stalled transfer.
#include "device/board_states.h"
#include "device/device_state.h"
#include "device/dispatch_fixtures.h"
#include "device/response_dispatch.h"
#include "edid/edid_buffer.h"
#include "extender/edid_transfer.h"
#include "extender/extender_state.h"
#include "link/link_control.h"

#include <QSignalSpy>
#include <QTest>

using S = ExtenderState;

namespace {

// A valid two-block EDID: each block's last byte makes the block sum to 0.
EdidBuffer validEdid()
{
    // The byte type wraps the values at 256: index 19 gives 252 and index 20 gives 265, stored as
    // 9.
    EdidBuffer edid{};
    for (int i = 0; i < Edid::Size; ++i)
        edid[size_t(i)] = uint8_t(i * 13 + 5);
    for (int block = 0; block < 2; ++block) {
        unsigned sum = 0;
        // The loop stops before the block's last byte, which is about to be replaced and must not
        // count in the sum.
        for (int i = block * 128; i < block * 128 + 127; ++i)
            sum += edid[size_t(i)];
        // A remainder of 200 gives 56, which fills the block up to 256. A remainder of 0 gives
        // 256, which the cast turns into 0.
        edid[size_t(block * 128 + 127)] = uint8_t(256 - sum % 256);
    }
    return edid;
}

// Parts count from 1, so part 9 starts at byte 128, the first byte of the second block. The bytes
// are copied into the result.
QByteArray partData(const EdidBuffer &edid, int part)
{
    return QByteArray(reinterpret_cast<const char *>(edid.data()) + (part - 1) * 16, 16);
}

// Lets a test set how many lines seem to wait in the link's queue, which decides whether an
// expired stall timer releases the transfer.
struct QueueLink final : LinkControl
{
    int queued = 0;
    int activeQueuedCount() const override { return queued; }
};

// One transfer with recorded lines and timers. No device answers here: a test hands in the part
// answers through answer() and calls onTimer() itself where a timer should expire.
struct Page
{
    RecordingNotifier notifier;
    S state;
    RecordingSender sender;
    VirtualTimers timers;
    QueueLink link;
    EdidTransfer transfer{state, sender, timers, &link};
    QMetaObject::Connection transferShown = notifier.listenTo(transfer);
    QList<int> progressSeen;

    Page()
    {
        // Each change is recorded, also the -1 that comes when the display is hidden at the end.
        QObject::connect(&transfer, &EdidTransfer::progressChanged, &transfer,
                         [this] { progressSeen.append(transfer.progress()); });
    }
    // The part answers of the listed parts (1 to 16), as the dispatch hands them on.
    void answer(const EdidBuffer &edid, const QList<int> &parts, bool read)
    {
        for (const int part : parts)
            transfer.edidPart(0, read, (part - 1) * 16, partData(edid, part));
    }
};

QList<int> allParts()
{
    QList<int> parts;
    for (int part = 1; part <= 16; ++part)
        parts.append(part);
    return parts;
}

QList<int> allBut(int missing)
{
    QList<int> parts = allParts();
    parts.removeAll(missing);
    return parts;
}

} // namespace

class TestEdidTransfer : public QObject
{
    Q_OBJECT

private slots:
    void readShowsProgressAndEndsDone();
    void readJudgement_data();
    void readJudgement();
    void writeHoldsBusyUntilTheLastAcknowledgement();
    void writeWithAMissingAcknowledgementFails();
    void writeOfAnEmptyTextOrAClosedLinkReleasesAtOnce();
    void stalledTransferReleasesItsFlagsOnceTheQueueIsEmpty();
    void deviceErrorAnswerEndsTheTransfer();
    void shortPartAnswerIsIgnored();
};

void TestEdidTransfer::readShowsProgressAndEndsDone()
{
    Page page;
    const EdidBuffer edid = validEdid();
    QVERIFY(page.transfer.startRead());
    QCOMPARE(page.sender.sent.size(), 16);
    QVERIFY(!page.transfer.readBusy()); // held only while the lines are queued
    // The timer guards the wait for answers, which goes on after the read's busy flag has been
    // dropped.
    QVERIFY(page.timers.isRunning(EdidTransfer::StallTimer));

    // One part of 16 is 6.25 percent, shown as 6.
    page.transfer.edidPart(0, true, 0, partData(edid, 1));
    QVERIFY(page.transfer.progressVisible());
    QCOMPARE(page.transfer.progressText(), QString("Progress: 6%"));
    page.answer(edid, allBut(1), true);

    // Each step is the part count times 100 divided by 16 and cut to a whole number: 3 parts give
    // 18 and 15 give 93. The closing -1 is the reset after the last part.
    QCOMPARE(page.progressSeen,
             QList<int>({6, 12, 18, 25, 31, 37, 43, 50, 56, 62, 68, 75, 81, 87, 93, 100, -1}));
    QCOMPARE(page.state.text(S::EdidText), formatEdidView(edid));
    QCOMPARE(page.notifier.texts(), QStringList{"read EDID done!"});
    QCOMPARE(page.notifier.messages().at(0).caption, QString("EDID"));
    // The mask is emptied when the transfer ends, so parts of this read cannot count towards the
    // next.
    QCOMPARE(page.transfer.receivedMask(), 0);
    QCOMPARE(page.transfer.byteSum(), 0);
    // A timer left running would later treat the finished read as stalled.
    QVERIFY(!page.timers.isRunning(EdidTransfer::StallTimer));
}

void TestEdidTransfer::readJudgement_data()
{
    QTest::addColumn<int>("alteredByte");
    QTest::addColumn<QList<int>>("parts");
    QTest::addColumn<QStringList>("boxes");

    // In the first column -1 means that no byte is altered.
    QTest::newRow("all parts, sum 0") << -1 << allParts() << QStringList{"read EDID done!"};
    QTest::newRow("one byte altered") << 77 << allParts() << QStringList{"read EDID fail!"};
    // The answer to part 16 triggers the judgement. With part 9 missing it finds a gap and reports
    // a failure; with part 16 itself missing, as in the next row, nothing is judged and no box
    // appears.
    QTest::newRow("part 9 missing, part 16 answers")
        << -1 << allBut(9) << QStringList{"read EDID fail!"};
    QTest::newRow("last part never comes") << -1 << allBut(16) << QStringList{};
    // A repeated first part starts the count again: the earlier parts do not count twice.
    QTest::newRow("restarted read")
        << -1 << (QList<int>{1, 2, 3} + allParts()) << QStringList{"read EDID done!"};
}

void TestEdidTransfer::readJudgement()
{
    QFETCH(int, alteredByte);
    QFETCH(QList<int>, parts);
    QFETCH(QStringList, boxes);
    Page page;
    EdidBuffer edid = validEdid();
    // Adding 1 moves the total to 1 modulo 256, even where a byte wraps from 255 to 0, so the
    // check of the sum must notice it.
    if (alteredByte >= 0)
        edid[size_t(alteredByte)] = uint8_t(edid[size_t(alteredByte)] + 1);
    QVERIFY(page.transfer.startRead());
    page.answer(edid, parts, true);
    QCOMPARE(page.notifier.texts(), boxes);
}

void TestEdidTransfer::writeHoldsBusyUntilTheLastAcknowledgement()
{
    Page page;
    const EdidBuffer edid = validEdid();
    page.state.setText(S::EdidText, formatEdidView(edid));
    QVERIFY(page.transfer.startWrite());
    // A write stays busy after its lines are queued, until the last acknowledgement, an error or a
    // stall ends it. A read drops its flag as soon as the lines are queued.
    QVERIFY(page.transfer.writeBusy());
    QCOMPARE(page.sender.sent.size(), 16);
    QVERIFY(page.sender.sent.at(0).bytes.startsWith("SET TX MANUAL-EDID-DATA PART1 "));

    // Neither a second write nor a read may start meanwhile.
    QVERIFY(!page.transfer.startWrite());
    QVERIFY(!page.transfer.startRead());
    QCOMPARE(page.sender.sent.size(), 16);
    // Each of the two refused starts shows the message once, and neither adds a line to the 16
    // already sent.
    QCOMPARE(page.notifier.texts(),
             QStringList(2, "The operation is in progress,please wait patiently!"));
    page.notifier.clear();

    page.answer(edid, allBut(16), false);
    QVERIFY(page.transfer.writeBusy());
    QCOMPARE(page.transfer.progress(), 93);
    page.answer(edid, {16}, false);
    // The flag and the progress go with the last acknowledgement; just the message waits for the
    // timer.
    QVERIFY(!page.transfer.writeBusy());
    QVERIFY(!page.transfer.progressVisible());
    // "write EDID done!" follows half a second later.
    QVERIFY(page.notifier.texts().isEmpty());
    QVERIFY(page.timers.isRunning(EdidTransfer::WriteDoneTimer));
    // Expires the timer by hand instead of waiting for it.
    page.transfer.onTimer(EdidTransfer::WriteDoneTimer);
    QCOMPARE(page.notifier.texts(), QStringList{"write EDID done!"});
    // The EDID text is what was sent, untouched by the acknowledgements.
    QCOMPARE(page.state.text(S::EdidText), formatEdidView(edid));
}

void TestEdidTransfer::writeWithAMissingAcknowledgementFails()
{
    Page page;
    const EdidBuffer edid = validEdid();
    page.state.setText(S::EdidText, formatEdidView(edid));
    QVERIFY(page.transfer.startWrite());
    // Part 16 is acknowledged, so the write is judged at once, and the gap at part 4 makes it
    // fail. The failure is shown directly, without the delay a success has.
    page.answer(edid, allBut(4), false);
    QCOMPARE(page.notifier.texts(), QStringList{"write EDID failed!"});
    QVERIFY(!page.transfer.writeBusy());
    QVERIFY(!page.timers.isRunning(EdidTransfer::WriteDoneTimer));
}

void TestEdidTransfer::writeOfAnEmptyTextOrAClosedLinkReleasesAtOnce()
{
    Page page;
    QVERIFY(!page.transfer.startWrite());
    QCOMPARE(page.notifier.texts(), QStringList{"EDID content is empty!"});
    QVERIFY(page.sender.sent.isEmpty());
    QVERIFY(!page.transfer.writeBusy());

    // Two bytes are enough to start a write: the last check here succeeds with this same text.
    page.state.setText(S::EdidText, "00 11");
    // The sender takes three lines and refuses the next, so the write breaks off part way. The
    // busy flag must be dropped then, or the later attempt would be refused. The value -1 lifts
    // the limit.
    page.sender.acceptedSends = 3;
    QVERIFY(!page.transfer.startWrite());
    QVERIFY(!page.transfer.writeBusy());
    page.sender.acceptedSends = -1;
    QVERIFY(page.transfer.startWrite());
}

void TestEdidTransfer::stalledTransferReleasesItsFlagsOnceTheQueueIsEmpty()
{
    Page page;
    const EdidBuffer edid = validEdid();
    page.state.setText(S::EdidText, formatEdidView(edid));
    QVERIFY(page.transfer.startWrite());
    page.answer(edid, {1, 2, 3, 4, 5, 6, 7, 8}, false);
    QCOMPARE(page.transfer.progress(), 50);

    // Lines still waiting in the link's queue are not lost yet.
    page.link.queued = 3;
    page.transfer.onTimer(EdidTransfer::StallTimer);
    QVERIFY(page.transfer.writeBusy());
    // The timer is armed again, so the queue is looked at once more later.
    QVERIFY(page.timers.isRunning(EdidTransfer::StallTimer));

    // Part 9 timed out for good and the link dropped the rest.
    page.link.queued = 0;
    page.transfer.onTimer(EdidTransfer::StallTimer);
    QVERIFY(!page.transfer.writeBusy());
    QVERIFY(!page.transfer.progressVisible());
    QCOMPARE(page.transfer.receivedMask(), 0);
    QVERIFY(page.notifier.texts().isEmpty()); // the link has told the user already

    // Emptied so that the count below covers the new write alone.
    page.sender.sent.clear();
    QVERIFY(page.transfer.startWrite());
    QCOMPARE(page.sender.sent.size(), 16);

    // A queue that never drains (another sender keeps it busy) delays the release only so long.
    page.link.queued = 1;
    // The rechecks are counted afresh for this write. After MaxStallRechecks expiries it is still
    // busy, and one more releases it although the queue is not empty.
    for (int check = 0; check < EdidTransfer::MaxStallRechecks; ++check)
        page.transfer.onTimer(EdidTransfer::StallTimer);
    QVERIFY(page.transfer.writeBusy());
    page.transfer.onTimer(EdidTransfer::StallTimer);
    QVERIFY(!page.transfer.writeBusy());
}

void TestEdidTransfer::deviceErrorAnswerEndsTheTransfer()
{
    Page page;
    DeviceState device;
    BoardStates boards(device, page.sender);
    // The error answers take the real route through the dispatch, which hands them to the transfer
    // set as its target.
    ResponseDispatch dispatch(device, boards, page.sender);
    DispatchTargets targets;
    targets.edid = &page.transfer;
    dispatch.setTargets(targets);

    const EdidBuffer edid = validEdid();
    page.state.setText(S::EdidText, formatEdidView(edid));
    QVERIFY(page.transfer.startWrite());
    page.answer(edid, {1, 2}, false);
    // The first byte counts from 0, so 02 is reported as input 3. The last byte is 00 for this
    // input's write and 01 for the output's read below.
    dispatch.dispatch(0xFF, hexBytes("02B800"));
    QVERIFY(!page.transfer.writeBusy());
    QVERIFY(!page.transfer.progressVisible());
    QCOMPARE(page.notifier.texts(), QStringList{"Input 3 write EDID failed!"});

    // This start succeeds just because the error answer has ended the write.
    QVERIFY(page.transfer.startRead());
    dispatch.dispatch(0xFF, hexBytes("00B801"));
    QCOMPARE(page.notifier.lastText(), QString("Output 1 read EDID fail!"));
    QVERIFY(page.transfer.startWrite());
}

// An answer that does not hold 16 bytes inside the 256 is dropped before it can count as progress
// or trigger a judgement.
void TestEdidTransfer::shortPartAnswerIsIgnored()
{
    Page page;
    // Offset 240 is part 16, which would end the read, but one byte is missing.
    page.transfer.edidPart(0, true, 240, QByteArray(15, '\0'));
    // The length is right, but 250 plus 16 is 266, past the end of the buffer.
    page.transfer.edidPart(0, true, 250, QByteArray(16, '\0'));
    QVERIFY(page.notifier.texts().isEmpty());
    QVERIFY(page.progressSeen.isEmpty());
}

// No widget is used here, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestEdidTransfer)
#include "tst_edid_transfer.moc"
