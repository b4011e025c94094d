// The 256-byte EDID in sixteen parts of sixteen bytes, and its hex view text: how a buffer is
// shown to the user and how the text of a view is read back into a buffer.
#pragma once

#include "base/user_notifier.h"
#include "link/extender_lines.h"

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>

namespace Edid {

inline constexpr int PartCount = ExtenderLines::EdidPartCount;
inline constexpr int PartSize = ExtenderLines::EdidPartSize;
inline constexpr int Size = PartCount * PartSize;
// One line of the view: sixteen bytes as two digits each, single blanks between them.
inline constexpr int LineLength = 3 * PartSize - 1;
// Sixteen lines joined by CR LF, without a break after the last one.
inline constexpr int ViewLength = PartCount * LineLength + 2 * (PartCount - 1);
// A view is read back up to this many characters.
inline constexpr int MaxViewRead = 784;

// Every EDID message box carries this caption.
QString caption();

} // namespace Edid

using EdidBuffer = std::array<uint8_t, Edid::Size>;
using EdidPart = std::array<uint8_t, Edid::PartSize>;

// Part 1 to 16 of the buffer (bytes 16 x (part - 1) onwards).
EdidPart edidPart(const EdidBuffer &buffer, int part);

// The sixteen bytes as one view line: upper-case digit pairs separated by single blanks.
QString formatEdidLine(const uint8_t *bytes);
// The whole view text of the buffer (782 characters).
QString formatEdidView(const EdidBuffer &buffer);

// Reads at most 784 characters: CR, LF and blanks are skipped, every other character is one hex
// digit (anything that is not 0-9, a-f or A-F counts as 0), two digits make a byte, high half
// first. Stops after 256 bytes; bytes without digits stay 0. Nothing for an empty text.
std::optional<EdidBuffer> parseEdidView(QStringView text);
// The same; for an empty text, nothing and "EDID content is empty!" in *refusal to show.
std::optional<EdidBuffer> parseEdidViewOrRefuse(QStringView text, UserMessage *refusal);
