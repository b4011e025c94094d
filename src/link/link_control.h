#pragma once

// The device link as the dispatch and the connect flow need it.
class LinkControl
{
public:
    virtual ~LinkControl() = default;
    // Drop what is queued on the active transport (serial on UART with the port open, network
    // on NET while connected).
    virtual void clearActiveSendQueue() {}
    // Drop what is queued on every transport that is open (serial port open, network
    // connected), whichever is the active one.
    virtual void clearOpenSendQueues() {}
    // Publish the active transport's connection state again (a rebuilt main page shows it).
    virtual void republishLinkState() {}
    virtual bool activeTransportConnected() const { return false; }
};
