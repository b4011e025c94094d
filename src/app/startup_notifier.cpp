/*
 * Prints each early message and queues it under a mutex until replayTo() passes the queue on, and
 * answers questions with no.
 */
#include "app/startup_notifier.h"

#include <QMutexLocker>
#include <cstdio>

void StartupNotifier::notify(Severity severity, const QString &caption, const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    QMutexLocker locker(&m_lock);
    m_messages.append({severity, caption, text});
}

bool StartupNotifier::ask(const QString &caption, const QString &text)
{
    std::fprintf(stderr, "%s: %s (answered no)\n", qPrintable(caption), qPrintable(text));
    return false;
}

void StartupNotifier::replayTo(UserNotifier &notifier)
{
    QList<Message> messages;
    {
        // The lock covers only the swap, so a message that arrives during the replay can be queued
        // without waiting.
        QMutexLocker locker(&m_lock);
        messages.swap(m_messages);
    }
    for (const Message &message : messages)
        notifier.notify(message.severity, message.caption, message.text);
}
