// What the extender controls of the device page show: field texts and colours, list choices,
// radio choices, the target and reporting unit, filled from the extenders' answer pseudo-frames.
#pragma once

#include "device/dispatch_targets.h"
#include "link/extender_lines.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>

// Lives on the UI thread, where the response dispatch runs; the panel widget repaints from it on
// every changed().
class ExtenderState final : public QObject, public ExtenderTarget
{
    Q_OBJECT
public:
    using Unit = ExtenderLines::Unit;

    // The read-only value fields; the control id of field n is FirstFieldId + n.
    enum Field : int {
        EdidText = 0,
        CableLength,
        LinkStatus,
        SignalStatus,
        Hpd,
        RxTemp,
        TxTemp,
        TxShutDown,
        RxShutDown,
        TxWarning,
        RxWarning,
        TxRePower,
        RxRePower,
        TxSupply,
        RxSupply,
        TxIpoc,
        RxIpoc,
        Resolution,
        ColourDepth,
        HdrPresent,
        AudioRate,
        Channels,
        HbrPresent,
        RefreshRate,
        DisplayState,
        DisplayPower,
        AudioPresent,
        SignalError,
        InputHdcp,
        KeepAliveTimeout,
        OffTimer,
        FieldCount
    };
    static constexpr int FirstFieldId = 3507;
    static constexpr int fieldId(Field field) { return FirstFieldId + int(field); }

    // The drop-down lists and their control ids.
    enum List : int {
        PredefinedEdid,
        PatternTiming,
        Pattern,
        AutoOnOff,
        InputHdcpConfig,
        ListCount
    };
    static int listId(List list);

    enum TempState : int { TempNormal = 0, TempWarning = 1, TempOver = 2 };
    enum StatusField : int { LinkStatusFlag = 0, SignalStatusFlag = 1 };
    enum class TextColour { Normal, Warning, Alarm };
    // 0xRRGGBB: black, orange (255, 165, 0), red (255, 0, 0).
    static constexpr uint32_t rgb(TextColour colour)
    {
        return colour == TextColour::Alarm     ? 0xFF0000u
               : colour == TextColour::Warning ? 0xFFA500u
                                               : 0x000000u;
    }

    // An error count of this or more marks the link and signal status fields of a unit.
    static constexpr int SignalErrorLimit = 30;
    // The first timing the PatternTiming list offers ("4K30", timing index 2).
    static constexpr int FirstOfferedTiming = 2;

    explicit ExtenderState(QObject *parent = nullptr);

    QString text(Field field) const { return m_texts[size_t(field)]; }
    // A text the user typed into an editable field, or one the page writes itself.
    void setText(Field field, const QString &text);
    // Empties the fields (a Get or Refresh action before its query goes out).
    void clear(std::initializer_list<Field> fields);
    // The fields "Refresh all" empties.
    void clearForRefreshAll();
    TextColour colour(Field field) const;
    // Between "GET TX DISPLAY-POWER" and its answer (or 10 s) the page ignores its buttons.
    bool displayPowerPending() const { return m_displayPowerPending; }
    void setDisplayPowerPending(bool pending) { m_displayPowerPending = pending; }
    void displayPowerTimedOut() override { m_displayPowerPending = false; }
    // The audio rate, channel and HBR fields and their labels follow the audio-present state.
    bool audioFieldsEnabled() const { return m_audioEnabled; }

    // List entries as shown (localized where a text key exists) and the chosen entry, -1 for none.
    QStringList entries(List list) const;
    int selection(List list) const { return m_selection[size_t(list)]; }
    // A choice; an index outside the entries leaves the list without a selection.
    void select(List list, int index);
    void clearSelections();
    QStringList modeNames() const { return m_modeNames; }

    // The radio groups: the remembered choice (0 until a click or an answer sets it), which Set
    // sends, and the button shown checked (-1: none yet, as at creation).
    enum RadioGroup : int { HdcpGroup, FourKGroup, NoSignalGroup, RadioGroupCount };
    static int radioCount(RadioGroup group);
    int choice(RadioGroup group) const { return m_choice[size_t(group)]; }
    int checked(RadioGroup group) const { return m_checked[size_t(group)]; }
    // Stores the choice (reduced into the group) and checks only its button.
    void setChoice(RadioGroup group, int value);

    // The unit the target-unit buttons address ("Tx"/"Rx" radio).
    bool unitIsRx() const { return m_unitIsRx; }
    Unit targetUnit() const { return m_unitIsRx ? Unit::Rx : Unit::Tx; }
    void setUnitIsRx(bool rx);
    // The unit kind of the last TX system information; TX-only controls follow it.
    bool reportingUnitIsTx() const { return m_reportingUnitIsTx; }

    bool protectionOn() const { return m_protectionOn; }
    void setProtectionOn(bool on);
    // The caption of button 2081: "Enable" while protection is on, "Disable" while off.
    QString protectionCaption() const;

    TempState tempState(Unit unit) const { return m_tempState[index(unit)]; }
    bool errorHigh(Unit unit, StatusField field) const
    {
        return m_errorHigh[index(unit)][size_t(field)];
    }

    // ExtenderTarget.
    void extenderAnswer(uint8_t code, QByteArrayView payload) override;
    void setModeNames(const QStringList &names) override;

    // A field's text read as an unsigned 16-bit decimal number; nothing for an empty text, other
    // characters than digits, or a value above 65535.
    static std::optional<uint16_t> number(const QString &text);

signals:
    void changed();
    // The reporting unit changed between TX and RX (the EDID progress display resets).
    void reportingUnitChanged(bool isTx);

private:
    static size_t index(Unit unit) { return unit == Unit::Tx ? 0 : 1; }
    void put(Field field, const QString &text) { m_texts[size_t(field)] = text; }
    void put(Field field, int value) { m_texts[size_t(field)] = QString::number(value); }
    int limit(Field field) const;
    void updateTemperature(Unit unit, int temperature);
    void updateErrorFlag(Unit unit, StatusField field);
    void setAudio(bool present);
    void selectClamped(List list, int index);

    void onInputSignals(QByteArrayView payload);
    void onTxSystemInfo(QByteArrayView payload);
    void onRxSystemInfo(QByteArrayView payload);

    std::array<QString, FieldCount> m_texts;
    std::array<int, ListCount> m_selection;
    QStringList m_modeNames;
    std::array<int, RadioGroupCount> m_choice{0, 0, 0};
    std::array<int, RadioGroupCount> m_checked{-1, -1, -1};
    bool m_displayPowerPending = false;
    bool m_unitIsRx = false;
    bool m_reportingUnitIsTx = true;
    bool m_protectionOn = false;
    bool m_audioEnabled = true;
    std::array<TempState, 2> m_tempState{TempNormal, TempNormal};
    std::array<std::array<bool, 2>, 2> m_errorHigh{};
};
