// The port names of each matrix size the program has met, one file a size in the data folder
// ("PortNames-16x16.ini"), so that names survive a device of another size. config.ini keeps only
// the names of its own size, as before.
#pragma once

#include <QString>

class Settings;

namespace PortNamesPerSize {

// "PortNames-16x16.ini"
QString fileName(int outputs, int inputs);
// The file of that size in the data folder (the program's write folder without one).
QString filePath(const Settings &settings, int outputs, int inputs);

// Writes the names in the settings' port keys to the file of the keys' size, atomically. A file
// there that cannot be read is set aside first, with a message, never overwritten unread. False
// (reported) when the file could not be written.
bool save(Settings &settings);
// Fills the settings' port keys from the file of the keys' size; keys the file lacks keep their
// values. False when there is no such file, or when it is damaged: it is then set aside with a
// message and the keys keep their values.
bool load(Settings &settings);

} // namespace PortNamesPerSize
