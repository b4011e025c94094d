// What each button of the extender controls does: the page gates, the target unit, the radio
// groups with their Set buttons, the number fields, and the lines and read requests they send.
#pragma once

#include "base/user_notifier.h"

#include <QObject>
#include <cstdint>
#include <optional>

class ConnectFlow;
class ExtenderState;
class RequestSender;

class ExtenderActions : public QObject
{
    Q_OBJECT
public:
    // Button and radio button ids of the extender controls.
    enum Id : int {
        GetRxTemp = 2035,
        GetTxTemp = 2036,
        ReadTxLimits = 2037,
        SetTxLimits = 2038,
        ReadRxLimits = 2039,
        SetRxLimits = 2040,
        UnitTx = 2041,
        UnitRx = 2042,
        GetCableLength = 2043,
        GetLinkStatus = 2044,
        GetSignalStatus = 2045,
        PulseHpd = 2046,
        ReadInputInfo = 2047,
        EdidGet = 2048,
        EdidSet = 2049,
        LoadEdidFile = 2050,
        SendEdidData = 2051,
        ReadEdidData = 2052,
        SaveEdidFile = 2053,
        DisplayOn = 2054,
        DisplayOff = 2055,
        VolumeDown = 2056,
        Mute = 2057,
        VolumeUp = 2058,
        ReadDisplay = 2059,
        ReadDisplayPower = 2060,
        HdcpFollowInput = 2061,
        Hdcp14 = 2062,
        Hdcp22 = 2063,
        HdcpCascade = 2064,
        HdcpGet = 2065,
        HdcpSet = 2066,
        TestPatternGet = 2067,
        TestPatternSet = 2068,
        Scaling4k60 = 2069,
        Scaling1080p = 2070,
        ScalingAuto = 2071,
        ScalingGet = 2072,
        ScalingSet = 2073,
        NoSignalTestPattern = 2074,
        NoSignalNoTiming = 2075,
        NoSignalGet = 2076,
        NoSignalSet = 2077,
        VoltageGet = 2078,
        VoltageRxGet = 2079,
        Connect = 2080,
        TemperatureProtection = 2081,
        GetSignalError = 2083,
        RefreshAll = 2084,
        KeepAliveTimeOut = 2085,
        OffTimer = 2086,
        HdcpConfig = 2087,
        AutoOnOff = 2088,
        Reset = 2089,
    };

    // flow may be null (tests of lines alone): the actions that arm a main-window timer then
    // only send their line.
    ExtenderActions(ExtenderState &state, RequestSender &sender, ConnectFlow *flow = nullptr);

    // A click on a control: ignored while "Display power" waits for its answer and when the
    // click guard refuses it (one action per 250 ms). Returns true when the action ran.
    bool click(int id);
    // The action itself, without the gates (commands sent to the page by id). Returns false for
    // ids it does not own and when a line could not be queued. Connect (2080) is the panel's.
    bool run(int id);

    static bool ownsId(int id);

signals:
    // A typed number out of range, told before anything is sent; the panel passes it on.
    void messageRaised(Severity severity, const QString &caption, const QString &text);

private:
    bool setLimits(bool rx);
    bool setNumber(int field, bool (*send)(RequestSender &, uint16_t));
    std::optional<uint16_t> fieldNumber(int field);

    ExtenderState &m_state;
    RequestSender &m_sender;
    ConnectFlow *m_flow;
};
