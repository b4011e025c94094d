// Feeds arbitrary bytes to the router protocol's block reader whole and in 1- and 7-byte reads,
// and every block it hands out to the parser: the reader keeps its bounds, cuts the same blocks
// however the bytes arrive, and the parser's requests hold only what the block said.
#include "server/router_protocol.h"

#include <cstdint>
#include <cstdlib>

using namespace RouterProtocol;

namespace {

// Runs one fresh reader over the input in reads of at most chunk bytes. The chunk must not be 0
// for non-empty input, or the loop would never advance. With size 0 nothing is written to status,
// so the caller has to initialise it.
QList<RawBlock> feed(const uint8_t *data, size_t size, size_t chunk, BlockReader::Status *status)
{
    BlockReader reader;
    QList<RawBlock> blocks;
    for (size_t done = 0; done < size; done += chunk) {
        // The last read takes what is left: 10 bytes in chunks of 7 are read as 7 and then 3.
        const size_t count = size - done < chunk ? size - done : chunk;
        *status = reader.feed(
            QByteArrayView(reinterpret_cast<const char *>(data + done), qsizetype(count)), &blocks);
        // Stopping here keeps the first failure in status; a further read would overwrite it.
        if (*status != BlockReader::Status::Ok)
            break;
    }
    return blocks;
}

void check(const RawBlock &block)
{
    if (block.header.isEmpty() || block.header.size() > MaxLineBytes ||
        block.lines.size() > MaxBlockLines)
        std::abort();
    for (const QByteArray &line : block.lines) {
        if (line.isEmpty() || line.size() > MaxLineBytes || line.contains('\n') ||
            line.contains('\r'))
            std::abort();
    }
    const Request request = parseBlock(block);
    const qsizetype items = request.routes.size() + request.labels.size() + request.locks.size();
    switch (request.kind) {
    case Request::Kind::Invalid:
        if (request.error.isEmpty() || items != 0)
            std::abort();
        break;
    case Request::Kind::Routes:
    case Request::Kind::InputLabels:
    case Request::Kind::OutputLabels:
    case Request::Kind::Locks:
        // Each body line must give exactly one entry, so a block of 3 lines yields 3 entries over
        // the three lists together.
        if (items != block.lines.size())
            std::abort();
        break;
    default:
        if (items != 0)
            std::abort();
    }
    // Only the lower bound can be checked, because the parser gets the block alone and no matrix
    // size.
    for (const Request::Route &route : request.routes) {
        if (route.output < 0 || route.input < 0)
            std::abort();
    }
    for (const Request::Lock &lock : request.locks) {
        if (lock.action != 'O' && lock.action != 'U' && lock.action != 'F')
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    BlockReader::Status whole = BlockReader::Status::Ok;
    // This single read is the reference for the smaller ones.
    const QList<RawBlock> blocks = feed(data, size, size == 0 ? 1 : size, &whole);
    for (const RawBlock &block : blocks)
        check(block);
    for (size_t chunk : {size_t(1), size_t(7)}) {
        BlockReader::Status status = BlockReader::Status::Ok;
        const QList<RawBlock> again = feed(data, size, chunk, &status);
        // Comparing the counts first also keeps the index into again within range below. The
        // status must match too, so a refused input has to be refused the same way at every read
        // size.
        if (status != whole || again.size() != blocks.size())
            std::abort();
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            if (again[i].header != blocks[i].header || again[i].lines != blocks[i].lines)
                std::abort();
        }
    }
    return 0;
}
