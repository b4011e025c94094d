// Feeds arbitrary bytes as an extender answer line through keyword matching and transcoding.
#include "link/answer_transcoder.h"
#include "link/control_frame.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void run(const char *line, int length)
{
    uint8_t out[AnswerTranscoder::MaxPseudoFrameLength];
    const int index = AnswerTranscoder::matchKeyword(line, length);
    // Also force every value rule onto the bytes, as if the keyword had matched.
    for (int keyword = index < 0 ? 0 : index; keyword < AnswerTranscoder::SearchedKeywordCount;
         keyword += index < 0 ? 1 : AnswerTranscoder::SearchedKeywordCount) {
        const int size = AnswerTranscoder::transcode(line, length, keyword, out, sizeof out);
        if (size < 0 || size > int(sizeof out))
            std::abort();
        if (size > 0 &&
            !ControlFrame::isValid(QByteArrayView(reinterpret_cast<const char *>(out), size)))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    // Exact-size copies, so that a read past the line's end is caught by the sanitizers.
    std::vector<char> line(data, data + size);
    run(line.data(), int(line.size()));
    line.push_back('\r');
    run(line.data(), int(line.size()));
    return 0;
}
