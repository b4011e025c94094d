// The values of the network page's fields and how they are coded into the module's base block
// and port records: what the page shows for a record, and what a save writes back. Bytes that no
// field covers, and fields the user left unparsable, keep what the record held.
#pragma once

#include "link/module_config.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace ModuleFields {

using BaseBlock = std::array<uint8_t, ModuleConfigRecord::BaseBlockSize>;
using PortRecord = std::array<uint8_t, ModuleConfigRecord::PortRecordSize>;

inline constexpr std::array<quint32, 9> BaudRates{2400,  4800,  9600,  14400, 19200,
                                                  38400, 56000, 57600, 115200};
inline constexpr int DataBitsFirst = 5; // list entries "5" to "8"
inline constexpr int DataBitsCount = 4;
inline constexpr int ParityCount = 5;   // None, Odd, Even, Mark, Space = 1..5
inline constexpr int StopBitsCount = 2; // "1", "2" = 1, 2
inline constexpr std::array<uint8_t, 3> FlowControls{1, 3, 5}; // None, Hardware, RS485
inline constexpr int WorkModeCount = 7;
inline constexpr int ConnectionCountMax = 8;
inline constexpr int ServerStyleCount = 3;
inline constexpr int ModbusCount = 2;

inline constexpr uint8_t StaticIpBit = 0x80;
inline constexpr uint8_t ModbusBit = 0x04;
inline constexpr uint8_t SyncBaudBit = 0x08;

// The basic config group. Empty texts and list indexes of -1 stand for an emptied field.
struct BasicFields
{
    QString upnpPort;
    QString httpPort;
    QString deviceId;
    QString deviceIdType;
    QString userName;
    QString password;
    int ipTypeIndex = -1; // 0 "Auto IP(DHCP)", 1 "Static IP"
    QString staticIp;
    QString subnetMask;
    QString gateway;
    QString deviceName;
    QString macAddress; // shown only; the module's MAC is not written from the page

    friend bool operator==(const BasicFields &, const BasicFields &) = default;
};

// The port group, for the record of the checked port radio.
struct PortFields
{
    int baudIndex = -1;
    int dataBitsIndex = -1;
    int parityIndex = -1;
    int stopBitsIndex = -1;
    int flowIndex = -1;
    QString devicePort;
    QString pcPort;
    QString pcAddress;
    int modbusIndex = -1;
    bool syncBaud = false;
    int workModeIndex = -1;
    QString packageLength;
    QString packageTime;
    int connectionCountIndex = -1;
    int serverStyleIndex = -1;

    friend bool operator==(const PortFields &, const PortFields &) = default;
};

BasicFields basicFieldsFrom(const BaseBlock &block);
// Writes the fields into the block. The IP type byte becomes 0x00 or 0x80, the device ID type 1
// for any non-zero number; a number or address that does not parse, or an emptied list, leaves
// its bytes as they were.
void applyBasicFields(const BasicFields &fields, BaseBlock &block);

struct PortDisplay
{
    PortFields fields;
    bool baudSupported = true; // false: the record's baud rate is not in the list
};
// The port fields of a record. A value outside a list's coding leaves that list without a
// selection (for the baud rate the page keeps what it showed and says so).
PortDisplay portFieldsFrom(const PortRecord &record);
// Writes the fields into the record; byte 50 becomes (ModbusTCP index << 2) + 8 x sync.
void applyPortFields(const PortFields &fields, PortRecord &record);

// The first field whose text the block or record cannot hold (a port above 65535, an address
// part above 255, a word where a number belongs), as the user is told it: "Invalid", the
// field's label and the value, with the range for a number. Empty when every field fits; an
// emptied field fits (it keeps what the record held).
QString basicFieldsProblem(const BasicFields &fields);
QString portFieldsProblem(const PortFields &fields);

// The IPv4 address a field holds, with its last octet first as the module stores it.
std::optional<std::array<uint8_t, 4>> storedAddress(const QString &dotted);

// The line that sets the module's IP settings through the matrix (command 0x9B):
// "AT+WANN=" DHCP|STATIC "," address "," mask "," gateway CR, each address dotted decimal.
QByteArray wannLine(const BaseBlock &block);

} // namespace ModuleFields
