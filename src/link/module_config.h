// The network module's configuration record (base block and port records, as the module stores
// them) and the parser of the tagged text the matrix relays for command 0x9A.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>

struct ModuleConfigRecord
{
    static constexpr int BaseBlockSize = 67;
    static constexpr int PortRecordSize = 63;
    static constexpr int MaxPortRecords = 3;

    // Offsets within the base block; multi-byte numbers low byte first, IPv4 addresses with
    // their last octet first.
    static constexpr int IpTypeOffset = 3; // bit 7 set = static address
    static constexpr int UpnpPortOffset = 4;
    static constexpr int HttpPortOffset = 6;
    static constexpr int IpAddressOffset = 9;
    static constexpr int GatewayOffset = 13;
    static constexpr int SubnetMaskOffset = 17;
    static constexpr int DeviceNameOffset = 21;
    static constexpr int DeviceNameSize = 16;
    static constexpr int UserNameOffset = 37;
    static constexpr int PasswordOffset = 43;
    static constexpr int CredentialSize = 6;
    static constexpr int DeviceIdOffset = 50;
    static constexpr int DeviceIdTypeOffset = 52;
    static constexpr int MacOffset = 53;

    // Offsets within a port record.
    static constexpr int BaudRateOffset = 0;
    static constexpr int DataBitsOffset = 4;
    static constexpr int ParityOffset = 5;
    static constexpr int StopBitsOffset = 6;
    static constexpr int FlowControlOffset = 7;
    static constexpr int DevicePortOffset = 12;
    static constexpr int PcPortOffset = 14;
    static constexpr int PcAddressOffset = 16;
    static constexpr int PcAddressSize = 30;
    static constexpr int FlagsOffset = 50;
    static constexpr int WorkModeOffset = 51;
    static constexpr int PackageLengthOffset = 52;
    static constexpr int PackageTimeOffset = 56;
    static constexpr int ServerStyleOffset = 58;

    std::array<uint8_t, BaseBlockSize> baseBlock{};
    std::array<std::array<uint8_t, PortRecordSize>, MaxPortRecords> portRecords{};
    int portCount = 0;
    QString version; // the search list's Version column; not part of the module's own block
    bool valid = false;

    QString ipAddressText() const { return addressText(IpAddressOffset); }
    QString macText() const; // six two-digit upper-case hex numbers separated by blanks
    QString deviceName() const;
    // Dotted decimal of a stored address (last octet first in the block).
    QString addressText(int baseOffset) const;
};

namespace ModuleConfigText {

// Fills a reset record from the module configuration text of answer 0x9A: tag bytes 0 to 25,
// each followed by its characters (bytes of 26 and above). Fields that do not parse are left as
// reset; unknown tags are skipped. The result has one port record and is valid only when at
// least one field was recognised, so a text of garbage changes nothing.
ModuleConfigRecord parse(QByteArrayView payload);

} // namespace ModuleConfigText
