// The relative layout solver: placement arithmetic, inherited styles, sizes and margins, passes
// across groups, the pass limit, and the UART setting page's table as a whole.
#include "widgets/control_table_fixtures.h"

#include <QRect>
#include <QTest>

// Builds small control tables, lets the solver place them, and compares the rectangles with values
// worked out by hand. A table holds groups of controls; a solve goes over the groups in passes
// until each control whose anchor and size source are known has its place, or a limit is reached.
// Sizes, margins and fixed positions have to be written before the solve, which adds to them. The
// declaration lets a whole table be a test data column.
Q_DECLARE_METATYPE(ControlTable)

namespace {

// QRect counts its edges inclusively: right() is x + width - 1 and bottom() is y + height - 1. The
// comparisons further down rely on that.
QRect toQRect(const ControlRect &rect)
{
    return QRect(rect.x, rect.y, rect.width, rect.height);
}

// A at (100,100) 50x20 fixed; B in A's row and column, offset by its margins (7,6), so that B's
// own corner (107,106) differs from its row top and column left (100,100); C is placed against B.
ControlTable anchorFixture(int placement, bool anchorOrigin)
{
    ControlTable table;
    // 5 is the gap between neighbours side by side, 4 the gap between neighbours one above the
    // other.
    ControlGroup group{ControlClass::Static, 5, 4, {}};
    // The high digit of a placement sets x, the low digit y: 1 is left of or above the anchor, 2
    // the same column or row, 4 right of or below, 8 its own position. An anchor id of 0 means the
    // control just before, so B hangs on A.
    group.controls = {control(1, 0, Placement::Fixed), control(2, 0, 0x22),
                      control(3, 2, placement)};
    group.controls[2].rule.anchorOrigin = anchorOrigin;
    table.groups = {group};
    table.resetLayout();
    table.setPosition(1, 100, 100);
    table.setSize(1, 50, 20);
    table.setSize(2, 40, 30, 7, 6);
    table.setSize(3, 30, 10, 3, 2);
    return table;
}

} // namespace

class TestLayoutSolver : public QObject
{
    Q_OBJECT

private slots:
    void placementModes_data();
    void placementModes();
    void fixedControlKeepsPageWrittenPosition();
    void stylesSizesAndMarginsAreInherited();
    void anchorsInLaterGroupsAndLaterControlsResolve();
    void unsatisfiableRulesStopAtThePassLimit_data();
    void unsatisfiableRulesStopAtThePassLimit();
    void uartSettingPageSolvesToSensibleRectangles();
};

void TestLayoutSolver::placementModes_data()
{
    QTest::addColumn<int>("placement");
    QTest::addColumn<bool>("anchorOrigin");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<int>("columnLeft");
    QTest::addColumn<int>("rowTop");

    // x and y follow the mode tables: gaps 5 and 4, C's margins 3 and 2, B 40x30.
    QTest::newRow("0 is right of, same row") << 0 << false << QRect(148, 102, 30, 10) << 148 << 100;
    // From B's own corner: x = 107 + 40 + 5 + 3 = 155 and y = 106 + 2 = 108. The row top is still
    // B's 100, as the corner changes the rectangle but not the row that is passed on.
    QTest::newRow("0x42 from anchor corner")
        << 0x42 << true << QRect(155, 108, 30, 10) << 155 << 100;
    // Left of: x = 100 - 5 - 30 - 3 = 62, so C's own width counts as well. Below: y = 100 + 30 + 4
    // + 2 = 136. A new column or row starts at the final position, margin included.
    QTest::newRow("0x14 below, left of") << 0x14 << false << QRect(62, 136, 30, 10) << 62 << 136;
    // Above: y = 100 - 4 - 10 - 2 = 84. In the shared column the margin moves x to 103, while the
    // column left stays 100 for controls placed later.
    QTest::newRow("0x21 above, same column")
        << 0x21 << false << QRect(103, 84, 30, 10) << 100 << 84;
    QTest::newRow("0x21 from anchor corner") << 0x21 << true << QRect(110, 90, 30, 10) << 100 << 90;
    // A digit of 8 ignores the anchor in that direction: y is the page's 0 plus the margin 2,
    // while x is still reckoned from B.
    QTest::newRow("0x48 fixed y, right of") << 0x48 << false << QRect(148, 2, 30, 10) << 148 << 2;
    QTest::newRow("0x84 below, fixed x") << 0x84 << false << QRect(3, 136, 30, 10) << 3 << 136;
    // A digit that is no known mode leaves the coordinate alone; not even the margin is added.
    QTest::newRow("unknown nibbles keep x and y") << 0x33 << false << QRect(0, 0, 30, 10) << 0 << 0;
}

void TestLayoutSolver::placementModes()
{
    QFETCH(int, placement);
    QFETCH(bool, anchorOrigin);
    QFETCH(QRect, expected);
    QFETCH(int, columnLeft);
    QFETCH(int, rowTop);

    ControlTable table = anchorFixture(placement, anchorOrigin);
    const LayoutSolveResult result = table.solve();
    QVERIFY(result.solved);

    const ControlRect &b = table.control(2)->rect;
    // B is checked as well, since C's numbers only hold if B's corner (107,106) and its column and
    // row (100,100) really differ.
    QCOMPARE(toQRect(b), QRect(107, 106, 40, 30));
    QCOMPARE(b.columnLeft, 100);
    QCOMPARE(b.rowTop, 100);

    const ControlRect &c = table.control(3)->rect;
    QCOMPARE(toQRect(c), expected);
    QCOMPARE(c.columnLeft, columnLeft);
    QCOMPARE(c.rowTop, rowTop);
}

void TestLayoutSolver::fixedControlKeepsPageWrittenPosition()
{
    // 0x88 is its own anchor even with an anchor id, and the solver adds to what the page wrote.
    ControlTable table = anchorFixture(Placement::Fixed, false);
    // No control has this id. If the anchor were looked up at all, the solve could not succeed.
    table.control(3)->rule.anchorId = 4711;
    table.setPosition(3, 20, 30);
    QVERIFY(table.solve().solved);
    const ControlRect &c = table.control(3)->rect;
    // The page's (20,30) plus the margins (3,2). A fixed control starts its own column and row, so
    // these include the margins too.
    QCOMPARE(toQRect(c), QRect(23, 32, 30, 10));
    QCOMPARE(c.columnLeft, 23);
    QCOMPARE(c.rowTop, 32);
}

void TestLayoutSolver::stylesSizesAndMarginsAreInherited()
{
    ControlTable table;
    ControlGroup group{ControlClass::Button, 0, 0, {}};
    group.controls = {control(1, 0, Placement::Fixed, nullptr, 0x11),
                      control(2, 0, 0x24, nullptr, 0x22), control(3, 0, 0x24), control(4, 0, 0x24),
                      control(5, 0, 0x24)};
    group.controls[0].extendedStyle = 0x100;
    // This marker is copied like any other value: control 3 takes its style from here and ends up
    // with the marker itself, not with the 0x100 of control 0.
    group.controls[1].extendedStyle = ControlExtendedStyle::Inherit;
    // Style and size sources are indexes from 0 within the group, so 1 is the second control. The
    // margin source counts from 1 because its 0 means no source.
    group.controls[2].rule.styleSource = 1; // style and size from control 2
    group.controls[2].rule.sizeSource = 1;
    group.controls[2].rule.marginSource = 2; // 1-based: control 2
    group.controls[3].rule.styleSource = 99; // out of range: control 0
    // A negative index falls back to control 0 just like one that is too large.
    group.controls[3].rule.sizeSource = -1;
    group.controls[3].rule.marginSource = 99; // out of range: no margins
    group.controls[4].rule.marginSource = 0;
    table.groups = {group};
    table.resetLayout();
    table.setSize(1, 50, 20);
    // A size of 0 means not given, separately for width and height. The width 70 stays, and the
    // height becomes control 0's 20.
    table.setSize(2, 70, 0, 6, 3); // height from control 0
    table.setSize(4, 0, 15);       // only the width is taken
    table.setSize(5, 10, 10);

    QVERIFY(table.solve().solved);
    const auto rect = [&](int id) { return table.control(id)->rect; };
    // Control 1 ends at y 20, and the margin 3 gives 23. Each later control hangs below the one
    // before: 23 + 20 + 3 = 46, then 46 + 20 = 66 without margins, then 66 + 15 = 81.
    QCOMPARE(toQRect(rect(2)), QRect(6, 23, 70, 20));
    QCOMPARE(table.control(3)->style, 0x22u);
    QCOMPARE(table.control(3)->extendedStyle, ControlExtendedStyle::Inherit);
    QCOMPARE(toQRect(rect(3)), QRect(6, 46, 70, 20)); // margins 6 and 3 from control 2
    QCOMPARE(table.control(4)->style, 0x11u);
    QCOMPARE(table.control(4)->extendedStyle, 0x100);
    QCOMPARE(toQRect(rect(4)), QRect(0, 66, 50, 15));
    QCOMPARE(toQRect(rect(5)), QRect(0, 81, 10, 10));
}

void TestLayoutSolver::anchorsInLaterGroupsAndLaterControlsResolve()
{
    // Group 0 waits for group 1, which waits for group 2: one more pass per backward link.
    // Inside group 2, control 22 waits for the later control 23.
    ControlTable table;
    table.groups = {
        ControlGroup{ControlClass::Static, 0, 0, {control(1, 11, 0x24)}},
        ControlGroup{ControlClass::Static, 0, 0, {control(11, 21, 0x24)}},
        ControlGroup{
            ControlClass::Static,
            0,
            0,
            {control(21, 0, Placement::Fixed), control(22, 23, 0x24), control(23, 21, 0x24)}},
    };
    table.resetLayout();
    for (int id : {1, 11, 21, 22, 23})
        table.setSize(id, 10, 10);
    const LayoutSolveResult result = table.solve();
    QVERIFY(result.solved);
    // Groups are visited in order. Pass 1 can finish only group 2, pass 2 group 1, and pass 3
    // group 0, because control 11 is placed after group 0 has had its turn in pass 2.
    QCOMPARE(result.passes, 3);
    // Control 21 is at 0, control 11 below it at 10, and control 1 below that at 20.
    QCOMPARE(table.control(1)->rect.y, 20);
    QCOMPARE(table.control(22)->rect.y, 20);
    for (const ControlGroup &group : table.groups) {
        QVERIFY(group.done);
        // In a finished group the index of the first unplaced control has moved past the last one.
        QCOMPARE(group.firstUnplaced, group.count());
    }
}

void TestLayoutSolver::unsatisfiableRulesStopAtThePassLimit_data()
{
    QTest::addColumn<ControlTable>("table");
    QTest::addColumn<int>("passes");

    ControlTable missingAnchor;
    missingAnchor.groups = {
        ControlGroup{
            ControlClass::Static, 0, 0, {control(1, 0, Placement::Fixed), control(2, 999, 0x24)}},
        ControlGroup{ControlClass::Button, 0, 0, {control(3, 0, Placement::Fixed)}},
    };
    // The limit grows with the number of groups, 5000 passes for each: two groups stop at 10000,
    // the single-group tables at 5000. The second group is solvable by itself, but the table as a
    // whole still fails.
    QTest::newRow("unknown anchor, two groups") << missingAnchor << 10000;

    ControlTable cycle;
    cycle.groups = {
        ControlGroup{ControlClass::Static,
                     0,
                     0,
                     {control(1, 0, Placement::Fixed), control(2, 3, 0x24), control(3, 2, 0x24)}}};
    QTest::newRow("cycle of anchors") << cycle << 5000;

    ControlTable sizeSource;
    sizeSource.groups = {ControlGroup{
        ControlClass::Static, 0, 0, {control(1, 2, 0x24), control(2, 0, Placement::Fixed)}}};
    sizeSource.groups[0].controls[1].rule.sizeSource = 0; // waits for control 0, which waits for it
    QTest::newRow("size source never placed") << sizeSource << 5000;
}

void TestLayoutSolver::unsatisfiableRulesStopAtThePassLimit()
{
    QFETCH(ControlTable, table);
    QFETCH(int, passes);

    // Positions and sizes are written straight into the entries, so that there are known values to
    // find unchanged after the failed solve.
    for (ControlGroup &group : table.groups) {
        for (ControlEntry &entry : group.controls) {
            entry.rect.x = 5;
            entry.rect.y = 7;
            // Control 2 gets no width, which forces it to ask its size source. With a width of its
            // own, the "size source never placed" row would not have to wait.
            entry.rect.width = entry.rule.id == 2 ? 0 : 10;
            entry.rect.height = 10;
        }
    }
    // Has to exist before the solve to catch its message.
    RecordingNotifier notifier;
    const LayoutSolveResult result = table.solve();
    QVERIFY(!result.solved);
    QCOMPARE(result.passes, passes);
    // One message for the whole solve, however many passes were tried.
    QCOMPARE(notifier.messages().size(), 1);
    QCOMPARE(notifier.messages().at(0).severity, Severity::Error);
    QCOMPARE(notifier.messages().at(0).caption, QStringLiteral("ERROR"));
    QCOMPARE(notifier.messages().at(0).text, QStringLiteral("Calculate window postion error"));

    // Unplaced controls keep what the page wrote.
    const ControlEntry *unplaced = table.control(2);
    QVERIFY(!unplaced->rule.placed);
    // The width is still 0: a control that was not placed doesn't get an inherited size either.
    QCOMPARE(toQRect(unplaced->rect), QRect(5, 7, 0, 10));
}

void TestLayoutSolver::uartSettingPageSolvesToSensibleRectangles()
{
    ControlTable table = uartSettingTable();
    RecordingNotifier notifier;
    const LayoutSolveResult result = table.solve();
    QVERIFY(result.solved);
    // "Stream Control" and its check boxes wait for the port list of the next group.
    QCOMPARE(result.passes, 2);
    QVERIFY(notifier.messages().isEmpty());

    QList<QPair<int, QRect>> rects;
    for (const ControlGroup &group : table.groups) {
        for (const ControlEntry &entry : group.controls) {
            QVERIFY2(entry.rule.placed, qPrintable(QString::number(entry.rule.id)));
            rects.append({entry.rule.id, toQRect(entry.rect)});
        }
    }
    // The frame that all rectangles must lie in.
    const QRect page(0, 0, 600, 400);
    for (int i = 0; i < rects.size(); ++i) {
        QVERIFY2(page.contains(rects[i].second), qPrintable(QString::number(rects[i].first)));
        // Starting at i + 1 checks each pair once and never a control against itself. Rectangles
        // that merely touch don't intersect.
        for (int j = i + 1; j < rects.size(); ++j)
            QVERIFY2(!rects[i].second.intersects(rects[j].second),
                     qPrintable(
                         QStringLiteral("%1 overlaps %2").arg(rects[i].first).arg(rects[j].first)));
    }

    const auto rect = [&](int id) { return toQRect(table.control(id)->rect); };
    // A label and its list are 6 ids apart: labels 5506 to 5510 go with lists 5512 to 5516.
    for (int label = 5506; label <= 5510; ++label) {
        const QRect list = rect(label + 6);
        QCOMPARE(list.top(), rect(label).top());  // each list in its label's row
        QCOMPARE(list.left(), rect(5512).left()); // the lists form one column
        QVERIFY(list.left() > rect(label).right());
        // The first label has none above it to compare with.
        if (label > 5506) {
            QCOMPARE(rect(label).left(), rect(5506).left()); // the labels form one column
            QVERIFY(rect(label).top() > rect(label - 1).bottom());
        }
    }
    // The checks around this one are relative and would still pass if the whole page moved, so one
    // list is pinned to exact numbers.
    QCOMPARE(rect(5516), QRect(144, 188, 160, 24));

    QCOMPARE(rect(5511).top(), rect(5512).top());
    QVERIFY(rect(5511).left() > rect(5512).right());
    for (int box : {5503, 5504, 5505}) {
        QCOMPARE(rect(box).left(), rect(5511).left());
        // The boxes form a stack: 5503 is compared with 5511 above it, 5504 and 5505 each with the
        // id before.
        QVERIFY(rect(box).top() > rect(box == 5503 ? 5511 : box - 1).bottom());
        QCOMPARE(table.control(box)->style, ControlStyle::Visible | ControlStyle::CheckBox);
    }

    QVERIFY(rect(5500).top() > rect(5510).bottom());
    QCOMPARE(rect(5500).left(), rect(5510).left());
    QCOMPARE(rect(5502).top(), rect(5500).top());
    QVERIFY(rect(5502).left() > rect(5500).right());
    // Also pinned exactly: the list 5516 ends at 188 + 24 = 212, and this control starts 10 below
    // that.
    QCOMPARE(rect(5501), QRect(244, 222, 90, 28));
}

QTEST_APPLESS_MAIN(TestLayoutSolver)
#include "tst_layout_solver.moc"
