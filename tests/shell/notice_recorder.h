// A UserNotifier for tests: records every message instead of showing it.
#pragma once

#include "shell/user_notifier.h"

#include <QList>
#include <QString>

// Registers itself as the user notifier on construction and keeps messages in arrival order for
// later comparison.
struct NoticeRecorder final : UserNotifier
{
    struct Notice
    {
        Severity severity;
        QString caption;
        QString text;
    };
    QList<Notice> notices;

    NoticeRecorder() { setUserNotifier(this); }
    // Clears the notifier instead of restoring an earlier one, so two recorders must not overlap.
    ~NoticeRecorder() override { setUserNotifier(nullptr); }
    void notify(Severity severity, const QString &caption, const QString &text) override
    {
        notices.append({severity, caption, text});
    }
    // Questions are answered no and leave no record.
    bool ask(const QString &, const QString &) override { return false; }
    QStringList texts() const
    {
        QStringList list;
        for (const Notice &notice : notices)
            list.append(notice.text);
        return list;
    }
};
