// The calls that differ between Linux and Windows, kept in this one place so that every other
// file builds unchanged on both.
#pragma once

#include <QString>

namespace Platform {

// Lets a write to a closed pipe or socket fail with an error instead of ending the process.
void ignoreBrokenPipe();

// Whether standard error is a terminal, where a progress line may redraw itself.
bool standardErrorIsTerminal();

// The sentence that follows "Access denied!" for a serial port the user may not open: on Linux,
// when the device file's group (usually "dialout") would give access, how to join it. Empty when
// the user has access already (the port is then busy) or on other systems.
QString serialAccessHint(const QString &portName);

// Whether a serial port that would not open is held by another program: the user may read and
// write its device file, or a lock file (LCK..name) names a process that still runs. On Windows
// a port that cannot be opened for access reasons is one another program has open.
bool serialPortHeldByOther(const QString &portName);

} // namespace Platform
