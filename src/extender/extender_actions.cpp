// The extender controls' actions: gates, field handling and the lines each one sends.
#include "extender/extender_actions.h"

#include "base/click_guard.h"
#include "base/text_tables.h"
#include "device/connect_flow.h"
#include "extender/extender_state.h"
#include "link/extender_lines.h"

namespace Lines = ExtenderLines;
using Unit = ExtenderLines::Unit;
using S = ExtenderState;

// The state and sender are held by reference and the flow by plain pointer, so whatever is passed
// in must outlive this object.
ExtenderActions::ExtenderActions(ExtenderState &state, RequestSender &sender, ConnectFlow *flow)
    : m_state(state), m_sender(sender), m_flow(flow)
{
}

// The range runs from 2035 to 2089 with two holes: 2080, and 2082, which has no enumerator. Owning
// an id does not promise an action: 2050 to 2053 and 2079 give true here, yet run() returns false
// for them.
bool ExtenderActions::ownsId(int id)
{
    return id >= GetRxTemp && id <= Reset && id != Connect && id != 2082;
}

bool ExtenderActions::click(int id)
{
    // Tested before the click guard, so a click dropped during the display power wait never
    // reaches the guard.
    if (m_state.displayPowerPending())
        return false;
    if (!clickGuard())
        return false;
    return run(id);
}

// An empty field, a non-digit or a value such as 70000 gives no number and raises the warning. A
// typed 0 is a valid result, so callers must test the optional and not the number in it.
std::optional<uint16_t> ExtenderActions::fieldNumber(int field)
{
    const auto value = ExtenderState::number(m_state.text(S::Field(field)));
    if (!value) {
        // A typo must not become a temperature limit or timer of 0 on the device.
        emit messageRaised(
            Severity::Warning, uiText("String_AppName"),
            QStringLiteral("%1: 0 - 65535").arg(uiText("NAMESPACE_MATRIX::wcsString_Invalid")));
    }
    return value;
}

// Reads the three limits first and sends them in one call, so a bad field means none of them goes
// out. It stops at the first bad field, which keeps it to one warning per attempt.
bool ExtenderActions::setLimits(bool rx)
{
    const auto shutDown = fieldNumber(rx ? S::RxShutDown : S::TxShutDown);
    if (!shutDown)
        return false;
    const auto warning = fieldNumber(rx ? S::RxWarning : S::TxWarning);
    if (!warning)
        return false;
    const auto rePower = fieldNumber(rx ? S::RxRePower : S::TxRePower);
    if (!rePower)
        return false;
    return Lines::setSafeTemperatures(m_sender, rx ? Unit::Rx : Unit::Tx, *shutDown, *warning,
                                      *rePower);
}

bool ExtenderActions::setNumber(int field, bool (*send)(RequestSender &, uint16_t))
{
    const auto value = fieldNumber(field);
    // The left operand asks whether a value exists, so a typed 0 is still sent.
    return value && send(m_sender, *value);
}

// Get actions empty their fields before the query, so an old value cannot pass for the new answer;
// if the line cannot be queued, the fields stay empty. A true result means the line was queued or
// the local state was set, not that the extender has answered.
bool ExtenderActions::run(int id)
{
    const Unit target = m_state.targetUnit();
    switch (id) {
    case GetRxTemp:
        m_state.clear({S::RxTemp});
        return Lines::getCpuTemperature(m_sender, Unit::Rx);
    case GetTxTemp:
        m_state.clear({S::TxTemp});
        return Lines::getCpuTemperature(m_sender, Unit::Tx);
    case ReadTxLimits:
        m_state.clear({S::TxShutDown, S::TxWarning, S::TxRePower});
        return Lines::getSafeTemperatures(m_sender, Unit::Tx);
    case SetTxLimits:
        return setLimits(false);
    case ReadRxLimits:
        m_state.clear({S::RxShutDown, S::RxWarning, S::RxRePower});
        return Lines::getSafeTemperatures(m_sender, Unit::Rx);
    case SetRxLimits:
        return setLimits(true);
    case UnitTx:
    case UnitRx:
        // Sends nothing; the choice takes effect when a later run() reads the target unit.
        m_state.setUnitIsRx(id == UnitRx);
        return true;
    case GetCableLength:
        m_state.clear({S::CableLength});
        return Lines::getCableLength(m_sender, target);
    case GetLinkStatus:
        m_state.clear({S::LinkStatus});
        return Lines::getLinkStatus(m_sender, target);
    case GetSignalStatus:
        m_state.clear({S::SignalStatus});
        return Lines::getSignalStatus(m_sender, target);
    case PulseHpd:
        m_state.clear({S::Hpd});
        return Lines::pulseHpd(m_sender, target);
    case ReadInputInfo:
        m_state.clear({S::Resolution, S::ColourDepth, S::HdrPresent, S::AudioRate, S::Channels,
                       S::HbrPresent, S::RefreshRate, S::AudioPresent, S::InputHdcp});
        return Lines::getInputSignals(m_sender);
    case EdidGet:
        return Lines::getPredefinedEdid(m_sender);
    case EdidSet: {
        const int chosen = m_state.selection(S::PredefinedEdid);
        // No selection is -1, while 0 is the first entry and must be sent.
        return chosen >= 0 && Lines::setPredefinedEdid(m_sender, chosen);
    }
    case DisplayOn:
        return Lines::displayOn(m_sender);
    case DisplayOff:
        return Lines::displayOff(m_sender);
    case VolumeDown:
        return Lines::cecVolumeDown(m_sender);
    case Mute:
        return Lines::cecMute(m_sender);
    case VolumeUp:
        return Lines::cecVolumeUp(m_sender);
    case ReadDisplay:
        m_state.clear({S::DisplayState});
        return Lines::getDisplayState(m_sender);
    case ReadDisplayPower:
        m_state.clear({S::DisplayPower});
        if (m_flow)
            m_flow->startDisplayPowerTimer();
        // From here click() refuses all controls until the flag drops. run() does not look at the
        // flag, so commands that call it directly still act.
        m_state.setDisplayPowerPending(true);
        // A line that never left cannot be answered; keeping the wait would lock the buttons.
        if (!Lines::getDisplayPower(m_sender)) {
            m_state.setDisplayPowerPending(false);
            return false;
        }
        return true;
    case HdcpFollowInput:
    case Hdcp14:
    case Hdcp22:
    case HdcpCascade:
        // Relies on the four ids being consecutive and in the order of the choice values: Hdcp22
        // gives 2063 - 2061 = 2.
        m_state.setChoice(S::HdcpGroup, id - HdcpFollowInput);
        return true;
    case HdcpGet:
        return Lines::getHdcpOption(m_sender);
    case HdcpSet:
        // Storing the choice again looks redundant but also checks its button. Before a click or
        // an answer the choice is 0 with no button checked, so Set sends 0 and this shows the user
        // which option that was.
        m_state.setChoice(S::HdcpGroup, m_state.choice(S::HdcpGroup));
        return Lines::setHdcpOption(m_sender, m_state.choice(S::HdcpGroup));
    case TestPatternGet:
        return Lines::getTestPattern(m_sender);
    case TestPatternSet: {
        const int pattern = m_state.selection(S::Pattern);
        const int timing = m_state.selection(S::PatternTiming);
        // Must come before the offset is added: a missing timing of -1 would become 1 and look
        // like a real index. The first list entry, 0, is sent as timing 2.
        if (pattern < 0 || timing < 0)
            return false;
        return Lines::setTestPattern(m_sender, pattern, timing + S::FirstOfferedTiming);
    }
    // These choices are written out because the ids do not follow their order: Scaling4k60 is 2069
    // but choice 1, Scaling1080p is 2070 but choice 0.
    case Scaling1080p:
        m_state.setChoice(S::FourKGroup, 0);
        return true;
    case Scaling4k60:
        m_state.setChoice(S::FourKGroup, 1);
        return true;
    case ScalingAuto:
        m_state.setChoice(S::FourKGroup, 2);
        return true;
    case ScalingGet:
        return Lines::getFourKHandling(m_sender);
    case ScalingSet:
        m_state.setChoice(S::FourKGroup, m_state.choice(S::FourKGroup));
        return Lines::setFourKHandling(m_sender, m_state.choice(S::FourKGroup));
    case NoSignalTestPattern:
    case NoSignalNoTiming:
        m_state.setChoice(S::NoSignalGroup, id - NoSignalTestPattern);
        return true;
    case NoSignalGet:
        return Lines::getNoSignalHandling(m_sender);
    case NoSignalSet:
        m_state.setChoice(S::NoSignalGroup, m_state.choice(S::NoSignalGroup));
        return Lines::setNoSignalHandling(m_sender, m_state.choice(S::NoSignalGroup));
    case VoltageGet:
        // The fields of both units are emptied, although the only query sent here is the one to
        // TX.
        m_state.clear({S::TxSupply, S::TxIpoc, S::RxSupply, S::RxIpoc});
        if (m_flow)
            m_flow->startVoltageTimer();
        return Lines::getSupplyVoltages(m_sender, Unit::Tx);
    case TemperatureProtection: {
        const bool on = !m_state.protectionOn();
        // The new state is shown before the line is queued, and the line carries that same state:
        // from off, this sets on and sends 1.
        m_state.setProtectionOn(on);
        if (Lines::setTemperatureProtection(m_sender, on ? 1 : 0))
            return true;
        // Nothing reached the extenders, so the shown state stays what it was.
        m_state.setProtectionOn(!on);
        return false;
    }
    case GetSignalError:
        m_state.clear({S::SignalError});
        return Lines::getSignalError(m_sender, target);
    case RefreshAll:
        m_state.clearForRefreshAll();
        // ReadAll's probe is exactly "GET TX SYSTEM-INFO" plus the 500 ms timer for the RX one.
        if (m_flow)
            return m_flow->readAll();
        return Lines::getTxSystemInfo(m_sender);
    case KeepAliveTimeOut:
        return setNumber(S::KeepAliveTimeout, &Lines::setVkaTimeout);
    case OffTimer:
        return setNumber(S::OffTimer, &Lines::setAutoOffTimer);
    case HdcpConfig: {
        const int chosen = m_state.selection(S::InputHdcpConfig);
        return chosen >= 0 && Lines::setInputHdcpConfig(m_sender, chosen);
    }
    case AutoOnOff: {
        const int chosen = m_state.selection(S::AutoOnOff);
        return chosen >= 0 && Lines::setAutoOnOff(m_sender, chosen);
    }
    case Reset:
        return Lines::resetAll(m_sender);
    // Connect, 2082 and ids outside the range also end here.
    default:
        // The EDID transfer buttons (2050 to 2053) and the hidden RX voltage button do nothing
        // here.
        return false;
    }
}
