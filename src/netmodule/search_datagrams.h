// The datagrams of the network module search on UDP port 1901: the requests the tool broadcasts,
// what each waits for, and the decoder that tells the module's answers apart by their length.
#pragma once

#include "link/module_config.h"
#include "link/reply_expectation.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>

namespace SearchDatagrams {

enum Operation : uint8_t {
    Search = 1,
    ResetDevice = 2,
    ReadConfig = 3,
    SaveConfig = 4,
    Transmission = 5,
    ConfigPort1 = 6,
    ConfigPort2 = 7,
    ConfigPort3 = 8,
    LoadDefault = 11,
};

inline constexpr uint8_t Lead = 0xFF;
inline constexpr int MacSize = 6;
inline constexpr int CredentialSize = ModuleConfigRecord::CredentialSize;
// Lead, length, operation, MAC, user name, password and checksum: a request without data.
inline constexpr int RequestOverhead = 3 + MacSize + 2 * CredentialSize + 1;
inline constexpr int StatusAnswerSize = 4;
inline constexpr int SearchAnswerSize = 36;
inline constexpr int AnswerTimeoutMs = 500;
inline constexpr int AnswerTries = 5;

inline constexpr uint8_t StatusSuccess = 'K';
inline constexpr uint8_t StatusFailed = 'E';
inline constexpr uint8_t StatusBadCredentials = 'P';

using Mac = std::array<uint8_t, MacSize>;

// User name and password as the module stores them: each zero-padded (or cut) to 6 bytes.
struct Credentials
{
    std::array<uint8_t, CredentialSize> userName{};
    std::array<uint8_t, CredentialSize> password{};

    static Credentials fromText(const QString &userName, const QString &password);
    // The 12 bytes at the credential offset of a base block.
    static Credentials
    fromBaseBlock(const std::array<uint8_t, ModuleConfigRecord::BaseBlockSize> &block);
    friend bool operator==(const Credentials &, const Credentials &) = default;
};

// The low 8 bits of the sum of the bytes.
uint8_t byteSum(QByteArrayView bytes);

// The 4-byte search request FF 01 01 02.
QByteArray searchRequest();
// Any other request: FF, 19 + data length, operation, MAC, credentials, data, checksum over every
// byte from the length to the last data byte.
QByteArray request(uint8_t operation, const Mac &mac, const Credentials &credentials,
                   QByteArrayView data = {});
// The answer the search link waits for after the request: 500 ms, 5 tries, "Network timeout!"
// with the queue cleared when they are used up.
ReplyExpectation expectationFor(uint8_t operation);

// "00 11 22 33 44 55" (or the same without blanks) as six bytes; false for anything else.
bool parseMacText(const QString &text, Mac *mac);
QString macText(const uint8_t *mac);

struct StatusAnswer
{
    uint8_t operation = 0;
    uint8_t status = 0;
};

struct SearchAnswer
{
    QString ipAddress;  // dotted decimal, in the order the answer holds it
    QString macAddress; // six upper-case hex pairs separated by blanks
    QString version;    // decimal
    QString name;
};

struct Datagram
{
    enum class Kind { Ignored, Status, Search, Configuration };
    Kind kind = Kind::Ignored;
    StatusAnswer status;
    SearchAnswer search;
    ModuleConfigRecord configuration; // baseBlock, portRecords and portCount
};

// Tells a received datagram apart by its length. Other lengths, all-zero datagrams, search
// answers whose bytes do not sum to 0 or whose name has no terminating zero, and status answers
// for operations or statuses the tool does not report are Ignored.
Datagram decode(QByteArrayView datagram);

} // namespace SearchDatagrams
