// The page table and the click guard without windows: tab positions of the optional tabs and
// the page each tab index stands for, and the 250 ms debounce.
#include "base/click_guard.h"
#include "shell/page_table.h"

#include <QTest>

// Drives PageTable and ClickGuard directly, so no widget is created. Each test builds its own
// table or guard, and the steps within a test build on one another because both objects keep state
// between calls. The table tests replay changes to the optional tabs and then compare the lookups
// in both directions. The guard test ends the blocking period by calling release itself, so it
// never waits for the timer.
class TestPageTable : public QObject
{
    Q_OBJECT
private slots:
    void tabPositions_data();
    void tabPositions();
    void repeatedChangesAreIgnored();
    void captionKeys();
    void clickGuardAdmitsOnePerPeriod();
};

void TestPageTable::tabPositions_data()
{
    // Steps: "U+" / "U-" UART tab, "O+" / "O-" OSD tab.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("uartTab");
    QTest::addColumn<int>("osdTab");
    QTest::addColumn<int>("tabCount"); // the device's tabs; the presets tab comes after them
    QTest::newRow("start") << QStringList{} << -1 << -1 << 6;
    QTest::newRow("uart") << QStringList{"U+"} << 1 << -1 << 7;
    QTest::newRow("osd") << QStringList{"O+"} << -1 << 4 << 7;
    QTest::newRow("uart then osd") << QStringList{"U+", "O+"} << 1 << 4 << 8;
    QTest::newRow("osd then uart") << QStringList{"O+", "U+"} << 1 << 5 << 8;
    QTest::newRow("osd, uart, uart off") << QStringList{"O+", "U+", "U-"} << -1 << 4 << 7;
    QTest::newRow("both off again") << QStringList{"U+", "O+", "O-", "U-"} << -1 << -1 << 6;
}

void TestPageTable::tabPositions()
{
    QFETCH(QStringList, steps);
    QFETCH(int, uartTab);
    QFETCH(int, osdTab);
    QFETCH(int, tabCount);
    PageTable table;
    for (const QString &step : steps) {
        if (step.startsWith('U'))
            table.setUartTabPresent(step.endsWith('+'));
        else
            table.setOsdTabShown(step.endsWith('+'));
    }
    QCOMPARE(table.tabForPage(PageId::Uart), uartTab);
    QCOMPARE(table.tabForPage(PageId::Osd), osdTab);
    QCOMPARE(table.tabCount(), tabCount + 1);
    QCOMPARE(table.pageForTab(tabCount), PageId::Presets);
    QCOMPARE(table.pageForTab(0), PageId::Main);
    // Every tab maps back to its own page, whatever was inserted before it.
    for (int tab = 0; tab < table.tabCount(); ++tab)
        QCOMPARE(table.tabForPage(table.pageForTab(tab)), tab);
    QCOMPARE(table.pageForTab(table.tabCount()), PageId::Main);
    QCOMPARE(table.pageForTab(-1), PageId::Main);
}

void TestPageTable::repeatedChangesAreIgnored()
{
    PageTable table;
    QCOMPARE(table.setOsdTabShown(true), 4);
    QCOMPARE(table.setOsdTabShown(true), -1);
    QCOMPARE(table.tabCount(), 7 + 1);
    QCOMPARE(table.setUartTabPresent(false), -1);
    QCOMPARE(table.setOsdTabShown(false), 4);
    QCOMPARE(table.setOsdTabShown(false), -1);
}

void TestPageTable::captionKeys()
{
    QCOMPARE(PageTable::captionKey(PageId::Main, false), std::string_view("String_MatrixSwitch"));
    QCOMPARE(PageTable::captionKey(PageId::FineTune, true),
             std::string_view("String_PictureQuality"));
    QCOMPARE(PageTable::captionKey(PageId::FineTune, false),
             std::string_view("String_PictureQuality_And_Position"));
    QCOMPARE(PageTable::captionKey(PageId::Osd, false), std::string_view("String_OSD_CTRL"));
}

void TestPageTable::clickGuardAdmitsOnePerPeriod()
{
    ClickGuard guard;
    QVERIFY(guard.admit());
    QVERIFY(!guard.admit());
    QVERIFY(guard.timer().isActive());
    QCOMPARE(guard.timer().interval(), ClickGuard::PeriodMs);
    QCOMPARE(ClickGuard::PeriodMs, 250);
    guard.release(); // what the timer does when it expires
    QVERIFY(!guard.timer().isActive());
    QVERIFY(guard.admit());
}

QTEST_GUILESS_MAIN(TestPageTable)
#include "tst_page_table.moc"
