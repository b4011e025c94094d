// Decides whether a received frame ends the wait of the message being sent.
#pragma once

#include "link/reply_expectation.h"

#include <QByteArrayView>

struct AnswerMatch
{
    bool endsWait = false;   // the writer's wait for this message is over
    bool flushQueue = false; // an accepted error answer: drop what is queued behind the request
    int matchedLengthIndex = -1;
    int matchedPatternIndex = -1;
};

// A message that awaits nothing in particular is ended by any frame. Otherwise the frame's total
// length must be one of the expected lengths and, with content matching, the frame must start
// (at the pattern offset) with one of the patterns; an empty pattern accepts any content.
AnswerMatch matchAnswer(const ReplyExpectation &expectation, QByteArrayView frame);

// Applies an accepted match to the expectation it was made against: awaiting ends and the
// matched indexes are stored.
void applyAnswerMatch(ReplyExpectation &expectation, const AnswerMatch &match);
