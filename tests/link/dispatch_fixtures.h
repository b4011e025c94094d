// Test doubles for the dispatch and the command builders: a sender that records what would be
// queued and a timer driver in virtual time (boxes: common/recording_notifier.h).
#pragma once

#include "common/recording_notifier.h"
#include "link/connect_flow.h"
#include "link/reply_expectation.h"
#include "link/request_sender.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

struct SentMessage
{
    QByteArray bytes;
    std::optional<ReplyExpectation> expectation;
    int timeoutMs = 0;
    int readKind = 0;
};

class RecordingSender final : public RequestSender
{
public:
    bool sendThreadSafe(const QByteArray &bytes, const ReplyExpectation *expectation, int timeoutMs,
                        int readKind) override
    {
        if (acceptedSends >= 0 && int(sent.size()) >= acceptedSends)
            return false;
        SentMessage message{bytes, std::nullopt, timeoutMs, readKind};
        if (expectation)
            message.expectation = *expectation;
        sent.append(message);
        return true;
    }

    QList<QByteArray> frames() const
    {
        QList<QByteArray> result;
        for (const SentMessage &message : sent)
            result.append(message.bytes);
        return result;
    }

    QList<SentMessage> sent;
    int acceptedSends = -1; // -1: every send succeeds; n: only the first n succeed
};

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

inline QByteArray hexBytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}
