// Formatting and credential masking of traffic log lines.
#include "link/traffic_log.h"

#include "link/control_frame.h"
#include "link/module_config.h"

#include <cstdint>
#include <vector>

namespace {

// Search link datagrams: requests are FF, length, operation, MAC (6), user name (6), password
// (6), data, checksum; configuration answers start with the module's base block.
constexpr uint8_t DatagramLead = 0xFF;
// Lead, length and operation take one byte each and the MAC six, so 3 + 6 = 9; the two credentials
// of six bytes each then put the data at 21.
constexpr int RequestCredentialOffset = 9;
constexpr int RequestDataOffset = 21;
constexpr int CredentialsSize = 2 * ModuleConfigRecord::CredentialSize;
constexpr uint8_t TransmitBaseBlockOperation = 5;

constexpr uint8_t ModuleConfigCommand = 0x9A;
constexpr uint8_t CredentialTag = 3;
constexpr uint8_t LastTag = 25;

// Accepts a base block followed by one to MaxPortRecords whole port records. A base block alone is
// refused, and the same size test rejects the negative difference a shorter message gives.
bool isConfigAnswerLength(int size)
{
    const int records = (size - ModuleConfigRecord::BaseBlockSize);
    return size > ModuleConfigRecord::BaseBlockSize &&
           records % ModuleConfigRecord::PortRecordSize == 0 &&
           records / ModuleConfigRecord::PortRecordSize <= ModuleConfigRecord::MaxPortRecords;
}

// Sets flags in the vector that runs parallel to the message. The range is clipped at the
// message's end, but from must not be negative.
void maskRange(std::vector<uint8_t> &masked, int from, int length)
{
    for (int i = from; i < from + length && i < static_cast<int>(masked.size()); ++i)
        masked[i] = 1;
}

void maskSearchDatagram(QByteArrayView message, TrafficDirection direction,
                        std::vector<uint8_t> &masked)
{
    const int size = static_cast<int>(message.size());
    if (size < 4 || static_cast<uint8_t>(message[0]) != DatagramLead)
        return;
    // An answer is recognised by its length alone, and its offsets count from byte 0, where the
    // base block starts.
    if (direction == TrafficDirection::Received) {
        if (isConfigAnswerLength(size))
            maskRange(masked, ModuleConfigRecord::UserNameOffset, CredentialsSize);
        return;
    }
    if (size < RequestDataOffset + 1)
        return;
    maskRange(masked, RequestCredentialOffset, CredentialsSize);
    // Transmitting the base block carries the new credentials inside the data as well.
    if (static_cast<uint8_t>(message[2]) == TransmitBaseBlockOperation)
        maskRange(masked, RequestDataOffset + ModuleConfigRecord::UserNameOffset, CredentialsSize);
}

// The module configuration text of answer 0x9A: tag bytes (0 to 25), each followed by its text;
// tag 3 holds the user name and password.
void maskModuleConfigFrame(QByteArrayView message, std::vector<uint8_t> &masked)
{
    if (message.size() < ControlFrame::Overhead || static_cast<uint8_t>(message[1]) != 0x7B ||
        static_cast<uint8_t>(message[2]) != ModuleConfigCommand)
        return;
    // The length byte is capped by the real size, which keeps the loop inside the message and off
    // its last three bytes: in a 20-byte frame a length of 30 gives min(34, 17) = 17.
    const int payloadEnd =
        qMin<int>(4 + static_cast<uint8_t>(message[3]), static_cast<int>(message.size()) - 3);
    bool inCredentials = false;
    for (int i = 4; i < payloadEnd; ++i) {
        const auto byte = static_cast<uint8_t>(message[i]);
        // A tag switches the state and stays readable itself. Masking that began at tag 3 runs
        // until a different tag arrives; a repeated tag 3 keeps it on.
        if (byte <= LastTag)
            inCredentials = byte == CredentialTag;
        else if (inCredentials)
            masked[i] = 1;
    }
}

} // namespace

std::vector<uint8_t> credentialBytes(QByteArrayView message, LinkKind kind,
                                     TrafficDirection direction)
{
    std::vector<uint8_t> masked(static_cast<size_t>(message.size()), 0);
    if (message.isEmpty())
        return masked;
    if (kind == LinkKind::Search)
        maskSearchDatagram(message, direction, masked);
    if (static_cast<uint8_t>(message[0]) == ControlFrame::HeaderByte)
        maskModuleConfigFrame(message, masked);
    return masked;
}

namespace {

constexpr char Digits[] = "0123456789ABCDEF";

} // namespace

QString maskedHex(QByteArrayView message, LinkKind kind, TrafficDirection direction, qsizetype from,
                  qsizetype count)
{
    const std::vector<uint8_t> masked = credentialBytes(message, kind, direction);
    const qsizetype start = qBound(qsizetype(0), from, message.size());
    const qsizetype end = count < 0 ? message.size() : qMin(message.size(), start + count);
    QString text;
    text.reserve(3 * (end - start));
    for (qsizetype i = start; i < end; ++i) {
        if (i > start)
            text += QLatin1Char(' ');
        const auto byte = static_cast<uint8_t>(message[i]);
        if (masked[size_t(i)]) {
            text += QLatin1String("**");
        } else {
            text += QLatin1Char(Digits[byte >> 4]);
            text += QLatin1Char(Digits[byte & 0x0F]);
        }
    }
    return text;
}

QString trafficLogLine(QByteArrayView message, LinkKind kind, TrafficDirection direction)
{
    const int size = static_cast<int>(message.size());
    if (size == 0)
        return {};
    const auto first = static_cast<uint8_t>(message[0]);
    const bool searchDatagram = kind == LinkKind::Search && first == DatagramLead;
    const bool hex = first == ControlFrame::HeaderByte || searchDatagram;

    const std::vector<uint8_t> masked = credentialBytes(message, kind, direction);
    constexpr int Limit = TrafficLog::BufferSize - TrafficLog::BufferReserve;
    QString line;
    line.reserve(qMin(hex ? 3 * size : size, Limit + 3) + 1);
    for (int i = 0; i < size && line.size() < Limit; ++i) {
        const auto byte = static_cast<uint8_t>(message[i]);
        if (hex) {
            if (masked[i]) {
                line += QLatin1String("** ");
            } else {
                line += QLatin1Char(Digits[byte >> 4]);
                line += QLatin1Char(Digits[byte & 0x0F]);
                line += QLatin1Char(' ');
            }
        } else {
            line += masked[i] ? QLatin1Char('*') : QLatin1Char(static_cast<char>(byte));
        }
    }
    line[line.size() - 1] = QLatin1Char('\r');
    line += QLatin1Char('\n');
    return line;
}
