// The request sequences that move an EDID to and from the extender's TX unit: sixteen part
// lines, each waiting for the answer of its own part.
#pragma once

#include "edid/edid_buffer.h"
#include "link/control_frame.h"
#include "link/reply_expectation.h"

class RequestSender;

namespace EdidRequests {

inline constexpr int TimeoutMs = ExtenderLines::LineTimeoutMs;
inline constexpr int Tries = 2;
// The pseudo-frame of a part answer: 0xB8 with port, flags, offset and sixteen data bytes.
inline constexpr uint8_t PartAnswerCode = 0xB8;
inline constexpr int PartAnswerPayload = 3 + Edid::PartSize;
inline constexpr int PartAnswerLength = PartAnswerPayload + ControlFrame::Overhead;
inline constexpr uint8_t ReadAnswerFlag = 0x80;

// The read answer of a part: its first seven bytes up to the offset must match.
ReplyExpectation readExpectation(int part);
// The echo of a written part: its first 23 bytes, the offset and the same sixteen bytes.
ReplyExpectation writeExpectation(int part, const EdidPart &bytes);

// Queues the sixteen GET part lines. Stops at the first line that cannot be queued (the
// transport cannot be opened) and returns false.
bool sendRead(RequestSender &sender);
// Queues the sixteen SET part lines with the buffer's bytes; false as above.
bool sendWrite(RequestSender &sender, const EdidBuffer &buffer);

} // namespace EdidRequests
