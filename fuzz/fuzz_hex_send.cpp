// Fuzz target for the debug window's hex lines: any text gives messages of 1 to 256 bytes, one
// per line at most, and sending them queues exactly those messages.
#include "base/user_notifier.h"
#include "debug/hex_send.h"
#include "fuzz_doubles.h"
#include "link/request_sender.h"

#include <cstdint>
#include <cstdlib>

namespace {

class CountingSender final : public RequestSender
{
public:
    bool sendThreadSafe(const QByteArray &bytes, const ReplyExpectation *expectation, int,
                        int) override
    {
        if (expectation || bytes.isEmpty() || bytes.size() > HexSend::MaxLineBytes)
            std::abort();
        ++count;
        return true;
    }
    int count = 0;
};

// The refusal of a long line is expected here; it need not be printed for every input.
void check(const QString &text)
{
    const HexSend::ParsedText parsed = HexSend::parse(text);
    const qsizetype breaks = text.count(QLatin1Char('\r')) + text.count(QLatin1Char('\n'));
    if (parsed.messages.size() + parsed.tooLong.size() > breaks + 1)
        std::abort();
    for (const QByteArray &message : parsed.messages) {
        if (message.isEmpty() || message.size() > HexSend::MaxLineBytes)
            std::abort();
    }
    CountingSender sender;
    UserMessage refusal;
    const int queued = HexSend::sendHexText(sender, text, &refusal);
    if (queued != parsed.messages.size() || sender.count != queued)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 8192)
        return 0;
    check(QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
