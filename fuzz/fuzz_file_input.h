// Puts a fuzz input into a file of its own, for the readers that only take a path.
#pragma once

#include "base/atomic_file.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

inline QString writeFuzzFile(QByteArrayView data, const char *suffix)
{
    // One name per process, so that parallel runs never read each other's input.
    static const QString path = QDir::tempPath() + QStringLiteral("/qelvo_fuzz_%1%2")
                                                       .arg(QCoreApplication::applicationPid())
                                                       .arg(QString::fromLatin1(suffix));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(data.data(), data.size());
    return path;
}

// Saves made while fuzzing skip the disk sync: it would cost more than everything else an input
// does, and a power cut is not what a fuzz run looks for. Every other step of the save is kept.
class UnsyncedFuzzWrites final : public FileWriteSystem
{
public:
    bool sync(QFile &) override { return true; }
};

inline void skipDiskSyncOfSaves()
{
    static UnsyncedFuzzWrites writes;
    setFileWriteSystem(&writes);
}
