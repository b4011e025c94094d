// Request handling of the simulated matrix: routing, scenes, names and module relay here; board,
// OSD and wall requests in their own classes.
#include "devsim/matrix_model.h"

#include "devsim/network_module_model.h"

#include <algorithm>
#include <map>

namespace Devsim {

namespace {

constexpr uint8_t DeviceInformationCode = 0x95;
constexpr uint8_t RouteTableCode = 0x11;
constexpr uint8_t RouteReportCode = 0x01;
constexpr uint8_t EnhancedFlag = 0x80;
constexpr uint8_t AltUhdMarker = 0xAF;
constexpr uint8_t EntryHasInputMarker = 0xAF;
constexpr uint8_t LcmDefaultFlag = 0x40;
// Two leading bytes and both 21-byte lines, 2 + 2 * 21 = 44, which is the only size accepted for a
// write.
constexpr int LcmWriteSize = 2 + 2 * MatrixModel::LcmLineSize;

// Cuts or pads the text to 20 characters and adds the zero, so the result is 21 bytes for text of
// any length. "QELVO MATRIX" has 12 characters and gets 8 spaces.
QByteArray paddedLine(const QByteArray &text)
{
    QByteArray line = text.left(MatrixModel::LcmLineSize - 1);
    line = line.leftJustified(MatrixModel::LcmLineSize - 1, ' ');
    line.append('\0');
    return line;
}

} // namespace

// The signal and wall parts get a callback instead of a copy of the routes, so they see the
// current input of an output each time they ask. The callbacks capture this model's address, one
// more reason why it must not be copied.
MatrixModel::MatrixModel(const MatrixConfig &config, NetworkModuleModel *module)
    : m_config(config), m_module(module), m_routes(config.outputs),
      m_signal(m_config, [this](int output) { return routedInput(output); }), m_osd(m_config),
      m_wall(m_config, [this](int output) { return routedInput(output); }),
      m_scenes(config.sceneCount)
{
    // Outputs start on the inputs in turn, beginning again when the inputs run out: with 4 inputs,
    // output 5 starts on input 1 (both counted from 0).
    for (int o = 0; o < config.outputs; ++o)
        m_routes[o] = o % config.inputs;
}

// Gives -1 for an output outside the table, so callers may ask without checking the range first.
int MatrixModel::routedInput(int output) const
{
    return output >= 0 && output < static_cast<int>(m_routes.size()) ? m_routes[output] : -1;
}

QByteArray MatrixModel::deviceInformation() const
{
    QByteArray payload;
    payload.append(static_cast<char>(m_config.enhanced ? EnhancedFlag : 0));
    payload.append(static_cast<char>(m_config.outputs));
    payload.append(static_cast<char>(m_config.inputs));
    // The optional bytes are sent only as far as the configuration needs them, so a plain
    // matrix answers in the short three-byte form.
    int length = 3;
    // The bytes are known by their position, so a later one forces all those before it. With
    // altUhd set and nothing else, the chassis byte carries the computed size and the modes byte 0
    // instead of the -1 for "not reported".
    if (m_config.altUhd)
        length = 6;
    else if (m_config.modes >= 0)
        length = 5;
    else if (m_config.chassis > 0)
        length = 4;
    if (length >= 4)
        payload.append(static_cast<char>(m_config.chassisSize()));
    if (length >= 5)
        payload.append(static_cast<char>(std::max(0, m_config.modes)));
    if (length >= 6)
        payload.append(static_cast<char>(AltUhdMarker));
    return ControlFrame::make(DeviceInformationCode, payload);
}

QByteArray MatrixModel::routeTable() const
{
    QByteArray payload;
    for (int input : m_routes)
        payload.append(static_cast<char>(input));
    return ControlFrame::make(RouteTableCode, payload);
}

// The three parts are asked first, so a code that one of them claims never reaches the switch
// below. Codes claimed by nobody are answered with an error rather than silence.
AnswerFrames MatrixModel::answer(QByteArrayView frame)
{
    const DeviceRequest request = DeviceRequest::fromFrame(frame);
    if (SignalPorts::handles(request.code))
        return m_signal.answer(request);
    if (OsdSim::handles(request.code))
        return m_osd.answer(request);
    if (WallStore::handles(request.code))
        return m_wall.answer(request);
    switch (request.code) {
    case 0x01:
        return singleSwitch(request);
    // Echoed back without touching any state.
    case 0x12:
        return {request.echo()};
    case 0x44:
        return switchLoopNames(request);
    case 0x94:
        return multiRoute(request);
    case 0x97:
        return saveScene(request);
    case 0x98:
        return recallScene(request);
    case 0x99:
        return sceneCapability(request);
    case 0x9A:
        return moduleConfiguration(request);
    case 0x9B:
        return moduleWrite(request);
    default:
        return {request.error(DeviceError::BadValue)};
    }
}

// The shared end of remote switches and front-panel switches. Indexes are used unchecked, so
// callers must have tested every input and output first. Routes are applied in list order, so the
// last one wins for an output named twice.
AnswerFrames MatrixModel::applyRoutes(const QList<Route> &routes)
{
    for (const Route &route : routes)
        m_routes[route.second] = route.first;
    AnswerFrames answers;
    if (m_config.largeMatrix()) {
        // A large matrix sends one frame per route, with input and output as plain indexes.
        for (const Route &route : routes) {
            const char payload[2] = {static_cast<char>(route.first),
                                     static_cast<char>(route.second)};
            answers.append(ControlFrame::make(RouteReportCode, QByteArrayView(payload, 2)));
        }
        return answers;
    }
    // Small matrices report (input, output mask) pairs, one pair per input.
    std::map<int, uint8_t> masks;
    // Routes from the same input merge into one mask: input 2 to outputs 0 and 3 gives the pair
    // (2, 0x09). The map also puts the pairs in ascending order of input.
    for (const Route &route : routes)
        masks[route.first] |= static_cast<uint8_t>(1u << route.second);
    QByteArray payload;
    for (const auto &[input, mask] : masks) {
        payload.append(static_cast<char>(input));
        payload.append(static_cast<char>(mask));
    }
    // With no routes, such as a pair request that holds no pairs, no report is sent and the device
    // stays silent.
    if (!payload.isEmpty())
        answers.append(ControlFrame::make(RouteReportCode, payload));
    return answers;
}

AnswerFrames MatrixModel::frontPanelSwitch(int input, int output)
{
    // An empty result means that nothing was switched. A valid switch always yields a report, even
    // if the route was already set.
    if (input < 0 || input >= m_config.inputs || output < 0 || output >= m_config.outputs)
        return {};
    return applyRoutes({{input, output}});
}

AnswerFrames MatrixModel::singleSwitch(const DeviceRequest &request)
{
    if (request.size() != 2)
        return {request.error(DeviceError::BadLength)};
    const int input = request.at(0);
    if (input >= m_config.inputs)
        return {request.error(DeviceError::BadPort)};
    QList<Route> routes;
    // The second byte changes its meaning with the matrix size: 5 is output 5 on a large matrix,
    // but outputs 0 and 2 on a small one.
    if (m_config.largeMatrix()) {
        if (request.at(1) >= m_config.outputs)
            return {request.error(DeviceError::BadPort)};
        routes.append({input, request.at(1)});
    } else {
        const unsigned mask = request.at(1);
        // A switch to no output is refused, and so is a bit beyond the last output: with 4
        // outputs, 0x10 >> 4 leaves 1. The whole request is then rejected and no route changes.
        if (mask == 0 || (mask >> m_config.outputs) != 0)
            return {request.error(DeviceError::BadPort)};
        for (int o = 0; o < m_config.outputs; ++o) {
            if (mask & (1u << o))
                routes.append({input, o});
        }
    }
    return applyRoutes(routes);
}

AnswerFrames MatrixModel::multiRoute(const DeviceRequest &request)
{
    if (request.size() < 1)
        return {request.error(DeviceError::BadLength)};
    QList<Route> routes;
    // Only collects the route after checking both ports. Nothing is applied before the whole
    // request has passed, so a bad port late in the list leaves all routes as they were.
    const auto add = [&](int input, int output) {
        if (input >= m_config.inputs || output >= m_config.outputs)
            return false;
        routes.append({input, output});
        return true;
    };
    switch (request.at(0)) {
    case 0x00: // one output and its input
        if (request.size() != 3)
            return {request.error(DeviceError::BadLength)};
        if (!add(request.at(1), request.at(2)))
            return {request.error(DeviceError::BadPort)};
        break;
    case 0x01: // (input, output) pairs
        // One byte for the kind plus two per pair makes a valid size odd.
        if (request.size() % 2 != 1)
            return {request.error(DeviceError::BadLength)};
        for (int i = 1; i + 1 < request.size(); i += 2) {
            if (!add(request.at(i), request.at(i + 1)))
                return {request.error(DeviceError::BadPort)};
        }
        break;
    case 0x02: // one input to the outputs of a bitmap, 0x80 >> (output mod 8) of byte output / 8
        if (request.size() < 3)
            return {request.error(DeviceError::BadLength)};
        // The first output is the highest bit: 0x41 in the first bitmap byte means outputs 1 and
        // 7, and 0x80 in the second means output 8. Clear bits may lie beyond the last output;
        // only set ones are checked.
        for (int byte = 2; byte < request.size(); ++byte) {
            for (int bit = 0; bit < 8; ++bit) {
                if (request.at(byte) & (0x80 >> bit)) {
                    if (!add(request.at(1), (byte - 2) * 8 + bit))
                        return {request.error(DeviceError::BadPort)};
                }
            }
        }
        // An empty bitmap never calls add, so the input has to be checked here as well.
        if (request.at(1) >= m_config.inputs)
            return {request.error(DeviceError::BadPort)};
        break;
    default:
        return {request.error(DeviceError::BadValue)};
    }
    return applyRoutes(routes);
}

QByteArray MatrixModel::lcmLine(int index) const
{
    // The default texts are built on each read and the stored lines stay untouched. The stored
    // lines are reached only after a write has cleared the flag, and that same write filled them.
    if (m_lcmDefault) {
        return paddedLine(index == 0 ? QByteArray("QELVO MATRIX")
                                     : QByteArray::number(m_config.outputs) + 'x' +
                                           QByteArray::number(m_config.inputs));
    }
    return m_lcmLines[index];
}

AnswerFrames MatrixModel::switchLoopNames(const DeviceRequest &request)
{
    // A read answers in the layout of a write: two leading bytes, then both lines, 44 bytes in
    // all.
    if (request.isRead()) {
        QByteArray payload;
        payload.append('\0');
        payload.append(static_cast<char>(ReadFlag | 0x01 | (m_lcmDefault ? LcmDefaultFlag : 0)));
        payload.append(lcmLine(0));
        payload.append(lcmLine(1));
        return {request.reply(payload)};
    }
    if (request.size() != LcmWriteSize)
        return {request.error(DeviceError::BadLength)};
    m_lcmDefault = (request.flags() & LcmDefaultFlag) != 0;
    for (int i = 0; i < 2; ++i) {
        QByteArray line = request.payload.sliced(2 + i * LcmLineSize, LcmLineSize).toByteArray();
        // The last byte is forced to zero whatever was sent, so a stored line is always
        // terminated.
        line[LcmLineSize - 1] = '\0';
        m_lcmLines[i] = line;
    }
    return {request.echo()};
}

AnswerFrames MatrixModel::sceneCapability(const DeviceRequest &request)
{
    QByteArray payload;
    payload.append(static_cast<char>(m_config.sceneCount));
    if (m_config.entryHasInput)
        payload.append(static_cast<char>(EntryHasInputMarker));
    return {request.reply(payload)};
}

AnswerFrames MatrixModel::saveScene(const DeviceRequest &request)
{
    if (request.size() != 1)
        return {request.error(DeviceError::BadLength)};
    const int slot = request.at(0);
    // With a scene count of 0 every slot is refused. Saving into a used slot replaces its scene.
    if (slot >= static_cast<int>(m_scenes.size()))
        return {request.error(DeviceError::BadValue)};
    // Routes and wall layout are stored together as copies, so later switches do not change a
    // saved scene.
    m_scenes[slot] = Scene{m_routes, m_wall.layout()};
    return {request.echo()};
}

AnswerFrames MatrixModel::recallScene(const DeviceRequest &request)
{
    if (request.size() != 1)
        return {request.error(DeviceError::BadLength)};
    const int slot = request.at(0);
    // A slot that exists but was never saved is refused like one out of range, before any state
    // changes.
    if (slot >= static_cast<int>(m_scenes.size()) || !m_scenes[slot])
        return {request.error(DeviceError::BadValue)};
    m_routes = m_scenes[slot]->routes;
    m_wall.setLayout(m_scenes[slot]->layout);
    // The recalled routes reach the tool as a route table, like any change of many routes.
    return {request.echo(), routeTable()};
}

AnswerFrames MatrixModel::moduleConfiguration(const DeviceRequest &request)
{
    if (!m_module)
        return {DeviceError::answer(0, request.code, DeviceError::BadValue)};
    return {request.reply(m_module->configurationText())};
}

AnswerFrames MatrixModel::moduleWrite(const DeviceRequest &request)
{
    // A missing module and a line the module does not accept get the same error answer.
    if (!m_module || !m_module->applyWannLine(request.payload))
        return {DeviceError::answer(0, request.code, DeviceError::BadValue)};
    return {request.reply(QByteArrayView())};
}

} // namespace Devsim
