// The notifier of the first moments: settings and language files are read before the main window
// exists, so what they have to say is kept (and printed to standard error at once) until the
// window can show it.
#pragma once

#include "base/user_notifier.h"

#include <QList>
#include <QMutex>

class StartupNotifier final : public UserNotifier
{
public:
    void notify(Severity severity, const QString &caption, const QString &text) override;
    // No one can answer yet: every question is a no.
    bool ask(const QString &caption, const QString &text) override;

    // Hands every kept message to the window's notifier, in order, and forgets them.
    void replayTo(UserNotifier &notifier);

private:
    struct Message
    {
        Severity severity;
        QString caption;
        QString text;
    };
    QMutex m_lock;
    QList<Message> m_messages;
};
