// Encoding and decoding of the wall layout message.
#include "wall/layout_exchange.h"

#include <algorithm>

namespace LayoutExchange {

// Zero stands for the single-message form. uploadPayloads, maxUploadEntries and decodeChunk all
// branch on it, so a chassis size that starts to return non-zero here changes both directions at
// once.
int chunkSize(int chassisSize)
{
    if (chassisSize < ChunkedChassis)
        return 0;
    return chassisSize == ChunkedChassis ? 18 : 20;
}

// The compact form has no room for the right and bottom margins. decodeEntries fills them in again
// from left and top.
QByteArray compactEntry(const LayoutEntry &entry, bool withInputByte)
{
    QByteArray bytes;
    bytes.append(char(entry.flags));
    bytes.append(char(entry.anchorIndex));
    bytes.append(char(entry.output));
    // Only the low four bits of each margin survive, so the usable range is 0 to 15. Left 3 and
    // top 5 give 0x35.
    bytes.append(char(uint8_t((entry.marginLeft << 4) | (entry.marginTop & 0x0F))));
    if (withInputByte)
        bytes.append(char(entry.routedInput));
    return bytes;
}

// The array order is the wire order and must match the offsets decodeEntries reads for 8-byte
// entries. Here each margin keeps its full byte, and the routed input is always present.
QByteArray longEntry(const LayoutEntry &entry)
{
    const uint8_t bytes[] = {entry.flags,        entry.anchorIndex, entry.output,
                             entry.marginLeft,   entry.marginRight, entry.marginTop,
                             entry.marginBottom, entry.routedInput};
    return QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes);
}

namespace {

// The count is that of the whole layout, also in each chunk, and the bytes written here must add
// up to HeaderSize, which the size checks rely on.
QByteArray header(int chunk, int count, int rows, int columns)
{
    QByteArray bytes;
    bytes.append('\0');
    bytes.append(char(chunk & 0x7F));
    bytes.append(char(uint8_t(count)));
    bytes.append(char(uint8_t(rows)));
    bytes.append(char(uint8_t(columns)));
    return bytes;
}

} // namespace

int maxUploadEntries(const DeviceForm &form)
{
    if (chunkSize(form.chassisSize) != 0)
        return MaxPayload;
    // With 250 bytes left after the header, one message holds 31 long entries, 50 with the input
    // byte or 62 without it.
    const int entrySize = form.enhanced ? 8 : (form.entryHasInputByte ? 5 : 4);
    return (MaxPayload - HeaderSize) / entrySize;
}

Upload uploadPayloads(const QList<LayoutEntry> &entries, int rows, int columns,
                      const DeviceForm &form)
{
    Upload upload;
    // The count travels in one byte, so entries past the 255th are not encoded.
    const int count = int(std::min<qsizetype>(entries.size(), 255));
    const int g = chunkSize(form.chassisSize);
    if (g == 0) {
        const int entrySize = form.enhanced ? 8 : (form.entryHasInputByte ? 5 : 4);
        // Checked before anything is built, so a refused upload has an empty payload list. On an
        // enhanced device 31 entries need 253 bytes and pass, while 32 need 261 and are refused.
        if (HeaderSize + count * entrySize > MaxPayload) {
            upload.tooLong = true;
            upload.maxEntries = maxUploadEntries(form);
            return upload;
        }
        QByteArray payload = header(0, count, rows, columns);
        for (int i = 0; i < count; ++i)
            payload += form.enhanced ? longEntry(entries[i])
                                     : compactEntry(entries[i], form.entryHasInputByte);
        upload.payloads.append(payload);
        return upload;
    }
    // Rounds up: 40 entries at 18 per chunk make 3 chunks. An empty list makes none, whereas the
    // single form above still produces a payload of just the header.
    const int chunks = (count + g - 1) / g;
    for (int k = 0; k < chunks; ++k) {
        const int first = k * g;
        // Only a last chunk that is not full takes the remainder. With 40 entries, chunk 2 would
        // end at 54, so it carries 40 % 18 = 4. With 36, chunk 1 ends exactly at 36 and carries
        // 18, not a remainder of 0.
        const int carried = (k + 1) * g > count ? count % g : g;
        QByteArray payload = header(k, count, rows, columns);
        for (int i = first; i < first + carried; ++i)
            payload += compactEntry(entries[i], form.entryHasInputByte);
        upload.payloads.append(payload);
    }
    return upload;
}

int answerEntrySize(const DeviceForm &form, bool chunked)
{
    if (form.enhanced && !chunked)
        return 8;
    return form.entryHasInputByte ? 5 : 4;
}

} // namespace LayoutExchange

namespace {

// The cast keeps values above 0x7F positive where char is signed. Without it the range checks on
// counts, anchors and outputs would see negative numbers.
uint8_t byteAt(QByteArrayView bytes, qsizetype index)
{
    return static_cast<uint8_t>(bytes.at(index));
}

} // namespace

// Both decoders call this before they touch any staged field. Once it passes, count, rows and
// columns are non-zero and the grid has at most 256 cells.
bool LayoutStaging::headerValid(int count, int rows, int columns, const Context &context)
{
    const auto usable = [](int value) { return value != 0 && value != 0xFF; };
    if (!usable(count) || !usable(rows) || !usable(columns))
        return false;
    // A layout the model cannot hold: more screens than outputs or than the grid has cells, or a
    // grid beyond 16 x 16.
    return count <= context.outputs && rows <= WallLayout::MaxRows &&
           columns <= WallLayout::MaxColumns && count <= rows * columns;
}

// Decodes into the caller's list, not into the staging area. A bad entry in the middle leaves a
// partly filled list, which both callers drop when this returns false.
bool LayoutStaging::decodeEntries(QByteArrayView bytes, int entries, int entrySize, int count,
                                  const Context &context, QList<LayoutEntry> *decoded)
{
    // Checks the minimum only. Upper limits on the length are the callers' business, because they
    // differ between the two forms.
    if (bytes.size() < qsizetype(entries) * entrySize)
        return false;
    for (int i = 0; i < entries; ++i) {
        const QByteArrayView raw = bytes.sliced(qsizetype(i) * entrySize, entrySize);
        LayoutEntry entry;
        entry.flags = byteAt(raw, 0);
        entry.anchorIndex = byteAt(raw, 1);
        entry.output = byteAt(raw, 2);
        // The anchor is compared with the count of the whole layout, not with the entries at hand,
        // so a screen in one chunk may name an anchor in another.
        if (entry.anchorIndex >= count || entry.output >= context.outputs)
            return false;
        if (entrySize == 8) {
            entry.marginLeft = byteAt(raw, 3);
            entry.marginRight = byteAt(raw, 4);
            entry.marginTop = byteAt(raw, 5);
            entry.marginBottom = byteAt(raw, 6);
            entry.routedInput = byteAt(raw, 7);
        } else {
            const uint8_t hv = byteAt(raw, 3);
            // One nibble serves two opposite margins: 0x35 sets left and right to 3, top and
            // bottom to 5.
            entry.marginLeft = entry.marginRight = hv >> 4;
            entry.marginTop = entry.marginBottom = hv & 0x0F;
            if (entrySize == 5) {
                entry.routedInput = byteAt(raw, 4);
            } else {
                // The entry has no input byte, so the caller's lookup supplies it, or 0 when none
                // is set. The clamp keeps the conversion from wrapping: -1 becomes 0 and 300
                // becomes 255.
                const int routed = context.routedInput ? context.routedInput(entry.output) : 0;
                entry.routedInput = uint8_t(std::clamp(routed, 0, 255));
            }
        }
        decoded->append(entry);
    }
    return true;
}

LayoutStaging::Result LayoutStaging::decodeWhole(QByteArrayView payload, const Context &context)
{
    if (payload.size() < 3)
        return Result::Malformed;
    const int count = byteAt(payload, 0);
    const int rows = byteAt(payload, 1);
    const int columns = byteAt(payload, 2);
    const int entrySize = LayoutExchange::answerEntrySize(context.form, false);
    // The length must match exactly: 4 entries of 5 bytes need 23 bytes with the three leading
    // ones.
    if (payload.size() != qsizetype(count) * entrySize + 3 ||
        !headerValid(count, rows, columns, context))
        return Result::Malformed;
    QList<LayoutEntry> decoded;
    if (!decodeEntries(payload.sliced(3), count, entrySize, count, context, &decoded))
        return Result::Malformed;
    // The first write to the staging area, after the last check that can fail. The count came from
    // one byte and is not 0xFF, so it fits Capacity.
    std::copy(decoded.begin(), decoded.end(), m_entries.begin());
    m_count = count;
    m_rows = rows;
    m_columns = columns;
    m_ready = true;
    return Result::Complete;
}

LayoutStaging::Result LayoutStaging::decodeChunk(int chunkIndex, QByteArrayView data,
                                                 const Context &context)
{
    const int g = LayoutExchange::chunkSize(context.form.chassisSize);
    if (g == 0 || chunkIndex < 0 || data.size() < 3)
        return Result::Malformed;
    const int count = byteAt(data, 0);
    const int rows = byteAt(data, 1);
    const int columns = byteAt(data, 2);
    const int entrySize = LayoutExchange::answerEntrySize(context.form, true);
    // Just an upper bound, since a chunk normally holds fewer entries than the count it repeats.
    // decodeEntries checks that this chunk's own share is there.
    if (data.size() > qsizetype(count) * entrySize + 3 ||
        !headerValid(count, rows, columns, context))
        return Result::Malformed;
    // Chunk 0 sets the staged count and grid; the others fill in the layout it announced.
    const int stagedCount = chunkIndex == 0 ? count : m_count;
    const int first = chunkIndex * g;
    // Turns away a later chunk when no layout has been staged yet, and an index that starts past
    // the end of the staged one.
    if (stagedCount == 0 || first >= stagedCount)
        return Result::Malformed;
    const int carried = std::min(g, stagedCount - first);
    if (first + carried > Capacity)
        return Result::Malformed;
    QList<LayoutEntry> decoded;
    if (!decodeEntries(data.sliced(3), carried, entrySize, stagedCount, context, &decoded))
        return Result::Malformed;

    // Chunk 0 begins a new layout, so ready is withdrawn until the last chunk is in.
    if (chunkIndex == 0) {
        m_count = count;
        m_rows = rows;
        m_columns = columns;
        m_ready = false;
    }
    std::copy(decoded.begin(), decoded.end(), m_entries.begin() + first);
    // Completion follows from the index alone, so callers must deliver the chunks in order. For 40
    // entries at 18 each, chunk 2 completes the layout because 54 >= 40.
    if ((chunkIndex + 1) * g >= m_count) {
        m_ready = true;
        return Result::Complete;
    }
    return Result::Partial;
}
