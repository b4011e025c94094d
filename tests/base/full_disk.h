// A disk that runs full after a given number of bytes, or whose sync fails, for the atomic save.
#pragma once

#include "base/atomic_file.h"

#include <QFile>
#include <limits>

class FullDisk final : public FileWriteSystem
{
public:
    // room: bytes the disk still takes; failSync: the sync reports that the space ran out.
    // splitWrites: the system hands over at most this many bytes per call, as it may.
    explicit FullDisk(qint64 room, bool failSync = false,
                      qint64 splitWrites = std::numeric_limits<qint64>::max())
        : m_room(room), m_failSync(failSync), m_split(splitWrites)
    {
        setFileWriteSystem(this);
    }
    ~FullDisk() override { setFileWriteSystem(nullptr); }

    qint64 write(QFile &file, const char *data, qint64 size) override
    {
        const qint64 allowed = qMin(qMin(size, m_room), m_split);
        if (allowed <= 0)
            return -1; // ENOSPC
        m_room -= allowed;
        return FileWriteSystem::write(file, data, allowed);
    }
    bool sync(QFile &file) override { return !m_failSync && FileWriteSystem::sync(file); }

private:
    qint64 m_room;
    bool m_failSync;
    qint64 m_split;
};
