// Test doubles for the dispatch and the command builders: a sender that records what would be
// queued and a timer driver in virtual time (boxes: common/recording_notifier.h).
#pragma once

#include "common/recording_notifier.h"
#include "common/recording_sender.h"
#include "device/connect_flow.h"
#include "device/device_messages.h"
#include "link/reply_expectation.h"
#include "link/request_sender.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class VirtualTimers final : public TimerDriver
{
public:
    void start(int id) override
    {
        running.removeAll(id);
        running.append(id);
        started.append(id);
    }
    void stop(int id) override { running.removeAll(id); }
    bool isRunning(int id) const { return running.contains(id); }

    QList<int> running;
    QList<int> started;
};

// Hands what the connect flow and the dispatch tell on to a recording notifier, as the session's
// front end shows it.
class NotifierMessages final : public DeviceMessages
{
public:
    explicit NotifierMessages(UserNotifier &notifier) : m_notifier(notifier) {}
    void show(Severity severity, const QString &caption, const QString &text) override
    {
        m_notifier.notify(severity, caption, text);
    }

private:
    UserNotifier &m_notifier;
};

inline QByteArray hexBytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}
