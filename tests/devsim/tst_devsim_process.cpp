// qelvo-devsim as a program: the connect probe and a switch over a pseudo-terminal, UDP and the
// TCP server, the TCP client's reconnect, the network module's search port, and injected faults.
#include "common/devsim_process.h"
#include "link/control_frame.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

namespace {

// The payload is written as hex text, and fromHex skips the blanks between pairs.
// ControlFrame::make adds what surrounds it, so `00 10 10` with code 0x95 becomes the ten bytes
// that the log check in ptyConnectProbeAndSwitch spells out.
QByteArray frame(uint8_t code, const char *hexPayload)
{
    return ControlFrame::make(code, QByteArray::fromHex(hexPayload));
}

// Collects answers from a stream: whole lines ending in CR and whole frames, in arrival order.
class AnswerReader
{
public:
    // The device is borrowed and must outlive the reader. Use one reader per connection: bytes it
    // has read ahead are gone from the device, so a second reader on the same device would miss
    // them.
    explicit AnswerReader(QIODevice *device) : m_device(device) {}

    // Waits until `count` items have arrived or the time is up; returns what arrived.
    QList<QByteArray> take(int count, int timeoutMs = 3000)
    {
        // One deadline covers the whole call, so a trickle of partial data cannot extend the wait
        // beyond timeoutMs.
        const QDeadlineTimer deadline(timeoutMs);
        while (m_items.size() < count && !deadline.hasExpired()) {
            // Waits only when nothing is buffered in the device. The wait is at least 1 ms, as the
            // remaining time may have reached 0 since the loop's check.
            if (m_device->bytesAvailable() == 0)
                m_device->waitForReadyRead(
                    static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
            m_buffer.append(m_device->readAll());
            cut();
        }
        // Surplus items stay queued for the next take(). On a timeout the list is shorter than
        // count, and its items are removed all the same, so callers compare the size before they
        // index into it.
        QList<QByteArray> items = m_items.mid(0, count);
        m_items = m_items.mid(items.size());
        return items;
    }

private:
    // Moves every complete item from m_buffer to m_items. The first byte decides the kind: the
    // header byte starts a frame, anything else starts text that runs to the next CR. An
    // incomplete item stays in the buffer until take() has appended more bytes.
    void cut()
    {
        while (!m_buffer.isEmpty()) {
            if (static_cast<uint8_t>(m_buffer.at(0)) == ControlFrame::HeaderByte) {
                // The payload length is the byte at index 3, so it can't be read before four bytes
                // are there.
                if (m_buffer.size() < 4)
                    return;
                // The cast keeps lengths of 128 and more from turning negative where char is
                // signed. A length byte of 3 gives a frame of ten bytes. Cutting by length also
                // means that a CR inside a payload doesn't split the frame.
                const int length = static_cast<uint8_t>(m_buffer.at(3)) + ControlFrame::Overhead;
                if (m_buffer.size() < length)
                    return;
                m_items.append(m_buffer.left(length));
                m_buffer.remove(0, length);
            } else {
                const qsizetype cr = m_buffer.indexOf('\r');
                if (cr < 0)
                    return;
                m_items.append(m_buffer.left(cr + 1));
                m_buffer.remove(0, cr + 1);
            }
        }
    }

    QIODevice *m_device;
    // Bytes read from the device that don't yet make up a whole item.
    QByteArray m_buffer;
    QList<QByteArray> m_items;
};

// Sends one request and returns the next datagram, or an empty array when none comes in time.
// Nothing ties the answer to the request: a late answer to an earlier request would be returned
// for this one, so each exchange has to be finished before the next starts.
QByteArray exchangeDatagram(QUdpSocket &socket, const QByteArray &request, const QHostAddress &to,
                            quint16 port, int timeoutMs = 2000)
{
    socket.writeDatagram(request, to, port);
    if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(timeoutMs))
        return {};
    return socket.receiveDatagram().data();
}

} // namespace

// Each test starts its own simulator process and talks to it through real ports, so no device
// state passes from one test to another. Links and logs live in temporary folders, and network
// ports are given as 0 for the system to choose, which lets the tests run beside other programs.
class TestDevsimProcess : public QObject
{
    Q_OBJECT

private slots:
    void ptyConnectProbeAndSwitch();
    void udpAndTcpServer();
    void tcpClientReconnectsAfterClose();
    void ptyClosesAndComesBack();
    void networkModuleSearch();
    void injectedFaults();
    void pacedLineAndNamedRuns();
    void badArgumentsAreRefused();
};

void TestDevsimProcess::ptyConnectProbeAndSwitch()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("tty"));
    const QString logPath = dir.filePath(QStringLiteral("traffic.jsonl"));
    DevsimProcess devsim;
    QVERIFY2(devsim.start({QStringLiteral("--pty"), link, QStringLiteral("--no-search"),
                           QStringLiteral("--log"), logPath}),
             qPrintable(devsim.errorText()));
    // No size was passed, so this also pins the default of 16 outputs and 16 inputs.
    QVERIFY(devsim.summary().startsWith(QStringLiteral("qelvo-devsim: matrix 16x16 on pty ")));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), devsim.ptySlave());

    QSerialPort port(link);
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    port.write("GET TX SYSTEM-INFO\r");
    AnswerReader reader(&port);
    // One text request brings three items: the text line, the 0x95 frame with the size and the
    // 0x11 frame with the routing table. The table has one byte per output, hence the payload
    // length of 16.
    const QList<QByteArray> answers = reader.take(3);
    QCOMPARE(answers.size(), 3);
    QVERIFY(answers[0].startsWith("GET TX SYSTEM-INFO "));
    QVERIFY(answers[0].endsWith('\r'));
    QCOMPARE(answers[1], frame(0x95, "00 10 10"));
    QVERIFY(ControlFrame::isValid(answers[2]));
    QCOMPARE(ControlFrame::command(answers[2]), 0x11);
    QCOMPARE(int(ControlFrame::payloadLength(answers[2])), 16);

    port.write(frame(0x01, "03 05"));
    QCOMPARE(reader.take(1), QList{frame(0x01, "03 05")});
    // A frame with a bad checksum gets no answer; the next good one does.
    QByteArray damaged = frame(0x12, "00");
    // With a one-byte payload at index 4, index 5 is the checksum. The length and the end bytes
    // stay intact, so the checksum alone is at fault. Both frames go out in one write, and the
    // single answer must belong to the second.
    damaged[5] = 0x04;
    port.write(damaged + frame(0x12, "00"));
    QCOMPARE(reader.take(1), QList{frame(0x12, "00")});
    port.close();

    // The log is read only after the process has ended, when no more records can be added. A clean
    // exit must also take the link away.
    devsim.stop();
    QVERIFY(devsim.exitedCleanly());
    QVERIFY(!QFileInfo(link).isSymLink());

    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // value() gives an empty array for a missing record, which parses to an empty object, so a
    // short log fails the comparisons instead of reading out of range.
    const QList<QByteArray> records = log.readAll().split('\n');
    const QJsonObject probe = QJsonDocument::fromJson(records.value(0)).object();
    QCOMPARE(probe.value(QStringLiteral("dir")).toString(), QStringLiteral("rx"));
    QCOMPARE(probe.value(QStringLiteral("transport")).toString(), QStringLiteral("pty"));
    QCOMPARE(probe.value(QStringLiteral("text")).toString(), QStringLiteral("GET TX SYSTEM-INFO"));
    // Records follow the traffic: 0 is the request, 1 the text answer and 2 the size frame.
    const QJsonObject info = QJsonDocument::fromJson(records.value(2)).object();
    QCOMPARE(info.value(QStringLiteral("dir")).toString(), QStringLiteral("tx"));
    QCOMPARE(info.value(QStringLiteral("hex")).toString(),
             QStringLiteral("7B 7B 95 03 00 10 10 A8 7D 7D"));
    QVERIFY(info.contains(QStringLiteral("t_ms")));
}

void TestDevsimProcess::udpAndTcpServer()
{
    DevsimProcess devsim;
    QVERIFY2(devsim.start({QStringLiteral("--outputs"), QStringLiteral("8"),
                           QStringLiteral("--inputs"), QStringLiteral("4"), QStringLiteral("--udp"),
                           QStringLiteral("127.0.0.1:0"), QStringLiteral("--tcp-server"),
                           QStringLiteral("127.0.0.1:0"), QStringLiteral("--no-search")}),
             qPrintable(devsim.errorText()));
    // Port 0 in the arguments asks the system for a free port, so the real numbers are known only
    // from what the running program reports.
    QVERIFY(devsim.udpPort() != 0);
    QVERIFY(devsim.tcpServerPort() != 0);

    QUdpSocket udp;
    QVERIFY(udp.bind(QHostAddress::LocalHost, 0));
    QCOMPARE(exchangeDatagram(udp, frame(0x12, "00"), QHostAddress::LocalHost, devsim.udpPort()),
             frame(0x12, "00"));

    QTcpSocket tcp;
    tcp.connectToHost(QHostAddress::LocalHost, devsim.tcpServerPort());
    QVERIFY(tcp.waitForConnected(3000));
    AnswerReader reader(&tcp);
    // An 8-output matrix takes and reports the output as a bit mask.
    tcp.write(frame(0x01, "02 20"));
    QCOMPARE(reader.take(1), QList{frame(0x01, "02 20")});
    // The last byte comes back as 07 where 00 was sent, so this answer is no mere echo of the
    // request.
    tcp.write(frame(0xB0, "05 80 00"));
    QCOMPARE(reader.take(1), QList{frame(0xB0, "05 80 07")});

    // Both links reach the same device: the route set over TCP is in the table sent over UDP.
    udp.writeDatagram("GET TX SYSTEM-INFO\r", QHostAddress::LocalHost, devsim.udpPort());
    QList<QByteArray> datagrams;
    const QDeadlineTimer deadline(3000);
    // Each answer is a datagram of its own, so no AnswerReader is needed to find the boundaries.
    // The short waits repeat until three have arrived or three seconds are over.
    while (datagrams.size() < 3 && !deadline.hasExpired()) {
        if (udp.hasPendingDatagrams() || udp.waitForReadyRead(200))
            datagrams.append(udp.receiveDatagram().data());
    }
    QCOMPARE(datagrams.size(), 3);
    // The size frame gives outputs before inputs: 8, then 4.
    QCOMPARE(datagrams[1], frame(0x95, "00 08 04"));
    // One input index per output. Position 5 holds 02, the route set over TCP; the other positions
    // repeat the inputs 0 to 3 in order.
    QCOMPARE(datagrams[2], frame(0x11, "00 01 02 03 00 02 02 03"));
}

void TestDevsimProcess::tcpClientReconnectsAfterClose()
{
    QTcpServer tool;
    // The test plays the tool here and must listen before the simulator starts, because its port
    // number goes into the arguments.
    QVERIFY(tool.listen(QHostAddress::LocalHost, 0));
    DevsimProcess devsim;
    QVERIFY2(devsim.start({QStringLiteral("--tcp-client"),
                           QStringLiteral("127.0.0.1:%1").arg(tool.serverPort()),
                           QStringLiteral("--close-after"), QStringLiteral("2"),
                           QStringLiteral("--no-search")}),
             qPrintable(devsim.errorText()));

    QVERIFY(tool.waitForNewConnection(3000));
    // The server owns the sockets it hands out, so neither this one nor the second is deleted
    // here.
    QTcpSocket *first = tool.nextPendingConnection();
    AnswerReader reader(first);
    first->write(frame(0x12, "00"));
    first->write(frame(0x12, "00"));
    // Both answers must arrive although the second request triggers the close: the device may not
    // drop the link before it has answered.
    QCOMPARE(reader.take(2).size(), 2);
    // The second request closes the link once answered, and the device connects again.
    QVERIFY(first->state() == QAbstractSocket::UnconnectedState ||
            first->waitForDisconnected(3000));
    QVERIFY(tool.waitForNewConnection(3000));
    QTcpSocket *second = tool.nextPendingConnection();
    AnswerReader again(second);
    second->write(frame(0x12, "00"));
    QCOMPARE(again.take(1), QList{frame(0x12, "00")});
}

void TestDevsimProcess::ptyClosesAndComesBack()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("tty"));
    DevsimProcess devsim;
    QVERIFY2(devsim.start({QStringLiteral("--pty"), link, QStringLiteral("--close-after"),
                           QStringLiteral("1"), QStringLiteral("--no-search")}),
             qPrintable(devsim.errorText()));

    QSerialPort port(link);
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    port.write(frame(0x12, "00"));
    AnswerReader reader(&port);
    QCOMPARE(reader.take(1), QList{frame(0x12, "00")});
    // The tool's port fails once the device has closed its side.
    QTRY_VERIFY_WITH_TIMEOUT(port.error() != QSerialPort::NoError, 3000);
    port.close();

    // The link went with the old terminal and comes back for a fresh one (the system may hand
    // out the same number again).
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), 3000);
    // A new QSerialPort is opened through the link, not the old terminal's name, since the link
    // now leads to the fresh terminal.
    QSerialPort again(link);
    QVERIFY2(again.open(QIODevice::ReadWrite), qPrintable(again.errorString()));
    again.write(frame(0x12, "00"));
    AnswerReader secondReader(&again);
    QCOMPARE(secondReader.take(1), QList{frame(0x12, "00")});
}

void TestDevsimProcess::networkModuleSearch()
{
    DevsimProcess devsim;
    QVERIFY2(devsim.start({QStringLiteral("--search-bind"), QStringLiteral("127.255.255.255"),
                           QStringLiteral("--search-port"), QStringLiteral("0")}),
             qPrintable(devsim.errorText()));
    QVERIFY(devsim.summary().contains(QStringLiteral("network module search on 127.255.255.255:")));
    QVERIFY(devsim.searchPort() != 0);

    QUdpSocket tool;
    QVERIFY(tool.bind(QHostAddress::LocalHost, 0));
    const QByteArray answer =
        exchangeDatagram(tool, QByteArray::fromHex("FF010102"),
                         QHostAddress(QStringLiteral("127.255.255.255")), devsim.searchPort());
    QCOMPARE(answer.size(), 36);
    // Bytes 5 to 8 of the answer hold the device's IPv4 address in network order; 7F 00 00 01 is
    // 127.0.0.1.
    QCOMPARE(answer.mid(5, 4), QByteArray::fromHex("7F000001"));
}

void TestDevsimProcess::injectedFaults()
{
    DevsimProcess devsim;
    // Drops are counted over requests, the other two faults over answers sent. A dropped request
    // makes no answer, so answer 2 belongs to request 3 and answer 3 to request 5. Changing the
    // number or order of the calls below moves every fault.
    QVERIFY2(devsim.start({QStringLiteral("--udp"), QStringLiteral("127.0.0.1:0"),
                           QStringLiteral("--drop-every"), QStringLiteral("2"),
                           QStringLiteral("--bad-checksum-every"), QStringLiteral("2"),
                           QStringLiteral("--junk-every"), QStringLiteral("3"),
                           QStringLiteral("--no-search")}),
             qPrintable(devsim.errorText()));
    QUdpSocket udp;
    QVERIFY(udp.bind(QHostAddress::LocalHost, 0));
    const QByteArray keepAlive = frame(0x12, "00");
    const auto ask = [&] {
        // The timeout is short because each dropped request waits it out in full.
        return exchangeDatagram(udp, keepAlive, QHostAddress::LocalHost, devsim.udpPort(), 500);
    };
    QCOMPARE(ask(), keepAlive);      // request 1, answer 1
    QCOMPARE(ask(), QByteArray());   // request 2 dropped
    const QByteArray second = ask(); // request 3, answer 2: checksum damaged
    QCOMPARE(second.size(), keepAlive.size());
    QVERIFY(!ControlFrame::isValid(second));
    QCOMPARE(ask(), QByteArray());  // request 4 dropped
    const QByteArray third = ask(); // request 5, answer 3: junk in front
    QVERIFY(third.endsWith(keepAlive));
    QVERIFY(third.size() > keepAlive.size());
}

void TestDevsimProcess::pacedLineAndNamedRuns()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("tty"));
    const QString logPath = dir.filePath(QStringLiteral("traffic.jsonl"));
    DevsimProcess devsim;
    // 1200 baud carries 120 bytes a second: slow enough to see every byte's time.
    QVERIFY2(devsim.start({QStringLiteral("--pty"), link, QStringLiteral("--no-search"),
                           QStringLiteral("--pace-baud"), QStringLiteral("1200"),
                           QStringLiteral("--console"), QStringLiteral("--log"), logPath}),
             qPrintable(devsim.errorText()));
    QVERIFY(devsim.summary().endsWith(QStringLiteral("; paced at 1200 baud")));

    // The console names the run; the device confirms before the run's first request.
    QProcess &process = devsim.process();
    // The words after `pty` are the run's name, which may contain blanks: here it is `ctl 7`. The
    // confirmation is awaited before the port is used, as requests sent earlier could be logged
    // without the name.
    process.write("run pty ctl 7\n");
    QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine(), 3000);
    QCOMPARE(process.readLine().trimmed(), QByteArray("run pty ctl 7"));

    QSerialPort port(link);
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    const QByteArray probe("GET TX SYSTEM-INFO\r");
    QElapsedTimer clock;
    clock.start();
    port.write(probe);
    AnswerReader reader(&port);
    const QList<QByteArray> first = reader.take(1, 5000);
    const qint64 firstMs = clock.elapsed();
    QCOMPARE(first.size(), 1);
    const QList<QByteArray> rest = reader.take(2, 5000);
    const qint64 lastMs = clock.elapsed();
    QCOMPARE(rest.size(), 2);
    // No answer is sooner than the line could carry the request and the answers before it
    // (a millisecond allowed for the device's rounding to its timer).
    const auto lineMs = [](qsizetype bytes) { return bytes * 1000 / 120; };
    const qsizetype answerBytes = first[0].size() + rest[0].size() + rest[1].size();
    // Only lower bounds are tested. A busy machine may make answers later, but pacing must never
    // let them come sooner.
    QVERIFY2(firstMs >= lineMs(probe.size() + first[0].size()) - 1,
             qPrintable(QString::number(firstMs)));
    QVERIFY2(lastMs >= lineMs(probe.size() + answerBytes) - 1, qPrintable(QString::number(lastMs)));
    port.close();

    // Without a name the command ends the naming for this transport.
    process.write("run pty\n");
    QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine(), 3000);
    QSerialPort again(link);
    QVERIFY2(again.open(QIODevice::ReadWrite), qPrintable(again.errorString()));
    again.write(frame(0x12, "00"));
    AnswerReader secondReader(&again);
    QCOMPARE(secondReader.take(1, 5000).size(), 1);
    devsim.stop();

    // Every record of the named run carries its name; after the naming ends, none does.
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QStringList runs;
    // The log ends in a line break, so the split leaves an empty last piece, which is skipped. A
    // record without a `run` value gives an empty string.
    for (const QByteArray &line : log.readAll().split('\n')) {
        if (!line.isEmpty())
            runs.append(
                QJsonDocument::fromJson(line).object().value(QStringLiteral("run")).toString());
    }
    // Four records belong to the named run, the probe and its three answers. The last two are the
    // keep-alive request and its answer.
    QCOMPARE(runs, (QStringList{"ctl 7", "ctl 7", "ctl 7", "ctl 7", "", ""}));
}

void TestDevsimProcess::badArgumentsAreRefused()
{
    // Every case must make the start fail, be it a value out of range, an address without a host
    // or an unknown option.
    const QList<QStringList> cases{
        {QStringLiteral("--outputs"), QStringLiteral("256")},
        {QStringLiteral("--tcp-client"), QStringLiteral("5000")},
        {QStringLiteral("--input-types"), QStringLiteral("3,13")},
        {QStringLiteral("--pace-baud"), QStringLiteral("0")},
        {QStringLiteral("--bogus")},
    };
    for (const QStringList &args : cases) {
        DevsimProcess devsim;
        QVERIFY2(!devsim.start(args, 3000), qPrintable(args.join(QLatin1Char(' '))));
        // A failed start alone isn't enough: the error must carry the program's own prefix.
        QVERIFY(devsim.errorText().contains(QStringLiteral("qelvo-devsim:")));
    }
}

// Sockets, the process and the QTRY waits need an application object with an event loop, but no
// window system.
QTEST_GUILESS_MAIN(TestDevsimProcess)
#include "tst_devsim_process.moc"
