// EDID .bin files: the 256 bytes of the buffer in order, nothing else.
#pragma once

#include "edid/edid_buffer.h"

#include <QString>
#include <optional>

namespace EdidFile {

// The extension a saved name gets when it has none.
inline constexpr char Extension[] = ".bin";

// Up to 256 bytes of the file; bytes past the end of a shorter file are 0. Nothing when the
// file cannot be opened or read.
std::optional<EdidBuffer> read(const QString &path);
// Writes the 256 bytes through a temporary file that replaces the target only once it is
// complete, so a failed write never leaves a cut-off file under the chosen name.
bool write(const QString &path, const EdidBuffer &buffer);
// The chosen name with ".bin" appended when its file name has no dot.
QString savePath(const QString &chosen);

// read() as the Load button does it: the view text, or nothing and "EDID file open failed!" in
// *failure to show.
std::optional<QString> openView(const QString &path, UserMessage *failure);
// write() to savePath(chosen) as the Save button does it; false and "EDID file save failed!" in
// *failure on failure.
bool save(const QString &chosen, const EdidBuffer &buffer, UserMessage *failure);

} // namespace EdidFile
