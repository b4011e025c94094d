// The signal operations against qelvo-devsim over a pseudo-terminal: a change reaches the device
// as the page sends it and ends done when the read-back agrees, the wall rule refuses before
// anything is sent unless forced, picture and position values come back, a VGA input's position
// lands in the VGA group, and an enhanced device has no position fine-tune.
#include "common/devsim_process.h"
#include "common/recording_notifier.h"
#include "device/device_session.h"
#include "signal/signal_operations.h"
#include "signal_fixtures.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Outcome = OperationResult::Outcome;

// Inputs DVI, CVBS, VGA, UHD-HDMI; outputs HDMI, HDMI-Direct, DVI, HDMI.
const char *const Boards = "--outputs 4 --inputs 4 --input-types 3,4,6,9 --output-types 7,8,3,7";

struct Session
{
    QTemporaryDir dir;
    DevsimProcess devsim;
    RecordingNotifier notifier;
    DeviceSession device;
    SignalSettingsModel model{device.device(), device.boards(), device.link(), &device.link()};
    FineTuneModel fineTune{device.device(), device.boards(), device.link(), model, &device.link()};
    // What the model tells, recorded as the front end would show it.
    QMetaObject::Connection modelShown = notifier.listenTo(model);
    QMetaObject::Connection fineTuneShown = notifier.listenTo(fineTune);

    bool start(const QString &extra = {})
    {
        const QString pty = dir.path() + "/" + QFileInfo(dir.path()).fileName() + "-pty";
        QStringList arguments{"--pty", pty, "--no-search"};
        arguments += QString::fromLatin1(Boards).split(' ');
        if (!extra.isEmpty())
            arguments += extra.split(' ');
        if (!devsim.start(arguments))
            return false;
        model.toggleInputFormats(); // the format hot key
        DispatchTargets targets;
        targets.signal = &model;
        targets.fineTune = &fineTune;
        device.setTargets(targets);
        device.link().setChosenPortName(pty);
        if (!device.link().connectOrToggle() || !device.flow().readAll())
            return false;
        return QTest::qWaitFor(
            [this] {
                BoardStates &boards = device.boards();
                return boards.outputCount() == 4 && boards.inputCount() == 4 &&
                       boards.output(3).formatKnown && boards.input(3).formatKnown &&
                       device.link().queuedCount(TransportMode::Uart) == 0;
            },
            30000);
    }
};

} // namespace

class TestSignalOperations : public QObject
{
    Q_OBJECT
private slots:
    void boardChange_data();
    void boardChange();
    void setAllTakesMultiFormatBoards();
    void pictureAndPosition();
    void enhancedDeviceHasNoPosition();
};

void TestSignalOperations::boardChange_data()
{
    QTest::addColumn<int>("side"); // PortSide
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("setting"); // BoardSetting
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("inWall"); // the port is part of a stitched screen
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("shown"); // the entry the port's list then shows

    const int in = int(PortSide::Input);
    const int out = int(PortSide::Output);
    const int type = int(BoardSetting::Type);
    const int format = int(BoardSetting::Format);
    const int done = int(Outcome::Done);
    const int refused = int(Outcome::Refused);
    QTest::newRow("input type") << in << 0 << type << 3 << false << false << done << "VGA";
    QTest::newRow("output type") << out << 2 << type << 2 << false << false << done << "YPbPr";
    QTest::newRow("HDCP of HDMI-Direct")
        << out << 1 << type << 1 << false << false << done << "HDCP-ON";
    QTest::newRow("output format")
        << out << 0 << format << 1 << false << false << done << "1280x720p60";
    QTest::newRow("wall output type") << out << 2 << type << 2 << true << false << refused << "DVI";
    QTest::newRow("wall output format")
        << out << 0 << format << 1 << true << false << refused << "1920x1080p60";
    QTest::newRow("wall input format")
        << in << 1 << format << 5 << true << false << refused << "1920x1080p60";
    QTest::newRow("wall input type is free")
        << in << 1 << type << 3 << true << false << done << "VGA";
    QTest::newRow("forced") << out << 2 << type << 2 << true << true << done << "YPbPr";
    QTest::newRow("UHD input type")
        << in << 3 << type << 0 << false << false << int(Outcome::Invalid) << "UHD-HDMI";
}

void TestSignalOperations::boardChange()
{
    QFETCH(int, side);
    QFETCH(int, port);
    QFETCH(int, setting);
    QFETCH(int, entry);
    QFETCH(bool, inWall);
    QFETCH(bool, force);
    QFETCH(int, outcome);
    QFETCH(QString, shown);

    Session session;
    QVERIFY2(session.start(), qPrintable(session.devsim.errorText()));
    FakeWall wall;
    if (inWall)
        (PortSide(side) == PortSide::Input ? wall.inputs : wall.outputs).insert(port);
    // The traffic log shows every frame written; only a set (read flag clear) of a type,
    // format or HDCP counts, not the reads that the connect sequence may still have going.
    int lines = 0;
    connect(&session.device.link(), &DeviceLink::trafficLogged, this,
            [&lines](const QString &line) {
                const QStringList bytes = line.trimmed().split(QLatin1Char(' '));
                const QStringList codes{"B0", "B1", "B9"};
                if (bytes.size() > 5 && bytes[0] == "7B" && bytes[1] == "7B" &&
                    codes.contains(bytes[2]) && !(bytes[5].toInt(nullptr, 16) & 0x80))
                    ++lines;
            });

    BoardChangeOperation operation(session.device, session.model, &wall,
                                   {PortSide(side), port, BoardSetting(setting), entry, force});
    const OperationResult result = DeviceOperation::run(operation);
    QCOMPARE(int(result.outcome), outcome);
    if (outcome == int(Outcome::Refused))
        QCOMPARE(result.message,
                 QStringLiteral("Current port is used in TV Wall, can not change its settings!"));
    if (outcome != int(Outcome::Done)) {
        QTest::qWait(100);
        QCOMPARE(lines, 0);
    } else {
        QVERIFY(lines > 0);
    }
    const ChoiceList list =
        BoardChangeOperation::list(session.model, PortSide(side), port, BoardSetting(setting));
    QCOMPARE(list.entries.value(list.selected), shown);
    // The page's own rule refuses what the operation refuses, with nothing for the notifier.
    QVERIFY(session.notifier.messages().isEmpty());
}

void TestSignalOperations::setAllTakesMultiFormatBoards()
{
    Session session;
    QVERIFY2(session.start(), qPrintable(session.devsim.errorText()));
    SetAllBoardsOperation operation(session.device, session.model, PortSide::Output, true);
    QCOMPARE(DeviceOperation::run(operation).outcome, Outcome::Done);
    QCOMPARE(operation.changedPorts(), (QList<int>{0, 2, 3}));
    for (int output : {0, 2, 3})
        QCOMPARE(session.device.boards().output(output).type, int(BoardType::Vga));
    QCOMPARE(session.device.boards().output(1).type, int(BoardType::HdmiDirect));
}

void TestSignalOperations::pictureAndPosition()
{
    Session session;
    QVERIFY2(session.start(), qPrintable(session.devsim.errorText()));
    PictureOperation picture(session.device, session.fineTune, 2,
                             std::pair{int(FineTuneModel::Contrast), 77});
    QCOMPARE(DeviceOperation::run(picture).outcome, Outcome::Done);
    QCOMPARE(session.fineTune.slider(FineTuneModel::Contrast).value, 77);
    QVERIFY(session.fineTune.slider(FineTuneModel::Sharpness).shown);

    // A VGA input's values fill the VGA group, the first group stays empty.
    PositionOperation vga(session.device, session.fineTune,
                          {PortSide::Input, 2, FineTuneModel::PositionItems - 1, 30, 0});
    QCOMPARE(DeviceOperation::run(vga).outcome, Outcome::Done);
    QCOMPARE(session.fineTune.slider(FineTuneModel::VgaVSize).value, 30);
    QVERIFY(session.fineTune.slider(FineTuneModel::VgaHStart).shown);
    QVERIFY(!session.fineTune.slider(FineTuneModel::HStart).shown);

    PositionOperation step(session.device, session.fineTune, {PortSide::Input, 1, 0, -1, 1});
    QCOMPARE(DeviceOperation::run(step).outcome, Outcome::Done);
    QCOMPARE(session.fineTune.slider(FineTuneModel::HStart).value, 51);

    // A DVI input cannot move its picture: nothing but its type read is sent.
    PositionOperation dvi(session.device, session.fineTune, {PortSide::Input, 0, 0, 10, 0});
    const OperationResult refused = DeviceOperation::run(dvi);
    QCOMPARE(refused.outcome, Outcome::Invalid);
    QVERIFY2(refused.message.contains("only CVBS, YPbPr and VGA inputs"),
             qPrintable(refused.message));
}

void TestSignalOperations::enhancedDeviceHasNoPosition()
{
    Session session;
    QVERIFY2(session.start("--enhanced"), qPrintable(session.devsim.errorText()));
    PositionOperation position(session.device, session.fineTune, {PortSide::Input, 1, -1, -1, 0});
    const OperationResult result = DeviceOperation::run(position);
    QCOMPARE(result.outcome, Outcome::Refused);
    QVERIFY(result.message.contains("enhanced"));
}

QTEST_MAIN(TestSignalOperations)
#include "tst_signal_operations.moc"
