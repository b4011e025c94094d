// A simulated HDBaseT extender pair: answers the tool's command lines the way the TX unit on the
// link does, for itself and for its RX partner.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>

class ExtenderPairSim
{
public:
    ExtenderPairSim();

    // One received command line without its CR (e.g. "GET TX CPU-TEMP"). Returns the answer line
    // including its CR, or an empty array when the pair does not answer this line.
    QByteArray answer(QByteArrayView line);

    // The 256-byte manual EDID as the TX unit holds it.
    const std::array<uint8_t, 256> &manualEdid() const { return m_manualEdid; }
    // Read answers carry the byte at alterByte (-1: none) changed; the part lines of silentPart
    // (0: none) go unanswered.
    void setEdidFaults(int alterByte, int silentPart)
    {
        m_edidAlterByte = alterByte;
        m_edidSilentPart = silentPart;
    }

private:
    struct UnitState
    {
        int cpuRaw = 0;   // raw reading; degrees are (raw - 19) / 10
        int cableRaw = 0; // raw reading; metres are (raw - 29) / 10
        uint16_t shutDown = 75;
        uint16_t warning = 70;
        uint16_t rePower = 65;
        bool protectionOn = true;
        int supplyVoltage = 12;
        int ipocVoltage = 48;
        bool linkUp = true;
        bool signalPresent = true;
        int signalErrors = 0;
    };

    void resetTx();
    void resetRx();
    QByteArray systemInfo(bool tx) const;
    QByteArray inputSignals() const;
    QByteArray edidPart(int part, bool read) const;

    UnitState m_tx;
    UnitState m_rx;
    int m_pattern = 0;
    int m_timing = 0;
    int m_hdcpOption = 0;
    int m_predefinedEdid = 0;
    int m_fourKHandling = 0;
    int m_noSignalHandling = 0;
    int m_inputHdcpConfig = 0;
    int m_autoOnOff = 0;
    uint16_t m_autoOffTimer = 0;
    uint16_t m_vkaTimeout = 0;
    bool m_displayPower = true;
    bool m_displayConnected = true;
    std::array<uint8_t, 256> m_manualEdid{};
    int m_edidAlterByte = -1;
    int m_edidSilentPart = 0;
};
