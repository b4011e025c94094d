// A network module that is not there, with the whole connect flow running its probes and
// timers: one failed connect gives one message over half a minute and leaves the link down
// until the user connects again.
#include "base/text_tables.h"
#include "common/recording_notifier.h"
#include "device/device_session.h"
#include "link/network_transport.h"

#include <QTcpServer>
#include <QTest>

using Net = NetworkConnectionSettings;

// What the system says after "Error Code" when nothing listens on a port.
const QString RefusedText = QStringLiteral("Connection refused");

class TstUnreachableDevice : public QObject
{
    Q_OBJECT
private slots:
    void failedConnectIsToldOnceAndNotRetried();
};

void TstUnreachableDevice::failedConnectIsToldOnceAndNotRetried()
{
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    RecordingNotifier notifier;
    DeviceSession session;
    notifier.listenTo(session);
    session.useCommandLineNetwork(
        {QHostAddress::LocalHost, closedPort, 0, Net::Protocol::Tcp, Net::PcRole::Client});
    session.start();
    DeviceLink &link = session.link();

    // The Connect button: the connect, then its read of everything.
    const auto connectAsTheUserDoes = [&] {
        if (link.connectOrToggle())
            session.flow().readAll();
    };
    connectAsTheUserDoes();
    // The probes and response checks of the connect flow keep sending all this time.
    QTest::qWait(30000);
    const QString failed = NetworkTransport::connectFailureText(RefusedText);
    QCOMPARE(notifier.texts(), QStringList{failed});
    QVERIFY(!link.isConnected(TransportMode::Net));
    QCOMPARE(link.queuedCount(TransportMode::Net), 0);

    // Only the user's next connect tries again, and fails with one more message.
    connectAsTheUserDoes();
    QTest::qWait(3000);
    QCOMPARE(notifier.texts(), (QStringList{failed, failed}));
}

QTEST_GUILESS_MAIN(TstUnreachableDevice)
#include "tst_unreachable_device.moc"
