// Bad command lines of qelvo-ctl: each gets a message that names the problem and its exit code,
// never a crash or a wait for a device.
#include "ctl/ctl_process.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Runs qelvo-ctl once per table row with arguments it has to refuse, then compares the exit code
// and looks for a piece of text in its error output. The rows hold placeholders instead of real
// paths, because the folder they stand for comes from the CtlProgram that refused() creates anew
// for each row.
class TestCtlCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void refused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("--port a regular file")
            << QStringList{"--port", "@file", "status"} << 2 << "is a regular file";
        QTest::newRow("--port a folder")
            << QStringList{"--port", "@dir", "status"} << 2 << "is a folder";
        // The one row that expects exit code 1 instead of 2: the argument is well formed, but
        // nothing exists at the path.
        QTest::newRow("--port a missing path")
            << QStringList{"--port", "@dir/ttyGONE", "status"} << 1 << "not detected!";
        QTest::newRow("--net without a host")
            << QStringList{"--net", "tcp-client::5000", "status"} << 2 << "--net";
        QTest::newRow("--net of an unknown kind")
            << QStringList{"--net", "serial:1.2.3.4:5", "status"} << 2 << "--net";
        // 70000 is above 65535, the largest port number TCP has.
        QTest::newRow("--net port out of range")
            << QStringList{"--net", "tcp-client:127.0.0.1:70000", "status"} << 2 << "--net";
        QTest::newRow("--net port 0")
            << QStringList{"--net", "udp:127.0.0.1:0:5000", "status"} << 2 << "--net";
        QTest::newRow("--port and --net")
            << QStringList{"--port", "COM3", "--net", "tcp-client:127.0.0.1:5000", "status"} << 2
            << "exclude each other";
    }
    void refused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        CtlProgram ctl;
        QVERIFY(ctl.isValid());
        const QString file = ctl.filePath("plain.txt");
        QFile plain(file);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("not a port\n");
        plain.close();
        // QFETCH made a local copy, so replacing in place leaves the table row unchanged.
        for (QString &argument : arguments) {
            argument.replace("@file", file);
            argument.replace("@dir", ctl.filePath("."));
        }
        const CtlResult result = ctl.run(arguments, 20000);
        // Checked first, since the exit code means nothing until the program has ended.
        QVERIFY2(result.finished, "qelvo-ctl did not end by itself");
        QVERIFY2(result.exitCode == exitCode, result.err.constData());
        QVERIFY2(QString::fromUtf8(result.err).contains(message), result.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestCtlCommandLine)
#include "tst_ctl_command_line.moc"
