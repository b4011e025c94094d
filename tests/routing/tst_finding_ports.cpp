// Finding a port on a large matrix: the filter above the port button view shows only the ports
// whose number or name matches, a hidden selection still switches and is counted; and routing
// by keyboard on the crosspoint grid, where the arrow commands move a focus cell and Space or
// Enter switches it as a click does.
#include "base/click_guard.h"
#include "common/recording_sender.h"
#include "device/device_state.h"
#include "link/control_frame.h"
#include "routing/routing_model.h"
#include "routing/ui/crosspoint_grid_view.h"
#include "routing/ui/port_button_side_panel.h"
#include "routing/ui/port_button_view.h"
#include "routing/ui/routing_page.h"
#include "routing_page_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

struct Fixture : RoutingPageFixture
{
    using RoutingPageFixture::RoutingPageFixture;
    QList<int> shownPorts()
    {
        QList<int> shown;
        for (int index = 0; index < model.portCount(); ++index) {
            if (!panel().view()->buttonRect(index).isEmpty())
                shown.append(index);
        }
        return shown;
    }
};

} // namespace

class TestFindingPorts : public QObject
{
    Q_OBJECT
private slots:
    void filterShowsMatchesAndKeepsTheSelection()
    {
        Fixture f(255, 255);
        f.model.setName(f.model.outputIndex(199), QStringLiteral("Stage Left"));
        f.model.setName(f.model.inputIndex(4), QStringLiteral("stage camera"));
        QLineEdit *filter = f.panel().filterField();

        // Choose input 3 and output 10, then filter them out of sight.
        f.clickPort(f.model.inputIndex(2));
        f.clickPort(f.model.outputIndex(9));
        QTest::keyClicks(filter, QStringLiteral("STAGE"));
        QCOMPARE(f.shownPorts(), (QList<int>{199, f.model.inputIndex(4)}));
        QCOMPARE(f.panel().hiddenSelectionLabel()->text(),
                 QStringLiteral("2 selected ports are hidden by the filter"));
        // A click lands on the port at that place now, the matching one.
        QCOMPARE(f.panel().view()->portAt(f.panel().view()->buttonRect(199).center()), 199);

        // Digits find by number (25, 250 to 255) and by name, and a default label is a name:
        // "Output125" and "Output225" hold "25" too.
        filter->setText(QStringLiteral("25"));
        QCOMPARE(f.shownPorts().size(), 2 * 9);

        // Switch acts on the hidden selection.
        clickGuardInstance().release();
        f.panel().switchButton()->click();
        QCOMPARE(f.sender.sent.size(), 1);
        const QByteArray payload = ControlFrame::payload(f.sender.sent.first().bytes).toByteArray();
        QCOMPARE(payload.left(2), QByteArray("\x02\x02", 2)); // bitmap form, input 3
        QCOMPARE(uint8_t(payload.at(2 + 1)), uint8_t(0x40));  // output 10: bit 0x40 of byte 1

        filter->clear();
        QCOMPARE(f.shownPorts().size(), 510);
        QVERIFY(f.panel().hiddenSelectionLabel()->text().isEmpty());
    }

    void keyboardRoutesOnTheGrid()
    {
        Fixture f(8, 8);
        QVERIFY(QTest::qWaitForWindowExposed(f.page.get()));
        CrosspointGridView *grid = f.page->grid();
        QCOMPARE(grid->focusCell(), QPoint(-1, -1));
        f.page->command(RoutingPage::CommandDown, 255); // the first move: the first crosspoint
        f.page->command(RoutingPage::CommandDown, 255);
        f.page->command(RoutingPage::CommandRight, 255);
        f.page->command(RoutingPage::CommandRight, 255);
        f.page->command(RoutingPage::CommandLeft, 255);
        QCOMPARE(grid->focusCell(), QPoint(1, 1)); // input 2, output 2
        for (int i = 0; i < 12; ++i)
            f.page->command(RoutingPage::CommandDown, 255);
        QCOMPARE(grid->focusCell(), QPoint(1, 7)); // stays inside the grid
        QVERIFY(grid->hasFocus());

        clickGuardInstance().release();
        QTest::keyClick(grid, Qt::Key_Space);
        clickGuardInstance().release();
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(f.sender.sent.size(), 2);
        for (const SentMessage &sent : f.sender.sent) {
            QCOMPARE(ControlFrame::command(sent.bytes), uint8_t(0x01));
            QCOMPARE(ControlFrame::payload(sent.bytes).toByteArray(), QByteArray("\x01\x80", 2));
        }
        // The click guard holds keys back as it holds clicks.
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(f.sender.sent.size(), 2);
    }
};

QTEST_MAIN(TestFindingPorts)
#include "tst_finding_ports.moc"
