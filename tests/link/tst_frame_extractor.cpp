// The frame extractor against the stream cases it must handle, and against long random streams
// of frames, answer lines and noise delivered in pieces of every size.
#include "link/answer_transcoder.h"
#include "link/control_frame.h"
#include "link/frame_extractor.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A complete eight-byte frame. The cases below alter it one byte at a time: 04 in place of 03
// breaks the checksum, and 7C as the last byte breaks the trailer.
const QByteArray KeepAlive = hex("7B7B120100037D7D");

// The pseudo-frame the transcoder makes of a whole answer line, or empty.
QByteArray transcoded(const QByteArray &line)
{
    // A negative result means that no keyword matched; the empty array then serves the random test
    // as its sign to leave that line out.
    const int keyword = AnswerTranscoder::matchKeyword(line.constData(), line.size());
    if (keyword < 0)
        return {};
    uint8_t out[AnswerTranscoder::MaxPseudoFrameLength];
    const int length =
        AnswerTranscoder::transcode(line.constData(), line.size(), keyword, out, sizeof out);
    return QByteArray(reinterpret_cast<const char *>(out), length);
}

// Holds one extractor across several feeds, so bytes left over from one read are there for the
// next, and gathers messages in the order of the callbacks.
struct Collector
{
    FrameExtractor extractor;
    QList<QByteArray> messages;
    int returned = 0;

    void feed(const QByteArray &bytes)
    {
        // The callback's data is copied into a new array, so the stored message does not depend on
        // what the extractor later does with its buffer. The returned counts are added up to be
        // checked against the number of callbacks.
        returned += extractor.extract(
            bytes.constData(), bytes.size(),
            [this](const char *data, int length) { messages.append(QByteArray(data, length)); });
    }
};

} // namespace

class TestFrameExtractor : public QObject
{
    Q_OBJECT

private slots:
    void streamCases_data();
    void streamCases();
    void overflowDiscardsBufferAndNewBytes();
    void randomStreams_data();
    void randomStreams();
};

void TestFrameExtractor::streamCases_data()
{
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QList<QByteArray>>("expected");
    QTest::addColumn<int>("leftOver");

    const QByteArray cpuLine = "GET TX CPU-TEMP 45\r";
    // The expected frame comes from the transcoder itself, so these rows test how a line is cut
    // out of the stream and not how it is translated.
    const QByteArray cpuFrame = transcoded(cpuLine);
    // The payload contains the trailer pair and the header pair, so an extractor that looked for
    // 7D 7D instead of using the length would cut this frame short.
    const QByteArray sevenDs = ControlFrame::make(0x20, hex("7D7D7B7B01"));

    QTest::newRow("keep-alive") << QList<QByteArray>{KeepAlive} << QList<QByteArray>{KeepAlive}
                                << 0;
    QTest::newRow("split over three reads")
        << QList<QByteArray>{hex("7B7B12"), hex("0100"), hex("037D7D")}
        << QList<QByteArray>{KeepAlive} << 0;
    // Zero left over means the bad frame is consumed; it does not stay in the buffer waiting for
    // more.
    QTest::newRow("wrong checksum dropped")
        << QList<QByteArray>{hex("7B7B120100047D7D")} << QList<QByteArray>{} << 0;
    QTest::newRow("bad trailer dropped") << QList<QByteArray>{hex("7B7B120100037D7C") + KeepAlive}
                                         << QList<QByteArray>{KeepAlive} << 0;
    // Noise in front of a frame does not take the frame with it.
    QTest::newRow("junk byte before frame")
        << QList<QByteArray>{hex("00") + KeepAlive} << QList<QByteArray>{KeepAlive} << 0;
    QTest::newRow("junk with CR before frame")
        << QList<QByteArray>{hex("00410D") + KeepAlive} << QList<QByteArray>{KeepAlive} << 0;
    // One 7B followed by another value is no header, and the search has to go on to the real pair
    // behind it.
    QTest::newRow("stray 7B before header")
        << QList<QByteArray>{hex("7B00") + KeepAlive} << QList<QByteArray>{KeepAlive} << 0;
    QTest::newRow("payload holding 7D 7D and 7B 7B")
        << QList<QByteArray>{sevenDs} << QList<QByteArray>{sevenDs} << 0;
    QTest::newRow("two frames back to back")
        << QList<QByteArray>{KeepAlive + sevenDs} << QList<QByteArray>{KeepAlive, sevenDs} << 0;
    QTest::newRow("line then frame in one read")
        << QList<QByteArray>{cpuLine + KeepAlive} << QList<QByteArray>{cpuFrame, KeepAlive} << 0;
    QTest::newRow("line split before its CR")
        << QList<QByteArray>{"GET TX CPU-TE", "MP 45", "\r"} << QList<QByteArray>{cpuFrame} << 0;
    // All 18 characters stay buffered, because without a carriage return the line may still be
    // continued by the next read.
    QTest::newRow("partial line waits")
        << QList<QByteArray>{"GET TX SYSTEM-INFO"} << QList<QByteArray>{} << 18;
    QTest::newRow("partial line gives way to a frame")
        << QList<QByteArray>{"GET TX SYSTEM-INFO", KeepAlive} << QList<QByteArray>{KeepAlive} << 0;
    // The CR of a later line does not belong to a partial line that a frame interrupted.
    QTest::newRow("partial line, frame and line in one read")
        << QList<QByteArray>{"GET TX SYSTEM-INFO" + KeepAlive + cpuLine}
        << QList<QByteArray>{KeepAlive, cpuFrame} << 0;
    // The unknown line is dropped only up to its own carriage return, so the frame directly behind
    // it survives.
    QTest::newRow("unknown keyword dropped")
        << QList<QByteArray>{"GET TX BOGUS 1\r" + KeepAlive} << QList<QByteArray>{KeepAlive} << 0;
    QTest::newRow("not an answer line")
        << QList<QByteArray>{"GARBAGE\r" + cpuLine} << QList<QByteArray>{cpuFrame} << 0;
    QTest::newRow("short line") << QList<QByteArray>{"GET\r" + KeepAlive}
                                << QList<QByteArray>{KeepAlive} << 0;
    // The header is complete but the promised length has not arrived, so the five bytes are kept
    // and nothing is reported.
    QTest::newRow("truncated frame waits for its tail")
        << QList<QByteArray>{hex("7B7B120500")} << QList<QByteArray>{} << 5;
    // This byte could be the first half of a header, so it must not be thrown away as noise.
    QTest::newRow("lone header byte waits")
        << QList<QByteArray>{hex("7B")} << QList<QByteArray>{} << 1;
    QTest::newRow("noise only") << QList<QByteArray>{hex("010203FF")} << QList<QByteArray>{} << 0;
}

void TestFrameExtractor::streamCases()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QList<QByteArray>, expected);
    QFETCH(int, leftOver);

    // Guards the table itself: an expected line that the transcoder did not recognise would be
    // empty and is caught here, before the extractor runs.
    for (const QByteArray &message : expected)
        QVERIFY2(ControlFrame::isValid(message), message.toHex(' ').constData());

    Collector collector;
    for (const QByteArray &read : reads)
        collector.feed(read);
    QCOMPARE(collector.messages, expected);
    QCOMPARE(collector.returned, expected.size());
    QCOMPARE(collector.extractor.bufferedCount(), leftOver);
}

void TestFrameExtractor::overflowDiscardsBufferAndNewBytes()
{
    Collector collector;
    // A null pointer with a length and a valid pointer without one both yield no message, and
    // neither may call the handler.
    QCOMPARE(collector.extractor.extract(nullptr, 5, [](const char *, int) {}), 0);
    QCOMPARE(collector.extractor.extract(KeepAlive.constData(), 0, [](const char *, int) {}), 0);

    // 480 bytes of a line that never ends, then 20000 more: together they reach the limit.
    collector.feed("G" + QByteArray(479, 'x'));
    QCOMPARE(collector.extractor.bufferedCount(), 480);
    // The read starts with a valid frame, yet no message may come out: 480 + 20000 is 20480, and
    // the size check comes before any of the new bytes are parsed.
    collector.feed(KeepAlive + QByteArray(20000 - KeepAlive.size(), 'x'));
    QCOMPARE(collector.extractor.bufferedCount(), 0);
    QVERIFY(collector.messages.isEmpty());

    // One byte less than the limit is still taken in; the next byte reaches it.
    collector.feed("G" + QByteArray(FrameExtractor::BufferSize - 2, 'x'));
    QCOMPARE(collector.extractor.bufferedCount(), FrameExtractor::BufferSize - 1);
    collector.feed("x");
    QCOMPARE(collector.extractor.bufferedCount(), 0);
    // After a discard the extractor has to work from an empty buffer without any reset by the
    // caller.
    collector.feed(KeepAlive);
    QCOMPARE(collector.messages, QList<QByteArray>{KeepAlive});
    QCOMPARE(collector.extractor.bufferedCount(), 0);
}

void TestFrameExtractor::randomStreams_data()
{
    // Fixed seeds make each stream repeatable, so a failing row can be run again with the same
    // bytes and the same cuts.
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("maxRead");
    QTest::newRow("1-byte reads") << 1u << 1;
    QTest::newRow("7-byte reads") << 2u << 7;
    QTest::newRow("reads up to 300") << 3u << 300;
    QTest::newRow("reads up to 4096") << 4u << 4096;
    QTest::newRow("reads up to 4096, other seed") << 5u << 4096;
}

// A stream of valid frames and lines mixed with noise, truncated frames (followed by enough
// filler to swallow their promised length), truncated lines (followed by a frame) and oversized
// reads. Every valid message that starts at a resynchronised point must come out, in order.
void TestFrameExtractor::randomStreams()
{
    QFETCH(quint32, seed);
    QFETCH(int, maxRead);
    QRandomGenerator random(seed);

    // Keeps just the lines that the transcoder recognises, since the others would produce no
    // message and could not be put in the expected list.
    QList<QByteArray> lines;
    for (const char *text :
         {"GET TX CPU-TEMP 45\r", "GET RX CPU-TEMP 38\r", "SET TX CPU-TEMP 50\r",
          "GET TX CABLE-LENGTH 30\r", "GET RX LINK-STATUS 1\r", "GET TX PULL-HPD 1\r"}) {
        if (!transcoded(text).isEmpty())
            lines.append(text);
    }
    QVERIFY(lines.size() >= 2);

    auto randomFrame = [&] {
        // The upper bound is exclusive, so payloads run from empty to 255 bytes, and their bytes
        // may include header, trailer and carriage return values.
        QByteArray payload(random.bounded(0, 256), Qt::Uninitialized);
        for (char &byte : payload)
            byte = static_cast<char>(random.bounded(256));
        return ControlFrame::make(static_cast<uint8_t>(random.bounded(256)), payload);
    };
    // One to 40 bytes without 7B. A chance header in the noise would claim the bytes behind it as
    // its payload and swallow valid messages that the test expects.
    auto noise = [&] {
        QByteArray bytes(random.bounded(1, 41), Qt::Uninitialized);
        for (char &byte : bytes) {
            do
                byte = static_cast<char>(random.bounded(256));
            while (byte == 0x7B);
        }
        return bytes;
    };

    QList<QByteArray> reads; // what the transport delivers
    QList<QByteArray> expected;
    QByteArray pending; // stream bytes not yet cut into reads
    // Cuts the pending bytes into reads of 1 to maxRead bytes without regard to where messages
    // begin or end; qMin shortens the last one to what is left.
    auto flushReads = [&] {
        while (!pending.isEmpty()) {
            const int size = qMin<int>(random.bounded(1, maxRead + 1), pending.size());
            reads.append(pending.left(size));
            pending.remove(0, size);
        }
    };

    for (int piece = 0; piece < 3000; ++piece) {
        // The shares are 45 frames, 20 lines, 15 noise, 7 truncated frames, 6 truncated lines and
        // 2 oversized reads in a hundred. Adding or moving a random call changes the whole stream
        // for a given seed.
        const int kind = random.bounded(100);
        if (kind < 45) {
            const QByteArray frame = randomFrame();
            pending += frame;
            expected.append(frame);
        } else if (kind < 65) {
            const QByteArray &line = lines[random.bounded(lines.size())];
            pending += line;
            expected.append(transcoded(line));
        } else if (kind < 85) {
            pending += noise();
        } else if (kind < 92) {
            const QByteArray frame = randomFrame();
            // Keeps at least the two header bytes and drops at least the last byte. The zeros that
            // follow fill up the promised length, so the completed frame ends in 00 instead of 7D
            // and is rejected.
            pending += frame.left(random.bounded(2, frame.size()));
            pending += QByteArray(ControlFrame::MaxLength, '\0');
        } else if (kind < 98) {
            const QByteArray &line = lines[random.bounded(lines.size())];
            // For a 19-character line this keeps 1 to 17 characters, so the carriage return and
            // the character before it are both missing. The frame added next must still come out.
            pending += line.left(random.bounded(1, line.size() - 1));
            const QByteArray frame = randomFrame();
            pending += frame;
            expected.append(frame);
        } else {
            // Earlier bytes have to be delivered first, or the oversized read would overtake them.
            // It reaches the limit on its own, so it is discarded whole and adds nothing to the
            // expected list.
            flushReads();
            QByteArray big(FrameExtractor::BufferSize + random.bounded(100), Qt::Uninitialized);
            for (char &byte : big)
                byte = static_cast<char>(random.bounded(256));
            reads.append(big);
        }
    }
    flushReads();

    Collector collector;
    for (const QByteArray &read : reads) {
        collector.feed(read);
        // Checked after each read, because a count at or above the limit would mean that the
        // overflow rule was not applied.
        QVERIFY(collector.extractor.bufferedCount() < FrameExtractor::BufferSize);
    }
    for (const QByteArray &message : collector.messages)
        QVERIFY(ControlFrame::isValid(message));
    // Comparing the counts first tells a lost or extra message apart from one with the wrong
    // content.
    QCOMPARE(collector.messages.size(), expected.size());
    QCOMPARE(collector.messages, expected);
}

QTEST_APPLESS_MAIN(TestFrameExtractor)
#include "tst_frame_extractor.moc"
