// The router text protocol's blocks, without sockets: the reader that cuts a client's bytes into
// blocks within the protocol's bounds, the parser that turns one block into a request, and the
// texts of the blocks the server sends. Pure functions and plain values, so that the parser can be
// fuzzed and tested alone.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace RouterProtocol {

inline constexpr quint16 DefaultPort = 9990;
inline constexpr int MaxLineBytes = 4096;
inline constexpr int MaxBlockLines = 1024;

inline constexpr char PreambleHeader[] = "PROTOCOL PREAMBLE:";
inline constexpr char DeviceHeader[] = "VIDEOHUB DEVICE:";
inline constexpr char InputLabelsHeader[] = "INPUT LABELS:";
inline constexpr char OutputLabelsHeader[] = "OUTPUT LABELS:";
inline constexpr char LocksHeader[] = "VIDEO OUTPUT LOCKS:";
inline constexpr char RoutingHeader[] = "VIDEO OUTPUT ROUTING:";
inline constexpr char ConfigurationHeader[] = "CONFIGURATION:";
inline constexpr char EndPreludeHeader[] = "END PRELUDE:";
inline constexpr char PingHeader[] = "PING:";

// A block as the client sent it: the header line and the item lines, line ends taken off.
struct RawBlock
{
    QByteArray header;
    QList<QByteArray> lines;
};

// Cuts the byte stream of one connection into blocks. Lines end in LF, CR LF or a lone CR; an
// empty line ends a block; empty lines between blocks are skipped.
class BlockReader
{
public:
    enum class Status {
        Ok,
        LineTooLong,  // a line of more than MaxLineBytes
        BlockTooLong, // a block of more than MaxBlockLines item lines
    };

    // Appends every block completed by these bytes. After a status other than Ok the reader
    // takes nothing more.
    Status feed(QByteArrayView bytes, QList<RawBlock> *blocks);

private:
    void endLine(QList<RawBlock> *blocks);

    QByteArray m_line;
    RawBlock m_block;
    bool m_inBlock = false;
    bool m_lastWasCr = false; // an LF right after it ends no second line
    Status m_status = Status::Ok;
};

// What a client block asks.
struct Request
{
    enum class Kind {
        Invalid,      // NAK: a line that does not parse, a header not known or only sent by us
        Ping,         // ACK
        SendBlock,    // a known header without lines: ACK, then that whole block
        Routes,       // pairs
        InputLabels,  // labels
        OutputLabels, // labels
        Locks,        // locks
        Configuration // takeMode
    };
    struct Route
    {
        int output = 0;
        int input = 0;
    };
    struct Label
    {
        int port = 0;
        QString name;
    };
    struct Lock
    {
        int output = 0;
        char action = 'U'; // 'O' lock, 'U' unlock, 'F' force
    };

    Kind kind = Kind::Invalid;
    QByteArray header; // SendBlock: which block
    QList<Route> routes;
    QList<Label> labels;
    QList<Lock> locks;
    bool takeMode = false;
    QString error; // Invalid: why, for the log
};

// Parses one block. Ports are taken as numbers; whether the matrix has them is the server's check.
Request parseBlock(const RawBlock &block);

// "ACK\n\n" and "NAK\n\n"
QByteArray ack();
QByteArray nak();
// A block: the header, each line, and the empty line that ends it, all LF.
QByteArray block(QByteArrayView header, const QList<QByteArray> &lines);

} // namespace RouterProtocol
