// Port names across matrix sizes: the names of each size kept in a file of their own, config.ini's
// names at start-up, damaged files set aside, and config.ini keeping its own keys only.
#include "base/settings.h"
#include "base/text_tables.h"
#include "common/recording_notifier.h"
#include "routing/port_name_store.h"
#include "routing/port_names_per_size.h"
#include "routing/routing_model.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs PortNameStore over real files in a temporary folder. A test writes config.ini, a size file
// or both, loads Settings from that folder, builds the model through the store and then moves to
// another matrix size. It compares the names in the model and, in some tests, the bytes left on
// disk. Loading comes before buildModel(), because the first names are taken from the loaded
// settings.
struct Fixture
{
    QTemporaryDir root;
    AppPaths paths;
    Fixture()
    {
        paths.programFolder = root.filePath("program");
        paths.dataFolder = root.filePath("data");
        QDir().mkpath(paths.programFolder);
        QDir().mkpath(paths.dataFolder);
    }
    QString data(const QString &name) const { return QDir(paths.dataFolder).filePath(name); }
    QStringList dataFiles() const
    {
        return QDir(paths.dataFolder).entryList(QDir::Files, QDir::Name);
    }
};

// Replaces the whole content. When the file cannot be opened, QVERIFY records the failure and
// leaves this helper.
void write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A file that cannot be opened reads as empty, so a check that some text is absent says something
// only when the file is known to exist.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names are appended as given, so each entry must bring its own \r\n.
QByteArray config(int outputs, int inputs, const QByteArray &names)
{
    return "[USER-DATA]\r\ng_iMatrix_M=" + QByteArray::number(outputs) +
           "\r\ng_iMatrix_N=" + QByteArray::number(inputs) +
           "\r\nCryptInfo_User=" + QByteArray(40, 'A') +
           "\r\nCryptInfo_Admin=" + QByteArray(40, 'B') + "\r\n" + names;
}

// The number counts from 1 while model indexes count from 0: output(1) is the default label of
// port 0.
QString output(int number)
{
    return uiText("String_Output") + QString::number(number);
}

QString input(int number)
{
    return uiText("String_Input") + QString::number(number);
}

} // namespace

// Each test makes its own Fixture, so no test sees files written by another.
class TestPortNameStore : public QObject
{
    Q_OBJECT

private slots:
    // Goes 16 x 16, 8 x 4, 16 x 16, 8 x 4 and gives one new name at each size on the first visit,
    // so that both sizes have something to lose.
    void namesSurviveAnotherSizeAndBack()
    {
        Fixture f;
        write(f.data("config.ini"),
              config(16, 16, "Output1=Projector\r\nInput16=Camera\r\nScene2=Morning\r\n"));
        RecordingNotifier recorder;
        Settings stored(f.paths);
        QVERIFY(stored.loadAtStartup());
        RoutingModel model;
        PortNameStore names(model, stored);
        names.buildModel(16, 16);
        QCOMPARE(model.port(0).name, QStringLiteral("Projector"));
        // This name is only in the model, not in config.ini. It can come back later only if the
        // rebuild stores the model's names before replacing them.
        model.setName(model.inputIndex(2), "Lectern");

        // Another device: every port starts from its default label, nothing is lost.
        names.rebuildForMatrixSize(8, 4);
        // 8 outputs and 4 inputs make 12 ports, with the inputs after the outputs.
        QCOMPARE(model.portCount(), 12);
        QCOMPARE(model.port(0).name, output(1));
        QCOMPARE(model.port(model.inputIndex(3)).name, input(4));
        QVERIFY(f.dataFiles().contains(PortNamesPerSize::fileName(16, 16)));
        model.setName(1, "Left screen");

        // Back on the first device, and again on the second: each size has its own names.
        names.rebuildForMatrixSize(16, 16);
        QCOMPARE(model.port(0).name, QStringLiteral("Projector"));
        QCOMPARE(model.port(model.inputIndex(2)).name, QStringLiteral("Lectern"));
        QCOMPARE(model.port(model.inputIndex(15)).name, QStringLiteral("Camera"));
        // Port 1 was "Left screen" at 8 x 4; the default label here shows that names do not leak
        // between sizes by position.
        QCOMPARE(model.port(1).name, output(2));
        names.rebuildForMatrixSize(8, 4);
        QCOMPARE(model.port(1).name, QStringLiteral("Left screen"));
        QCOMPARE(model.port(0).name, output(1));
        QVERIFY(recorder.messages().isEmpty());

        // config.ini keeps exactly its keys, for the size it now holds; scene names are not per
        // size and stay in config.ini.
        QVERIFY(stored.save());
        const QString saved = QString::fromUtf8(read(f.data("config.ini")));
        QVERIFY(saved.contains("\r\ng_iMatrix_M=8\r\ng_iMatrix_N=4\r\n"));
        // Neighbouring keys are matched together, which checks their order as well as their
        // values.
        QVERIFY(saved.contains("\r\nOutput2=Left screen\r\nOutput3="));
        // A port without a name of its own is written with its default label, and Scene1 directly
        // after Input4 shows that the inputs end there.
        QVERIFY(saved.contains("\r\nInput4=" + input(4) + "\r\nScene1="));
        // Output9 and Input5 are the first keys past 8 x 4, so either would be left over from the
        // larger size.
        QVERIFY(!saved.contains("Output9=") && !saved.contains("Input5="));
        QVERIFY(saved.contains("\r\nScene2=Morning\r\n"));
        QCOMPARE(bufferText(stored.sceneNames[1]), QStringLiteral("Morning"));
        // The file was seen to exist after the first rebuild, so the missing text is not just a
        // missing file.
        QVERIFY(!read(f.data(PortNamesPerSize::fileName(16, 16))).contains("Scene"));
    }

    void startUpNamesComeFromConfigElseFromTheSizeFile_data()
    {
        QTest::addColumn<QByteArray>("configFile"); // empty: none
        QTest::addColumn<int>("sizeFileOutputs");   // the size file is sizeFileOutputs x 4
        QTest::addColumn<int>("deviceOutputs");     // the device is deviceOutputs x 4
        QTest::addColumn<QString>("firstOutput");
        QTest::addColumn<QString>("secondInput");
        // The size file names input 2 "Camera", yet the default label is expected: config.ini wins
        // as a whole, and its gaps are not filled from the size file.
        QTest::newRow("config.ini wins for its size")
            << config(8, 4, "Output1=From config\r\n") << 8 << 8 << "From config" << input(2);
        // The model starts at 16 x 4 with config.ini's name and moves to 8 x 4, where only the
        // size file counts.
        QTest::newRow("config.ini of another size")
            << config(16, 4, "Output1=Of 16 x 4\r\n") << 8 << 8 << "Kept"
            << "Camera";
        QTest::newRow("no config.ini") << QByteArray() << 16 << 16 << "Kept"
                                       << "Camera";
    }
    void startUpNamesComeFromConfigElseFromTheSizeFile()
    {
        QFETCH(QByteArray, configFile);
        QFETCH(int, sizeFileOutputs);
        QFETCH(int, deviceOutputs);
        QFETCH(QString, firstOutput);
        QFETCH(QString, secondInput);
        Fixture f;
        if (!configFile.isEmpty())
            write(f.data("config.ini"), configFile);
        write(f.data(PortNamesPerSize::fileName(sizeFileOutputs, 4)),
              "[PORT-NAMES]\r\nOutput1=Kept\r\nInput2=Camera\r\n");
        RecordingNotifier recorder; // no digests at all without the account defaults
        Settings stored(f.paths);
        // The result is not checked, because one row has no config.ini to load.
        stored.loadAtStartup();
        if (configFile.isEmpty()) {
            stored.g_iMatrix_N = 4; // as a device of that size would have left it
            stored.rebuildPortNameKeys();
        }
        RoutingModel model;
        PortNameStore names(model, stored);
        names.buildModel(stored.g_iMatrix_M, stored.g_iMatrix_N);
        // In the first row the loaded size is already the device's, so the names come from
        // buildModel() alone; in the second, 16 differs from 8 and the rebuild runs.
        if (stored.g_iMatrix_M != deviceOutputs)
            names.rebuildForMatrixSize(deviceOutputs, 4);
        QCOMPARE(model.port(0).name, firstOutput);
        QCOMPARE(model.port(model.inputIndex(1)).name, secondInput);
    }

    void damagedSizeFilesAreSetAsideNotOverwritten_data()
    {
        QTest::addColumn<bool>("ofTheNewSize");
        QTest::newRow("the file of the new size") << true;
        QTest::newRow("the file of the old size") << false;
    }
    // The store meets the damaged file at different moments: the 8 x 4 file when it reads the new
    // size's names, the 16 x 16 file when it keeps the old size's names. Both must end in one
    // message and one file set aside.
    void damagedSizeFilesAreSetAsideNotOverwritten()
    {
        QFETCH(bool, ofTheNewSize);
        Fixture f;
        write(f.data("config.ini"), config(16, 16, "Output1=Projector\r\n"));
        const QString damagedName =
            PortNamesPerSize::fileName(ofTheNewSize ? 8 : 16, ofTheNewSize ? 4 : 16);
        // Not UTF-8: the reader stops partway.
        const QByteArray damaged("[PORT-NAMES]\r\nOutput1=\xFF\xFE\xFD\r\n");
        write(f.data(damagedName), damaged);
        RecordingNotifier recorder;
        Settings stored(f.paths);
        QVERIFY(stored.loadAtStartup());
        RoutingModel model;
        PortNameStore names(model, stored);
        names.buildModel(16, 16);
        names.rebuildForMatrixSize(8, 4);
        QCOMPARE(model.port(0).name, output(1));

        QCOMPARE(recorder.count(), 1);
        QVERIFY(recorder.lastText().startsWith(uiText("Info_ConfigFile_ReadFail")));
        QVERIFY(recorder.lastText().contains(QDir::toNativeSeparators(f.data(damagedName))));
        QStringList aside;
        for (const QString &name : f.dataFiles()) {
            if (name.startsWith(damagedName + ".damaged-"))
                aside.append(name);
        }
        // Exactly one copy, with the damaged bytes unchanged, so that a user can still recover
        // names from it.
        QCOMPARE(aside.size(), 1);
        QCOMPARE(read(f.data(aside.first())), damaged);
        // For the old size, setting the file aside must not stop the save: a new file under the
        // usual name holds the current names.
        if (!ofTheNewSize)
            QVERIFY(read(f.data(damagedName)).contains("\r\nOutput1=Projector\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestPortNameStore)
#include "tst_port_name_store.moc"
