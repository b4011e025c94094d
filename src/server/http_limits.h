// The bounds of the control server's HTTP side: what one client may hold and send.
#pragma once

#include <QtGlobal>

namespace HttpLimits {

// Connections open at once, HTTP and WebSocket together; the next one is refused with 503.
inline constexpr int MaxClients = 64;
// A request body; a larger one gets 413.
inline constexpr qsizetype MaxBodyBytes = 64 * 1024;
// The request line and the header fields of one request.
inline constexpr qsizetype MaxHeaderBytes = 16 * 1024;
// What one unfinished request may have sent; beyond it the connection gets 413 and is closed.
inline constexpr qsizetype MaxRequestBytes = MaxHeaderBytes + MaxBodyBytes;
// A connection that sends more than this within one second floods and is closed.
inline constexpr qint64 MaxBytesPerSecond = 4 * 1024 * 1024;
// A request must be complete this long after its first byte arrived.
inline constexpr int RequestDeadlineMs = 10000;
// A connection with no request under way is closed after this long.
inline constexpr int IdleTimeoutMs = 120000;
// After a refusal the rest of what the client sends is read and dropped this long, so that it
// sees the answer rather than a reset, and then the connection closes.
inline constexpr int RefusalLingerMs = 2000;

// A message or frame a WebSocket client sends (the server expects none but pings).
inline constexpr qint64 MaxWebSocketMessageBytes = 4096;
// Messages a WebSocket client may send within one second.
inline constexpr int MaxWebSocketMessagesPerSecond = 20;
// Events waiting for a WebSocket client that does not read; beyond it the client is dropped.
inline constexpr qint64 MaxWebSocketBacklogBytes = 8 * 1024 * 1024;

} // namespace HttpLimits
