// Parsing the module configuration text that the matrix relays from its network module.
#include "link/module_config.h"

#include <QList>
#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Bytes up to this value start a field and higher ones are its text, so a tab or line break inside
// a text would also count as a tag.
constexpr uint8_t LastTag = 25;

void putLe(uint8_t *destination, quint32 value, int size)
{
    // Low byte first: port 8080 is 0x1F90 and is stored with size 2 as 90 1F.
    for (int i = 0; i < size; ++i)
        destination[i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

void putText(uint8_t *destination, int fieldSize, QByteArrayView text, int maxLength)
{
    // Clearing the whole field first removes the rest of a longer earlier text. A maxLength below
    // fieldSize also keeps a zero after the longest text.
    std::memset(destination, 0, size_t(fieldSize));
    const QByteArrayView kept =
        text.first(qMin<qsizetype>(qMin(maxLength, fieldSize), text.size()));
    std::memcpy(destination, kept.data(), size_t(kept.size()));
}

bool parseNumber(QByteArrayView text, quint32 limit, quint32 *value)
{
    bool ok = false;
    const qulonglong number = text.trimmed().toULongLong(&ok);
    // The limit is checked on the 64-bit number, before narrowing: 4294967296 would otherwise
    // become 0. On failure *value stays as it was.
    if (!ok || number > limit)
        return false;
    *value = quint32(number);
    return true;
}

// Stores a dotted quad with its last octet first, as the module keeps addresses.
bool putAddress(uint8_t *destination, QByteArrayView text)
{
    const QList<QByteArray> parts = text.trimmed().toByteArray().split('.');
    if (parts.size() != 4)
        return false;
    // Octets are collected here first, so a bad part leaves the destination untouched.
    uint8_t octets[4];
    for (int i = 0; i < 4; ++i) {
        quint32 octet = 0;
        if (!parseNumber(parts[i], 255, &octet))
            return false;
        octets[i] = uint8_t(octet);
    }
    for (int i = 0; i < 4; ++i)
        destination[i] = octets[3 - i];
    return true;
}

// Returns the position in the list, or -1. Callers compute stored values from that position, so
// the order of their words matters. Blanks around the word are ignored, but case counts.
int indexOfWord(QByteArrayView word, std::initializer_list<const char *> words)
{
    int index = 0;
    for (const char *candidate : words) {
        if (word.trimmed() == QByteArrayView(candidate))
            return index;
        ++index;
    }
    return -1;
}

bool parseMac(ModuleConfigRecord &record, QByteArrayView text)
{
    const QByteArray digits = text.trimmed().toByteArray();
    if (digits.size() != 12)
        return false;
    // toInt alone would also take signs and blanks ("-1" as FF).
    if (!std::all_of(digits.cbegin(), digits.cend(), [](char c) { return isxdigit(uchar(c)); }))
        return false;
    // Twelve digits without separators, first pair first: "0A1B2C3D4E5F" becomes 0A 1B 2C 3D 4E
    // 5F. Unlike the IPv4 addresses, the order is not reversed.
    uint8_t mac[6];
    for (int i = 0; i < 6; ++i)
        mac[i] = uint8_t(digits.mid(2 * i, 2).toInt(nullptr, 16));
    std::memcpy(record.baseBlock.data() + ModuleConfigRecord::MacOffset, mac, 6);
    return true;
}

bool parseAddresses(ModuleConfigRecord &record, QByteArrayView text)
{
    const QList<QByteArray> parts = text.toByteArray().split(',');
    if (parts.size() != 4)
        return false;
    const int mode = indexOfWord(parts[0], {"DHCP", "STATIC"});
    if (mode < 0)
        return false;
    // Work on a copy, because a later address may fail after an earlier one was written; the
    // caller's record then keeps its old mode and addresses. The text gives address, mask,
    // gateway, while the block holds the gateway before the mask.
    ModuleConfigRecord staged = record;
    uint8_t *block = staged.baseBlock.data();
    if (!putAddress(block + ModuleConfigRecord::IpAddressOffset, parts[1]) ||
        !putAddress(block + ModuleConfigRecord::SubnetMaskOffset, parts[2]) ||
        !putAddress(block + ModuleConfigRecord::GatewayOffset, parts[3]))
        return false;
    block[ModuleConfigRecord::IpTypeOffset] = mode == 1 ? 0x80 : 0x00;
    record = staged;
    return true;
}

bool parseCredentials(ModuleConfigRecord &record, QByteArrayView text)
{
    // Only the first comma separates, so a password may contain commas: "user,a,b" gives "user"
    // and "a,b". Each part is cut to five characters, which leaves the sixth byte of its field
    // zero.
    const int comma = int(text.indexOf(','));
    if (comma < 0)
        return false;
    uint8_t *block = record.baseBlock.data();
    putText(block + ModuleConfigRecord::UserNameOffset, ModuleConfigRecord::CredentialSize,
            text.first(qMin<qsizetype>(comma, text.size())), 5);
    putText(block + ModuleConfigRecord::PasswordOffset, ModuleConfigRecord::CredentialSize,
            text.sliced(comma + 1), 5);
    return true;
}

bool parsePortNumber(ModuleConfigRecord &record, int offset, QByteArrayView text)
{
    quint32 port = 0;
    if (!parseNumber(text, 0xFFFF, &port))
        return false;
    putLe(record.baseBlock.data() + offset, port, 2);
    return true;
}

bool parseSocket(ModuleConfigRecord &record, QByteArrayView text)
{
    const QList<QByteArray> parts = text.toByteArray().split(',');
    if (parts.size() != 3)
        return false;
    // Indexed by the position of the word in the list below, so both must change together: "TCPS"
    // is at 0 and gives 3, "UDPC" is at 3 and gives 0.
    static constexpr uint8_t WorkModes[] = {3, 1, 2, 0, 4};
    const int index = indexOfWord(parts[0], {"TCPS", "TCPC", "UDPS", "UDPC", "HTPC"});
    quint32 port = 0;
    // All checks come before the first write, so a rejected text leaves the port record unchanged.
    if (index < 0 || !parseNumber(parts[2], 0xFFFF, &port))
        return false;
    const uint8_t workMode = WorkModes[index];
    uint8_t *portRecord = record.portRecords[0].data();
    portRecord[ModuleConfigRecord::WorkModeOffset] = workMode;
    // The full field size is allowed here, so an address of 30 characters has no zero after it.
    putText(portRecord + ModuleConfigRecord::PcAddressOffset, ModuleConfigRecord::PcAddressSize,
            parts[1], ModuleConfigRecord::PcAddressSize);
    // TCPS, UDPS and HTPC (3, 2, 4) store the number as the device port; TCPC and UDPC (1, 0)
    // store it as the PC port.
    const int portOffset =
        workMode >= 2 ? ModuleConfigRecord::DevicePortOffset : ModuleConfigRecord::PcPortOffset;
    putLe(portRecord + portOffset, port, 2);
    return true;
}

bool parseSerial(ModuleConfigRecord &record, QByteArrayView text)
{
    const QList<QByteArray> parts = text.toByteArray().split(',');
    if (parts.size() != 5)
        return false;
    // The text order is baud, data bits, stop bits, parity, flow. "9600,8,1,NONE,NFC" stores 80 25
    // 00 00 for the baud rate, then 8, 1, parity 1 and flow 1.
    quint32 baud = 0, dataBits = 0, stopBits = 0;
    const int parity = indexOfWord(parts[3], {"NONE", "ODD", "EVEN", "MARK", "SPACE"});
    const int flow = indexOfWord(parts[4], {"NFC", "FC"});
    if (!parseNumber(parts[0], 0xFFFFFFFFu, &baud) || !parseNumber(parts[1], 255, &dataBits) ||
        !parseNumber(parts[2], 255, &stopBits) || parity < 0 || flow < 0)
        return false;
    uint8_t *portRecord = record.portRecords[0].data();
    putLe(portRecord + ModuleConfigRecord::BaudRateOffset, baud, 4);
    portRecord[ModuleConfigRecord::DataBitsOffset] = uint8_t(dataBits);
    portRecord[ModuleConfigRecord::StopBitsOffset] = uint8_t(stopBits);
    // Stored parity counts from 1, so NONE is 1 and SPACE is 5.
    portRecord[ModuleConfigRecord::ParityOffset] = uint8_t(parity + 1);
    portRecord[ModuleConfigRecord::FlowControlOffset] = flow == 0 ? 1 : 3;
    return true;
}

// The result tells parse whether the field was recognised, which decides the record's valid flag.
// Tags 6 and 7 both fill port record 0, in different bytes.
bool applyField(ModuleConfigRecord &record, uint8_t tag, QByteArrayView text)
{
    switch (tag) {
    case 0:
        record.version = QString::fromLatin1(text.data(), text.size());
        return !text.isEmpty();
    case 1:
        return parseMac(record, text);
    case 2:
        return parseAddresses(record, text);
    case 3:
        return parseCredentials(record, text);
    case 4:
        return parsePortNumber(record, ModuleConfigRecord::HttpPortOffset, text);
    case 5:
        return parsePortNumber(record, ModuleConfigRecord::UpnpPortOffset, text);
    case 6:
        return parseSocket(record, text);
    case 7:
        return parseSerial(record, text);
    case 8:
        // At most 15 characters are kept, so the name always ends with a zero.
        putText(record.baseBlock.data() + ModuleConfigRecord::DeviceNameOffset,
                ModuleConfigRecord::DeviceNameSize, text, ModuleConfigRecord::DeviceNameSize - 1);
        return !text.isEmpty();
    default:
        return false;
    }
}

} // namespace

QString ModuleConfigRecord::macText() const
{
    QStringList pairs;
    for (int i = 0; i < 6; ++i)
        pairs << QString::asprintf("%02X", baseBlock[size_t(MacOffset + i)]);
    return pairs.join(' ');
}

QString ModuleConfigRecord::deviceName() const
{
    const char *name = reinterpret_cast<const char *>(baseBlock.data() + DeviceNameOffset);
    // The search for the end stops at the field size, so it cannot run on into the user name.
    return QString::fromLatin1(name, int(qstrnlen(name, DeviceNameSize)));
}

QString ModuleConfigRecord::addressText(int baseOffset) const
{
    // Four bytes are read, so 63 is the highest offset accepted in the 67-byte block; others give
    // an empty text.
    if (baseOffset < 0 || baseOffset + 4 > BaseBlockSize)
        return {};
    const uint8_t *address = baseBlock.data() + baseOffset;
    return QString::asprintf("%d.%d.%d.%d", address[3], address[2], address[1], address[0]);
}

namespace ModuleConfigText {

ModuleConfigRecord parse(QByteArrayView payload)
{
    ModuleConfigRecord record;
    bool anyField = false;
    qsizetype position = 0;
    // Characters before the first tag belong to no field.
    while (position < payload.size() && uint8_t(payload.at(position)) > LastTag)
        ++position;
    while (position < payload.size()) {
        // Here position is always on a tag, because both skipping loops stop only at a tag or at
        // the end. Two adjacent tags give the first an empty text. The bytes 04 "80" 05 "1900" set
        // the HTTP port to 80 and then the UPnP port to 1900.
        const uint8_t tag = uint8_t(payload.at(position++));
        const qsizetype start = position;
        while (position < payload.size() && uint8_t(payload.at(position)) > LastTag)
            ++position;
        // The |= evaluates applyField for every field, even after one has succeeded; a
        // short-circuiting || would skip the rest. When a tag is repeated, the later text that
        // parses replaces the earlier one.
        anyField |= applyField(record, tag, payload.sliced(start, position - start));
    }
    // Set even when nothing was recognised, so callers must go by valid and not by portCount.
    record.portCount = 1;
    record.valid = anyField;
    return record;
}

} // namespace ModuleConfigText
