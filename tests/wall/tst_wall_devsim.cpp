// The wall model against qelvo-devsim: a wall stitched and uploaded by one run is read back by
// the next, and a stored wall is read in the single and in the chunked form.
#include "common/devsim_process.h"
#include "common/recording_notifier.h"
#include "wall_session.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Serial ports are locked by their file name, so every pseudo-terminal gets a unique one.
QString ptyPath(const QTemporaryDir &dir, const char *tag)
{
    // The directory's unique name is repeated in the file name: for a directory ending in "ab12"
    // the file is "ab12-wall". A bare "wall" would be the same name, and so the same lock, in
    // every run.
    return dir.path() + "/" + QFileInfo(dir.path()).fileName() + "-" + tag;
}

// Gives the point in the middle of a cell, for use as a corner of a selection; an index outside
// the wall throws.
QPoint centre(const WallModel &wall, int index)
{
    const WallRect &cell = wall.screens().at(size_t(index)).cellRect;
    return {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
}

// The part of a stitched group that must survive the restart, reduced to plain numbers so that
// whole lists can be compared.
struct Group
{
    int anchor, spanRows, spanColumns, members;
    bool operator==(const Group &) const = default;
};

// Lists the groups in the order of their anchors' indexes, so two walls with the same groups give
// equal lists. The anchor counts as a member of its own group: a 2 x 2 group has 4 members.
QList<Group> groupsOf(const WallModel &wall)
{
    QList<Group> groups;
    for (const WallScreen &screen : wall.screens()) {
        if (!screen.isAnchor)
            continue;
        int members = 0;
        for (const WallScreen &other : wall.screens())
            members += other.stitched && other.anchorIndex == screen.index ? 1 : 0;
        groups.append({screen.index, screen.spanRows, screen.spanColumns, members});
    }
    return groups;
}

} // namespace

class TestWallDevsim : public QObject
{
    Q_OBJECT
private slots:
    void stitchedWallIsReadBackAfterRestart();
    void storedWallIsRead_data();
    void storedWallIsRead();
};

// The simulator keeps running throughout, while the two sessions follow each other on the same
// port. What the second one shows can therefore come only from the device.
void TestWallDevsim::stitchedWallIsReadBackAfterRestart()
{
    RecordingNotifier notifier;
    QTemporaryDir dir;
    const QString pty = ptyPath(dir, "wall");
    DevsimProcess devsim;
    QVERIFY2(devsim.start({"--pty", pty, "--no-search"}), qPrintable(devsim.errorText()));

    QList<Group> stitched;
    {
        // Lives in a block of its own, so that this session is gone before the second one opens
        // the same port.
        WallSession first(pty);
        QVERIFY(first.connect());
        QVERIFY(first.drain());
        WallModel &wall = first.wall;
        wall.setGrid(3, 4, 12);
        wall.buildScreens();
        // On the 3 x 4 grid the corners 1 and 6 enclose 1, 2, 5 and 6; further down, 8 and 11
        // enclose the whole last row.
        QCOMPARE(wall.selectRect(centre(wall, 1), centre(wall, 6)), 4);
        QVERIFY(wall.stitchSelection());
        wall.clearSelection();
        QVERIFY(wall.uploadLayout());
        QCOMPARE(wall.selectRect(centre(wall, 8), centre(wall, 11)), 4);
        QVERIFY(wall.stitchSelection());
        wall.clearSelection();
        QVERIFY(wall.uploadLayout());
        stitched = groupsOf(wall);
        QCOMPARE(stitched, (QList<Group>{{1, 2, 2, 4}, {8, 1, 4, 4}}));
        QVERIFY(first.drain());
    }

    WallSession second(pty);
    // The spy is set up before connecting, so a layout applied early is still counted. The test
    // does not ask for the layout itself; connecting alone has to bring it in.
    QSignalSpy applied(&second.wall, &WallModel::layoutApplied);
    QVERIFY(second.connect());
    QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 1, 20000);
    QCOMPARE(second.wall.layout().rows, 3);
    QCOMPARE(second.wall.layout().columns, 4);
    QCOMPARE(second.wall.layout().available, 12);
    QCOMPARE(groupsOf(second.wall), stitched);
    // Every member shows its anchor's input, as the device routed them.
    for (const WallScreen &screen : second.wall.screens()) {
        if (screen.stitched)
            QCOMPARE(screen.input, second.wall.screens().at(size_t(screen.anchorIndex)).input);
    }
}

// Each row gives the simulator's extra arguments and the grid it must report.
void TestWallDevsim::storedWallIsRead_data()
{
    QTest::addColumn<QStringList>("device");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::newRow("single form") << QStringList{"--layout", "2x3"} << 2 << 3;
    QTest::newRow("enhanced 36-port chassis, in chunks")
        << QStringList{"--outputs", "36",         "--inputs", "36", "--chassis",
                       "36",        "--enhanced", "--layout", "6x6"}
        << 6 << 6;
}

void TestWallDevsim::storedWallIsRead()
{
    QFETCH(QStringList, device);
    QFETCH(int, rows);
    QFETCH(int, columns);
    RecordingNotifier notifier;
    QTemporaryDir dir;
    const QString pty = ptyPath(dir, "stored");
    DevsimProcess devsim;
    QVERIFY2(devsim.start(QStringList{"--pty", pty, "--no-search"} + device),
             qPrintable(devsim.errorText()));
    WallSession session(pty);
    QSignalSpy applied(&session.wall, &WallModel::layoutApplied);
    QVERIFY(session.connect());
    QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 1, 30000);
    QCOMPARE(session.wall.layout().rows, rows);
    QCOMPARE(session.wall.layout().columns, columns);
    // The stored wall is a single group anchored at screen 0 that covers the whole grid: 6 members
    // for 2 x 3 and 36 for 6 x 6.
    QCOMPARE(groupsOf(session.wall), (QList<Group>{{0, rows, columns, rows * columns}}));
    QCOMPARE(notifier.count(), 0);
}

// No widgets are used here, so the test runs on a QCoreApplication, which still provides the event
// loop.
QTEST_GUILESS_MAIN(TestWallDevsim)
#include "tst_wall_devsim.moc"
