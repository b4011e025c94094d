// The debug window's "Send(HEX)": hex text typed by an engineer, cut into raw messages (one per
// line, no control frame added) and queued on the active transport.
#pragma once

#include "base/user_notifier.h"

#include <QByteArray>
#include <QList>
#include <QStringView>

class RequestSender;

namespace HexSend {

// A line carries at most this many bytes (the device's line buffer).
inline constexpr int MaxLineBytes = 256;
inline constexpr int TimeoutMs = 2000;

struct ParsedText
{
    QList<QByteArray> messages; // the lines that produced bytes, in order
    QList<int> tooLong;         // 1-based numbers of the lines that carried too many bytes
};

// Blanks are skipped and digits pair across them; any character that is not CR, LF or a blank
// is a digit (0-9, a-f, A-F by value, anything else 0). CR or LF ends a line: a lone pending
// digit becomes a byte of its own, and a line with bytes becomes one message. Lines of more than
// 256 bytes become no message.
ParsedText parse(QStringView text);

// Queues each message without an answer expectation and with 2000 ms, on the active transport.
// Stops at the first one the transport refuses. A line of more than 256 bytes is not sent and
// *refusal says so, to show; the other lines go out. Returns the number of messages queued.
int sendHexText(RequestSender &sender, QStringView text, UserMessage *refusal);

} // namespace HexSend
