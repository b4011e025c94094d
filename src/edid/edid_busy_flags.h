// The busy flags shared by every EDID transfer of the program, and the report of a transfer the
// device refused.
#pragma once

#include "base/user_notifier.h"

#include <QString>

// While either flag is set no new transfer may start. Reading is set only while a read
// sequence is being queued; writing from the start of a write to its end.
struct EdidBusyFlags
{
    bool reading = false;
    bool writing = false;

    bool any() const { return reading || writing; }
    void clear() { reading = writing = false; }
};

enum class EdidTransferKind { Read, Write };

namespace EdidTransferReport {

// The device answered a transfer with an error: "Output 3 read EDID fail!" for a read,
// "Input 3 write EDID failed!" for a write (the port counted from 1).
QString errorText(EdidTransferKind kind, int port);
// Clears both flags and gives errorText as an information box captioned "EDID" to show.
UserMessage reportTransferError(EdidBusyFlags &flags, EdidTransferKind kind, int port);
// "The operation is in progress,please wait patiently!" while a transfer runs, to show; empty when
// a new transfer may start.
UserMessage busyRefusal(const EdidBusyFlags &flags);

} // namespace EdidTransferReport
