// Stand-ins the fuzz targets share: a notifier that shows nothing and answers every question
// the same way, and a send routine that accepts every request and keeps nothing.
#pragma once

#include "base/user_notifier.h"
#include "link/request_sender.h"

class SilentNotifier final : public UserNotifier
{
public:
    explicit SilentNotifier(bool answer = false) : m_answer(answer) {}
    void notify(Severity, const QString &, const QString &) override {}
    bool ask(const QString &, const QString &) override { return m_answer; }

private:
    bool m_answer;
};

class DiscardingSender : public RequestSender
{
public:
    bool sendThreadSafe(const QByteArray &, const ReplyExpectation *, int, int) override
    {
        return true;
    }
};
