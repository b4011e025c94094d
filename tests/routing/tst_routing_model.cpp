// The routing model without windows: selection steps, the 0x94 payload, route reports, status
// texts, port names and the button layout.
#include "base/text_tables.h"
#include "routing/port_button_layout.h"
#include "routing/port_names.h"
#include "routing/port_rename.h"
#include "routing/routing_model.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Clicks ports given as "I3" (input 3, counted from 1) or "O5".
void clickPorts(RoutingModel &model, const QStringList &ports)
{
    for (const QString &port : ports) {
        const int number = port.mid(1).toInt() - 1;
        model.click(port.startsWith('I') ? model.inputIndex(number) : model.outputIndex(number));
    }
}

// Builds a port's default label, with the number counted from 1 as on screen. Callers therefore
// pass 4 for the output that the model holds under index 3.
QString label(const char *key, int number)
{
    return uiText(key) + QString::number(number);
}

} // namespace

// The test slots that need a model build their own, so no selection, route or name carries over
// from one to the next. The two slots ending in _data fill the tables from which Qt Test runs
// switchPayload and buttonColumns once per row.
class TestRoutingModel : public QObject
{
    Q_OBJECT
private slots:
    void switchPayload_data();
    void switchPayload();
    void switchKeepsSourceAndEndsSelection();
    void clickSteps();
    void routeReportReselectsSource();
    void routeReportOutOfRangeIsIgnored();
    void disconnectionKeepsLastRoutes();
    void onlyGridRowsGoToTheWall();
    void hoverMarksPartners();
    void cancelClearsEverything();
    void statusTextOfInputAndOutput();
    void portNames();
    void renameIsKeptOrRefused();
    void buttonColumns_data();
    void buttonColumns();
    void buttonLayoutPlacesBlocks();
};

void TestRoutingModel::switchPayload_data()
{
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QByteArray>("payload");
    // Input first gives 02, the input counted from 0, then a bit mask of the outputs. Output n,
    // counted from 0, is bit 0x80 >> (n % 8) of mask byte n / 8, so outputs 1, 9 and 17 (0, 8 and
    // 16) give 80 80 80. The mask stops at the last chosen output: 32 outputs would fill four
    // bytes, but three are sent.
    QTest::newRow("input first, outputs 1 9 17")
        << 32 << 16 << QStringList{"I3", "O1", "O9", "O17"} << QByteArray::fromHex("0202808080");
    // With no output chosen the mask shrinks to a single 00 byte rather than vanishing, so this
    // payload still has three bytes.
    QTest::newRow("input first, no output")
        << 32 << 16 << QStringList{"I3"} << QByteArray::fromHex("020200");
    // Outputs 8 and 16 are the last bits of their bytes: index 7 gives 0x80 >> 7 = 01 in the first
    // byte, and index 15 gives 01 in the second.
    QTest::newRow("input first, output 8 and 16")
        << 16 << 16 << QStringList{"I1", "O8", "O16"} << QByteArray::fromHex("02000101");
    // The second click on O4 takes it back, so the payload has the same empty mask as if no output
    // had been clicked.
    QTest::newRow("input first, toggled off")
        << 16 << 16 << QStringList{"I2", "O4", "O4"} << QByteArray::fromHex("020100");
    // Output first gives 00, the input and the output, both counted from 0, without a mask. With
    // no input chosen the middle byte is 0.
    QTest::newRow("output first, no input")
        << 16 << 16 << QStringList{"O5"} << QByteArray::fromHex("000004");
    QTest::newRow("output first, input 7")
        << 16 << 16 << QStringList{"O5", "I7"} << QByteArray::fromHex("000604");
    // An output has one input at most, so I3 replaces I7 and the middle byte is 02.
    QTest::newRow("output first, chosen input moved")
        << 16 << 16 << QStringList{"O2", "I7", "I3"} << QByteArray::fromHex("000201");
    // The empty payload marks the case in which switchSelection must return false and not call its
    // callback.
    QTest::newRow("nothing selected") << 16 << 16 << QStringList{} << QByteArray();
}

void TestRoutingModel::switchPayload()
{
    QFETCH(int, outputs);
    QFETCH(int, inputs);
    QFETCH(QStringList, clicks);
    QFETCH(QByteArray, payload);
    RoutingModel model;
    model.build(outputs, inputs);
    clickPorts(model, clicks);
    QByteArray sent;
    // The callback stands in for the sender. If it is not called, sent stays empty, so the
    // comparison below also proves that an empty selection hands on no bytes.
    QCOMPARE(model.switchSelection([&](const QByteArray &bytes) { sent = bytes; }),
             !payload.isEmpty());
    QCOMPARE(sent.toHex(' '), payload.toHex(' '));
}

void TestRoutingModel::switchKeepsSourceAndEndsSelection()
{
    RoutingModel model;
    model.build(16, 16);
    clickPorts(model, {"I3", "O1", "O2"});
    // The frame is handed on before any view hears of the ended selection and repaints.
    QStringList order;
    // Both connections are direct calls within one thread, so each entry is appended at the moment
    // of the emit and the list shows the true order inside switchSelection.
    connect(&model, &RoutingModel::selectionChanged, this, [&] { order << "selection"; });
    connect(&model, &RoutingModel::portsChanged, this, [&] { order << "ports"; });
    QVERIFY(model.switchSelection([&](const QByteArray &) { order << "sent"; }));
    QCOMPARE(order, (QStringList{"sent", "selection", "ports"}));
    QCOMPARE(model.selectionState(), SelectionState::None);
    // Input 3 keeps its source mark although the state is already None. Whether there is something
    // to switch must therefore be read from the state, not from the mark, or the second call below
    // would send again.
    QVERIFY(model.port(model.inputIndex(2)).sourceSelected);
    QVERIFY(!model.port(0).targetChosen);
    QVERIFY(!model.port(1).targetChosen);
    // A second "Switch" with no selection sends nothing.
    order.clear();
    QVERIFY(!model.switchSelection([&](const QByteArray &) { order << "sent"; }));
    QVERIFY(order.isEmpty());
}

void TestRoutingModel::clickSteps()
{
    RoutingModel model;
    model.build(8, 8);
    // reportRoute takes the output first and then the input, both counted from 0: outputs 1 and 4
    // are now fed by input 2.
    model.reportRoute(0, 1);
    model.reportRoute(3, 1);

    // An input as source lights the outputs it feeds.
    clickPorts(model, {"I2"});
    QCOMPARE(model.selectionState(), SelectionState::InputFirst);
    QVERIFY(model.port(0).partnerLit && model.port(3).partnerLit && !model.port(1).partnerLit);
    QCOMPARE(model.selectedPort(), model.inputIndex(1));

    // Another input becomes the new source and the old partners go dark.
    clickPorts(model, {"O5", "I4"});
    // I2 was still the source when O5 was clicked, so O5 became its target. The click on I4 moves
    // the source and drops that target along with the partners of I2.
    QCOMPARE(model.selectionState(), SelectionState::InputFirst);
    QVERIFY(!model.port(model.inputIndex(1)).sourceSelected);
    QVERIFY(model.port(model.inputIndex(3)).sourceSelected);
    QVERIFY(!model.port(0).partnerLit);
    QVERIFY(!model.port(4).targetChosen);

    // An output as source lights the input that feeds it; one chosen input at most.
    model.cancel();
    clickPorts(model, {"O4", "I5", "I6"});
    QCOMPARE(model.selectionState(), SelectionState::OutputFirst);
    QVERIFY(model.port(model.inputIndex(1)).partnerLit);
    QVERIFY(!model.port(model.inputIndex(4)).targetChosen);
    QVERIFY(model.port(model.inputIndex(5)).targetChosen);

    // A second output makes itself the source.
    clickPorts(model, {"O1"});
    // The input chosen for O4 does not pass to the new source: input 6 loses its mark when O1
    // takes over.
    QCOMPARE(model.selectionState(), SelectionState::OutputFirst);
    QVERIFY(!model.port(3).sourceSelected && model.port(0).sourceSelected);
    QVERIFY(!model.port(model.inputIndex(5)).targetChosen);
}

void TestRoutingModel::routeReportReselectsSource()
{
    RoutingModel model;
    model.build(8, 8);
    model.reportRoute(1, 2);
    clickPorts(model, {"I3", "O5", "O6"});
    QSignalSpy routes(&model, &RoutingModel::routeReported);
    // Output 5 was only a chosen target of input 3 and now becomes its reported partner. The
    // report selects the source anew, which drops output 6 as a target and lights outputs 2 and 5,
    // the two that input 3 now feeds.
    model.reportRoute(4, 2);
    QCOMPARE(routes.count(), 1);
    QCOMPARE(model.selectionState(), SelectionState::InputFirst);
    QCOMPARE(model.selectedPort(), model.inputIndex(2));
    QVERIFY(model.port(model.inputIndex(2)).sourceSelected);
    QVERIFY(!model.port(5).targetChosen);
    QVERIFY(model.port(1).partnerLit && model.port(4).partnerLit);
}

void TestRoutingModel::routeReportOutOfRangeIsIgnored()
{
    RoutingModel model;
    // With 4 outputs and 2 inputs the valid indices are 0 to 3 and 0 to 1. The reports below miss
    // them by one on each checked side: output 4, input 2 and output -1.
    model.build(4, 2);
    QSignalSpy routes(&model, &RoutingModel::routeReported);
    // A report beyond the matrix still refreshes the selection: chosen targets are dropped.
    clickPorts(model, {"I1", "O2"});
    QVERIFY(model.port(1).targetChosen);
    model.reportRoute(4, 0);
    QVERIFY(!model.port(1).targetChosen);
    QVERIFY(model.port(model.inputIndex(0)).sourceSelected);
    QCOMPARE(model.selectedPort(), model.inputIndex(0));
    model.reportRoute(0, 2);
    model.reportRoute(-1, 0);
    QCOMPARE(routes.count(), 0);
    // A currentInput of -1 means that no route is known. All outputs keep it, so none of the three
    // reports was stored even in part.
    for (int o = 0; o < 4; ++o)
        QCOMPARE(model.port(o).currentInput, -1);
    // The last output with the last input is still inside the matrix, so the bounds check must not
    // reject it.
    model.reportRoute(3, 1);
    QCOMPARE(model.port(3).currentInput, 1);
}

void TestRoutingModel::disconnectionKeepsLastRoutes()
{
    RoutingModel model;
    model.build(4, 4);
    model.reportRoute(3, 1);
    model.reportRoute(2, 1);
    model.setPortSignal(true, 1, true);
    QVERIFY(model.routesConfirmed());
    // Clearing drops the signal marks and the confirmation but leaves currentInput alone, so a
    // reader of currentInput has to ask routesConfirmed to tell a live route from a remembered
    // one.
    model.clearSignals();
    QVERIFY(!model.routesConfirmed());
    QVERIFY(!model.port(model.inputIndex(1)).signalPresent);
    QCOMPARE(model.port(3).currentInput, 1);
    // The port button view still shows the partners and the status of the last routes.
    clickPorts(model, {"I2"});
    QVERIFY(model.port(2).partnerLit);
    QVERIFY(model.port(3).partnerLit);
    // Output 4 was reported before output 3, yet the text lists them by number and not in the
    // order of the reports.
    QCOMPARE(model.statusText(model.inputIndex(1)), label("String_Input", 2) + "\r\n--->\r\n" +
                                                        label("String_Output", 3) + "\r\n" +
                                                        label("String_Output", 4) + "\r\n");
    // One accepted report is enough to confirm the routes again; the other outputs need not be
    // reported first.
    model.reportRoute(0, 0);
    QVERIFY(model.routesConfirmed());
}

void TestRoutingModel::onlyGridRowsGoToTheWall()
{
    RoutingModel model;
    model.build(40, 40);
    QSignalSpy wall(&model, &RoutingModel::wallRouteReported);
    QSignalSpy routes(&model, &RoutingModel::routeReported);
    // Only the first element names std::pair, and the braced ones take their type from it. Output
    // 200 lies outside the matrix, which leaves four accepted reports.
    for (const auto &[output, input] : {std::pair{0, 3}, {15, 39}, {16, 1}, {39, 2}, {200, 1}})
        model.reportRoute(output, input);
    QCOMPARE(routes.count(), 4);
    // The wall signal depends on the output alone: output index 15 passes even with input index
    // 39, while 16 and 39 do not, though their inputs are small.
    QCOMPARE(wall.count(), 2);
    QCOMPARE(wall.at(0), (QList<QVariant>{0, 3}));
    QCOMPARE(wall.at(1), (QList<QVariant>{15, 39}));
}

void TestRoutingModel::hoverMarksPartners()
{
    RoutingModel model;
    model.build(4, 4);
    model.reportRoute(0, 3);
    model.reportRoute(2, 3);
    const int input = model.inputIndex(3);
    model.hoverEnter(input);
    // The hovered input counts as its own hover partner, so both marks are set on it.
    QVERIFY(model.port(input).hovered && model.port(input).hoverPartner);
    QVERIFY(model.port(0).hoverPartner && model.port(2).hoverPartner &&
            !model.port(1).hoverPartner);
    model.hoverEnter(0); // moving onto a partner keeps only its own partners
    QVERIFY(model.port(input).hoverPartner && !model.port(2).hoverPartner);
    // The leave of the first port comes after the enter of the second, so the two overlap. The
    // marks must still all be gone once both ports have been left.
    model.hoverLeave(input);
    model.hoverLeave(0);
    for (const PortRecord &port : model.ports())
        QVERIFY(!port.hovered && !port.hoverPartner);
}

void TestRoutingModel::cancelClearsEverything()
{
    RoutingModel model;
    model.build(4, 4);
    // The route makes output 1 a lit partner when I1 is clicked, O2 adds a chosen target, and the
    // hover below marks port 1. The cancel thus meets a source, a partner, a target and a hovered
    // port.
    model.reportRoute(0, 0);
    clickPorts(model, {"I1", "O2"});
    model.hoverEnter(1);
    model.cancel();
    QCOMPARE(model.selectionState(), SelectionState::None);
    QCOMPARE(model.selectedPort(), -1);
    for (const PortRecord &port : model.ports()) {
        QVERIFY(!port.sourceSelected && !port.targetChosen && !port.partnerLit);
        QVERIFY(!port.hovered && !port.hoverPartner);
    }
}

void TestRoutingModel::statusTextOfInputAndOutput()
{
    RoutingModel model;
    model.build(4, 4);
    model.reportRoute(1, 0);
    model.reportRoute(3, 0);
    model.setName(3, "Beamer");
    const QString input1 = label("String_Input", 1);
    // A port is shown by its default label, with the given name in brackets only where it differs.
    // Output 2 has no name of its own, so nothing follows its label.
    QCOMPARE(model.statusText(model.inputIndex(0)), input1 + "\r\n--->\r\n" +
                                                        label("String_Output", 2) + "\r\n" +
                                                        label("String_Output", 4) + "(Beamer)\r\n");
    QCOMPARE(model.statusText(3),
             label("String_Output", 4) + "(Beamer)\r\n<---\r\n" + input1 + "\r\n");
    // Output 1 has no route, so the text ends after the arrow line, with no line for a source.
    QCOMPARE(model.statusText(0), label("String_Output", 1) + "\r\n<---\r\n");
}

void TestRoutingModel::portNames()
{
    RoutingModel model;
    model.build(32, 16);
    QCOMPARE(model.port(31).name, label("String_Output", 32));
    QCOMPARE(model.port(model.inputIndex(15)).name, label("String_Input", 16));
    // The list shows "-" for a port that still carries its default label.
    QCOMPARE(model.nameForList(0), QStringLiteral("-"));

    QSignalSpy changed(&model, &RoutingModel::nameChanged);
    model.setName(0, QString(300, 'x'));
    QCOMPARE(model.port(0).name.size(), MaxPortNameLength);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toInt(), 0);
    // The name is cut to MaxPortNameLength before it is compared with the stored one. Comparing
    // the uncut 300 characters would find a difference and emit nameChanged again.
    model.setName(0, QString(300, 'x')); // same name again: nothing changed
    QCOMPARE(changed.count(), 1);

    // An empty name is a name given by the user, not a missing one: the list shows it as empty and
    // not as "-".
    model.setName(1, QString());
    QVERIFY(model.hasCustomName(1));
    QCOMPARE(model.nameForList(1), QString());

    model.setName(2, "Camera");
    // Whether a name is custom is judged by its text. Setting the default label by hand makes the
    // port unnamed again, and the status text adds no brackets.
    model.setName(2, label("String_Output", 3));
    QVERIFY(!model.hasCustomName(2));
    QCOMPARE(model.nameForList(2), QStringLiteral("-"));
    QCOMPARE(model.statusText(2), label("String_Output", 3) + "\r\n<---\r\n");

    // Stored names cover what they hold; a rebuild starts from default labels again.
    model.applyNames({"Desk"}, {"Cam A", "Cam B"});
    QCOMPARE(model.port(0).name, QStringLiteral("Desk"));
    QCOMPARE(model.port(model.inputIndex(1)).name, QStringLiteral("Cam B"));
    // The output list has one entry, so output 2 lies beyond it and shows the empty name it was
    // given above.
    QCOMPARE(model.port(1).name, QString());
    model.build(8, 4);
    QCOMPARE(model.port(0).name, label("String_Output", 1));
}

void TestRoutingModel::renameIsKeptOrRefused()
{
    RoutingModel model;
    model.build(4, 2);
    QStringList saved; // the names the storage was asked to keep
    QString refusal;   // non-empty: the storage must stay as it is
    bool saveFails = false;
    // The storage is two callbacks: the first says whether names may be changed at all, the second
    // writes them. Both report trouble through the error text and the returned bool.
    const PortNameStorage storage{[&](QString *error) {
                                      *error = refusal;
                                      return refusal.isEmpty();
                                  },
                                  [&](QString *error) {
                                      *error = QStringLiteral("disk full");
                                      // The name is read from the model during the save, so the
                                      // list shows that the model already holds the new name when
                                      // the storage is asked to write it.
                                      saved.append(model.port(model.inputIndex(1)).name);
                                      return !saveFails;
                                  }};
    using Outcome = OperationResult::Outcome;

    // The port number counts from 0 while the message counts from 1, so number 2 on a device with
    // 2 inputs is reported as input 3.
    OperationResult result = renamePort(model, true, 2, QStringLiteral("Camera"), storage);
    QCOMPARE(result.outcome, Outcome::Invalid);
    QCOMPARE(result.message, QStringLiteral("the device has 2 inputs, not 3"));
    refusal = QStringLiteral("held by the desktop program");
    result = renamePort(model, true, 1, QStringLiteral("Camera"), storage);
    QCOMPARE(result.outcome, Outcome::Refused);
    QCOMPARE(result.message, refusal);
    // Neither the invalid number nor the refusal reached the save callback, and the refusal left
    // the model with its old name.
    QVERIFY(saved.isEmpty());
    QCOMPARE(model.port(model.inputIndex(1)).name, label("String_Input", 2));

    refusal.clear();
    result = renamePort(model, true, 1, QStringLiteral("Camera"), storage);
    QVERIFY(result.succeeded());
    // The save callback fills the error text even when it succeeds. The message is the new name
    // all the same, so the returned bool decides and not the text.
    QCOMPARE(result.message, QStringLiteral("Camera"));
    QCOMPARE(saved, QStringList{"Camera"});
    saveFails = true;
    // A missing name, unlike an empty one, asks for the default label, which is what the save
    // callback then finds in the model.
    result = renamePort(model, true, 1, std::nullopt, storage);
    QCOMPARE(result.outcome, Outcome::Refused);
    QCOMPARE(result.message, QStringLiteral("disk full"));
    QCOMPARE(saved.last(), label("String_Input", 2));
}

void TestRoutingModel::buttonColumns_data()
{
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("columns");
    // The larger of the two counts sets the columns, and there are never more columns than that
    // count: four ports do not leave empty columns.
    QTest::newRow("4x2 narrows to the larger") << 4 << 2 << 4;
    QTest::newRow("16x16") << 16 << 16 << 16;
    QTest::newRow("17x4 narrows") << 17 << 4 << 17;
    QTest::newRow("32x16") << 32 << 16 << 18;
    QTest::newRow("72x72") << 72 << 72 << 18;
    // One output more than 72 leaves the 18-column step. The 10 inputs play no part, as 73 is the
    // larger count.
    QTest::newRow("73x10") << 73 << 10 << 20;
    QTest::newRow("144x144") << 144 << 144 << 26;
    QTest::newRow("160x2") << 160 << 2 << 32;
    QTest::newRow("170x170") << 170 << 170 << 34;
    QTest::newRow("255x255") << 255 << 255 << 36;
}

void TestRoutingModel::buttonColumns()
{
    QFETCH(int, outputs);
    QFETCH(int, inputs);
    QFETCH(int, columns);
    QCOMPARE(portButtonColumns(outputs, inputs), columns);
}

void TestRoutingModel::buttonLayoutPlacesBlocks()
{
    RoutingModel model;
    model.build(32, 20);
    const int w = 7;
    // The layout writes the positions into the model's own records, which is why they are read
    // back through model.port below. The returned value holds what belongs to the whole view: the
    // columns and the separator line.
    const PortButtonLayout layout = layoutPortButtons(model.portsForLayout(), 32, 20, w);
    QCOMPARE(layout.columns, 18);
    // Input 20 (number 19) is in row 1, column 1: the last input row ends at 10 + 63 + 60.
    const PortRecord &lastInput = model.port(model.inputIndex(19));
    // Index 19 is 1 * 18 + 1, hence row 1 and column 1. Columns are 34 apart and rows 63, which
    // gives x = 7 + 17 + 34 = 58 and y = 10 + 63 = 73.
    QCOMPARE(QPoint(lastInput.x, lastInput.y), QPoint(w + 17 + 34, 10 + 63));
    const int inputBottom = 10 + 63 + 60;
    QCOMPARE(layout.separatorY, inputBottom + 10);
    const PortRecord &output19 = model.port(18);
    // Output rows start 10 below the separator: the inputs end at 133, the separator is at 143 and
    // the first output row at 153. Index 18 opens the second row, so y = 153 + 63 = 216.
    QCOMPARE(QPoint(output19.x, output19.y), QPoint(w + 17, 10 + 63 + inputBottom + 10));
    QCOMPARE(QSize(output19.width, output19.height), QSize(PortButtonWidth, PortButtonHeight));
    // The line ends 10 past the right edge of the last column, number 17: 7 + 17 + 578 + 32 + 10 =
    // 644.
    QCOMPARE(layout.separatorRight, w + 17 + 17 * 34 + 32 + 10);
}

// This main creates no application object, so the tests above must do without widgets and without
// an event loop.
QTEST_APPLESS_MAIN(TestRoutingModel)
#include "tst_routing_model.moc"
