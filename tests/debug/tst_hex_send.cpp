// The debug window's hex lines: how digits pair into bytes, how lines become messages, and
// what is sent when a line is too long or the transport refuses.
#include "common/recording_notifier.h"
#include "common/recording_sender.h"
#include "debug/hex_send.h"

#include <QTest>

// Exercises HexSend in two stages. A table of texts goes through parse and the resulting byte
// messages are compared; the later tests call sendHexText on a RecordingSender and compare the
// recorded frames, the returned count and the refusal text. The count covers messages the sender
// accepted, so an empty line, an overlong line or a refused send adds nothing to it.
class TestHexSend : public QObject
{
    Q_OBJECT

private slots:
    void linesBecomeMessages_data();
    void linesBecomeMessages();
    void messagesGoOutRawWithoutExpectation();
    void tooLongLineIsRefusedAndTheOthersGoOut();
    void sendingStopsWhenTheTransportRefuses();
};

void TestHexSend::linesBecomeMessages_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArrayList>("messages");

    QTest::newRow("one line of three bytes") << "7b 7b 01" << QByteArrayList{"\x7B\x7B\x01"};
    QTest::newRow("two lines") << "01 02\r\n03" << QByteArrayList{"\x01\x02", "\x03"};
    QTest::newRow("digits pair across blanks, a lone one is the low half")
        << "a b c" << QByteArrayList{"\xAB\x0C"};
    // The expected byte is built with an explicit length because QByteArray made from the literal
    // "\0" would stop at the NUL and be empty.
    QTest::newRow("G counts as 0") << "GG" << QByteArrayList{QByteArray(1, '\0')};
    QTest::newRow("blanks and breaks only") << "  \r\n \n\r\n  " << QByteArrayList{};
    QTest::newRow("CR and LF each end a line")
        << "1\r2\n3" << QByteArrayList{"\x01", "\x02", "\x03"};
    // Two digits make one byte, so 512 digits give exactly the 256 bytes that still fit.
    QTest::newRow("a line of 256 bytes is allowed")
        << QString(512, QLatin1Char('e')) << QByteArrayList{QByteArray(256, '\xEE')};
}

void TestHexSend::linesBecomeMessages()
{
    QFETCH(QString, text);
    QFETCH(QByteArrayList, messages);
    const HexSend::ParsedText parsed = HexSend::parse(text);
    QCOMPARE(QByteArrayList(parsed.messages), messages);
    QVERIFY(parsed.tooLong.isEmpty());
}

void TestHexSend::messagesGoOutRawWithoutExpectation()
{
    RecordingSender sender;
    UserMessage refusal;
    // The empty line between the two breaks is skipped rather than sent as an empty message, hence
    // 2 and not 3.
    QCOMPARE(HexSend::sendHexText(sender, QStringLiteral("7b 7b 01\n\n02"), &refusal), 2);
    QCOMPARE(sender.frames(), QList<QByteArray>({"\x7B\x7B\x01", "\x02"}));
    QVERIFY(refusal.isEmpty());
    for (const SentMessage &message : sender.sent) {
        QVERIFY(!message.expectation);
        QCOMPARE(message.timeoutMs, 2000);
    }
}

void TestHexSend::tooLongLineIsRefusedAndTheOthersGoOut()
{
    RecordingNotifier notifier;
    RecordingSender sender;
    // 514 digits make 257 bytes, one over the limit. The long line stands in the middle so that
    // the test also sees the line after it go out.
    const QString text = "01\r\n" + QString(514, QLatin1Char('1')) + "\r\n02";
    UserMessage refusal;
    QCOMPARE(HexSend::sendHexText(sender, text, &refusal), 2);
    notifier.show(refusal);
    QCOMPARE(sender.frames(), QList<QByteArray>({"\x01", "\x02"}));
    QCOMPARE(notifier.count(), 1);
    QCOMPARE(notifier.messages().at(0).severity, Severity::Warning);
    // Lines are counted from 1, and the text names the limit so that the user knows how far to
    // shorten the line.
    QVERIFY2(notifier.lastText().startsWith("Line 2 ") && notifier.lastText().contains("256"),
             qPrintable(notifier.lastText()));
}

void TestHexSend::sendingStopsWhenTheTransportRefuses()
{
    RecordingSender sender;
    // The first message uses up the one accepted send; 02 is refused, so neither it nor 03 may
    // appear among the frames.
    sender.acceptedSends = 1;
    UserMessage refusal;
    QCOMPARE(HexSend::sendHexText(sender, QStringLiteral("01\n02\n03"), &refusal), 1);
    QCOMPARE(sender.frames(), QList<QByteArray>{"\x01"});
}

QTEST_APPLESS_MAIN(TestHexSend)
#include "tst_hex_send.moc"
