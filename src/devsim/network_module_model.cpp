// Datagrams and configuration text of the simulated network module.
#include "devsim/network_module_model.h"

#include <QList>
#include <algorithm>

namespace Devsim {

namespace {

using Record = ModuleConfigRecord;

// Plays the network module by keeping its configuration as raw byte blocks and answering datagrams
// from them. answerDatagram filters by shape, checksum and MAC, then by credentials, before it
// runs an operation. Writes land in staged copies, and the save operation moves them to the active
// blocks, which supply the answers, the MAC and the credentials. Load default and applyWannLine
// skip that step: they change the active data at once and bring the staged base block into line
// with it.
constexpr uint8_t OpSearch = 1;
constexpr uint8_t OpReset = 2;
constexpr uint8_t OpReadConfig = 3;
constexpr uint8_t OpSaveConfig = 4;
constexpr uint8_t OpTransmission = 5;
constexpr uint8_t OpConfigPort1 = 6;
constexpr uint8_t OpConfigPort3 = 8;
constexpr uint8_t OpLoadDefault = 11;
constexpr int RequestHeaderSize = 21; // 0xFF, length, operation, MAC, user name, password

// Low byte first: 1900 is 0x076C and is stored as 0x6C, 0x07. le16 is the inverse.
void putLe16(uint8_t *at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}

uint16_t le16(const uint8_t *at)
{
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

// Needs exactly four decimal parts of 0 to 255. On failure out may already hold the first parts,
// so callers pass a scratch array instead of live configuration bytes.
bool parseQuad(const QString &text, uint8_t out[4])
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int value = parts[i].toInt(&ok);
        if (!ok || value < 0 || value > 255)
            return false;
        out[i] = static_cast<uint8_t>(value);
    }
    return true;
}

// Addresses are kept with their last octet first.
bool putAddress(uint8_t *at, const QString &text)
{
    // Parsed into a local array first, so a bad text leaves the target bytes as they were.
    uint8_t quad[4];
    if (!parseQuad(text, quad))
        return false;
    for (int i = 0; i < 4; ++i)
        at[i] = quad[3 - i];
    return true;
}

// Clears the whole field, then copies at most size Latin-1 bytes. A text that fills the field gets
// no terminating zero; a caller that needs one passes a size one smaller.
void putText(uint8_t *at, int size, const QString &text)
{
    std::fill(at, at + size, 0);
    const QByteArray bytes = text.toLatin1().left(size);
    std::copy(bytes.begin(), bytes.end(), at);
}

// Stops at the first zero or after size bytes, so a completely filled field is read without
// running past its end.
QByteArray zeroTerminated(const uint8_t *at, int size)
{
    int length = 0;
    while (length < size && at[length] != 0)
        ++length;
    return QByteArray(reinterpret_cast<const char *>(at), length);
}

// Returns null for a mode above 4, which makes configurationText leave out the whole work mode
// field.
const char *workModeWord(int mode)
{
    switch (mode) {
    case 0:
        return "UDPC";
    case 1:
        return "TCPC";
    case 2:
        return "UDPS";
    case 3:
        return "TCPS";
    case 4:
        return "HTPC";
    default:
        return nullptr;
    }
}

// Parity is counted from 1, so 1 is "NONE" and 3 is "EVEN". Values outside 1 to 5 also read as
// "NONE", which keeps the index inside the table.
const char *parityWord(int parity)
{
    static const char *const words[] = {"NONE", "ODD", "EVEN", "MARK", "SPACE"};
    return parity >= 1 && parity <= 5 ? words[parity - 1] : "NONE";
}

} // namespace

NetworkModuleModel::NetworkModuleModel(const NetworkModuleSettings &settings) : m_settings(settings)
{
    loadFactory();
}

// Rebuilds the active and the staged configuration from m_settings. It serves both construction
// and the load default operation, so it has to overwrite everything earlier writes may have
// changed.
void NetworkModuleModel::loadFactory()
{
    m_base.fill(0);
    // The configuration answer starts with the block, and the tool knows it by its 0xFF.
    m_base[0] = 0xFF;
    m_base[Record::IpTypeOffset] = 0x80;
    putLe16(&m_base[Record::UpnpPortOffset], 1900);
    putLe16(&m_base[Record::HttpPortOffset], 80);
    // An address text that does not parse leaves its four bytes at the zeros filled in above.
    putAddress(&m_base[Record::IpAddressOffset], m_settings.address);
    putAddress(&m_base[Record::GatewayOffset], m_settings.gateway);
    putAddress(&m_base[Record::SubnetMaskOffset], m_settings.subnetMask);
    // The size is one less than the field, so the last byte stays zero and the text is terminated
    // even when it is cut.
    putText(&m_base[Record::DeviceNameOffset], Record::DeviceNameSize - 1, m_settings.name);
    putText(&m_base[Record::UserNameOffset], Record::CredentialSize - 1, m_settings.userName);
    putText(&m_base[Record::PasswordOffset], Record::CredentialSize - 1, m_settings.password);
    putLe16(&m_base[Record::DeviceIdOffset], 1);
    std::copy(m_settings.mac.begin(), m_settings.mac.end(), &m_base[Record::MacOffset]);

    // At least one record must exist because configurationText reads record 0, and the upper bound
    // keeps indexes inside the arrays. A setting of 0 becomes 1.
    m_portCount = std::clamp(m_settings.portCount, 1, Record::MaxPortRecords);
    // All records get factory values, including those beyond m_portCount that are neither reported
    // nor writable.
    for (int i = 0; i < Record::MaxPortRecords; ++i) {
        PortRecord &port = m_ports[i];
        port.fill(0);
        const uint32_t baud = 57600;
        // Least significant byte first: 57600 is 0xE100, stored as 0x00, 0xE1, 0x00, 0x00.
        for (int b = 0; b < 4; ++b)
            port[Record::BaudRateOffset + b] = static_cast<uint8_t>(baud >> (8 * b));
        port[Record::DataBitsOffset] = 8;
        port[Record::ParityOffset] = 1;
        port[Record::StopBitsOffset] = 1;
        port[Record::FlowControlOffset] = 1;
        // Each record gets the next port number, so a base of 5000 gives 5000, 5001 and so on.
        putLe16(&port[Record::DevicePortOffset], static_cast<uint16_t>(m_settings.devicePort + i));
        putLe16(&port[Record::PcPortOffset], static_cast<uint16_t>(m_settings.pcPort + i));
        putText(&port[Record::PcAddressOffset], Record::PcAddressSize, m_settings.pcAddress);
        port[Record::FlagsOffset] = 8;
        port[Record::WorkModeOffset] = static_cast<uint8_t>(m_settings.workMode);
        putLe16(&port[Record::PackageLengthOffset], 1024);
        port[Record::PackageTimeOffset] = 10;
        port[Record::ServerStyleOffset] = 0x11;
    }
    // Without this copy, a save right after loading defaults would bring back blocks staged
    // earlier.
    m_stagedBase = m_base;
    m_stagedPorts = m_ports;
}

// Reads the four bytes backwards because the record holds the last octet first. It shows the
// active block, so a staged address is not seen until it is saved.
QString NetworkModuleModel::addressText(int baseOffset) const
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(m_base[baseOffset + 3])
        .arg(m_base[baseOffset + 2])
        .arg(m_base[baseOffset + 1])
        .arg(m_base[baseOffset]);
}

QByteArray NetworkModuleModel::statusAnswer(uint8_t operation, uint8_t status)
{
    QByteArray answer(4, 0);
    answer[0] = static_cast<char>(0xFF);
    answer[1] = 0x01;
    answer[2] = static_cast<char>(operation);
    answer[3] = static_cast<char>(status);
    return answer;
}

QByteArray NetworkModuleModel::searchAnswer() const
{
    QByteArray answer(SearchAnswerSize, 0);
    auto *bytes = reinterpret_cast<uint8_t *>(answer.data());
    bytes[0] = 0xFF;
    bytes[1] = 0x24;
    // Turns the stored order round, so the answer carries the first octet first.
    for (int i = 0; i < 4; ++i)
        bytes[5 + i] = m_base[Record::IpAddressOffset + 3 - i];
    std::copy_n(&m_base[Record::MacOffset], 6, bytes + 9);
    putLe16(bytes + 15, m_settings.version);
    // At most 15 characters fit into bytes 19 to 33. Byte 34 stays zero and byte 35 is the
    // checksum.
    const QByteArray name = zeroTerminated(&m_base[Record::DeviceNameOffset], 15);
    std::copy(name.begin(), name.end(), bytes + 19);
    // The last byte makes all 36 bytes sum to zero, which is how the tool checks the answer.
    unsigned sum = 0;
    for (int i = 0; i < SearchAnswerSize - 1; ++i)
        sum += bytes[i];
    // With a sum of 0x1F0 the low byte is 0xF0 and the checksum 0x10. The outer mask turns 256
    // into 0 when the low byte is already zero.
    bytes[SearchAnswerSize - 1] = static_cast<uint8_t>((256 - (sum & 0xFF)) & 0xFF);
    return answer;
}

// Sends the active base block followed by m_portCount records, with no status byte or checksum
// added.
QByteArray NetworkModuleModel::configurationAnswer() const
{
    QByteArray answer(reinterpret_cast<const char *>(m_base.data()), Record::BaseBlockSize);
    for (int i = 0; i < m_portCount; ++i)
        answer.append(reinterpret_cast<const char *>(m_ports[i].data()), Record::PortRecordSize);
    return answer;
}

// Both sides are cut at their first zero before comparing, so bytes after the terminator do not
// matter. The active block is used, which means that new credentials written by a client count
// only after the save.
bool NetworkModuleModel::credentialsMatch(QByteArrayView user, QByteArrayView password) const
{
    const auto field = [](QByteArrayView bytes) {
        return zeroTerminated(reinterpret_cast<const uint8_t *>(bytes.data()),
                              static_cast<int>(bytes.size()));
    };
    return field(user) == zeroTerminated(&m_base[Record::UserNameOffset], Record::CredentialSize) &&
           field(password) ==
               zeroTerminated(&m_base[Record::PasswordOffset], Record::CredentialSize);
}

QByteArray NetworkModuleModel::answerDatagram(QByteArrayView datagram)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(datagram.data());
    const int size = static_cast<int>(datagram.size());
    // The search request is shorter than the common header and must be recognised before the size
    // check below rejects it. Its last byte still fits the common checksum: 0x01 + 0x01 = 0x02.
    if (size == 4 && bytes[0] == 0xFF && bytes[1] == 0x01 && bytes[2] == OpSearch &&
        bytes[3] == 0x02)
        return searchAnswer();
    // The length byte leaves out the 0xFF, itself and the checksum, hence the 3. The smallest
    // request has 22 bytes and a length of 19. Testing the size first keeps the fixed offsets used
    // below inside the datagram.
    if (size < RequestHeaderSize + 1 || bytes[0] != 0xFF || bytes[1] + 3 != size)
        return {};
    // Sums from the length byte to the last data byte. Unlike in the search answer, the leading
    // 0xFF is not counted.
    unsigned sum = 0;
    for (int i = 1; i < size - 1; ++i)
        sum += bytes[i];
    if ((sum & 0xFF) != bytes[size - 1])
        return {};
    // Compared with the active block, so a saved base block with another MAC changes which
    // requests are answered from then on.
    if (!std::equal(bytes + 3, bytes + 9, &m_base[Record::MacOffset]))
        return {};

    const uint8_t operation = bytes[2];
    // Whatever lies between header and checksum; empty for a 22-byte request.
    const QByteArrayView data = datagram.sliced(RequestHeaderSize, size - RequestHeaderSize - 1);
    // Handled before the credentials and failingOperations are looked at, so neither affects
    // reading. The answer is the configuration itself instead of a status.
    if (operation == OpReadConfig)
        return configurationAnswer();
    if (!credentialsMatch(datagram.sliced(9, 6), datagram.sliced(15, 6)))
        return statusAnswer(operation, StatusBadCredentials);
    // The mask has 16 bits, and the range test also keeps the shift valid for operation bytes up
    // to 255. A mask of 0x10 makes operation 4, the save, fail.
    if (operation < 16 && (m_settings.failingOperations & (1u << operation)))
        return statusAnswer(operation, StatusFailed);

    switch (operation) {
    case OpReset:
        // Throws away whatever was staged since the last save; the active configuration stays.
        m_stagedBase = m_base;
        m_stagedPorts = m_ports;
        return statusAnswer(operation, StatusSuccess);
    case OpSaveConfig:
        m_base = m_stagedBase;
        m_ports = m_stagedPorts;
        return statusAnswer(operation, StatusSuccess);
    case OpTransmission:
        // A block of the wrong size is refused whole, so the staged block is never partly
        // overwritten.
        if (data.size() != Record::BaseBlockSize)
            return statusAnswer(operation, StatusFailed);
        std::copy_n(reinterpret_cast<const uint8_t *>(data.data()), Record::BaseBlockSize,
                    m_stagedBase.begin());
        return statusAnswer(operation, StatusSuccess);
    case OpLoadDefault:
        loadFactory();
        return statusAnswer(operation, StatusSuccess);
    default:
        break;
    }
    if (operation >= OpConfigPort1 && operation <= OpConfigPort3) {
        // Operation 7 addresses record 1, for example, and is refused when the module has a single
        // port.
        const int index = operation - OpConfigPort1;
        if (index >= m_portCount || data.size() != Record::PortRecordSize)
            return statusAnswer(operation, StatusFailed);
        std::copy_n(reinterpret_cast<const uint8_t *>(data.data()), Record::PortRecordSize,
                    m_stagedPorts[index].begin());
        return statusAnswer(operation, StatusSuccess);
    }
    // A valid request with an unknown operation gets a failure status, whereas a malformed
    // datagram gets no answer at all.
    return statusAnswer(operation, StatusFailed);
}

// Describes the active configuration and, for the serial link, record 0. Each field is its tag
// byte followed directly by the value, with no length, so the order and the tag values are what a
// reader relies on.
QByteArray NetworkModuleModel::configurationText() const
{
    QByteArray text;
    const auto field = [&text](uint8_t tag, const QByteArray &value) {
        text.append(static_cast<char>(tag));
        text.append(value);
    };
    const PortRecord &port = m_ports[0];
    field(0, QByteArray::number(m_settings.version));
    QByteArray mac;
    // Padding to two digits keeps the text at 12 characters: 0x02 becomes "02", not "2".
    for (int i = 0; i < 6; ++i)
        mac.append(QByteArray::number(m_base[Record::MacOffset + i], 16).rightJustified(2, '0'));
    field(1, mac.toUpper());
    const bool isStatic = (m_base[Record::IpTypeOffset] & 0x80) != 0;
    field(2, (isStatic ? QByteArray("STATIC,") : QByteArray("DHCP,")) +
                 addressText(Record::IpAddressOffset).toLatin1() + ',' +
                 addressText(Record::SubnetMaskOffset).toLatin1() + ',' +
                 addressText(Record::GatewayOffset).toLatin1());
    field(3, zeroTerminated(&m_base[Record::UserNameOffset], Record::CredentialSize) + ',' +
                 zeroTerminated(&m_base[Record::PasswordOffset], Record::CredentialSize));
    field(4, QByteArray::number(le16(&m_base[Record::HttpPortOffset])));
    field(5, QByteArray::number(le16(&m_base[Record::UpnpPortOffset])));
    const int workMode = port[Record::WorkModeOffset];
    if (const char *word = workModeWord(workMode)) {
        // Modes 2 and above report the module's own port, modes 0 and 1 the port on the PC. With
        // the default settings, mode 3 gives 5000 and mode 1 would give 5001.
        const uint16_t portNumber = workMode >= 2 ? le16(&port[Record::DevicePortOffset])
                                                  : le16(&port[Record::PcPortOffset]);
        field(6, QByteArray(word) + ',' +
                     zeroTerminated(&port[Record::PcAddressOffset], Record::PcAddressSize) + ',' +
                     QByteArray::number(portNumber));
    }
    // The top byte is widened to unsigned before the shift, so a value of 0x80 or more does not
    // reach the sign bit of an int.
    const uint32_t baud =
        port[0] | port[1] << 8 | port[2] << 16 | static_cast<uint32_t>(port[3]) << 24;
    // Stop bits come before parity here. The factory record gives "57600,8,1,NONE,NFC".
    field(7, QByteArray::number(baud) + ',' + QByteArray::number(port[Record::DataBitsOffset]) +
                 ',' + QByteArray::number(port[Record::StopBitsOffset]) + ',' +
                 parityWord(port[Record::ParityOffset]) + ',' +
                 (port[Record::FlowControlOffset] == 3 ? "FC" : "NFC"));
    field(8, zeroTerminated(&m_base[Record::DeviceNameOffset], 15));
    return text;
}

// Checks the complete line before it writes anything, so a false result means the configuration is
// unchanged. The words are case-sensitive, and three valid addresses are required for DHCP as
// well.
bool NetworkModuleModel::applyWannLine(QByteArrayView line)
{
    QByteArray text = line.toByteArray();
    while (text.endsWith('\r') || text.endsWith('\n'))
        text.chop(1);
    static const QByteArray prefix("AT+WANN=");
    if (!text.startsWith(prefix))
        return false;
    const QStringList parts = QString::fromLatin1(text.mid(prefix.size())).split(QLatin1Char(','));
    if (parts.size() != 4 ||
        (parts[0] != QLatin1String("DHCP") && parts[0] != QLatin1String("STATIC")))
        return false;
    // Receives the parsed octets just to prove that the texts are valid; the putAddress calls
    // below parse them again and so cannot fail.
    uint8_t scratch[4];
    for (int i = 1; i < 4; ++i) {
        if (!parseQuad(parts[i], scratch))
            return false;
    }
    m_base[Record::IpTypeOffset] = parts[0] == QLatin1String("STATIC") ? 0x80 : 0x00;
    putAddress(&m_base[Record::IpAddressOffset], parts[1]);
    putAddress(&m_base[Record::SubnetMaskOffset], parts[2]);
    putAddress(&m_base[Record::GatewayOffset], parts[3]);
    // Keeps a later save from restoring the old address. Base block changes staged before this
    // line are lost, while staged port records remain.
    m_stagedBase = m_base;
    return true;
}

} // namespace Devsim
