// The line the traffic log shows for each message written to or received from a link, with the
// network module's user name and password masked.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <vector>

enum class LinkKind { Serial, Network, Search };
enum class TrafficDirection { Sent, Received };

namespace TrafficLog {

// The text buffer a line is converted into; conversion stops this many characters before its end.
inline constexpr int BufferSize = 61440;
inline constexpr int BufferReserve = 10;

} // namespace TrafficLog

// Frames (first byte 0x7B) and the binary datagrams of the search link (first byte 0xFF) as
// upper-case hex bytes each followed by a blank, anything else as its characters; the last
// character is replaced by CR and LF is appended. Credential bytes show as asterisks.
QString trafficLogLine(QByteArrayView message, LinkKind kind, TrafficDirection direction);

// Which bytes of a message are the network module's user name or password (1 for those): the
// one rule by which every program that shows traffic hides them.
std::vector<uint8_t> credentialBytes(QByteArrayView message, LinkKind kind,
                                     TrafficDirection direction);
// Bytes from..from+count of the message as upper-case hex pairs separated by blanks, its
// credential bytes as "**" (count -1: to the end).
QString maskedHex(QByteArrayView message, LinkKind kind, TrafficDirection direction,
                  qsizetype from = 0, qsizetype count = -1);
