// The locked FIFO behind every link's send queue.
#include "link/command_queue.h"

#include <QMutexLocker>

// Keeps messages in order of arrival behind one mutex that each method takes for itself, so a size
// read earlier may be outdated by the time of a pop().
void CommandQueue::push(QueuedMessage message)
{
    const QMutexLocker locker(&m_mutex);
    m_messages.push_back(std::move(message));
}

std::optional<QueuedMessage> CommandQueue::pop()
{
    const QMutexLocker locker(&m_mutex);
    if (m_messages.empty())
        return std::nullopt;
    QueuedMessage message = std::move(m_messages.front());
    m_messages.pop_front();
    return message;
}

void CommandQueue::clear()
{
    // Declared outside the locked block so that the messages are destroyed after the mutex is
    // released.
    std::deque<QueuedMessage> dropped;
    {
        const QMutexLocker locker(&m_mutex);
        dropped.swap(m_messages);
    }
}

int CommandQueue::size() const
{
    const QMutexLocker locker(&m_mutex);
    return static_cast<int>(m_messages.size());
}
