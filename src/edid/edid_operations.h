// The EDID of the extender's TX unit read into a buffer and a buffer written to it, as operations
// every front end shares: the sixteen part lines go out as the extender page sends them, and the
// operation ends once, when the last part has been judged, the device refused the transfer, or
// the parts stopped coming.
#pragma once

#include "device/device_operation.h"
#include "edid/edid_buffer.h"

#include <QTimer>
#include <cstdint>

class EdidTransferOperation : public DeviceOperation
{
    Q_OBJECT
public:
    static constexpr uint16_t AllParts = 0xFFFF;
    // No part answer for this long (one part's tries and a little): the parts stopped coming.
    static constexpr int StallMs = 5000;
    // While requests ahead of the parts are still queued, a stall is checked again this often.
    static constexpr int MaxStallRechecks = 10;

    // The parts that have arrived (read answers or write echoes), one bit per part.
    uint16_t receivedMask() const { return m_receivedMask; }
    int partsReceived() const;

signals:
    // A part arrived; parts is the number arrived so far.
    void progressed(int parts);

protected:
    EdidTransferOperation(DeviceSession &session, bool read, QObject *parent);

    // Queues the sixteen lines; false when the link cannot take them.
    virtual bool queueParts() = 0;
    // A part of this transfer's direction arrived (offset 0, 16, ... 240); false when it does
    // not count.
    virtual bool partArrived(int offset, const uint8_t *bytes) = 0;
    // Every part has been seen or the last one came: the verdict.
    virtual OperationResult verdict() const = 0;

private:
    void begin() final;
    void frameDispatched(const QByteArray &frame) final;
    QString refusalMessage(const DeviceRefusal &refusal) const final;
    void onStall();

    bool m_read;
    QTimer m_stall;
    int m_stallRechecks = 0;
    uint16_t m_receivedMask = 0;
};

// Reads the TX unit's EDID. Done when all sixteen parts arrived and the 256 bytes sum to 0 (a
// valid two-block EDID); Refused with "read EDID fail!" when a part is missing or the sum is
// off, or with the device's EDID error; TimedOut when the parts stop coming.
class EdidReadOperation final : public EdidTransferOperation
{
    Q_OBJECT
public:
    explicit EdidReadOperation(DeviceSession &session, QObject *parent = nullptr);

    // The bytes that arrived; parts that did not are 0.
    const EdidBuffer &edid() const { return m_edid; }
    uint8_t byteSum() const;

private:
    bool queueParts() override;
    bool partArrived(int offset, const uint8_t *bytes) override;
    OperationResult verdict() const override;

    EdidBuffer m_edid{};
};

// Writes a buffer to the TX unit's EDID. Done when the unit has echoed every part with the same
// bytes; Refused with "write EDID failed!" when an echo is missing at the last part, or with the
// device's EDID error; TimedOut when the echoes stop coming.
class EdidWriteOperation final : public EdidTransferOperation
{
    Q_OBJECT
public:
    EdidWriteOperation(DeviceSession &session, const EdidBuffer &edid, QObject *parent = nullptr);

private:
    bool queueParts() override;
    // An echo counts only when it carries the bytes written.
    bool partArrived(int offset, const uint8_t *bytes) override;
    OperationResult verdict() const override;

    EdidBuffer m_edid;
};
