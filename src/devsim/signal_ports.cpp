// Board state requests of the simulated matrix.
#include "devsim/signal_ports.h"

namespace Devsim {

namespace {

// Keeps the state of every simulated input and output board in memory and answers the requests
// that read or change it. answer() picks a handler by request code; the handlers check the request
// before they store anything, so a refused one changes nothing. A set is mostly echoed, while a
// read is answered from the stored values. Outputs have no timing of their own: it is looked up
// through the routing callback on each request, so a new route shows at once in reports and in
// whether an output picture may be moved.
constexpr uint8_t AlternativeFlag = 0x10; // with bit 5: alternative request; without: step down
constexpr int MaxTypeCode = 12;
constexpr int MaxFormatValue = 16;
constexpr int MaxPositionValue = 100;

// Types 9 to 12 share the 3840x2160 timing, format 3 and a picture default of 50 for the first
// four items.
bool isUhd(uint8_t type)
{
    return type >= 9 && type <= 12;
}

// What a source on such a board typically delivers, so the boards do not all look alike.
SignalPorts::Timing typicalTiming(uint8_t type)
{
    switch (type) {
    case 4: // CVBS
        return {720, 576, false, 50};
    case 5: // YPbPr
        return {1280, 720, true, 60};
    case 6: // VGA
        return {1280, 1024, true, 60};
    default:
        return isUhd(type) ? SignalPorts::Timing{3840, 2160, true, 30} : SignalPorts::Timing{};
    }
}

// 1080p60 where the board's output list has it (PAL for CVBS boards).
uint8_t typicalOutputFormat(uint8_t type)
{
    switch (type) {
    case 1: // SDI
        return 2;
    case 4: // CVBS
    case 5: // YPbPr
        return 1;
    default:
        return isUhd(type) ? 3 : 7;
    }
}

// Repeats a short list over all ports: with the types {3, 6}, index 5 gives 5 % 2 = 1 and so type
// 6. An empty list gives type 0 instead of a division by zero.
int typeAt(const QList<int> &types, int index)
{
    return types.isEmpty() ? 0 : types.at(index % types.size());
}

} // namespace

SignalPorts::SignalPorts(const MatrixConfig &config, std::function<int(int)> routedInput)
    : m_config(config), m_routedInput(std::move(routedInput)), m_inputs(config.inputs),
      m_outputs(config.outputs)
{
    const Edid edid = defaultEdid();
    for (int i = 0; i < config.inputs; ++i) {
        InputPort &port = m_inputs[i];
        port.type = static_cast<uint8_t>(typeAt(config.inputTypes, i));
        port.format = isUhd(port.type) ? 3 : 6;
        port.timing = typicalTiming(port.type);
        port.position.fill(50);
        port.edid = edid;
    }
    for (int o = 0; o < config.outputs; ++o) {
        OutputPort &port = m_outputs[o];
        port.type = static_cast<uint8_t>(typeAt(config.outputTypes, o));
        // The feed type starts equal to the board's own type; the two can be set separately later
        // through portType().
        port.feedType = port.type;
        port.outputFormat = typicalOutputFormat(port.type);
        // These start values must match the defaults that picture() restores, or a restore would
        // not return an output to its initial state.
        if (isUhd(port.type)) {
            port.feedFormat = 3;
            port.picture = {50, 50, 50, 50, 1, 128, 128, 128, 128, 128, 128};
        } else {
            port.picture = {128, 128, 128, 5, 1, 128, 128, 128, 128, 128, 128};
        }
        port.position.fill(50);
        port.edid = edid;
    }
}

// Fills in the leading bytes, leaves the others zero and closes the first 128 bytes with their
// checksum.
SignalPorts::Edid SignalPorts::defaultEdid()
{
    Edid edid{};
    const uint8_t head[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x46, 0x36, 0x01, 0x00,
                            0x01, 0x00, 0x00, 0x00, 0x01, 0x22, 0x01, 0x03, 0x80, 0x35, 0x1E, 0x78};
    std::copy(std::begin(head), std::end(head), edid.begin());
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += edid[i];
    // Makes the 128 bytes add up to a multiple of 256. A sum of 0x3A5 has the low byte 0xA5 = 165,
    // so the checksum is 256 - 165 = 91. The outer mask turns 256 into 0 when the sum is already a
    // multiple.
    edid[127] = static_cast<uint8_t>((256 - (sum & 0xFF)) & 0xFF);
    return edid;
}

// Lists the same codes as the switch in answer(); a code added to one must be added to the other.
// A code that is missing there gets an empty answer list.
bool SignalPorts::handles(uint8_t code)
{
    switch (code) {
    case 0x96:
    case 0xB0:
    case 0xB1:
    case 0xB2:
    case 0xB3:
    case 0xB5:
    case 0xB6:
    case 0xB7:
    case 0xB8:
    case 0xB9:
    case 0xBA:
    case 0xC4:
        return true;
    default:
        return false;
    }
}

AnswerFrames SignalPorts::answer(const DeviceRequest &request)
{
    switch (request.code) {
    case 0x96:
        return boardVersion(request);
    case 0xB0:
        return portType(request);
    case 0xB1:
        return portFormat(request);
    case 0xB2:
        return picture(request);
    case 0xB3:
        return position(request);
    case 0xB5:
        return fineTuneSwitch(request);
    case 0xB6:
        return timingRead(request);
    case 0xB7:
        return portReport(request);
    case 0xB8:
        return edidPart(request);
    case 0xB9:
        return hdcp(request);
    case 0xBA:
        return outputInformation(request);
    case 0xC4:
        return audio(request);
    default:
        return {};
    }
}

// Port numbers count from zero, so with 8 inputs 7 is the last valid one.
bool SignalPorts::validPort(uint8_t port, bool input) const
{
    return port < (input ? m_config.inputs : m_config.outputs);
}

// An unknown port gives an empty list, which the callers turn into a BadPort error. This way a
// single port and a broadcast run through the same loops.
std::vector<int> SignalPorts::addressed(uint8_t port, bool input) const
{
    std::vector<int> ports;
    if (port == AllPorts) {
        const int count = input ? m_config.inputs : m_config.outputs;
        for (int i = 0; i < count; ++i)
            ports.push_back(i);
    } else if (validPort(port, input)) {
        ports.push_back(port);
    }
    return ports;
}

// The item flag has opposite senses on the two sides. On an input it selects the board's own type
// and its absence the second type; on an output it selects the feed type and its absence the
// board's own type.
AnswerFrames SignalPorts::portType(const DeviceRequest &request)
{
    if (request.size() != 3)
        return {request.error(DeviceError::BadLength)};
    const bool input = request.inputSide();
    const bool item = (request.flags() & ItemFlag) != 0;
    const std::vector<int> ports = addressed(request.port(), input);
    if (ports.empty())
        return {request.error(DeviceError::BadPort)};

    if (request.isRead()) {
        AnswerFrames answers;
        // A broadcast read gives a separate reply for each port, carrying that port's real number
        // instead of the broadcast one.
        for (int p : ports) {
            uint8_t value;
            if (input) {
                value = item ? m_inputs[p].type : m_inputs[p].secondType;
            } else {
                const OutputPort &out = m_outputs[p];
                // An HDBST output answers its own-type read with its connector variant.
                value = item ? out.feedType : (out.type == 2 ? out.variant : out.type);
            }
            answers.append(request.reply({static_cast<uint8_t>(p), request.flags(), value}));
            // Asked for its own type, an input board also reports its format and timing.
            if (input && item)
                answers.append(inputReport(static_cast<uint8_t>(p)));
        }
        return answers;
    }

    const uint8_t code = request.at(2);
    // Checked before the loop, so a bad code in a broadcast leaves every port as it was.
    if (code > MaxTypeCode)
        return {request.error(DeviceError::BadValue)};
    for (int p : ports) {
        if (input) {
            (item ? m_inputs[p].type : m_inputs[p].secondType) = code;
        } else if (item) {
            m_outputs[p].feedType = code;
        } else if (m_outputs[p].type == 2 && code <= 1) {
            // On a type 2 output the codes 0 and 1 choose the variant and the type stays 2, which
            // is what the read above reports. Code 5 would change the type itself, and on an
            // output of type 3 code 1 does so too.
            m_outputs[p].variant = code;
        } else {
            m_outputs[p].type = code;
        }
    }
    // One echo answers the whole set, however many ports it changed.
    return {request.echo()};
}

// An input has a single format, so the item flag matters only for outputs, where it selects the
// feed format instead of the output format.
AnswerFrames SignalPorts::portFormat(const DeviceRequest &request)
{
    if (request.size() != 3)
        return {request.error(DeviceError::BadLength)};
    const bool input = request.inputSide();
    const bool item = (request.flags() & ItemFlag) != 0;
    const std::vector<int> ports = addressed(request.port(), input);
    if (ports.empty())
        return {request.error(DeviceError::BadPort)};

    if (request.isRead()) {
        AnswerFrames answers;
        for (int p : ports) {
            const uint8_t value =
                input ? m_inputs[p].format
                      : (item ? m_outputs[p].feedFormat : m_outputs[p].outputFormat);
            answers.append(request.reply({static_cast<uint8_t>(p), request.flags(), value}));
        }
        return answers;
    }
    const uint8_t value = request.at(2);
    // The limit is inclusive: 16 is stored, 17 is refused.
    if (value > MaxFormatValue)
        return {request.error(DeviceError::BadValue)};
    for (int p : ports) {
        if (input)
            m_inputs[p].format = value;
        else
            (item ? m_outputs[p].feedFormat : m_outputs[p].outputFormat) = value;
    }
    return {request.echo()};
}

// The port must already be validated, since it indexes the inputs directly or goes to the routing
// callback.
SignalPorts::Timing SignalPorts::timingOf(uint8_t port, bool input) const
{
    if (input)
        return m_inputs[port].timing;
    const int source = m_routedInput(port);
    // An output without a valid source reports an all-zero timing, which also makes
    // outputCanMovePicture() refuse it.
    if (source < 0 || source >= m_config.inputs)
        return Timing{0, 0, false, 0};
    return m_inputs[source].timing;
}

// Builds the part that the timing answers share, with the high byte first: 1920 is sent as 07 80
// and 1080 as 04 38. The scan mode and rate are left to the callers, because 0xB6 and 0xB7 encode
// them differently.
QByteArray SignalPorts::timingPayload(uint8_t port, bool input, uint8_t flags) const
{
    const Timing t = timingOf(port, input);
    QByteArray payload;
    for (uint8_t b :
         {port, flags, static_cast<uint8_t>(t.width >> 8), static_cast<uint8_t>(t.width & 0xFF),
          static_cast<uint8_t>(t.height >> 8), static_cast<uint8_t>(t.height & 0xFF)})
        payload.append(static_cast<char>(b));
    return payload;
}

// Answers with two frames of the same code, first the status and then the timing. The item flag in
// the second byte tells them apart.
AnswerFrames SignalPorts::portReport(const DeviceRequest &request)
{
    if (request.size() != 7)
        return {request.error(DeviceError::BadLength)};
    const bool input = request.inputSide();
    const uint8_t port = request.port();
    if (!validPort(port, input))
        return {request.error(DeviceError::BadPort)};
    const uint8_t side = input ? InputFlag : 0;

    QByteArray status;
    status.append(static_cast<char>(port));
    status.append(static_cast<char>(ReadFlag | side));
    status.append(static_cast<char>(0x0F));
    if (input) {
        const InputPort &in = m_inputs[port];
        // The single input format fills both format places, so the status has the same length as
        // that of an output.
        for (uint8_t b : {in.type, in.secondType, in.format, in.format})
            status.append(static_cast<char>(b));
    } else {
        const OutputPort &out = m_outputs[port];
        for (uint8_t b : {out.feedType, out.type, out.feedFormat, out.outputFormat})
            status.append(static_cast<char>(b));
    }
    const Timing t = timingOf(port, input);
    QByteArray timing = timingPayload(port, input, ReadFlag | ItemFlag | side);
    // Bit 7 marks a progressive picture and the low seven bits hold the rate: progressive at 60
    // gives 0x80 | 0x3C = 0xBC, interlaced at 50 gives 0x32.
    timing.append(static_cast<char>((t.progressive ? 0x80 : 0) | (t.rate & 0x7F)));
    return {request.reply(status), request.reply(timing)};
}

// Sent along with a type read, whose request has another code, so the frames are built directly
// with code 0xB7. The status frame carries only the format and leaves the three bytes before it
// zero.
AnswerFrames SignalPorts::inputReport(uint8_t port) const
{
    const uint8_t reportCode = 0xB7;
    QByteArray status;
    for (uint8_t b : {port, static_cast<uint8_t>(ReadFlag | InputFlag), uint8_t(0x01), uint8_t(0),
                      uint8_t(0), uint8_t(0), m_inputs[port].format})
        status.append(static_cast<char>(b));
    const Timing t = timingOf(port, true);
    QByteArray timing = timingPayload(port, true, ReadFlag | InputFlag | ItemFlag);
    timing.append(static_cast<char>((t.progressive ? 0x80 : 0) | (t.rate & 0x7F)));
    return {ControlFrame::make(reportCode, status), ControlFrame::make(reportCode, timing)};
}

// Decides for position() whether an output accepts a move. It depends on the current route and
// format, so the same request can succeed or fail after either changes.
bool SignalPorts::outputCanMovePicture(int output) const
{
    const OutputPort &out = m_outputs[output];
    if (out.type == 0 || out.type == 8)
        return false;
    // The scaler needs a 1080p feed and, on DVI, VGA and HDMI boards, an output resolution of
    // 1024x768, 1280x720 or 1920x1080 (entries 0, 1 and 7 of the output list).
    const Timing feed = timingOf(static_cast<uint8_t>(output), false);
    if (feed.width != 1920 || feed.height != 1080)
        return false;
    const bool scaled = out.type == 3 || out.type == 6 || out.type == 7;
    // With a 1080p feed, a type 3 output at format 7 passes and at format 3 is refused, while a
    // type 4 output passes at any format.
    return !scaled || out.outputFormat == 0 || out.outputFormat == 1 || out.outputFormat == 7;
}

AnswerFrames SignalPorts::timingRead(const DeviceRequest &request)
{
    const bool input = request.inputSide();
    if (!validPort(request.port(), input))
        return {request.error(DeviceError::BadPort)};
    const Timing t = timingOf(request.port(), input);
    QByteArray payload =
        timingPayload(request.port(), input, ReadFlag | ItemFlag | (input ? InputFlag : 0));
    // Scan mode and rate take a byte each here, so progressive at 60 ends in 01 3C, where
    // portReport() packs both into one.
    payload.append(static_cast<char>(t.progressive ? 1 : 0));
    payload.append(static_cast<char>(t.rate));
    return {request.reply(payload)};
}

AnswerFrames SignalPorts::picture(const DeviceRequest &request)
{
    if (request.size() != 3)
        return {request.error(DeviceError::BadLength)};
    if (request.inputSide() || !validPort(request.port(), false))
        return {request.error(DeviceError::BadPort)};
    // The low four bits of the flags choose the item; the higher ones say what to do with it.
    const int index = request.flags() & 0x0F;
    OutputPort &out = m_outputs[request.port()];
    if (index >= PictureItems || out.type == 8)
        return {request.error(DeviceError::BadValue)};
    const uint8_t flags = request.flags();
    // A reference into the stored state, so the assignments below change the output directly.
    uint8_t &value = out.picture[index];
    if (request.isRead())
        return {request.reply({request.port(), flags, value})};
    // Both bits are needed; with only one of them set the request is an ordinary set. Item 3 goes
    // back to 5 on most boards but to 50 on types 9 to 12, item 4 to 1 on all, and item 0 to 128
    // or 50.
    if ((flags & (ItemFlag | AlternativeFlag)) == (ItemFlag | AlternativeFlag)) {
        // The alternative request restores the item's default and reports it like a read.
        value = isUhd(out.type) && index < 4 ? 50 : (index == 3 ? 5 : (index == 4 ? 1 : 128));
        return {request.reply({request.port(), static_cast<uint8_t>(flags | ReadFlag), value})};
    }
    value = request.at(2);
    return {request.echo()};
}

// Handles four requests on one value: read, step by one, restore to the middle and set. The order
// of the tests matters, since the alternative flag means a step down without the item flag and a
// restore with it.
AnswerFrames SignalPorts::position(const DeviceRequest &request)
{
    if (request.size() != 3)
        return {request.error(DeviceError::BadLength)};
    const bool input = request.inputSide();
    const uint8_t port = request.port();
    if (!validPort(port, input))
        return {request.error(DeviceError::BadPort)};
    const int index = request.flags() & 0x0F;
    if (index >= PositionItems)
        return {request.error(DeviceError::BadValue)};
    // Only scaled boards can move their picture: CVBS, component and VGA inputs, and outputs
    // whose scaler is set up for it.
    const uint8_t type = input ? m_inputs[port].type : 0;
    const bool adjustable = input ? (type >= 4 && type <= 6) : outputCanMovePicture(port);
    if (!adjustable)
        return {request.error(DeviceError::BadValue)};

    uint8_t &value = input ? m_inputs[port].position[index] : m_outputs[port].position[index];
    const uint8_t flags = request.flags();
    // Steps and restores are answered as if the item had been read, so the sender learns the
    // resulting value, which its request did not contain.
    const uint8_t readAnswerFlags =
        static_cast<uint8_t>(ReadFlag | (flags & InputFlag) | ItemFlag | index);
    if (request.isRead())
        return {request.reply({port, flags, value})};
    // A step stops at 0 or 100 and is still answered: a step up from 100 reports 100 again, not an
    // error. The value byte of the request is not used.
    if ((flags & ItemFlag) == 0) {
        if (flags & AlternativeFlag) {
            if (value > 0)
                --value;
        } else if (value < MaxPositionValue) {
            ++value;
        }
        return {request.reply({port, readAnswerFlags, value})};
    }
    if (flags & AlternativeFlag) {
        value = 50;
        return {request.reply({port, readAnswerFlags, value})};
    }
    if (request.at(2) > MaxPositionValue)
        return {request.error(DeviceError::BadValue)};
    value = request.at(2);
    return {request.echo()};
}

// Only checks and echoes the request; no state is kept for it. When both the value and the port
// are wrong, the value error is the one reported.
AnswerFrames SignalPorts::fineTuneSwitch(const DeviceRequest &request)
{
    if (request.size() != 3)
        return {request.error(DeviceError::BadLength)};
    if (!validPort(request.port(), request.inputSide()) || request.at(2) > 1)
        return {request.error(request.at(2) > 1 ? DeviceError::BadValue : DeviceError::BadPort)};
    return {request.echo()};
}

// Applies to outputs of type 8 only, and the side flag of the request is not looked at.
AnswerFrames SignalPorts::hdcp(const DeviceRequest &request)
{
    if (request.size() != 3)
        return {request.error(DeviceError::BadLength)};
    const uint8_t port = request.port();
    if (request.isRead()) {
        if (!validPort(port, false))
            return {request.error(DeviceError::BadPort)};
        if (m_outputs[port].type != 8)
            return {request.error(DeviceError::BadValue)};
        return {request.reply({port, request.flags(), m_outputs[port].hdcp})};
    }
    const uint8_t value = request.at(2);
    if (value != 1 && value != 2)
        return {request.error(DeviceError::BadValue)};
    // A broadcast skips outputs of other types and still succeeds, whereas addressing such an
    // output by its number is an error.
    if (port == AllPorts) {
        for (OutputPort &out : m_outputs) {
            if (out.type == 8)
                out.hdcp = value;
        }
        return {request.echo()};
    }
    if (!validPort(port, false))
        return {request.error(DeviceError::BadPort)};
    if (m_outputs[port].type != 8)
        return {request.error(DeviceError::BadValue)};
    m_outputs[port].hdcp = value;
    return {request.echo()};
}

// Always works on inputs, whatever the side flag says.
AnswerFrames SignalPorts::audio(const DeviceRequest &request)
{
    if (request.size() != 3)
        return {request.error(DeviceError::BadLength)};
    const std::vector<int> ports = addressed(request.port(), true);
    // A broadcast read is refused because the reply has room for one value only. After this check
    // the list has at least one entry, so ports[0] exists.
    if (ports.empty() || (request.isRead() && request.port() == AllPorts))
        return {request.error(DeviceError::BadPort)};
    if (request.isRead())
        return {request.reply({request.port(), request.flags(), m_inputs[ports[0]].audio})};
    if (request.at(2) > 1)
        return {request.error(DeviceError::BadValue)};
    for (int p : ports)
        m_inputs[p].audio = request.at(2);
    return {request.echo()};
}

AnswerFrames SignalPorts::boardVersion(const DeviceRequest &request)
{
    if (request.size() != 9)
        return {request.error(DeviceError::BadLength)};
    const uint8_t port = request.port();
    const uint8_t kind = request.at(1);
    bool valid;
    // The kind decides which port numbers are valid: 0 and 1 accept only port 0, 2 and 3 any
    // output, and 0x44 any input.
    switch (kind) {
    case 0:
    case 1:
        valid = port == 0;
        break;
    case 2:
    case 3:
        valid = validPort(port, false);
        break;
    case 0x44:
        valid = validPort(port, true);
        break;
    default:
        return {request.error(DeviceError::BadValue)};
    }
    if (!valid)
        return {request.error(DeviceError::BadPort)};
    QByteArray payload;
    payload.append(static_cast<char>(port));
    payload.append(static_cast<char>(kind));
    // Two header bytes, six characters and the closing zero make nine bytes, the same length as
    // the request.
    payload.append("V1.0.3", 6);
    payload.append('\0');
    return {request.reply(payload)};
}

AnswerFrames SignalPorts::outputInformation(const DeviceRequest &request)
{
    if (!validPort(request.port(), false))
        return {request.error(DeviceError::BadPort)};
    const OutputPort &out = m_outputs[request.port()];
    // An output without a route has a negative source, which is reported as 0xFF.
    const int source = m_routedInput(request.port());
    return {request.reply({request.port(), ReadFlag, out.type, out.outputFormat,
                           static_cast<uint8_t>(source < 0 ? 0xFF : source), 0})};
}

// Transfers one part of a port's EDID per request. Whatever check fails, the error only tells
// whether a read or a write went wrong, unlike the separate port, length and value errors of the
// other handlers.
AnswerFrames SignalPorts::edidPart(const DeviceRequest &request)
{
    const bool read = request.isRead();
    const uint8_t failure = read ? DeviceError::EdidReadFailed : DeviceError::EdidWriteFailed;
    const bool input = request.inputSide();
    const uint8_t port = request.port();
    const int offset = request.at(2);
    const int fullSize = 3 + EdidPartSize;
    // A read may consist of the three header bytes alone or be padded to full size; a write must
    // bring the whole part.
    const bool sizeOk =
        read ? (request.size() == 3 || request.size() == fullSize) : request.size() == fullSize;
    if (!validPort(port, input) || offset % EdidPartSize != 0 || !sizeOk)
        return {request.error(failure)};
    Edid &edid = input ? m_inputs[port].edid : m_outputs[port].edid;
    if (read) {
        // The reply repeats the port and offset of the request, so the sender can tell which part
        // it received.
        QByteArray payload = request.payload.first(3).toByteArray();
        payload[1] = static_cast<char>(request.flags());
        payload.append(reinterpret_cast<const char *>(edid.data()) + offset, EdidPartSize);
        return {request.reply(payload)};
    }
    const auto *data = reinterpret_cast<const uint8_t *>(request.payload.data()) + 3;
    // The part is stored as sent. The checksum is not recalculated, since it covers bytes that may
    // arrive in other parts.
    std::copy(data, data + EdidPartSize, edid.begin() + offset);
    return {request.echo()};
}

} // namespace Devsim
