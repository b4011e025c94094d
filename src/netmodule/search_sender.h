// The send path of the search link as the network module session needs it, so the session can
// be tested with a recorder and run on the device link.
#pragma once

#include "link/reply_expectation.h"

#include <QByteArray>
#include <QString>

class DeviceLink;

class SearchSender
{
public:
    virtual ~SearchSender() = default;
    // Queues a datagram on the search link, starting it with the first request. False when the
    // link could not be started (the link has told the user why).
    virtual bool sendSearch(const QByteArray &datagram, const ReplyExpectation &expectation) = 0;
    // Drops what is queued, and the wait for the current answer with it.
    virtual void clearSearchQueue() = 0;
    // Why the last send could not start the link, as the user was told it.
    virtual QString failureText() const { return {}; }
};

// The search link of the device link.
class LinkSearchSender final : public SearchSender
{
public:
    explicit LinkSearchSender(DeviceLink &link) : m_link(link) {}
    bool sendSearch(const QByteArray &datagram, const ReplyExpectation &expectation) override;
    void clearSearchQueue() override;
    QString failureText() const override { return m_failure; }

private:
    DeviceLink &m_link;
    QString m_failure;
};
