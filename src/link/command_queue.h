// The send queue of one link: a FIFO of queued messages that any thread may push to and the
// link's writer pops from.
#pragma once

#include "link/reply_expectation.h"

#include <QMutex>
#include <deque>
#include <optional>

class CommandQueue
{
public:
    void push(QueuedMessage message);
    std::optional<QueuedMessage> pop();
    void clear();
    int size() const;
    bool isEmpty() const { return size() == 0; }

private:
    mutable QMutex m_mutex;
    std::deque<QueuedMessage> m_messages;
};
