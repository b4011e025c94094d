// The control server's discovery file: written owner-only and found while its process runs, not
// after; another process's file is left alone on removal; a damaged file is no server; different
// connection settings never match.
#include "server/server_discovery.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Each case works on data it makes itself. The first writes one ServerDiscovery entry after
// another into a temporary folder, changing the process id, and checks what findRunning and
// removeOwn make of it; its steps build on one another, so their order matters. The table-driven
// case feeds fromJson broken records, and the last compares the keys that netKey derives from
// parsed option strings.
class TestServerDiscovery : public QObject
{
    Q_OBJECT
private slots:
    void foundOnlyWhileItsProcessRuns()
    {
        QTemporaryDir folder;
        ServerDiscovery entry;
        entry.pid = QCoreApplication::applicationPid();
        entry.serialPort = QStringLiteral("/dev/ttyUSB0");
        entry.address = QHostAddress(QHostAddress::LocalHost);
        entry.httpPort = 8080;
        QString error;
        QVERIFY2(entry.write(folder.path(), &error), qPrintable(error));
        QFile file(ServerDiscovery::pathIn(folder.path()));
        // Masking out the owner's read and write bits leaves an empty set only if group, others
        // and execute bits are all unset. Qt reports the current user's bits beside the owner's,
        // so both pairs are masked.
        QCOMPARE(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser |
                                        QFileDevice::ReadOwner | QFileDevice::WriteOwner),
                 QFileDevice::Permissions());
        // Its own process never finds itself (a host's ctl verbs work directly).
        QVERIFY(!ServerDiscovery::findRunning(folder.path()));

        // A file of another process that runs is found; one of a process that ended is not.
        QProcess running;
        running.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(running.waitForStarted());
        entry.pid = running.processId();
        QVERIFY(entry.write(folder.path(), &error));
        const std::optional<ServerDiscovery> found = ServerDiscovery::findRunning(folder.path());
        QVERIFY(found);
        QCOMPARE(found->serialPort, entry.serialPort);
        QCOMPARE(found->httpPort, quint16(8080));
        // Removing "ours" leaves another server's file.
        ServerDiscovery::removeOwn(folder.path());
        QVERIFY(file.exists());
        running.kill();
        // Waiting also reaps the child: until then a killed process keeps its id and could still
        // pass for a running one.
        QVERIFY(running.waitForFinished());
        QVERIFY(!ServerDiscovery::findRunning(folder.path()));

        entry.pid = QCoreApplication::applicationPid();
        QVERIFY(entry.write(folder.path(), &error));
        ServerDiscovery::removeOwn(folder.path());
        QVERIFY(!file.exists());
    }

    void damagedFilesAreNoServer_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{pid: 1");
        QTest::newRow("no pid") << QByteArray(R"({"address":"127.0.0.1","httpPort":8080})");
        QTest::newRow("no address") << QByteArray(R"({"pid":1,"httpPort":8080})");
        // 70000 is above 65535, the largest port; cut down to 16 bits it would become 4464 and
        // look valid.
        QTest::newRow("port beyond") << QByteArray(R"({"pid":1,"address":"::1","httpPort":70000})");
        // 1.5 is a proper JSON number, so it takes a check for whole numbers to refuse it;
        // truncation would give process 1.
        QTest::newRow("fractional pid")
            << QByteArray(R"({"pid":1.5,"address":"::1","httpPort":80})");
    }
    void damagedFilesAreNoServer()
    {
        QFETCH(QByteArray, content);
        QVERIFY(!ServerDiscovery::fromJson(content));
    }

    void oneKeyPerNetSetting()
    {
        QString error;
        // An option the parser refuses yields an empty key, so the isEmpty checks show both that
        // the option parses and that netKey answers it.
        const auto key = [&](const char *option) {
            const std::optional<NetworkConnectionSettings> settings =
                parseNetOption(QString::fromLatin1(option), &error);
            return settings ? ServerDiscovery::netKey(*settings) : QString();
        };
        QVERIFY(!key("udp:192.168.1.20:8899:9000").isEmpty());
        QVERIFY(!key("tcp-server:9000").isEmpty());
        QVERIFY(key("tcp-server:9000") != key("tcp-server:10.0.0.5:9000"));
        QVERIFY(key("udp:192.168.1.20:8899:9000") != key("udp:192.168.1.20:8899:9001"));
        QVERIFY(key("tcp-client:10.0.0.5:8899") != key("tcp-server:10.0.0.5:8899"));
        QVERIFY(ServerDiscovery::sameSerialPort("/dev/ttyUSB0", "/dev/ttyUSB0"));
        QVERIFY(!ServerDiscovery::sameSerialPort("/dev/ttyUSB0", "/dev/ttyUSB1"));
        // Two empty names are equal strings but name no port, so they must not match.
        QVERIFY(!ServerDiscovery::sameSerialPort(QString(), QString()));
    }
};

QTEST_GUILESS_MAIN(TestServerDiscovery)
#include "tst_server_discovery.moc"
