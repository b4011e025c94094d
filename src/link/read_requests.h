// The read requests of the connect flow (2080 ReadAll and the extender reads 2035..2082) and the
// read kind each one's probe line carries, so the send routine can ask for the right read after
// it opened a link on demand.
#pragma once

namespace ReadRequests {
inline constexpr int ReadAll = 2080;
inline constexpr int DisplayPower = 2060;
// The read request the send routine issues after a lazy serial open, by the line's read kind
// (0 and unknown kinds give ReadAll).
int requestIdForKind(int readKind);
// The read kind of a read request id; 0 for ReadAll and for ids that are no read request.
int kindForRequestId(int requestId);
} // namespace ReadRequests
