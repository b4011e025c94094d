// OSD requests of the simulated matrix.
#include "devsim/osd_sim.h"

namespace Devsim {

namespace {

// In a position set this bit makes bytes 2..5 count as x and y; without it the low nibble of the
// flags picks a grid place.
constexpr uint8_t AbsoluteFlag = 0x10;
constexpr uint8_t LastPartFlag = 0x08;
constexpr uint8_t LineAnswerFlags = 0xA3; // read answer, all-lines selector
constexpr int ClockDigits = 14;
// Also the payload offset at which the character set begins.
constexpr int HeaderFixedBytes = 9; // port, flags, bytes 2..8
constexpr int HeaderAnswerBytes = 14;
constexpr int MaxWidth = 120;
constexpr int MaxHeight = 66;

QByteArray bytesOf(std::initializer_list<uint8_t> list)
{
    QByteArray bytes;
    for (uint8_t b : list)
        bytes.append(static_cast<char>(b));
    return bytes;
}

} // namespace

// The configuration is kept by reference, so it must outlive this object. Both port lists get
// their size here and keep it, which keeps the pointers from addressed() and single() valid while
// a request is handled.
OsdSim::OsdSim(const MatrixConfig &config)
    : m_config(config), m_outputs(config.outputs), m_inputs(config.inputs)
{
    // Built once and copied into each port, because a Port on its own starts with all-zero glyphs.
    // The settings need no such step: their member defaults are the factory data.
    const auto glyphs = defaultGlyphs();
    for (Port &port : m_outputs)
        port.glyphs = glyphs;
    for (Port &port : m_inputs)
        port.glyphs = glyphs;
}

std::array<OsdSim::Glyph, OsdSim::GlyphCount> OsdSim::defaultGlyphs()
{
    // Bytes 15..19 of each glyph; every other byte is 0.
    static const uint8_t marks[GlyphCount][5] = {
        {0x01, 0x80, 0x03, 0x00, 0x01}, {0x01, 0x80, 0x01, 0x00, 0x00},
        {0x01, 0x00, 0x03, 0x00, 0x00}, {0x00, 0x80, 0x01, 0x00, 0x01},
        {0x00, 0x00, 0x03, 0x00, 0x01}, {0x01, 0x80, 0x01, 0x00, 0x01},
        {0x01, 0x00, 0x03, 0x00, 0x01}, {0x01, 0x80, 0x03, 0x00, 0x00},
        {0x00, 0x80, 0x03, 0x00, 0x01}, {0x00, 0x80, 0x03, 0x00, 0x00},
        {0x01, 0x80, 0x03, 0x00, 0x03}, {0x01, 0x80, 0x01, 0x00, 0x02},
        {0x01, 0x00, 0x03, 0x00, 0x02}, {0x00, 0x80, 0x01, 0x00, 0x03},
        {0x00, 0x00, 0x03, 0x00, 0x03}, {0x01, 0x80, 0x01, 0x00, 0x03},
        {0x01, 0x00, 0x03, 0x00, 0x03}, {0x01, 0x80, 0x03, 0x00, 0x02},
        {0x00, 0x80, 0x03, 0x00, 0x03}, {0x00, 0x80, 0x03, 0x00, 0x02}};
    std::array<Glyph, GlyphCount> glyphs{};
    // Glyph 0, for example, gets 0x01 at byte 15 and 0x80 at byte 16; the value-initialised array
    // supplies the zeros around the marks.
    for (int g = 0; g < GlyphCount; ++g)
        std::copy(std::begin(marks[g]), std::end(marks[g]), glyphs[g].begin() + 15);
    return glyphs;
}

// An index outside the list throws std::out_of_range, unlike the request paths, which turn a bad
// port into an error answer.
const OsdSim::Port &OsdSim::port(bool input, int index) const
{
    return input ? m_inputs.at(index) : m_outputs.at(index);
}

// AllPorts is tested before the range check, since as a plain number it would normally be out of
// range. With 8 outputs, port 7 gives one pointer and port 8 gives an empty list, which the
// callers answer with BadPort.
std::vector<OsdSim::Port *> OsdSim::addressed(uint8_t port, bool input)
{
    std::vector<Port> &ports = input ? m_inputs : m_outputs;
    std::vector<Port *> result;
    if (port == AllPorts) {
        for (Port &p : ports)
            result.push_back(&p);
    } else if (port < ports.size()) {
        result.push_back(&ports[port]);
    }
    return result;
}

// Reads use this instead of addressed(), because one answer can hold the values of one port only.
// AllPorts has no special meaning here and is looked up like any other number.
OsdSim::Port *OsdSim::single(uint8_t port, bool input)
{
    std::vector<Port> &ports = input ? m_inputs : m_outputs;
    return port < ports.size() ? &ports[port] : nullptr;
}

// A code outside the list yields no frames at all, not an error frame.
AnswerFrames OsdSim::answer(const DeviceRequest &request)
{
    switch (request.code) {
    case 0x80:
        return byteSetting(request, &Settings::transparent, 1);
    case 0x81:
        return position(request);
    case 0x82:
        return font(request);
    case 0x83:
        return colour(request);
    case 0x84:
        return textHeader(request);
    case 0x85:
        return textLine(request);
    case 0x86:
        return byteSetting(request, &Settings::alpha, 255);
    case 0x87:
        return byteSetting(request, &Settings::display, 1);
    case 0x88:
        return mode(request);
    case 0x89:
        return size(request);
    case 0xBB:
        return glyph(request);
    default:
        return {};
    }
}

// The member pointer lets three requests share one body. Checks run in the order length, value,
// port, so a set with both a bad value and a bad port reports BadValue, and nothing is stored
// until all of them pass.
AnswerFrames OsdSim::byteSetting(const DeviceRequest &request, uint8_t Settings::*field,
                                 int maxValue)
{
    // Port, flags and value; a read must carry the value byte too, although it is ignored.
    if (request.size() != 3)
        return {request.error(DeviceError::BadLength)};
    if (request.isRead()) {
        const Port *p = single(request.port(), request.inputSide());
        if (!p)
            return {request.error(DeviceError::BadPort)};
        return {request.reply({request.port(), request.flags(), p->settings.*field})};
    }
    if (request.at(2) > maxValue)
        return {request.error(DeviceError::BadValue)};
    const auto ports = addressed(request.port(), request.inputSide());
    if (ports.empty())
        return {request.error(DeviceError::BadPort)};
    for (Port *p : ports)
        p->settings.*field = request.at(2);
    return {request.echo()};
}

// Works on outputs only: the input-side flag of the request is not consulted.
AnswerFrames OsdSim::position(const DeviceRequest &request)
{
    if (request.size() != 6)
        return {request.error(DeviceError::BadLength)};
    if (request.isRead()) {
        const Port *p = single(request.port(), false);
        if (!p)
            return {request.error(DeviceError::BadPort)};
        const Settings &s = p->settings;
        // The answer carries the stored flags, not those of the request, so the tool learns
        // whether the position is absolute. Coordinates go high byte first: x = 1920 is sent as
        // 0x07, 0x80.
        return {request.reply({request.port(), static_cast<uint8_t>(ReadFlag | s.positionFlags),
                               static_cast<uint8_t>(s.x >> 8), static_cast<uint8_t>(s.x & 0xFF),
                               static_cast<uint8_t>(s.y >> 8), static_cast<uint8_t>(s.y & 0xFF)})};
    }
    const uint8_t flags = request.flags();
    const bool absolute = (flags & AbsoluteFlag) != 0;
    const uint16_t x = static_cast<uint16_t>(request.at(2) << 8 | request.at(3));
    const uint16_t y = static_cast<uint16_t>(request.at(4) << 8 | request.at(5));
    // In grid form each two-bit half of the low nibble may be 0..2: 9 (vertical 2, horizontal 1)
    // passes, 3 is refused. In absolute form the nibble is not checked, only the coordinates, with
    // both limits included.
    const bool valid =
        absolute ? (x <= 1920 && y <= 1080) : ((flags & 3) <= 2 && ((flags >> 2) & 3) <= 2);
    if (!valid)
        return {request.error(DeviceError::BadValue)};
    const auto ports = addressed(request.port(), false);
    if (ports.empty())
        return {request.error(DeviceError::BadPort)};
    for (Port *p : ports) {
        // The mask keeps the absolute bit and the grid nibble and drops the rest, so a read can
        // add its own flag to the stored value.
        p->settings.positionFlags = flags & 0x1F;
        // A grid position stores zeros, so coordinates of an earlier absolute position do not show
        // up in later reads.
        p->settings.x = absolute ? x : 0;
        p->settings.y = absolute ? y : 0;
    }
    return {request.echo()};
}

AnswerFrames OsdSim::font(const DeviceRequest &request)
{
    if (request.size() != 4)
        return {request.error(DeviceError::BadLength)};
    if (request.isRead()) {
        const Port *p = single(request.port(), request.inputSide());
        if (!p)
            return {request.error(DeviceError::BadPort)};
        return {request.reply(
            {request.port(), request.flags(), p->settings.fontFamily, p->settings.fontSizeByte})};
    }
    // Only the family has a limit; the size byte is stored as sent.
    if (request.at(2) > 7)
        return {request.error(DeviceError::BadValue)};
    const auto ports = addressed(request.port(), request.inputSide());
    if (ports.empty())
        return {request.error(DeviceError::BadPort)};
    for (Port *p : ports) {
        p->settings.fontFamily = request.at(2);
        p->settings.fontSizeByte = request.at(3);
    }
    return {request.echo()};
}

AnswerFrames OsdSim::colour(const DeviceRequest &request)
{
    if (request.size() != 5)
        return {request.error(DeviceError::BadLength)};
    // Bit 0 chooses the colour for reads and sets alike, so each request touches one of the two.
    const bool background = (request.flags() & 1) != 0;
    if (request.isRead()) {
        const Port *p = single(request.port(), request.inputSide());
        if (!p)
            return {request.error(DeviceError::BadPort)};
        const auto &c = background ? p->settings.backColour : p->settings.textColour;
        return {request.reply({request.port(), request.flags(), c[0], c[1], c[2]})};
    }
    const auto ports = addressed(request.port(), request.inputSide());
    if (ports.empty())
        return {request.error(DeviceError::BadPort)};
    for (Port *p : ports) {
        auto &c = background ? p->settings.backColour : p->settings.textColour;
        c = {request.at(2), request.at(3), request.at(4)};
    }
    return {request.echo()};
}

// A read can return several frames, the header and then the stored lines; a set returns one echo.
// Sets change the character set depending on what the previous header left in
// characterSetComplete.
AnswerFrames OsdSim::textHeader(const DeviceRequest &request)
{
    if (request.isRead()) {
        Port *p = single(request.port(), request.inputSide());
        if (!p)
            return {request.error(DeviceError::BadPort)};
        const Settings &s = p->settings;
        QByteArray payload;
        payload.append(static_cast<char>(request.port()));
        // header[0] holds the flags byte as it was written; its top bit is cleared before the read
        // flag goes in. With the port and the seven bytes that follow, this makes the nine fixed
        // bytes.
        payload.append(static_cast<char>(ReadFlag | (s.header[0] & 0x7F)));
        payload.append(reinterpret_cast<const char *>(s.header.data()) + 1, 7);
        // The read answer has the fixed 14-byte form: the hidden mark, or the start of the
        // character set padded with zeros.
        QByteArray tail = s.characterSet.left(HeaderAnswerBytes - HeaderFixedBytes);
        // left() gives at most 5 bytes, so the padding count cannot be negative; a 2-byte set gets
        // 3 zeros.
        tail.append(QByteArray(HeaderAnswerBytes - HeaderFixedBytes - tail.size(), '\0'));
        payload.append(tail);
        AnswerFrames answers{request.reply(payload)};
        // The stored text follows its header, one read answer per line.
        for (auto it = s.lines.cbegin(); it != s.lines.cend(); ++it) {
            // QMap iterates in key order, so lines go out by ascending index whatever order they
            // were written in.
            QByteArray line =
                bytesOf({request.port(), LineAnswerFlags, static_cast<uint8_t>(it.key()), 0});
            line.append(it.value());
            // Made directly, because these frames carry the text-line code and not the code of the
            // request being answered.
            answers.append(ControlFrame::make(0x85, line));
        }
        return answers;
    }
    if (request.size() < HeaderFixedBytes)
        return {request.error(DeviceError::BadLength)};
    const auto ports = addressed(request.port(), request.inputSide());
    if (ports.empty())
        return {request.error(DeviceError::BadPort)};
    // Empty when the request has exactly nine bytes. It is only a view into the request, hence the
    // copies made below.
    const QByteArrayView part = request.payload.sliced(HeaderFixedBytes);
    const bool lastPart = (request.flags() & LastPartFlag) != 0;
    for (Port *p : ports) {
        Settings &s = p->settings;
        // A header without the last-part flag is the first of two and starts a new set; a
        // flagged one completes the set begun before it, or is a set of its own.
        const bool continues = lastPart && !s.characterSetComplete;
        // Both parts of a split set overwrite the header, so reads show the bytes of the latest
        // one.
        for (int i = 0; i < 8; ++i)
            s.header[i] = request.at(1 + i);
        if (continues) {
            s.characterSet.append(part.toByteArray());
        } else {
            // A new text replaces the old one, lines included.
            s.characterSet = part.toByteArray();
            s.lines.clear();
        }
        // Applied after appending, so the limit covers both parts together: 200 bytes followed by
        // 100 are cut to 246.
        s.characterSet.truncate(MaxCharacterSet);
        // A first part leaves this false, which makes the next flagged header append. If another
        // unflagged header comes instead, it replaces the unfinished set.
        s.characterSetComplete = lastPart;
    }
    return {request.echo()};
}

// Byte 2 is the line index and the text starts at byte 4; byte 3 is not evaluated, and read
// answers send 0 there.
AnswerFrames OsdSim::textLine(const DeviceRequest &request)
{
    if (request.size() < 4)
        return {request.error(DeviceError::BadLength)};
    const QByteArrayView text = request.payload.sliced(4);
    // The digits are raw values 0..9, not ASCII, so fourteen typed characters such as "0" (48)
    // remain ordinary text.
    if (request.port() == AllPorts && request.at(2) == 0 && text.size() == ClockDigits &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= 0 && c <= 9; })) {
        // Line 0 of fourteen single-digit values to every port is the clock, not a text.
        m_clock = text.toByteArray();
        return {request.echo()};
    }
    const auto ports = addressed(request.port(), request.inputSide());
    if (ports.empty())
        return {request.error(DeviceError::BadPort)};
    // A line with the same index is replaced; other lines stay until a header starts a new text.
    for (Port *p : ports)
        p->settings.lines.insert(request.at(2), text.toByteArray());
    return {request.echo()};
}

// Here the read flag means recall, not query. It changes the settings and is answered by an echo,
// so it may address all ports at once.
AnswerFrames OsdSim::mode(const DeviceRequest &request)
{
    if (request.size() != 3)
        return {request.error(DeviceError::BadLength)};
    const bool recall = request.isRead();
    const int slot = request.at(2);
    // Slots 0..7 can be saved and recalled; 8 can only be recalled.
    if (slot > FactoryMode || (!recall && slot == FactoryMode))
        return {request.error(DeviceError::BadValue)};
    const auto ports = addressed(request.port(), request.inputSide());
    if (ports.empty())
        return {request.error(DeviceError::BadPort)};
    for (Port *p : ports) {
        // The snapshot covers the whole Settings, text and lines included. Glyphs live outside it,
        // so neither saving nor recalling a mode changes them.
        if (!recall)
            p->modes[slot] = p->settings;
        else if (slot < ModeCount && p->modes[slot])
            p->settings = *p->modes[slot];
        else
            p->settings = Settings{}; // factory data, also for a mode never saved
    }
    return {request.echo()};
}

AnswerFrames OsdSim::size(const DeviceRequest &request)
{
    if (request.size() != 4)
        return {request.error(DeviceError::BadLength)};
    if (request.isRead()) {
        const Port *p = single(request.port(), request.inputSide());
        if (!p)
            return {request.error(DeviceError::BadPort)};
        return {request.reply(
            {request.port(), request.flags(), p->settings.width, p->settings.height})};
    }
    // Both limits are included and there is no lower one, so 120 by 66 and 0 by 0 are accepted.
    if (request.at(2) > MaxWidth || request.at(3) > MaxHeight)
        return {request.error(DeviceError::BadValue)};
    const auto ports = addressed(request.port(), request.inputSide());
    if (ports.empty())
        return {request.error(DeviceError::BadPort)};
    for (Port *p : ports) {
        p->settings.width = request.at(2);
        p->settings.height = request.at(3);
    }
    return {request.echo()};
}

AnswerFrames OsdSim::glyph(const DeviceRequest &request)
{
    // Port, flags, index and 32 glyph bytes make 35; a read must have the full length too, with
    // its glyph bytes ignored.
    if (request.size() != 3 + GlyphSize)
        return {request.error(DeviceError::BadLength)};
    const int index = request.at(2);
    if (index >= GlyphCount)
        return {request.error(DeviceError::BadValue)};
    if (request.isRead()) {
        const Port *p = single(request.port(), request.inputSide());
        if (!p)
            return {request.error(DeviceError::BadPort)};
        // The first three bytes come back unchanged, and the stored glyph takes the place of the
        // data sent with the read.
        QByteArray payload = request.payload.first(3).toByteArray();
        payload.append(reinterpret_cast<const char *>(p->glyphs[index].data()), GlyphSize);
        return {request.reply(payload)};
    }
    const auto ports = addressed(request.port(), request.inputSide());
    if (ports.empty())
        return {request.error(DeviceError::BadPort)};
    // The exact length check above guarantees that GlyphSize bytes follow this offset.
    const auto *data = reinterpret_cast<const uint8_t *>(request.payload.data()) + 3;
    for (Port *p : ports)
        std::copy(data, data + GlyphSize, p->glyphs[index].begin());
    return {request.echo()};
}

} // namespace Devsim
