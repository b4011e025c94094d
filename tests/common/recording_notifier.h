// A UserNotifier that records what the code under test would have shown.
#pragma once

#include "base/text_tables.h"
#include "base/user_notifier.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QStringList>

class RecordingNotifier final : public UserNotifier
{
public:
    struct Message
    {
        Severity severity;
        QString caption;
        QString text;
    };

    RecordingNotifier() { setUserNotifier(this); }
    ~RecordingNotifier() override { setUserNotifier(nullptr); }

    // Also records what a transport, a device link, a session or a page tells as its
    // messageRaised signal, the way the program's front ends show it.
    template <class Source> QMetaObject::Connection listenTo(Source &source)
    {
        return QObject::connect(
            &source, &Source::messageRaised, &source,
            [this](Severity severity, const QString &caption, const QString &text) {
                notify(severity, caption, text);
            },
            Qt::DirectConnection);
    }
    // The timeout warning of a bare link channel.
    template <class Channel> void listenToChannel(Channel &channel)
    {
        QObject::connect(
            &channel, &Channel::timeoutReported, &channel,
            [this, &channel] {
                notify(Severity::Warning, uiText("String_AppName"),
                       Channel::timeoutText(channel.kind()));
            },
            Qt::DirectConnection);
    }

    void notify(Severity severity, const QString &caption, const QString &text) override
    {
        QMutexLocker lock(&m_mutex);
        m_messages.append({severity, caption, text});
    }
    // Records a message a function handed back, as its front end shows it; none when empty.
    void show(const UserMessage &message)
    {
        if (!message.isEmpty())
            notify(message.severity, message.caption, message.text);
    }
    // Records the question and gives askAnswer.
    bool ask(const QString &, const QString &text) override
    {
        QMutexLocker lock(&m_mutex);
        m_questions.append(text);
        return askAnswer;
    }
    QStringList questions() const
    {
        QMutexLocker lock(&m_mutex);
        return m_questions;
    }

    QList<Message> messages() const
    {
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }
    int count() const { return int(messages().size()); }
    QString lastText() const
    {
        // One copy serves both the empty check and last(), so a message or clear() in between
        // cannot make them disagree.
        const auto all = messages();
        return all.isEmpty() ? QString() : all.last().text;
    }
    QStringList texts() const
    {
        QStringList list;
        for (const Message &message : messages())
            list.append(message.text);
        return list;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_messages.clear();
        m_questions.clear();
    }

    bool askAnswer = false;

private:
    // Mutable so that the const getters can lock it.
    mutable QMutex m_mutex;
    QList<Message> m_messages;
    QStringList m_questions;
};
