// The device link's search link behind the session's send path.
#include "netmodule/search_sender.h"

#include "link/device_link.h"

bool LinkSearchSender::sendSearch(const QByteArray &datagram, const ReplyExpectation &expectation)
{
    m_failure.clear();
    return m_link.sendSearchThreadSafe(datagram, &expectation, expectation.timeoutMs, &m_failure);
}

void LinkSearchSender::clearSearchQueue()
{
    m_link.clearSearchQueueThreadSafe();
}
