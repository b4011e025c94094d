// The presets file: changes survive a new reading, another program's presets are kept, names are
// exact and checked, and a damaged file is set aside rather than overwritten.
#include "device/wall_ports.h"
#include "routing/preset_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs PresetStore on a presets file in a fresh temporary folder, then checks planRecall() on a
// preset built in memory. save() and rename() return an empty string on success and a message on
// refusal, so a comparison with QString() expects success. Routes are pairs of output and input
// counted from 0, while the messages count ports from 1.
Preset preset(const QString &name, RoutePairs routes = {{0, 1}, {2, 0}})
{
    return Preset{name, 4, 4, routes};
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class TestPresetStore : public QObject
{
    Q_OBJECT
private slots:
    // Ends with two presets: "Morning", replaced by the route {3, 3}, and "Evening", renamed from
    // "morning" with its route {1, 1}.
    void changesAreKeptAndReadBack()
    {
        QTemporaryDir folder;
        const QString path = PresetStore::pathIn(folder.path());
        PresetStore store(path);
        QString message;
        // There is no file yet, and that counts as a successful load of an empty list.
        QVERIFY(store.load(&message));
        QCOMPARE(store.save(preset("Morning")), QString());
        QCOMPARE(store.save(preset("morning", {{1, 1}})), QString()); // exact names: a second one
        // With false as second argument an existing name is refused; with true, below, the preset
        // is replaced.
        QCOMPARE(store.save(preset("Morning"), false),
                 QStringLiteral("A preset named \"Morning\" exists already."));
        QCOMPARE(store.save(preset("Morning", {{3, 3}}), true), QString());
        QCOMPARE(store.rename("morning", "Evening"), QString());
        QCOMPARE(store.rename("Evening", "Morning"),
                 QStringLiteral("A preset named \"Morning\" exists already."));
        QCOMPARE(store.remove("Nothing"), QStringLiteral("There is no preset named \"Nothing\"."));

        // A second store on the same path sees only what reached the disk, not what the first
        // holds in memory.
        PresetStore again(path);
        QVERIFY(again.load(&message));
        QCOMPARE(again.presets().size(), 2);
        QCOMPARE(again.find("Morning")->routes, (RoutePairs{{3, 3}}));
        QCOMPARE(again.find("Evening")->routes, (RoutePairs{{1, 1}}));
        QVERIFY(!again.find("evening"));
    }

    void anotherProgramsPresetsAreKept()
    {
        QTemporaryDir folder;
        const QString path = PresetStore::pathIn(folder.path());
        PresetStore desk(path);
        PresetStore other(path);
        QString message;
        // Both stores load before anything is saved, so neither list in memory knows of the
        // other's preset. A save from memory alone would lose the first one.
        QVERIFY(desk.load(&message) && other.load(&message));
        QCOMPARE(other.save(preset("From the command line")), QString());
        QCOMPARE(desk.save(preset("From the desk")), QString()); // reads the file first
        QCOMPARE(desk.presets().size(), 2);
    }

    void badNamesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral("   ");
        QTest::newRow("control") << QStringLiteral("Show\n1");
        // One character over the limit.
        QTest::newRow("long") << QString(PresetStore::MaxNameLength + 1, u'x');
    }
    void badNamesAreRefused()
    {
        QFETCH(QString, name);
        QTemporaryDir folder;
        PresetStore store(PresetStore::pathIn(folder.path()));
        QVERIFY(!store.save(preset(name), false).isEmpty());
        // The refusal comes before any writing, so not even an empty file is left.
        QVERIFY(!QFile::exists(PresetStore::pathIn(folder.path())));
    }

    void damagedFileIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Cut off inside the list. The rows below are valid JSON that breaks a rule of the file
        // instead.
        QTest::newRow("not JSON") << QByteArray("{\"version\":1,\"presets\":[");
        QTest::newRow("other version") << QByteArray("{\"version\":2,\"presets\":[]}");
        // Output 5 does not exist on a matrix of 4 outputs.
        QTest::newRow("port beyond size")
            << QByteArray("{\"version\":1,\"presets\":[{\"name\":\"A\",\"outputs\":4,\"inputs\":4,"
                          "\"routes\":[{\"output\":5,\"input\":1}]}]}");
        // An output shows one input at a time, so two routes for output 1 contradict each other.
        QTest::newRow("output twice")
            << QByteArray("{\"version\":1,\"presets\":[{\"name\":\"A\",\"outputs\":4,\"inputs\":4,"
                          "\"routes\":[{\"output\":1,\"input\":1},{\"output\":1,\"input\":2}]}]}");
        // Names identify presets, so a second "A" could not be found or renamed by name.
        QTest::newRow("name twice") << QByteArray(
            "{\"version\":1,\"presets\":[{\"name\":\"A\",\"outputs\":4,\"inputs\":4,"
            "\"routes\":[]},{\"name\":\"A\",\"outputs\":4,\"inputs\":4,\"routes\":[]}]}");
    }
    void damagedFileIsSetAside()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir folder;
        const QString path = PresetStore::pathIn(folder.path());
        writeFile(path, content);
        PresetStore store(path);
        QString message;
        // One bad preset fails the whole load, and the list stays empty rather than half filled.
        QVERIFY(!store.load(&message));
        QVERIFY(message.contains(QStringLiteral("could not be read and was kept as")));
        QVERIFY(store.presets().isEmpty());
        const QStringList aside =
            QDir(folder.path()).entryList({QStringLiteral("presets.json.damaged-*")});
        QCOMPARE(aside.size(), 1);
        QFile kept(QDir(folder.path()).filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
        // The damaged file has been moved out of the way, so the store can be used again at once.
        QCOMPARE(store.save(preset("New"), false), QString());
    }

    void recallLeavesOutWhatDoesNotFit()
    {
        struct Wall final : WallPorts
        {
            // Index 1, which the messages call output 2.
            bool isOutputInWall(int output) const override { return output == 1; }
        } wall;
        // On 16 x 16, {0, 0} fits, {1, 5} fits but feeds the wall, {2, 20} has its input out of
        // range and {20, 2} its output. The last two show that both sides of a route are checked.
        const Preset saved{QStringLiteral("Big"), 32, 32, {{0, 0}, {1, 5}, {2, 20}, {20, 2}}};
        const RecallPlan plan = planRecall(saved, 16, 16, &wall, false);
        QCOMPARE(plan.routes, (RoutePairs{{0, 0}}));
        QCOMPARE(plan.outsideMatrix, (RoutePairs{{2, 20}, {20, 2}}));
        QCOMPARE(plan.inWall, (RoutePairs{{1, 5}}));
        // Indexes 2 and 20 appear as outputs 3 and 21.
        QCOMPARE(describeLeftOut(plan, 16, 16),
                 QStringLiteral("Left out: the routes of output 3, 21 do not fit this 16 x 16 "
                                "matrix; output 2 feeds a stitched screen of the video wall."));
        // With true as last argument the wall's route moves from inWall into the routes to switch;
        // routes outside the matrix are not part of that choice.
        const RecallPlan groups = planRecall(saved, 16, 16, &wall, true);
        QCOMPARE(groups.routes, (RoutePairs{{0, 0}, {1, 5}}));
        QVERIFY(groups.inWall.isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestPresetStore)
#include "tst_preset_store.moc"
