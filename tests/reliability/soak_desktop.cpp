// The desktop half of the soak: the real desktop program, built in this process as its main() does
// it, driven through its widgets as a user drives it while its own simulator injects faults:
// crosspoint clicks, "Refresh all", reconnects with the Connect button (also after every link the
// simulator closes), and the message boxes read and closed. When the stop file appears the faults
// end, the user reconnects and refreshes, and the crosspoints the window shows must equal the
// routes the simulator holds. Memory and threads of this process are taken once the start-up has
// settled and again at the end. Prints its figures; exits 1 on any failed check.
//
// Usage: soak_desktop --pty PATH --stop-file PATH [--settle-s S] [--limit-s S] [--seed N]
//                     -- SIMULATOR-ARGUMENTS...
#include "app/application.h"
#include "base/termination_signals.h"
#include "common/devsim_process.h"
#include "link/serial_ports.h"
#include "routing/ui/crosspoint_grid_view.h"
#include "shell/connection_bar.h"
#include "shell/device_page.h"
#include "widgets/control_table_widget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

constexpr int ExtenderRefreshAllId = 2084;
// Above the program's 250 ms click guard, so every click counts.
constexpr int ClickPauseMs = 300;
// A user sees "Disconnected" and needs a moment before clicking Connect again; the simulator
// offers its new pseudo-terminal half a second after closing the old one.
constexpr int ReconnectDelayMs = 700;
constexpr int RefreshEveryTicks = 40;
constexpr int UserReconnectEveryTicks = 150;
constexpr int FrontPanelEveryTicks = 4;

void say(const QString &text)
{
    std::printf("soak-desktop: %s\n", qPrintable(text));
    std::fflush(stdout);
}

QMap<QString, int> threadsByName()
{
    QMap<QString, int> counts;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            ++counts[QString::fromLocal8Bit(comm.readAll()).trimmed()];
    }
    return counts;
}

QString threadNames()
{
    const QMap<QString, int> counts = threadsByName();
    QStringList parts;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        parts.append(QStringLiteral("%1 %2").arg(it.value()).arg(it.key()));
    return parts.join(QStringLiteral(", "));
}

// Qt's pool threads come and go with its own work and end after 30 s without any; the
// program's own threads are the others.
constexpr auto PooledThreadName = "Thread (pooled)";

int ownThreads()
{
    int count = 0;
    const QMap<QString, int> counts = threadsByName();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.key() != QLatin1String(PooledThreadName))
            count += it.value();
    }
    return count;
}

struct ProcessProbe
{
    long rssKb = -1;
    long threads = -1;
    int ownThreads = -1;
};

ProcessProbe probeSelf()
{
    ProcessProbe probe;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return probe;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 2)
            continue;
        if (words[0] == "VmRSS:")
            probe.rssKb = words[1].toLong();
        else if (words[0] == "Threads:")
            probe.threads = words[1].toLong();
    }
    probe.ownThreads = ownThreads();
    return probe;
}

class SoakUser
{
public:
    SoakUser(MainWindow &window, DevsimProcess &devsim, const QString &pty, quint32 seed)
        : m_window(window), m_devsim(devsim), m_pty(pty), m_random(seed)
    {
        // Boxes are read and closed also while a modal one runs its own event loop.
        m_boxTimer.setInterval(100);
        QObject::connect(&m_boxTimer, &QTimer::timeout, [this] { closeMessageBoxes(); });
        m_boxTimer.start();
    }

    bool waitConnected(int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!m_window.linkConnected() && !deadline.hasExpired())
            QTest::qWait(50);
        return m_window.linkConnected();
    }

    // One user step under the faults.
    void step()
    {
        ++m_ticks;
        if (!m_window.linkConnected()) {
            if (!m_downSince.isValid())
                m_downSince.start();
            if (m_downSince.elapsed() >= ReconnectDelayMs && QFileInfo::exists(m_pty)) {
                ++m_actions["Connect after a lost link"];
                clickConnect();
                m_downSince.start();
            }
        } else {
            m_downSince.invalidate();
            if (m_ticks % UserReconnectEveryTicks == 0) {
                // Disconnect; the next steps see "Disconnected" and connect again.
                ++m_actions["Connect to disconnect"];
                clickConnect();
            } else if (m_ticks % RefreshEveryTicks == 0) {
                ++m_actions["Refresh all"];
                clickRefreshAll();
            } else {
                ++m_actions["crosspoint"];
                clickCrosspoint(int(m_random.bounded(16)), int(m_random.bounded(16)));
            }
        }
        if (m_ticks % FrontPanelEveryTicks == 0) {
            ++m_actions["front-panel switch on the simulator"];
            console(QStringLiteral("route %1 %2")
                        .arg(m_random.bounded(16) + 1)
                        .arg(m_random.bounded(16) + 1));
        }
        QTest::qWait(ClickPauseMs);
        // What the simulator complains about is shown, and does not pile up here.
        const QByteArray complaints = m_devsim.process().readAllStandardError();
        if (!complaints.isEmpty())
            std::fprintf(stderr, "%s", complaints.constData());
    }

    // The user's reconnect once the device behaves again: disconnect if still connected, connect,
    // let the whole read end, then "Refresh all".
    bool reconnectAndRefresh()
    {
        if (m_window.linkConnected()) {
            clickConnect();
            QTest::qWait(ClickPauseMs);
        }
        const QDeadlineTimer deadline(20000);
        while (!m_window.linkConnected() && !deadline.hasExpired()) {
            if (QFileInfo::exists(m_pty))
                clickConnect();
            QTest::qWait(ReconnectDelayMs);
        }
        if (!m_window.linkConnected())
            return false;
        QTest::qWait(6000); // the whole device read after a connect
        clickRefreshAll();
        QTest::qWait(3000);
        closeMessageBoxes();
        return m_window.linkConnected();
    }

    void console(const QString &line) { m_devsim.process().write(line.toUtf8() + '\n'); }

    // The simulator's answer to a console command: the next line that starts with the word.
    QString consoleAnswer(const QString &command, const QString &word)
    {
        m_devsim.process().readAllStandardOutput(); // what came before
        console(command);
        const QDeadlineTimer deadline(5000);
        QByteArray output;
        while (!deadline.hasExpired()) {
            QTest::qWait(50);
            output += m_devsim.process().readAllStandardOutput();
            for (const QByteArray &line : output.split('\n')) {
                const QString text = QString::fromUtf8(line).trimmed();
                if (text.startsWith(word))
                    return text;
            }
        }
        return {};
    }

    // The input the grid shows lit in each output's row (1-based, 0 for none), as the
    // simulator's "routes" lists them.
    QString shownRoutes() const
    {
        CrosspointGridView *grid = m_window.findChild<CrosspointGridView *>("CrosspointGrid");
        if (!grid)
            return {};
        QStringList routes;
        for (int output = 0; output < grid->visibleOutputs(); ++output) {
            int lit = 0;
            for (int input = 0; input < grid->visibleInputs(); ++input) {
                if (grid->isCrosspointLit(output, input))
                    lit = input + 1;
            }
            routes.append(QString::number(lit));
        }
        return QStringLiteral("routes ") + routes.join(u' ');
    }

    QString actionFigures() const { return figures(m_actions); }
    QString boxFigures() const { return figures(m_boxes); }
    int boxCount() const
    {
        int total = 0;
        for (int count : m_boxes)
            total += count;
        return total;
    }

private:
    static QString figures(const QMap<QString, int> &counts)
    {
        QStringList parts;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            parts.append(QStringLiteral("%1 x \"%2\"").arg(it.value()).arg(it.key()));
        return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
    }

    DevicePage *mainPage() const { return m_window.mainPage(); }

    void clickConnect()
    {
        DevicePage *page = mainPage();
        ConnectionBar *bar = page ? page->connectionBar() : nullptr;
        if (!bar)
            return;
        // The user picks the simulator's port in the list when another one is selected.
        ControlComboBox *ports = bar->portList();
        if (ports->currentText() != m_pty) {
            bar->refreshPortList();
            const int index = ports->findText(m_pty);
            if (index >= 0)
                ports->setCurrentIndex(index);
        }
        QTest::mouseClick(bar->connectButton(), Qt::LeftButton);
    }

    void clickRefreshAll()
    {
        auto *button =
            m_window.findChild<QPushButton *>(QStringLiteral("id%1").arg(ExtenderRefreshAllId));
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
    }

    void clickCrosspoint(int output, int input)
    {
        CrosspointGridView *grid = m_window.findChild<CrosspointGridView *>("CrosspointGrid");
        if (grid)
            QTest::mouseClick(grid, Qt::LeftButton, {},
                              grid->crosspointRect(output, input).center());
    }

    void closeMessageBoxes()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible() || m_closing.contains(box))
                continue;
            m_closing.append(box);
            ++m_boxes[box->text().simplified()];
            // A question (a switch that breaks a wall) is answered as a user who meant it.
            QAbstractButton *answer = box->button(QMessageBox::Yes);
            if (!answer)
                answer = box->button(QMessageBox::Ok);
            if (!answer)
                answer = box->defaultButton();
            if (answer)
                answer->click();
            else
                box->close();
        }
        m_closing.removeAll(nullptr);
    }

    MainWindow &m_window;
    DevsimProcess &m_devsim;
    QString m_pty;
    QRandomGenerator m_random;
    QTimer m_boxTimer;
    QList<QPointer<QMessageBox>> m_closing;
    QElapsedTimer m_downSince;
    long long m_ticks = 0;
    QMap<QString, int> m_actions;
    QMap<QString, int> m_boxes;
};

int requestsIn(const QString &logPath)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    while (!log.atEnd()) {
        if (log.readLine().contains("\"dir\":\"rx\""))
            ++count;
    }
    return count;
}

} // namespace

int main(int argc, char *argv[])
{
    // As the program's own main() does it.
    QApplication qtApplication(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(QELVO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("com.ostrelkit.QelvoPcTool"));

    QCommandLineParser parser;
    parser.addOption({"pty", "The simulator's pseudo-terminal link.", "PATH"});
    parser.addOption({"log", "The simulator's traffic log, for the request count.", "PATH"});
    parser.addOption({"stop-file", "The faults end when this file appears.", "PATH"});
    parser.addOption({"settle-s", "Seconds before the first memory and thread probe.", "S", "45"});
    parser.addOption({"limit-s", "Seconds after which the faults end anyway.", "S", "3000"});
    parser.addOption({"seed", "Of the clicks.", "N", "3"});
    parser.addPositionalArgument("simulator", "The simulator's arguments, after --.");
    parser.process(qtApplication);
    const QString pty = parser.value("pty");
    const QString stopFile = parser.value("stop-file");
    if (pty.isEmpty() || stopFile.isEmpty()) {
        std::fprintf(stderr, "soak_desktop: --pty and --stop-file are needed\n");
        return 2;
    }
    const int settleS = parser.value("settle-s").toInt();
    const int limitS = parser.value("limit-s").toInt();

    DevsimProcess devsim;
    QStringList simulatorArgs = parser.positionalArguments();
    simulatorArgs << QStringLiteral("--console") << QStringLiteral("--pty") << pty;
    if (parser.isSet("log"))
        simulatorArgs << QStringLiteral("--log") << parser.value("log");
    if (!devsim.start(simulatorArgs)) {
        std::fprintf(stderr, "soak_desktop: %s\n", qPrintable(devsim.errorText()));
        return 1;
    }
    say(devsim.summary());

    ApplicationOptions options;
    options.commandLinePort = pty;
    QString error;
    if (!checkCommandLinePort(options.commandLinePort, &error)) {
        std::fprintf(stderr, "soak_desktop: %s\n", qPrintable(error));
        return 1;
    }
    bool terminated = false;
    handleTerminationSignals(
        [&terminated] {
            terminated = true;
            QApplication::closeAllWindows();
        },
        nullptr);

    int failures = 0;
    const auto fail = [&failures](const QString &text) {
        say(QStringLiteral("FAIL: ") + text);
        ++failures;
    };
    {
        Application application;
        application.start(options);
        MainWindow &window = application.window();
        SoakUser user(window, devsim, pty, parser.value("seed").toUInt());
        if (!user.waitConnected(10000))
            fail(QStringLiteral("the first connection did not come up"));

        QElapsedTimer clock;
        clock.start();
        ProcessProbe start;
        while (!QFileInfo::exists(stopFile) && !terminated) {
            if (clock.elapsed() > qint64(limitS) * 1000) {
                fail(QStringLiteral("no stop file after %1 s").arg(limitS));
                break;
            }
            // The baseline is taken on a connected link, after Qt's start-up threads ended.
            if (start.rssKb < 0 && clock.elapsed() >= qint64(settleS) * 1000 &&
                window.linkConnected()) {
                start = probeSelf();
                say(QStringLiteral("baseline after %1 s: %2 kB, %3 threads (%4)")
                        .arg(clock.elapsed() / 1000)
                        .arg(start.rssKb)
                        .arg(start.threads)
                        .arg(threadNames()));
            }
            user.step();
        }
        const qint64 faultsS = clock.elapsed() / 1000;
        const int faultRequests = requestsIn(parser.value("log"));

        if (user.consoleAnswer(QStringLiteral("faults off"), QStringLiteral("faults off"))
                .isEmpty())
            fail(QStringLiteral("the simulator did not end its faults"));
        QTest::qWait(1500); // late answers of the faults
        if (!user.reconnectAndRefresh())
            fail(QStringLiteral("no connection after the faults"));
        const QString deviceRoutes =
            user.consoleAnswer(QStringLiteral("routes"), QStringLiteral("routes"));
        const QString shown = user.shownRoutes();
        say(QStringLiteral("after the faults: simulator [%1], window [%2]")
                .arg(deviceRoutes, shown));
        if (deviceRoutes.isEmpty() || deviceRoutes != shown)
            fail(QStringLiteral("the window shows other routes than the simulator holds"));

        // Pool threads of the last reconnect end after their idle time.
        const QDeadlineTimer poolIdle(40000);
        while (probeSelf().threads > start.threads && !poolIdle.hasExpired())
            QTest::qWait(1000);
        const ProcessProbe end = probeSelf();
        say(QStringLiteral("%1 s under faults, %2 requests from the desktop program (%3 in all)")
                .arg(faultsS)
                .arg(faultRequests)
                .arg(requestsIn(parser.value("log"))));
        say(QStringLiteral("actions: %1").arg(user.actionFigures()));
        say(QStringLiteral("message boxes: %1 (%2)").arg(user.boxCount()).arg(user.boxFigures()));
        say(QStringLiteral("memory %1 kB -> %2 kB, threads %3 -> %4 (%5)")
                .arg(start.rssKb)
                .arg(end.rssKb)
                .arg(start.threads)
                .arg(end.threads)
                .arg(threadNames()));
        if (start.rssKb < 0)
            fail(QStringLiteral("the run ended before the baseline at %1 s").arg(settleS));
        else if (end.rssKb > start.rssKb * 3 / 2 + 8192)
            fail(QStringLiteral("memory grew"));
        if (start.ownThreads >= 0 && end.ownThreads != start.ownThreads)
            fail(QStringLiteral("the program's own threads changed: %1 -> %2")
                     .arg(start.ownThreads)
                     .arg(end.ownThreads));
        if (end.threads > start.threads)
            fail(QStringLiteral("threads grew"));

        // The user closes the window; the settings are saved as at every exit.
        window.close();
        QTest::qWait(200);
    }
    devsim.stop();
    if (!devsim.exitedCleanly())
        fail(QStringLiteral("the simulator did not end cleanly"));
    say(failures ? QStringLiteral("%1 check(s) failed").arg(failures) : QStringLiteral("passed"));
    return failures ? 1 : 0;
}
