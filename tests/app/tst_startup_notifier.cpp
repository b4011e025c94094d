// Messages from before the main window exists are kept and reach the window once it shows.
#include "app/startup_notifier.h"
#include "common/recording_notifier.h"

#include <QTest>

// Plays a start-up in which two messages and a question arrive before any window can show them,
// then hands the kept messages to a recording notifier that stands in for the window.
class TestStartupNotifier : public QObject
{
    Q_OBJECT

private slots:
    void keptMessagesAreReplayedInOrderOnce();
};

void TestStartupNotifier::keptMessagesAreReplayedInOrderOnce()
{
    StartupNotifier early;
    early.notify(Severity::Warning, QStringLiteral("Password file damaged!"),
                 QStringLiteral("Password file damaged!"));
    early.notify(Severity::Error, QStringLiteral("App"), QStringLiteral("Read config file fail!"));
    // With nobody there to answer, the question counts as declined; it is not replayed either, as
    // only the two messages arrive below.
    QVERIFY(!early.ask(QStringLiteral("App"), QStringLiteral("Reset?")));

    RecordingNotifier window;
    early.replayTo(window);
    QCOMPARE(window.texts(), (QStringList{QStringLiteral("Password file damaged!"),
                                          QStringLiteral("Read config file fail!")}));
    QCOMPARE(window.messages().at(1).severity, Severity::Error);
    // A second replay must deliver nothing, so the count stays at two.
    early.replayTo(window);
    QCOMPARE(window.count(), 2);
}

QTEST_APPLESS_MAIN(TestStartupNotifier)
#include "tst_startup_notifier.moc"
