// Feeds arbitrary bytes to the frame extractor whole and in 1- and 7-byte reads; every message it
// hands out must be a well-formed frame and the buffer must stay within its bounds.
#include "link/control_frame.h"
#include "link/frame_extractor.h"

#include <QByteArrayView>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void feed(const uint8_t *data, size_t size, size_t chunk)
{
    auto extractor = std::make_unique<FrameExtractor>();
    auto check = [](const char *message, int length) {
        if (!ControlFrame::isValid(QByteArrayView(message, length)))
            std::abort();
    };
    for (size_t done = 0; done < size; done += chunk) {
        const size_t count = size - done < chunk ? size - done : chunk;
        const int handed = extractor->extract(reinterpret_cast<const char *>(data + done),
                                              static_cast<int>(count), check);
        if (handed < 0 || extractor->bufferedCount() < 0 ||
            extractor->bufferedCount() >= FrameExtractor::BufferSize)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    feed(data, size, size);
    feed(data, size, 1);
    feed(data, size, 7);
    return 0;
}
