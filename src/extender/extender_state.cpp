// Fills the extender page's model from the answer pseudo-frames.
#include "extender/extender_state.h"

#include "base/text_tables.h"
#include "link/answer_transcoder.h"

#include <string_view>

namespace {

namespace Code = AnswerTranscoder::Code;

// Turns answer frames and user edits into the texts, selections, radio choices and alarm states
// that a view reads back. An answer enters through extenderAnswer, which checks its length, stores
// its values and emits changed() once. Frames too short for their code and unknown codes change
// nothing and emit nothing. Temperature limits and the error count have no numeric copy: they live
// as field texts and are parsed back when needed, so they must be stored before the temperature or
// error state that depends on them is worked out.
constexpr std::array<std::string_view, 12> PatternKeys{
    "NAMESPACE_MATRIX::wcsString_Black",      "NAMESPACE_MATRIX::wcsString_Blue",
    "NAMESPACE_MATRIX::wcsString_Green",      "NAMESPACE_MATRIX::wcsString_Red",
    "NAMESPACE_MATRIX::wcsString_White",      "NAMESPACE_MATRIX::wcsString_PRBS",
    "NAMESPACE_MATRIX::wcsString_Ramp",       "NAMESPACE_MATRIX::wcsString_CheckerBoard",
    "NAMESPACE_MATRIX::wcsString_STRIP",      "NAMESPACE_MATRIX::wcsString_RED_RAMP",
    "NAMESPACE_MATRIX::wcsString_GREEN_RAMP", "NAMESPACE_MATRIX::wcsString_BLUE_RAMP"};

// Indexed by the audio rate code of the TX system information: code 0 shows 32, code 4 shows 96,
// code 6 shows 192. Codes 7 and 8 follow directly after the table and have texts instead of
// numbers, so adding a rate here would shadow them.
constexpr std::array<int, 7> AudioRates{32, 44, 48, 88, 96, 176, 192};
constexpr int AudioRateCodeHbr = 7;
constexpr int AudioRateCodeStream = 8;

// Builds the list from entry from onwards, so entry 0 of the result is words[from]. Callers that
// skip entries must subtract the same offset from indexes they receive.
template <size_t N>
QStringList wordList(const std::array<std::string_view, N> &words, size_t from = 0)
{
    QStringList list;
    for (size_t i = from; i < N; ++i)
        list << QString::fromLatin1(words[i].data(), qsizetype(words[i].size()));
    return list;
}

QString word(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Relies on SwitchWords holding the off word at 0 and the on word at 1, the same order the
// AutoOnOff list offers.
QString onOff(bool on)
{
    return word(ExtenderLines::SwitchWords[on ? 1 : 0]);
}

QString yesNo(bool yes)
{
    return yes ? QStringLiteral("YES") : QStringLiteral("NO");
}

// Any value other than 0 and 1 reads as "2.2", so an unexpected byte still gives a text.
QString hdcpClass(int value)
{
    return value == 0   ? QStringLiteral("OFF")
           : value == 1 ? QStringLiteral("1.4")
                        : QStringLiteral("2.2");
}

QString resolution(int width, int height)
{
    return QString::number(width) + QStringLiteral(" x ") + QString::number(height);
}

// The cast keeps bytes from 128 up positive: 0xC8 gives 200 instead of -56 where char is signed.
// There is no length check here, so the caller must have made sure that index lies inside the
// payload.
int at(QByteArrayView payload, int index)
{
    return uint8_t(payload[index]);
}

} // namespace

ExtenderState::ExtenderState(QObject *parent) : QObject(parent)
{
    m_selection.fill(-1);
}

// The ids are not consecutive, so the table must keep the order of the List enum. ListCount itself
// is no valid argument, as it would index past the end.
int ExtenderState::listId(List list)
{
    constexpr std::array<int, ListCount> Ids{2146, 2147, 2148, 2158, 2159};
    return Ids[size_t(list)];
}

int ExtenderState::radioCount(RadioGroup group)
{
    switch (group) {
    case HdcpGroup:
        return int(ExtenderLines::HdcpOptions.size());
    case FourKGroup:
        return int(ExtenderLines::FourKHandlings.size());
    default:
        return int(ExtenderLines::NoSignalHandlings.size());
    }
}

// An unchanged text emits nothing, which spares the views a repaint.
void ExtenderState::setText(Field field, const QString &text)
{
    if (m_texts[size_t(field)] == text)
        return;
    put(field, text);
    emit changed();
}

// Empties texts and nothing else: temperature states and error flags stay as they were until an
// answer recalculates them. One changed() covers the whole set.
void ExtenderState::clear(std::initializer_list<Field> fields)
{
    for (const Field field : fields)
        m_texts[size_t(field)].clear();
    emit changed();
}

// Leaves out the EDID text, hot plug, display state, display power and the two timer fields, which
// keep their last content.
void ExtenderState::clearForRefreshAll()
{
    clear({CableLength, LinkStatus,   SignalStatus, RxTemp,     TxTemp,    TxShutDown, TxWarning,
           TxRePower,   RxShutDown,   RxWarning,    RxRePower,  TxSupply,  TxIpoc,     RxSupply,
           RxIpoc,      Resolution,   ColourDepth,  HdrPresent, AudioRate, Channels,   HbrPresent,
           RefreshRate, AudioPresent, SignalError,  InputHdcp});
}

// Temperature colours belong to a fixed unit, while the link and signal fields are shared by both
// units. Those two take the flag of the target unit, so switching the Tx/Rx radio can recolour
// them without a new answer.
ExtenderState::TextColour ExtenderState::colour(Field field) const
{
    const auto ofState = [](TempState state) {
        return state == TempOver      ? TextColour::Alarm
               : state == TempWarning ? TextColour::Warning
                                      : TextColour::Normal;
    };
    switch (field) {
    case TxTemp:
        return ofState(tempState(Unit::Tx));
    case RxTemp:
        return ofState(tempState(Unit::Rx));
    case LinkStatus:
        return errorHigh(targetUnit(), LinkStatusFlag) ? TextColour::Alarm : TextColour::Normal;
    case SignalStatus:
        return errorHigh(targetUnit(), SignalStatusFlag) ? TextColour::Alarm : TextColour::Normal;
    default:
        return TextColour::Normal;
    }
}

// Once mode names are set, they replace the built-in entries of both the timing and the pattern
// list. Selections are checked against this result, so its length decides which indexes are
// accepted.
QStringList ExtenderState::entries(List list) const
{
    switch (list) {
    case PredefinedEdid:
        return wordList(ExtenderLines::PredefinedEdids);
    case PatternTiming:
        if (!m_modeNames.isEmpty())
            return m_modeNames;
        return wordList(ExtenderLines::TestPatternTimings, FirstOfferedTiming);
    case Pattern: {
        if (!m_modeNames.isEmpty())
            return m_modeNames;
        // The names follow the order of PatternKeys, because the pattern byte of an answer is used
        // directly as an index into this list. They are looked up on each call and so follow the
        // current language.
        QStringList names;
        for (const std::string_view key : PatternKeys)
            names << uiText(key);
        return names;
    }
    case AutoOnOff:
        return wordList(ExtenderLines::SwitchWords);
    case InputHdcpConfig:
        return wordList(ExtenderLines::InputHdcpConfigs);
    default:
        return {};
    }
}

// Emits nothing itself, so that an answer which sets several lists ends in a single changed(). The
// check uses the entries offered at this moment.
void ExtenderState::selectClamped(List list, int index)
{
    const bool valid = index >= 0 && index < int(entries(list).size());
    m_selection[size_t(list)] = valid ? index : -1;
}

void ExtenderState::select(List list, int index)
{
    selectClamped(list, index);
    emit changed();
}

void ExtenderState::clearSelections()
{
    m_selection.fill(-1);
    emit changed();
}

// Wraps a value outside the group instead of refusing it: in a group of four, 5 becomes 1, and -1
// becomes 3 because the count is added before the second remainder. Answers don't pass through
// here; they drop values that are too large.
void ExtenderState::setChoice(RadioGroup group, int value)
{
    const int count = radioCount(group);
    const int reduced = ((value % count) + count) % count;
    m_choice[size_t(group)] = reduced;
    m_checked[size_t(group)] = reduced;
    emit changed();
}

void ExtenderState::setUnitIsRx(bool rx)
{
    m_unitIsRx = rx;
    emit changed();
}

void ExtenderState::setProtectionOn(bool on)
{
    m_protectionOn = on;
    emit changed();
}

QString ExtenderState::protectionCaption() const
{
    return m_protectionOn ? QStringLiteral("Enable") : QStringLiteral("Disable");
}

// Surrounding blanks are ignored. The limit of five characters keeps the sum at 99999 or less, so
// the int cannot overflow before the range check. "00070" gives 70, "000070" gives nothing because
// of its length, and "70000" passes the loop but fails the check against 65535.
std::optional<uint16_t> ExtenderState::number(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 5)
        return std::nullopt;
    int value = 0;
    for (const QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value > 0xFFFF)
        return std::nullopt;
    return uint16_t(value);
}

// An empty or unreadable text counts as 0.
int ExtenderState::limit(Field field) const
{
    return number(text(field)).value_or(0);
}

// Compares the reading with the limits currently in the unit's fields, including ones the user has
// typed. With shut-down 90, warning 80 and re-power 70, a reading of 91 sets the alarm, 85 then
// keeps it, and 70 clears it to normal. A later 85 gives only the warning.
void ExtenderState::updateTemperature(Unit unit, int temperature)
{
    const bool tx = unit == Unit::Tx;
    const int shutDown = limit(tx ? TxShutDown : RxShutDown);
    const int warning = limit(tx ? TxWarning : RxWarning);
    const int rePower = limit(tx ? TxRePower : RxRePower);
    TempState &state = m_tempState[index(unit)];
    // Once over, the alarm holds until the reading is back down to the re-power temperature.
    if (state == TempOver) {
        if (temperature <= rePower)
            state = TempNormal;
    } else if (temperature >= shutDown) {
        state = TempOver;
    } else {
        state = temperature >= warning ? TempWarning : TempNormal;
    }
    put(tx ? TxTemp : RxTemp, temperature);
}

// Works from the error count last stored in the SignalError field: 29 clears the flag, 30 sets it,
// and an empty field counts as 0. A new count must therefore be stored before this call.
void ExtenderState::updateErrorFlag(Unit unit, StatusField field)
{
    m_errorHigh[index(unit)][size_t(field)] = limit(SignalError) >= SignalErrorLimit;
}

// Without audio, the rate, channel and HBR texts keep their old values; the flag stored here is
// what lets the view grey them out.
void ExtenderState::setAudio(bool present)
{
    put(AudioPresent, yesNo(present));
    m_audioEnabled = present;
}

// Each case checks the length before it reads or stores anything, so a short frame never leaves a
// half-updated model. Leaving a case with break reaches the common changed() at the end, while
// return skips it.
void ExtenderState::extenderAnswer(uint8_t code, QByteArrayView payload)
{
    const int length = int(payload.size());
    const auto needs = [length](int count) { return length >= count; };
    // In the single cable answers the end classes arrive as 20 and 110, unlike the system
    // information, which uses 0 and 255 for the same texts. A value such as 45 is shown as it is.
    const auto cableText = [](int lengthClass) {
        return lengthClass == 20    ? QStringLiteral("20-")
               : lengthClass == 110 ? QStringLiteral("110+")
                                    : QString::number(lengthClass);
    };
    // A value beyond the group's last button is ignored and the earlier choice stays. No lower
    // bound is needed, since payload bytes are never negative.
    const auto setRadio = [this](RadioGroup group, int value) {
        if (value < radioCount(group)) {
            m_choice[size_t(group)] = value;
            m_checked[size_t(group)] = value;
        }
    };

    switch (code) {
    case Code::PredefineEdid:
        if (!needs(1))
            return;
        selectClamped(PredefinedEdid, at(payload, 0));
        break;
    case Code::NoSignalHandle:
        if (!needs(1))
            return;
        setRadio(NoSignalGroup, at(payload, 0));
        break;
    case Code::FourKHandle:
        if (!needs(1))
            return;
        setRadio(FourKGroup, at(payload, 0));
        break;
    case Code::HdcpOption:
        if (!needs(1))
            return;
        setRadio(HdcpGroup, at(payload, 0));
        break;
    case Code::DisplayPower:
        if (!needs(1))
            return;
        // Ends the wait that blocks the page's buttons. A frame without a payload byte has already
        // returned and leaves the wait running.
        m_displayPowerPending = false;
        put(DisplayPower, onOff(at(payload, 0) == 1));
        break;
    case Code::ReadDisplay:
        if (!needs(1))
            return;
        put(DisplayState, word(ExtenderLines::DisplayStates[at(payload, 0) == 1 ? 1 : 0]));
        break;
    case Code::InputHdmiSignals:
        if (!needs(13))
            return;
        onInputSignals(payload);
        break;
    case Code::SuppocVoltage: {
        if (!needs(3))
            return;
        // The last byte names the unit, 1 for TX and anything else for RX, and so picks the pair
        // of fields to fill.
        const bool tx = at(payload, 2) == 1;
        put(tx ? TxSupply : RxSupply, at(payload, 0));
        put(tx ? TxIpoc : RxIpoc, at(payload, 1));
        break;
    }
    case Code::SafeTempValue: {
        if (!needs(4))
            return;
        // The unit comes after the three limits here. Storing new limits does not re-evaluate the
        // temperature state; that happens with the next reading.
        const bool tx = at(payload, 3) == 1;
        put(tx ? TxShutDown : RxShutDown, at(payload, 0));
        put(tx ? TxWarning : RxWarning, at(payload, 1));
        put(tx ? TxRePower : RxRePower, at(payload, 2));
        break;
    }
    case Code::TxCpuTemp:
    case Code::RxCpuTemp:
        if (!needs(1))
            return;
        updateTemperature(code == Code::TxCpuTemp ? Unit::Tx : Unit::Rx, at(payload, 0));
        break;
    case Code::PullHpd:
        if (!needs(1))
            return;
        put(Hpd, onOff(at(payload, 0) != 0));
        break;
    case Code::SignalStatus:
        if (!needs(1))
            return;
        put(SignalStatus, onOff(at(payload, 0) != 0));
        // The answer carries no unit, so the flag goes to the unit that the Tx/Rx radio selects
        // when the answer arrives.
        updateErrorFlag(targetUnit(), SignalStatusFlag);
        break;
    case Code::LinkStatus:
        if (!needs(1))
            return;
        put(LinkStatus, onOff(at(payload, 0) != 0));
        updateErrorFlag(targetUnit(), LinkStatusFlag);
        break;
    case Code::TxCableLength:
    case Code::RxCableLength:
        if (!needs(1))
            return;
        put(CableLength, cableText(at(payload, 0)));
        break;
    case Code::TxSystemInfo:
        if (!needs(AnswerTranscoder::TxSystemInfoCount))
            return;
        onTxSystemInfo(payload);
        break;
    case Code::SignalError:
        if (!needs(1))
            return;
        put(SignalError, at(payload, 0));
        break;
    case Code::RxSystemInfo:
        if (!needs(AnswerTranscoder::RxSystemInfoCount))
            return;
        onRxSystemInfo(payload);
        break;
    case Code::SafeTempOnOff:
        // The acknowledged switch state is what the protection button's caption shows.
        if (!needs(1))
            return;
        m_protectionOn = at(payload, 0) != 0;
        break;
    case Code::TestPattern:
        if (!needs(2))
            return;
        selectClamped(Pattern, at(payload, 0));
        // The offered timings start at index 2, so timing 5 selects entry 3. Timings 0 and 1
        // become negative and leave the list without a selection.
        selectClamped(PatternTiming, at(payload, 1) - FirstOfferedTiming);
        break;
    default:
        return;
    }
    emit changed();
}

void ExtenderState::onInputSignals(QByteArrayView payload)
{
    // Sizes arrive high byte first: 15 and 0 give 15 * 256 + 0 = 3840, 8 and 112 give 2160. Byte 2
    // lies between width and height and is not read.
    put(Resolution,
        resolution(at(payload, 0) * 256 + at(payload, 1), at(payload, 3) * 256 + at(payload, 4)));
    put(RefreshRate, at(payload, 5));
    put(ColourDepth, at(payload, 6));
    put(HdrPresent, yesNo(at(payload, 7) == 1));
    put(InputHdcp, hdcpClass(at(payload, 12)));
    const bool audio = at(payload, 8) == 1;
    setAudio(audio);
    if (audio) {
        put(AudioRate, at(payload, 9));
        put(Channels, at(payload, 10));
        put(HbrPresent, yesNo(at(payload, 11) == 1));
    }
}

// Covers both unit kinds despite its name: byte 0 tells which unit reports, and the limits,
// temperature and voltages go to that unit's fields. The caller has checked the length for all the
// offsets used here and emits changed() afterwards.
void ExtenderState::onTxSystemInfo(QByteArrayView payload)
{
    const auto value = [payload](int n) { return at(payload, n); };

    const bool tx = value(0) != 0;
    // Compared before the member is overwritten, but signalled at the end, so that receivers find
    // the whole frame stored. The model starts out as TX, so a first report from a TX raises no
    // signal.
    const bool unitChanged = tx != m_reportingUnitIsTx;
    m_reportingUnitIsTx = tx;
    const Unit unit = tx ? Unit::Tx : Unit::Rx;

    selectClamped(Pattern, value(1));
    selectClamped(PatternTiming, value(2) - FirstOfferedTiming);
    selectClamped(PredefinedEdid, value(4));
    selectClamped(AutoOnOff, value(31));
    selectClamped(InputHdcpConfig, value(33));

    const auto setRadio = [this](RadioGroup group, int choice) {
        if (choice < radioCount(group)) {
            m_choice[size_t(group)] = choice;
            m_checked[size_t(group)] = choice;
        }
    };
    setRadio(HdcpGroup, value(3));
    setRadio(FourKGroup, value(5));
    setRadio(NoSignalGroup, value(6));
    // The unit radios show the reporting unit, and the target-unit buttons follow what they show.
    m_unitIsRx = !tx;

    // The count and the limits have to be in their fields before updateErrorFlag and
    // updateTemperature run below, since both read them from there. Otherwise the new reading
    // would be judged by the previous frame's values.
    put(SignalError, value(29));
    put(tx ? TxShutDown : RxShutDown, value(11));
    put(tx ? TxWarning : RxWarning, value(12));
    put(tx ? TxRePower : RxRePower, value(13));
    // An RX report leaves both timer fields untouched.
    if (tx) {
        put(KeepAliveTimeout, value(30));
        put(OffTimer, value(32));
    }
    updateErrorFlag(unit, LinkStatusFlag);
    updateErrorFlag(unit, SignalStatusFlag);
    updateTemperature(unit, value(10));

    put(LinkStatus, onOff(value(7) != 0));
    put(SignalStatus, onOff(value(8) != 0));
    const int cable = value(9);
    put(CableLength, cable == 0     ? QStringLiteral("20-")
                     : cable == 255 ? QStringLiteral("110+")
                                    : QString::number(cable));

    put(Resolution, resolution(value(14) * 256 + value(15), value(16) * 256 + value(17)));
    put(RefreshRate, value(18));
    put(ColourDepth, value(19));
    put(HdrPresent, yesNo(value(20) != 0));

    const bool audio = value(24) == 1;
    setAudio(audio);
    if (audio) {
        // Code 2 shows 48, 7 shows HBR, 8 shows STRM, and a higher code appears as its plain
        // number. Code 7 also sets the HBR field to YES, even when byte 23 is zero.
        const int rateCode = value(21);
        if (rateCode < int(AudioRates.size()))
            put(AudioRate, AudioRates[size_t(rateCode)]);
        else if (rateCode == AudioRateCodeHbr)
            put(AudioRate, QStringLiteral("HBR"));
        else if (rateCode == AudioRateCodeStream)
            put(AudioRate, QStringLiteral("STRM"));
        else
            put(AudioRate, rateCode);
        put(Channels, value(22));
        put(HbrPresent, yesNo(value(23) != 0 || rateCode == AudioRateCodeHbr));
    }

    m_protectionOn = value(28) != 0;
    put(InputHdcp, hdcpClass(value(25)));
    // The voltages belong to the unit that answered, like its limits and temperature.
    put(tx ? TxSupply : RxSupply, value(26));
    put(tx ? TxIpoc : RxIpoc, value(27));

    if (unitChanged)
        emit reportingUnitChanged(tx);
}

// Always fills the RX fields and leaves the reporting unit alone. The temperature is byte 0 but is
// applied after the limits, because its state is judged against them.
void ExtenderState::onRxSystemInfo(QByteArrayView payload)
{
    put(RxShutDown, at(payload, 1));
    put(RxWarning, at(payload, 2));
    put(RxRePower, at(payload, 3));
    updateTemperature(Unit::Rx, at(payload, 0));
    put(RxSupply, at(payload, 4));
    put(RxIpoc, at(payload, 5));
}

// Both lists start again at the first new name, as an old index would point into different
// entries. An empty list brings the built-in entries back with nothing selected.
void ExtenderState::setModeNames(const QStringList &names)
{
    m_modeNames = names;
    const int first = names.isEmpty() ? -1 : 0;
    m_selection[size_t(Pattern)] = first;
    m_selection[size_t(PatternTiming)] = first;
    emit changed();
}
