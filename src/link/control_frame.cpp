// Building and checking control frames.
#include "link/control_frame.h"

#include <cstring>

namespace ControlFrame {

// Builds and checks frames around one shared checksum rule. build() writes into the caller's
// buffer, make() wraps it for a QByteArray, and isValid() repeats the checksum over a received
// frame. The checksum's own slot, third from the end, is left out of the sum, so the same function
// serves both directions.
uint8_t checksum(const uint8_t *frame, int length)
{
    unsigned sum = 0;
    for (int i = 0; i < length; ++i) {
        if (i != length - 3)
            sum += frame[i];
    }
    return static_cast<uint8_t>(sum & 0xFF);
}

int build(uint8_t command, uint8_t payloadLength, const uint8_t *payload, uint8_t *destination,
          int capacity)
{
    const int length = payloadLength + Overhead;
    if (length > capacity)
        return 0;
    destination[0] = HeaderByte;
    destination[1] = HeaderByte;
    destination[2] = command;
    destination[3] = payloadLength;
    if (payloadLength > 0)
        std::memcpy(destination + 4, payload, payloadLength);
    destination[4 + payloadLength] = 0;
    destination[5 + payloadLength] = TrailerByte;
    destination[6 + payloadLength] = TrailerByte;
    // Must come last, because the sum includes the header and both trailer bytes.
    destination[4 + payloadLength] = checksum(destination, length);
    return length;
}

QByteArray make(uint8_t command, QByteArrayView payload)
{
    // The length field is a single byte, so a longer payload would be cut by the cast below.
    if (payload.size() > 255)
        return {};
    QByteArray frame(payload.size() + Overhead, Qt::Uninitialized);
    build(command, static_cast<uint8_t>(payload.size()),
          reinterpret_cast<const uint8_t *>(payload.data()),
          reinterpret_cast<uint8_t *>(frame.data()), frame.size());
    return frame;
}

bool isValid(QByteArrayView frame)
{
    if (frame.size() < Overhead)
        return false;
    const auto *bytes = reinterpret_cast<const uint8_t *>(frame.data());
    const int n = bytes[3];
    // The size must equal N + 7 before the trailer and checksum are read at positions that depend
    // on N.
    if (bytes[0] != HeaderByte || bytes[1] != HeaderByte || frame.size() != n + Overhead)
        return false;
    return bytes[n + 5] == TrailerByte && bytes[n + 6] == TrailerByte &&
           bytes[n + 4] == checksum(bytes, n + Overhead);
}

} // namespace ControlFrame
