// The binary requests of the matrix switcher: one builder per request, each returning the frame
// together with how the link waits for its answer.
#pragma once

#include "link/reply_expectation.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <cstdint>
#include <optional>

class RequestSender;

struct MatrixRequest
{
    QByteArray frame;
    std::optional<ReplyExpectation> expectation; // none: any frame ends the wait
    int timeoutMs = 2000;
};

// Queues the request through the send routine. False when the link cannot be brought up or the
// request could not be framed (payload over 255 bytes); nothing is queued then.
bool sendRequest(RequestSender &sender, const MatrixRequest &request);

namespace MatrixCommands {

inline constexpr uint8_t AllPorts = 0xFE;
inline constexpr uint8_t ReadFlag = 0x80;
inline constexpr uint8_t InputFlag = 0x40;
inline constexpr uint8_t ItemFlag = 0x20;
inline constexpr int BoardTypeCount = 13;

// The device must echo the request byte for byte.
ReplyExpectation echo(const QByteArray &frame, int timeoutMs);
// A read waits for its own answer {port, ...} of 3 payload bytes or an error answer for the same
// port, two tries; a set waits for any frame.
ReplyExpectation portAnswer(uint8_t code, uint8_t port, bool read, int timeoutMs,
                            bool reportTimeout);

// Any request without an expectation.
MatrixRequest plain(uint8_t code, QByteArrayView payload, int timeoutMs);

// 0x01. With the large-matrix flag the output is sent as its number, else as the bit 1 << output
// (outputs 0 to 7).
MatrixRequest singleSwitch(int input, int output, bool largeMatrix, int timeoutMs = 2000);
MatrixRequest keepAlive(); // 0x12
// 0x44: the front-panel display's two user lines of up to 20 characters, padded with blanks.
MatrixRequest switchLoopNamesWrite(QByteArrayView first, QByteArrayView second);
MatrixRequest switchLoopNamesRead();
// 0x44 back to the device's own text: 0x00, 0x41 and 42 zero bytes.
MatrixRequest switchLoopNamesDefault();

// OSD (0x80 to 0x89). flags is the byte-1 side flag of a set (0x00 outputs, 0x40 inputs).
MatrixRequest osdTransparency(int port, bool on, uint8_t flags = 0);
MatrixRequest osdPosition(int port, bool absolute, int horizontal, int vertical, int x, int y);
uint8_t osdFontSizeByte(int fontSize);
MatrixRequest osdFont(int port, int family, int fontSize, uint8_t flags = 0);
// colour is 0x00BBGGRR; white and black are sent as FE FE FE and 01 01 01.
MatrixRequest osdColour(int port, int target, uint32_t colour);
uint8_t osdTextHeaderFlags(bool read, int selector, int optionC, int optionD);
MatrixRequest osdTextHeaderWrite(QByteArrayView payload);
MatrixRequest osdTextHeaderRead(int port);
MatrixRequest osdTextLine(int port, int selector, int lineIndex, QByteArrayView text,
                          bool deviceBusy);
MatrixRequest osdAlpha(int port, int alpha, uint8_t flags = 0);
MatrixRequest osdDisplay(int port, bool inputSide, bool on);
MatrixRequest osdMode(int port, bool recall, int mode);
MatrixRequest osdSize(int port, int width, int height, uint8_t flags = 0);
// Read of 0x80, 0x81, 0x82, 0x83 (target in the flags), 0x86, 0x87 or 0x89; empty frame otherwise.
MatrixRequest osdRead(uint8_t code, int port, int target = 0);
MatrixRequest osdGlyph(int port, bool read, int glyphIndex, QByteArrayView data32);

// Video wall (0x90 to 0x93).
MatrixRequest wallJoin(int output, int spanRows, int spanColumns, int rowPosition,
                       int columnPosition);
MatrixRequest wallLeave(int output);
struct WallJoinLong
{
    int output = 0, spanColumns = 0, spanRows = 0, rowPosition = 0, columnPosition = 0;
    bool syncLock = false;
    int marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
    int input = 0;
};
MatrixRequest wallJoinLong(const WallJoinLong &join);
MatrixRequest wallMargins(int output, int left, int right, int top, int bottom);
MatrixRequest wallSyncLock(int output, bool on);
MatrixRequest wallLayoutWrite(QByteArrayView payload);
MatrixRequest wallLayoutRead();

// 0x94: pairs (input, output), or one input and an output bitmap.
MatrixRequest multiRoutePairs(const QList<QPair<int, int>> &inputOutputPairs, int timeoutMs = 2000);
MatrixRequest multiRouteBitmap(int input, QByteArrayView outputBitmap, int timeoutMs = 2000);

MatrixRequest boardVersion(int port, int boardKind);  // 0x96
MatrixRequest sceneSave(int slot);                    // 0x97
MatrixRequest sceneRecall(int slot);                  // 0x98
MatrixRequest sceneCapabilityRead();                  // 0x99
MatrixRequest moduleConfigRead();                     // 0x9A
MatrixRequest moduleConfigWrite(QByteArrayView text); // 0x9B

// 0xB0. The code is taken modulo 13 and is 0 in a read (flags bit 7).
MatrixRequest portType(int port, uint8_t flags, int code);
// 0xB1: 500 ms for inputs, 1000 ms for outputs.
MatrixRequest portFormat(int port, uint8_t flags, int value);
// A type set followed by its read-back: the input's own type (flags 0x60) is read back as a
// type, everything else as a format. Stops at the first request that cannot be sent.
bool sendPortTypeWithReadBack(RequestSender &sender, int port, uint8_t flags, int code);
MatrixRequest pictureValue(int port, uint8_t flags, int value);  // 0xB2
MatrixRequest positionValue(int port, uint8_t flags, int value); // 0xB3; bit 5 clear = one step
MatrixRequest fineTuneSwitch(int port, bool input, bool on);     // 0xB5
MatrixRequest portReportRead(int port);                          // 0xB7
MatrixRequest hdcp(int port, bool read, int value);              // 0xB9
MatrixRequest outputInfoRead(int port);                          // 0xBA
MatrixRequest audioSelect(int port, bool read, int value);       // 0xC4

} // namespace MatrixCommands
