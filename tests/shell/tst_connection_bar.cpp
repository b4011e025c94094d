// The main page's connection bar: the transport choice follows the link, Connect needs a port.
#include "base/click_guard.h"
#include "base/text_tables.h"
#include "common/recording_notifier.h"
#include "device/device_session.h"
#include "extender/extender_state.h"
#include "shell/connection_bar.h"
#include "widgets/control_table_widget.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

// One test drives a ConnectionBar with simulated clicks and reads the outcome from the session's
// link, the extender state and a notifier that records warnings. Its steps share these objects and
// run in order: a refused connect, the change to the network transport, then a click while a read
// is pending.
class TestConnectionBar : public QObject
{
    Q_OBJECT

private slots:
    void connectWithoutPortWarnsAndCaptionFollowsLink();
};

void TestConnectionBar::connectWithoutPortWarnsAndCaptionFollowsLink()
{
    RecordingNotifier notifier;
    ExtenderState extender;
    DeviceSession session;
    DeviceLink &link = session.link();
    ConnectionBar bar(session, extender);
    bar.show();
    QSignalSpy cleared(&session, &DeviceSession::connectionReset);
    QCOMPARE(bar.connectButton()->text(), QStringLiteral("Disconnected"));
    QVERIFY(bar.uartButton()->isChecked());

    // A selection is made first so that the click has something to undo: it drops from 2 to -1
    // although the connect is refused.
    extender.select(ExtenderState::PredefinedEdid, 2);
    bar.portList()->setCurrentIndex(-1);
    // The click guard is shared, so it is released before each click; still held from an earlier
    // one, it could swallow the next.
    clickGuardInstance().release();
    QTest::mouseClick(bar.connectButton(), Qt::LeftButton);
    QCOMPARE(notifier.count(), 1);
    QCOMPARE(notifier.lastText(), uiText("Hint_PleaseSelectPort"));
    QCOMPARE(extender.selection(ExtenderState::PredefinedEdid), -1);
    QCOMPARE(cleared.count(), 0);

    // The transport choice goes to the link; the bar follows the link's state.
    QSignalSpy switching(&bar, &ConnectionBar::transportSwitching);
    clickGuardInstance().release();
    QTest::mouseClick(bar.netButton(), Qt::LeftButton);
    QCOMPARE(switching.count(), 1);
    QCOMPARE(link.transportMode(), TransportMode::Net);
    QVERIFY(bar.netButton()->isChecked());
    QVERIFY(!bar.uartButton()->isChecked());
    clickGuardInstance().release();
    // Choosing the transport already in use is no switch, so the count stays at 1.
    QTest::mouseClick(bar.netButton(), Qt::LeftButton);
    QCOMPARE(switching.count(), 1);

    // While the display-power read waits for its answer, neither Connect nor the choice act.
    extender.setDisplayPowerPending(true);
    clickGuardInstance().release();
    QTest::mouseClick(bar.uartButton(), Qt::LeftButton);
    QCOMPARE(link.transportMode(), TransportMode::Net);
    // The refused button must not stay checked, or the bar would show a transport the link does
    // not use.
    QVERIFY(!bar.uartButton()->isChecked());
    link.setTransportMode(TransportMode::Uart);
}

QTEST_MAIN(TestConnectionBar)
#include "tst_connection_bar.moc"
