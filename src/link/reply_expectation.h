// What answer a queued request waits for, and the record of one queued request.
#pragma once

#include <QByteArray>
#include <array>

struct ReplyExpectation
{
    static constexpr int MaxPatterns = 3;
    static constexpr int MaxPatternLength = 1024;
    static constexpr int MaxExpectedLengths = 3;

    bool awaiting = false;      // true: only a matching answer ends the wait
    bool matchContent = false;  // true: the answer must also start with one of the patterns
    bool reportTimeout = false; // true: when every try timed out, flush the queue and tell the user
    std::array<QByteArray, MaxPatterns> patterns{};
    int patternCount = 0;
    int matchedLengthIndex = -1;  // output of the answer match
    int matchedPatternIndex = -1; // output of the answer match
    int patternOffset = 0;        // where in the answer the patterns are compared
    std::array<int, MaxExpectedLengths> expectedLengths{-1, -1, -1}; // a -1 ends the list
    int timeoutMs = 0;
    int tries = 1; // 0 and 1 both mean one write
};

struct QueuedMessage
{
    QByteArray bytes;
    ReplyExpectation expectation;
};
