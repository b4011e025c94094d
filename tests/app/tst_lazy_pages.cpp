// The desktop program builds its pages when they are first shown: what it reads from and sends to
// the device does not depend on which pages were built, and what the debug window would have shown
// is kept until it first opens.
#include "app/application.h"
#include "base/account_digests.h"
#include "base/settings.h"
#include "common/devsim_process.h"
#include "debug/ui/debug_window.h"
#include "shell/tab_row_widget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The simulator's log: requests in order, with the lines of the extender (timer driven, so their
// place among the frames may vary) apart and sorted.
struct Traffic
{
    QStringList frames;
    QStringList extenderLines;
};

Traffic trafficOf(const QString &logPath)
{
    Traffic traffic;
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return traffic;
    while (!file.atEnd()) {
        const QJsonObject record = QJsonDocument::fromJson(file.readLine()).object();
        const QString entry =
            record.value("dir").toString() + QLatin1Char(' ') + record.value("hex").toString();
        if (record.contains("text"))
            traffic.extenderLines.append(entry);
        else
            traffic.frames.append(entry);
    }
    traffic.extenderLines.sort();
    return traffic;
}

// Waits until the simulator's log has not grown for quietMs (at most 30 s).
void waitUntilQuiet(const QString &logPath, int quietMs)
{
    QElapsedTimer total;
    total.start();
    qint64 size = -1;
    QElapsedTimer still;
    still.start();
    while (total.elapsed() < 30000) {
        QTest::qWait(50);
        const qint64 now = QFileInfo(logPath).size();
        if (now != size) {
            size = now;
            still.restart();
        } else if (still.elapsed() >= quietMs) {
            return;
        }
    }
}

struct DesktopRun
{
    QTemporaryDir folder;
    DevsimProcess devsim;
    QString log;

    bool prepare(QString *error)
    {
        const QString program = folder.filePath("program");
        QDir().mkpath(program);
        QDir().mkpath(folder.filePath("data"));
        const QString bin = qEnvironmentVariable("QELVO_BIN_DIR");
        for (const char *file : {"accounts.ini", "network_module.ini"})
            QFile::copy(bin + "/" + file, program + "/" + file);
        settings().setPaths(AppPaths{program, folder.filePath("data"), true});
        log = folder.filePath("devsim.jsonl");
        // A matrix size other than the stored one, so that the answer rebuilds the pages.
        if (!devsim.start({"--pty", folder.filePath("tty"), "--no-search", "--outputs", "24",
                           "--inputs", "20", "--log", log})) {
            *error = devsim.errorText();
            return false;
        }
        return true;
    }
};

} // namespace

class TestLazyPages : public QObject
{
    Q_OBJECT

private slots:
    void connectReadsTheSameWhicheverPagesWereBuilt();
};

void TestLazyPages::connectReadsTheSameWhicheverPagesWereBuilt()
{
    accessControl().grant();
    Traffic onlyDevicePage;
    {
        DesktopRun run;
        QString error;
        QVERIFY2(run.prepare(&error), qPrintable(error));
        Application application;
        ApplicationOptions options;
        options.commandLinePort = run.devsim.ptySlave();
        application.start(options);
        MainWindow &window = application.window();
        QTRY_VERIFY_WITH_TIMEOUT(window.linkConnected(), 10000);
        waitUntilQuiet(run.log, 1500);
        onlyDevicePage = trafficOf(run.log);
        for (int i = 0; i < PageCount; ++i) {
            if (PageId(i) != PageId::Main)
                QVERIFY(!window.builtPage(PageId(i)));
        }
        QVERIFY(!window.debugWindow());

        // The wall's lines of a stitch made while the debug window does not exist.
        WallModel &wall = application.wall();
        QVERIFY(wall.screens().size() >= 2);
        const auto centre = [&](int index) {
            const WallRect &cell = wall.screens()[size_t(index)].cellRect;
            return QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
        };
        QVERIFY(wall.selectRect(centre(0), centre(1)) > 0);
        QVERIFY(wall.stitchSelection());
        waitUntilQuiet(run.log, 500);

        // The first opening shows the whole traffic so far and the wall's lines.
        window.acceleratorCommand(MainWindow::CommandEngineerView);
        DebugWindow *debug = window.debugWindow();
        QVERIFY(debug && debug->isVisible());
        QTRY_VERIFY(!debug->receiveLog()->toPlainText().isEmpty());
        const QString received =
            debug->receiveLog()->toPlainText().remove(QLatin1Char(' ')).toUpper();
        // The first frame the device sent, before the window was there, is in it.
        QString firstAnswer;
        for (const QString &frame : onlyDevicePage.frames) {
            if (frame.startsWith("tx ")) {
                firstAnswer = frame.mid(3).remove(QLatin1Char(' '));
                break;
            }
        }
        QVERIFY(!firstAnswer.isEmpty());
        QVERIFY2(received.contains(firstAnswer), qPrintable(firstAnswer));
        const QStringList sent = debug->sendEdit()->toPlainText().split("\n", Qt::SkipEmptyParts);
        QCOMPARE(sent.size(), 2);
        for (const QString &line : sent)
            QVERIFY2(line.startsWith("-----------"), qPrintable(line));
        window.close();
        run.devsim.stop();
    }

    Traffic everyPage;
    {
        DesktopRun run;
        QString error;
        QVERIFY2(run.prepare(&error), qPrintable(error));
        Application application;
        ApplicationOptions options;
        options.commandLinePort = run.devsim.ptySlave();
        application.start(options);
        MainWindow &window = application.window();
        // Every page built and shown before the answers are handled, then the device page again.
        window.acceleratorCommand(MainWindow::CommandEngineerView);
        for (int tab = window.tabRow()->count() - 1; tab >= 0; --tab)
            window.selectTab(tab);
        for (int i = 0; i < PageCount; ++i)
            QVERIFY(window.page(PageId(i)));
        window.acceleratorCommand(MainWindow::CommandEngineerView);
        QCOMPARE(window.currentPage(), PageId::Main);
        QTRY_VERIFY_WITH_TIMEOUT(window.linkConnected(), 10000);
        waitUntilQuiet(run.log, 1500);
        everyPage = trafficOf(run.log);
        window.close();
        run.devsim.stop();
    }

    QVERIFY(onlyDevicePage.frames.size() > 40); // the boards of 24 + 20 ports were read
    QCOMPARE(onlyDevicePage.frames, everyPage.frames);
    QCOMPARE(onlyDevicePage.extenderLines, everyPage.extenderLines);
}

QTEST_MAIN(TestLazyPages)
#include "tst_lazy_pages.moc"
