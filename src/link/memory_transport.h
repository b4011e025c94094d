// An in-memory transport for tests: it records what the link writes and lets the test deliver
// received bytes or take the transport down, from any thread.
#pragma once

#include "link/transport.h"

#include <QList>
#include <QMutex>
#include <cstdint>
#include <memory>

// What a memory transport saw; shared, so a test can still read it after the link deleted the
// transport.
struct MemoryTransportRecord
{
    mutable QMutex mutex;
    QList<QByteArray> writes;
    QList<int64_t> writeTimesMs; // steady clock, milliseconds
    int openCount = 0;
    int closeCount = 0;

    QList<QByteArray> writesThreadSafe() const;
    int writeCountThreadSafe() const;
    QList<int64_t> writeTimesThreadSafe() const;
    int closeCountThreadSafe() const;
};

class MemoryTransport : public Transport
{
    Q_OBJECT
public:
    explicit MemoryTransport(std::shared_ptr<MemoryTransportRecord> record = {},
                             QObject *parent = nullptr);

    // The next open fails with this message (an empty text still fails, without a message).
    void failOpen(const QString &text);

    bool open(QString *errorText) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool write(const QByteArray &bytes) override;

    // Delivers bytes as if the device had sent them; bytesReceived is emitted on the
    // transport's own thread.
    void injectThreadSafe(const QByteArray &bytes);
    // Takes the transport down as an unplugged device would; lost is emitted on its thread.
    void loseThreadSafe(const QString &text);

    const std::shared_ptr<MemoryTransportRecord> &record() const { return m_record; }
    static int64_t steadyMs();

private:
    std::shared_ptr<MemoryTransportRecord> m_record;
    bool m_open = false;
    bool m_failOpen = false;
    QString m_openError;
};
