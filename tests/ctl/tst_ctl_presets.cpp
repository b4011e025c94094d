// qelvo-ctl's presets and port-name tables against qelvo-devsim: a preset saved, the routes
// scrambled at the front panel, recalled and checked; names exported, changed and imported back,
// and a table with a bad row refused with nothing saved.
#include "ctl_process.h"
#include "devsim_requests.h"

#include <QFile>
#include <QJsonArray>
#include <QTest>

class TestCtlPresets : public QObject
{
    Q_OBJECT
private slots:
    void saveScrambleRecall()
    {
        CtlProgram ctl;
        QVERIFY(ctl.isValid());
        PtySim sim;
        QVERIFY2(sim.start(ctl, words("--outputs 8 --inputs 8 --console")),
                 qPrintable(sim.process.errorText()));
        QProcess &panel = sim.process.process();
        // A console route names the input first: input 3 goes to outputs 1 and 2, input 7 to
        // output 8. The five other outputs keep the simulator's own routes.
        panel.write("route 3 1\nroute 3 2\nroute 7 8\n");
        QVERIFY(panel.waitForBytesWritten(5000));
        // This reading is the reference for the recall, so the test need not know the routes that
        // it did not set.
        const CtlResult before = ctl.run({"--port", sim.port, "--json", "status"});
        QCOMPARE(before.exitCode, 0);

        const CtlResult saved = ctl.run({"--port", sim.port, "--json", "preset", "save", "Show"});
        QVERIFY2(saved.exitCode == 0, saved.err.constData());
        QCOMPARE(saved.json().value("routes").toArray().size(), 8);
        const CtlResult twice = ctl.run({"--port", sim.port, "preset", "save", "Show"});
        QCOMPARE(twice.exitCode, 1);
        QVERIFY(twice.err.contains("exists already"));

        // Input 5 on all eight outputs differs from the saved routes at least on outputs 1, 2 and
        // 8, so a recall that did nothing would be noticed.
        for (int output = 1; output <= 8; ++output)
            panel.write(QStringLiteral("route 5 %1\n").arg(output).toLatin1());
        QVERIFY(panel.waitForBytesWritten(5000));
        const CtlResult recalled =
            ctl.run({"--port", sim.port, "--json", "preset", "recall", "Show"});
        QVERIFY2(recalled.exitCode == 0, recalled.err.constData());
        QCOMPARE(recalled.json().value("routes").toArray().size(), 8);
        // A new status run reads the routes again instead of relying on what the recall itself
        // reported.
        const CtlResult after = ctl.run({"--port", sim.port, "--json", "status"});
        QCOMPARE(routesOf(after.json()), routesOf(before.json()));

        // Rename, list and delete run without --port: they work on the program's stored presets
        // and need no device.
        QCOMPARE(ctl.run({"preset", "rename", "Show", "Late show"}).exitCode, 0);
        const CtlResult listed = ctl.run({"--json", "preset", "list"});
        QCOMPARE(listed.json().value("presets").toArray().at(0).toObject().value("name").toString(),
                 QStringLiteral("Late show"));
        QCOMPARE(ctl.run({"preset", "delete", "Late show"}).exitCode, 0);
        QCOMPARE(ctl.run({"preset", "recall", "Late show"}).exitCode, 1);
        // A tab in the name is bad usage, exit 2, unlike the missing preset above, which gives 1.
        QCOMPARE(ctl.run({"preset", "save", "Bad\tname"}).exitCode, 2);
    }

    void namesTableRoundTrip()
    {
        CtlProgram ctl;
        QVERIFY(ctl.isValid());
        PtySim sim;
        QVERIFY2(sim.start(ctl, words("--outputs 4 --inputs 4")),
                 qPrintable(sim.process.errorText()));
        // The comma and the Chinese characters make the table prove its quoting and its encoding.
        QCOMPARE(ctl.run({"--port", sim.port, "name", "output", "2", "投影机, 左"}).exitCode, 0);
        const QString table = ctl.filePath("names.csv");
        const CtlResult exported = ctl.run({"--port", sim.port, "names", "export", table});
        QVERIFY2(exported.exitCode == 0, exported.err.constData());
        // Back to the default name, so that the name read after the import must come from the
        // table.
        QCOMPARE(ctl.run({"--port", sim.port, "name", "output", "2", "--default"}).exitCode, 0);

        const CtlResult imported =
            ctl.run({"--port", sim.port, "--json", "names", "import", table});
        QVERIFY2(imported.exitCode == 0, imported.err.constData());
        const CtlResult names = ctl.run({"--port", sim.port, "--json", "names"});
        QCOMPARE(names.json().value("outputs").toArray().at(1).toObject().value("name").toString(),
                 QStringLiteral("投影机, 左"));

        QFile bad(table);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("\xEF\xBB\xBFside;number;name\r\ninput;1;Camera\r\noutput;5;Nowhere\r\n");
        bad.close();
        const CtlResult refused = ctl.run({"--port", sim.port, "names", "import", table});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains("line 3: the matrix has no output 5 (4 outputs)"),
                 refused.err.constData());
        // Input 1 must still lack a custom name, so the good row was not saved ahead of the
        // refusal.
        const CtlResult unchanged = ctl.run({"--port", sim.port, "--json", "names"});
        QCOMPARE(unchanged.json()
                     .value("inputs")
                     .toArray()
                     .at(0)
                     .toObject()
                     .value("customName")
                     .toBool(),
                 false);
    }
};

QTEST_GUILESS_MAIN(TestCtlPresets)
#include "tst_ctl_presets.moc"
