// The router protocol's blocks without sockets: the reader's line ends, segments and bounds, and
// what the parser makes of every kind of client block, good and bad.
#include "server/router_protocol.h"
#include "server/server_options.h"

#include <QTest>

using namespace RouterProtocol;

// Lets the enum travel through a test data column: addColumn and QFETCH need it as a known
// metatype.
Q_DECLARE_METATYPE(Request::Kind)

class TestRouterProtocol : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the slot ending in _data first, then runs the slot of the same name once for
    // each row. The two names have to stay in step.
    void readerTakesEveryLineEnd_data();
    void readerTakesEveryLineEnd();
    void readerJoinsSegments();
    void readerBounds();
    void parse_data();
    void parse();
    void parsedValues();
    void peerRule_data();
    void peerRule();
    void badOptions();
};

void TestRouterProtocol::readerTakesEveryLineEnd_data()
{
    // Only the input varies. Every row must give the same two blocks, so the expected result
    // stands once in the test itself.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("LF") << QByteArray("VIDEO OUTPUT ROUTING:\n4 2\n5 3\n\nPING:\n\n");
    // CR LF has to count as one line end. Taken as two, it would put an empty line after the
    // header and end the block before "4 2".
    QTest::newRow("CR LF") << QByteArray(
        "VIDEO OUTPUT ROUTING:\r\n4 2\r\n5 3\r\n\r\nPING:\r\n\r\n");
    QTest::newRow("lone CR") << QByteArray("VIDEO OUTPUT ROUTING:\r4 2\r5 3\r\rPING:\r\r");
    // Empty lines outside a block are skipped; they must not produce blocks with an empty header.
    QTest::newRow("empty lines between")
        << QByteArray("\n\nVIDEO OUTPUT ROUTING:\n4 2\n5 3\n\n\n\nPING:\n\n");
}

void TestRouterProtocol::readerTakesEveryLineEnd()
{
    QFETCH(QByteArray, bytes);
    BlockReader reader;
    QList<RawBlock> blocks;
    QCOMPARE(reader.feed(bytes, &blocks), BlockReader::Status::Ok);
    QCOMPARE(blocks.size(), 2);
    QCOMPARE(blocks[0].header, QByteArray("VIDEO OUTPUT ROUTING:"));
    QCOMPARE(blocks[0].lines, (QList<QByteArray>{"4 2", "5 3"}));
    QCOMPARE(blocks[1].header, QByteArray("PING:"));
    QVERIFY(blocks[1].lines.isEmpty());
}

void TestRouterProtocol::readerJoinsSegments()
{
    // Cut at every byte, a CR LF split between two segments included: the same blocks.
    const QByteArray bytes("INPUT LABELS:\r\n3 Camera two\r\n\r\nPING:\r\n\r\n");
    // One reader and one list serve the whole loop: the reader carries the unfinished line and
    // block from call to call, and finished blocks are appended to the list.
    BlockReader reader;
    QList<RawBlock> blocks;
    for (char c : bytes)
        QCOMPARE(reader.feed(QByteArrayView(&c, 1), &blocks), BlockReader::Status::Ok);
    QCOMPARE(blocks.size(), 2);
    QCOMPARE(blocks[0].lines, QList<QByteArray>{"3 Camera two"});
    QCOMPARE(blocks[1].header, QByteArray("PING:"));
}

void TestRouterProtocol::readerBounds()
{
    {
        BlockReader reader;
        QList<RawBlock> blocks;
        // "1 " takes two bytes, so the line is exactly MaxLineBytes long, the longest still
        // accepted.
        const QByteArray longest =
            "OUTPUT LABELS:\n1 " + QByteArray(MaxLineBytes - 2, 'x') + "\n\n";
        QCOMPARE(reader.feed(longest, &blocks), BlockReader::Status::Ok);
        QCOMPARE(blocks.size(), 1);
        // This line is two bytes over and has no line end: the bound applies to a line still
        // growing, so a peer cannot avoid it by never ending the line.
        QCOMPARE(reader.feed("OUTPUT LABELS:\n1 " + QByteArray(MaxLineBytes, 'x'), &blocks),
                 BlockReader::Status::LineTooLong);
        // Nothing more is taken after a bound was passed.
        QCOMPARE(reader.feed("\n\nPING:\n\n", &blocks), BlockReader::Status::LineTooLong);
        QCOMPARE(blocks.size(), 1);
    }
    {
        BlockReader reader;
        QList<RawBlock> blocks;
        // The header does not count towards the bound: MaxBlockLines lines after it still pass.
        // One more is refused at once, before the empty line that would end the block.
        QByteArray text = "VIDEO OUTPUT ROUTING:\n";
        for (int i = 0; i < MaxBlockLines; ++i)
            text += "1 1\n";
        QCOMPARE(reader.feed(text + "\n", &blocks), BlockReader::Status::Ok);
        QCOMPARE(blocks.size(), 1);
        QCOMPARE(reader.feed(text + "1 1\n", &blocks), BlockReader::Status::BlockTooLong);
    }
}

void TestRouterProtocol::parse_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<Request::Kind>("kind");
    using K = Request::Kind;
    const QList<QByteArray> none;

    QTest::newRow("ping") << QByteArray("PING:") << none << K::Ping;
    QTest::newRow("ping with lines")
        << QByteArray("PING:") << QList<QByteArray>{"1 2"} << K::Invalid;
    // A header without lines asks for that block's contents. The header also serves as the row's
    // name.
    for (const char *header :
         {"PROTOCOL PREAMBLE:", "VIDEOHUB DEVICE:", "INPUT LABELS:", "OUTPUT LABELS:",
          "VIDEO OUTPUT LOCKS:", "VIDEO OUTPUT ROUTING:", "CONFIGURATION:"})
        QTest::newRow(header) << QByteArray(header) << none << K::SendBlock;
    QTest::newRow("end prelude") << QByteArray("END PRELUDE:") << none << K::Invalid;
    QTest::newRow("unknown header") << QByteArray("VIDEO INPUT STATUS:") << none << K::Invalid;
    QTest::newRow("unknown with lines")
        << QByteArray("FOO:") << QList<QByteArray>{"1 2"} << K::Invalid;
    QTest::newRow("lowercase header")
        << QByteArray("video output routing:") << QList<QByteArray>{"1 2"} << K::Invalid;
    QTest::newRow("device with lines") << QByteArray("VIDEOHUB DEVICE:")
                                       << QList<QByteArray>{"Device present: true"} << K::Invalid;
    QTest::newRow("preamble with lines")
        << QByteArray("PROTOCOL PREAMBLE:") << QList<QByteArray>{"Version: 2.8"} << K::Invalid;

    // One trailing space is accepted. The parser does not know the size of the matrix, so whether
    // output 71 exists is left to the server.
    QTest::newRow("routes") << QByteArray("VIDEO OUTPUT ROUTING:")
                            << QList<QByteArray>{"4 2", "0 0", "71 70 "} << K::Routes;
    // A good line comes before the bad one in each row, so these also show that one bad line makes
    // the whole block invalid.
    for (const char *bad :
         {"4", "4 ", "x 2", "4 y", "-1 2", "4 2 3", " 4 2", "4 +2", "999999 1", "4 2x"})
        QTest::newRow(qPrintable(QStringLiteral("route \"%1\"").arg(bad)))
            << QByteArray("VIDEO OUTPUT ROUTING:") << QList<QByteArray>{"1 1", bad} << K::Invalid;

    // The first space ends the number and the rest is the name, inner spaces included. "3 "
    // therefore gives an empty name, while "1" without a space is an error.
    QTest::newRow("labels") << QByteArray("OUTPUT LABELS:")
                            << QList<QByteArray>{"0 Stage left", "3 ", "5 a  b"} << K::OutputLabels;
    QTest::newRow("input labels") << QByteArray("INPUT LABELS:") << QList<QByteArray>{"1 Cam"}
                                  << K::InputLabels;
    QTest::newRow("label without name")
        << QByteArray("INPUT LABELS:") << QList<QByteArray>{"1"} << K::Invalid;
    QTest::newRow("label bad number")
        << QByteArray("INPUT LABELS:") << QList<QByteArray>{"one Cam"} << K::Invalid;
    // The bytes 0xFF and 0xFE never occur in UTF-8.
    QTest::newRow("label not UTF-8")
        << QByteArray("INPUT LABELS:") << QList<QByteArray>{"1 \xff\xfe"} << K::Invalid;

    QTest::newRow("locks") << QByteArray("VIDEO OUTPUT LOCKS:")
                           << QList<QByteArray>{"1 O", "2 U", "3 F"} << K::Locks;
    // L is the state the server reports for another panel's lock, not something a client may ask
    // for. Letters are compared with their case.
    for (const char *bad : {"1 L", "1 o", "1 OU", "1", "O 1"})
        QTest::newRow(qPrintable(QStringLiteral("lock \"%1\"").arg(bad)))
            << QByteArray("VIDEO OUTPUT LOCKS:") << QList<QByteArray>{bad} << K::Invalid;

    QTest::newRow("take mode false") << QByteArray("CONFIGURATION:")
                                     << QList<QByteArray>{"Take Mode: false"} << K::Configuration;
    // True parses as well as false. Whether it is granted is decided later: the running server
    // answers it with NAK.
    QTest::newRow("take mode true")
        << QByteArray("CONFIGURATION:") << QList<QByteArray>{"Take Mode: true"} << K::Configuration;
    QTest::newRow("other configuration")
        << QByteArray("CONFIGURATION:") << QList<QByteArray>{"Take Mode: maybe"} << K::Invalid;
}

void TestRouterProtocol::parse()
{
    QFETCH(QByteArray, header);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(Request::Kind, kind);
    const Request request = parseBlock({header, lines});
    QCOMPARE(request.kind, kind);
    // Checked in both directions: an invalid block must carry an error text, and a valid one must
    // carry none.
    QCOMPARE(request.error.isEmpty(), kind != Request::Kind::Invalid);
}

void TestRouterProtocol::parsedValues()
{
    const Request routes = parseBlock({"VIDEO OUTPUT ROUTING:", {"4 2", "71 70"}});
    QCOMPARE(routes.routes.size(), 2);
    QCOMPARE(routes.routes[1].output, 71);
    QCOMPARE(routes.routes[1].input, 70);

    const Request labels = parseBlock({"OUTPUT LABELS:", {"5 Stage  left ", "6 ", "7 Bühne"}});
    QCOMPARE(labels.labels.size(), 3);
    QCOMPARE(labels.labels[0].port, 5);
    // The trailing space belongs to the name and is kept, unlike the one accepted after a route.
    QCOMPARE(labels.labels[0].name, QStringLiteral("Stage  left "));
    QCOMPARE(labels.labels[1].name, QString());
    QCOMPARE(labels.labels[2].name, QStringLiteral("Bühne"));

    const Request locks = parseBlock({"VIDEO OUTPUT LOCKS:", {"1 O", "2 F"}});
    QCOMPARE(locks.locks[0].action, 'O');
    QCOMPARE(locks.locks[1].output, 2);
    QCOMPARE(locks.locks[1].action, 'F');

    QVERIFY(parseBlock({"CONFIGURATION:", {"Take Mode: true"}}).takeMode);

    // Every server block ends with exactly one empty line, ACK and NAK too.
    QCOMPARE(ack(), QByteArray("ACK\n\n"));
    QCOMPARE(nak(), QByteArray("NAK\n\n"));
    QCOMPARE(block("VIDEO OUTPUT ROUTING:", {"4 2"}), QByteArray("VIDEO OUTPUT ROUTING:\n4 2\n\n"));
    QCOMPARE(block("END PRELUDE:", {}), QByteArray("END PRELUDE:\n\n"));
}

void TestRouterProtocol::peerRule_data()
{
    QTest::addColumn<QString>("allow");
    QTest::addColumn<QString>("peer");
    QTest::addColumn<bool>("mayChange");
    QTest::newRow("loopback") << QString() << "127.0.0.1" << true;
    QTest::newRow("loopback v6") << QString() << "::1" << true;
    // An IPv4 peer may show up in its IPv6-mapped form, and the rule has to treat it as the same
    // address.
    QTest::newRow("loopback mapped") << QString() << "::ffff:127.0.0.1" << true;
    QTest::newRow("beyond, nothing allowed") << QString() << "192.168.1.20" << false;
    QTest::newRow("in the allowed network") << "192.168.1.0/24"
                                            << "192.168.1.20" << true;
    QTest::newRow("mapped, in the network") << "192.168.1.0/24"
                                            << "::ffff:192.168.1.20" << true;
    QTest::newRow("next network") << "192.168.1.0/24"
                                  << "192.168.2.20" << false;
    QTest::newRow("second of two") << "10.0.0.0/8,192.168.1.7/32"
                                   << "192.168.1.7" << true;
    QTest::newRow("beside a host") << "10.0.0.0/8,192.168.1.7/32"
                                   << "192.168.1.8" << false;
}

void TestRouterProtocol::peerRule()
{
    QFETCH(QString, allow);
    QFETCH(QString, peer);
    QFETCH(bool, mayChange);
    ServerOptions options;
    QString error;
    // An empty value means the option is not given, so those rows test the defaults and not how
    // set() treats an empty string.
    if (!allow.isEmpty())
        QVERIFY2(options.set("router-allow", allow, &error), qPrintable(error));
    QCOMPARE(options.mayChange(QHostAddress(peer)), mayChange);
}

void TestRouterProtocol::badOptions()
{
    // 70000 is above the highest port, 65535; listen takes an address and no host name; a network
    // needs its prefix length, and 40 exceeds the 32 bits of an IPv4 address.
    const QList<QPair<QString, QString>> bad = {{"router-port", "70000"},
                                                {"router-port", "x"},
                                                {"http", "-1"},
                                                {"listen", "example.org"},
                                                {"router-allow", "192.168.1.0"},
                                                {"router-allow", "192.168.1.0/40"},
                                                {"router-allow", "nowhere/8"}};
    for (const auto &[option, value] : bad) {
        ServerOptions options;
        QString error;
        QVERIFY2(!options.set(option, value, &error), qPrintable(option + ' ' + value));
        // The message has to name the option as typed on the command line, dashes included.
        QVERIFY(error.contains("--" + option));
    }
    ServerOptions options;
    QString error;
    QVERIFY(options.set("listen", "0.0.0.0", &error));
    QCOMPARE(options.listenAddress, QHostAddress(QHostAddress::AnyIPv4));
    // A fresh set of options listens on the loopback only; being reachable from other machines has
    // to be asked for.
    QCOMPARE(ServerOptions().listenAddress, QHostAddress(QHostAddress::LocalHost));
}

QTEST_GUILESS_MAIN(TestRouterProtocol)
#include "tst_router_protocol.moc"
