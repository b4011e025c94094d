// The send routine as the rest of the program sees it: every request, binary frame or extender
// line, leaves through one implementation of this interface.
#pragma once

#include "link/reply_expectation.h"

#include <QByteArray>

class RequestSender
{
public:
    virtual ~RequestSender() = default;

    // Queues the bytes on the link of the active transport, opening it on demand. Returns false,
    // and queues nothing, when the transport cannot be brought up. readKind names the page
    // action a line serves (0 for none); it only matters when the call had to open the serial
    // port. Thread-safe: the UI thread, answer handlers and the switching loop all call it.
    virtual bool sendThreadSafe(const QByteArray &bytes, const ReplyExpectation *expectation,
                                int timeoutMs, int readKind = 0) = 0;
};
