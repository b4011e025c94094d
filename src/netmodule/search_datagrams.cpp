// Building and decoding the network module's search and configuration datagrams.
#include "netmodule/search_datagrams.h"

#include <QStringList>
#include <algorithm>
#include <cctype>

namespace SearchDatagrams {

namespace {

// Builds the requests sent to a network module and unpacks the bytes that come back. request()
// frames an operation with MAC and credentials and closes it with byteSum(); expectationFor()
// supplies the lengths and leading bytes by which the answer is recognised; decode() picks a
// branch by lead byte and size. No state is kept between calls, so they need no order. What
// decode() does not accept comes back with the kind Ignored.
constexpr int ConfigurationSizes[] = {
    ModuleConfigRecord::BaseBlockSize + 1 * ModuleConfigRecord::PortRecordSize,
    ModuleConfigRecord::BaseBlockSize + 2 * ModuleConfigRecord::PortRecordSize,
    ModuleConfigRecord::BaseBlockSize + 3 * ModuleConfigRecord::PortRecordSize,
};

// The address takes bytes 5 to 8, the MAC 9 to 14 and the version 15 and 16; the decoder does not
// read bytes 17 and 18.
constexpr int SearchIpOffset = 5;
constexpr int SearchMacOffset = 9;
constexpr int SearchVersionOffset = 15;
constexpr int SearchNameOffset = 19;

// Zeroing first gives short text its padding: "ab" becomes 61 62 00 00 00 00, and an eight-letter
// text keeps its first six letters.
void copyText(std::array<uint8_t, CredentialSize> &field, const QString &text)
{
    field.fill(0);
    const QByteArray bytes = text.toLatin1();
    // The count is bounded here, where the compiler sees it, rather than by left().
    const std::size_t count = std::min<std::size_t>(std::size_t(bytes.size()), field.size());
    std::copy_n(bytes.constData(), count, field.begin());
}

// Accepts 2 to 8 and 11. The range test relies on the enumerators from ResetDevice to ConfigPort3
// being consecutive.
bool isReportedOperation(uint8_t operation)
{
    return (operation >= ResetDevice && operation <= ConfigPort3) || operation == LoadDefault;
}

bool isReportedStatus(uint8_t status)
{
    return status == StatusSuccess || status == StatusFailed || status == StatusBadCredentials;
}

// Expects decode() to have established the 36 bytes, as it indexes without further checks. The
// kind is set after the last test, so an early return yields Ignored.
Datagram decodeSearchAnswer(QByteArrayView bytes)
{
    Datagram result;
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
    // The sum runs over the whole answer, lead and checksum included: if the other bytes add up to
    // 0x1F0, the checksum has to be 0x10.
    if (data[1] != 0x24 || byteSum(bytes) != 0)
        return result;
    const auto *nameStart = data + SearchNameOffset;
    const auto *end = data + SearchAnswerSize;
    // The search stops at the end of the answer, so a name without a zero cannot lead to reading
    // past the buffer.
    const auto *terminator = std::find(nameStart, end, uint8_t(0));
    if (terminator == end)
        return result;
    result.kind = Datagram::Kind::Search;
    result.search.ipAddress =
        QString::asprintf("%d.%d.%d.%d", data[SearchIpOffset], data[SearchIpOffset + 1],
                          data[SearchIpOffset + 2], data[SearchIpOffset + 3]);
    result.search.macAddress = macText(data + SearchMacOffset);
    // Low byte first: 34 12 is 0x1234 and shows as "4660".
    result.search.version =
        QString::number(data[SearchVersionOffset] | data[SearchVersionOffset + 1] << 8);
    result.search.name = QString::fromLatin1(reinterpret_cast<const char *>(nameStart),
                                             qsizetype(terminator - nameStart));
    return result;
}

// Relies on the size being one of ConfigurationSizes: the division then leaves no remainder and
// portCount is 1, 2 or 3. The base block is copied from byte 0, so it includes the lead byte.
Datagram decodeConfiguration(QByteArrayView bytes)
{
    Datagram result;
    result.kind = Datagram::Kind::Configuration;
    ModuleConfigRecord &record = result.configuration;
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
    std::copy_n(data, ModuleConfigRecord::BaseBlockSize, record.baseBlock.begin());
    record.portCount = int((bytes.size() - ModuleConfigRecord::BaseBlockSize) /
                           ModuleConfigRecord::PortRecordSize);
    for (int i = 0; i < record.portCount; ++i)
        std::copy_n(data + ModuleConfigRecord::BaseBlockSize +
                        i * ModuleConfigRecord::PortRecordSize,
                    ModuleConfigRecord::PortRecordSize, record.portRecords[size_t(i)].begin());
    record.valid = true;
    return result;
}

} // namespace

Credentials Credentials::fromText(const QString &userName, const QString &password)
{
    Credentials credentials;
    copyText(credentials.userName, userName);
    copyText(credentials.password, password);
    return credentials;
}

// Copies the raw bytes without a detour through text, so operator== compares them exactly as
// stored.
Credentials
Credentials::fromBaseBlock(const std::array<uint8_t, ModuleConfigRecord::BaseBlockSize> &block)
{
    Credentials credentials;
    std::copy_n(block.begin() + ModuleConfigRecord::UserNameOffset, CredentialSize,
                credentials.userName.begin());
    std::copy_n(block.begin() + ModuleConfigRecord::PasswordOffset, CredentialSize,
                credentials.password.begin());
    return credentials;
}

// request() appends this sum, while decodeSearchAnswer() expects it to be 0. Unsigned wrap-around
// leaves the low byte correct, and an empty view gives 0.
uint8_t byteSum(QByteArrayView bytes)
{
    unsigned sum = 0;
    for (const char byte : bytes)
        sum += uint8_t(byte);
    return uint8_t(sum & 0xFF);
}

// Has no MAC or credentials and so bypasses request(), but the last byte follows the same checksum
// rule: 01 + 01 = 02.
QByteArray searchRequest()
{
    return QByteArray::fromHex("ff010102");
}

// Without data the length byte is 1 + 6 + 6 + 6 = 19 and the datagram has 22 bytes. The length
// byte can describe at most 236 bytes of data.
QByteArray request(uint8_t operation, const Mac &mac, const Credentials &credentials,
                   QByteArrayView data)
{
    QByteArray bytes;
    bytes.reserve(RequestOverhead + data.size());
    bytes.append(char(Lead));
    // The length counts operation, MAC, credentials and data; a configuration block never
    // comes near the byte's limit.
    bytes.append(char(uint8_t(19 + data.size())));
    bytes.append(char(operation));
    bytes.append(reinterpret_cast<const char *>(mac.data()), MacSize);
    bytes.append(reinterpret_cast<const char *>(credentials.userName.data()), CredentialSize);
    bytes.append(reinterpret_cast<const char *>(credentials.password.data()), CredentialSize);
    bytes.append(data);
    // Has to come last, since it sums what the buffer holds by then; sliced(1) leaves out the
    // lead.
    bytes.append(char(byteSum(QByteArrayView(bytes).sliced(1))));
    return bytes;
}

ReplyExpectation expectationFor(uint8_t operation)
{
    ReplyExpectation expectation;
    expectation.awaiting = true;
    expectation.matchContent = true;
    expectation.reportTimeout = true;
    expectation.timeoutMs = AnswerTimeoutMs;
    expectation.tries = AnswerTries;
    expectation.patternCount = 1;
    if (operation == Search) {
        expectation.expectedLengths = {SearchAnswerSize, -1, -1};
        expectation.patterns[0] = QByteArray::fromHex("ff24");
    } else if (operation == ReadConfig) {
        // Three ports, then two, then one. The lead is the one byte matched, as decode() tests no
        // other byte of a configuration.
        expectation.expectedLengths = {ConfigurationSizes[2], ConfigurationSizes[1],
                                       ConfigurationSizes[0]};
        expectation.patterns[0] = QByteArray(1, char(Lead));
    } else {
        expectation.expectedLengths = {StatusAnswerSize, -1, -1};
        // SaveConfig waits for FF 01 04. The status byte is left out of the pattern so that
        // success, failure and bad credentials all match.
        expectation.patterns[0] = QByteArray::fromHex("ff01") + QByteArray(1, char(operation));
    }
    return expectation;
}

// Blanks may stand anywhere, but colons make the text fail. *mac is written after the sixth pair
// has passed, so a failure leaves the caller's value untouched.
bool parseMacText(const QString &text, Mac *mac)
{
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    if (digits.size() != 2 * MacSize)
        return false;
    Mac parsed{};
    for (int i = 0; i < MacSize; ++i) {
        const QString pair = digits.mid(2 * i, 2);
        // The test for ASCII comes first because isxdigit() is undefined for values beyond an
        // unsigned char.
        if (!std::all_of(pair.cbegin(), pair.cend(), [](QChar c) {
                return c.unicode() < 128 && std::isxdigit(c.unicode()) != 0;
            }))
            return false;
        parsed[size_t(i)] = uint8_t(pair.toUInt(nullptr, 16));
    }
    *mac = parsed;
    return true;
}

QString macText(const uint8_t *mac)
{
    QStringList pairs;
    for (int i = 0; i < MacSize; ++i)
        pairs << QString::asprintf("%02X", mac[i]);
    return pairs.join(QLatin1Char(' '));
}

// Lead and size are tested before a branch indexes into the bytes. FF 01 04 4B, for example, is a
// Status with SaveConfig and 'K'.
Datagram decode(QByteArrayView datagram)
{
    Datagram result;
    const qsizetype size = datagram.size();
    if (size == 0 || uint8_t(datagram.at(0)) != Lead)
        return result; // an all-zero datagram ends here too
    if (size == StatusAnswerSize) {
        const auto operation = uint8_t(datagram.at(2));
        const auto status = uint8_t(datagram.at(3));
        if (uint8_t(datagram.at(1)) != 0x01 || !isReportedOperation(operation) ||
            !isReportedStatus(status))
            return result;
        result.kind = Datagram::Kind::Status;
        result.status = {operation, status};
        return result;
    }
    if (size == SearchAnswerSize)
        return decodeSearchAnswer(datagram);
    if (std::find(std::begin(ConfigurationSizes), std::end(ConfigurationSizes), size) !=
        std::end(ConfigurationSizes))
        return decodeConfiguration(datagram);
    return result;
}

} // namespace SearchDatagrams
