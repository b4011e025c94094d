// Deliberate faults for reliability tests: dropped requests, junk before answers, damaged
// checksums, late answers and a link that closes after a number of requests.
#pragma once

#include <QByteArray>

namespace Devsim {

struct FaultSettings
{
    int dropEvery = 0;        // ignore every K-th request
    int junkEvery = 0;        // prefix every K-th answer with junk bytes
    int badChecksumEvery = 0; // damage the checksum of every K-th answer frame
    int delayMs = 0;          // answer this late
    int closeAfter = 0;       // close the link after this many requests (once)
    int edidAlterByte = -1;   // EDID part answers carry this byte (0-255) changed, so the sum fails
    int edidSilentPart = 0;   // leave the EDID part lines of this part (1-16) unanswered
    int refuseCode = -1;      // refuse every request with this command code (0-255)
};

class FaultInjector
{
public:
    static constexpr char JunkBytes[] = "\x00\xA5\x5A";
    static constexpr int JunkSize = 3;

    explicit FaultInjector(const FaultSettings &settings = {}) : m_settings(settings) {}

    const FaultSettings &settings() const { return m_settings; }

    // Counts one received request; true when it is to be ignored.
    bool dropRequest();
    // True once, right after the request that reaches the close-after count.
    bool closeDue();
    // Applies the answer faults to one outgoing answer; notes what was done in *note.
    QByteArray damageAnswer(const QByteArray &answer, bool isFrame, QString *note);

private:
    FaultSettings m_settings;
    long long m_requests = 0;
    long long m_answers = 0;
    long long m_frames = 0;
    bool m_closed = false;
};

} // namespace Devsim
