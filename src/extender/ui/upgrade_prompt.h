// The firmware upgrade questions of the signal settings page's upgrade button: which board,
// which file; then the hand-over takes over. Also the launcher that starts the chosen file.
#pragma once

#include "extender/upgrade_handover.h"

class QWidget;

namespace UpgradePrompt {

// Asks TX (Yes), RX (No) or exit (Cancel), captioned with the page title, then lets the user
// choose the upgrade file, and hands both to the hand-over. True when the request went out.
bool run(QWidget *owner, const QString &pageTitle, UpgradeHandover &handover);
// The question as the box shows it.
QString questionText();

} // namespace UpgradePrompt

// Starts the file the user chose: a batch file with the shell's "open" (Windows), a shell
// script with /bin/sh as a detached process in the script's folder (elsewhere).
class DesktopUpgradeLauncher final : public UpgradeLauncher
{
public:
    bool launch(const QString &path, QString *errorText) override;
};
