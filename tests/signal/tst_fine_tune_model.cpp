// The fine-tune model: picture quality and position requests, ranges and enabling by board
// type, the answers that move the sliders and the wall guard, on a recording sender.
#include "base/text_tables.h"
#include "signal_fixtures.h"

#include <QSignalSpy>
#include <QtTest>

using Model = FineTuneModel;

// Drives one FineTuneModel per test through the SignalRig doubles and checks what it sends, shows
// and refuses. Board types enter as answers through the rig's board states, a port is then chosen
// by its list index, and a request or a device answer follows. Outgoing bytes are compared as
// whole frames from the recording sender, while answers are fed straight into pictureValue and
// positionValue. The order matters: the chosen port and its board type decide which groups accept
// a request, and take() empties the record, so each frame list covers only what was sent since the
// last take().
class TestFineTuneModel : public QObject
{
    Q_OBJECT
private slots:
    void brightnessOfOutput20();
    void pictureAnswersMoveTheirSlider();
    // Qt Test pairs a slot ending in _data with the slot of the same name, runs it first and then
    // repeats the test for each row, so the two names must change together.
    void pictureRangesAndEnabling_data();
    void pictureRangesAndEnabling();
    void pictureButtons();
    void positionEnabling_data();
    void positionEnabling();
    void choosingAnInputReadsItsType();
    void positionRequests();
    void positionAnswersAndErrorReset();
    void positionAnswerFillsTheGroupOfThePort_data();
    void positionAnswerFillsTheGroupOfThePort();
    void wallOutputIsNotMoved();
    void readInputSource();
    void enhancedTitleAndLanguage();
};

void TestFineTuneModel::brightnessOfOutput20()
{
    // 32 outputs make list index 19 valid. The default rig has only four.
    SignalRig rig(32, 16);
    QCOMPARE(rig.fineTune.picturePortEntries().at(19), QStringLiteral("Output20"));
    rig.fineTune.choosePicturePort(19);
    QVERIFY(rig.fineTune.pictureReleased(Model::Brightness, 128));
    // The payload is port, flags with item, value: index 19 is 0x13, 0x20 is a set of item 0, and
    // 128 is 0x80. take() also clears the record, so the four frames counted below belong to the
    // read alone.
    QCOMPARE(rig.take(), QList{SignalRig::frame(0xB2, "132080")});
    QCOMPARE(rig.fineTune.slider(Model::Brightness).value, 128);
    QVERIFY(rig.fineTune.slider(Model::Brightness).shown);
    // The set waits for any answer; a read waits for its own.
    QVERIFY(rig.fineTune.pictureRead(Model::PictureGroup::Basic));
    // The basic group is read with one request per slider, items 0 to 3, so the last frame carries
    // 0xA3 for sharpness.
    QCOMPARE(rig.sender.sent.size(), 4);
    QCOMPARE(rig.sender.sent.at(3).bytes, SignalRig::frame(0xB2, "13a300"));
    QVERIFY(rig.sender.sent.at(3).expectation->awaiting);
    QCOMPARE(rig.sender.sent.at(3).timeoutMs, 1000);
}

void TestFineTuneModel::pictureAnswersMoveTheirSlider()
{
    SignalRig rig;
    rig.fineTune.choosePicturePort(2);
    // The third argument is the item number and the last is the value. Items 4 and 11 have no
    // slider, so the loop below must find all of them still empty.
    rig.fineTune.pictureValue(2, 0xA4, 4, 77); // the temperature has no slider
    rig.fineTune.pictureValue(2, 0xAB, 11, 77);
    for (int k = 0; k < Model::PictureSliderCount; ++k)
        QVERIFY(!rig.fineTune.slider(k).shown);
    // Item 5 lands on RGain although item 4 has no slider, so an item number can't serve directly
    // as a count of the sliders before it.
    rig.fineTune.pictureValue(2, 0xA5, 5, 77);
    QCOMPARE(rig.fineTune.slider(Model::RGain).value, 77);
    QVERIFY(rig.fineTune.slider(Model::RGain).shown);
    rig.fineTune.pictureValue(2, 0xAA, 10, 300); // beyond the range: the slider's end
    QCOMPARE(rig.fineTune.slider(Model::BOffset).value, 255);
    // The chosen port is still 2, so an answer for port 1 must be dropped. Otherwise the page
    // would show one output's brightness under another's name.
    rig.fineTune.pictureValue(1, 0xA0, 0, 40); // a late answer for another port
    QVERIFY(!rig.fineTune.slider(Model::Brightness).shown);

    // A new choice empties the ten fields.
    rig.fineTune.choosePicturePort(1);
    QVERIFY(!rig.fineTune.slider(Model::RGain).shown);
    // Emptying resets the value as well as the shown flag: the 77 set above is gone, not merely
    // hidden.
    QCOMPARE(rig.fineTune.slider(Model::RGain).value, 0);
}

void TestFineTuneModel::pictureRangesAndEnabling_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("brightnessMax");
    QTest::addColumn<int>("brightnessStep");
    QTest::addColumn<int>("sharpnessMax");
    QTest::addColumn<int>("sharpnessStep");
    QTest::addColumn<bool>("basicEnabled");
    QTest::newRow("HDMI") << 7 << 255 << 10 << 10 << 1 << true;
    QTest::newRow("UHD-HDMI") << 9 << 100 << 5 << 100 << 5 << true;
    QTest::newRow("UHD-HDMI-2.2") << 12 << 100 << 5 << 100 << 5 << true;
    QTest::newRow("HDMI-Direct") << 8 << 255 << 10 << 10 << 1 << false;
}

void TestFineTuneModel::pictureRangesAndEnabling()
{
    QFETCH(int, type);
    QFETCH(bool, basicEnabled);
    SignalRig rig;
    // The type is reported before the port is chosen, so the choice already finds the board's
    // ranges and enabling in place.
    rig.outputType(3, type);
    rig.fineTune.choosePicturePort(3);
    // QTEST fetches the expected value from the named column itself, which is why these columns
    // have no QFETCH above.
    QTEST(rig.fineTune.slider(Model::Brightness).maximum, "brightnessMax");
    QTEST(rig.fineTune.slider(Model::Saturation).pageStep, "brightnessStep");
    QTEST(rig.fineTune.slider(Model::Sharpness).maximum, "sharpnessMax");
    QTEST(rig.fineTune.slider(Model::Sharpness).pageStep, "sharpnessStep");
    QCOMPARE(rig.fineTune.basicGroupEnabled(), basicEnabled);
    QCOMPARE(rig.fineTune.slider(Model::Contrast).enabled, basicEnabled);
    // The gain and offset ranges stay at 255 with a page step of 10 in each row, even where the
    // basic sliders drop to 100 and 5.
    QCOMPARE(rig.fineTune.slider(Model::GGain).maximum, 255);
    QCOMPARE(rig.fineTune.slider(Model::GOffset).pageStep, 10);
    for (int k = Model::RGain; k <= Model::BOffset; ++k)
        QVERIFY(!rig.fineTune.slider(k).enabled);
    // The return value tells whether the request was accepted. The value 3 fits both sharpness
    // ranges, 10 and 100, so only the enabling can make the result differ between rows.
    QCOMPARE(rig.fineTune.pictureReleased(Model::Sharpness, 3), basicEnabled);
    QVERIFY(!rig.fineTune.pictureReleased(Model::GGain, 3));
}

void TestFineTuneModel::pictureButtons()
{
    SignalRig rig;
    rig.fineTune.choosePicturePort(1);
    // No type was reported for this output, yet the basic group accepts the request. Its four
    // frames carry 0x30 plus the item, where a read carries 0xA0 plus the item.
    QVERIFY(rig.fineTune.pictureAlternative(Model::PictureGroup::Basic));
    QCOMPARE(rig.take(),
             (QList{SignalRig::frame(0xB2, "013000"), SignalRig::frame(0xB2, "013100"),
                    SignalRig::frame(0xB2, "013200"), SignalRig::frame(0xB2, "013300")}));
    // The gain, offset and temperature controls are never enabled.
    QVERIFY(!rig.fineTune.pictureRead(Model::PictureGroup::Gain));
    QVERIFY(!rig.fineTune.pictureAlternative(Model::PictureGroup::Offset));
    QVERIFY(!rig.fineTune.temperatureAlternative());
    QVERIFY(rig.sender.sent.isEmpty());

    // With two sends accepted, the four-item read fails at the third. The first two requests have
    // already gone out and are not taken back, although the call returns false.
    rig.sender.acceptedSends = 2; // the loop stops at the first refused send
    QVERIFY(!rig.fineTune.pictureRead(Model::PictureGroup::Basic));
    QCOMPARE(rig.sender.sent.size(), 2);
}

void TestFineTuneModel::positionEnabling_data()
{
    QTest::addColumn<bool>("input");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("overscan");
    QTest::addColumn<bool>("vga");
    QTest::addColumn<bool>("autoConfig");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("outputCaption");
    QTest::newRow("CVBS input") << true << 4 << true << false << false << "CVBS" << false;
    QTest::newRow("YPbPr input") << true << 5 << true << false << false << "YPbPr" << false;
    QTest::newRow("VGA input") << true << 6 << false << true << true << "VGA" << false;
    QTest::newRow("DVI input") << true << 3 << false << false << false << "DVI" << false;
    QTest::newRow("HDMI input") << true << 7 << false << false << false << "HDMI" << false;
    QTest::newRow("UHD input") << true << 9 << false << false << false << "" << false;
    QTest::newRow("HDMI output") << false << 7 << true << false << true << "HDMI" << true;
    QTest::newRow("Fiber output") << false << 0 << false << false << false << "HDMI" << true;
    QTest::newRow("HDMI-Direct output") << false << 8 << false << false << false << "HDMI" << true;
}

void TestFineTuneModel::positionEnabling()
{
    QFETCH(bool, input);
    QFETCH(int, type);
    QFETCH(bool, overscan);
    QFETCH(bool, vga);
    SignalRig rig;
    // With the link closed, choosing an input sends no type read, so the type reported just below
    // stays in force for the checks.
    rig.link.connected = false;
    if (input)
        rig.inputType(2, type);
    else
        rig.outputType(2, type);
    // The position list holds the inputs first and then the outputs. With four inputs, port 2 is
    // index 2 as an input and index 6 as an output.
    rig.fineTune.choosePositionPort(input ? 2 : 4 + 2);
    QCOMPARE(rig.fineTune.overscanGroupEnabled(), overscan);
    QCOMPARE(rig.fineTune.vgaGroupEnabled(), vga);
    QTEST(rig.fineTune.autoConfigEnabled(), "autoConfig");
    QTEST(rig.fineTune.sourceLabel(), "source");
    QFETCH(bool, outputCaption);
    QCOMPARE(rig.fineTune.overscanCaptionKey().endsWith("OutputBoard"), outputCaption);
    QCOMPARE(rig.fineTune.slider(Model::VStart).enabled, overscan);
    QCOMPARE(rig.fineTune.slider(Model::VgaHSize).enabled, vga);
    // A read needs one enabled group, whichever it is. A DVI input has neither, so its read is
    // refused.
    QCOMPARE(rig.fineTune.positionRead(), overscan || vga);
}

void TestFineTuneModel::choosingAnInputReadsItsType()
{
    SignalRig rig;
    QCOMPARE(rig.fineTune.positionPortEntries(),
             (QStringList{"Input1", "Input2", "Input3", "Input4", "Output1", "Output2", "Output3",
                          "Output4"}));
    // The spy watches the signal settings model, not the fine-tune model, because choosing an
    // input there has a side effect on the other page's row.
    QSignalSpy emptied(&rig.model, &SignalSettingsModel::portEmptied);
    rig.fineTune.choosePositionPort(1);
    QCOMPARE(rig.take(), QList{SignalRig::frame(0xB0, "01e000")});
    QCOMPARE(emptied.size(), 1); // the signal settings row is emptied as by its "Read"
    QVERIFY(!rig.fineTune.vgaGroupEnabled());

    // The answer to that read re-applies the rules; answers for other ports do not.
    rig.inputType(0, 6);
    QVERIFY(!rig.fineTune.vgaGroupEnabled());
    rig.inputType(1, 6);
    QVERIFY(rig.fineTune.vgaGroupEnabled());
    // So does a type set's acknowledgement, which has no read bit.
    rig.boards.onTypeAnswer(SignalRig::bytes(1, 0x60, 4));
    // Type 4 is CVBS, so the port moves from the VGA group to the overscan group without being
    // chosen again.
    QVERIFY(rig.fineTune.overscanGroupEnabled());

    rig.fineTune.choosePositionPort(5); // an output is not read
    rig.link.connected = false;
    rig.fineTune.choosePositionPort(2); // nor an input without an open link
    // Nothing has been sent since the take() above, so this one check covers both choices.
    QVERIFY(rig.sender.sent.isEmpty());
}

void TestFineTuneModel::positionRequests()
{
    SignalRig rig;
    rig.link.connected = false;
    // Type 6 is VGA, which enables the VGA group and auto configuration for this input.
    rig.inputType(3, 6);
    rig.fineTune.choosePositionPort(3);
    QVERIFY(rig.fineTune.positionRead());
    QVERIFY(rig.fineTune.positionAlternative());
    QVERIFY(rig.fineTune.autoConfig());
    QVERIFY(rig.fineTune.fineTuneSwitch(false));
    QVERIFY(rig.fineTune.positionStep(2, false));
    QVERIFY(rig.fineTune.positionReleased(Model::VgaVStart, 70));
    QVERIFY(!rig.fineTune.positionReleased(Model::VStart, 70)); // the disabled group
    // Six frames for seven calls, since the refused release sends nothing. For the VGA release,
    // 0x61 is a set of item 1 on an input and 70 is 0x46. Auto configuration and the switch share
    // 0x40 and differ in the last byte, 1 against 0.
    QCOMPARE(rig.take(),
             (QList{SignalRig::frame(0xB3, "03e000"), SignalRig::frame(0xB3, "037000"),
                    SignalRig::frame(0xB5, "034001"), SignalRig::frame(0xB5, "034000"),
                    SignalRig::frame(0xB3, "035200"), SignalRig::frame(0xB3, "036146")}));

    rig.fineTune.choosePositionPort(4 + 1); // Output2
    QVERIFY(rig.fineTune.positionStep(3, true));
    // A step is sent without an expectation and with 300 ms, unlike the picture read, which awaits
    // its answer for 1000 ms.
    QCOMPARE(rig.sender.sent.at(0).timeoutMs, 300);
    QVERIFY(!rig.sender.sent.at(0).expectation);
    QVERIFY(rig.fineTune.positionRead());
    QVERIFY(rig.fineTune.autoConfig()); // the alternative request of all four for an output
    // Nine frames: one step, four reads and four alternatives. An output is asked item by item,
    // whereas the input above was read with the single request 0xE0.
    QCOMPARE(rig.take(), (QList{SignalRig::frame(0xB3, "010300"), SignalRig::frame(0xB3, "01a000"),
                                SignalRig::frame(0xB3, "01a100"), SignalRig::frame(0xB3, "01a200"),
                                SignalRig::frame(0xB3, "01a300"), SignalRig::frame(0xB3, "013000"),
                                SignalRig::frame(0xB3, "013100"), SignalRig::frame(0xB3, "013200"),
                                SignalRig::frame(0xB3, "013300")}));
}

void TestFineTuneModel::positionAnswersAndErrorReset()
{
    SignalRig rig;
    rig.link.connected = false;
    rig.fineTune.choosePositionPort(4); // Output1
    // Output1 is index 4 in the list but port 0 in the answer. In 0xA2 the input bit 0x40 is clear
    // and the item is 2, so the value goes to HSize.
    rig.fineTune.positionValue(0, 0xA2, 2, 61);
    QCOMPARE(rig.fineTune.slider(Model::HSize).value, 61);
    QVERIFY(rig.fineTune.slider(Model::HSize).shown);
    // 0xE1 carries the input bit 0x40, so port 0 means Input1 here. Comparing port numbers alone
    // would let this answer move Output1's slider.
    rig.fineTune.positionValue(0, 0xE1, 1, 20); // Input1, not the chosen output
    rig.fineTune.positionValue(0, 0xA4, 4, 20); // no such item
    QVERIFY(!rig.fineTune.slider(Model::VStart).shown);

    rig.fineTune.resetPositionControls();
    // The loop runs from HStart to the end of the slider list, so it covers sliders that were
    // never filled as well as HSize.
    for (int k = Model::HStart; k < Model::SliderCount; ++k) {
        QCOMPARE(rig.fineTune.slider(k).value, 0);
        QVERIFY(!rig.fineTune.slider(k).shown);
    }
}

void TestFineTuneModel::positionAnswerFillsTheGroupOfThePort_data()
{
    QTest::addColumn<int>("choice"); // in the position list: inputs 0..3, then outputs
    QTest::addColumn<int>("type");   // of the input board, -1 for an output
    QTest::addColumn<int>("flags");  // of the answer
    QTest::addColumn<int>("slider"); // that shows the answer
    QTest::addColumn<int>("other");  // the same item of the other group, left empty
    // 0xE2 is item 2 of an input, and the same flags serve the VGA and CVBS rows. Only the board
    // type decides which group is filled.
    QTest::newRow("VGA input") << 1 << 6 << 0xE2 << int(Model::VgaHSize) << int(Model::HSize);
    QTest::newRow("CVBS input") << 1 << 4 << 0xE2 << int(Model::HSize) << int(Model::VgaHSize);
    QTest::newRow("output") << 5 << -1 << 0xA2 << int(Model::HSize) << int(Model::VgaHSize);
}

// The device's answer, to a read or to a step, shows in the group the port uses.
void TestFineTuneModel::positionAnswerFillsTheGroupOfThePort()
{
    QFETCH(int, choice);
    QFETCH(int, type);
    QFETCH(int, flags);
    QFETCH(int, slider);
    QFETCH(int, other);
    SignalRig rig;
    rig.link.connected = false;
    if (type >= 0)
        rig.inputType(choice, type);
    rig.fineTune.choosePositionPort(choice);
    QVERIFY(rig.fineTune.positionStep(2, true));
    QCOMPARE(rig.take().size(), 1); // the step alone, no read after it
    // Answers carry the port number within its own side, so list index 5 becomes output port 1.
    rig.fineTune.positionValue(choice < 4 ? choice : choice - 4, flags, 2, 44);
    QCOMPARE(rig.fineTune.slider(slider).value, 44);
    QVERIFY(rig.fineTune.slider(slider).shown);
    QVERIFY(!rig.fineTune.slider(other).shown);
}

void TestFineTuneModel::wallOutputIsNotMoved()
{
    SignalRig rig;
    // The wall holds output port 2, which is Output3 at list index 6.
    rig.wall.outputs = {2};
    rig.fineTune.choosePositionPort(4 + 2);
    // The release still returns true, because a request did go out: a read of HStart in place of
    // the set. The 80 is not kept, so the slider stays empty until the device answers.
    QVERIFY(rig.fineTune.positionReleased(Model::HStart, 80));
    QCOMPARE(rig.take(), QList{SignalRig::frame(0xB3, "02a000")}); // read back instead
    QVERIFY(!rig.fineTune.slider(Model::HStart).shown);
    QVERIFY(!rig.fineTune.positionAlternative());
    QVERIFY(rig.sender.sent.isEmpty());
    const auto messages = rig.notifier.messages();
    // One message for the release and one for the alternative, though only the alternative was
    // refused outright.
    QCOMPARE(messages.size(), 2);
    for (const auto &message : messages) {
        QCOMPARE(message.caption, QStringLiteral("FineTune:PQ"));
        QCOMPARE(message.text,
                 QStringLiteral("Current port is used in TV Wall, can not change its settings!"));
    }
    // An input of the same number is not an output of the wall.
    rig.inputType(2, 4);
    rig.link.connected = false;
    rig.fineTune.choosePositionPort(2);
    QVERIFY(rig.fineTune.positionReleased(Model::HStart, 80));
    // The set goes out as usual: 0x60 is item 0 of an input and 0x50 is 80.
    QCOMPARE(rig.take(), QList{SignalRig::frame(0xB3, "026050")});
}

void TestFineTuneModel::readInputSource()
{
    SignalRig rig;
    rig.inputType(1, 5);
    rig.link.connected = false;
    rig.fineTune.choosePositionPort(1);
    QCOMPARE(rig.fineTune.sourceLabel(), QStringLiteral("YPbPr"));
    rig.take();
    rig.fineTune.readInputSource();
    // The label is emptied at once and returns only with the type answer, even when the type is
    // the same as before.
    QCOMPARE(rig.fineTune.sourceLabel(), QString());
    QCOMPARE(rig.take(), QList{SignalRig::frame(0xB0, "01e000")});
    rig.inputType(1, 5);
    QCOMPARE(rig.fineTune.sourceLabel(), QStringLiteral("YPbPr"));

    rig.fineTune.choosePositionPort(4);
    rig.fineTune.readInputSource();
    // An output's label is fixed to HDMI, so no type has to be requested.
    QCOMPARE(rig.fineTune.sourceLabel(), QStringLiteral("HDMI"));
    QVERIFY(rig.sender.sent.isEmpty());
}

void TestFineTuneModel::enhancedTitleAndLanguage()
{
    SignalRig rig;
    QCOMPARE(rig.fineTune.titleKey(), QStringLiteral("String_PictureQuality_And_Position"));
    rig.fineTune.setEnhancedTitle(true);
    QVERIFY(rig.fineTune.enhanced());
    QCOMPARE(uiText(rig.fineTune.titleKey().toStdString()), QStringLiteral("FineTune:PQ"));

    // Type 10 gives the brightness range of 100, which makes the return to 255 after the language
    // change visible.
    rig.outputType(3, 10);
    rig.fineTune.choosePicturePort(3);
    rig.link.connected = false;
    rig.fineTune.choosePositionPort(6);
    QCOMPARE(rig.fineTune.slider(Model::Brightness).maximum, 100);
    QSignalSpy lists(&rig.fineTune, &FineTuneModel::portListsChanged);
    // The text tables are a shared instance, so the model hears of the change without being passed
    // it. It rebuilds its port lists, and both choices fall back to index 0.
    TextTables::instance().notifyLanguageChanged();
    QCOMPARE(lists.size(), 1);
    QCOMPARE(rig.fineTune.picturePort(), 0);
    QCOMPARE(rig.fineTune.positionChoice(), 0);
    // Output1 has no reported type, so the range is 255 again. This shows that the rules were
    // applied anew for the new choice and not left over from Output4.
    QCOMPARE(rig.fineTune.slider(Model::Brightness).maximum, 255);

    // The 3007 command on entering the page chooses both ports again: the input is read.
    rig.link.connected = true;
    rig.take();
    QVERIFY(rig.fineTune.command(FineTuneModel::CommandReadChosenPort));
    // A single frame, the type read of Input1: choosing the picture port again sends nothing.
    QCOMPARE(rig.take(), QList{SignalRig::frame(0xB0, "00e000")});
}

QTEST_GUILESS_MAIN(TestFineTuneModel)
#include "tst_fine_tune_model.moc"
