// The answer match of the link's current expectation.
#include "link/answer_match.h"

#include "link/control_frame.h"

namespace {

// Decides whether a received frame answers the request in progress and records the result.
// matchAnswer() changes nothing: it tests the length, then the content, and returns its verdict.
// applyAnswerMatch() then writes that verdict into the expectation, so it must get the same
// expectation the match was made against.
bool isErrorAnswer(QByteArrayView frame)
{
    return frame.size() >= 3 && static_cast<uint8_t>(frame[0]) == ControlFrame::HeaderByte &&
           static_cast<uint8_t>(frame[1]) == ControlFrame::HeaderByte &&
           static_cast<uint8_t>(frame[2]) == ControlFrame::ErrorAnswerCode;
}

} // namespace

AnswerMatch matchAnswer(const ReplyExpectation &expectation, QByteArrayView frame)
{
    AnswerMatch match;
    // Nothing is inspected here, so even an error answer leaves flushQueue false and both indexes
    // at -1.
    if (!expectation.awaiting) {
        match.endsWait = true;
        return match;
    }
    for (int i = 0; i < ReplyExpectation::MaxExpectedLengths; ++i) {
        const int expected = expectation.expectedLengths[i];
        // -1 closes the list, so lengths stored behind it are not tried.
        if (expected == -1)
            break;
        if (expected == frame.size()) {
            match.matchedLengthIndex = i;
            break;
        }
    }
    if (match.matchedLengthIndex < 0)
        return match;

    bool accepted = !expectation.matchContent;
    if (!accepted) {
        const int offset = expectation.patternOffset;
        const int count = qBound(0, expectation.patternCount, ReplyExpectation::MaxPatterns);
        for (int j = 0; j < count && !accepted; ++j) {
            const QByteArray &pattern = expectation.patterns[j];
            // sliced() needs a range inside the frame, so this check must come first; it applies
            // to empty patterns too.
            if (offset < 0 || offset + pattern.size() > frame.size())
                continue;
            if (pattern.isEmpty() || frame.sliced(offset, pattern.size()) == pattern) {
                accepted = true;
                match.matchedPatternIndex = j;
            }
        }
    }
    if (!accepted) {
        // A refused frame must not report the length it happened to match.
        match.matchedLengthIndex = -1;
        return match;
    }
    match.endsWait = true;
    match.flushQueue = isErrorAnswer(frame);
    return match;
}

void applyAnswerMatch(ReplyExpectation &expectation, const AnswerMatch &match)
{
    if (!match.endsWait || !expectation.awaiting)
        return;
    expectation.awaiting = false;
    expectation.matchedLengthIndex = match.matchedLengthIndex;
    expectation.matchedPatternIndex = match.matchedPatternIndex;
}
