// The device link's search link behind the session's send path.
#include "netmodule/search_sender.h"

#include "link/device_link.h"

bool LinkSearchSender::sendSearch(const QByteArray &datagram, const ReplyExpectation &expectation)
{
    return m_link.sendSearchThreadSafe(datagram, &expectation, expectation.timeoutMs);
}

void LinkSearchSender::clearSearchQueue()
{
    m_link.clearSearchQueueThreadSafe();
}
