// The read request ids of the extender probes and the read kinds they carry.
#include "link/read_requests.h"

#include <array>
#include <cstddef>

namespace {

// Read request id by read kind 1 to 25.
constexpr std::array<int, 26> RequestIds = {ReadRequests::ReadAll,
                                            2043,
                                            2044,
                                            2045,
                                            2046,
                                            2035,
                                            2036,
                                            2037,
                                            2039,
                                            2078,
                                            2079,
                                            2047,
                                            2056,
                                            2058,
                                            2057,
                                            2054,
                                            2055,
                                            2059,
                                            2060,
                                            2065,
                                            2072,
                                            2076,
                                            2048,
                                            2067,
                                            2081,
                                            2082};

} // namespace

namespace ReadRequests {

// Looks the id up by position in RequestIds, so the order of that table is the mapping: kind 1
// gives 2043, kind 18 gives 2060. Inserting an entry in the middle would shift every kind after
// it.
int requestIdForKind(int readKind)
{
    // Kinds 1 to 25 pass. Tested before the cast to size_t, which would turn a negative kind into
    // a huge index.
    if (readKind < 1 || readKind >= int(RequestIds.size()))
        return ReadAll;
    return RequestIds[size_t(readKind)];
}

// The reverse of requestIdForKind(). The ids are not in ascending order, so the table is searched
// from start to end: 2035 is found at 5.
int kindForRequestId(int requestId)
{
    // Starts at 1 because slot 0 holds ReadAll, which has no kind of its own and ends in the 0
    // below.
    for (int kind = 1; kind < int(RequestIds.size()); ++kind) {
        if (RequestIds[size_t(kind)] == requestId)
            return kind;
    }
    return 0;
}

} // namespace ReadRequests
