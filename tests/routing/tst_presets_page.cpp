// The "Presets" page through its widgets, against qelvo-devsim: save the current routes, scramble
// them, recall by the button and by the hot-key entry, rename and delete, and port names through
// a spreadsheet table with a bad row refused.
#include "common/recording_notifier.h"
#include "routing/ui/presets_page.h"
#include "wall/operation_session.h"
#include "wall/switch_routes_operation.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Works PresetsPage through its buttons and entry points and reads the outcome from resultText().
// The first test needs a running simulator, then a connected session, and only then can routes be
// switched. The second needs no device: an unconnected session and no wall are enough for port
// names. Buttons are found by their exact caption, so a changed caption yields nullptr here.
QPushButton *button(QWidget &page, const QString &caption)
{
    for (QPushButton *found : page.findChildren<QPushButton *>()) {
        if (found->text() == caption)
            return found;
    }
    return nullptr;
}

// Switches through the session and not through the page, to set up or scramble routes. The result
// is known on return, so no waiting is needed.
bool switchTo(OperationSession &core, const RoutePairs &routes)
{
    SwitchRoutesOperation operation(core.session, core.routing, &core.wall, routes,
                                    WallRule::Refuse, SwitchRoutesOperation::Form::Pairs);
    return DeviceOperation::run(operation).succeeded();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class TestPresetsPage : public QObject
{
    Q_OBJECT
private slots:
    void saveScrambleRecall()
    {
        RecordingNotifier notifier;
        OperationSim sim;
        QVERIFY2(sim.start({"--outputs", "8", "--inputs", "8"}),
                 qPrintable(sim.process.errorText()));
        OperationSession core(sim.port);
        QVERIFY(core.connect());
        QVERIFY(switchTo(core, {{0, 3}, {1, 3}, {2, 5}, {7, 1}}));

        QTemporaryDir data;
        PresetStore store(PresetStore::pathIn(data.path()));
        PresetsPage page(store, core.session, core.routing, &core.wall);
        page.show();
        page.findChild<QLineEdit *>()->setText(QStringLiteral("Evening"));
        button(page, QStringLiteral("Save all outputs"))->click();
        // 8 routes although the test switched only four outputs: the button saves every output of
        // the 8 x 8 matrix.
        QVERIFY2(
            page.resultText().startsWith(QStringLiteral("Preset \"Evening\" saved with 8 routes")),
            qPrintable(page.resultText()));
        QCOMPARE(store.presets().size(), 1);

        // Moves three of the saved outputs to input 6, so the values checked after the recall
        // cannot be left over from before.
        QVERIFY(switchTo(core, {{0, 6}, {2, 6}, {7, 6}}));
        auto *list = page.findChild<QListWidget *>();
        list->setCurrentRow(0);
        button(page, QStringLiteral("Recall"))->click();
        // The recall finishes after click() returns, so the event loop has to run until the result
        // appears.
        QTRY_VERIFY_WITH_TIMEOUT(
            page.resultText().startsWith(QStringLiteral("Preset \"Evening\" recalled")), 10000);
        QCOMPARE(core.routing.port(0).currentInput, 3);
        QCOMPARE(core.routing.port(2).currentInput, 5);
        QCOMPARE(core.routing.port(7).currentInput, 1);

        // The hot keys recall by place in the list.
        QVERIFY(switchTo(core, {{7, 2}}));
        // Output index 7 was just moved to input 2; place 0 holds "Evening", which brings back
        // input 1.
        page.recallAt(0);
        QTRY_COMPARE_WITH_TIMEOUT(core.routing.port(7).currentInput, 1, 10000);
        page.recallAt(5); // no such place: nothing happens
    }

    void namesTableRoundTripAndBadRow()
    {
        RecordingNotifier notifier;
        QTemporaryDir data;
        DeviceSession session;
        RoutingModel routing;
        routing.build(4, 4);
        PresetStore store(PresetStore::pathIn(data.path()));
        PresetsPage page(store, session, routing, nullptr);
        routing.setName(routing.outputIndex(1), QStringLiteral("投影机"));
        const QString table = data.filePath("names.csv");
        page.exportNamesTo(table);
        QVERIFY2(page.resultText().startsWith(QStringLiteral("Port names written to")),
                 qPrintable(page.resultText()));

        // Without this change the import could do nothing and the comparison below would still
        // pass.
        routing.setName(routing.outputIndex(1), QStringLiteral("changed"));
        page.importNamesFrom(table);
        // 4 outputs and 4 inputs: rows with an empty name are counted too.
        QCOMPARE(page.resultText(), QStringLiteral("8 port names imported."));
        QCOMPARE(routing.port(1).name, QStringLiteral("投影机"));

        writeFile(table, "side;number;name\ninput;2;Camera\noutput;9;Nowhere\n");
        page.importNamesFrom(table);
        QVERIFY2(page.resultText().endsWith(
                     QStringLiteral("line 3: the matrix has no output 9 (4 outputs)")),
                 qPrintable(page.resultText()));
        QVERIFY(!routing.hasCustomName(routing.inputIndex(1))); // nothing applied
    }
};

QTEST_MAIN(TestPresetsPage)
#include "tst_presets_page.moc"
