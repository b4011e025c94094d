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
    // Whether the network transport is the active one, connected or not.
    virtual bool networkTransportActive() const { return false; }
    // How many requests wait in the active transport's queue (0 while it is not connected).
    virtual int activeQueuedCount() const { return 0; }
    // Closes the serial port and leaves it closed until the user connects again, so a program
    // that takes the port over (a firmware upgrade) is not disturbed by automatic requests.
    virtual void releaseSerialPort() {}
};
