// The binary frame every matrix request and answer travels in:
// 7B 7B, command, payload length N, N payload bytes, checksum, 7D 7D.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace ControlFrame {

inline constexpr uint8_t HeaderByte = 0x7B;
inline constexpr uint8_t TrailerByte = 0x7D;
inline constexpr int Overhead = 7;
inline constexpr int MaxLength = 255 + Overhead;
inline constexpr uint8_t ErrorAnswerCode = 0xFF;

// Writes the N + 7 bytes of a frame to destination and returns N + 7, or returns 0 and writes
// nothing when the frame does not fit into capacity.
int build(uint8_t command, uint8_t payloadLength, const uint8_t *payload, uint8_t *destination,
          int capacity);

// The frame for command and payload. Payloads longer than 255 bytes cannot be framed; the
// result is then empty, which the writer skips like any empty message.
QByteArray make(uint8_t command, QByteArrayView payload = {});

// Low 8 bits of the sum of every byte except the checksum itself.
uint8_t checksum(const uint8_t *frame, int length);

// True for a whole, well-formed frame: header, trailer at N + 5, checksum at N + 4.
bool isValid(QByteArrayView frame);

inline uint8_t command(QByteArrayView frame)
{
    return static_cast<uint8_t>(frame.at(2));
}
inline uint8_t payloadLength(QByteArrayView frame)
{
    return static_cast<uint8_t>(frame.at(3));
}
inline QByteArrayView payload(QByteArrayView frame)
{
    return frame.sliced(4, payloadLength(frame));
}

} // namespace ControlFrame
