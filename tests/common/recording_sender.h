// A RequestSender for tests: records every request with its expectation, timeout and read kind
// instead of sending it, and can refuse sends after a given number.
#pragma once

#include "link/request_sender.h"

#include <QByteArray>
#include <QList>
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

    // The bytes of every accepted send, in order.
    QList<QByteArray> frames() const
    {
        QList<QByteArray> result;
        for (const SentMessage &message : sent)
            result.append(message.bytes);
        return result;
    }
    QList<int> readKinds() const
    {
        QList<int> result;
        for (const SentMessage &message : sent)
            result.append(message.readKind);
        return result;
    }

    QList<SentMessage> sent;
    int acceptedSends = -1; // -1: every send succeeds; n: only the first n succeed
};
