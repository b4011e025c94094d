// The signal settings model: the requests of every change, the wall guard, paging, the bulk
// operations and the board version, on a recording sender.
#include "base/text_tables.h"
#include "signal_fixtures.h"

#include <QSignalSpy>
#include <QtTest>

using Outcome = SignalSettingsModel::Outcome;
using Kind = SignalSettingsModel::SetAllKind;

namespace {

// Builds the expected traffic from pairs of a command code and a payload in hex digits. The list
// keeps the order of the pairs, so a comparison with what the rig recorded checks the order of the
// requests as well as their content.
QList<QByteArray> frames(std::initializer_list<std::pair<uint8_t, const char *>> list)
{
    QList<QByteArray> result;
    for (const auto &[code, payload] : list)
        result << SignalRig::frame(code, payload);
    return result;
}

} // namespace

// QtTest runs the private slots in the order they are declared, and runs a slot that has a partner
// ending in _data once per row of that partner. Every test builds its own SignalRig, so no board
// type, page or recorded request carries over. The usual course is to feed device answers in,
// empty the recorder with take(), make one change through the model, then compare the outcome, the
// recorded requests and the board state.
class TestSignalSettingsModel : public QObject
{
    Q_OBJECT
private slots:
    void dviInputBecomesVga();
    void inputTypeChangesThatSendNothing();
    void inputFormatIsTakenAsAnswered();
    void outputTypeChanges_data();
    void outputTypeChanges();
    void hdmiDirectOutputSetsHdcp();
    void outputFormatNeedsTheTypeFirst();
    void wallGuard_data();
    void wallGuard();
    void wallFollowsOutputChanges();
    void failedSendChangesNothing();
    void readRowsAndReadAll();
    void allDviAndAllVga();
    void setAllType_data();
    void setAllType();
    void setAllFormatAndErrors();
    void boardVersion();
    void pagingWrapsAround();
    void wheelChoosesTheSection();
    void formatHotKeyAndCommands();
    void languageChangeReadsAllWhenAnswered();
    void operationsOfOtherPages();
};

void TestSignalSettingsModel::dviInputBecomesVga()
{
    SignalRig rig;
    rig.inputType(2, 3);
    // Type 3 is the first entry of the input list (DVI, CVBS, YPbPr, VGA), hence position 0.
    QCOMPARE(rig.model.inputTypeList(2).selected, 0);
    // Empties the recorder, so that the next comparison holds only requests made from here on.
    rig.take();

    QCOMPARE(rig.model.chooseInputType(2, 3), Outcome::Sent);
    // Entry 3 goes out as type 3 + 3 = 6. In 026006 the bytes are the port 02, the selector 60 for
    // setting an input type, and the value 06. The read that follows has the same selector with
    // the top bit set, 60 + 80 = e0, and must come after the set so that it returns the new type.
    QCOMPARE(rig.take(), frames({{0xB0, "026006"}, {0xB0, "02e000"}}));
    QCOMPARE(rig.sender.sent.size(), 0);
    rig.inputType(2, 6); // the read-back answer
    QCOMPARE(rig.model.inputTypeList(2).entries.at(rig.model.inputTypeList(2).selected),
             QStringLiteral("VGA"));
}

void TestSignalSettingsModel::inputTypeChangesThatSendNothing()
{
    SignalRig rig;
    rig.inputType(0, 9); // UHD: its one entry
    rig.inputType(1, 0); // Fiber: a disabled list
    rig.inputType(2, 8); // HDMI-Direct: disabled
    rig.take();
    QCOMPARE(rig.model.chooseInputType(0, 0), Outcome::Ignored);
    QCOMPARE(rig.model.chooseInputType(1, 0), Outcome::Ignored);
    QCOMPARE(rig.model.chooseInputType(2, 0), Outcome::Ignored);
    QCOMPARE(rig.model.chooseInputType(3, 4), Outcome::Ignored); // past the four entries
    QCOMPARE(rig.model.chooseInputType(4, 0), Outcome::Ignored); // past the inputs
    QVERIFY(rig.sender.sent.isEmpty());
}

void TestSignalSettingsModel::inputFormatIsTakenAsAnswered()
{
    SignalRig rig;
    rig.inputType(1, 5);
    rig.take();
    QSignalSpy updates(&rig.model, &SignalSettingsModel::boardUpdated);
    QCOMPARE(rig.model.chooseInputFormat(1, 3), Outcome::Sent);
    // The list position 3 is what travels, not the format code 12 that the board state holds for
    // that position. Unlike a type change, no read follows, so the model has to record the new
    // format itself once the send is accepted.
    QCOMPARE(rig.take(), frames({{0xB1, "014003"}}));
    QCOMPARE(rig.sender.sent.size(), 0);
    QCOMPARE(rig.boards.input(1).formatIndex, 3);
    QCOMPARE(rig.boards.input(1).formatCode, 12);
    QVERIFY(rig.boards.input(1).formatKnown);
    // One choice raises one update, although the index, the code and the known flag are all set by
    // it.
    QCOMPARE(updates.size(), 1);

    // Boards without selectable formats ignore the list.
    for (int type : {0, 1, 2, 8}) {
        rig.inputType(2, type);
        QCOMPARE(rig.model.chooseInputFormat(2, 0), Outcome::Ignored);
    }
    QCOMPARE(rig.model.chooseInputFormat(1, 7), Outcome::Ignored); // past the standard list
    rig.inputType(3, 11);
    rig.take();
    // Type 11 has a longer list than the standard one: position 15 is accepted here and travels as
    // 0f, while position 7 was already too far for input 1.
    QCOMPARE(rig.model.chooseInputFormat(3, 15), Outcome::Sent);
    QCOMPARE(rig.take(), frames({{0xB1, "03400f"}}));
    QCOMPARE(rig.boards.input(3).formatIndex, 15);
}

void TestSignalSettingsModel::outputTypeChanges_data()
{
    // Type is the board type answered before the change and entry is the list position chosen.
    // What an entry stands for depends on the board type: on an HDBST board entry 1 is sent as 1,
    // on the ordinary boards 3 is added (4 becomes 7, 1 becomes 4), and on the UHD board 9 is
    // added (3 becomes 12, or 0c).
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("variant"); // -1: not known
    QTest::addColumn<int>("entry");
    QTest::addColumn<QByteArray>("typeSet");
    QTest::addColumn<bool>("formatCleared");
    // Switching the variant keeps the board an HDBST one, so the known output format survives. The
    // three other rows change the type itself and drop the format.
    QTest::newRow("HDBST variant") << 2 << 0 << 1 << QByteArray("010001") << false;
    QTest::newRow("DVI to HDMI") << 3 << -1 << 4 << QByteArray("010007") << true;
    QTest::newRow("HDMI to CVBS") << 7 << -1 << 1 << QByteArray("010004") << true;
    QTest::newRow("UHD-DVI to UHD-HDMI-2.2") << 10 << -1 << 3 << QByteArray("01000c") << true;
}

void TestSignalSettingsModel::outputTypeChanges()
{
    QFETCH(int, type);
    QFETCH(int, variant);
    QFETCH(int, entry);
    QFETCH(QByteArray, typeSet);
    QFETCH(bool, formatCleared);
    SignalRig rig;
    rig.outputType(1, type);
    if (variant >= 0)
        rig.outputType(1, variant); // an HDBST board's variant answer
    // Gives the output a known format of 5 beforehand. Without it the format would be unknown both
    // before and after, and the cleared rows could not be told from the kept one.
    rig.boards.onFormatAnswer(SignalRig::bytes(1, 0x80, 5));
    rig.take();

    QCOMPARE(rig.model.chooseOutputType(1, entry), Outcome::Sent);
    // A change of output type is followed by a read of the output format (selector 80), not of the
    // type.
    QCOMPARE(rig.take(), frames({{0xB0, typeSet.constData()}, {0xB1, "018000"}}));
    // The board state and the list shown to the user must agree: -1 stands for no known format in
    // the one and for no selection in the other.
    QCOMPARE(rig.boards.output(1).outputFormat, formatCleared ? -1 : 5);
    QCOMPARE(rig.model.outputFormatList(1).selected, formatCleared ? -1 : 5);
}

void TestSignalSettingsModel::hdmiDirectOutputSetsHdcp()
{
    // On a type 8 output the type list shows the HDCP state, so a choice from it goes out as a
    // 0xB9 request and not as the 0xB0 type set used for other boards.
    SignalRig rig;
    rig.outputType(1, 8);
    rig.boards.onHdcpAnswer(SignalRig::bytes(1, 0x80, 2));
    const ChoiceList list = rig.model.outputTypeList(1);
    QCOMPARE(list.entries.at(list.selected), QStringLiteral("HDCP-ON"));
    rig.take();
    QCOMPARE(rig.model.chooseOutputType(1, 0), Outcome::Sent);
    QCOMPARE(rig.take(), frames({{0xB9, "010001"}})); // HDCP off, and nothing read back
}

void TestSignalSettingsModel::outputFormatNeedsTheTypeFirst()
{
    SignalRig rig;
    // No type answer has arrived for output 2 yet, so there is no telling which format list
    // applies. The model refuses, tells the user and sends nothing.
    QCOMPARE(rig.model.chooseOutputFormat(2, 3), Outcome::Refused);
    QVERIFY(rig.sender.sent.isEmpty());
    QCOMPARE(rig.notifier.count(), 1);
    QCOMPARE(rig.notifier.messages().at(0).caption, QStringLiteral("Signal Setting"));
    QCOMPARE(rig.notifier.lastText(), QStringLiteral("Please select or read output type first!"));

    rig.outputType(2, 7);
    rig.take();
    QCOMPARE(rig.model.chooseOutputFormat(2, 3), Outcome::Sent);
    QCOMPARE(rig.take(), frames({{0xB1, "020003"}}));
    // Here the type is known but the board has no formats to choose from, which counts as Ignored
    // and not as Refused.
    rig.outputType(3, 8); // a disabled one-entry list
    QCOMPARE(rig.model.chooseOutputFormat(3, 0), Outcome::Ignored);
}

void TestSignalSettingsModel::wallGuard_data()
{
    QTest::addColumn<QString>("change");
    // The type is given to both the input and the output of port 1, whichever of them the row
    // changes.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("refused");
    QTest::newRow("output type") << "outputType" << 7 << true;
    // The guard depends on the board as well as on the wall: types 9 and 12 are UHD outputs and
    // may change while in the wall, types 7 and 3 may not.
    QTest::newRow("UHD output type") << "outputType" << 9 << false;
    QTest::newRow("output format") << "outputFormat" << 3 << true;
    QTest::newRow("UHD output format") << "outputFormat" << 12 << false;
    QTest::newRow("input format") << "inputFormat" << 3 << true;
    // Only the format of a wall input is guarded, not its type. Entry 0 is also the type the input
    // already has (3), so this row shows that choosing the current type still sends.
    QTest::newRow("input type") << "inputType" << 3 << false;
}

void TestSignalSettingsModel::wallGuard()
{
    QFETCH(QString, change);
    QFETCH(int, type);
    QFETCH(bool, refused);
    SignalRig rig;
    // Puts input 1 and output 1 into the wall. Port 2 stays outside and serves as the
    // counter-check at the end.
    rig.wall.inputs = {1};
    rig.wall.outputs = {1};
    rig.inputType(1, type);
    rig.outputType(1, type);
    rig.take();
    Outcome outcome;
    if (change == "outputType")
        outcome = rig.model.chooseOutputType(1, 0);
    else if (change == "outputFormat")
        outcome = rig.model.chooseOutputFormat(1, 0);
    else if (change == "inputFormat")
        outcome = rig.model.chooseInputFormat(1, 0);
    else
        outcome = rig.model.chooseInputType(1, 0);
    QCOMPARE(outcome, refused ? Outcome::WallRefused : Outcome::Sent);
    // A refusal must come before anything is sent, since a request already on its way could not be
    // taken back.
    QCOMPARE(rig.sender.sent.isEmpty(), refused);
    QCOMPARE(rig.notifier.count(), refused ? 1 : 0);
    if (refused) {
        QCOMPARE(rig.notifier.messages().at(0).caption, QStringLiteral("Signal Setting"));
        QCOMPARE(rig.notifier.lastText(),
                 QStringLiteral("Current port is used in TV Wall, can not change its settings!"));
    }
    // A port outside the wall is never refused.
    rig.inputType(2, type);
    rig.outputType(2, type);
    QVERIFY(rig.model.chooseOutputType(2, 0) == Outcome::Sent);
    QVERIFY(rig.model.chooseInputFormat(2, 0) == Outcome::Sent);
}

void TestSignalSettingsModel::wallFollowsOutputChanges()
{
    SignalRig rig;
    rig.outputType(0, 10);
    // The selector byte tells the two format answers apart: 80 is the output format and is passed
    // on to the wall, A0 is not. Both carry the value 4, so a second note would show up in the
    // list.
    rig.boards.onFormatAnswer(SignalRig::bytes(0, 0x80, 4));
    rig.boards.onFormatAnswer(SignalRig::bytes(0, 0xA0, 4)); // the feed format is not the wall's
    QCOMPARE(rig.wall.notes, (QStringList{"type 0=10", "format 0=4"}));
}

void TestSignalSettingsModel::failedSendChangesNothing()
{
    SignalRig rig;
    rig.inputType(0, 4);
    rig.outputType(0, 7);
    rig.boards.onFormatAnswer(SignalRig::bytes(0, 0x80, 2));
    // From here on the sender accepts nothing, so the state fed in above is what must remain.
    rig.sender.acceptedSends = 0;
    QCOMPARE(rig.model.chooseInputFormat(0, 2), Outcome::SendFailed);
    QCOMPARE(rig.boards.input(0).formatIndex, -1);
    QCOMPARE(rig.model.chooseOutputType(0, 0), Outcome::SendFailed);
    // Going from type 7 to entry 0 would normally clear the format, as the rows of
    // outputTypeChanges show. It still reads 2 because the state is only touched after an accepted
    // send.
    QCOMPARE(rig.boards.output(0).outputFormat, 2);
    QVERIFY(!rig.model.readInput(0));
}

void TestSignalSettingsModel::readRowsAndReadAll()
{
    // The rig takes the outputs first and then the inputs: 3 outputs and 2 inputs here.
    SignalRig rig(3, 2);
    QSignalSpy emptied(&rig.model, &SignalSettingsModel::portEmptied);
    QSignalSpy sides(&rig.model, &SignalSettingsModel::sideEmptied);
    QVERIFY(rig.model.readInput(1));
    QVERIFY(rig.model.readOutput(2));
    // Reading an input row asks for its type with 0xB0, while an output row is read with a 0xB7
    // request that has a longer payload.
    QCOMPARE(rig.take(), frames({{0xB0, "01e000"}, {0xB7, "02800000000000"}}));
    // Asking for a row also empties it, before any answer arrives. The second argument of the
    // signal is the port, here output 2.
    QCOMPARE(emptied.size(), 2);
    QCOMPARE(emptied.at(1).at(1).toInt(), 2);

    rig.inputType(0, 6);
    QVERIFY(rig.model.command(SignalSettingsModel::CommandReadAllInputs));
    // Reading a whole side puts its boards back to their reset type at once, so the 6 answered
    // before has become 3 without a new answer.
    QCOMPARE(rig.boards.input(0).type, 3);
    QVERIFY(rig.model.command(SignalSettingsModel::CommandReadAllOutputs));
    QCOMPARE(sides.size(), 2);
    // One request per port: 2 inputs and 3 outputs.
    QCOMPARE(rig.take().size(), 5);
}

void TestSignalSettingsModel::allDviAndAllVga()
{
    SignalRig rig(3, 4);
    rig.inputType(0, 3);
    rig.inputType(1, 7);
    rig.inputType(2, 9); // UHD boards keep their type
    rig.outputType(0, 4);
    rig.outputType(1, 1);
    rig.outputType(2, 6);
    rig.take();

    QVERIFY(rig.model.setAllToVga(PortSide::Input));
    // All the sets go out first and the reads follow. Input 2 is UHD and gets no set, but it is
    // still read with the others. Input 3 was never answered and is treated by its reset type.
    QCOMPARE(rig.take(), frames({{0xB0, "006006"},
                                 {0xB0, "016006"},
                                 {0xB0, "036006"},
                                 {0xB0, "00e000"},
                                 {0xB0, "01e000"},
                                 {0xB0, "02e000"},
                                 {0xB0, "03e000"}}));
    QVERIFY(rig.model.setAllToDvi(PortSide::Output));
    // On outputs setAllToDvi sends the value 7, where on inputs it sends 3. Output 1, of type 1,
    // gets no set but is read all the same.
    QCOMPARE(rig.take(), frames({{0xB0, "000007"},
                                 {0xB0, "020007"},
                                 {0xB7, "00800000000000"},
                                 {0xB7, "01800000000000"},
                                 {0xB7, "02800000000000"}}));

    // After a read-all every board is back at its reset type: inputs 3, outputs 7.
    rig.sender.acceptedSends = 1;
    // Only the first request gets through, so the call reports failure although input 0 has
    // already been told to change. That request goes out even though input 0 already stands at
    // type 3.
    QVERIFY(!rig.model.setAllToDvi(PortSide::Input));
    QCOMPARE(rig.take(), frames({{0xB0, "006003"}}));
}

void TestSignalSettingsModel::setAllType_data()
{
    // The kind is kept as a number, 0 for the inputs and 1 for the outputs, and is cast back to
    // the enumeration in the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("position");
    QTest::addColumn<QList<QByteArray>>("expected");
    // Bulk requests carry fe where a single request carries the port. After a bulk type change the
    // outputs have their formats read back, as after a single change.
    const QByteArray outputRead = SignalRig::frame(0xB1, "fe8000");
    QTest::newRow("inputs VGA") << 0 << 3 << frames({{0xB0, "fe6006"}, {0xB0, "fee000"}});
    // The position in the output list maps to the value sent in three ranges: 0 to 4 add 3 (0
    // becomes 3, 4 becomes 7), 7 and 8 subtract 7 (giving 0 and 1), and the UHD entries 10 and 12
    // are sent as they are (0a and 0c). Positions 5 and 6 are not types: they use 0xB9 and no read
    // follows.
    QTest::newRow("outputs DVI") << 1 << 0 << (frames({{0xB0, "fe0003"}}) << outputRead);
    QTest::newRow("outputs HDMI") << 1 << 4 << (frames({{0xB0, "fe0007"}}) << outputRead);
    QTest::newRow("HDMI-BYPASS-HDCP-ON") << 1 << 5 << frames({{0xB9, "fe0001"}});
    QTest::newRow("HDMI-BYPASS-HDCP-OFF") << 1 << 6 << frames({{0xB9, "fe0002"}});
    QTest::newRow("HDBST-HDMI") << 1 << 7 << (frames({{0xB0, "fe0000"}}) << outputRead);
    QTest::newRow("HDBST-DVI") << 1 << 8 << (frames({{0xB0, "fe0001"}}) << outputRead);
    QTest::newRow("UHD-DVI") << 1 << 10 << (frames({{0xB0, "fe000a"}}) << outputRead);
    QTest::newRow("UHD-HDMI-2.2") << 1 << 12 << (frames({{0xB0, "fe000c"}}) << outputRead);
}

void TestSignalSettingsModel::setAllType()
{
    QFETCH(int, kind);
    QFETCH(int, position);
    SignalRig rig;
    QCOMPARE(rig.model.applySetAllType(Kind(kind), position), Outcome::Sent);
    // QTEST fetches the column of that name itself and compares it, so expected needs no QFETCH.
    QTEST(rig.take(), "expected");
}

void TestSignalSettingsModel::setAllFormatAndErrors()
{
    SignalRig rig;
    QCOMPARE(rig.model.setAllTypeEntries(Kind::Inputs),
             (QStringList{"DVI", "CVBS", "YPbPr", "VGA"}));
    QCOMPARE(rig.model.setAllTypeEntries(Kind::Outputs).size(), 13);
    QCOMPARE(rig.model.setAllTypeEntries(Kind::Outputs).at(7), QStringLiteral("HDBST-HDMI"));
    QCOMPARE(rig.model.setAllFormatEntries(Kind::Inputs), BoardFormats::standardList());
    QCOMPARE(rig.model.setAllFormatEntries(Kind::Outputs), BoardLists::outputList());
    // One UHD board on a side is enough to switch that side's bulk format list to the UHD one. The
    // lists were the standard ones just before, while no board had answered.
    rig.inputType(3, 12);
    rig.outputType(0, 9);
    QCOMPARE(rig.model.setAllFormatEntries(Kind::Inputs), BoardLists::uhdList(false));
    QCOMPARE(rig.model.setAllFormatEntries(Kind::Outputs), BoardLists::uhdOutputList(false));
    rig.take();

    QCOMPARE(rig.model.applySetAllFormat(Kind::Inputs, 2), Outcome::Sent);
    QCOMPARE(rig.model.applySetAllFormat(Kind::Outputs, 16), Outcome::Refused); // A has 16
    QCOMPARE(rig.model.applySetAllFormat(Kind::Outputs, 15), Outcome::Sent);
    // The refused position 16 left nothing between the two accepted requests. Position 15 is the
    // last one and travels as 0f. Bulk format changes are not read back.
    QCOMPARE(rig.take(), frames({{0xB1, "fe4002"}, {0xB1, "fe000f"}}));

    // Drops whatever was reported so far, so that the count of 3 below belongs to the next three
    // calls alone.
    rig.notifier.clear();
    QCOMPARE(rig.model.applySetAllType(Kind::Outputs, -1), Outcome::Refused);
    QCOMPARE(rig.model.applySetAllType(Kind::None, 0), Outcome::Refused);
    QCOMPARE(rig.model.applySetAllFormat(Kind::Inputs, -1), Outcome::Refused);
    QVERIFY(rig.sender.sent.isEmpty());
    const auto messages = rig.notifier.messages();
    QCOMPARE(messages.size(), 3);
    QCOMPARE(messages.at(0).caption, QStringLiteral("ERROR"));
    QCOMPARE(messages.at(0).text, QStringLiteral("未选择端子类型！\r\n\r\n No type is selected!"));
    QCOMPARE(messages.at(2).text,
             QStringLiteral("未选择分辨率！\r\n\r\n No resolution is selected!"));
}

void TestSignalSettingsModel::boardVersion()
{
    SignalRig rig(3, 5);
    QCOMPARE(SignalSettingsModel::boardKindEntries().size(), 5);
    // Kinds 0 and 1 offer no port to choose. Kind 3 lists the 3 outputs and kind 4 the 5 inputs,
    // numbered from 1 for the user, while requestBoardVersion takes ports from 0.
    QVERIFY(rig.model.versionPortEntries(0).isEmpty());
    QVERIFY(rig.model.versionPortEntries(1).isEmpty());
    QCOMPARE(rig.model.versionPortEntries(3), (QStringList{"1", "2", "3"}));
    QCOMPARE(rig.model.versionPortEntries(4).size(), 5);

    QVERIFY(rig.model.requestBoardVersion(1, 0));
    QVERIFY(rig.model.requestBoardVersion(2, 2));
    QVERIFY(rig.model.requestBoardVersion(4, 4));
    QVERIFY(!rig.model.requestBoardVersion(2, 3)); // past the outputs
    QVERIFY(!rig.model.requestBoardVersion(5, 0));
    // The first payload byte is the port (0, 2, 4) and the second follows from the kind: 01, 02
    // and 44 for kinds 1, 2 and 4. The rest is zero. The two rejected calls leave no trace.
    QCOMPARE(rig.take(), frames({{0x96, "000100000000000000"},
                                 {0x96, "020200000000000000"},
                                 {0x96, "044400000000000000"}}));
}

void TestSignalSettingsModel::pagingWrapsAround()
{
    SignalRig rig(40, 20);
    // A page holds 16 rows, so 20 inputs need 2 pages and 40 outputs need 3.
    QCOMPARE(rig.model.inputPageCount(), 2);
    QCOMPARE(rig.model.outputPageCount(), 3);
    rig.model.stepInputPage(-1); // from the first page to the last
    QCOMPARE(rig.model.inputPage(), 1);
    QCOMPARE(rig.model.inputPortOfRow(0), 16);
    QCOMPARE(rig.model.inputPortOfRow(3), 19);
    // The last input page is only partly filled: row 3 is port 16 + 3 = 19, and row 4 would be
    // port 20, which does not exist. Rows without a port answer -1, which callers must check
    // before using it as a port.
    QCOMPARE(rig.model.inputPortOfRow(4), -1);
    rig.model.stepInputPage(1);
    QCOMPARE(rig.model.inputPage(), 0);
    rig.model.stepOutputPage(2);
    QCOMPARE(rig.model.outputPortOfRow(7), 39);
    QCOMPARE(rig.model.outputPortOfRow(8), -1);
    rig.model.stepOutputPage(1);
    QCOMPARE(rig.model.outputPage(), 0);

    // A matrix that shrank shows its last page until the user pages again.
    rig.model.stepOutputPage(2);
    // With 16 outputs there is a single page, so page 2, chosen just before, no longer exists and
    // page 0 is reported instead. Row 15 must then be port 15 and not 32 + 15.
    rig.boards.resize(16, 20);
    QCOMPARE(rig.model.outputPage(), 0);
    QCOMPARE(rig.model.outputPortOfRow(15), 15);
}

void TestSignalSettingsModel::wheelChoosesTheSection()
{
    SignalRig rig(32, 48);
    rig.model.wheel(-120, false); // towards the user: next page; more than 16 outputs: inputs
    QCOMPARE(rig.model.inputPage(), 1);
    QCOMPARE(rig.model.outputPage(), 0);
    rig.model.wheel(-120, true); // Ctrl: outputs
    QCOMPARE(rig.model.outputPage(), 1);
    // Wheel movement adds up until it reaches 120, one notch. The first 60 is kept and the second
    // completes a step back to page 0.
    rig.model.wheel(60, false); // half a notch does nothing yet
    QCOMPARE(rig.model.inputPage(), 1);
    rig.model.wheel(60, false);
    QCOMPARE(rig.model.inputPage(), 0);
    rig.model.wheel(240, false);
    // 48 inputs make 3 pages, so two steps back from page 0 go to page 2 and then to page 1.
    QCOMPARE(rig.model.inputPage(), 1); // two back from the first page, around the end

    SignalRig small(16, 48); // at most 16 outputs: the wheel pages them, there is only one
    small.model.wheel(-120, false);
    QCOMPARE(small.model.inputPage(), 0);
    QCOMPARE(small.model.outputPage(), 0);
}

void TestSignalSettingsModel::formatHotKeyAndCommands()
{
    SignalRig rig(32, 32);
    QVERIFY(!rig.model.inputFormatsEnabled());
    // The switch governs whether the list is shown as enabled. chooseInputFormat does not depend
    // on it: inputFormatIsTakenAsAnswered sends without ever switching it on.
    QVERIFY(!rig.model.inputFormatList(0).enabled);
    QVERIFY(rig.model.command(SignalSettingsModel::CommandToggleInputFormats));
    QVERIFY(rig.model.inputFormatList(0).enabled);
    QVERIFY(rig.model.command(SignalSettingsModel::CommandToggleInputFormats));
    QVERIFY(!rig.model.inputFormatsEnabled());

    // Left and right page the inputs, up and down the outputs. With 32 ports there are two pages
    // per side, so a step forward and a step back can be told apart from standing still only by
    // checking in between.
    QVERIFY(rig.model.command(SignalSettingsModel::CommandArrowRight));
    QVERIFY(rig.model.command(SignalSettingsModel::CommandArrowDown));
    QCOMPARE(rig.model.inputPage(), 1);
    QCOMPARE(rig.model.outputPage(), 1);
    QVERIFY(rig.model.command(SignalSettingsModel::CommandArrowLeft));
    QCOMPARE(rig.model.inputPage(), 0);
    QVERIFY(rig.model.command(SignalSettingsModel::CommandArrowUp));
    QCOMPARE(rig.model.outputPage(), 0);
    // A command the model does not know returns false, so the caller can tell that it was not
    // handled.
    QVERIFY(!rig.model.command(7028));
}

void TestSignalSettingsModel::languageChangeReadsAllWhenAnswered()
{
    SignalRig rig(2, 2);
    TextTables::instance().notifyLanguageChanged(); // not answered yet
    QVERIFY(rig.sender.sent.isEmpty());
    // Two conditions must hold before a language change reads the device again: it has answered,
    // and the link is connected. They are brought in one at a time so that a check missing on
    // either side would show as an unexpected request.
    rig.device.setDeviceAnswered(true);
    rig.link.connected = false;
    TextTables::instance().notifyLanguageChanged();
    QVERIFY(rig.sender.sent.isEmpty());
    rig.link.connected = true;
    TextTables::instance().notifyLanguageChanged();
    QCOMPARE(rig.take(), frames({{0xB0, "00e000"},
                                 {0xB0, "01e000"},
                                 {0xB7, "00800000000000"},
                                 {0xB7, "01800000000000"}}));
}

void TestSignalSettingsModel::operationsOfOtherPages()
{
    SignalRig rig;
    rig.model.upgrade(); // nobody listens yet: nothing happens
    rig.model.passToOsd(SignalSettingsModel::OsdCommand::AllInputsOn);
    int upgrades = 0;
    QList<SignalSettingsModel::OsdCommand> osd;
    // Connected only after the first pair of calls, so the counts below cover the second pair
    // alone. Signals are not stored for later listeners, and AllInputsOn must not turn up in the
    // list.
    QObject::connect(&rig.model, &SignalSettingsModel::upgradeRequested, [&] { ++upgrades; });
    QObject::connect(&rig.model, &SignalSettingsModel::osdCommandRequested,
                     [&](SignalSettingsModel::OsdCommand command) { osd << command; });
    rig.model.upgrade();
    rig.model.passToOsd(SignalSettingsModel::OsdCommand::AllOutputsReset);
    QCOMPARE(upgrades, 1);
    QCOMPARE(osd, QList{SignalSettingsModel::OsdCommand::AllOutputsReset});
    // The model only announces these operations through its signals and sends nothing to the
    // device itself.
    QVERIFY(rig.sender.sent.isEmpty());
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSignalSettingsModel)
#include "tst_signal_settings_model.moc"
