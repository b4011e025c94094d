// The user notifier of the command line.
#include "ctl/ctl_notifier.h"

#include "ctl/output.h"

// Installs itself as the program's notifier for as long as it lives and routes messages to the
// handler or to standard error.
CtlNotifier::CtlNotifier()
{
    setUserNotifier(this);
}

CtlNotifier::~CtlNotifier()
{
    setUserNotifier(nullptr);
}

void CtlNotifier::setHandler(Handler handler)
{
    const QMutexLocker lock(&m_mutex);
    m_handler = std::move(handler);
}

void CtlNotifier::notify(Severity severity, const QString &, const QString &text)
{
    // The lock is held while the handler runs, so a handler must not call setHandler or notify
    // itself.
    const QMutexLocker lock(&m_mutex);
    if (m_handler)
        m_handler(severity, text);
    else
        Output::note(text);
}

bool CtlNotifier::ask(const QString &, const QString &text)
{
    Output::note(text);
    return false;
}
