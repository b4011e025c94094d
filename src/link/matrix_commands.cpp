// Payload layouts and answer waits of the matrix requests.
#include "link/matrix_commands.h"

#include "link/control_frame.h"
#include "link/request_sender.h"

#include <initializer_list>

namespace MatrixCommands {
namespace {

// Keeps the low 8 bits, so a wider or negative value wraps instead of being refused: 300 becomes
// 0x2C and -1 becomes 0xFF.
uint8_t byteOf(int value)
{
    return static_cast<uint8_t>(value & 0xFF);
}

// Builds a payload or pattern from ints, each cut to one byte by byteOf, so callers can pass x >>
// 8 and x without masking.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    result.reserve(int(values.size()));
    for (int value : values)
        result.append(char(byteOf(value)));
    return result;
}

// The expectation is attached to writes too, but portAnswer sets awaiting only for a read. The
// port goes through byteOf so that the pattern holds the same byte as the payload.
MatrixRequest withPortAnswer(uint8_t code, int port, QByteArrayView payload, bool read,
                             int timeoutMs, bool reportTimeout)
{
    MatrixRequest request = plain(code, payload, timeoutMs);
    request.expectation = portAnswer(code, byteOf(port), read, timeoutMs, reportTimeout);
    return request;
}

MatrixRequest withEcho(uint8_t code, QByteArrayView payload, int timeoutMs)
{
    MatrixRequest request = plain(code, payload, timeoutMs);
    // An empty frame gets no expectation, as there would be nothing to compare an echo with;
    // sendRequest then refuses the request.
    if (!request.frame.isEmpty())
        request.expectation = echo(request.frame, timeoutMs);
    return request;
}

// A name field of 0x44: 20 characters padded with blanks, then a zero byte.
QByteArray nameField(QByteArrayView name)
{
    // The cut counts bytes, not characters of a multi-byte encoding. qMin is needed because
    // first() must not be asked for more than the view holds.
    QByteArray field = name.first(qMin<qsizetype>(20, name.size())).toByteArray();
    field.append(QByteArray(20 - field.size(), ' '));
    field.append('\0');
    return field;
}

// Exact white and exact black are replaced in all three components, by 0xFE and 0x01. Any other
// colour passes unchanged, even with single components of 0xFF or 0. The top 8 bits of colour are
// ignored.
uint8_t colourByte(uint32_t colour, int shift)
{
    if ((colour & 0xFFFFFF) == 0xFFFFFF)
        return 0xFE;
    if ((colour & 0xFFFFFF) == 0)
        return 0x01;
    return static_cast<uint8_t>((colour >> shift) & 0xFF);
}

} // namespace

// Expects the sent frame back byte for byte: the whole frame is the one pattern and its size the
// one expected length. There is a single try.
ReplyExpectation echo(const QByteArray &frame, int timeoutMs)
{
    ReplyExpectation expectation;
    expectation.awaiting = true;
    expectation.matchContent = true;
    expectation.patterns[0] = frame;
    expectation.patternCount = 1;
    expectation.expectedLengths = {int(frame.size()), -1, -1};
    expectation.timeoutMs = timeoutMs;
    expectation.tries = 1;
    return expectation;
}

// Accepts either of two answers for the port: one with the request's code, or the error answer.
// Each pattern is the first five bytes of a frame: two headers, code, payload length 3 and port.
// Including the port keeps an answer for another port from matching.
ReplyExpectation portAnswer(uint8_t code, uint8_t port, bool read, int timeoutMs,
                            bool reportTimeout)
{
    ReplyExpectation expectation;
    expectation.awaiting = read;
    expectation.matchContent = true;
    expectation.reportTimeout = reportTimeout;
    expectation.patterns[0] =
        bytes({ControlFrame::HeaderByte, ControlFrame::HeaderByte, code, 3, port});
    expectation.patterns[1] = bytes({ControlFrame::HeaderByte, ControlFrame::HeaderByte,
                                     ControlFrame::ErrorAnswerCode, 3, port});
    expectation.patternCount = 2;
    // A payload of 3 bytes plus the 7 bytes around it (two headers, code, length, checksum, two
    // trailers) makes 10.
    expectation.expectedLengths = {10, 10, -1};
    expectation.timeoutMs = timeoutMs;
    expectation.tries = 2;
    return expectation;
}

// A request without an expectation; it carries only its timeout. The other builders start from
// this one and add an expectation where they need an answer.
MatrixRequest plain(uint8_t code, QByteArrayView payload, int timeoutMs)
{
    return {ControlFrame::make(code, payload), std::nullopt, timeoutMs};
}

MatrixRequest singleSwitch(int input, int output, bool largeMatrix, int timeoutMs)
{
    // The small form sends the output as a one-bit mask, the large form as a number. Output 3
    // becomes 0x08 in the small form, and the & 7 keeps the shift inside one byte.
    const int target = largeMatrix ? output : (1 << (output & 7));
    return plain(0x01, bytes({input, target}), timeoutMs);
}

MatrixRequest keepAlive()
{
    return plain(0x12, bytes({0}), 2000);
}

// The payload is 44 bytes: two lead bytes and two name fields of 21.
MatrixRequest switchLoopNamesWrite(QByteArrayView first, QByteArrayView second)
{
    QByteArray payload = bytes({0, 0x01});
    payload += nameField(first);
    payload += nameField(second);
    return plain(0x44, payload, 2000);
}

MatrixRequest switchLoopNamesDefault()
{
    QByteArray payload = bytes({0, 0x41});
    // 42 zero bytes stand where the two 21-byte name fields go, so the payload is as long as that
    // of a names write.
    payload.append(QByteArray(42, '\0'));
    return plain(0x44, payload, 2000);
}

MatrixRequest switchLoopNamesRead()
{
    return plain(0x44, bytes({0, 0x81, 0, 0}), 2000);
}

MatrixRequest osdTransparency(int port, bool on, uint8_t flags)
{
    return plain(0x80, bytes({port, flags, on ? 1 : 0}), 2000);
}

MatrixRequest osdPosition(int port, bool absolute, int horizontal, int vertical, int x, int y)
{
    // Without absolute placement the coordinates are sent as zero, whatever the caller passed.
    if (!absolute)
        x = y = 0;
    // Absolute placement sets only 0x10. Otherwise the anchor is packed as vertical * 4 +
    // horizontal, so vertical 2 and horizontal 1 give 9. The coordinates go high byte first: x =
    // 300 is sent as 0x01, 0x2C.
    const int flags =
        (absolute ? 0x10 : 0) | (absolute ? 0 : ((vertical & 3) * 4 + (horizontal & 3)));
    return withEcho(0x81, bytes({port, flags, x >> 8, x, y >> 8, y}), 2000);
}

// The size sits in the top three bits, so sizes repeat from 8 on. Sizes 4, 5 and 7 get 3 added:
// size 4 gives 0x80 and is sent as 0x83, while size 6 stays 0xC0.
uint8_t osdFontSizeByte(int fontSize)
{
    const uint8_t sizeByte = byteOf(fontSize * 32);
    switch (sizeByte) {
    case 0x80:
    case 0x81:
    case 0xA0:
    case 0xA1:
    case 0xE0:
    case 0xE1:
        return sizeByte + 3;
    default:
        return sizeByte;
    }
}

MatrixRequest osdFont(int port, int family, int fontSize, uint8_t flags)
{
    return plain(0x82, bytes({port, flags, family, osdFontSizeByte(fontSize)}), 2000);
}

MatrixRequest osdColour(int port, int target, uint32_t colour)
{
    // The lowest byte of colour goes first: 0x123456 is sent as 0x56, 0x34, 0x12.
    return plain(0x83,
                 bytes({port, target & 1, colourByte(colour, 0), colourByte(colour, 8),
                        colourByte(colour, 16)}),
                 2000);
}

uint8_t osdTextHeaderFlags(bool read, int selector, int optionC, int optionD)
{
    // The read bit lands on 0x80, optionC on bits 2 to 6 and the selector on the two lowest bits.
    // Selector 0xFF leaves 3 there and adds 0x10, so a read with optionC 0 gives 0x93. optionD
    // counts only for a write.
    int flags = (((read ? 1 : 0) << 5 | (optionC & 0x1F)) << 2) | (selector & 3);
    if (selector == 0xFF)
        flags += 0x10;
    if (!read)
        flags += optionD << 3;
    return byteOf(flags);
}

MatrixRequest osdTextHeaderWrite(QByteArrayView payload)
{
    return withEcho(0x84, payload, 20000);
}

MatrixRequest osdTextHeaderRead(int port)
{
    QByteArray payload = bytes({port, ReadFlag});
    payload.append(QByteArray(12, '\0'));
    return plain(0x84, payload, 2000);
}

MatrixRequest osdTextLine(int port, int selector, int lineIndex, QByteArrayView text,
                          bool deviceBusy)
{
    // Selector 0xFF becomes 0x23: its two low bits plus the 0x20 mark. Selectors 0 to 3 are sent
    // as they are.
    const int lineSelector = (selector & 3) + (selector == 0xFF ? 0x20 : 0);
    QByteArray payload = bytes({port, lineSelector, lineIndex, 0});
    // The 251-byte limit and the four bytes before the text make 255, the most that the frame's
    // one length byte can express.
    payload += text.first(qMin<qsizetype>(251, text.size())).toByteArray();
    // A busy device has to echo the line, with up to 6000 ms to do so; otherwise the line is sent
    // with no expectation and a zero timeout.
    return deviceBusy ? withEcho(0x85, payload, 6000) : plain(0x85, payload, 0);
}

MatrixRequest osdAlpha(int port, int alpha, uint8_t flags)
{
    return plain(0x86, bytes({port, flags, alpha}), 2000);
}

MatrixRequest osdDisplay(int port, bool inputSide, bool on)
{
    return plain(0x87, bytes({port, inputSide ? InputFlag : 0, on ? 1 : 0}), 2000);
}

MatrixRequest osdMode(int port, bool recall, int mode)
{
    return plain(0x88, bytes({port, recall ? ReadFlag : 0, mode}), 2000);
}

MatrixRequest osdSize(int port, int width, int height, uint8_t flags)
{
    return plain(0x89, bytes({port, flags, width, height}), 2000);
}

// Each read is padded with zeros to the payload length of the write with the same code, such as 6
// bytes for 0x81. An unlisted code yields an empty frame, which sendRequest refuses.
MatrixRequest osdRead(uint8_t code, int port, int target)
{
    switch (code) {
    case 0x80:
    case 0x86:
    case 0x87:
        return plain(code, bytes({port, ReadFlag, 0}), 2000);
    case 0x81:
        return plain(code, bytes({port, ReadFlag, 0, 0, 0, 0}), 2000);
    case 0x82:
    case 0x89:
        return plain(code, bytes({port, ReadFlag, 0, 0}), 2000);
    case 0x83:
        // The colour target shares the flags byte with the read flag, so it must be kept to its
        // one bit.
        return plain(code, bytes({port, ReadFlag | (target & 1), 0, 0, 0}), 2000);
    default:
        return {};
    }
}

MatrixRequest osdGlyph(int port, bool read, int glyphIndex, QByteArrayView data32)
{
    QByteArray payload = bytes({port, read ? ReadFlag : 0, glyphIndex});
    QByteArray data = read ? QByteArray(32, '\0')
                           : data32.first(qMin<qsizetype>(32, data32.size())).toByteArray();
    // The glyph data is always 32 bytes: short input is filled with zeros, longer input was cut
    // above, and a read sends zeros only.
    data.append(QByteArray(32 - data.size(), '\0'));
    payload += data;
    // The port is compared after narrowing, in the form the payload carries it.
    return plain(0xBB, payload, byteOf(port) == AllPorts ? 300 : 2000);
}

MatrixRequest wallJoin(int output, int spanRows, int spanColumns, int rowPosition,
                       int columnPosition)
{
    return plain(0x90, bytes({output, 0, spanRows, spanColumns, rowPosition, columnPosition}), 40);
}

// Leaving is a join whose spans and positions are all zero.
MatrixRequest wallLeave(int output)
{
    return wallJoin(output, 0, 0, 0, 0);
}

// Shares code 0x90 with wallJoin but has 12 payload bytes instead of 6. The span goes columns
// first here and rows first there, so the fields cannot be carried over by position.
MatrixRequest wallJoinLong(const WallJoinLong &join)
{
    return plain(0x90,
                 bytes({join.output, 0, join.spanColumns, join.spanRows, join.rowPosition,
                        join.columnPosition, join.syncLock ? 1 : 0, join.marginLeft,
                        join.marginRight, join.marginTop, join.marginBottom, join.input}),
                 40);
}

MatrixRequest wallMargins(int output, int left, int right, int top, int bottom)
{
    return plain(0x91, bytes({output, 0, left, right, top, bottom}), 40);
}

MatrixRequest wallSyncLock(int output, bool on)
{
    return plain(0x92, bytes({output, 0, on ? 1 : 0}), 40);
}

MatrixRequest wallLayoutWrite(QByteArrayView payload)
{
    return plain(0x93, payload, 2000);
}

MatrixRequest wallLayoutRead()
{
    return plain(0x93, bytes({0x00, 0x80, 0x00, 0x00, 0x00}), 2000);
}

MatrixRequest multiRoutePairs(const QList<QPair<int, int>> &inputOutputPairs, int timeoutMs)
{
    // The first byte gives the form of a 0x94 payload: 0x01 for pairs, 0x02 for one input with an
    // output bitmap. Pairs (1, 2) and (1, 3) give 01 01 02 01 03.
    QByteArray payload = bytes({0x01});
    for (const auto &[input, output] : inputOutputPairs)
        payload += bytes({input, output});
    return plain(0x94, payload, timeoutMs);
}

MatrixRequest multiRouteBitmap(int input, QByteArrayView outputBitmap, int timeoutMs)
{
    QByteArray payload = bytes({0x02, input});
    payload += outputBitmap.toByteArray();
    return plain(0x94, payload, timeoutMs);
}

MatrixRequest boardVersion(int port, int boardKind)
{
    QByteArray payload = bytes({port, boardKind});
    payload.append(QByteArray(7, '\0'));
    return plain(0x96, payload, 2000);
}

MatrixRequest sceneSave(int slot)
{
    return plain(0x97, bytes({slot}), 4000);
}
MatrixRequest sceneRecall(int slot)
{
    return plain(0x98, bytes({slot}), 6000);
}
MatrixRequest sceneCapabilityRead()
{
    return plain(0x99, bytes({0}), 2000);
}
MatrixRequest moduleConfigRead()
{
    return plain(0x9A, bytes({0}), 2000);
}
MatrixRequest moduleConfigWrite(QByteArrayView text)
{
    return plain(0x9B, text, 2000);
}

MatrixRequest portType(int port, uint8_t flags, int code)
{
    const bool read = flags & ReadFlag;
    // The double modulo brings any code into 0 to BoardTypeCount - 1, negative ones included: -1
    // becomes BoardTypeCount - 1. A single % would keep the minus sign.
    const int value = read ? 0 : ((code % BoardTypeCount) + BoardTypeCount) % BoardTypeCount;
    return withPortAnswer(0xB0, port, bytes({port, flags, value}), read, read ? 1000 : 1400, false);
}

MatrixRequest portFormat(int port, uint8_t flags, int value)
{
    return plain(0xB1, bytes({port, flags, value}), (flags & InputFlag) ? 500 : 1000);
}

// Sends the write and then a read, in that order. If the write is refused, no read is sent; false
// can also mean that only the read was refused.
bool sendPortTypeWithReadBack(RequestSender &sender, int port, uint8_t flags, int code)
{
    if (!sendRequest(sender, portType(port, flags, code)))
        return false;
    // Only with both flags set is the type itself read back; every other combination reads the
    // port's format instead.
    const bool inputOwnType = (flags & InputFlag) && (flags & ItemFlag);
    if (inputOwnType)
        return sendRequest(sender, portType(port, flags | ReadFlag, 0));
    return sendRequest(sender, portFormat(port, flags | ReadFlag, 0));
}

MatrixRequest pictureValue(int port, uint8_t flags, int value)
{
    return withPortAnswer(0xB2, port, bytes({port, flags, value}), flags & ReadFlag, 1000, true);
}

MatrixRequest positionValue(int port, uint8_t flags, int value)
{
    const QByteArray payload = bytes({port, flags, value});
    // Without ItemFlag no answer is matched, even for a read, and the timeout is 300 ms.
    if (!(flags & ItemFlag))
        return plain(0xB3, payload, 300);
    return withPortAnswer(0xB3, port, payload, flags & ReadFlag, 1000, true);
}

MatrixRequest fineTuneSwitch(int port, bool input, bool on)
{
    return plain(0xB5, bytes({port, input ? InputFlag : 0, on ? 1 : 0}), 1000);
}

// Builds its own expectation because portAnswer is fixed to 3-byte payloads. This answer carries
// 7, so its frame is 14 bytes long, while the error answer keeps its 10.
MatrixRequest portReportRead(int port)
{
    MatrixRequest request = plain(0xB7, bytes({port, ReadFlag, 0, 0, 0, 0, 0}), 1000);
    ReplyExpectation expectation;
    expectation.awaiting = true;
    expectation.matchContent = true;
    expectation.patterns[0] =
        bytes({ControlFrame::HeaderByte, ControlFrame::HeaderByte, 0xB7, 7, port});
    expectation.patterns[1] = bytes({ControlFrame::HeaderByte, ControlFrame::HeaderByte,
                                     ControlFrame::ErrorAnswerCode, 3, port});
    expectation.patternCount = 2;
    expectation.expectedLengths = {14, 10, -1};
    expectation.timeoutMs = 1000;
    expectation.tries = 2;
    request.expectation = expectation;
    return request;
}

MatrixRequest hdcp(int port, bool read, int value)
{
    return withPortAnswer(0xB9, port, bytes({port, read ? ReadFlag : 0, read ? 0 : value}), read,
                          1000, false);
}

MatrixRequest outputInfoRead(int port)
{
    return plain(0xBA, bytes({port, ReadFlag, 0, 0, 0, 0}), 2000);
}

MatrixRequest audioSelect(int port, bool read, int value)
{
    // The 0x60 bits are set for reads and writes alike; a read sends zero in place of value.
    return plain(0xC4, bytes({port, (read ? ReadFlag : 0) | 0x60, read ? 0 : value}), 1000);
}

} // namespace MatrixCommands

bool sendRequest(RequestSender &sender, const MatrixRequest &request)
{
    // Catches the empty frames that builders return for unsupported input, so the sender never
    // sees them.
    if (request.frame.isEmpty())
        return false;
    // The pointer refers into request and is valid only as long as request is; null means that no
    // expectation was set.
    const ReplyExpectation *expectation = request.expectation ? &*request.expectation : nullptr;
    return sender.sendThreadSafe(request.frame, expectation, request.timeoutMs, 0);
}
