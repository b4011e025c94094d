// Coding of the network page's fields into the module's configuration record.
#include "netmodule/module_fields.h"

#include "base/text_tables.h"

#include <QStringList>
#include <algorithm>
#include <cstring>

namespace ModuleFields {

namespace {

using R = ModuleConfigRecord;

// Least significant byte first: 00 C2 01 00 gives 0x0001C200, which is 115200. The size must not
// exceed 4, the width of the result.
quint32 readLe(const uint8_t *at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value |= quint32(at[i]) << (8 * i);
    return value;
}

// The inverse of readLe: 8080 is 0x1F90 and is stored as 90 1F. Bits beyond size bytes are
// dropped, so callers limit the value first.
void writeLe(uint8_t *at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        at[i] = uint8_t((value >> (8 * i)) & 0xFF);
}

// Gives nothing for empty text, a minus sign, other non-digits or a value above the limit; blanks
// around the number are accepted. Parsing in 64 bits lets 4294967296 be seen as too large instead
// of wrapping to 0.
std::optional<quint32> number(const QString &text, quint32 limit)
{
    bool ok = false;
    const qulonglong value = text.trimmed().toULongLong(&ok, 10);
    if (!ok || value > limit)
        return std::nullopt;
    return quint32(value);
}

// Text that is no number or does not fit the field leaves the stored bytes as they were.
void putNumber(uint8_t *at, int size, const QString &text)
{
    // Sizes 1 and 2 give 255 and 65535. Size 4 is handled apart because shifting a 32-bit value by
    // 32 is undefined.
    const quint32 limit = size >= 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
    if (const auto value = number(text, limit))
        writeLe(at, *value, size);
}

// The length is bounded by the field size because a completely filled field has no terminating
// zero.
QString zeroPadded(const uint8_t *at, int size)
{
    const char *text = reinterpret_cast<const char *>(at);
    return QString::fromLatin1(text, qsizetype(qstrnlen(text, size_t(size))));
}

// ASCII into a zero-padded field; characters the module cannot hold become '?'.
void putText(uint8_t *at, int size, const QString &text)
{
    // Clearing the whole field first keeps the tail of a longer old text from showing behind a
    // shorter new one.
    std::memset(at, 0, size_t(size));
    const QString kept = text.left(size);
    for (int i = 0; i < kept.size(); ++i) {
        const char16_t c = kept.at(i).unicode();
        at[i] = c >= 0x20 && c < 0x7F ? uint8_t(c) : uint8_t('?');
    }
}

// Addresses are stored last octet first: 0A 01 A8 C0 reads as 192.168.1.10.
QString addressAt(const uint8_t *at)
{
    return QString::asprintf("%d.%d.%d.%d", at[3], at[2], at[1], at[0]);
}

// Text that is not a complete dotted address leaves the four stored bytes unchanged.
void putAddress(uint8_t *at, const QString &dotted)
{
    if (const auto stored = storedAddress(dotted))
        std::copy(stored->begin(), stored->end(), at);
}

// Turns a stored value into a zero-based choice index; -1 means the value is not among the
// choices. With first 1, a stored 3 becomes index 2 if count is at least 3.
int indexIn(int value, int first, int count)
{
    return value >= first && value < first + count ? value - first : -1;
}

} // namespace

std::optional<std::array<uint8_t, 4>> storedAddress(const QString &dotted)
{
    const QStringList parts = dotted.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    std::array<uint8_t, 4> stored{};
    for (int i = 0; i < 4; ++i) {
        const auto octet = number(parts[i], 255);
        if (!octet || parts[i].trimmed().isEmpty())
            return std::nullopt;
        // The order is reversed here to match addressAt: the first octet typed goes to index 3.
        stored[size_t(3 - i)] = uint8_t(*octet);
    }
    return stored;
}

namespace {

QString invalidText(const char *labelKey, const QString &value)
{
    // A label may end in a colon or blanks on the page; the message adds its own.
    QString label = uiText(labelKey).trimmed();
    while (label.endsWith(QLatin1Char(':')))
        label.chop(1);
    return QStringLiteral("%1 %2: %3")
        .arg(uiText("NAMESPACE_MATRIX::wcsString_Invalid"), label, value.trimmed());
}

// A number field that is neither empty nor a number up to limit.
QString numberProblem(const char *labelKey, const QString &text, quint32 limit)
{
    if (text.trimmed().isEmpty() || number(text, limit))
        return {};
    return invalidText(labelKey, text) + QStringLiteral(" (0 - %1)").arg(limit);
}

QString addressProblem(const char *labelKey, const QString &text)
{
    if (text.trimmed().isEmpty() || storedAddress(text))
        return {};
    return invalidText(labelKey, text);
}

QString firstOf(std::initializer_list<QString> problems)
{
    for (const QString &problem : problems) {
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

} // namespace

QString basicFieldsProblem(const BasicFields &f)
{
    return firstOf({
        numberProblem("NAMESPACE_SETTING_NETWORK::String_UPNP_Port", f.upnpPort, 0xFFFF),
        numberProblem("NAMESPACE_SETTING_NETWORK::String_HTTP_Port", f.httpPort, 0xFFFF),
        numberProblem("NAMESPACE_SETTING_NETWORK::String_Device_ID", f.deviceId, 0xFFFF),
        numberProblem("NAMESPACE_SETTING_NETWORK::String_Device_Type", f.deviceIdType, 0xFFFFFFFFu),
        addressProblem("NAMESPACE_SETTING_NETWORK::String_Static_IP", f.staticIp),
        addressProblem("NAMESPACE_SETTING_NETWORK::String_Sub_Mask", f.subnetMask),
        addressProblem("NAMESPACE_SETTING_NETWORK::String_Gateway", f.gateway),
    });
}

QString portFieldsProblem(const PortFields &f)
{
    return firstOf({
        numberProblem("NAMESPACE_SETTING_NETWORK::String_Device_Port", f.devicePort, 0xFFFF),
        numberProblem("NAMESPACE_SETTING_NETWORK::String_PC_Port", f.pcPort, 0xFFFF),
        numberProblem("NAMESPACE_SETTING_NETWORK::String_Package_Length", f.packageLength,
                      0xFFFFFFFFu),
        numberProblem("NAMESPACE_SETTING_NETWORK::String_Package_Time", f.packageTime, 0xFF),
    });
}

BasicFields basicFieldsFrom(const BaseBlock &block)
{
    const uint8_t *b = block.data();
    BasicFields fields;
    fields.upnpPort = QString::number(readLe(b + R::UpnpPortOffset, 2));
    fields.httpPort = QString::number(readLe(b + R::HttpPortOffset, 2));
    fields.deviceId = QString::number(readLe(b + R::DeviceIdOffset, 2));
    fields.deviceIdType = QString::number(b[R::DeviceIdTypeOffset]);
    fields.userName = zeroPadded(b + R::UserNameOffset, R::CredentialSize);
    fields.password = zeroPadded(b + R::PasswordOffset, R::CredentialSize);
    // Only the static bit is tested; other bits in this byte do not affect the choice.
    fields.ipTypeIndex = (b[R::IpTypeOffset] & StaticIpBit) ? 1 : 0;
    fields.staticIp = addressAt(b + R::IpAddressOffset);
    fields.subnetMask = addressAt(b + R::SubnetMaskOffset);
    fields.gateway = addressAt(b + R::GatewayOffset);
    fields.deviceName = zeroPadded(b + R::DeviceNameOffset, R::DeviceNameSize);
    QStringList pairs;
    for (int i = 0; i < 6; ++i)
        pairs << QString::asprintf("%02X", b[R::MacOffset + i]);
    fields.macAddress = pairs.join(QLatin1Char(' '));
    return fields;
}

// Changes an existing block in place, so bytes without a field here keep their values, as do
// numbers and addresses that cannot be parsed. The credentials differ: they are always written,
// and empty text clears them to zeros.
void applyBasicFields(const BasicFields &fields, BaseBlock &block)
{
    uint8_t *b = block.data();
    putNumber(b + R::UpnpPortOffset, 2, fields.upnpPort);
    putNumber(b + R::HttpPortOffset, 2, fields.httpPort);
    putNumber(b + R::DeviceIdOffset, 2, fields.deviceId);
    // Any non-zero number is stored as 1, hence the wide limit: typing 7 stores 1, not 7.
    if (const auto type = number(fields.deviceIdType, 0xFFFFFFFFu))
        b[R::DeviceIdTypeOffset] = *type != 0 ? 1 : 0;
    putText(b + R::UserNameOffset, R::CredentialSize, fields.userName);
    putText(b + R::PasswordOffset, R::CredentialSize, fields.password);
    // An index other than 0 or 1 keeps the old byte; a valid one replaces the whole byte, not just
    // the static bit.
    if (fields.ipTypeIndex == 0 || fields.ipTypeIndex == 1)
        b[R::IpTypeOffset] = fields.ipTypeIndex == 1 ? StaticIpBit : 0x00;
    putAddress(b + R::IpAddressOffset, fields.staticIp);
    putAddress(b + R::SubnetMaskOffset, fields.subnetMask);
    putAddress(b + R::GatewayOffset, fields.gateway);
    // An emptied name field is left alone rather than wiping the module's name.
    if (!fields.deviceName.isEmpty())
        putText(b + R::DeviceNameOffset, R::DeviceNameSize, fields.deviceName);
}

// Stored values outside the offered choices become index -1. applyPortFields skips such an index,
// so an unknown baud rate, parity or similar setting survives being read and written back. The two
// functions must therefore keep the same tables and first values.
PortDisplay portFieldsFrom(const PortRecord &record)
{
    const uint8_t *r = record.data();
    PortDisplay display;
    PortFields &f = display.fields;
    const quint32 baud = readLe(r + R::BaudRateOffset, 4);
    const auto baudAt = std::find(BaudRates.begin(), BaudRates.end(), baud);
    display.baudSupported = baudAt != BaudRates.end();
    f.baudIndex = display.baudSupported ? int(baudAt - BaudRates.begin()) : -1;
    f.dataBitsIndex = indexIn(r[R::DataBitsOffset], DataBitsFirst, DataBitsCount);
    f.parityIndex = indexIn(r[R::ParityOffset], 1, ParityCount);
    f.stopBitsIndex = indexIn(r[R::StopBitsOffset], 1, StopBitsCount);
    const auto flowAt =
        std::find(FlowControls.begin(), FlowControls.end(), r[R::FlowControlOffset]);
    f.flowIndex = flowAt != FlowControls.end() ? int(flowAt - FlowControls.begin()) : -1;
    f.devicePort = QString::number(readLe(r + R::DevicePortOffset, 2));
    f.pcPort = QString::number(readLe(r + R::PcPortOffset, 2));
    f.pcAddress = zeroPadded(r + R::PcAddressOffset, R::PcAddressSize);
    f.modbusIndex = (r[R::FlagsOffset] & ModbusBit) ? 1 : 0;
    f.syncBaud = (r[R::FlagsOffset] & SyncBaudBit) != 0;
    f.workModeIndex = indexIn(r[R::WorkModeOffset], 0, WorkModeCount);
    f.packageLength = QString::number(readLe(r + R::PackageLengthOffset, 4));
    f.packageTime = QString::number(r[R::PackageTimeOffset]);
    // One byte holds two settings, each counted from 1: the connection count in the high half and
    // the server style in the low half. 0x42 gives indexes 3 and 1 where the maxima allow them.
    f.connectionCountIndex = indexIn(r[R::ServerStyleOffset] >> 4, 1, ConnectionCountMax);
    f.serverStyleIndex = indexIn(r[R::ServerStyleOffset] & 0x0F, 1, ServerStyleCount);
    return display;
}

void applyPortFields(const PortFields &f, PortRecord &record)
{
    uint8_t *r = record.data();
    if (f.baudIndex >= 0 && f.baudIndex < int(BaudRates.size()))
        writeLe(r + R::BaudRateOffset, BaudRates[size_t(f.baudIndex)], 4);
    if (f.dataBitsIndex >= 0 && f.dataBitsIndex < DataBitsCount)
        r[R::DataBitsOffset] = uint8_t(DataBitsFirst + f.dataBitsIndex);
    if (f.parityIndex >= 0 && f.parityIndex < ParityCount)
        r[R::ParityOffset] = uint8_t(1 + f.parityIndex);
    if (f.stopBitsIndex >= 0 && f.stopBitsIndex < StopBitsCount)
        r[R::StopBitsOffset] = uint8_t(1 + f.stopBitsIndex);
    if (f.flowIndex >= 0 && f.flowIndex < int(FlowControls.size()))
        r[R::FlowControlOffset] = FlowControls[size_t(f.flowIndex)];
    putNumber(r + R::DevicePortOffset, 2, f.devicePort);
    putNumber(r + R::PcPortOffset, 2, f.pcPort);
    putText(r + R::PcAddressOffset, R::PcAddressSize, f.pcAddress);
    const int modbus = f.modbusIndex == 1 ? 1 : 0;
    // The flags byte is built anew rather than merged: Modbus is bit 2 and baud synchronisation
    // bit 3, so both together give 4 + 8 = 0x0C and all other bits become 0.
    r[R::FlagsOffset] = uint8_t((modbus << 2) + (f.syncBaud ? 8 : 0));
    if (f.workModeIndex >= 0 && f.workModeIndex < WorkModeCount)
        r[R::WorkModeOffset] = uint8_t(f.workModeIndex);
    putNumber(r + R::PackageLengthOffset, 4, f.packageLength);
    putNumber(r + R::PackageTimeOffset, 1, f.packageTime);
    // Each half is replaced separately, so an index out of range keeps its old half: 0x42 with
    // connection index 0 and style index -1 becomes 0x12.
    uint8_t styleByte = r[R::ServerStyleOffset];
    if (f.connectionCountIndex >= 0 && f.connectionCountIndex < ConnectionCountMax)
        styleByte = uint8_t((styleByte & 0x0F) | ((f.connectionCountIndex + 1) << 4));
    if (f.serverStyleIndex >= 0 && f.serverStyleIndex < ServerStyleCount)
        styleByte = uint8_t((styleByte & 0xF0) | (f.serverStyleIndex + 1));
    r[R::ServerStyleOffset] = styleByte;
}

QByteArray wannLine(const BaseBlock &block)
{
    const uint8_t *b = block.data();
    QByteArray line("AT+WANN=");
    line += (b[R::IpTypeOffset] & StaticIpBit) ? "STATIC" : "DHCP";
    line += ',' + addressAt(b + R::IpAddressOffset).toLatin1();
    line += ',' + addressAt(b + R::SubnetMaskOffset).toLatin1();
    line += ',' + addressAt(b + R::GatewayOffset).toLatin1();
    line += '\r';
    return line;
}

} // namespace ModuleFields
