// The EDID hex view text in both directions, the .bin files and the part request sequences.
#include "common/recording_notifier.h"
#include "common/recording_sender.h"
#include "edid/edid_buffer.h"
#include "edid/edid_busy_flags.h"
#include "edid/edid_file.h"
#include "edid/edid_requests.h"
#include "link/answer_match.h"
#include "link/control_frame.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// 256 distinct-looking bytes, so a shifted or dropped byte shows.
EdidBuffer patternEdid()
{
    EdidBuffer buffer{};
    // 37 is odd, so the 256 values are all different modulo 256. The first four are 0B, 30, 55 and
    // 7A, which the tests below expect literally.
    for (int i = 0; i < Edid::Size; ++i)
        buffer[size_t(i)] = uint8_t(i * 37 + 11);
    return buffer;
}

QByteArray bytesOf(const EdidBuffer &buffer)
{
    // The bytes are copied, so the result stays valid after the buffer is gone, even for a
    // temporary.
    return QByteArray(reinterpret_cast<const char *>(buffer.data()), Edid::Size);
}

// The first bytes of the buffer as given in hex, the rest 0.
QByteArray prefixed(const char *hex)
{
    const QByteArray first = QByteArray::fromHex(hex);
    QByteArray bytes(Edid::Size, '\0');
    // Replaces as many bytes as it inserts, which keeps the size at 256 as long as the prefix is
    // no longer than that.
    bytes.replace(0, first.size(), first);
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Opening with WriteOnly truncates an existing file. The result is true only if every byte was
    // accepted.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that can't be opened reads as empty, so the caller's size check reports it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestEdid : public QObject
{
    Q_OBJECT

private slots:
    void parseView_data();
    void parseView();
    void emptyViewIsRefusedWithItsMessage();
    void formatViewIsSixteenLinesOfDigitPairs();
    void openingAShortFileFillsWithZeros();
    void savingWritesTheWholeBuffer();
    void savePathAppendsBinOnlyWithoutADot_data();
    void savePathAppendsBinOnlyWithoutADot();
    void fileFailuresAreToldAndLeaveNoFile();
    void writeLineOfPartOneByteForByte();
    void sequencesExpectTheirOwnPartAnswer();
    void sequenceStopsAtTheFirstRefusedLine();
    void transferErrorNamesThePortAndKind();
};

// The rows fix how lenient the parser is: blanks and line breaks may fall anywhere, even between
// the two digits of a byte, and whatever the text doesn't supply stays 0.
void TestEdid::parseView_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("pairs across a blank") << "00ff FF" << prefixed("00FFFF");
    // G and H aren't skipped like blanks. Each takes a digit's place with the value 0, so the pair
    // gives 00 and 7A lands in the second byte.
    QTest::newRow("G and H count as 0") << "GH 7A" << prefixed("007A");
    QTest::newRow("a lone last digit is the high half") << "1" << prefixed("10");
    QTest::newRow("line breaks are skipped") << "0\r\n1\r\n2\n3" << prefixed("0123");
    QTest::newRow("100 digits give 50 bytes")
        << QString(100, QLatin1Char('a')) << prefixed(QByteArray(50, '\xAA').toHex());
    // 784 is 16 lines of 49 characters, line break included. Here the 1 is character 784 and the 2
    // is cut off, so the 1 becomes a lone high half, 0x10.
    QTest::newRow("only the first 784 characters count")
        << QString(783, QLatin1Char(' ')) + "12" << prefixed("10");
    // 520 digits would make 260 bytes, yet they fit within the 784 characters, so it is the buffer
    // size that ends the parsing here.
    QTest::newRow("stops after 256 bytes")
        << QString(520, QLatin1Char('F')) << QByteArray(Edid::Size, '\xFF');
    // Blanks alone are accepted and give zeros; only a text of length 0 is refused, as the next
    // test shows.
    QTest::newRow("blanks only give zeros") << "   \r\n " << QByteArray(Edid::Size, '\0');
}

void TestEdid::parseView()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    const std::optional<EdidBuffer> buffer = parseEdidView(text);
    // The check comes before the dereference, which would be undefined on an empty optional.
    QVERIFY(buffer);
    QCOMPARE(bytesOf(*buffer).toHex(' '), expected.toHex(' '));
}

void TestEdid::emptyViewIsRefusedWithItsMessage()
{
    // The parser only fills in the refusal, and showing it is the caller's part, played here by
    // the test. An empty view counts as information, not as an error.
    RecordingNotifier notifier;
    UserMessage refusal;
    QVERIFY(!parseEdidViewOrRefuse(QString(), &refusal));
    notifier.show(refusal);
    QCOMPARE(notifier.count(), 1);
    QCOMPARE(notifier.messages().at(0).severity, Severity::Information);
    QCOMPARE(notifier.messages().at(0).caption, QString("EDID"));
    QCOMPARE(notifier.lastText(), QString("EDID content is empty!"));
}

void TestEdid::formatViewIsSixteenLinesOfDigitPairs()
{
    const EdidBuffer buffer = patternEdid();
    const QString view = formatEdidView(buffer);
    // 16 lines of 47 characters plus 15 line breaks of two: 752 + 30 = 782. Each line has 16 digit
    // pairs with 15 blanks between them, and no break follows the last line.
    QCOMPARE(view.size(), 782);
    QVERIFY(!view.endsWith("\r\n"));
    const QStringList lines = view.split("\r\n");
    QCOMPARE(lines.size(), 16);
    for (const QString &line : lines)
        QCOMPARE(line.size(), 47);
    QCOMPARE(lines.at(0).left(11), QString("0B 30 55 7A"));
    QCOMPARE(view, view.toUpper());
    // Parsing the formatted text must give back the same 256 bytes, which ties the two directions
    // together.
    QCOMPARE(bytesOf(*parseEdidView(view)), bytesOf(buffer));
}

void TestEdid::openingAShortFileFillsWithZeros()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("half.bin");
    QVERIFY(writeFile(path, bytesOf(patternEdid()).left(128)));
    UserMessage failure;
    const std::optional<QString> view = EdidFile::openView(path, &failure);
    QVERIFY(view);
    const QStringList lines = view->split("\r\n");
    QCOMPARE(lines.size(), 16);
    const QString zeros = formatEdidLine(EdidPart{}.data());
    for (int i = 0; i < 16; ++i)
        QCOMPARE(lines.at(i) == zeros, i >= 8);

    // A longer file gives its first 256 bytes.
    QVERIFY(writeFile(path, bytesOf(patternEdid()) + "tail"));
    QCOMPARE(bytesOf(*EdidFile::read(path)), bytesOf(patternEdid()));
}

void TestEdid::savingWritesTheWholeBuffer()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("first-line.bin");
    QVERIFY(writeFile(path, QByteArray(1000, 'x'))); // replaced, not overwritten in place
    const std::optional<EdidBuffer> buffer =
        parseEdidView(QString("00 FF FF FF FF FF FF 00 11 22 33 44 55 66 77 88"));
    UserMessage failure;
    QVERIFY(EdidFile::save(path, *buffer, &failure));
    const QByteArray saved = readFile(path);
    QCOMPARE(saved.size(), 256);
    QCOMPARE(saved.left(16), QByteArray::fromHex("00FFFFFFFFFFFF001122334455667788"));
    QCOMPARE(saved.mid(16), QByteArray(240, '\0'));
    // The folder must hold just the saved file, so a save may not leave a temporary file beside
    // it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"first-line.bin"});
}

void TestEdid::savePathAppendsBinOnlyWithoutADot_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("saved");
    QTest::newRow("no dot") << "/tmp/edid"
                            << "/tmp/edid.bin";
    QTest::newRow("own extension") << "/tmp/edid.dat"
                                   << "/tmp/edid.dat";
    // Only a dot in the file name counts. The one in `v1.2` belongs to a folder, so the extension
    // is still added.
    QTest::newRow("dot in a folder only") << "/tmp/v1.2/edid"
                                          << "/tmp/v1.2/edid.bin";
}

void TestEdid::savePathAppendsBinOnlyWithoutADot()
{
    QFETCH(QString, chosen);
    QFETCH(QString, saved);
    QCOMPARE(EdidFile::savePath(chosen), saved);
}

void TestEdid::fileFailuresAreToldAndLeaveNoFile()
{
    RecordingNotifier notifier;
    QTemporaryDir dir;
    // Both paths must fail in the same way: one doesn't exist and the other is a directory.
    for (const QString &path : {dir.filePath("missing.bin"), dir.path()}) { // a folder is no file
        UserMessage failure;
        QVERIFY(!EdidFile::openView(path, &failure));
        notifier.show(failure);
    }
    const QString missingFolder = dir.filePath("no/such/folder/edid");
    UserMessage failure;
    QVERIFY(!EdidFile::save(missingFolder, patternEdid(), &failure));
    notifier.show(failure);
    // The chosen name has no dot, so `.bin` is appended before writing, and that is the name to
    // look for.
    QVERIFY(!QFile::exists(missingFolder + ".bin"));
    QCOMPARE(notifier.texts(), QStringList({"EDID file open failed!", "EDID file open failed!",
                                            "EDID file save failed!"}));
    for (const auto &message : notifier.messages()) {
        QCOMPARE(message.severity, Severity::Error);
        QCOMPARE(message.caption, QString("EDID"));
    }
}

void TestEdid::writeLineOfPartOneByteForByte()
{
    RecordingSender sender;
    EdidBuffer buffer = patternEdid();
    // Only the first three bytes are replaced. From the fourth on, the expected line shows the
    // pattern, 7A up to 36 for index 15.
    buffer[0] = 0x00;
    buffer[1] = 0xFF;
    buffer[2] = 0xFF;
    QVERIFY(EdidRequests::sendWrite(sender, buffer));
    QCOMPARE(sender.sent.size(), 16);
    QCOMPARE(sender.sent.at(0).bytes,
             QByteArray("SET TX MANUAL-EDID-DATA PART1 00 FF FF 7A 9F C4 E9 0E 33 58 7D A2 C7 EC "
                        "11 36\r"));
    // Parts are numbered from 1 without padding, so the sixteenth line says PART16.
    QVERIFY(sender.sent.at(15).bytes.startsWith("SET TX MANUAL-EDID-DATA PART16 "));
}

void TestEdid::sequencesExpectTheirOwnPartAnswer()
{
    const EdidBuffer buffer = patternEdid();
    RecordingSender reads;
    RecordingSender writes;
    QVERIFY(EdidRequests::sendRead(reads));
    QVERIFY(EdidRequests::sendWrite(writes, buffer));
    QCOMPARE(reads.sent.size(), 16);
    for (int part = 1; part <= 16; ++part) {
        const SentMessage &read = reads.sent.at(part - 1);
        const SentMessage &write = writes.sent.at(part - 1);
        QCOMPARE(read.bytes, "GET TX MANUAL-EDID-DATA PART" + QByteArray::number(part) + "\r");
        for (const SentMessage *sent : {&read, &write}) {
            QVERIFY(sent->expectation);
            // Reads and writes wait alike: two seconds, two tries, and a timeout that gets
            // reported.
            QCOMPARE(sent->expectation->timeoutMs, 2000);
            QCOMPARE(sent->expectation->tries, 2);
            QVERIFY(sent->expectation->reportTimeout);
        }
        // The pseudo-frames the transcoder makes of this part's answers, and a neighbour's.
        const QByteArray data = bytesOf(buffer).mid((part - 1) * 16, 16);
        // The payload is a zero byte, the flag, the offset in the EDID and the 16 data bytes. Flag
        // 0x80 marks the answer to a read, 0x00 the answer to a write.
        const auto answer = [&data](int offset, uint8_t flag, const QByteArray &bytes) {
            return ControlFrame::make(0xB8,
                                      QByteArray(1, '\0') + char(flag) + char(offset) + bytes);
        };
        const int offset = (part - 1) * 16;
        // The neighbour wraps round: part 16 has offset 240, and 256 % 256 makes its neighbour
        // part 1.
        const int other = (offset + 16) % 256;
        // A read is ended by the flag and the offset of its own part. The neighbour's offset or a
        // write's flag must leave it waiting, or answers would be credited to the wrong line.
        QVERIFY(matchAnswer(*read.expectation, answer(offset, 0x80, data)).endsWait);
        QVERIFY(!matchAnswer(*read.expectation, answer(other, 0x80, data)).endsWait);
        QVERIFY(!matchAnswer(*read.expectation, answer(offset, 0x00, data)).endsWait);
        QVERIFY(matchAnswer(*write.expectation, answer(offset, 0x00, data)).endsWait);
        QByteArray changed = data;
        // One flipped bit in the last byte is enough: a write is confirmed only by an answer that
        // repeats the data sent.
        changed[15] = char(changed[15] ^ 1);
        QVERIFY(!matchAnswer(*write.expectation, answer(offset, 0x00, changed)).endsWait);
        QVERIFY(!matchAnswer(*write.expectation, answer(offset, 0x80, data)).endsWait);
    }
}

void TestEdid::sequenceStopsAtTheFirstRefusedLine()
{
    RecordingSender sender;
    // The sender takes five lines and refuses the sixth. A refused line isn't recorded, so five
    // remain and the sequence reports failure.
    sender.acceptedSends = 5;
    QVERIFY(!EdidRequests::sendRead(sender));
    QCOMPARE(sender.sent.size(), 5);
    // Cleared because the five lines of the read would otherwise still be in the list when it is
    // checked for emptiness.
    sender.sent.clear();
    sender.acceptedSends = 0;
    QVERIFY(!EdidRequests::sendWrite(sender, patternEdid()));
    QVERIFY(sender.sent.isEmpty());
}

void TestEdid::transferErrorNamesThePortAndKind()
{
    RecordingNotifier notifier;
    EdidBusyFlags flags{true, true};
    // Port indexes count from 0 and the texts from 1, so 3 is shown as Output 4. Reads name an
    // output, writes an input. The flags are changed in place: a failed read clears both.
    notifier.show(EdidTransferReport::reportTransferError(flags, EdidTransferKind::Read, 3));
    QVERIFY(!flags.any());
    flags.writing = true;
    notifier.show(EdidTransferReport::reportTransferError(flags, EdidTransferKind::Write, 0));
    QVERIFY(!flags.any());
    QCOMPARE(notifier.texts(),
             QStringList({"Output 4 read EDID fail!", "Input 1 write EDID failed!"}));
    QCOMPARE(notifier.messages().at(0).caption, QString("EDID"));
}

// No application object is created, so tests added here can't rely on an event loop.
QTEST_APPLESS_MAIN(TestEdid)
#include "tst_edid.moc"
