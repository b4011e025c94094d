// The whole program against the simulated devices: started on a pseudo-terminal or a network
// transport, it must read the device completely, one request at a time, and repeat nothing.
#include "common/devsim_process.h"
#include "link/control_frame.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

struct LoggedMessage
{
    qint64 timeMs = 0;
    bool received = false; // received by the simulator, i.e. sent by the program
    QByteArray bytes;
    QString text;
};

QList<LoggedMessage> readLog(const QString &path)
{
    QList<LoggedMessage> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        if (record.isEmpty())
            continue;
        LoggedMessage message;
        message.timeMs = record.value("t_ms").toInteger();
        message.received = record.value("dir").toString() == "rx";
        message.bytes = QByteArray::fromHex(record.value("hex").toString().toLatin1());
        message.text = record.value("text").toString();
        messages.append(message);
    }
    return messages;
}

QList<LoggedMessage> requestsOf(const QList<LoggedMessage> &log)
{
    QList<LoggedMessage> requests;
    for (const LoggedMessage &message : log) {
        if (message.received)
            requests.append(message);
    }
    return requests;
}

bool isFrame(const LoggedMessage &message, uint8_t code)
{
    return ControlFrame::isValid(message.bytes) && ControlFrame::command(message.bytes) == code;
}

// Runs a copy of qelvo-pc-tool from its own folder, so that the files it writes next to itself
// (config.ini, Language-English.ini) and in the data folder stay inside the test's folder.
class ProgramProcess
{
public:
    bool start(const QTemporaryDir &dir, const QStringList &args)
    {
        const QString binDir = qEnvironmentVariable("QELVO_BIN_DIR");
        const QString programDir = dir.filePath("program");
        QDir().mkpath(programDir);
        m_programPath = programDir + "/qelvo-pc-tool";
        if (!QFile::copy(binDir + "/qelvo-pc-tool", m_programPath))
            return false;
        QFile::copy(binDir + "/accounts.ini", programDir + "/accounts.ini");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The test's own offscreen screen, when CTest gave it one.
        if (!env.value("QT_QPA_PLATFORM").startsWith("offscreen"))
            env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", dir.path());
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_RUNTIME_DIR", dir.path());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(m_programPath, args);
        return m_process.waitForStarted(5000);
    }

    // SIGTERM closes the program like its window; true when it then ended with exit code 0.
    bool stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return false;
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
            return false;
        }
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    QByteArray output() { return m_process.readAll(); }

    ~ProgramProcess()
    {
        if (isRunning()) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

private:
    QProcess m_process;
    QString m_programPath;
};

// Waits until every input's type read and every output's port report read have been received.
bool waitForCompleteRead(const QString &logPath, int outputs, int inputs, int timeoutMs,
                         ProgramProcess &program)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs && program.isRunning()) {
        int typeReads = 0;
        int portReports = 0;
        for (const LoggedMessage &request : requestsOf(readLog(logPath))) {
            if (isFrame(request, 0xB0) && uint8_t(request.bytes.at(5)) == 0xE0)
                ++typeReads;
            if (isFrame(request, 0xB7))
                ++portReports;
        }
        if (typeReads >= inputs && portReports >= outputs) {
            // Leave the link a moment to send whatever the last answers trigger.
            QTest::qWait(800);
            return true;
        }
        QTest::qWait(100);
    }
    return false;
}

} // namespace

class EndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void serialConnectReadsEveryPort_data();
    void serialConnectReadsEveryPort();
    void networkConnectReadsEveryPort_data();
    void networkConnectReadsEveryPort();

private:
    // probesHeld: the device came late, so both probes were queued before it could get either.
    void checkConnectSequence(const QList<LoggedMessage> &log, int outputs, int inputs,
                              bool probesHeld = false);
};

void EndToEnd::checkConnectSequence(const QList<LoggedMessage> &log, int outputs, int inputs,
                                    bool probesHeld)
{
    const QList<LoggedMessage> requests = requestsOf(log);
    QVERIFY(!requests.isEmpty());
    QCOMPARE(requests.first().text, QString("GET TX SYSTEM-INFO"));

    int rxProbes = 0;
    int sceneReads = 0;
    QList<int> typeReadPorts;
    QList<int> portReportPorts;
    QHash<QByteArray, int> copies;
    for (const LoggedMessage &request : requests) {
        const bool rxProbe = request.text == "GET RX SYSTEM-INFO";
        // With the device away the first probe timer ran out before the device information
        // answer started it again, as that answer does at every connect: two probes are right.
        if (!rxProbe || !probesHeld)
            ++copies[request.bytes];
        if (rxProbe) {
            ++rxProbes;
            // The receiver probe is queued 500 ms after the connect; pacing may delay it further.
            QVERIFY2(probesHeld || request.timeMs - requests.first().timeMs >= 450,
                     qPrintable(QString::number(request.timeMs - requests.first().timeMs)));
        }
        if (isFrame(request, 0x99))
            ++sceneReads;
        if (isFrame(request, 0xB0) && uint8_t(request.bytes.at(5)) == 0xE0)
            typeReadPorts.append(uint8_t(request.bytes.at(4)));
        if (isFrame(request, 0xB7))
            portReportPorts.append(uint8_t(request.bytes.at(4)));
    }
    QCOMPARE(rxProbes, probesHeld ? 2 : 1);
    const int chassis = std::max(outputs, inputs);
    QCOMPARE(sceneReads, chassis < 36 ? 1 : 0);
    QCOMPARE(typeReadPorts.size(), inputs);
    for (int port = 0; port < inputs; ++port)
        QCOMPARE(typeReadPorts.at(port), port);
    QCOMPARE(portReportPorts.size(), outputs);
    for (int port = 0; port < outputs; ++port)
        QCOMPARE(portReportPorts.at(port), port);
    for (auto it = copies.cbegin(); it != copies.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable("sent twice: " + it.key().toHex(' ')));

    // Paced: one request on the wire at a time. Each request follows the simulator's answer to the
    // one before it (or that request's whole timeout), plus the pause; the simulator's own clock
    // reads the pause a little short when it is slow to pick up a request.
    qsizetype previous = -1;
    for (qsizetype i = 0; i < log.size(); ++i) {
        if (!log.at(i).received)
            continue;
        if (previous >= 0) {
            bool answered = false;
            for (qsizetype j = previous + 1; j < i; ++j)
                answered = answered || !log.at(j).received;
            const qint64 gap = log.at(i).timeMs - log.at(previous).timeMs;
            QVERIFY2((answered || gap >= 500) && gap >= 40,
                     qPrintable(QString("request at %1 ms followed the one at %2 ms %3")
                                    .arg(log.at(i).timeMs)
                                    .arg(log.at(previous).timeMs)
                                    .arg(answered ? "too soon" : "before its answer")));
        }
        previous = i;
    }
}

void EndToEnd::serialConnectReadsEveryPort_data()
{
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("inputs");
    QTest::newRow("8x4") << 8 << 4;
    QTest::newRow("16x16") << 16 << 16;
    QTest::newRow("32x16") << 32 << 16;
    QTest::newRow("72x72") << 72 << 72;
}

void EndToEnd::serialConnectReadsEveryPort()
{
    QFETCH(int, outputs);
    QFETCH(int, inputs);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pty = dir.filePath("tty");
    const QString logPath = dir.filePath("devsim.jsonl");

    DevsimProcess devsim;
    QVERIFY2(devsim.start({"--pty", pty, "--outputs", QString::number(outputs), "--inputs",
                           QString::number(inputs), "--log", logPath}),
             qPrintable(devsim.errorText()));
    ProgramProcess program;
    QVERIFY(program.start(dir, {"--port", pty}));

    const int budgetMs = 10000 + (outputs + inputs) * 200;
    const bool complete = waitForCompleteRead(logPath, outputs, inputs, budgetMs, program);
    const QByteArray output = program.output();
    QVERIFY2(complete, output.constData());
    QVERIFY2(program.stop(), output.constData());
    checkConnectSequence(readLog(logPath), outputs, inputs);

    // Closing saved the settings with the size the device reported.
    QFile config(dir.filePath("data/ostrelkit/config.ini"));
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QByteArray saved = config.readAll();
    QVERIFY(saved.contains("g_iMatrix_M=" + QByteArray::number(outputs) + "\r\n"));
    QVERIFY(saved.contains("g_iMatrix_N=" + QByteArray::number(inputs) + "\r\n"));
}

void EndToEnd::networkConnectReadsEveryPort_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("moduleLateMs");
    QTest::newRow("udp") << "udp" << 0;
    QTest::newRow("pc as tcp client") << "tcp-client" << 0;
    QTest::newRow("pc as tcp server") << "tcp-server" << 0;
    // The requests made before the module connects wait for it untimed and then go out paced.
    QTest::newRow("pc as tcp server, module late") << "tcp-server" << 3500;
}

void EndToEnd::networkConnectReadsEveryPort()
{
    QFETCH(QString, mode);
    QFETCH(int, moduleLateMs);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString logPath = dir.filePath("devsim.jsonl");
    const QString devicePort = QString::number(pickFreeLoopbackPort(
        mode == "udp" ? QAbstractSocket::UdpSocket : QAbstractSocket::TcpSocket));
    const QString pcPort = QString::number(pickFreeLoopbackPort(
        mode == "udp" ? QAbstractSocket::UdpSocket : QAbstractSocket::TcpSocket));

    QStringList devsimArgs{
        "--outputs",     "8",
        "--inputs",      "8",
        "--log",         logPath,
        "--search-port", QString::number(pickFreeLoopbackPort(QAbstractSocket::UdpSocket))};
    QString net;
    if (mode == "udp") {
        devsimArgs << "--udp" << devicePort;
        net = "udp:127.0.0.1:" + devicePort + ":" + pcPort;
    } else if (mode == "tcp-client") {
        devsimArgs << "--tcp-server" << devicePort;
        net = "tcp-client:127.0.0.1:" + devicePort;
    } else {
        devsimArgs << "--tcp-client"
                   << "127.0.0.1:" + pcPort;
        net = "tcp-server:" + pcPort;
    }
    DevsimProcess devsim;
    ProgramProcess program;
    if (moduleLateMs > 0) {
        QVERIFY(program.start(dir, {"--net", net}));
        QTest::qWait(moduleLateMs);
    }
    QVERIFY2(devsim.start(devsimArgs), qPrintable(devsim.errorText()));
    if (moduleLateMs == 0)
        QVERIFY(program.start(dir, {"--net", net}));

    const bool complete = waitForCompleteRead(logPath, 8, 8, 20000, program);
    const QByteArray output = program.output();
    QVERIFY2(complete, output.constData());
    QVERIFY2(program.stop(), output.constData());
    checkConnectSequence(readLog(logPath), 8, 8, moduleLateMs > 0);
}

QTEST_GUILESS_MAIN(EndToEnd)
#include "tst_end_to_end.moc"
