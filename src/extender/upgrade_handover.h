// The firmware upgrade hand-over: the chosen unit is told to enter its upgrade mode and, when it
// acknowledges within three seconds, the serial port is released and the upgrade file the user
// chose is started; that program then owns the port and does the flashing.
#pragma once

#include "base/user_notifier.h"
#include "device/dispatch_targets.h"
#include "link/extender_lines.h"

#include <QMutex>
#include <QObject>
#include <QString>

class LinkControl;
class RequestSender;
class TimerDriver;

// Starts an upgrade file; the UI provides the one that opens it with the system.
class UpgradeLauncher
{
public:
    virtual ~UpgradeLauncher() = default;
    // True when the file was started; otherwise false with the reason in *errorText.
    virtual bool launch(const QString &path, QString *errorText) = 0;
};

namespace UpgradeFiles {

// The dialog's title and filter: batch files on Windows; shell scripts besides them elsewhere.
QString dialogTitle();
QString dialogFilter();
// Empty when the file can be started on this system, else the message that says why not: it
// is not an existing regular file, or it is a batch file where batch files do not run.
QString problem(const QString &path);
// How a file that passed problem() is started: with the shell (batch files) or with /bin/sh.
bool runsWithShellOpen(const QString &path);

} // namespace UpgradeFiles

class UpgradeHandover final : public QObject, public UpgradeTarget
{
    Q_OBJECT
public:
    // Each timer's id is its period in milliseconds.
    enum TimerId : int {
        PortReleaseTimer = 100,   // between closing the port and starting the file
        AnswerWindowTimer = 3000, // how long an acknowledgement is waited for
    };

    // link may be null (then no port is closed).
    UpgradeHandover(RequestSender &sender, TimerDriver &timers, UpgradeLauncher &launcher,
                    LinkControl *link, QObject *parent = nullptr);

    // The user chose the unit and the file: checks the file, sends the unit's HDBST-UPGRADE
    // line and waits three seconds for its acknowledgement. False, with a message where there
    // is something to say, when the file is unusable or the line could not be queued.
    bool request(ExtenderLines::Unit unit, const QString &path);
    // The file waiting for an acknowledgement; empty when none is.
    QString pendingFile() const;

    // UpgradeTarget: 0xAE, a unit acknowledged HDBST-UPGRADE.
    void upgradeReady() override;
    void onTimer(int id);

signals:
    // What the transfer tells the user; the front end shows it.
    void messageRaised(Severity severity, const QString &caption, const QString &text);
    // The file was started.
    void launched(const QString &path);

private:
    QString takePending();

    RequestSender &m_sender;
    TimerDriver &m_timers;
    UpgradeLauncher &m_launcher;
    LinkControl *m_link;
    // The dispatch takes the pending file while the page may set it; held only for the copy.
    mutable QMutex m_lock;
    QString m_pendingFile;
    QString m_launchFile;
};
