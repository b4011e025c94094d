// Video wall requests of the simulated matrix.
#include "devsim/wall_store.h"

namespace Devsim {

namespace {

// Keeps the video wall state and answers the requests that set and read it. Each output has a
// membership, written by the join, margin and sync lock requests, and beside it stands one layout
// table for the whole matrix, written and read by the layout request. The constructor can fill
// both from the configuration; after that a change to one does not alter the other. The chassis
// size decides whether a layout travels in one frame or in chunks, for uploads and answers alike.
constexpr int LayoutHeaderSize = 5;
// Chassis of this size and above split a layout into chunks.
constexpr int ChunkedChassis = 36;

} // namespace

WallStore::WallStore(const MatrixConfig &config, std::function<int(int)> routedInput)
    : m_config(config), m_routedInput(std::move(routedInput)), m_members(config.outputs)
{
    if (config.layoutRows > 0 && config.layoutColumns > 0) {
        m_layout = oneGroup(config.layoutRows, config.layoutColumns, config.outputs);
        for (int i = 0; i < m_layout.count; ++i) {
            Membership &m = m_members[m_layout.entries[i].output];
            m.spanRows = uint8_t(config.layoutRows);
            m.spanColumns = uint8_t(config.layoutColumns);
            // Positions count from 1, row by row: with 3 columns, entry 4 sits in row 4 / 3 + 1 =
            // 2 and column 4 % 3 + 1 = 2.
            m.rowPosition = uint8_t(i / config.layoutColumns + 1);
            m.columnPosition = uint8_t(i % config.layoutColumns + 1);
        }
    }
}

// Columns must be above 0, which the constructor checks before calling. For 3 rows of 3 on 8
// outputs, 8 / 3 gives 2 fitting rows: 8 entries are made, the first 6 get the flag and the last 2
// keep their default.
WallStore::Layout WallStore::oneGroup(int rows, int columns, int outputs)
{
    Layout layout;
    layout.rows = rows;
    layout.columns = columns;
    // Screens beyond the outputs cannot be fed, so the group covers whole rows that fit.
    const int fittingRows = std::min(rows, std::max(1, outputs / columns));
    layout.count = std::min(rows * columns, outputs);
    for (int i = 0; i < layout.count; ++i) {
        Entry entry;
        entry.output = uint8_t(i);
        if (i < fittingRows * columns)
            entry.flags = 0x01;
        layout.entries.append(entry);
    }
    return layout;
}

// The number of entries in a full chunk, or 0 when the layout goes in one frame. Callers test for
// 0 before dividing by it.
int WallStore::chunkSize() const
{
    const int chassis = m_config.chassisSize();
    if (chassis < ChunkedChassis)
        return 0;
    return chassis == ChunkedChassis ? 18 : 20;
}

// Entries in chunked answers come out at 4 bytes, since both the 8-byte and the 5-byte form need
// an unchunked layout.
int WallStore::answerEntrySize(bool chunked) const
{
    if (m_config.enhanced && !chunked)
        return 8;
    // The tool only learns of the input byte from the scene capability, which it reads on
    // chassis below 36 ports.
    return m_config.entryHasInput && chunkSize() == 0 ? 5 : 4;
}

AnswerFrames WallStore::answer(const DeviceRequest &request)
{
    switch (request.code) {
    case 0x90:
        return join(request);
    case 0x91:
        return margins(request);
    case 0x92:
        return syncLock(request);
    case 0x93:
        return layoutRequest(request);
    default:
        return {};
    }
}

AnswerFrames WallStore::join(const DeviceRequest &request)
{
    if (request.size() != 6 && request.size() != 12)
        return {request.error(DeviceError::BadLength)};
    if (request.port() >= m_config.outputs)
        return {request.error(DeviceError::BadPort)};
    Membership &m = m_members[request.port()];
    const bool longForm = request.size() == 12;
    // The long form swaps rows and columns against the short one.
    m.spanRows = longForm ? request.at(3) : request.at(2);
    m.spanColumns = longForm ? request.at(2) : request.at(3);
    m.rowPosition = request.at(4);
    m.columnPosition = request.at(5);
    // The short form leaves the sync lock and margins as they were.
    if (longForm) {
        m.syncLock = request.at(6);
        m.margins = {request.at(7), request.at(8), request.at(9), request.at(10)};
    }
    return {request.echo()};
}

AnswerFrames WallStore::margins(const DeviceRequest &request)
{
    if (request.size() != 6)
        return {request.error(DeviceError::BadLength)};
    if (request.port() >= m_config.outputs)
        return {request.error(DeviceError::BadPort)};
    m_members[request.port()].margins = {request.at(2), request.at(3), request.at(4),
                                         request.at(5)};
    return {request.echo()};
}

AnswerFrames WallStore::syncLock(const DeviceRequest &request)
{
    if (request.size() != 3)
        return {request.error(DeviceError::BadLength)};
    if (request.port() >= m_config.outputs)
        return {request.error(DeviceError::BadPort)};
    if (request.at(2) > 1)
        return {request.error(DeviceError::BadValue)};
    m_members[request.port()].syncLock = request.at(2);
    return {request.echo()};
}

// The length alone selects the form: 8 bytes give each margin its own byte, 4 or 5 pack them into
// one. The first three bytes are read before the length is checked, so the caller must pass at
// least those.
bool WallStore::readEntry(QByteArrayView bytes, Entry &entry)
{
    const auto at = [&bytes](int i) { return static_cast<uint8_t>(bytes.at(i)); };
    entry.flags = at(0);
    entry.anchor = at(1);
    entry.output = at(2);
    if (bytes.size() == 8) {
        entry.marginLeft = at(3);
        entry.marginRight = at(4);
        entry.marginTop = at(5);
        entry.marginBottom = at(6);
        entry.input = at(7);
        return true;
    }
    if (bytes.size() != 4 && bytes.size() != 5)
        return false;
    // The high half serves left and right, the low half top and bottom: 0x35 gives 3 and 5.
    entry.marginLeft = entry.marginRight = at(3) >> 4;
    entry.marginTop = entry.marginBottom = at(3) & 0x0F;
    // -1 marks an entry without an input of its own; entryBytes then asks for the routed one.
    entry.input = bytes.size() == 5 ? at(4) : -1;
    return true;
}

AnswerFrames WallStore::layoutRequest(const DeviceRequest &request)
{
    if (request.size() < LayoutHeaderSize || request.at(0) != 0)
        return {request.error(DeviceError::BadLength)};
    // The top bit of byte 1 marks a read; in an upload the other seven bits hold the chunk number.
    if (request.at(1) & 0x80)
        return layoutAnswer();

    const int chunk = request.at(1) & 0x7F;
    const int count = request.at(2);
    const int g = chunkSize();
    // A count of 0 clears the layout. It must be handled before the entry size is worked out,
    // which divides by the number of entries.
    if (count == 0) {
        m_layout = Layout{};
        return {};
    }
    // With chunks of 18 and a count of 36, chunks 0 and 1 pass and chunk 2 is refused, as 2 * 18
    // reaches the count. This leaves at least one entry for the division below.
    if (count > m_config.outputs || (g == 0 && chunk != 0) || (g > 0 && chunk * g >= count))
        return {request.error(DeviceError::BadValue)};
    const int first = g > 0 ? chunk * g : 0;
    // The last chunk may be short: for a count of 30 in chunks of 18, chunk 1 starts at entry 18
    // and holds 12.
    const int entries = g > 0 ? std::min(g, count - first) : count;
    const int dataSize = request.size() - LayoutHeaderSize;
    // The request does not state its entry size, so it follows from the data: 48 bytes for 12
    // entries make 4 each.
    const int entrySize = dataSize / entries;
    if (dataSize % entries != 0 || (entrySize != 4 && entrySize != 5 && entrySize != 8))
        return {request.error(DeviceError::BadLength)};

    // Chunk 0 or a changed count starts a new table of full size, so later chunks can be written
    // by index. Entries not uploaded yet keep their defaults.
    if (first == 0 || m_layout.count != count) {
        m_layout = Layout{count, request.at(3), request.at(4), QList<Entry>(count)};
    }
    for (int i = 0; i < entries; ++i) {
        Entry entry;
        readEntry(request.payload.sliced(LayoutHeaderSize + i * entrySize, entrySize), entry);
        m_layout.entries[first + i] = entry;
    }
    // Uploads get no answer: an answer with this code would be read back as a layout.
    return {};
}

QByteArray WallStore::entryBytes(const Entry &entry, int size) const
{
    // An uploaded input wins over the routed one. A negative result is sent as 0.
    const int input = entry.input >= 0 ? entry.input : m_routedInput(entry.output);
    const uint8_t routed = static_cast<uint8_t>(input < 0 ? 0 : input);
    QByteArray bytes;
    bytes.append(static_cast<char>(entry.flags));
    bytes.append(static_cast<char>(entry.anchor));
    bytes.append(static_cast<char>(entry.output));
    if (size == 8) {
        for (uint8_t b :
             {entry.marginLeft, entry.marginRight, entry.marginTop, entry.marginBottom, routed})
            bytes.append(static_cast<char>(b));
        return bytes;
    }
    // One byte has room for two margins of four bits, so only left and top are sent: 3 and 5
    // become 0x35.
    bytes.append(static_cast<char>((entry.marginLeft << 4) | (entry.marginTop & 0x0F)));
    if (size == 5)
        bytes.append(static_cast<char>(routed));
    return bytes;
}

AnswerFrames WallStore::layoutAnswer() const
{
    const int g = chunkSize();
    const int size = answerEntrySize(g > 0);
    const auto header = [this](int count) {
        QByteArray bytes;
        bytes.append(static_cast<char>(count));
        bytes.append(static_cast<char>(m_layout.rows));
        bytes.append(static_cast<char>(m_layout.columns));
        return bytes;
    };
    if (g == 0) {
        // One frame carries at most 255 bytes, so a very large layout is cut to what fits.
        const int count = std::min(m_layout.count, (255 - 3) / size);
        QByteArray payload = header(count);
        for (int i = 0; i < count; ++i)
            payload.append(entryBytes(m_layout.entries[i], size));
        return {ControlFrame::make(0x93, payload)};
    }
    AnswerFrames answers;
    // Rounds up: 41 entries in chunks of 20 need 3. An empty layout still gets one chunk with just
    // the header, so a read is answered.
    const int chunks = std::max(1, (m_layout.count + g - 1) / g);
    // The chunk number has seven bits beside the top bit, hence the limit of 128.
    for (int k = 0; k < chunks && k < 128; ++k) {
        QByteArray payload;
        payload.append('\0');
        payload.append(static_cast<char>(0x80 | k));
        // Each chunk states the count of the whole layout, not its own share.
        payload.append(header(m_layout.count));
        for (int i = k * g; i < std::min(m_layout.count, (k + 1) * g); ++i)
            payload.append(entryBytes(m_layout.entries[i], size));
        answers.append(ControlFrame::make(0x93, payload));
    }
    return answers;
}

} // namespace Devsim
