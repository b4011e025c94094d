// The upgrade questions and the start of the chosen upgrade file.
#include "extender/ui/upgrade_prompt.h"

#include "base/text_tables.h"
#include "extender/ui/user_dialogs.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace UpgradePrompt {

// Asks the user which board to upgrade and with which file, passes the answers to the hand-over,
// and provides the launcher that starts such a file. Choosing and starting are separate: run()
// returns once the hand-over has accepted or refused the request, and launch() works only from a
// path.
QString questionText()
{
    return uiText("NAMESPACE_MATRIX::Info_Confirm_Upgrade_TX_board") +
           QStringLiteral("\n\nYes(TX board), No(RX board), Cancel(Exit upgrade)\n");
}

bool run(QWidget *owner, const QString &pageTitle, UpgradeHandover &handover)
{
    UserDialogs &dialogs = UserDialogs::instance();
    const UserDialogs::Answer answer = dialogs.askYesNoCancel(owner, pageTitle, questionText());
    if (answer == UserDialogs::Answer::Cancel)
        return false;
    // Only a file the user picked here is ever started.
    const QString path =
        dialogs.openFileName(owner, UpgradeFiles::dialogTitle(), UpgradeFiles::dialogFilter());
    if (path.isEmpty())
        return false;
    // Cancel has already returned, so any answer other than Yes means the RX board here.
    return handover.request(answer == UserDialogs::Answer::Yes ? ExtenderLines::Unit::Tx
                                                               : ExtenderLines::Unit::Rx,
                            path);
}

} // namespace UpgradePrompt

bool DesktopUpgradeLauncher::launch(const QString &path, QString *errorText)
{
    const QFileInfo info(path);
    if (UpgradeFiles::runsWithShellOpen(path)) {
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())))
            return true;
        *errorText = QStringLiteral("The upgrade file \"%1\" could not be opened.").arg(path);
        return false;
    }
    // The script runs in its own folder, so its path must be absolute: a relative "fw/up.sh" would
    // be looked up as "fw/fw/up.sh". Success means only that /bin/sh started, not that the script
    // succeeded.
    if (QProcess::startDetached(QStringLiteral("/bin/sh"), {info.absoluteFilePath()},
                                info.absolutePath()))
        return true;
    *errorText =
        QStringLiteral("The upgrade script \"%1\" could not be started with /bin/sh.").arg(path);
    return false;
}
