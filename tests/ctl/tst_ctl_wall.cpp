// qelvo-ctl's video wall and scene verbs against qelvo-devsim: the wall the device holds read in
// both layout forms, grid, stitch and cancel seen in the device's commands, a wall file saved and
// built again, scenes in the scene file and in a device that keeps them, refusals, a silent
// device and bad usage.
#include "ctl/ctl_process.h"
#include "ctl/devsim_requests.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

// Takes int so that values from 128 to 255 can be written plainly; char(value) keeps the low eight
// bits. Appending one char at a time keeps zero bytes too, which payloads such as {1, 0, 2, 2, 1,
// 1} need: built from a C string, that one would end after its first byte.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int value : values)
        result.append(char(value));
    return result;
}

// The groups of a wall document as {anchor, rows, columns, [screens]}.
QList<QList<int>> groupsOf(const QJsonObject &wall)
{
    QList<QList<int>> groups;
    for (const QJsonValue &value : wall.value("groups").toArray()) {
        const QJsonObject group = value.toObject();
        QList<int> entry{group.value("anchor").toInt(), group.value("rows").toInt(),
                         group.value("columns").toInt()};
        for (const QJsonValue &screen : group.value("screens").toArray())
            entry.append(screen.toInt());
        groups.append(entry);
    }
    return groups;
}

// What the device keeps of a wall: grid and, per screen, output, group and place, sync lock.
QJsonObject kept(const QJsonObject &wall)
{
    QJsonArray screens;
    for (const QJsonValue &value : wall.value("screens").toArray()) {
        // toObject() returns an object of its own, so the removals below leave the caller's
        // document untouched.
        QJsonObject screen = value.toObject();
        screen.remove("input");
        screen.remove("outputType");
        screens.append(screen);
    }
    return {{"rows", wall.value("rows")},
            {"columns", wall.value("columns")},
            {"available", wall.value("available")},
            {"screens", screens}};
}

// True only when the file opened and took all of the content. The QFile is local, so it is flushed
// and closed on return, before a ctl process is started to read the path.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

// Each test slot makes its own CtlProgram and PtySim, so the request log it inspects holds only
// the traffic of its own commands. Within one slot the simulator stays up across several ctl runs,
// which is how a later run sees the wall an earlier one left. Qt Test pairs a slot with the one of
// the same name plus _data and runs it once per row.
class TestCtlWall : public QObject
{
    Q_OBJECT

private slots:
    void wallReadsStoredLayout_data();
    void wallReadsStoredLayout();
    void gridStitchAndCancel();
    void wallBeyondOneUploadIsRefusedFirst();
    void savedWallIsBuiltAgain();
    void sceneFileRoundTrip();
    void deviceKeepsItsScenes();
    void refusals_data();
    void refusals();
    void silentDeviceTimesOut();
    void badUsage_data();
    void badUsage();
};

void TestCtlWall::wallReadsStoredLayout_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("available");
    // Has the form groupsOf() returns: anchor, rows, columns, then the screens. Each row expects a
    // single group over the whole wall, so available equals rows x columns and the list has three
    // more entries than that.
    QTest::addColumn<QList<int>>("group");

    QTest::newRow("compact entries")
        << words("--layout 2x3") << 2 << 3 << 6 << QList<int>{1, 2, 3, 1, 2, 3, 4, 5, 6};
    QTest::newRow("long entries") << words("--enhanced --layout 2x2") << 2 << 2 << 4
                                  << QList<int>{1, 2, 2, 1, 2, 3, 4};
    // 36 screens on a 36-port chassis come in two chunks of 18.
    QList<int> all{1, 6, 6};
    for (int screen = 1; screen <= 36; ++screen)
        all.append(screen);
    QTest::newRow("chunks") << words("--outputs 36 --inputs 8 --layout 6x6") << 6 << 6 << 36 << all;
}

void TestCtlWall::wallReadsStoredLayout()
{
    QFETCH(QStringList, simArgs);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, available);
    QFETCH(QList<int>, group);

    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    // Declared after ctl, so it is destroyed first: the simulator is gone before the CtlProgram it
    // was started with.
    PtySim sim;
    QVERIFY2(sim.start(ctl, simArgs), qPrintable(sim.process.errorText()));
    const CtlResult result = ctl.run({"--port", sim.port, "--json", "wall"});
    QVERIFY2(result.exitCode == 0, result.err.constData());
    const QJsonObject wall = result.json();
    QCOMPARE(wall.value("rows").toInt(), rows);
    QCOMPARE(wall.value("columns").toInt(), columns);
    QCOMPARE(wall.value("available").toInt(), available);
    // One group only: the outer braces make a list whose single element is the expected group.
    QCOMPARE(groupsOf(wall), QList<QList<int>>{group});
    const QJsonArray screens = wall.value("screens").toArray();
    QCOMPARE(screens.size(), available);
    // The last screen: its output, its place in the group, and the route of its output.
    const QJsonObject last = screens.last().toObject();
    // In these layouts screen n is fed by output n, and the last screen is the bottom-right one.
    // For 2x3 that is screen 6: output 6, row 2, column 3, with the group's anchor 1 and input 1.
    // A mistake in the order of entries or in the count from zero or one shows here first.
    QCOMPARE(last.value("output").toInt(), available);
    QCOMPARE(last.value("row").toInt(), rows);
    QCOMPARE(last.value("column").toInt(), columns);
    QCOMPARE(last.value("anchor").toInt(), 1);
    QCOMPARE(last.value("input").toInt(), 1);
    // Reading changes nothing on the device.
    QVERIFY(requestPayloads(sim.log, 0x90).isEmpty());
}

void TestCtlWall::gridStitchAndCancel()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(sim.start(ctl, {}), qPrintable(sim.process.errorText()));

    // No count is given, so all 2 x 4 places are in use. This wall also sets the numbering for the
    // steps below: screens run row by row, 1-4 on top and 5-8 beneath.
    const CtlResult grid = ctl.run({"--port", sim.port, "--json", "wall", "grid", "2", "4"});
    QVERIFY2(grid.exitCode == 0, grid.err.constData());
    QCOMPARE(grid.json().value("available").toInt(), 8);
    QVERIFY(grid.json().value("groups").toArray().isEmpty());

    // A 2 x 2 block dragged from screen 7 to screen 2: anchored at its top-left screen, 2.
    const CtlResult stitch = ctl.run({"--port", sim.port, "--json", "wall", "stitch", "7", "2"});
    QVERIFY2(stitch.exitCode == 0, stitch.err.constData());
    // The expected list stands in parentheses because the preprocessor splits macro arguments at
    // commas inside braces.
    QCOMPARE(groupsOf(stitch.json()), (QList<QList<int>>{{2, 2, 2, 2, 3, 6, 7}}));
    const QJsonArray screens = stitch.json().value("screens").toArray();
    // The array is in screen order and starts at 0, hence screen - 1. Screen 2 is the anchor, and
    // the other three must have taken over its input.
    for (int screen : {3, 6, 7})
        QCOMPARE(screens.at(screen - 1).toObject().value("input").toInt(), 2);
    // One request per member, in screen order. The first byte is the output counted from zero, so
    // 1, 2, 5 and 6 are screens 2, 3, 6 and 7. The third and fourth bytes are the group's rows and
    // columns, the last two the screen's place in it: screen 6 sits at row 2, column 1.
    QCOMPARE(requestPayloads(sim.log, 0x90),
             (QList<QByteArray>{bytes({1, 0, 2, 2, 1, 1}), bytes({2, 0, 2, 2, 1, 2}),
                                bytes({5, 0, 2, 2, 2, 1}), bytes({6, 0, 2, 2, 2, 2})}));
    // Only the members whose input differed from the anchor's were switched, in one request.
    QCOMPARE(requestPayloads(sim.log, 0x94), (QList<QByteArray>{bytes({1, 1, 2, 1, 5, 1, 6})}));

    // Screen 6 is a member but not the anchor: naming one screen of a group dissolves the whole
    // group.
    const CtlResult cancel = ctl.run({"--port", sim.port, "--json", "wall", "cancel", "6"});
    QVERIFY2(cancel.exitCode == 0, cancel.err.constData());
    QVERIFY(cancel.json().value("groups").toArray().isEmpty());
    // The log keeps growing through the test, so mid(4) skips the four joins checked above. A
    // leave has the same form as a join, with zeros for the size and the place.
    QCOMPARE(requestPayloads(sim.log, 0x90).mid(4),
             (QList<QByteArray>{bytes({1, 0, 0, 0, 0, 0}), bytes({2, 0, 0, 0, 0, 0}),
                                bytes({5, 0, 0, 0, 0, 0}), bytes({6, 0, 0, 0, 0, 0})}));
    // A separate run reads the wall back from the device, so this does not rest on what the cancel
    // command reported. The four columns show that cancelling removed the group but kept the grid.
    const CtlResult after = ctl.run({"--port", sim.port, "--json", "wall"});
    QCOMPARE(after.exitCode, 0);
    QVERIFY(after.json().value("groups").toArray().isEmpty());
    QCOMPARE(after.json().value("columns").toInt(), 4);
}

void TestCtlWall::wallBeyondOneUploadIsRefusedFirst()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    // 8-byte entries below chassis 36: one upload carries 31 screens. A group runs already.
    QVERIFY2(sim.start(ctl, words("--enhanced --chassis 32 --outputs 40 --layout 1x2")),
             qPrintable(sim.process.errorText()));
    // 5 x 8 has 40 places and the device has 40 outputs, so neither of those limits stands in the
    // way of the count 40. Only the upload size does, and the message must name the range it
    // leaves.
    const CtlResult refused = ctl.run({"--port", sim.port, "wall", "grid", "5", "8", "40"});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains("Invalid Available: 40 (1 - 31)"), refused.err.constData());
    // Refused before the running group was sent out of the wall.
    QVERIFY(requestPayloads(sim.log, 0x90).isEmpty());

    // The same grid without a count is accepted: the number in use then falls back to the 31 that
    // fit in one upload, although the grid has 40 places.
    const CtlResult most = ctl.run({"--port", sim.port, "--json", "wall", "grid", "5", "8"});
    QVERIFY2(most.exitCode == 0, most.err.constData());
    QCOMPARE(most.json().value("available").toInt(), 31);
}

void TestCtlWall::savedWallIsBuiltAgain()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(sim.start(ctl, words("--enhanced")), qPrintable(sim.process.errorText()));
    // Two groups, one on other outputs and another input, with margins, sync lock and an
    // excluded screen.
    const QString built = ctl.filePath("built.json");
    // On four columns, anchor 1 with 2 x 2 covers screens 1, 2, 5 and 6, and anchor 3 covers 3, 4,
    // 7 and 8. Screen 2, which carries the margins, is therefore the top-right of the first group,
    // and the excluded screen 8 lies in the second.
    QVERIFY(writeFile(built, R"({"rows": 2, "columns": 4, "available": 8,
        "screens": [{"screen": 1, "output": 12}, {"screen": 5, "output": 11},
                    {"screen": 2, "margins": {"left": 6, "right": 6, "top": 4, "bottom": 4}},
                    {"screen": 8, "excluded": true}],
        "groups": [{"anchor": 1, "rows": 2, "columns": 2, "input": 9, "syncLock": true},
                   {"anchor": 3, "rows": 2, "columns": 2}]})"));
    const CtlResult uploaded = ctl.run({"--port", sim.port, "--json", "wall", "upload", built});
    QVERIFY2(uploaded.exitCode == 0, uploaded.err.constData());
    const QJsonObject wall = uploaded.json();
    // Screen 8 is still listed: an excluded screen remains a member of its group.
    QCOMPARE(groupsOf(wall), (QList<QList<int>>{{1, 2, 2, 1, 2, 5, 6}, {3, 2, 2, 3, 4, 7, 8}}));
    const QJsonArray screens = wall.value("screens").toArray();
    QCOMPARE(screens.at(0).toObject().value("output").toInt(), 12);
    // Index 4 is screen 5. The input was given for the group, so it must reach a member other than
    // the anchor, and one on the reassigned output 11.
    QCOMPARE(screens.at(4).toObject().value("input").toInt(), 9);
    // Sync lock was also given once for the group and is read back per screen, here from screen 2.
    QCOMPARE(screens.at(1).toObject().value("syncLock").toBool(), true);
    QCOMPARE(screens.at(7).toObject().value("excluded").toBool(), true);
    // The group's margins, with its outer edges at 0: the top-right screen keeps left and bottom.
    QCOMPARE(screens.at(1).toObject().value("margins").toObject(),
             (QJsonObject{{"left", 6}, {"right", 0}, {"top", 0}, {"bottom", 4}}));

    const QString saved = ctl.filePath("saved.json");
    QCOMPARE(ctl.run({"--port", sim.port, "wall", "save", saved}).exitCode, 0);
    // Replaces the wall between saving and uploading. Without this step the comparison below would
    // also pass if the upload did nothing, since the first wall would still be in the device.
    QCOMPARE(ctl.run({"--port", sim.port, "wall", "grid", "1", "3"}).exitCode, 0);
    const CtlResult again = ctl.run({"--port", sim.port, "--json", "wall", "upload", saved});
    QVERIFY2(again.exitCode == 0, again.err.constData());
    QCOMPARE(kept(again.json()), kept(wall));
    // The leave commands of the 1 x 3 grid's turn went to the outputs of the first wall.
    QVERIFY(requestPayloads(sim.log, 0x90).contains(bytes({11, 0, 0, 0, 0, 0})));
}

void TestCtlWall::sceneFileRoundTrip()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(sim.start(ctl, words("--layout 2x3")), qPrintable(sim.process.errorText()));
    const CtlResult saved =
        ctl.run({"--port", sim.port, "--json", "scene", "save", "3", "Morning show"});
    QVERIFY2(saved.exitCode == 0, saved.err.constData());
    QCOMPARE(saved.json().value("store").toString(), QStringLiteral("file"));
    // A first run: the name reported is the one saved.
    QCOMPARE(saved.json().value("name").toString(), QStringLiteral("Morning show"));
    const QString sceneFile = saved.json().value("file").toString();
    // Slot 3 written into a new file: the headers, two empty areas and its six records.
    QCOMPARE(QFileInfo(sceneFile).size(), 600 + 2 * 81920 + 6 * 320);
    QFile config(ctl.dataConfigPath());
    // Opened without the Text flag, so the carriage return stays in the data and the line ending
    // can be checked exactly.
    QVERIFY(config.open(QIODevice::ReadOnly));
    QVERIFY(config.readAll().contains("Scene3=Morning show\r\n"));

    const CtlResult list = ctl.run({"--port", sim.port, "--json", "scene", "list"});
    QCOMPARE(list.exitCode, 0);
    const QJsonArray slotList = list.json().value("slots").toArray();
    QCOMPARE(slotList.size(), 10);
    // The whole object is compared, so a missing, changed or additional key fails. Slot 3 is at
    // index 2; the sizes are those of the 2x3 layout the simulator was started with.
    QCOMPARE(slotList.at(2).toObject(), (QJsonObject{{"slot", 3},
                                                     {"name", "Morning show"},
                                                     {"saved", true},
                                                     {"rows", 2},
                                                     {"columns", 3},
                                                     {"available", 6}}));
    QCOMPARE(slotList.at(0).toObject().value("saved").toBool(), false);

    // Must be read before the grid command below, which replaces the wall that this document
    // describes.
    const CtlResult before = ctl.run({"--port", sim.port, "--json", "wall"});
    QCOMPARE(ctl.run({"--port", sim.port, "wall", "grid", "3", "5"}).exitCode, 0);
    const CtlResult loaded = ctl.run({"--port", sim.port, "--json", "scene", "load", "3"});
    QVERIFY2(loaded.exitCode == 0, loaded.err.constData());
    QCOMPARE(loaded.json().value("name").toString(), QStringLiteral("Morning show"));
    QCOMPARE(kept(loaded.json()), kept(before.json()));
    // Reads the wall once more in a new run: the reply to the load could agree with the saved
    // scene without the device having taken it.
    QCOMPARE(kept(ctl.run({"--port", sim.port, "--json", "wall"}).json()), kept(before.json()));

    // Slot 4 was never saved. With --json the failure arrives as an error field in the document,
    // next to exit code 1.
    const CtlResult empty = ctl.run({"--port", sim.port, "--json", "scene", "load", "4"});
    QCOMPARE(empty.exitCode, 1);
    QCOMPARE(empty.json().value("error").toString(), QStringLiteral("No data saved before!"));
}

void TestCtlWall::deviceKeepsItsScenes()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    // With a scene count the device offers its own store, and that count, not the ten slots of the
    // scene file, sets the length of the list.
    QVERIFY2(sim.start(ctl, words("--scene-count 4 --layout 2x2")),
             qPrintable(sim.process.errorText()));
    const CtlResult list = ctl.run({"--port", sim.port, "--json", "scene", "list"});
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(list.json().value("store").toString(), QStringLiteral("device"));
    QCOMPARE(list.json().value("slots").toArray().size(), 4);

    const CtlResult saved =
        ctl.run({"--port", sim.port, "--json", "scene", "save", "2", "Evening"});
    QVERIFY2(saved.exitCode == 0, saved.err.constData());
    // 0x97 stores the running wall in a slot counted from zero, so slot 2 is sent as 1. The load
    // request 0x98 below counts in the same way.
    QCOMPARE(requestPayloads(sim.log, 0x97), QList<QByteArray>{bytes({1})});
    // Puts a different wall on the device, so that the 2 x 2 group found after the load can only
    // have come from the stored scene.
    QCOMPARE(ctl.run({"--port", sim.port, "wall", "grid", "1", "2"}).exitCode, 0);
    const CtlResult loaded = ctl.run({"--port", sim.port, "--json", "scene", "load", "2"});
    QVERIFY2(loaded.exitCode == 0, loaded.err.constData());
    QCOMPARE(requestPayloads(sim.log, 0x98), QList<QByteArray>{bytes({1})});
    QCOMPARE(groupsOf(loaded.json()), (QList<QList<int>>{{1, 2, 2, 1, 2, 3, 4}}));
    // The device's own store: the scene file is never made.
    QVERIFY(!QFile::exists(ctl.filePath("program/Config_TVWall.ini")));

    // Slot 3 is within the device's four but nothing was saved in it. The request is sent and the
    // device turns it down, which gives exit code 1; a slot outside the range ends with 2, as in
    // refusals_data().
    const CtlResult empty = ctl.run({"--port", sim.port, "scene", "load", "3"});
    QCOMPARE(empty.exitCode, 1);
    QVERIFY2(empty.err.contains("refused request 0x98"), empty.err.constData());
}

void TestCtlWall::refusals_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<QStringList>("verb");
    // In these rows 2 marks an argument that does not fit the wall or the device, such as screen 5
    // on a wall of four, while 1 marks a command that could not be carried out, such as reading a
    // wall where none is stored.
    QTest::addColumn<int>("exitCode");
    // An empty message is found in any output, so rows that leave it empty check the exit code
    // alone.
    QTest::addColumn<QString>("message");
    // Then screens 1 and 2 are stitched, with this outcome (-1: not tried).
    QTest::addColumn<int>("stitchExit");
    QTest::addColumn<QString>("stitchMessage");

    QTest::newRow("no wall stored")
        << QStringList{} << words("wall") << 1 << "No data saved before!" << -1 << "";
    QTest::newRow("stitch without a wall")
        << QStringList{} << words("wall stitch 1 2") << 1 << "No data saved before!" << -1 << "";
    // The grid itself is accepted on these outputs; it is the stitch afterwards that must fail.
    QTest::newRow("HDMI-Direct outputs") << words("--output-types 8") << words("wall grid 2 2") << 0
                                         << "" << 1 << "cannot be stitched";
    // An input without a scaler stitches only on a 1080p60 feed, and the user is reminded.
    QTest::newRow("input without scaler")
        << words("--input-types 0") << words("wall grid 1 4") << 0 << "" << 0
        << "The output resolution of input-board must be 1920x1080p60 !";
    QTest::newRow("screen beyond the wall") << words("--layout 2x2") << words("wall stitch 1 5")
                                            << 2 << "not on the wall (1-4)" << -1 << "";
    QTest::newRow("screen in no group") << words("--layout 2x2 --outputs 3")
                                        << words("wall cancel 3") << 2 << "in no group" << -1 << "";
    // Five screens fit in the 2 x 3 grid, so the count is refused only because the device has four
    // outputs.
    QTest::newRow("available beyond outputs")
        << words("--outputs 4 --inputs 4") << words("wall grid 2 3 5") << 2 << "at most 4" << -1
        << "";
    QTest::newRow("slot beyond the device")
        << words("--scene-count 4") << words("scene save 5") << 2 << "(1-4)" << -1 << "";
}

void TestCtlWall::refusals()
{
    QFETCH(QStringList, simArgs);
    QFETCH(QStringList, verb);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(int, stitchExit);
    QFETCH(QString, stitchMessage);

    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(sim.start(ctl, simArgs), qPrintable(sim.process.errorText()));
    CtlResult result = ctl.run(QStringList{"--port", sim.port} + verb);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.contains(message.toUtf8()), result.err.constData());
    // For these rows the verb under test was the whole case.
    if (stitchExit < 0)
        return;
    result = ctl.run({"--port", sim.port, "wall", "stitch", "1", "2"});
    QCOMPARE(result.exitCode, stitchExit);
    QVERIFY2(result.err.contains(stitchMessage.toUtf8()), result.err.constData());
    // A refused stitch sends no join command.
    QCOMPARE(requestPayloads(sim.log, 0x90).size(), stitchExit == 0 ? 2 : 0);
}

void TestCtlWall::silentDeviceTimesOut()
{
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    PtySim sim;
    QVERIFY2(sim.start(ctl, words("--drop-every 1")), qPrintable(sim.process.errorText()));
    // The simulator drops every exchange, so the program has to give up by itself. The limit of
    // 8000 bounds the run, and finished is checked first so that a run cut off by that limit is
    // not taken for a reported timeout.
    const CtlResult result = ctl.run({"--port", sim.port, "--json", "wall"}, 8000);
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.json().value("error").toString(), QStringLiteral("device response timeout"));
}

void TestCtlWall::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Rows write QByteArray() in full because Qt Test stores a plain string literal as QString,
    // which would not match the type of this column.
    QTest::addColumn<QByteArray>("file"); // written to wall.json when not empty
    QTest::addColumn<QString>("message");

    QTest::newRow("screen not a number")
        << words("wall stitch x 2") << QByteArray() << "not a screen number";
    QTest::newRow("screen zero") << words("wall cancel 0") << QByteArray() << "not a screen number";
    QTest::newRow("too many rows") << words("wall grid 17 1") << QByteArray() << "1 to 16";
    QTest::newRow("stitch one screen")
        << words("wall stitch 3") << QByteArray() << "needs more arguments";
    QTest::newRow("slot not a number")
        << words("scene load first") << QByteArray() << "not a slot number";
    QTest::newRow("no wall file") << words("wall upload /no/such/wall.json") << QByteArray()
                                  << "cannot read";
    QTest::newRow("not JSON") << QStringList() << QByteArray("{rows: 2") << "not JSON";
    QTest::newRow("grid") << QStringList() << QByteArray(R"({"rows": 0, "columns": 2})")
                          << "rows and columns";
    // 2 x 2 gives four places, so 5 is the first value out of range.
    QTest::newRow("available") << QStringList()
                               << QByteArray(R"({"rows": 2, "columns": 2, "available": 5})")
                               << "available must be 1 to rows x columns (4)";
    // Anchor 2 is in column 2, so a group two columns wide would need column 3 of a wall that has
    // two.
    QTest::newRow("group beyond the wall")
        << QStringList() << QByteArray(R"({"rows": 2, "columns": 2, "available": 4,
                          "groups": [{"anchor": 2, "rows": 2, "columns": 2}]})")
        << "groups[0] reaches beyond the 2 x 2 wall";
    // This group fits the grid, unlike the one above, but only screens 1 to 3 are in use and it
    // needs the fourth.
    QTest::newRow("group on unused screens")
        << QStringList() << QByteArray(R"({"rows": 2, "columns": 2, "available": 3,
                          "groups": [{"anchor": 1, "rows": 2, "columns": 2}]})")
        << "covers screen 4, which is not in use";
    // The first group covers screens 1-3 and the second 3-4, so they meet at screen 3. Messages
    // count groups by their array index from 0, but screens from 1.
    QTest::newRow("overlapping groups")
        << QStringList() << QByteArray(R"({"rows": 1, "columns": 4, "available": 4,
                          "groups": [{"anchor": 1, "rows": 1, "columns": 3},
                                     {"anchor": 3, "rows": 1, "columns": 2}]})")
        << "groups[1] overlaps groups[0] at screen 3";
    QTest::newRow("excluded outside a group")
        << QStringList() << QByteArray(R"({"rows": 1, "columns": 2, "available": 2,
                          "screens": [{"screen": 2, "excluded": true}]})")
        << "screen 2 is excluded but in no group";
    // The index in screens[0] is the position in the array, not the screen number, which is 1
    // here.
    QTest::newRow("margin") << QStringList()
                            << QByteArray(R"({"rows": 1, "columns": 2, "available": 2,
                          "screens": [{"screen": 1, "margins": {"top": 300}}]})")
                            << "screens[0].margins.top must be 0 to 255 pixels";
}

void TestCtlWall::badUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    CtlProgram ctl;
    QVERIFY(ctl.isValid());
    // Rows with file content leave arguments empty; the upload command is filled in here because
    // the path is known only once ctl exists.
    if (!file.isEmpty()) {
        QVERIFY(writeFile(ctl.filePath("wall.json"), file));
        arguments = {"wall", "upload", ctl.filePath("wall.json")};
    }
    // Refused before any device is looked for: there is none.
    const CtlResult result =
        ctl.run(QStringList{"--port", ctl.filePath("no-such-tty")} + arguments, 10000);
    // An empty string means the refusal was as expected; otherwise the text says what was wrong
    // and becomes the failure message.
    const QString fault = usageRefusalFault(result, message);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCtlWall)
#include "tst_ctl_wall.moc"
