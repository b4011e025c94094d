// The EDID part lines with their reply expectations.
#include "edid/edid_requests.h"

#include "link/request_sender.h"

namespace EdidRequests {

namespace {

// Queues the sixteen part lines of an EDID read or write, each with a description of the reply
// that answers it. answerStart builds the seven bytes both kinds of answer begin with,
// writeExpectation adds the written data, and expecting wraps the pattern with length, timeout and
// tries. sendRead and sendWrite go through the parts in order, 1 to 16.
QByteArray answerStart(int part, bool read)
{
    QByteArray start;
    start.append(char(ControlFrame::HeaderByte)).append(char(ControlFrame::HeaderByte));
    start.append(char(PartAnswerCode)).append(char(PartAnswerPayload));
    // The flag byte keeps the two kinds apart: a read answer carries 0x80 here, the echo of a
    // write 0.
    start.append('\0').append(char(read ? ReadAnswerFlag : 0));
    // Part 1 gives offset 0 and part 16 gives 240, so the value still fits one byte.
    start.append(char((part - 1) * Edid::PartSize));
    return start;
}

ReplyExpectation expecting(const QByteArray &pattern)
{
    ReplyExpectation expectation;
    expectation.awaiting = true;
    expectation.matchContent = true;
    expectation.reportTimeout = true;
    expectation.patterns[0] = pattern;
    expectation.patternCount = 1;
    expectation.expectedLengths = {PartAnswerLength, -1, -1};
    expectation.timeoutMs = TimeoutMs;
    expectation.tries = Tries;
    return expectation;
}

} // namespace

ReplyExpectation readExpectation(int part)
{
    return expecting(answerStart(part, true));
}

ReplyExpectation writeExpectation(int part, const EdidPart &bytes)
{
    QByteArray pattern = answerStart(part, false);
    pattern.append(reinterpret_cast<const char *>(bytes.data()), Edid::PartSize);
    return expecting(pattern);
}

bool sendRead(RequestSender &sender)
{
    for (int part = 1; part <= Edid::PartCount; ++part) {
        const ReplyExpectation expectation = readExpectation(part);
        // Parts queued before a failure are not taken back here.
        if (!ExtenderLines::getManualEdidPart(sender, part, &expectation))
            return false;
    }
    return true;
}

bool sendWrite(RequestSender &sender, const EdidBuffer &buffer)
{
    for (int part = 1; part <= Edid::PartCount; ++part) {
        const EdidPart bytes = edidPart(buffer, part);
        const ReplyExpectation expectation = writeExpectation(part, bytes);
        if (!ExtenderLines::setManualEdidPart(sender, part, bytes, &expectation))
            return false;
    }
    return true;
}

} // namespace EdidRequests
