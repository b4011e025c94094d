// What each answer code means and who receives it.
#include "device/response_dispatch.h"

#include "base/text_tables.h"
#include "device/board_states.h"
#include "device/connect_flow.h"
#include "device/device_messages.h"
#include "device/device_state.h"
#include "link/control_frame.h"
#include "link/matrix_commands.h"
#include "link/module_config.h"

#include <QByteArray>

namespace {

// Flag bits in the second payload byte of port answers. For example, 0xE0 is all three together,
// the flags byte for an input with the item bit set, and 0xA0 is the same for an output.
constexpr uint8_t ReadBit = 0x80;
constexpr uint8_t InputBit = 0x40;
constexpr uint8_t ItemBit = 0x20;
// Chassis from this size up exchange the wall layout in chunks and have no scene capability read.
constexpr int LargeChassis = 36;

// The cast keeps bytes from 0x80 up positive where char is signed; without it a comparison such as
// == 0xAF would fail. The index is not checked here, so callers test the payload size first.
uint8_t at(QByteArrayView payload, int index)
{
    return static_cast<uint8_t>(payload.at(index));
}

template <typename T> T *orDefault(T *given, T *fallback)
{
    return given ? given : fallback;
}

// Returns null for a code without a name of its own, and the caller then leaves that part of the
// message blank.
const char *osdOperationKey(uint8_t failedCode)
{
    switch (failedCode) {
    case 0x80:
        return "String_Transparent";
    case 0x81:
        return "String_Position";
    case 0x82:
        return "String_Font";
    case 0x83:
        return "String_SetColor";
    case 0x85:
        return "String_Text_Content";
    case 0x86:
        return "String_Alpha";
    case 0x87:
        return "String_Display";
    case 0x88:
        return "String_SaveOrLoad";
    case 0x89:
        return "String_OSD_Size";
    default:
        return nullptr; // 0x84 has an empty name
    }
}

} // namespace

// The three texts go into one arg() call, which fills the markers in a single pass, so a percent
// sign inside a translated text is not taken for a marker.
QString osdFailureMessage(uint8_t failedCode)
{
    const char *key = osdOperationKey(failedCode);
    return QStringLiteral("%1:%2 %3!")
        .arg(uiText("String_OSD_CTRL"), key ? uiText(key) : QString(), uiText("String_Failed"));
}

// Installing an empty target set at once points the owners at the no-op members, so an answer
// arriving before the real setTargets() call is dropped quietly instead of reaching a null
// pointer.
ResponseDispatch::ResponseDispatch(DeviceState &device, BoardStates &boards, RequestSender &sender,
                                   ConnectFlow *connectFlow)
    : m_device(device), m_boards(boards), m_sender(sender), m_connectFlow(connectFlow)
{
    setTargets({});
}

// Replaces the whole set: an owner left null in a later call goes back to its no-op member and
// does not keep the earlier object.
void ResponseDispatch::setTargets(const DispatchTargets &targets)
{
    m_targets.routing = orDefault(targets.routing, &m_noRouting);
    m_targets.shell = orDefault(targets.shell, &m_noShell);
    m_targets.signal = orDefault(targets.signal, &m_noSignal);
    m_targets.fineTune = orDefault(targets.fineTune, &m_noFineTune);
    m_targets.osd = orDefault(targets.osd, &m_noOsd);
    m_targets.wall = orDefault(targets.wall, &m_noWall);
    m_targets.scenes = orDefault(targets.scenes, &m_noScenes);
    m_targets.edid = orDefault(targets.edid, &m_noEdid);
    m_targets.extender = orDefault(targets.extender, &m_noExtender);
    m_targets.upgrade = orDefault(targets.upgrade, &m_noUpgrade);
    m_targets.network = orDefault(targets.network, &m_noNetwork);
    m_targets.advancedSwitch = orDefault(targets.advancedSwitch, &m_noAdvancedSwitch);
    m_targets.link = orDefault(targets.link, &m_noLink);
    // The board states get the resolved pointers, not the caller's, so they too receive a no-op
    // owner in place of null.
    m_boards.setTargets(m_targets.signal, m_targets.routing, m_targets.fineTune);
}

// The validity check must come first, because command and payload are cut out of the frame on the
// strength of it. The result says nothing about whether the frame was accepted.
bool ResponseDispatch::dispatchFrame(QByteArrayView frame)
{
    if (ControlFrame::isValid(frame))
        dispatch(ControlFrame::command(frame), ControlFrame::payload(frame));
    return true;
}

// Besides received frames, onPortReport() calls this with answers it builds itself, so a handler
// can run nested inside another. Unknown codes and payloads too short for their case are ignored,
// and the result is still true.
bool ResponseDispatch::dispatch(uint8_t code, QByteArrayView payload)
{
    // first() must not be asked for more than the view holds, hence the minimum of the limit and
    // the actual size.
    payload = payload.first(qMin<qsizetype>(255, payload.size()));
    const int length = int(payload.size());
    switch (code) {
    case 0x01:
        onRouteReport(payload);
        break;
    case 0x11:
        onRouteTable(payload);
        break;
    case 0x44:
        if (length >= 2 && (at(payload, 1) & ReadBit))
            m_targets.advancedSwitch->switchLoopNames(payload);
        break;
    case 0x80:
    case 0x81:
    case 0x82:
    case 0x83:
    case 0x84:
    case 0x85:
    case 0x86:
    case 0x87:
    case 0x88:
    case 0x89:
    case 0xBB:
        m_targets.osd->osdAnswer(code, payload);
        break;
    case 0x93:
        onWallLayout(payload);
        break;
    case 0x95:
        onDeviceInformation(payload);
        break;
    case 0x99:
        onSceneCapability(payload);
        break;
    case 0x9A:
        onModuleConfiguration(payload);
        break;
    case 0x9B:
        onModuleWriteDone();
        break;
    case 0xB0:
        m_boards.onTypeAnswer(payload);
        break;
    case 0xB1:
        m_boards.onFormatAnswer(payload);
        break;
    case 0xB2:
    case 0xB3:
        // Only answers with the read bit count as values. The low four bits of the flags are
        // handed over separately as well: flags 0xC3 pass 3 as the third argument.
        if (length >= 3 && (at(payload, 1) & ReadBit)) {
            const int flags = at(payload, 1);
            if (code == 0xB2)
                m_targets.fineTune->pictureValue(at(payload, 0), flags, flags & 0x0F,
                                                 at(payload, 2));
            else
                m_targets.fineTune->positionValue(at(payload, 0), flags, flags & 0x0F,
                                                  at(payload, 2));
        }
        break;
    case 0xB6:
        m_boards.onTimingAnswer(payload);
        break;
    case 0xB7:
        onPortReport(payload);
        break;
    case 0xB8:
        // Exactly three bytes are enough: sliced(3) then yields an empty view, and the owner still
        // learns port, direction and part byte.
        if (length >= 3)
            m_targets.edid->edidPart(at(payload, 0), at(payload, 1) & ReadBit, at(payload, 2),
                                     payload.sliced(3));
        break;
    case 0xB9:
        m_boards.onHdcpAnswer(payload);
        break;
    case 0xC4:
        m_boards.onAudioAnswer(payload);
        break;
    case ControlFrame::ErrorAnswerCode:
        onErrorAnswer(payload);
        break;
    default:
        if ((code >= 0xA0 && code <= 0xAF) || (code >= 0xDA && code <= 0xDF))
            onExtenderAnswer(code, payload);
        break;
    }
    return true;
}

// The same two bytes mean different things by matrix size. On a large matrix 02 05 routes output 5
// to input 2. Otherwise the second byte is a mask, and 02 05 (bits 0 and 2) routes outputs 0 and 2
// to input 2. largeMatrix, set by the device information, picks the reading. Outputs beyond the
// current matrix are skipped.
void ResponseDispatch::onRouteReport(QByteArrayView payload)
{
    const int outputs = m_device.g_iMatrix_M;
    if (m_device.largeMatrix) {
        if (payload.size() >= 2 && at(payload, 1) < outputs)
            m_targets.routing->reportRoute(at(payload, 1), at(payload, 0));
        return;
    }
    // The bound leaves out an odd last byte, which has no mask to go with it.
    for (qsizetype pair = 0; pair + 1 < payload.size(); pair += 2) {
        const int input = at(payload, int(pair));
        const uint8_t mask = at(payload, int(pair + 1));
        for (int output = 0; output < 8 && output < outputs; ++output) {
            if (mask & (1u << output))
                m_targets.routing->reportRoute(output, input);
        }
    }
}

// The position is the output and the byte is its input: 03 00 puts output 0 on input 3 and output
// 1 on input 0. Surplus bytes are ignored, and a short table leaves the remaining outputs
// unreported.
void ResponseDispatch::onRouteTable(QByteArrayView payload)
{
    if (payload.isEmpty())
        return;
    // startConnectionReads() sets the answered flag, so later tables only report routes until that
    // flag is cleared again.
    if (!m_device.deviceAnswered())
        startConnectionReads();
    const int count = qMin(int(payload.size()), m_device.g_iMatrix_M);
    for (int output = 0; output < count; ++output)
        m_targets.routing->reportRoute(output, at(payload, output));
}

// The first route table after a read-all: the device is there, so every page reads its state.
void ResponseDispatch::startConnectionReads()
{
    // Pending only if the layout is read, since the wall layout answer is what clears it in
    // onWallLayout().
    m_device.allInformationPending = m_reads.layout;
    // The scene list is reloaded now with what is known, and once more in onSceneCapability() if
    // that answer arrives with the device's own scene count.
    if (m_reads.scenes) {
        m_targets.scenes->reloadSceneList();
        if (m_device.chassisSize < LargeChassis)
            sendRequest(m_sender, MatrixCommands::sceneCapabilityRead());
    }
    if (m_reads.boards) {
        m_boards.readAllInputs();  // command 7014
        m_boards.readAllOutputs(); // command 7015
    }
    if (m_reads.layout)
        m_targets.wall->readLayout(); // command 5001
    m_device.setDeviceAnswered(true);
    // The OSD read waits for the last output's port report, so it is armed only when the board
    // reads are requested.
    m_device.osdReadPending = m_reads.boards;
}

// A large chassis marks a chunk by a zero first byte, followed by bit 7 and the chunk number: 00
// 83 is chunk 3, with its data from the third byte on. Without bit 7 such an answer is dropped.
// Other payloads are taken as one complete layout.
void ResponseDispatch::onWallLayout(QByteArrayView payload)
{
    if (payload.isEmpty())
        return;
    if (at(payload, 0) == 0 && m_device.chassisSize >= LargeChassis) {
        if (payload.size() >= 2 && (at(payload, 1) & 0x80))
            m_targets.wall->layoutChunk(at(payload, 1) & 0x7F, payload.sliced(2));
    } else {
        m_targets.wall->layoutWhole(payload);
    }
    // The first non-empty layout answer ends the wait; with chunks this does not mean that the
    // last one has arrived.
    m_device.allInformationPending = false;
}

// Payload order is flags, outputs, inputs, then optionally chassis size, mode count and a format
// marker, so the length decides which fields exist. An answer with flag bit 0 set or a zero
// dimension changes nothing.
void ResponseDispatch::onDeviceInformation(QByteArrayView payload)
{
    const int length = int(payload.size());
    if (length < 3)
        return;
    const uint8_t flags = at(payload, 0);
    const int outputs = at(payload, 1);
    const int inputs = at(payload, 2);
    if ((flags & 0x01) || outputs == 0 || inputs == 0)
        return;

    m_device.enhancedDevice = flags & 0x80;
    m_targets.fineTune->setEnhancedTitle(m_device.enhancedDevice);
    m_targets.shell->setOsdTabVisible(!m_device.enhancedDevice);
    m_targets.shell->retitleTabs();

    m_device.altUhdFormats = m_device.enhancedDevice && length >= 6 && at(payload, 5) == 0xAF;
    // Reset because only the scene capability answer, which comes separately, can set it again.
    m_device.entryHasInputByte = false;
    m_targets.wall->rebuildMenus();

    // The chassis byte, when sent, outweighs the port counts: a 4x4 matrix in a chassis of 16
    // counts as large. Eight is the limit because the small route report has one mask bit per
    // output.
    m_device.largeMatrix = length >= 4 ? at(payload, 3) > 8 : (outputs > 8 || inputs > 8);
    if (length == 3)
        m_device.modeCount = DeviceState::DefaultModeCount;
    else if (length == 4)
        m_device.modeCount = at(payload, 3) == 0x50 ? 25 : 30;
    else
        m_device.modeCount = at(payload, 4);
    // A reported count of zero stays stored as zero, but the names fall back to the default number
    // so that the list is not empty.
    const int modeNames =
        m_device.modeCount == 0 ? DeviceState::DefaultModeCount : m_device.modeCount;
    QStringList names;
    const QString mode = uiText("NAMESPACE_MATRIX::String_Mode");
    for (int number = 1; number <= modeNames; ++number)
        names << mode + QString::number(number);
    m_targets.extender->setModeNames(names);

    // Compared before the new size is stored. An unchanged size keeps the board states and pages;
    // a changed one resizes the states before the shell rebuilds, so the rebuild finds them at the
    // new size.
    if (outputs == m_device.g_iMatrix_M && inputs == m_device.g_iMatrix_N) {
        m_targets.signal->adjustEngineerControls();
    } else {
        m_device.g_iMatrix_M = outputs;
        m_device.g_iMatrix_N = inputs;
        m_boards.resize(outputs, inputs);
        // The rebuild runs synchronously on this (the UI) thread, so nothing waits for it.
        m_targets.shell->rebuildForMatrixSize(outputs, inputs);
        m_targets.link->republishLinkState();
    }

    // Older three-byte answers carry no chassis size, so the larger dimension stands in: 16
    // outputs and 8 inputs give 16.
    m_device.chassisSize = length >= 4 ? at(payload, 3) : qMax(outputs, inputs);

    m_targets.shell->relayoutMainWindow();
    // Without a connect flow, clearing the flag makes the next route table start the connection
    // reads again.
    if (m_connectFlow)
        m_connectFlow->readAllStateOnly();
    else
        m_device.setDeviceAnswered(false);
}

// The input byte marker counts only in a payload of exactly two bytes; a one-byte answer clears
// the flag. Both values are stored before the list is reloaded with them.
void ResponseDispatch::onSceneCapability(QByteArrayView payload)
{
    if (payload.isEmpty())
        return;
    m_device.deviceSceneCount = at(payload, 0);
    m_device.entryHasInputByte = payload.size() == 2 && at(payload, 1) == 0xAF;
    m_targets.scenes->reloadSceneList();
}

void ResponseDispatch::onModuleConfiguration(QByteArrayView payload)
{
    const ModuleConfigRecord record = ModuleConfigText::parse(payload);
    if (record.valid)
        m_targets.network->moduleReport(record);
}

void ResponseDispatch::onModuleWriteDone()
{
    showInformation(uiText("String_Success"));
    m_targets.network->moduleWriteDone();
}

// An upgrade-ready answer leaves the answered flag alone. The others set it, so a route table that
// follows does not start the connection reads.
void ResponseDispatch::onExtenderAnswer(uint8_t code, QByteArrayView payload)
{
    constexpr uint8_t UpgradeReady = 0xAE;
    if (code == UpgradeReady) {
        m_targets.upgrade->upgradeReady();
        return;
    }
    m_device.setDeviceAnswered(true);
    m_targets.extender->extenderAnswer(code, payload);
}

// Splits one combined port report into the separate type, format and timing answers and sends each
// through dispatch(), so both ways of reporting share the same handling. The local byte arrays are
// enough, as each dispatch finishes before its array goes away.
void ResponseDispatch::onPortReport(QByteArrayView payload)
{
    if (payload.size() < 7)
        return;
    const uint8_t port = at(payload, 0);
    const uint8_t flags = at(payload, 1);
    const bool input = flags & InputBit;
    const uint8_t answerFlags = input ? 0xE0 : 0xA0;
    const uint8_t clearedFlags = answerFlags & ~ItemBit;

    if (flags & ItemBit) {
        // The last byte holds two values: 0xBC becomes 1 for the top bit and 0x3C for the other
        // seven. The rebuilt timing answer therefore has eight bytes.
        const uint8_t rateByte = at(payload, 6);
        QByteArray timing;
        timing.append(char(port)).append(char(answerFlags));
        timing.append(payload.sliced(2, 4).toByteArray());
        timing.append(char(rateByte >> 7)).append(char(rateByte & 0x7F));
        dispatch(0xB6, timing);
        // The count check must stand before output(), since the port number comes from the device.
        if (!input && port < m_boards.outputCount() &&
            m_boards.output(port).type == BoardType::HdmiDirect)
            sendRequest(m_sender, MatrixCommands::hdcp(port, true, 0));
        return;
    }

    // Each mask bit says that one of bytes 3 to 6 is filled: 0x0A delivers byte 3 as a type and
    // byte 5 as a format, and the other two are not looked at.
    const uint8_t mask = at(payload, 2);
    auto answer = [port](uint8_t answerFlagsByte, uint8_t value) {
        QByteArray bytes;
        bytes.append(char(port)).append(char(answerFlagsByte)).append(char(value));
        return bytes;
    };
    if (mask & 0x08)
        dispatch(0xB0, answer(answerFlags, at(payload, 3)));
    if (mask & 0x04) {
        const uint8_t secondType = at(payload, 4);
        dispatch(0xB0, answer(clearedFlags, secondType));
        // An HDBST output tells its connector variant only when asked.
        if (secondType == BoardType::Hdbst && !input)
            sendRequest(m_sender, MatrixCommands::portType(port, clearedFlags, 0));
    }
    if (mask & 0x02)
        dispatch(0xB1, answer(answerFlags, at(payload, 5)));
    if (mask & 0x01)
        dispatch(0xB1, answer(clearedFlags, at(payload, 6)));

    // startAutomaticRead() stands last so that it is called only for the last output while a read
    // is pending. If it returns false the flag stays set, and a later report of that output tries
    // again.
    if (!input && port == m_device.g_iMatrix_M - 1 && m_device.osdReadPending &&
        m_targets.osd->startAutomaticRead())
        m_device.osdReadPending = false;
}

// Clearing the queue comes before the length check, so a malformed error answer drops the waiting
// requests too. Failed codes without a branch below have no further effect.
void ResponseDispatch::onErrorAnswer(QByteArrayView payload)
{
    // Requests queued behind the failed one are dropped, whatever the answer says.
    m_targets.link->clearActiveSendQueue();
    if (payload.size() != 3)
        return;
    const int port = at(payload, 0);
    const uint8_t failedCode = at(payload, 1);
    const uint8_t errorCode = at(payload, 2);

    if (failedCode >= 0x80 && failedCode <= 0x89) {
        showInformation(osdFailureMessage(failedCode));
    } else if (failedCode == 0xB3) {
        m_targets.fineTune->resetPositionControls();
        showInformation(QStringLiteral("%1\r\n%2")
                            .arg(uiText("NAMESPACE_PQ::String_PositionFinetuneError"),
                                 uiText("NAMESPACE_PQ::String_PositionFinetuneCondition")));
    } else if (failedCode == 0xB8) {
        // The busy flags are cleared for whatever error code came, so a code other than 0 or 1
        // ends the transfer state without naming a failed direction.
        m_targets.edid->clearBusyFlags();
        if (errorCode == 1)
            m_targets.edid->edidReadFailed(port);
        else if (errorCode == 0)
            m_targets.edid->edidWriteFailed(port);
    } else if (failedCode == 0x9A || failedCode == 0x9B) {
        showInformation(QStringLiteral("%1\r\n\r\n%2\r\n\r\n%3\r\n\r\n%4")
                            .arg(uiText("NAMESPACE_MATRIX::Hint_NetworkModuleError"),
                                 uiText("NAMESPACE_MATRIX::Hint_NetworkModuleError_Reason1"),
                                 uiText("NAMESPACE_MATRIX::Hint_NetworkModuleError_Reason2"),
                                 uiText("NAMESPACE_MATRIX::Hint_NetworkModuleError_Reason3")));
    }
}

void ResponseDispatch::showInformation(const QString &text)
{
    if (m_messages)
        m_messages->show(Severity::Information, uiText("String_AppName"), text);
}
