// The serial transport on a pseudo-terminal: open, line settings, both directions, open
// failures and the far end going away.
#include "base/text_tables.h"
#include "link/serial_transport.h"

#include <QSignalSpy>
#include <QTest>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The device side of a pseudo-terminal; the test plays the device on the master.
class PtyPair
{
public:
    // If openpty fails, m_master stays at -1 and the path stays empty, so a test must check
    // isValid() before using the pair. The master is made non-blocking because readAvailable() is
    // polled from the event loop and a blocking read would stall it.
    PtyPair()
    {
        // The slave descriptor is closed straight away: the transport opens the same device itself
        // through its path.
        int slave = -1;
        char name[256] = {};
        if (::openpty(&m_master, &slave, name, nullptr, nullptr) == 0) {
            ::close(slave);
            ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
            m_path = QString::fromLocal8Bit(name);
        }
    }
    ~PtyPair() { closeMaster(); }
    bool isValid() const { return m_master >= 0; }
    QString path() const { return m_path; }
    // Setting the descriptor back to -1 makes a second call harmless. farEndClosedClosesThePort()
    // closes the master itself and the destructor calls this again; without the reset, a
    // descriptor number reused meanwhile could be closed.
    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }
    void write(const QByteArray &bytes)
    {
        // A short write fails the check just as an error does, since both differ from the full
        // size.
        QVERIFY(::write(m_master, bytes.data(), bytes.size()) == bytes.size());
    }
    // Returns at most 4096 bytes. With nothing waiting, the non-blocking read gives -1 and the
    // result is empty, so callers poll and add the pieces together.
    QByteArray readAvailable()
    {
        char buffer[4096];
        const ssize_t count = ::read(m_master, buffer, sizeof buffer);
        return count > 0 ? QByteArray(buffer, int(count)) : QByteArray();
    }
    // On Linux both ends of a pseudo-terminal share one set of line settings, so asking the master
    // shows what the transport set on the slave.
    termios lineSettings() const
    {
        termios settings{};
        ::tcgetattr(m_master, &settings);
        return settings;
    }

private:
    int m_master = -1;
    QString m_path;
};

// Joins the first argument of all recorded signals in order, so a comparison does not depend on
// how the bytes were split between signals.
QByteArray joined(const QSignalSpy &spy)
{
    QByteArray bytes;
    for (const auto &arguments : spy)
        bytes += arguments.at(0).toByteArray();
    return bytes;
}

// Sets the port name alone. The line settings keep their defaults, and a test changes single
// indexes on top of them.
SerialLineSettings settingsFor(const QString &path)
{
    SerialLineSettings settings;
    settings.portName = path;
    return settings;
}

} // namespace

class TstSerialTransport : public QObject
{
    Q_OBJECT
private slots:
    void openCarriesBytesBothWays();
    void lineSettingsReachThePort_data();
    void lineSettingsReachThePort();
    void openFailureTexts();
    void farEndClosedClosesThePort();
};

void TstSerialTransport::openCarriesBytesBothWays()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    SerialTransport transport(settingsFor(pty.path()));
    QSignalSpy received(&transport, &Transport::bytesReceived);
    QString error;
    QVERIFY(transport.open(&error));
    QVERIFY(error.isEmpty());
    QVERIFY(transport.isOpen());
    QVERIFY(transport.fullyConfigured());
    // The settings name no speed, so this is the default baud index at work.
    QCOMPARE(transport.port().baudRate(), 57600);

    const QByteArray request = QByteArray::fromHex("7b7b120100037d7d");
    QVERIFY(transport.write(request));
    QByteArray atDevice;
    // Each poll adds to what was read before. Waiting for "at least" the size lets surplus bytes
    // end the wait too, and the comparison below then shows them.
    QTRY_VERIFY((atDevice += pty.readAvailable()).size() >= request.size());
    QCOMPARE(atDevice, request);

    // Two more bytes follow the closing 7D 7D and are expected as well: the transport hands on raw
    // bytes and does not cut them at frame ends.
    const QByteArray answer = QByteArray::fromHex("7b7b12010080ff7d7d7b7b");
    pty.write(answer);
    QTRY_COMPARE(joined(received), answer); // it may arrive in pieces
    transport.close();
    QVERIFY(!transport.isOpen());
    QVERIFY(!transport.write(request));
}

// A pseudo-terminal keeps 8 data bits whatever is asked, which shows the rule
// that the first refused setting ends the configuration.
void TstSerialTransport::lineSettingsReachThePort_data()
{
    // The first three columns are indexes into the line-setting tables, not values: data bits
    // index 4 means 8 bits and 3 means 7. The last two say whether all settings were accepted and
    // whether the driver ends up with two stop bits.
    QTest::addColumn<int>("dataBitsIndex");
    QTest::addColumn<int>("parityIndex");
    QTest::addColumn<int>("stopBitsIndex");
    QTest::addColumn<bool>("fully");
    QTest::addColumn<bool>("twoStop");

    QTest::newRow("8N1") << 4 << 0 << 0 << true << false;
    QTest::newRow("8N2") << 4 << 0 << 2 << true << true;
    // Index 3 asks for 7 bits, the terminal stays at 8, and the configuration ends there. Stop
    // bits index 2 is therefore never applied and CSTOPB stays clear.
    QTest::newRow("7N2: data bits refused, stop bits not applied") << 3 << 0 << 2 << false << false;
}

void TstSerialTransport::lineSettingsReachThePort()
{
    QFETCH(int, dataBitsIndex);
    QFETCH(int, parityIndex);
    QFETCH(int, stopBitsIndex);
    QFETCH(bool, fully);
    QFETCH(bool, twoStop);
    PtyPair pty;
    QVERIFY(pty.isValid());
    SerialLineSettings settings = settingsFor(pty.path());
    settings.dataBitsIndex = dataBitsIndex;
    settings.parityIndex = parityIndex;
    settings.stopBitsIndex = stopBitsIndex;
    SerialTransport transport(settings);
    // Opening succeeds in every row, even with a refused setting; fullyConfigured() is what tells
    // the rows apart.
    QVERIFY(transport.open(nullptr));
    QVERIFY(transport.isOpen());
    QCOMPARE(transport.fullyConfigured(), fully);
    // The flag is read from the terminal and not from the transport, so it proves what reached the
    // driver. The cast turns the masked bit into a plain true or false.
    QCOMPARE(bool(pty.lineSettings().c_cflag & CSTOPB), twoStop);
}

void TstSerialTransport::openFailureTexts()
{
    const QString missing = QStringLiteral("/dev/qelvo-no-such-port");
    SerialTransport absent(settingsFor(missing));
    QString error;
    QVERIFY(!absent.open(&error));
    // The whole message is compared: the port path, one space and the table text.
    QCOMPARE(error, missing + " " + uiText("Hint_NoCommPort"));
    QVERIFY(!absent.isOpen());

    PtyPair pty;
    QVERIFY(pty.isValid());
    // This transport must stay open while the second one tries the same path, since its hold on
    // the port is what causes the access failure.
    SerialTransport first(settingsFor(pty.path()));
    QVERIFY(first.open(nullptr));
    SerialTransport second(settingsFor(pty.path()));
    QVERIFY(!second.open(&error));
    // The error string still held the earlier message, so an exact match also shows that open()
    // replaces the text and does not append to it.
    QCOMPARE(error, pty.path() + " " + uiText("Hint_COM_AccessDenied"));

    // A refused line setting keeps the port open with the driver's values.
    first.close();
    SerialLineSettings fourBits = settingsFor(pty.path());
    // Index 0 stands for four data bits, for which QSerialPort has no value. The port had to be
    // freed by first.close(), or this open would fail on access before any setting was tried.
    fourBits.dataBitsIndex = 0;
    SerialTransport refused(fourBits);
    QVERIFY(refused.open(nullptr));
    QVERIFY(!refused.fullyConfigured());
    QVERIFY(refused.isOpen());
}

void TstSerialTransport::farEndClosedClosesThePort()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    SerialTransport transport(settingsFor(pty.path()));
    QSignalSpy lost(&transport, &Transport::lost);
    QVERIFY(transport.open(nullptr));
    // Closing the master hangs up the slave side. The transport learns of it through the event
    // loop, so the next check has to wait for the signal.
    pty.closeMaster();
    QTRY_COMPARE(lost.size(), 1);
    QVERIFY(!transport.isOpen());
    QVERIFY(!transport.write("x"));
    for (int i = 0; i < 20; ++i) // a closed port raises no further reports
        QCoreApplication::processEvents();
    QCOMPARE(lost.size(), 1);
}

// The serial port's notifications need an event loop, so the test runs under a core application,
// without a GUI.
QTEST_GUILESS_MAIN(TstSerialTransport)
#include "tst_serial_transport.moc"
