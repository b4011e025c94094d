// The one driver interface every link talks through: serial port, sockets or an in-memory pipe.
// A transport lives on its link's thread and is only used from there.
#pragma once

#include "base/user_notifier.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class Transport : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~Transport() override = default;

    // Brings the transport up. On failure returns false and puts the user's message into
    // *errorText (empty when the failure needs no message).
    virtual bool open(QString *errorText) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Writes the bytes; returns false when they could not be handed to the device.
    virtual bool write(const QByteArray &bytes) = 0;
    // Whether written bytes reach a device now. A TCP transport is open before its peer is
    // connected; until then its writer holds.
    virtual bool isPeerReady() const { return isOpen(); }

signals:
    // The peer came or went while the transport stays open (a module connecting to the PC as
    // server, leaving, or the PC's own connection coming up).
    void peerReadyChanged(bool ready);
    void bytesReceived(const QByteArray &bytes);
    // The transport went down on its own (device unplugged, peer closed); text may be empty.
    void lost(const QString &text);
    // Something for the user (why the link went down); told on the link thread, shown by the
    // front end.
    void messageRaised(Severity severity, const QString &caption, const QString &text);
};
