// The recording in-memory transport used by the link tests.
#include "link/memory_transport.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <chrono>

// The copy is built before the lock is released, so the caller gets a snapshot that later writes
// cannot change.
QList<QByteArray> MemoryTransportRecord::writesThreadSafe() const
{
    const QMutexLocker locker(&mutex);
    return writes;
}

int MemoryTransportRecord::writeCountThreadSafe() const
{
    const QMutexLocker locker(&mutex);
    return static_cast<int>(writes.size());
}

QList<int64_t> MemoryTransportRecord::writeTimesThreadSafe() const
{
    const QMutexLocker locker(&mutex);
    return writeTimesMs;
}

int MemoryTransportRecord::closeCountThreadSafe() const
{
    const QMutexLocker locker(&mutex);
    return closeCount;
}

// A null record is replaced by a new one, so the other methods can use m_record without checking
// it.
MemoryTransport::MemoryTransport(std::shared_ptr<MemoryTransportRecord> record, QObject *parent)
    : Transport(parent),
      m_record(record ? std::move(record) : std::make_shared<MemoryTransportRecord>())
{
}

void MemoryTransport::failOpen(const QString &text)
{
    m_failOpen = true;
    m_openError = text;
}

bool MemoryTransport::open(QString *errorText)
{
    if (m_failOpen) {
        // Cleared before returning, so one failOpen spoils one open; the failed attempt is not
        // added to openCount.
        m_failOpen = false;
        if (errorText)
            *errorText = m_openError;
        return false;
    }
    m_open = true;
    const QMutexLocker locker(&m_record->mutex);
    ++m_record->openCount;
    return true;
}

void MemoryTransport::close()
{
    // Only a change from open to closed is counted, so a repeated close leaves closeCount alone.
    if (!m_open)
        return;
    m_open = false;
    const QMutexLocker locker(&m_record->mutex);
    ++m_record->closeCount;
}

bool MemoryTransport::write(const QByteArray &bytes)
{
    if (!m_open)
        return false;
    // Both appends happen under one lock, so equal indexes in writes and writeTimesMs belong to
    // the same write.
    const QMutexLocker locker(&m_record->mutex);
    m_record->writes.append(bytes);
    m_record->writeTimesMs.append(steadyMs());
    return true;
}

void MemoryTransport::injectThreadSafe(const QByteArray &bytes)
{
    QMetaObject::invokeMethod(
        this,
        [this, bytes] {
            // Tested at delivery and not when the bytes were injected, so bytes still queued when
            // the transport closes are dropped.
            if (m_open)
                emit bytesReceived(bytes);
        },
        Qt::QueuedConnection);
}

void MemoryTransport::loseThreadSafe(const QString &text)
{
    QMetaObject::invokeMethod(
        this,
        [this, text] {
            if (!m_open)
                return;
            // Closing comes first, so a directly connected slot of lost already sees isOpen()
            // false and the raised closeCount.
            close();
            emit lost(text);
        },
        Qt::QueuedConnection);
}

int64_t MemoryTransport::steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
