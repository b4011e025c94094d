// The EDID transfer of the extender page: the TX unit's EDID in sixteen parts with its progress
// display and the end-to-end check of a read.
#pragma once

#include "base/user_notifier.h"
#include "device/dispatch_targets.h"
#include "edid/edid_busy_flags.h"

#include <QObject>
#include <QString>
#include <cstdint>

class ExtenderState;
class LinkControl;
class RequestSender;
class TimerDriver;

// Lives on the UI thread, where the response dispatch runs. The EDID text itself is the
// extender state's EdidText field.
class EdidTransfer final : public QObject, public EdidTarget
{
    Q_OBJECT
public:
    // Each timer's id is its period in milliseconds.
    enum TimerId : int {
        // The pause before "write EDID done!".
        WriteDoneTimer = 500,
        // No part answer for this long, longer than one part's tries with a line queued ahead
        // of it: the transfer has stalled.
        StallTimer = 6000,
    };
    static constexpr uint16_t AllParts = 0xFFFF;
    // While the link still has requests queued, a stall is checked again this many times.
    static constexpr int MaxStallRechecks = 10;

    // link may be null: a stall is then declared at the first check.
    EdidTransfer(ExtenderState &state, RequestSender &sender, TimerDriver &timers,
                 LinkControl *link = nullptr, QObject *parent = nullptr);

    // "Send EDID Data": parses the EDID text and queues the sixteen SET part lines.
    bool startWrite();
    // "Read EDID data": queues the sixteen GET part lines.
    bool startRead();
    bool readBusy() const { return m_flags.reading; }
    bool writeBusy() const { return m_flags.writing; }
    uint16_t receivedMask() const { return m_receivedMask; }
    uint8_t byteSum() const { return m_byteSum; }

    // The progress in percent, or -1 while the display is reset (bar at 0, label and bar
    // hidden).
    int progress() const { return m_progress; }
    bool progressVisible() const { return m_progress >= 0; }
    // "Progress: 50%".
    QString progressText() const;
    void resetProgress();

    // EdidTarget: part answers (0xB8) and the device's error answer for the transfer.
    void edidPart(int port, bool readAnswer, int offset, QByteArrayView data) override;
    void clearBusyFlags() override;
    void edidReadFailed(int port) override;
    void edidWriteFailed(int port) override;

    // A timer of the driver expired.
    void onTimer(int id);

signals:
    // What the transfer tells the user; the front end shows it.
    void messageRaised(Severity severity, const QString &caption, const QString &text);
    void progressChanged();
    // The transfer is over: every part arrived and checked out (after "read EDID done!" or
    // "write EDID done!"), or it failed, was refused by the device or stalled.
    void finished(bool succeeded);

private:
    void tell(const UserMessage &message);
    void showProgress(int percent);
    void endTransfer();
    void watchForStall();

    ExtenderState &m_state;
    RequestSender &m_sender;
    TimerDriver &m_timers;
    LinkControl *m_link;
    EdidBusyFlags m_flags;
    uint16_t m_receivedMask = 0;
    uint8_t m_byteSum = 0;
    int m_progress = -1;
    int m_stallRechecks = 0;
};
