// qelvo-ctl's EDID verbs against qelvo-devsim over a pseudo-terminal: the TX unit's EDID read
// into a .bin file and written back, a read that fails its check or loses a part (the file is
// left alone), a second transfer on a busy line, and bad usage.
#include "ctl/ctl_process.h"
#include "ctl/devsim_requests.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

int byteSum(const QByteArray &bytes)
{
    int sum = 0;
    for (const char byte : bytes)
        sum += uint8_t(byte);
    return sum % 256;
}

// A valid two-block EDID of our own: a header, a pattern and each block's checksum byte.
QByteArray otherEdid()
{
    QByteArray edid(256, '\0');
    const char header[8] = {0,          char(0xFF), char(0xFF), char(0xFF),
                            char(0xFF), char(0xFF), char(0xFF), 0};
    std::copy(header, header + 8, edid.begin());
    for (int i = 8; i < 256; ++i)
        edid[i] = char((i * 13 + 5) & 0xFF);
    for (int block = 0; block < 2; ++block) {
        int sum = 0;
        for (int i = block * 128; i < block * 128 + 127; ++i)
            sum += uint8_t(edid[i]);
        edid[block * 128 + 127] = char((256 - sum % 256) % 256);
    }
    return edid;
}

} // namespace

class TestCtlEdid : public QObject
{
    Q_OBJECT

private slots:
    void readAndWriteBack();
    void failedReadLeavesFileAlone_data();
    void failedReadLeavesFileAlone();
    void secondTransferOnBusyLineIsRefused();
    void badUsage_data();
    void badUsage();
};

void TestCtlEdid::readAndWriteBack()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(sim.start(ctl), qPrintable(sim.process.errorText()));

    // A name without a dot gets ".bin", as in the desktop program's save dialog.
    const CtlResult read =
        ctl.run({"--port", sim.port, "--json", "edid", "read", "tx", ctl.filePath("tx")});
    QVERIFY2(read.exitCode == 0, read.err.constData());
    const QByteArray stored = fileBytes(ctl.filePath("tx.bin"));
    QCOMPARE(stored.size(), 256);
    QCOMPARE(stored.left(8), QByteArray::fromHex("00ffffffffffff00"));
    QCOMPARE(byteSum(stored), 0);
    const QJsonObject document = read.json();
    QCOMPARE(document.value("file").toString(), ctl.filePath("tx.bin"));
    QCOMPARE(document.value("partsReceived").toInt(), 16);
    QCOMPARE(document.value("byteSum").toInt(), 0);
    const QJsonArray lines = document.value("edid").toArray();
    QCOMPARE(lines.size(), 16);
    QCOMPARE(lines.first().toString(),
             QStringLiteral("00 FF FF FF FF FF FF 00 ") +
                 QString::fromLatin1(stored.mid(8, 8).toHex(' ').toUpper()));

    // Another EDID goes to the unit and comes back byte for byte.
    const QByteArray edid = otherEdid();
    QVERIFY(writeFile(ctl.filePath("other.bin"), edid));
    const CtlResult write =
        ctl.run({"--port", sim.port, "--json", "edid", "write", ctl.filePath("other.bin")});
    QVERIFY2(write.exitCode == 0, write.err.constData());
    QCOMPARE(write.json().value("partsAcknowledged").toInt(), 16);
    const CtlResult back = ctl.run({"--port", sim.port, "edid", "read", "tx", "-"});
    QVERIFY2(back.exitCode == 0, back.err.constData());
    QCOMPARE(back.out, edid);

    // A short file is padded with zeros, as the Load button reads it: the unit then holds an
    // EDID whose sum is off, and the next read says so.
    QVERIFY(writeFile(ctl.filePath("short.bin"), edid.left(100)));
    QCOMPARE(ctl.run({"--port", sim.port, "edid", "write", ctl.filePath("short.bin")}).exitCode, 0);
    const CtlResult padded = ctl.run({"--port", sim.port, "edid", "read", "tx", "-"});
    QCOMPARE(padded.exitCode, 1);
    QVERIFY2(padded.err.contains("read EDID fail!"), padded.err.constData());
    QVERIFY(padded.out.isEmpty());
}

void TestCtlEdid::failedReadLeavesFileAlone_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("partsReceived");
    QTest::newRow("altered byte") << QStringList{"--edid-alter-byte", "20"} << "read EDID fail!"
                                  << 16;
    // Part 9 is tried twice, 2000 ms each; the link's timeout drops the rest.
    QTest::newRow("silent part 9")
        << QStringList{"--edid-silent-part", "9"} << "device response timeout" << 8;
}

void TestCtlEdid::failedReadLeavesFileAlone()
{
    QFETCH(QStringList, simArgs);
    QFETCH(QString, message);
    QFETCH(int, partsReceived);
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(sim.start(ctl, simArgs), qPrintable(sim.process.errorText()));
    const QString path = ctl.filePath("kept.bin");
    QVERIFY(writeFile(path, "an EDID the user wants to keep"));

    const CtlResult result = ctl.run({"--port", sim.port, "--json", "edid", "read", path}, 30000);
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.json().value("error").toString(), message);
    QCOMPARE(result.json().value("partsReceived").toInt(), partsReceived);
    QVERIFY2(result.err.contains(message.toUtf8()), result.err.constData());
    // The transfer's message is the verb's error, printed once.
    QCOMPARE(result.err.count(message.toUtf8()), 1);
    QCOMPARE(fileBytes(path), QByteArray("an EDID the user wants to keep"));
}

void TestCtlEdid::secondTransferOnBusyLineIsRefused()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    // Late answers keep the first transfer on the line long enough.
    QVERIFY2(sim.start(ctl, {"--delay-ms", "60"}), qPrintable(sim.process.errorText()));
    QProcess first;
    ctl.start(first, {"--port", sim.port, "edid", "read", ctl.filePath("first.bin")});
    QVERIFY(first.waitForStarted());
    // The first holds the port once its part lines reach the simulator.
    QVERIFY(
        QTest::qWaitFor([&] { return fileBytes(sim.log).contains("MANUAL-EDID-DATA"); }, 10000));
    const CtlResult second = ctl.run({"--port", sim.port, "edid", "read", ctl.filePath("b.bin")});
    QCOMPARE(second.exitCode, 1);
    QVERIFY2(second.err.contains("another program is using the port"), second.err.constData());
    QVERIFY(!QFile::exists(ctl.filePath("b.bin")));

    QVERIFY(first.waitForFinished(30000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(byteSum(fileBytes(ctl.filePath("first.bin"))), 0);
}

void TestCtlEdid::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("file"); // written as empty.bin first when not null
    QTest::addColumn<QString>("message");
    QTest::newRow("matrix port") << QStringList{"edid", "read", "3", "x.bin"} << QByteArray()
                                 << "TX unit only";
    QTest::newRow("rx unit") << QStringList{"edid", "write", "rx", "x.bin"} << QByteArray()
                             << "say tx";
    QTest::newRow("no file") << QStringList{"edid", "read"} << QByteArray() << "usage";
    QTest::newRow("unit without file")
        << QStringList{"edid", "write", "tx"} << QByteArray() << "give the FILE after tx";
    QTest::newRow("missing file") << QStringList{"edid", "write", "missing.bin"} << QByteArray()
                                  << "EDID file open failed!";
    QTest::newRow("empty file") << QStringList{"edid", "write", "EMPTY"} << QByteArray("")
                                << "EDID content is empty!";
    QTest::newRow("no such folder") << QStringList{"edid", "read", "/no/such/folder/x"}
                                    << QByteArray() << "EDID file save failed!";
}

void TestCtlEdid::badUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    if (!file.isNull()) {
        QVERIFY(writeFile(ctl.filePath("empty.bin"), file));
        arguments.replaceInStrings("EMPTY", ctl.filePath("empty.bin"));
    }
    // Refused before any port is opened: no device is needed.
    const CtlResult result = ctl.run(arguments, 10000);
    const QString fault = usageRefusalFault(result, message);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

QTEST_GUILESS_MAIN(TestCtlEdid)
#include "tst_ctl_edid.moc"
