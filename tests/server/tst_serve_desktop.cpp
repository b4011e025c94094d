// qelvo-pc-tool --serve: the desktop program built in-process on the simulator's pseudo-terminal,
// serving its own session: a crosspoint click on the desk reaches a router panel like any other
// change, and a panel's switch lights the desk's grid.
#include "app/application.h"
#include "base/settings.h"
#include "common/devsim_process.h"
#include "routing/ui/crosspoint_grid_view.h"
#include "server/router_client.h"
#include "server/server_host.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

class TestServeDesktop : public QObject
{
    Q_OBJECT

private slots:
    void deskClickReachesPanel();
};

void TestServeDesktop::deskClickReachesPanel()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = folder.filePath("program");
    QDir().mkpath(program);
    QDir().mkpath(folder.filePath("data"));
    const QString bin = qEnvironmentVariable("QELVO_BIN_DIR");
    for (const char *file : {"accounts.ini", "network_module.ini"})
        QVERIFY(QFile::copy(bin + "/" + file, program + "/" + file));
    settings().setPaths(AppPaths{program, folder.filePath("data"), true});

    DevsimProcess devsim;
    QVERIFY2(devsim.start({"--pty", folder.filePath("tty"), "--no-search"}),
             qPrintable(devsim.errorText()));

    Application application;
    ApplicationOptions options;
    options.commandLinePort = devsim.ptySlave();
    ServerOptions serve;
    serve.routerPort = 0;
    serve.httpPort = 0;
    options.serve = serve;
    options.serveHonourLocks = true;
    application.start(options);
    QVERIFY2(application.server(), qPrintable(application.serverFailure()));
    MainWindow &window = application.window();
    QTRY_VERIFY_WITH_TIMEOUT(application.server()->service().devicePresent(), 15000);

    RouterClient panel;
    QVERIFY(panel.connectTo(application.server()->router().port()));
    // The client's socket waits block this thread, which is also the program's: read the dump
    // while the event loop runs.
    QTRY_VERIFY_WITH_TIMEOUT(panel.socket().bytesAvailable() > 0, 5000);
    QList<ServerBlock> dump;
    const auto dumpRead = [&] {
        while (std::optional<ServerBlock> block = panel.next(0)) {
            dump.append(*block);
            if (block->header == "END PRELUDE:")
                return true;
        }
        return false;
    };
    // The macro checks once more at its end: the reads must not be repeated.
    bool dumpDone = false;
    QTRY_VERIFY_WITH_TIMEOUT(dumpDone = dumpDone || dumpRead(), 5000);
    QCOMPARE(dump.value(1).lines.value(0), QByteArray("Device present: true"));

    CrosspointGridView *grid = window.findChild<CrosspointGridView *>("CrosspointGrid");
    QVERIFY(grid);
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->crosspointRect(3, 6).center());
    std::optional<ServerBlock> update;
    const auto routeSeen = [&] {
        while (std::optional<ServerBlock> block = panel.next(0)) {
            if (block->header == "VIDEO OUTPUT ROUTING:") {
                update = block;
                return true;
            }
        }
        return false;
    };
    bool seen = false;
    QTRY_VERIFY_WITH_TIMEOUT(seen = seen || routeSeen(), 8000);
    QCOMPARE(update->lines, QList<QByteArray>{"3 6"});

    // A panel's switch lights the desk.
    panel.send("VIDEO OUTPUT ROUTING:\n5 2\n\n");
    QTRY_VERIFY_WITH_TIMEOUT(grid->isCrosspointLit(5, 2), 8000);

    // With --serve-honour-locks a panel's lock keeps the desk off the output, and says who holds
    // it.
    panel.send("VIDEO OUTPUT LOCKS:\n4 O\n\n");
    QTRY_VERIFY_WITH_TIMEOUT(!application.server()->service().lockHolder(4).isEmpty(), 5000);
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->crosspointRect(4, 1).center());
    QMessageBox *box = nullptr;
    const auto boxShown = [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *candidate = qobject_cast<QMessageBox *>(widget);
            if (candidate && candidate->isVisible())
                box = candidate;
        }
        return box != nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(boxShown(), 5000);
    QCOMPARE(box->text(), QStringLiteral("Output 5 is locked by router client 1 (127.0.0.1)"));
    box->close();
    QTest::qWait(500);
    QVERIFY(!grid->isCrosspointLit(4, 1));

    window.close();
    devsim.stop();
}

QTEST_MAIN(TestServeDesktop)
#include "tst_serve_desktop.moc"
