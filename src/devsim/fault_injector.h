// Deliberate faults for reliability tests: dropped requests, junk before answers, damaged
// checksums, late answers, answers cut by a pause, random bytes between answers, switches made
// on the front panel, and a link that closes (once, or again and again, possibly mid-frame).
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
    // Faults of the soak:
    int delayEvery = 0;         // only every K-th request is answered late (0: every one)
    int closeEvery = 0;         // close the link after every K-th request
    bool closeMidFrame = false; // a closing link sends only the first half of its last answer
    int gapEvery = 0;           // send every K-th answer frame in two pieces
    int gapMs = 50;             // the pause between the two pieces
    int noiseEvery = 0;         // follow every K-th answer with 1 to 16 random bytes
    int switchEvery = 0;        // after every K-th request a front-panel switch is reported
    unsigned seed = 1;          // of the random bytes and the front-panel switches
};

class FaultInjector
{
public:
    static constexpr char JunkBytes[] = "\x00\xA5\x5A";
    static constexpr int JunkSize = 3;

    explicit FaultInjector(const FaultSettings &settings = {})
        : m_settings(settings), m_random(settings.seed)
    {
    }

    const FaultSettings &settings() const { return m_settings; }

    // Counts one received request; true when it is to be ignored.
    bool dropRequest();
    // True right after the request that reaches the close-after count (once) or a multiple of
    // the close-every count.
    bool closeDue();
    // True when the request just counted is to be followed by a front-panel switch.
    bool switchDue() const;
    // Applies the answer faults to one outgoing answer; notes what was done in *note.
    QByteArray damageAnswer(const QByteArray &answer, bool isFrame, QString *note);
    // Where the next answer frame (already damaged) is to be cut by a pause: 0 for no cut.
    qsizetype gapAt(const QByteArray &frame);
    // How late the answers to the request just counted go out.
    int answerDelayMs() const;
    // Ends every fault from now on (a soak's last phase).
    void stop() { m_settings = FaultSettings{}; }
    // Random bytes to send after an answer, or nothing.
    QByteArray noiseAfterAnswer();
    // A number below limit, from the fault sequence (for the front-panel switches).
    int randomBelow(int limit);

private:
    FaultSettings m_settings;
    long long m_requests = 0;
    long long m_answers = 0;
    long long m_frames = 0;
    long long m_gapFrames = 0;
    bool m_closed = false;
    unsigned long long m_random;
};

} // namespace Devsim
