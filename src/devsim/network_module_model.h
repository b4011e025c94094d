// The simulated serial-to-Ethernet network module: its configuration record, the search and
// configuration datagrams it answers, and the configuration text and "AT+WANN=" line that the
// matrix relays for it. Pure: datagram in, answer out.
#pragma once

#include "link/module_config.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>

namespace Devsim {

struct NetworkModuleSettings
{
    QString address = QStringLiteral("127.0.0.1");
    QString subnetMask = QStringLiteral("255.255.255.0");
    QString gateway = QStringLiteral("127.0.0.1");
    QString name = QStringLiteral("QELVO-NET");
    QString userName = QStringLiteral("quvel");
    QString password = QStringLiteral("quvel");
    std::array<uint8_t, 6> mac{0x02, 0x51, 0x56, 0x4C, 0x00, 0x01};
    uint16_t version = 261;
    int portCount = 1;
    // Port record 1: how the module carries the matrix link (work mode 0 UDP, 1 TCP client,
    // 3 TCP server) and its ports.
    int workMode = 3;
    uint16_t devicePort = 5000;
    uint16_t pcPort = 5001;
    QString pcAddress = QStringLiteral("127.0.0.1");
    // Bit k set: operation k is answered 'E' (after the credentials are checked).
    uint16_t failingOperations = 0;
};

class NetworkModuleModel
{
public:
    static constexpr uint8_t StatusSuccess = 'K';
    static constexpr uint8_t StatusFailed = 'E';
    static constexpr uint8_t StatusBadCredentials = 'P';
    static constexpr int SearchAnswerSize = 36;

    explicit NetworkModuleModel(const NetworkModuleSettings &settings = {});

    // The answer to one received datagram, or empty when the datagram is not a request for this
    // module (wrong checksum, other MAC address, unknown shape).
    QByteArray answerDatagram(QByteArrayView datagram);

    // Payload of the matrix's answer 0x9A: tagged fields 0..8.
    QByteArray configurationText() const;
    // Applies "AT+WANN=DHCP|STATIC,address,mask,gateway" (CR optional); false when malformed.
    bool applyWannLine(QByteArrayView line);

    using BaseBlock = std::array<uint8_t, ModuleConfigRecord::BaseBlockSize>;
    using PortRecord = std::array<uint8_t, ModuleConfigRecord::PortRecordSize>;
    const BaseBlock &baseBlock() const { return m_base; }
    const PortRecord &portRecord(int index) const { return m_ports[index]; }
    int portCount() const { return m_portCount; }
    QString addressText(int baseOffset) const;

private:
    QByteArray searchAnswer() const;
    QByteArray configurationAnswer() const;
    static QByteArray statusAnswer(uint8_t operation, uint8_t status);
    bool credentialsMatch(QByteArrayView user, QByteArrayView password) const;
    void loadFactory();

    NetworkModuleSettings m_settings;
    BaseBlock m_base{};
    std::array<PortRecord, ModuleConfigRecord::MaxPortRecords> m_ports{};
    int m_portCount = 1;
    // Written blocks wait here until the save operation makes them the configuration.
    BaseBlock m_stagedBase{};
    std::array<PortRecord, ModuleConfigRecord::MaxPortRecords> m_stagedPorts{};
};

} // namespace Devsim
