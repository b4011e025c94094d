// Datagrams of a network module built byte by byte, and a search link that records instead of
// sending, for the network module tests.
#pragma once

#include "link/module_config.h"
#include "netmodule/search_sender.h"

#include <QByteArray>
#include <QList>
#include <cstdint>

namespace ModuleFixtures {

// A 36-byte search answer whose last byte makes the sum 0 (unless sumError is given).
inline QByteArray searchAnswer(const QByteArray &ip, const QByteArray &mac, uint16_t version,
                               const QByteArray &name, int sumError = 0)
{
    QByteArray answer(36, '\0');
    answer[0] = char(0xFF);
    answer[1] = char(0x24);
    answer.replace(5, 4, ip);
    answer.replace(9, 6, mac);
    answer[15] = char(version & 0xFF);
    answer[16] = char(version >> 8);
    answer.replace(19, name.size(), name);
    unsigned sum = 0;
    for (int i = 0; i < 35; ++i)
        sum += uint8_t(answer[i]);
    answer[35] = char((256 - (sum & 0xFF) + sumError) & 0xFF);
    return answer;
}

// A configuration answer of portCount records: the base block starts with 0xFF, holds the MAC
// and address 192.168.1.100 (stored last octet first); port record i has work mode i and ports
// 5000 + i (device) and 6000 + i (PC).
inline QByteArray configurationAnswer(const QByteArray &mac, int portCount, uint8_t workMode = 3)
{
    using R = ModuleConfigRecord;
    QByteArray block(R::BaseBlockSize, '\0');
    block[0] = char(0xFF);
    block[R::IpTypeOffset] = char(0x80);
    block.replace(R::IpAddressOffset, 4, QByteArray::fromHex("6401a8c0"));
    block.replace(R::MacOffset, 6, mac);
    block.replace(R::DeviceNameOffset, 6, QByteArray("MODULE"));
    block.replace(R::UserNameOffset, 5, QByteArray("quvel"));
    block.replace(R::PasswordOffset, 5, QByteArray("quvel"));
    for (int i = 0; i < portCount; ++i) {
        QByteArray record(R::PortRecordSize, '\0');
        record.replace(0, 4, QByteArray::fromHex("00e10000")); // 57600
        record[R::DataBitsOffset] = 8;
        record[R::ParityOffset] = 1;
        record[R::StopBitsOffset] = 1;
        record[R::FlowControlOffset] = 1;
        record[R::DevicePortOffset] = char((5000 + i) & 0xFF);
        record[R::DevicePortOffset + 1] = char((5000 + i) >> 8);
        record[R::PcPortOffset] = char((6000 + i) & 0xFF);
        record[R::PcPortOffset + 1] = char((6000 + i) >> 8);
        record[R::WorkModeOffset] = char(i == 0 ? workMode : i);
        record[R::ServerStyleOffset] = char(0x11);
        block += record;
    }
    return block;
}

inline QByteArray statusAnswer(uint8_t operation, char status)
{
    QByteArray answer = QByteArray::fromHex("ff01");
    answer.append(char(operation)).append(status);
    return answer;
}

} // namespace ModuleFixtures

class RecordingSearchSender final : public SearchSender
{
public:
    bool sendSearch(const QByteArray &datagram, const ReplyExpectation &expectation) override
    {
        sent.append(datagram);
        expectations.append(expectation);
        return true;
    }
    void clearSearchQueue() override { ++clears; }

    QList<QByteArray> sent;
    QList<ReplyExpectation> expectations;
    int clears = 0;
};
