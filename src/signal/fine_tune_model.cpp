// The fine-tune model: slider ranges and enabling by board type, the picture and position
// requests, and the answers that move the sliders.
#include "signal/fine_tune_model.h"

#include "base/text_tables.h"
#include "device/board_states.h"
#include "device/device_state.h"
#include "device/wall_ports.h"
#include "link/link_control.h"
#include "link/matrix_commands.h"
#include "routing/port_names.h"
#include "signal/board_lists.h"
#include "signal/signal_settings_model.h"

namespace {

// Holds the range, value and enabled state of the picture and position sliders for one chosen
// picture output and one chosen position port, and turns user actions into device requests. A
// released slider is checked, clamped, stored and sent; an answer is matched against the chosen
// port, clamped and stored, and signals tell the view to redraw. What is enabled follows from the
// board types in the shared board states, so those must hold a new type before the enabling rules
// run again. Choosing a port clears the old values first, because they belong to another port.
constexpr int ReadFlag = MatrixCommands::ReadFlag;
constexpr int InputFlag = MatrixCommands::InputFlag;
constexpr int ValueFlag = MatrixCommands::ItemFlag; // bit 5: a set or read, clear: a step
// Both bit 4 and bit 5. For item 2 the flag byte is 0x22 for a set, 0x32 for the alternative
// request, 0x12 for a step down and 0x02 for a step up.
constexpr int AlternativeFlag = 0x30;
constexpr int StepDownFlag = 0x10;

constexpr int StandardMaximum = 255;
constexpr int StandardStep = 10;
constexpr int StandardSharpnessMaximum = 10;
constexpr int StandardSharpnessStep = 1;
constexpr int UhdMaximum = 100;
constexpr int UhdStep = 5;
constexpr int PositionMaximum = 100;
constexpr int PositionStep = 5;

// The first item number of a group as requests carry it. With the group sizes below, Basic covers
// 0 to 3, Gain 5 to 7 and Offset 8 to 10; item 4 belongs to no group.
int firstPictureIndex(FineTuneModel::PictureGroup group)
{
    switch (group) {
    case FineTuneModel::PictureGroup::Basic:
        return 0;
    case FineTuneModel::PictureGroup::Gain:
        return 5;
    case FineTuneModel::PictureGroup::Offset:
        return 8;
    }
    return 0;
}

int pictureGroupSize(FineTuneModel::PictureGroup group)
{
    return group == FineTuneModel::PictureGroup::Basic ? 4 : 3;
}

bool isPositionSlider(int slider)
{
    return slider >= FineTuneModel::HStart && slider < FineTuneModel::SliderCount;
}

} // namespace

FineTuneModel::FineTuneModel(const DeviceState &device, const BoardStates &boards,
                             RequestSender &sender, SignalSettingsModel &signalSettings,
                             const LinkControl *link, QObject *parent)
    : QObject(parent), m_device(device), m_boards(boards), m_sender(sender),
      m_signal(signalSettings), m_link(link), m_enhanced(device.enhancedDevice)
{
    setStandardRanges();
    // No picture port has been applied yet, so only the four basic sliders start enabled.
    for (int k = 0; k < PictureSliderCount; ++k)
        m_sliders[size_t(k)].enabled = k < 4;
    applyEnablingRules();
    // Every type answer for the chosen position port re-applies the enabling rules, the answers
    // to the page's own type reads included.
    connect(&signalSettings, &SignalSettingsModel::boardUpdated, this,
            [this](PortSide side, int port, BoardChange change) {
                if (change != BoardChange::Type || !positionChoiceValid())
                    return;
                // Side and port must both match, since an input and an output can have the same
                // port number.
                if ((side == PortSide::Input) == positionIsInput() && port == positionPort()) {
                    applyEnablingRules();
                    emit controlsChanged();
                }
            });
    connect(&TextTables::instance(), &TextTables::languageChanged, this,
            &FineTuneModel::languageChanged);
}

// Sliders are numbered without a gap, but the item numbers include the temperature, which has no
// slider. From TemperatureIndex on, the item is therefore one higher than the slider. A slider
// outside the picture group gives -1.
int FineTuneModel::pictureIndexOfSlider(int slider)
{
    if (slider < 0 || slider >= PictureSliderCount)
        return -1;
    return slider < TemperatureIndex ? slider : slider + 1;
}

// The inverse of pictureIndexOfSlider. The temperature item gives -1, so an answer for it moves no
// slider.
int FineTuneModel::sliderOfPictureIndex(int index)
{
    if (index < 0 || index > LastPictureIndex || index == TemperatureIndex)
        return -1;
    return index < TemperatureIndex ? index : index - 1;
}

QString FineTuneModel::overscanCaptionKey() const
{
    return m_outputCaption ? QStringLiteral("NAMESPACE_PQ::String_Overscan_Fine_Tune_OutputBoard")
                           : QStringLiteral("NAMESPACE_PQ::String_Overscan_Fine_Tune");
}

QString FineTuneModel::titleKey() const
{
    return m_enhanced ? QStringLiteral("String_PictureQuality")
                      : QStringLiteral("String_PictureQuality_And_Position");
}

QStringList FineTuneModel::picturePortEntries() const
{
    QStringList entries;
    for (int output = 0; output < m_boards.outputCount(); ++output)
        entries << defaultPortLabel(false, output);
    return entries;
}

// Inputs come first, then outputs. positionIsInput and positionPort split the chosen index at the
// input count, so this order must not change without them.
QStringList FineTuneModel::positionPortEntries() const
{
    QStringList entries;
    for (int input = 0; input < m_boards.inputCount(); ++input)
        entries << defaultPortLabel(true, input);
    for (int output = 0; output < m_boards.outputCount(); ++output)
        entries << defaultPortLabel(false, output);
    return entries;
}

// A stored choice beyond the current output count counts as output 0, without being overwritten.
// The result can thus be out of range only when there are no outputs at all, which is what
// picturePortValid detects.
int FineTuneModel::picturePort() const
{
    return m_picturePort < m_boards.outputCount() ? m_picturePort : 0;
}

// The same fallback as for the picture port, over inputs and outputs together; positionChoiceValid
// fails only when the device has neither.
int FineTuneModel::positionChoice() const
{
    return m_positionChoice < m_boards.inputCount() + m_boards.outputCount() ? m_positionChoice : 0;
}

bool FineTuneModel::picturePortValid() const
{
    return picturePort() < m_boards.outputCount();
}

bool FineTuneModel::positionChoiceValid() const
{
    return positionChoice() < m_boards.inputCount() + m_boards.outputCount();
}

bool FineTuneModel::positionIsInput() const
{
    return positionChoice() < m_boards.inputCount();
}

// With 8 inputs, choice 3 is input 3 and choice 10 is output 2.
int FineTuneModel::positionPort() const
{
    return positionIsInput() ? positionChoice() : positionChoice() - m_boards.inputCount();
}

int FineTuneModel::positionSideFlag() const
{
    return positionIsInput() ? InputFlag : 0;
}

// Writes the range of every slider, so it also takes back the UHD ranges. Values and enabled
// states are left alone.
void FineTuneModel::setStandardRanges()
{
    for (int k = 0; k < SliderCount; ++k) {
        SliderState &state = m_sliders[size_t(k)];
        if (isPositionSlider(k)) {
            state.maximum = PositionMaximum;
            state.pageStep = PositionStep;
        } else if (k == Sharpness) {
            state.maximum = StandardSharpnessMaximum;
            state.pageStep = StandardSharpnessStep;
        } else {
            state.maximum = StandardMaximum;
            state.pageStep = StandardStep;
        }
    }
}

void FineTuneModel::clearSliders(int first, int last)
{
    for (int k = first; k <= last; ++k) {
        m_sliders[size_t(k)].value = 0;
        m_sliders[size_t(k)].shown = false;
    }
}

// Only resets the sliders for the new output; no request is sent, so the values stay hidden until
// a read is answered or the user moves a slider.
void FineTuneModel::choosePicturePort(int output)
{
    if (output < 0 || output >= m_boards.outputCount())
        return;
    m_picturePort = output;
    applyPictureChoice();
    emit controlsChanged();
    emit slidersChanged();
}

void FineTuneModel::applyPictureChoice()
{
    if (!picturePortValid())
        return;
    const int type = m_boards.output(picturePort()).type;
    m_basicEnabled = type != BoardType::HdmiDirect;
    // Back to the standard ranges first; otherwise a port chosen after a UHD one would keep its
    // maximum of 100.
    setStandardRanges();
    if (BoardType::isUhd(type)) {
        for (int k = Brightness; k <= Sharpness; ++k) {
            m_sliders[size_t(k)].maximum = UhdMaximum;
            m_sliders[size_t(k)].pageStep = UhdStep;
        }
    }
    // The gain and offset sliders stay disabled for every board type; the basic four depend on the
    // board only.
    for (int k = 0; k < PictureSliderCount; ++k)
        m_sliders[size_t(k)].enabled = k <= Sharpness && m_basicEnabled;
    clearSliders(Brightness, BOffset);
}

void FineTuneModel::choosePositionPort(int choice)
{
    if (choice < 0 || choice >= m_boards.inputCount() + m_boards.outputCount())
        return;
    m_positionChoice = choice;
    // Both position groups are cleared, because the new port may use the other group than the old
    // one did.
    clearSliders(HStart, VgaVSize);
    m_sourceLabel.clear();
    applyEnablingRules();
    emit controlsChanged();
    emit slidersChanged();
    // Reads the input again over a live link. A type answer comes back through boardUpdated, which
    // applies the enabling rules once more, so the rules above work with the last known type until
    // then.
    if (positionIsInput() && m_link && m_link->activeTransportConnected())
        m_signal.readInput(positionPort());
}

// Derives the enabled controls and the source label from the type of the chosen port. It emits
// nothing, so callers emit controlsChanged afterwards. For an input at most one slider group is
// enabled: the first for CVBS and YPbPr, the VGA group for VGA, neither for other types.
void FineTuneModel::applyEnablingRules()
{
    if (!positionChoiceValid()) {
        m_overscanEnabled = m_vgaEnabled = m_autoConfigEnabled = false;
    } else if (positionIsInput()) {
        const int type = m_boards.input(positionPort()).type;
        m_overscanEnabled = type == BoardType::Cvbs || type == BoardType::YPbPr;
        m_vgaEnabled = type == BoardType::Vga;
        m_autoConfigEnabled = m_vgaEnabled;
        m_outputCaption = false;
        // Input types outside the range from DVI to HDMI get an empty source label.
        m_sourceLabel = type >= BoardType::Dvi && type <= BoardType::Hdmi
                            ? BoardLists::typeName(type)
                            : QString();
    } else {
        const int type = m_boards.output(positionPort()).type;
        m_overscanEnabled = type != BoardType::Fiber && type != BoardType::HdmiDirect;
        m_vgaEnabled = false;
        // For an output, "Auto Config" sends the alternative request of the first group.
        m_autoConfigEnabled = m_overscanEnabled;
        m_outputCaption = true;
        m_sourceLabel = BoardLists::typeName(BoardType::Hdmi);
    }
    for (int k = HStart; k <= VSize; ++k)
        m_sliders[size_t(k)].enabled = m_overscanEnabled;
    for (int k = VgaHStart; k <= VgaVSize; ++k)
        m_sliders[size_t(k)].enabled = m_vgaEnabled;
}

// The flags carry the request kind in the upper bits and the item number in the lower ones. False
// means the request was not sent.
bool FineTuneModel::sendPicture(int flags, int value)
{
    return sendRequest(m_sender,
                       MatrixCommands::pictureValue(picturePort(), uint8_t(flags), value));
}

// Adds the side flag itself, so callers pass only the request kind and the item.
bool FineTuneModel::sendPosition(int flags, int value)
{
    return sendRequest(m_sender, MatrixCommands::positionValue(
                                     positionPort(), uint8_t(positionSideFlag() | flags), value));
}

// Stores the released value and returns the clamped one, which is what the request then carries:
// 130 on a UHD slider with maximum 100 is stored and sent as 100. It runs before the send, so a
// failed send leaves the new value on the slider. The slider index is not checked here; callers do
// that first.
int FineTuneModel::takeSliderValue(int slider, int value)
{
    SliderState &state = m_sliders[size_t(slider)];
    state.value = qBound(0, value, state.maximum);
    state.shown = true;
    emit slidersChanged();
    return state.value;
}

bool FineTuneModel::pictureReleased(int slider, int value)
{
    const int index = pictureIndexOfSlider(slider);
    // The index test must come first: it keeps a slider outside the picture group from being used
    // to index the array.
    if (index < 0 || !picturePortValid() || !m_sliders[size_t(slider)].enabled)
        return false;
    return sendPicture(ValueFlag | index, takeSliderValue(slider, value));
}

// Sends one read per item, 0 to 3, and the answers arrive separately through pictureValue. The
// first failed send ends the loop, but requests already sent stand. The Gain and Offset groups are
// refused.
bool FineTuneModel::pictureRead(PictureGroup group)
{
    if (group != PictureGroup::Basic || !m_basicEnabled || !picturePortValid())
        return false;
    const int first = firstPictureIndex(group);
    for (int index = first; index < first + pictureGroupSize(group); ++index) {
        if (!sendPicture(ReadFlag | ValueFlag | index, 0))
            return false;
    }
    return true;
}

bool FineTuneModel::pictureAlternative(PictureGroup group)
{
    if (group != PictureGroup::Basic || !m_basicEnabled || !picturePortValid())
        return false;
    const int first = firstPictureIndex(group);
    for (int index = first; index < first + pictureGroupSize(group); ++index) {
        if (!sendPicture(AlternativeFlag | index, 0))
            return false;
    }
    return true;
}

// The temperature control is part of the page but never enabled, so this sends nothing.
bool FineTuneModel::temperatureAlternative()
{
    return false;
}

// Only outputs can belong to a wall, and without a wall object no output counts as used.
bool FineTuneModel::positionOutputInWall() const
{
    return !positionIsInput() && m_wall && m_wall->isOutputInWall(positionPort());
}

void FineTuneModel::showWallMessage()
{
    emit messageRaised(Severity::Information, uiText("String_PictureQuality"),
                       uiText("NAMESPACE_TVWALL::Notification_PortUsedInTVWall"));
}

bool FineTuneModel::positionRead()
{
    if (!switchEnabled() || !positionChoiceValid())
        return false;
    // An input is asked for item 0 only, an output for every item.
    const int items = positionIsInput() ? 1 : PositionItems;
    for (int index = 0; index < items; ++index) {
        if (!sendPosition(ReadFlag | ValueFlag | index, 0))
            return false;
    }
    return true;
}

bool FineTuneModel::positionReadItem(int index)
{
    if (index < 0 || index >= PositionItems || !switchEnabled() || !positionChoiceValid())
        return false;
    return sendPosition(ReadFlag | ValueFlag | index, 0);
}

bool FineTuneModel::positionAlternative()
{
    if (!switchEnabled() || !positionChoiceValid())
        return false;
    // An output used in a wall gets the message instead of the request; reading it remains
    // possible through positionRead.
    if (positionOutputInWall()) {
        showWallMessage();
        return false;
    }
    const int items = positionIsInput() ? 1 : PositionItems;
    for (int index = 0; index < items; ++index) {
        if (!sendPosition(AlternativeFlag | index, 0))
            return false;
    }
    return true;
}

bool FineTuneModel::autoConfig()
{
    if (!m_autoConfigEnabled || !positionChoiceValid())
        return false;
    // For an input, auto config is a single fine-tune switch request with "on"; applyEnablingRules
    // enables it for VGA inputs only.
    if (positionIsInput())
        return sendRequest(m_sender, MatrixCommands::fineTuneSwitch(positionPort(), true, true));
    for (int index = 0; index < PositionItems; ++index) {
        if (!sendPosition(AlternativeFlag | index, 0))
            return false;
    }
    return true;
}

bool FineTuneModel::fineTuneSwitch(bool on)
{
    if (!switchEnabled() || !positionChoiceValid())
        return false;
    return sendRequest(m_sender,
                       MatrixCommands::fineTuneSwitch(positionPort(), positionIsInput(), on));
}

// Sends the direction only, with value 0. The stored slider value doesn't change here, as the
// model doesn't know the size of the device's step.
bool FineTuneModel::positionStep(int index, bool up)
{
    if (index < 0 || index >= PositionItems || !switchEnabled() || !positionChoiceValid())
        return false;
    return sendPosition((up ? 0 : StepDownFlag) | index, 0);
}

bool FineTuneModel::positionReleased(int slider, int value)
{
    if (!isPositionSlider(slider) || !m_sliders[size_t(slider)].enabled || !positionChoiceValid())
        return false;
    // Both slider groups use the same item numbers, so the remainder brings a VGA slider to the
    // item of its counterpart in the first group.
    const int index = (slider - HStart) % PositionItems;
    if (positionOutputInWall()) {
        // The slider goes back to what the device last said until the read answer arrives.
        emit slidersChanged();
        // Asks for the device's value instead of setting one, and the result tells whether this
        // read was sent.
        const bool sent = sendPosition(ReadFlag | ValueFlag | index, 0);
        showWallMessage();
        return sent;
    }
    return sendPosition(ValueFlag | index, takeSliderValue(slider, value));
}

void FineTuneModel::readInputSource()
{
    if (!positionChoiceValid())
        return;
    if (positionIsInput()) {
        // The label stays empty until the type is reported and applyEnablingRules fills it in
        // again.
        m_sourceLabel.clear();
        emit controlsChanged();
        sendRequest(m_sender,
                    MatrixCommands::portType(positionPort(), ReadFlag | InputFlag | ValueFlag, 0));
    } else {
        m_sourceLabel = BoardLists::typeName(BoardType::Hdmi);
        emit controlsChanged();
    }
}

// Chooses both current ports again, which clears their sliders and reads an input position port
// anew. The getters supply the ports, so a stored choice that fell out of range is replaced by 0
// here. A known command returns true even when there is no port to choose.
bool FineTuneModel::command(int id)
{
    if (id != CommandReadChosenPort)
        return false;
    choosePicturePort(picturePort());
    choosePositionPort(positionChoice());
    return true;
}

// Both choices go back to the first entry and the shown values are cleared. The port lists are
// announced before the controls and sliders, so a view can refill its lists before it shows the
// new choice.
void FineTuneModel::languageChanged()
{
    m_picturePort = 0;
    m_positionChoice = 0;
    applyPictureChoice();
    setStandardRanges();
    clearSliders(HStart, VgaVSize);
    applyEnablingRules();
    emit portListsChanged();
    emit controlsChanged();
    emit slidersChanged();
}

// Changes only the title key; ranges and enabling don't depend on the device variant.
void FineTuneModel::setEnhancedTitle(bool enhanced)
{
    if (m_enhanced == enhanced)
        return;
    m_enhanced = enhanced;
    emit controlsChanged();
}

// Answers for another port than the chosen one (a late answer after a new choice) would show
// that port's values on this one, so they are left out.
void FineTuneModel::pictureValue(int port, int /*flags*/, int item, int value)
{
    // The temperature item and unknown item numbers give -1 and are dropped before the array is
    // used.
    const int slider = sliderOfPictureIndex(item);
    if (slider < 0 || !picturePortValid() || port != picturePort())
        return;
    SliderState &state = m_sliders[size_t(slider)];
    state.value = qBound(0, value, state.maximum);
    state.shown = true;
    emit slidersChanged();
}

void FineTuneModel::positionValue(int port, int flags, int item, int value)
{
    // The side is compared as well as the port: with 8 inputs and choice 10 (output 2), an answer
    // for input 2 has the same port number but carries the input flag, so it is dropped.
    if (item < 0 || item >= PositionItems || !positionChoiceValid() || port != positionPort() ||
        bool(flags & InputFlag) != positionIsInput())
        return;
    // The values of a VGA input belong to the VGA group; every other port's to the first group.
    const bool vgaInput =
        positionIsInput() && m_boards.input(positionPort()).type == BoardType::Vga;
    // Item 1 of a VGA input lands on VgaHStart + 1, of any other port on HStart + 1. The group
    // follows the type known when the answer arrives.
    SliderState &state = m_sliders[size_t((vgaInput ? VgaHStart : HStart) + item)];
    state.value = qBound(0, value, state.maximum);
    state.shown = true;
    emit slidersChanged();
}

// Hides the values of both position groups; the chosen port and the enabled states stay.
void FineTuneModel::resetPositionControls()
{
    clearSliders(HStart, VgaVSize);
    emit slidersChanged();
}

// Reports for inputs other than the chosen one change nothing on this page. The board states must
// already hold the new type, because the rules read it from there.
void FineTuneModel::inputTypeReported(int input)
{
    if (positionChoiceValid() && positionIsInput() && positionPort() == input) {
        applyEnablingRules();
        emit controlsChanged();
    }
}
