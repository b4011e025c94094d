// The receive buffer and its extraction loop. Whole messages are consumed through a read offset
// and the rest is moved to the front once per call, so a read full of frames costs one pass.
#include "link/frame_extractor.h"

#include "link/answer_transcoder.h"
#include "link/control_frame.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char CarriageReturn = '\r';
constexpr char Header = static_cast<char>(ControlFrame::HeaderByte);
constexpr char Trailer = static_cast<char>(ControlFrame::TrailerByte);
constexpr int LinePrefixLength = 7; // "GET TX " or "SET RX "

bool startsMessage(char c)
{
    return c == 'G' || c == 'S' || c == Header;
}

// Finds the next occurrence of one byte value without rescanning what an earlier call of the
// same extraction pass has already searched.
class NextByteFinder
{
public:
    explicit NextByteFinder(char value) : m_value(value) {}

    int next(const char *buffer, int from, int end)
    {
        if (m_found >= from)
            return m_found;
        const int start = from > m_scannedTo ? from : m_scannedTo;
        if (start < end) {
            const void *hit =
                std::memchr(buffer + start, m_value, static_cast<size_t>(end - start));
            if (hit) {
                m_found = static_cast<int>(static_cast<const char *>(hit) - buffer);
                return m_found;
            }
        }
        m_scannedTo = end;
        return -1;
    }

private:
    char m_value;
    int m_found = -1;
    int m_scannedTo = 0;
};

// Low 8 bits of the sum of every frame byte but the checksum itself; a plain loop the compiler
// can vectorise.
uint8_t frameChecksum(const uint8_t *frame, int length)
{
    unsigned sum = 0;
    for (int i = 0; i < length; ++i)
        sum += frame[i];
    return static_cast<uint8_t>(sum - frame[length - 3]);
}

bool hasLinePrefix(const char *line)
{
    return line[1] == 'E' && line[2] == 'T' && line[3] == ' ' &&
           (line[4] == 'T' || line[4] == 'R') && line[5] == 'X' && line[6] == ' ';
}

} // namespace

int FrameExtractor::extract(const char *data, int count, MessageSink sink)
{
    if (data == nullptr || count < 1)
        return 0;
    if (count >= BufferSize - m_count) {
        m_count = 0;
        return 0;
    }
    std::memcpy(m_buffer.data() + m_count, data, static_cast<size_t>(count));
    m_count += count;

    const char *buffer = m_buffer.data();
    const int end = m_count;
    int begin = 0;
    int queued = 0;
    NextByteFinder carriageReturns(CarriageReturn);
    NextByteFinder headers(Header);

    // Stray bytes are skipped up to the next byte that can start a message, a frame header
    // included, so that a frame or line right behind noise is not lost with it.
    auto skipJunk = [&](int fallbackLength) {
        for (int i = begin + 1; i < end; ++i) {
            if (startsMessage(buffer[i])) {
                begin = i;
                return;
            }
        }
        begin = fallbackLength > 0 ? begin + fallbackLength : end;
    };

    while (begin < end) {
        const char *message = buffer + begin;
        const int held = end - begin;
        const char first = message[0];

        if (first == Header) {
            if (held < 2)
                break;
            if (message[1] != Header) {
                skipJunk(0);
                continue;
            }
            if (held < 5)
                break;
            const int payloadLength = static_cast<uint8_t>(message[3]);
            const int length = payloadLength + ControlFrame::Overhead;
            if (held < length)
                break;
            const auto *bytes = reinterpret_cast<const uint8_t *>(message);
            if (message[payloadLength + 5] == Trailer && message[payloadLength + 6] == Trailer &&
                bytes[payloadLength + 4] == frameChecksum(bytes, length)) {
                sink(message, length);
                ++queued;
            }
            begin += length;
            continue;
        }

        if (first == 'G' || first == 'S') {
            const int cr = carriageReturns.next(buffer, begin, end);
            const int header = headers.next(buffer, begin, end);
            // Answer lines never hold a frame header: a partial line followed by a frame gives
            // way to the frame, whatever comes after it.
            if (header >= 0 && (cr < 0 || header < cr)) {
                begin = header;
                continue;
            }
            if (cr < 0)
                break;
            const int lineLength = cr - begin + 1;
            if (lineLength <= LinePrefixLength || !hasLinePrefix(message)) {
                skipJunk(lineLength);
                continue;
            }
            const int keyword = AnswerTranscoder::matchKeyword(message, lineLength);
            if (keyword < 0) {
                skipJunk(lineLength);
                continue;
            }
            uint8_t frame[AnswerTranscoder::MaxPseudoFrameLength];
            const int frameLength =
                AnswerTranscoder::transcode(message, lineLength, keyword, frame, sizeof frame);
            if (frameLength > 0) {
                sink(reinterpret_cast<const char *>(frame), frameLength);
                ++queued;
            }
            begin += lineLength;
            continue;
        }

        skipJunk(0);
    }

    m_count = end - begin;
    if (begin > 0 && m_count > 0)
        std::memmove(m_buffer.data(), buffer + begin, static_cast<size_t>(m_count));
    return queued;
}
