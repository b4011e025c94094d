// A RequestSender for page tests: keeps every frame instead of sending it.
#pragma once

#include "link/request_sender.h"

#include <QByteArrayList>

struct RecordingSender final : RequestSender
{
    QByteArrayList frames;
    bool sendThreadSafe(const QByteArray &bytes, const ReplyExpectation *, int, int) override
    {
        frames.append(bytes);
        return true;
    }
};
