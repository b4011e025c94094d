// The upgrade hand-over's file checks, its three-second window and the start of the file.
#include "extender/upgrade_handover.h"

#include "base/text_tables.h"
#include "device/connect_flow.h"
#include "link/link_control.h"

#include <QFileInfo>
#include <QMutexLocker>

namespace UpgradeFiles {

namespace {

// The suffix is what follows the last dot, compared without regard to case: "setup.v2.BAT" yields
// "BAT" and matches "bat".
bool hasSuffix(const QString &path, const char *suffix)
{
    return QFileInfo(path).suffix().compare(QLatin1String(suffix), Qt::CaseInsensitive) == 0;
}

} // namespace

QString dialogTitle()
{
    return QStringLiteral("Select bat file to open");
}

QString dialogFilter()
{
#ifdef Q_OS_WIN
    return QStringLiteral("bat files(*.bat)");
#else
    return QStringLiteral("shell scripts(*.sh);;bat files(*.bat)");
#endif
}

// The first check that fails decides the message. It runs when the file is chosen and again just
// before the start.
QString problem(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return QStringLiteral("The upgrade file \"%1\" does not exist.").arg(path);
    // A folder named "x.bat" exists and would pass the suffix test, so it has to be refused here.
    if (!info.isFile())
        return QStringLiteral("\"%1\" is not a regular file; choose the upgrade file itself.")
            .arg(path);
#ifdef Q_OS_WIN
    if (!hasSuffix(path, "bat"))
        return QStringLiteral("\"%1\" is not a batch file (*.bat).").arg(path);
#else
    // Tested before the general suffix check so that a batch file gets the message that explains
    // what to choose instead.
    if (hasSuffix(path, "bat"))
        return QStringLiteral("\"%1\" is a Windows batch file, which cannot run on this system. "
                              "Choose a shell script (*.sh) that does the upgrade.")
            .arg(path);
    if (!hasSuffix(path, "sh"))
        return QStringLiteral("\"%1\" is not a shell script (*.sh).").arg(path);
#endif
    return {};
}

bool runsWithShellOpen(const QString &path)
{
    return hasSuffix(path, "bat");
}

} // namespace UpgradeFiles

UpgradeHandover::UpgradeHandover(RequestSender &sender, TimerDriver &timers,
                                 UpgradeLauncher &launcher, LinkControl *link, QObject *parent)
    : QObject(parent), m_sender(sender), m_timers(timers), m_launcher(launcher), m_link(link)
{
}

bool UpgradeHandover::request(ExtenderLines::Unit unit, const QString &path)
{
    const QString problem = UpgradeFiles::problem(path);
    if (!problem.isEmpty()) {
        emit messageRaised(Severity::Warning, uiText("String_AppName"), problem);
        return false;
    }
    // When the line is not queued, the pending file and the answer window stay as they were.
    if (!ExtenderLines::startUpgrade(m_sender, unit))
        return false;
    {
        const QMutexLocker lock(&m_lock);
        m_pendingFile = path;
    }
    m_timers.start(AnswerWindowTimer);
    return true;
}

QString UpgradeHandover::pendingFile() const
{
    const QMutexLocker lock(&m_lock);
    return m_pendingFile;
}

// Reading and emptying under one lock hands each path out once: whichever comes first,
// acknowledgement or end of the window, gets it, and the other finds it empty.
QString UpgradeHandover::takePending()
{
    const QMutexLocker lock(&m_lock);
    QString path;
    path.swap(m_pendingFile);
    return path;
}

void UpgradeHandover::upgradeReady()
{
    // An acknowledgement after the window, or without a request, starts nothing.
    const QString path = takePending();
    if (path.isEmpty())
        return;
    m_timers.stop(AnswerWindowTimer);
    // DeviceLink also latches the port as failed here, so automatic sends do not reopen it while
    // the upgrade program needs it.
    if (m_link)
        m_link->releaseSerialPort();
    // Set before the timer starts, since onTimer ignores a port release without a file. An
    // acknowledgement after 2 s thus leads to a start at about 2.1 s.
    m_launchFile = path;
    m_timers.start(PortReleaseTimer);
}

void UpgradeHandover::onTimer(int id)
{
    if (id == AnswerWindowTimer) {
        takePending();
        return;
    }
    if (id != PortReleaseTimer || m_launchFile.isEmpty())
        return;
    QString path;
    // Emptying the member first means a repeated timeout starts nothing.
    path.swap(m_launchFile);
    // The file was checked when it was chosen; it may have gone since.
    QString error = UpgradeFiles::problem(path);
    // The launcher runs only if the recheck found nothing; either one leaves its reason in error.
    if (error.isEmpty() && m_launcher.launch(path, &error)) {
        emit launched(path);
        return;
    }
    emit messageRaised(Severity::Error, uiText("String_AppName"), error);
}
