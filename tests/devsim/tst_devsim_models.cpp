// The simulated devices without I/O: matrix requests and answers, the request cutter, the network
// module's datagrams and the fault injector.
#include "devsim/fault_injector.h"
#include "devsim/matrix_model.h"
#include "devsim/network_module_model.h"
#include "devsim/request_parser.h"
#include "devsim/serial_line_pace.h"
#include "link/control_frame.h"

#include <QTest>

using namespace Devsim;

namespace {

// Builds a complete frame from spaced hex text, since fromHex skips the blanks. A string literal
// binds to this overload rather than the QByteArray one, so raw text such as an AT command must be
// wrapped in QByteArray or it would be read as hex digits. With no second argument the payload is
// empty.
QByteArray frame(uint8_t code, const char *hexPayload = "")
{
    return ControlFrame::make(code, QByteArray::fromHex(hexPayload));
}

// Takes the payload bytes as they are, which suits texts, EDID parts and generated layouts that
// are awkward to write as one hex literal.
QByteArray frame(uint8_t code, const QByteArray &payload)
{
    return ControlFrame::make(code, payload);
}

// Turns the "config" column of the data tables into a matrix. A name that matches no branch,
// "16x16" among them, keeps the defaults of MatrixConfig, so a misspelt name in a row silently
// tests the default device.
MatrixConfig configNamed(const QString &name)
{
    MatrixConfig config;
    if (name == QLatin1String("8x4")) {
        config.outputs = 8;
        config.inputs = 4;
    } else if (name == QLatin1String("uhd")) {
        config.outputs = 4;
        config.inputs = 4;
        config.enhanced = true;
        config.chassis = 20;
        config.modes = 12;
        config.altUhd = true;
        // Rows rely on these positions: output 0 has type 8 for the HDCP row, output 1 type 2 for
        // the variant row, and input 1 type 6 for the VGA position step. Reordering the lists
        // breaks those rows.
        config.outputTypes = {8, 2, 9, 0};
        config.inputTypes = {4, 6, 9, 3};
    } else if (name == QLatin1String("scenes")) {
        config.sceneCount = 2;
        config.entryHasInput = true;
    } else if (name == QLatin1String("chassis72")) {
        config.outputs = 72;
        config.inputs = 72;
        config.chassis = 72;
    } else if (name == QLatin1String("wall2x3")) {
        config.layoutRows = 2;
        config.layoutColumns = 3;
    }
    return config;
}

// Front-panel text field: blanks up to 20 characters and a closing NUL, 21 bytes in all. An empty
// text becomes 20 blanks and the NUL. leftJustified does not cut here, so a text above 20
// characters would make the field too long.
QByteArray padded(const QByteArray &text)
{
    return text.leftJustified(20, ' ') + '\0';
}

// Builds a datagram for the network module: FF, length, operation, 6-byte MAC, 6-byte user, 6-byte
// password, data, checksum. Without data that is 22 bytes.
QByteArray moduleRequest(uint8_t operation, const QByteArray &mac, const QByteArray &user,
                         const QByteArray &password, const QByteArray &data = {})
{
    QByteArray request;
    request.append(static_cast<char>(0xFF));
    // The length counts the operation (1), MAC (6), user (6), password (6) and the data, but not
    // FF, the length byte itself or the checksum. It is a single byte, so data may be at most 236
    // bytes long.
    request.append(static_cast<char>(19 + data.size()));
    request.append(static_cast<char>(operation));
    request.append(mac);
    // Names are filled with NULs to exactly 6 bytes, and the true argument cuts longer ones, so
    // the fields behind them keep their offsets.
    request.append(user.leftJustified(6, '\0', true));
    request.append(password.leftJustified(6, '\0', true));
    request.append(data);
    unsigned sum = 0;
    // The sum starts at the length byte and leaves out the leading FF. The search request FF 01 01
    // 02 follows the same rule: 01 + 01 = 02.
    for (int i = 1; i < request.size(); ++i)
        sum += static_cast<uint8_t>(request.at(i));
    request.append(static_cast<char>(sum & 0xFF));
    return request;
}

// Has to equal the MAC a default NetworkModuleModel reports, because the module stays silent on
// requests that carry another one.
const QByteArray ModuleMac = QByteArray::fromHex("0251564C0001");

} // namespace

// Each test builds its own models, so no state passes from one test or data row to the next.
// Answers are compared as whole frames, which pins the payload, its length and the order of
// several answers at once.
class TestDevsimModels : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: a slot ending in _data fills the table for the slot without the
    // suffix and is not run as a test itself. Renaming one of a pair cuts the test off from its
    // rows.
    void deviceInformation_data();
    void deviceInformation();
    void answers_data();
    void answers();
    void wallLayout_data();
    void wallLayout();
    void requestParser_data();
    void requestParser();
    void networkModuleSearchAndRead();
    void networkModuleSaveChecksCredentials();
    void moduleConfigurationThroughMatrix();
    void faultInjector();
    void serialLinePace();
};

void TestDevsimModels::deviceInformation_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QByteArray>("information");
    QTest::addColumn<int>("routeCount");

    // The payload is a flag byte, the outputs and the inputs: 00 10 10 is 16 by 16. It grows only
    // when the configuration has more to tell, as the next rows show.
    QTest::newRow("plain 16x16: short form") << "16x16" << frame(0x95, "00 10 10") << 16;
    QTest::newRow("8x4") << "8x4" << frame(0x95, "00 08 04") << 8;
    // 80 marks the enhanced device, 04 04 the size, 14 is chassis 20, 0C is 12 modes, and the
    // closing AF appears with altUhd set.
    QTest::newRow("enhanced, modes, alternative UHD")
        << "uhd" << frame(0x95, "80 04 04 14 0C AF") << 4;
    QTest::newRow("chassis only: four bytes") << "chassis72" << frame(0x95, "00 48 48 48") << 72;
}

void TestDevsimModels::deviceInformation()
{
    QFETCH(QString, config);
    QFETCH(QByteArray, information);
    QFETCH(int, routeCount);

    MatrixModel matrix(configNamed(config));
    // On connecting, the matrix sends two reports in a fixed order: the device information, then
    // the full route table with one byte for each output.
    const AnswerFrames reports = matrix.connectReports();
    QCOMPARE(reports.size(), 2);
    QCOMPARE(reports[0], information);
    QVERIFY(ControlFrame::isValid(reports[1]));
    QCOMPARE(ControlFrame::command(reports[1]), 0x11);
    QCOMPARE(int(ControlFrame::payloadLength(reports[1])), routeCount);
    // Every output starts on an input of its own as far as the inputs go.
    QCOMPARE(static_cast<uint8_t>(ControlFrame::payload(reports[1]).at(routeCount - 1)),
             uint8_t((routeCount - 1) % matrix.config().inputs));
}

// Each row holds a configuration, the requests sent in order to one fresh matrix, and the answers
// to the last of them. Earlier requests only set up state, and their answers are not compared.
// Values must be streamed in column order with the exact column types.
void TestDevsimModels::answers_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QList<QByteArray>>("requests");
    QTest::addColumn<QList<QByteArray>>("expected"); // answers to the last request

    const QByteArray zeros32(32, '\0');
    // A whole glyph answer: 3 header bytes (00, the read flag 80, glyph index 00) and a 32-byte
    // bitmap, here 15 + 5 + 12 bytes.
    QByteArray glyph0 = QByteArray::fromHex("0080 00") + QByteArray(15, '\0') +
                        QByteArray::fromHex("0180030001") + QByteArray(12, '\0');
    const QByteArray edidPart = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");

    QTest::newRow("keep-alive") << "16x16" << QList{frame(0x12, "00")} << QList{frame(0x12, "00")};
    // With 16 outputs the second byte is an output number, so 03 05 puts input 3 on output 5. With
    // 8 outputs, as in the next row, it is a bit mask of outputs instead.
    QTest::newRow("switch, large form")
        << "16x16" << QList{frame(0x01, "03 05")} << QList{frame(0x01, "03 05")};
    QTest::newRow("switch, mask form")
        << "8x4" << QList{frame(0x01, "03 20")} << QList{frame(0x01, "03 20")};
    // A refusal is frame FF holding the first payload byte of the request, the request's code and
    // a reason. Here input 04, request 01 and reason 01; inputs run from 0 to 3 on this device.
    // The other refusals in this table have the same shape.
    QTest::newRow("switch, input beyond N")
        << "8x4" << QList{frame(0x01, "04 01")} << QList{frame(0xFF, "04 01 01")};
    QTest::newRow("switch, output beyond M")
        << "16x16" << QList{frame(0x01, "00 10")} << QList{frame(0xFF, "00 01 01")};
    QTest::newRow("switch, short payload")
        << "16x16" << QList{frame(0x01, "03")} << QList{frame(0xFF, "03 01 03")};
    // The first byte selects the form. 01 is followed by input and output pairs, so 02 00 03 01
    // routes input 2 to output 0 and input 3 to output 1, each reported as an ordinary switch.
    QTest::newRow("multi-route pairs: one report each")
        << "16x16" << QList{frame(0x94, "01 02 00 03 01")}
        << QList{frame(0x01, "02 00"), frame(0x01, "03 01")};
    QTest::newRow("multi-route one output")
        << "16x16" << QList{frame(0x94, "00 07 04")} << QList{frame(0x01, "07 04")};
    // Form 02 carries one input and a bitmap. On a device with 8 outputs one mask report covers
    // both outputs of 81, whereas the large form in the next row needs a report for each output.
    QTest::newRow("multi-route bitmap, mask form")
        << "8x4" << QList{frame(0x94, "02 02 81")} << QList{frame(0x01, "02 81")};
    // The highest bit of a bitmap byte stands for its lowest output: 80 in the first byte is
    // output 0 and 80 in the second is output 8.
    QTest::newRow("multi-route bitmap, large form")
        << "16x16" << QList{frame(0x94, "02 02 80 80")}
        << QList{frame(0x01, "02 00"), frame(0x01, "02 08")};
    // The third bitmap byte would name output 16, but the last output is 15, so the whole request
    // is refused.
    QTest::newRow("multi-route bitmap beyond M refused")
        << "16x16" << QList{frame(0x94, "02 02 80 80 80")} << QList{frame(0xFF, "02 94 01")};
    // The first pair is valid and the second names output 32. All pairs must be checked before any
    // is applied, or output 0 would be left half switched by a refused request.
    QTest::newRow("multi-route refusal changes nothing")
        << "16x16" << QList{frame(0x94, "01 05 00 05 20"), frame(0xB7, "00 80 00 00 00 00 00")}
        << QList{frame(0xB7, "00 80 0F 07 07 08 07"), frame(0xB7, "00 A0 07 80 04 38 BC")};

    // An input's own-type read is followed by its format and timing report.
    const auto inputReport = [](const char *port) {
        // constData is needed to reach the hex overload of frame. Passed as a QByteArray, the
        // digits and blanks themselves would become the payload.
        return QList{frame(0xB7, (QByteArray(port) + " C0 01 00 00 00 06").constData()),
                     frame(0xB7, (QByteArray(port) + " E0 07 80 04 38 BC").constData())};
    };
    // In the second byte 80 asks for a read, and 60 selects the input side, so E0 reads an input
    // and 80 an output. Unset ports of the default device answer type 03 for inputs and 07 for
    // outputs.
    QTest::newRow("input type read") << "16x16" << QList{frame(0xB0, "02 E0 00")}
                                     << (QList{frame(0xB0, "02 E0 03")} + inputReport("02"));
    QTest::newRow("output type read")
        << "16x16" << QList{frame(0xB0, "01 80 00")} << QList{frame(0xB0, "01 80 07")};
    // The set uses 60 and the read E0 for the same input. The changed type shows in the type
    // answer, while the two reports behind it stay the same as for an untouched input.
    QTest::newRow("type set is echoed and read back")
        << "16x16" << QList{frame(0xB0, "01 60 06"), frame(0xB0, "01 E0 00")}
        << (QList{frame(0xB0, "01 E0 06")} + inputReport("01"));
    QTest::newRow("type above 12 refused")
        << "16x16" << QList{frame(0xB0, "01 00 0D")} << QList{frame(0xFF, "01 B0 02")};
    // FE as the port number addresses every port of the chosen side. With 4 inputs the answer is
    // 12 frames, as each input's type is followed directly by its own two reports.
    QTest::newRow("type read of every input")
        << "8x4" << QList{frame(0xB0, "FE E0 00")}
        << (QList{frame(0xB0, "00 E0 03")} + inputReport("00") + QList{frame(0xB0, "01 E0 03")} +
            inputReport("01") + QList{frame(0xB0, "02 E0 03")} + inputReport("02") +
            QList{frame(0xB0, "03 E0 03")} + inputReport("03"));
    // Output 1 is configured as type 2. After type 1 is set, the read must give 1 and not the
    // configured value.
    QTest::newRow("HDBST output answers its variant")
        << "uhd" << QList{frame(0xB0, "01 00 01"), frame(0xB0, "01 80 00")}
        << QList{frame(0xB0, "01 80 01")};
    QTest::newRow("format set and read")
        << "16x16" << QList{frame(0xB1, "03 00 02"), frame(0xB1, "03 80 00")}
        << QList{frame(0xB1, "03 80 02")};
    QTest::newRow("port report follows the route")
        << "16x16" << QList{frame(0x01, "04 01"), frame(0xB7, "01 80 00 00 00 00 00")}
        << QList{frame(0xB7, "01 80 0F 07 07 08 07"), frame(0xB7, "01 A0 07 80 04 38 BC")};
    QTest::newRow("port report beyond M")
        << "16x16" << QList{frame(0xB7, "10 80 00 00 00 00 00")} << QList{frame(0xFF, "10 B7 01")};
    // Depends on output 0 of "uhd" having type 8. The default device's output 0 has type 7, and
    // the same request is refused there in the next row.
    QTest::newRow("HDCP of HDMI-Direct")
        << "uhd" << QList{frame(0xB9, "00 00 02"), frame(0xB9, "00 80 00")}
        << QList{frame(0xB9, "00 80 02")};
    QTest::newRow("HDCP of another board refused")
        << "16x16" << QList{frame(0xB9, "00 80 00")} << QList{frame(0xFF, "00 B9 02")};
    QTest::newRow("audio of an input")
        << "16x16" << QList{frame(0xC4, "02 60 01"), frame(0xC4, "02 E0 00")}
        << QList{frame(0xC4, "02 E0 01")};
    QTest::newRow("picture value read")
        << "16x16" << QList{frame(0xB2, "00 A0 00")} << QList{frame(0xB2, "00 A0 80")};
    QTest::newRow("picture value set")
        << "16x16" << QList{frame(0xB2, "00 23 07"), frame(0xB2, "00 A3 00")}
        << QList{frame(0xB2, "00 A3 07")};
    QTest::newRow("position of a DVI input refused")
        << "16x16" << QList{frame(0xB3, "00 E0 00")} << QList{frame(0xFF, "00 B3 02")};
    QTest::newRow("position of an HDMI output at 1080p")
        << "16x16" << QList{frame(0xB3, "00 A0 00")} << QList{frame(0xB3, "00 A0 32")};
    // Whether a position can be read depends on the output's current format: the first request
    // sets format 03, after which the read that works in the row above is refused.
    QTest::newRow("position of an output at 1360x768 refused")
        << "16x16" << QList{frame(0xB1, "00 00 03"), frame(0xB3, "00 A0 00")}
        << QList{frame(0xFF, "00 B3 02")};
    // A step request is not echoed. It is answered in the read form, E1, with the value that
    // results, so the tool learns the new position without asking again.
    QTest::newRow("position step of a VGA input")
        << "uhd" << QList{frame(0xB3, "01 51 00")} << QList{frame(0xB3, "01 E1 31")};
    QTest::newRow("board version")
        << "16x16" << QList{frame(0x96, "00 00 00 00 00 00 00 00 00")}
        << QList{frame(0x96, QByteArray::fromHex("0000") + "V1.0.3" + '\0')};
    QTest::newRow("board version of a missing input")
        << "8x4" << QList{frame(0x96, "04 44 00 00 00 00 00 00 00")}
        << QList{frame(0xFF, "04 96 01")};
    // An EDID travels in 16-byte parts behind a header of port, read flag and offset. Offset 20
    // hex starts a part; 21 hex in the next row is no multiple of 16 and is refused.
    QTest::newRow("EDID part written and read back")
        << "16x16"
        << QList{frame(0xB8, QByteArray::fromHex("000020") + edidPart), frame(0xB8, "00 80 20")}
        << QList{frame(0xB8, QByteArray::fromHex("008020") + edidPart)};
    QTest::newRow("EDID read at a bad offset")
        << "16x16" << QList{frame(0xB8, "00 80 21")} << QList{frame(0xFF, "00 B8 01")};
    QTest::newRow("EDID write to a missing port")
        << "16x16" << QList{frame(0xB8, QByteArray::fromHex("100000") + edidPart)}
        << QList{frame(0xFF, "10 B8 00")};

    QTest::newRow("OSD alpha set and read")
        << "16x16" << QList{frame(0x86, "00 00 40"), frame(0x86, "00 80 00")}
        << QList{frame(0x86, "00 80 40")};
    QTest::newRow("OSD colour read")
        << "16x16" << QList{frame(0x83, "02 80 00 00 00")} << QList{frame(0x83, "02 80 FE FE FE")};
    QTest::newRow("OSD position set is an echo")
        << "16x16" << QList{frame(0x81, "00 10 01 00 00 64")}
        << QList{frame(0x81, "00 10 01 00 00 64")};
    // The read flag is added to the flag byte that was stored: 10 was set, so 90 comes back, with
    // the coordinates unchanged.
    QTest::newRow("OSD position read back")
        << "16x16" << QList{frame(0x81, "00 10 01 00 00 64"), frame(0x81, "00 80 00 00 00 00")}
        << QList{frame(0x81, "00 90 01 00 00 64")};
    QTest::newRow("OSD size too wide")
        << "16x16" << QList{frame(0x89, "00 00 79 02")} << QList{frame(0xFF, "00 89 02")};
    // Output 5 is switched on first, so the final 00 can only come from the request to FE. Without
    // that step the row would also pass if off were the starting state.
    QTest::newRow("OSD display off on every output, then read")
        << "16x16"
        << QList{frame(0x87, "05 00 01"), frame(0x87, "FE 00 00"), frame(0x87, "05 80 00")}
        << QList{frame(0x87, "05 80 00")};
    // For request 88 the 80 bit means recall, not read. Alpha 11 is saved in slot 3, overwritten
    // with 22, and must be 11 again once slot 3 is recalled.
    QTest::newRow("OSD mode saved and recalled")
        << "16x16"
        << QList{frame(0x86, "00 00 11"), frame(0x88, "00 00 03"), frame(0x86, "00 00 22"),
                 frame(0x88, "00 80 03"), frame(0x86, "00 80 00")}
        << QList{frame(0x86, "00 80 11")};
    QTest::newRow("OSD factory data cannot be saved")
        << "16x16" << QList{frame(0x88, "00 00 08")} << QList{frame(0xFF, "00 88 02")};
    // Characters start at the tenth byte of the header. The read pads them with NULs to five
    // places and sets 80 in the flag byte (0C becomes 8C), then sends each stored text line as a
    // frame 85 of its own.
    QTest::newRow("OSD text header and lines read back")
        << "16x16"
        << QList{frame(0x84, "00 0C 00 01 0A 01 00 00 00 41 42"), frame(0x85, "00 23 00 00 48 49"),
                 frame(0x84, "00 80 00 00 00 00 00 00 00 00 00 00 00 00")}
        << QList{frame(0x84, "00 8C 00 01 0A 01 00 00 00 41 42 00 00 00"),
                 frame(0x85, "00 A3 00 00 48 49")};
    // Flag 08 marks the last part of a character set. 04 brings 41 without it and 0C brings 42
    // with it, so the device joins them to 41 42.
    QTest::newRow("OSD character set in two parts")
        << "16x16"
        << QList{frame(0x84, "00 04 00 01 0A 01 00 00 00 41"),
                 frame(0x84, "00 0C 00 01 0A 01 00 00 00 42"),
                 frame(0x84, "00 80 00 00 00 00 00 00 00 00 00 00 00 00")}
        << QList{frame(0x84, "00 8C 00 01 0A 01 00 00 00 41 42 00 00 00")};
    // A device that reads the text header as its description does: a header without the
    // last-part flag is always the first of two, so a third part starts the set anew.
    QTest::newRow("OSD unflagged header starts a new set")
        << "16x16"
        << QList{frame(0x84, "00 04 00 01 0A 01 00 00 00 41"),
                 frame(0x84, "00 04 00 01 0A 01 00 00 00 42"),
                 frame(0x84, "00 0C 00 01 0A 01 00 00 00 43"),
                 frame(0x84, "00 80 00 00 00 00 00 00 00 00 00 00 00 00")}
        << QList{frame(0x84, "00 8C 00 01 0A 01 00 00 00 42 43 00 00 00")};
    // The clock uses the same request code as text lines. If it were stored as one, a frame 85
    // would follow the header; the untouched header alone shows that it was not.
    QTest::newRow("OSD clock is no text line")
        << "16x16"
        << QList{frame(0x85, "FE 23 00 00 02 00 02 06 01 02 01 07 00 09 00 05 03 00"),
                 frame(0x84, "00 80 00 00 00 00 00 00 00 00 00 00 00 00")}
        << QList{frame(0x84, "00 8C 00 01 0A 01 00 00 00 00 00 00 00 00")};
    QTest::newRow("glyph default read")
        << "16x16" << QList{frame(0xBB, QByteArray::fromHex("008000") + zeros32)}
        << QList{frame(0xBB, glyph0)};
    QTest::newRow("glyph index 20 refused")
        << "16x16" << QList{frame(0xBB, QByteArray::fromHex("000014") + zeros32)}
        << QList{frame(0xFF, "00 BB 02")};

    // The answer is 2 + 21 + 21 bytes. Bit 40 in the flag byte tells default texts (C1) from
    // custom ones, which come back with 81 in the next row.
    QTest::newRow("front-panel default texts")
        << "16x16" << QList{frame(0x44, "00 81 00 00")}
        << QList{
               frame(0x44, QByteArray::fromHex("00C1") + padded("QELVO MATRIX") + padded("16x16"))};
    QTest::newRow("front-panel custom texts")
        << "16x16"
        << QList{frame(0x44, QByteArray::fromHex("0001") + padded("HELLO") + padded("")),
                 frame(0x44, "00 81 00 00")}
        << QList{frame(0x44, QByteArray::fromHex("0081") + padded("HELLO") + padded(""))};
    // The first byte is the number of scenes, and AF is added when layout entries carry an input
    // byte. A device without scenes answers a single 00.
    QTest::newRow("scene capability with input byte")
        << "scenes" << QList{frame(0x99, "00")} << QList{frame(0x99, "02 AF")};
    QTest::newRow("scene capability without scenes")
        << "16x16" << QList{frame(0x99, "00")} << QList{frame(0x99, "00")};
    // 97 saves and 98 recalls. Input 9 is put on output 0 after the save, so the leading 00 in the
    // route table proves that the recall undid it. The whole table is sent, not just the routes
    // that changed.
    QTest::newRow("scene recalled restores the routes")
        << "scenes" << QList{frame(0x97, "01"), frame(0x01, "09 00"), frame(0x98, "01")}
        << QList{frame(0x98, "01"), frame(0x11, "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F")};
    QTest::newRow("scene never saved")
        << "scenes" << QList{frame(0x98, "00")} << QList{frame(0xFF, "00 98 02")};
    // Scenes count from 0, so a device with two scenes accepts 00 and 01 and refuses 02.
    QTest::newRow("scene beyond the device's count")
        << "scenes" << QList{frame(0x97, "02")} << QList{frame(0xFF, "02 97 02")};
    QTest::newRow("module text without a module")
        << "16x16" << QList{frame(0x9A, "00")} << QList{frame(0xFF, "00 9A 02")};
    QTest::newRow("unknown request")
        << "16x16" << QList{frame(0x77, "00")} << QList{frame(0xFF, "00 77 02")};
}

void TestDevsimModels::answers()
{
    QFETCH(QString, config);
    QFETCH(QList<QByteArray>, requests);
    QFETCH(QList<QByteArray>, expected);

    MatrixModel matrix(configNamed(config));
    AnswerFrames answers;
    // The list is overwritten on each pass, which leaves the answers to the last request for the
    // comparison.
    for (const QByteArray &request : requests)
        answers = matrix.answer(request);
    QCOMPARE(answers, expected);
    for (const QByteArray &answer : answers)
        QVERIFY(ControlFrame::isValid(answer));
}

void TestDevsimModels::wallLayout_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<bool>("enhanced");
    QTest::addColumn<QList<QByteArray>>("uploads");
    QTest::addColumn<QList<QByteArray>>("expected"); // answers to the read request

    // An upload starts with 00, a chunk byte, the number of screens and two layout bytes, then 4
    // bytes for each screen. The answer of a small device drops the first two bytes and begins at
    // the count.
    const QByteArray threeScreens = QByteArray::fromHex("0000030102 01000023 01000123 01000223");
    QTest::newRow("compact entries come back as sent")
        << "16x16" << false << QList{frame(0x93, threeScreens)}
        << QList{frame(0x93, "03 01 02 01000023 01000123 01000223")};
    // Each entry grows to 8 bytes: the packed 23 is spread out as 02 02 03 03, and the last byte
    // is the screen's input. No route was changed, so screens 0, 1 and 2 show inputs 0, 1 and 2.
    QTest::newRow("enhanced device answers 8-byte entries with the routed input")
        << "16x16" << true << QList{frame(0x93, threeScreens)}
        << QList{frame(0x93, "03 01 02 0100000202030300 0100010202030301 0100020202030302")};
    // Entries are 5 bytes long here. Screen 5 is routed to input 5 by default, so the 07 that
    // comes back must be the uploaded byte and not the current route.
    QTest::newRow("input byte with its own value")
        << "scenes" << false << QList{frame(0x93, "0000010101 0100052307")}
        << QList{frame(0x93, "01 01 01 0100052307")};
    // The element type is written out because an empty list gives the compiler nothing to deduce
    // it from.
    QTest::newRow("no layout yet")
        << "16x16" << false << QList<QByteArray>{} << QList{frame(0x93, "00 00 00")};

    QByteArray entries;
    for (int i = 0; i < 50; ++i)
        entries.append(QByteArray::fromHex("01000000"));
    // Puts the screen number in the third byte of each entry, which makes all 50 entries
    // different. A chunk that is lost, repeated or out of order then changes the result.
    for (int i = 0; i < 50; ++i)
        entries[i * 4 + 2] = static_cast<char>(i);
    // Builds chunk k for either direction, as an upload and the matching answer differ only in bit
    // 80 of the second byte. Chunk 1 has 01 when sent and 81 when read back.
    const auto chunk = [&entries](int k, int count, bool read) {
        QByteArray payload = QByteArray::fromHex(read ? "0080" : "0000");
        payload[1] = static_cast<char>((read ? 0x80 : 0) | k);
        // Count and layout are repeated in every chunk: 32 hex is 50 screens, followed by 10 and
        // 5. The count is that of the whole wall, not of the chunk.
        payload.append(QByteArray::fromHex("320A05"));
        // Full chunks hold 20 entries of 4 bytes, so chunk 2 starts at byte 160 and takes the last
        // 40 of the 200.
        payload.append(entries.mid(k * 20 * 4, count * 4));
        return frame(0x93, payload);
    };
    QTest::newRow("72-port chassis: 50 screens in chunks of 20, 20 and 10")
        << "chassis72" << false
        << QList{chunk(0, 20, false), chunk(1, 20, false), chunk(2, 10, false)}
        << QList{chunk(0, 20, true), chunk(1, 20, true), chunk(2, 10, true)};
    // Chunks have room for compact entries only, so an enhanced device answers those too.
    QTest::newRow("enhanced 72-port chassis: chunks carry compact entries")
        << "chassis72" << true
        << QList{chunk(0, 20, false), chunk(1, 20, false), chunk(2, 10, false)}
        << QList{chunk(0, 20, true), chunk(1, 20, true), chunk(2, 10, true)};
    // The stored wall of --layout 2x3: one group anchored at screen 0, all on the anchor's input.
    QTest::newRow("stored one-group wall")
        << "wall2x3" << false << QList<QByteArray>{}
        << QList{frame(0x93, "06 02 03 01000000 01000100 01000200 01000300 01000400 01000500")};
}

void TestDevsimModels::wallLayout()
{
    QFETCH(QString, config);
    QFETCH(bool, enhanced);
    QFETCH(QList<QByteArray>, uploads);
    QFETCH(QList<QByteArray>, expected);

    MatrixConfig matrixConfig = configNamed(config);
    // The table's flag replaces the one from the named configuration, so the same device can be
    // tested with compact and with enhanced entries.
    matrixConfig.enhanced = enhanced;
    MatrixModel matrix(matrixConfig);
    for (const QByteArray &upload : uploads)
        QVERIFY2(matrix.answer(upload).isEmpty(), "an upload is not answered");
    // One read request returns the entire layout; a 72-port chassis answers it with all its chunks
    // in order.
    QCOMPARE(matrix.answer(frame(0x93, "00 80 00 00 00")), expected);
}

void TestDevsimModels::requestParser_data()
{
    using Kind = RequestParser::Kind;
    QTest::addColumn<QList<QByteArray>>("reads");
    // Kinds are kept as int so that the enum needs no metatype of its own to travel through the
    // data table.
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QList<QByteArray>>("items");

    // 7B7B opens the frame, then come code 12, length 01, payload 00, checksum 03 and the closing
    // 7D7D. The checksum is the low byte of the sum of the other bytes: 7B + 7B + 12 + 01 + 00 +
    // 7D + 7D = 203 hex.
    const QByteArray keepAlive = QByteArray::fromHex("7B7B12010003 7D7D");
    const QByteArray badChecksum = QByteArray::fromHex("7B7B12010004 7D7D");
    // The cuts fall right after the opening bytes and just before the checksum, so the parser has
    // to keep a partial frame from one feed to the next.
    QTest::newRow("frame over three reads")
        << QList{keepAlive.left(2), keepAlive.mid(2, 3), keepAlive.mid(5)}
        << QList<int>{int(Kind::Frame)} << QList{keepAlive};
    QTest::newRow("bad checksum reported, not taken")
        << QList{badChecksum + keepAlive} << QList<int>{int(Kind::BadFrame), int(Kind::Frame)}
        << QList{badChecksum, keepAlive};
    QTest::newRow("junk before a frame") << QList{QByteArray::fromHex("0001FF") + keepAlive}
                                         << QList<int>{int(Kind::Frame)} << QList{keepAlive};
    QTest::newRow("line then frame in one read")
        << QList{QByteArray("GET TX SYSTEM-INFO\r") + keepAlive}
        << QList<int>{int(Kind::Line), int(Kind::Frame)}
        << QList{QByteArray("GET TX SYSTEM-INFO"), keepAlive};
    // No carriage return ends the text, so it is never reported as a line. The frame's opening
    // bytes end the wait for one.
    QTest::newRow("unfinished line gives way to a frame")
        << QList{QByteArray("GET TX CPU") + keepAlive} << QList<int>{int(Kind::Frame)}
        << QList{keepAlive};
    // With length 05 the payload would reach into the following frame, and 12 01 would stand where
    // 7D7D is due. The parser must then search again from inside the rejected bytes, or the good
    // keep-alive would be lost. The damaged frame is not reported.
    QTest::newRow("damaged length byte does not swallow the next frame")
        << QList{QByteArray::fromHex("7B7B12050003 7D7D") + keepAlive}
        << QList<int>{int(Kind::Frame)} << QList{keepAlive};
    QTest::newRow("other text lines are skipped")
        << QList{QByteArray("GARBAGE\rSET RX PULL-HPD\r")} << QList<int>{int(Kind::Line)}
        << QList{QByteArray("SET RX PULL-HPD")};
}

void TestDevsimModels::requestParser()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QList<int>, kinds);
    QFETCH(QList<QByteArray>, items);

    RequestParser parser;
    QList<RequestParser::Item> found;
    for (const QByteArray &read : reads)
        found += parser.feed(read);
    QCOMPARE(found.size(), kinds.size());
    for (int i = 0; i < found.size(); ++i) {
        QCOMPARE(int(found[i].kind), kinds[i]);
        QCOMPARE(found[i].bytes, items[i]);
    }
    // Every row ends on a complete item, so leftover bytes would mean that junk or a rejected
    // frame was not thrown away.
    QCOMPARE(parser.buffered(), 0);
}

void TestDevsimModels::networkModuleSearchAndRead()
{
    NetworkModuleModel module;
    const QByteArray search = module.answerDatagram(QByteArray::fromHex("FF010102"));
    QCOMPARE(search.size(), 36);
    QCOMPARE(search.left(2), QByteArray::fromHex("FF24"));
    unsigned sum = 0;
    // In the search answer all 36 bytes together, FF included, add up to 0 modulo 256. Requests
    // differ: they carry the plain sum of the bytes after FF.
    for (char byte : search)
        sum += static_cast<uint8_t>(byte);
    QCOMPARE(sum % 256, 0u);
    QCOMPARE(search.mid(5, 4), QByteArray::fromHex("7F000001")); // in display order
    QCOMPARE(search.mid(9, 6), ModuleMac);
    // The explicit size of 10 keeps the closing NUL; the constructor for plain C strings would
    // stop before it.
    QCOMPARE(search.mid(19, 10), QByteArray("QELVO-NET\0", 10));

    const QByteArray read = moduleRequest(3, ModuleMac, "quvel", "quvel");
    QCOMPARE(read.size(), 22);
    const QByteArray config = module.answerDatagram(read);
    QCOMPARE(config.size(), 130);
    QCOMPARE(config.mid(9, 4), QByteArray::fromHex("0100007F")); // last octet first
    QCOMPARE(config.mid(53, 6), ModuleMac);

    QByteArray damaged = read;
    // Byte 21 is the last of the 22 and holds the checksum. A wrong checksum gets no answer at
    // all, the same as a request for another MAC below.
    damaged[21] = static_cast<char>(damaged.at(21) + 1);
    QVERIFY(module.answerDatagram(damaged).isEmpty());
    QVERIFY(
        module.answerDatagram(moduleRequest(3, QByteArray(6, '\x11'), "quvel", "quvel")).isEmpty());
}

void TestDevsimModels::networkModuleSaveChecksCredentials()
{
    NetworkModuleModel module;
    // A status answer is FF 01, the operation and a letter: K for done, P for wrong credentials, E
    // for a request that cannot be carried out.
    const auto status = [](char operation, char code) {
        return QByteArray("\xFF\x01", 2) + operation + code;
    };
    // Starts from the module's current block, so that writing it back changes only the two fields
    // replaced below.
    QByteArray base(reinterpret_cast<const char *>(module.baseBlock().data()),
                    ModuleConfigRecord::BaseBlockSize);
    // Old and new pieces have the same length, 8 bytes here and 6 for the password, so the later
    // fields stay at their offsets and the block keeps its size.
    base.replace(ModuleConfigRecord::DeviceNameOffset, 8, QByteArray("RENAMED\0", 8));
    base.replace(ModuleConfigRecord::PasswordOffset, 6, QByteArray("new\0\0\0", 6));

    QCOMPARE(module.answerDatagram(moduleRequest(5, ModuleMac, "quvel", "wrong", base)),
             status(5, 'P'));
    QCOMPARE(
        module.answerDatagram(moduleRequest(7, ModuleMac, "quvel", "quvel", QByteArray(63, '\0'))),
        status(7, 'E')); // the module has one port record
    QCOMPARE(module.answerDatagram(moduleRequest(5, ModuleMac, "quvel", "quvel", base)),
             status(5, 'K'));
    // The written block takes effect with the save, which still needs the old password.
    QCOMPARE(module.answerDatagram(moduleRequest(4, ModuleMac, "quvel", "quvel")), status(4, 'K'));
    // Reading works with empty credentials. It comes after the save so that it shows the new name
    // in force.
    const QByteArray config = module.answerDatagram(moduleRequest(3, ModuleMac, "", ""));
    QCOMPARE(config.mid(ModuleConfigRecord::DeviceNameOffset, 8), QByteArray("RENAMED\0", 8));
    // Operation 11 serves as a probe for the password: the old one is now refused and the new one
    // accepted.
    QCOMPARE(module.answerDatagram(moduleRequest(11, ModuleMac, "quvel", "quvel")),
             status(11, 'P'));
    QCOMPARE(module.answerDatagram(moduleRequest(11, ModuleMac, "quvel", "new")), status(11, 'K'));
}

void TestDevsimModels::moduleConfigurationThroughMatrix()
{
    NetworkModuleModel module;
    MatrixModel matrix(MatrixConfig{}, &module);
    const AnswerFrames text = matrix.answer(frame(0x9A, "00"));
    QCOMPARE(text.size(), 1);
    QByteArray expected;
    const QList<QByteArray> fields{"261",
                                   "0251564C0001",
                                   "STATIC,127.0.0.1,255.255.255.0,127.0.0.1",
                                   "quvel,quvel",
                                   "80",
                                   "1900",
                                   "TCPS,127.0.0.1,5000",
                                   "57600,8,1,NONE,NFC",
                                   "QELVO-NET"};
    // Each field is a tag byte, 0 to 8, followed directly by its text, with no length or
    // separator. The order of the list above therefore sets the tags.
    for (int tag = 0; tag < fields.size(); ++tag)
        expected += char(tag) + fields[tag];
    QCOMPARE(ControlFrame::payload(text[0]).toByteArray(), expected);

    // An accepted command is acknowledged by an empty frame with the same code.
    QCOMPARE(matrix.answer(frame(0x9B, QByteArray("AT+WANN=DHCP,10.1.2.3,255.0.0.0,10.0.0.1\r"))),
             AnswerFrames{frame(0x9B)});
    QCOMPARE(module.baseBlock()[ModuleConfigRecord::IpTypeOffset], uint8_t(0));
    // The address is stored even though DHCP was chosen, so it is not lost when only the mode
    // changes.
    QCOMPARE(module.addressText(ModuleConfigRecord::IpAddressOffset), QStringLiteral("10.1.2.3"));
    // An address with three numbers is refused. The refusal starts with 00 here, not with the
    // first payload byte, which is a letter of the command.
    QCOMPARE(matrix.answer(frame(0x9B, QByteArray("AT+WANN=STATIC,10.1.2,255.0.0.0,10.0.0.1\r"))),
             AnswerFrames{frame(0xFF, "00 9B 02")});
}

void TestDevsimModels::faultInjector()
{
    FaultInjector faults({/*dropEvery*/ 3, /*junkEvery*/ 2, /*badChecksumEvery*/ 3, 0,
                          /*closeAfter*/ 4});
    QList<bool> dropped;
    QList<bool> closing;
    for (int i = 0; i < 6; ++i) {
        dropped.append(faults.dropRequest());
        closing.append(faults.closeDue());
    }
    // The third and sixth requests are dropped, while closing falls due once, at the fourth check,
    // and does not repeat. The parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(dropped, (QList<bool>{false, false, true, false, false, true}));
    QCOMPARE(closing, (QList<bool>{false, false, false, true, false, false}));

    const QByteArray keepAlive = frame(0x12, "00");
    QList<QByteArray> sent;
    for (int i = 0; i < 3; ++i) {
        QString note;
        sent.append(faults.damageAnswer(keepAlive, true, &note));
    }
    // The first answer passes unchanged, the second gets junk in front of an intact frame, and the
    // third has a wrong checksum at the same size. A sixth answer would be due for both faults, so
    // the loop stops at three to see each alone.
    QCOMPARE(sent[0], keepAlive);
    QCOMPARE(sent[1], QByteArray(FaultInjector::JunkBytes, FaultInjector::JunkSize) + keepAlive);
    QVERIFY(!ControlFrame::isValid(sent[2]));
    QCOMPARE(sent[2].size(), keepAlive.size());
}

void TestDevsimModels::serialLinePace()
{
    // 57600 8N1 carries 5760 bytes a second: 576 bytes take 100 ms, a 10-byte frame 1736 us.
    SerialLinePace line(57600);
    QCOMPARE(line.durationUs(576), qint64(100000));
    // Times are rounded to the nearest microsecond: 10 bytes take 1736.1, 19 bytes 3298.6 and 99
    // bytes 17187.5, which becomes 17188.
    QCOMPARE(line.durationUs(10), qint64(1736));

    // A request written at 1 s reaches the device after its own bytes; its two answers follow
    // each other on the way back.
    const qint64 arrived = line.requestArrival(1000000, 19);
    QCOMPARE(arrived, qint64(1000000 + 3299));
    // Each call books the line to the tool until the returned time, so answers must be passed in
    // the order they are sent. The second one starts where the first ends, although both are ready
    // at the same moment.
    QCOMPARE(line.answerArrival(arrived, 99), arrived + 17188);
    QCOMPARE(line.answerArrival(arrived, 10), arrived + 17188 + 1736);
    // A request that crosses while answers still go the other way is not held up by them,
    // but its own answer waits for the line to the tool to be free.
    const qint64 next = line.requestArrival(arrived + 5000, 8);
    QCOMPARE(next, arrived + 5000 + 1389);
    // The request arrives at arrived + 6389, but the line is busy until arrived + 18924, so its
    // answer takes its 1389 us from there.
    QCOMPARE(line.answerArrival(next, 8), arrived + 17188 + 1736 + 1389);
    // An answer ready long after the line went quiet starts at once.
    QCOMPARE(line.answerArrival(5000000, 576), qint64(5100000));

    // Clears the booked time. Without it the line would count as busy until 5100000, and the next
    // answer would arrive at 5101736 instead of 1736.
    line.reset();
    QCOMPARE(line.answerArrival(0, 10), qint64(1736));
    // Without a baud rate pacing is off, and both directions return the given time whatever the
    // size.
    SerialLinePace unpaced;
    QVERIFY(!unpaced.isOn());
    QCOMPARE(unpaced.requestArrival(42, 262), qint64(42));
    QCOMPARE(unpaced.answerArrival(42, 262), qint64(42));
}

QTEST_APPLESS_MAIN(TestDevsimModels)
#include "tst_devsim_models.moc"
