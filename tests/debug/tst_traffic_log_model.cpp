// The traffic log: its limit, and one change notice per burst of appends.
#include "debug/traffic_log_model.h"

#include <QSignalSpy>
#include <QTest>

// Feeds a TrafficLogModel with small limits so that each overflow case can be counted by hand,
// then checks its change notice with a signal spy. Appending changes the text at once, but the
// notice waits for the event loop.
class TestTrafficLogModel : public QObject
{
    Q_OBJECT

private slots:
    void textThatWouldNotFitEmptiesTheLogFirst();
    void textLongerThanTheLimitKeepsItsEnd();
    void burstOfAppendsGivesOneNotice();
};

void TestTrafficLogModel::textThatWouldNotFitEmptiesTheLogFirst()
{
    TrafficLogModel log(10);
    log.append(u"abcd");
    log.append(u"efgh");
    QCOMPARE(log.text(), QString("abcdefgh"));
    QCOMPARE(log.emptiedCount(), 0u);
    log.append(u"ijk"); // 11 characters would not fit
    QCOMPARE(log.text(), QString("ijk"));
    QCOMPARE(log.emptiedCount(), 1u);
    log.append(u"0123456"); // exactly the limit
    QCOMPARE(log.text(), QString("ijk0123456"));
    log.clear();
    QVERIFY(log.text().isEmpty());
    // clear() raises the count just as an overflow does, so a reader can tell a restarted text
    // from one that merely grew.
    QCOMPARE(log.emptiedCount(), 2u);
}

void TestTrafficLogModel::textLongerThanTheLimitKeepsItsEnd()
{
    TrafficLogModel log(4);
    log.append(u"ab");
    // Ten characters against a limit of 4: ab is dropped and the last four, 6789, remain.
    log.append(u"0123456789");
    QCOMPARE(log.text(), QString("6789"));
}

void TestTrafficLogModel::burstOfAppendsGivesOneNotice()
{
    TrafficLogModel log;
    QSignalSpy changed(&log, &TrafficLogModel::changed);
    for (int i = 0; i < 1000; ++i)
        log.append(u"7B 7B 01 \r\n");
    QCOMPARE(changed.size(), 0); // posted, not emitted inside append
    QTRY_COMPARE(changed.size(), 1);
    // Another pass of the event loop would bring out any further notice left over from the burst.
    QCoreApplication::processEvents();
    QCOMPARE(changed.size(), 1);
    // Once a notice has been delivered, the next append must post a new one.
    log.append(u"x");
    QTRY_COMPARE(changed.size(), 2);
}

// Posted notices need a QCoreApplication and its event loop, but no screen.
QTEST_GUILESS_MAIN(TestTrafficLogModel)
#include "tst_traffic_log_model.moc"
