// The fine-tune page: its control table, sliders whose release sends, and the model's state
// shown as ranges, values, enabled controls and captions.
#include "signal/ui/fine_tune_page.h"

#include "base/text_tables.h"
#include "signal/fine_tune_model.h"
#include "widgets/look.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <initializer_list>
#include <tuple>

namespace {

using Model = FineTuneModel;
using Id = FineTunePage::ControlId;

// The sizes are in pixels and serve layoutControls; Gap and RowGap are also handed to the control
// groups as the distances between neighbours. Text widths are not fixed here, since they are
// measured from the current language's font metrics and then widened by the paddings.
constexpr int Margin = 10;
constexpr int Gap = 6;
constexpr int RowGap = 4;
constexpr int RowHeight = 22;
constexpr int SliderWidth = 210;
constexpr int FieldWidth = 44;
constexpr int StepWidth = 34;
constexpr int ColumnSpacing = 24;
constexpr int BoxInset = 10;
constexpr int BoxCaption = 22;
constexpr int ComboArrow = 30;
constexpr int ButtonPadding = 18;
constexpr int LabelPadding = 8;
constexpr int PositionRows = Model::PositionItems;

// The page's rows in their order: the four basic values, the temperature, gains and offsets.
constexpr const char *PictureKeys[Model::PictureSliderCount] = {
    "NAMESPACE_PQ::String_Brightness", "NAMESPACE_PQ::String_Contrast",
    "NAMESPACE_PQ::String_Saturation", "NAMESPACE_PQ::String_Sharpness",
    "NAMESPACE_PQ::String_R_Gain",     "NAMESPACE_PQ::String_G_Gain",
    "NAMESPACE_PQ::String_B_Gain",     "NAMESPACE_PQ::String_R_Offset",
    "NAMESPACE_PQ::String_G_Offset",   "NAMESPACE_PQ::String_B_Offset"};
// The index in this array is the row number used everywhere for both position groups: it is added
// to the column ids and also passed to positionStep. Reordering the keys alone would put captions
// on the wrong sliders.
constexpr const char *PositionKeys[PositionRows] = {
    "NAMESPACE_PQ::String_H_Start", "NAMESPACE_PQ::String_V_Start", "NAMESPACE_PQ::String_H_Size",
    "NAMESPACE_PQ::String_V_Size"};

// Builds an entry through controlEntry and then sets the extended style, so that a control with a
// sunken edge can be written as one expression in the table. The anchor is the id of the control
// this one is placed against, or 0 for a control with a fixed position.
ControlEntry entry(int id, int anchor, int placement, const char *key, std::uint32_t style,
                   std::int32_t extended = ControlExtendedStyle::None)
{
    ControlEntry control = controlEntry(id, anchor, placement, key, style);
    control.extendedStyle = extended;
    return control;
}

QString stepUpText()
{
    return QStringLiteral("+1");
}
QString stepDownText()
{
    return QStringLiteral("-1");
}

// Describes which controls exist and what each one hangs on, but no sizes: layoutControls fills
// those in later under the same ids. An entry with a null key gets no caption from the table, so
// the constructor, showControls or the lists have to supply its content.
ControlTable fineTuneTable()
{
    using namespace ControlStyle;
    constexpr std::uint32_t Label = Visible | AlignLeft;
    constexpr std::uint32_t Push = Visible | PushButton;
    constexpr std::uint32_t Field = Visible | ReadOnly | AlignCenter;
    constexpr int Right = Placement::Default;
    // Hangs a control under its anchor and aligns it to the same column; the alias Right above
    // places it beside the anchor instead.
    constexpr int Below = Placement::Below | Placement::SameColumn;

    ControlGroup boxes{ControlClass::Button, Gap, RowGap, {}};
    ControlGroup statics{ControlClass::Static, Gap, RowGap, {}};
    ControlGroup sliders{ControlClass::TrackBar, Gap, RowGap, {}};
    ControlGroup fields{ControlClass::Edit, Gap, RowGap, {}};
    ControlGroup buttons{ControlClass::Button, Gap, RowGap, {}};
    ControlGroup combos{ControlClass::ComboBox, Gap, RowGap, {}};

    // Picture quality, left column.
    statics.controls.push_back(entry(Id::PicturePortLabel, 0, Placement::Fixed,
                                     "NAMESPACE_PQ::String_Select_Port_PQ", Label));
    combos.controls.push_back(
        entry(Id::PicturePortList, Id::PicturePortLabel, Right, nullptr, Visible | DropDownList));
    // Holds the label that the next row hangs under. Each pass moves it on, so the labels form a
    // chain down the left column and a row can be inserted without touching the others.
    int above = Id::PicturePortLabel;
    for (int k = 0; k < Model::PictureSliderCount; ++k) {
        // The temperature row is not one of the model's sliders, so it is slipped in before the
        // first gain row. It hangs under the label of row RGain - 1, and the gain row then hangs
        // under it, which is why "above" is redirected here.
        if (k == Model::RGain) {
            statics.controls.push_back(entry(Id::TemperatureLabel, above, Below,
                                             "NAMESPACE_PQ::String_Temperature", Label));
            combos.controls.push_back(entry(Id::TemperatureList, Id::TemperatureLabel, Right,
                                            nullptr, Visible | DropDownList));
            buttons.controls.push_back(entry(Id::TemperatureDefault, Id::TemperatureList, Right,
                                             "NAMESPACE_MATRIX::Button_LoadDefault", Push));
            above = Id::TemperatureLabel;
        }
        statics.controls.push_back(
            entry(Id::PictureLabel + k, above, Below, PictureKeys[k], Label));
        sliders.controls.push_back(
            entry(Id::PictureSlider + k, Id::PictureLabel + k, Right, nullptr, Visible));
        fields.controls.push_back(entry(Id::PictureField + k, Id::PictureSlider + k, Right, nullptr,
                                        Field, ControlExtendedStyle::ClientEdge));
        above = Id::PictureLabel + k;
    }
    // Each read button stands beside the value field of the first row of its group, so the pairs
    // line up with the brightness, red gain and red offset rows.
    const std::pair<int, int> pairs[] = {{Id::BasicRead, int(Id::PictureField) + Model::Brightness},
                                         {Id::GainRead, int(Id::PictureField) + Model::RGain},
                                         {Id::OffsetRead, int(Id::PictureField) + Model::ROffset}};
    for (const auto &[read, field] : pairs) {
        buttons.controls.push_back(
            entry(read, field, Right, "NAMESPACE_MATRIX::Button_Read", Push));
        // The second button's id is taken as read + 1, for example BasicRead 8200 and BasicDefault
        // 8201. The enum has to keep each Default id directly after its Read id; the position
        // groups below and layoutControls rely on this too.
        buttons.controls.push_back(
            entry(read + 1, read, Right, "NAMESPACE_MATRIX::Button_LoadDefault", Push));
    }

    // Picture position, right column.
    statics.controls.push_back(entry(Id::PositionPortLabel, Id::BasicDefault,
                                     Placement::RightOf | Placement::FixedY,
                                     "NAMESPACE_PQ::String_Select_Port_Position", Label));
    combos.controls.push_back(
        entry(Id::PositionPortList, Id::PositionPortLabel, Right, nullptr, Visible | DropDownList));
    buttons.controls.push_back(entry(Id::ReadSource, Id::PositionPortLabel, Below,
                                     "NAMESPACE_PQ::String_Read_Input_Src", Push));
    // The text has no key because it comes from the model's sourceLabel(), set in showControls.
    statics.controls.push_back(entry(Id::SourceLabel, Id::ReadSource, Right, nullptr,
                                     Visible | AlignCenter, ControlExtendedStyle::ClientEdge));
    buttons.controls.push_back(entry(Id::SwitchOn, Id::SourceLabel, Right, "String_ON", Push));
    buttons.controls.push_back(entry(Id::SwitchOff, Id::SwitchOn, Right, "String_OFF", Push));
    struct Group
    {
        int box, label, slider, field, up, down, read, anchor;
        const char *caption;
    };
    // Both groups have the same structure and differ in ids, anchor and caption. The overscan
    // caption is null because it depends on the model's state, and showControls sets it. The VGA
    // box hangs on the overscan box, which puts the groups one under the other.
    const Group groups[] = {
        {Id::OverscanBox, Id::OverscanLabel, Id::OverscanSlider, Id::OverscanField, Id::OverscanUp,
         Id::OverscanDown, Id::OverscanRead, Id::ReadSource, nullptr},
        {Id::VgaBox, Id::VgaLabel, Id::VgaSlider, Id::VgaField, Id::VgaUp, Id::VgaDown, Id::VgaRead,
         Id::OverscanBox, "NAMESPACE_PQ::String_VGA_Fine_Tune"},
    };
    for (const Group &group : groups) {
        boxes.controls.push_back(
            entry(group.box, group.anchor, Below, group.caption, Visible | GroupBox));
        for (int j = 0; j < PositionRows; ++j) {
            // The rows hang below what the box hangs below, moved inside the box by margins.
            statics.controls.push_back(entry(group.label + j,
                                             j == 0 ? group.anchor : group.label + j - 1, Below,
                                             PositionKeys[j], Label));
            sliders.controls.push_back(
                entry(group.slider + j, group.label + j, Right, nullptr, Visible));
            fields.controls.push_back(entry(group.field + j, group.slider + j, Right, nullptr,
                                            Field, ControlExtendedStyle::ClientEdge));
            // The step buttons have no key, since their "+1" and "-1" are not translated; the
            // constructor writes those texts after the widgets exist.
            buttons.controls.push_back(entry(group.up + j, group.field + j, Right, nullptr, Push));
            buttons.controls.push_back(entry(group.down + j, group.up + j, Right, nullptr, Push));
        }
        buttons.controls.push_back(entry(group.read, group.label + PositionRows - 1, Below,
                                         "NAMESPACE_MATRIX::Button_Read", Push));
        buttons.controls.push_back(
            entry(group.read + 1, group.read, Right, "NAMESPACE_MATRIX::Button_LoadDefault", Push));
    }
    // AutoConfig continues the VGA button row and its id 8562 directly follows VgaDefault.
    // layoutControls uses that to include it in the VGA frame, while showControls ends the group
    // at VgaDefault because this button has its own enabled state.
    buttons.controls.push_back(
        entry(Id::AutoConfig, Id::VgaDefault, Right, "NAMESPACE_PQ::String_Auto_Config", Push));

    ControlTable table;
    // The boxes come first in the list, ahead of the controls that lie inside them.
    table.groups = {std::move(boxes),  std::move(statics), std::move(sliders),
                    std::move(fields), std::move(buttons), std::move(combos)};
    return table;
}

// Measures the translated texts, not the keys, so the result holds only for the current language
// and has to be taken again after a change. An empty list gives 0.
int widest(const QFontMetrics &metrics, std::initializer_list<const char *> keys)
{
    int width = 0;
    for (const char *key : keys)
        width = qMax(width, metrics.horizontalAdvance(uiText(key)));
    return width;
}

// Turns a model slider index into a widget id by splitting the index range in three: picture
// sliders, then overscan, then VGA. For example, index HStart + 2 gives 8422 and VgaHStart + 1
// gives 8521. The index must already be in range, which slider() checks; fieldOf follows the same
// split.
int controlOfModelSlider(int slider)
{
    if (slider < Model::PictureSliderCount)
        return Id::PictureSlider + slider;
    if (slider < Model::VgaHStart)
        return Id::OverscanSlider + slider - Model::HStart;
    return Id::VgaSlider + slider - Model::VgaHStart;
}

} // namespace

FineTunePage::FineTunePage(FineTuneModel &model, QWidget *parent)
    : QWidget(parent), m_model(model), m_table(fineTuneTable())
{
    UiLook::usePageBackground(this);
    setFont(UiLook::uiFont());
    // The rectangles have to be solved before create() builds the widgets from the table.
    // Everything below looks widgets up by id and therefore has to come after create().
    layoutControls();
    m_controls.create(m_table, this, UiLook::uiFont());
    for (int j = 0; j < PositionRows; ++j) {
        for (int id : {OverscanUp + j, VgaUp + j})
            ControlTableWidgets::setControlText(control(id), stepUpText());
        for (int id : {OverscanDown + j, VgaDown + j})
            ControlTableWidgets::setControlText(control(id), stepDownText());
    }
    // The items are added in the order cool, medium, warm; retranslate adds them in the same
    // order, so that a kept index still means the same entry.
    if (auto *temperature = controlAs<QComboBox>(TemperatureList)) {
        temperature->addItems({uiText("NAMESPACE_PQ::String_Cool"),
                               uiText("NAMESPACE_PQ::String_Medium"),
                               uiText("NAMESPACE_PQ::String_Warm")});
    }
    connectSliders();
    connect(&m_controls, &ControlTableWidgets::command, this, &FineTunePage::onControl);
    connect(&m_model, &FineTuneModel::slidersChanged, this, &FineTunePage::showSliders);
    // The controls' state can change what the layout depends on, as the page width follows
    // enhanced(). The table is therefore solved again and the widgets moved before the new state
    // is shown.
    connect(&m_model, &FineTuneModel::controlsChanged, this, [this] {
        layoutControls();
        m_controls.move(m_table);
        showControls();
    });
    connect(&m_model, &FineTuneModel::portListsChanged, this, &FineTunePage::refillPortLists);
    refillPortLists();
    showControls();
    showSliders();
}

// Returns null for an index outside 0 to SliderCount - 1, and callers that loop over the sliders
// skip null widgets as well.
QSlider *FineTunePage::slider(int modelSlider) const
{
    if (modelSlider < 0 || modelSlider >= Model::SliderCount)
        return nullptr;
    return controlAs<QSlider>(controlOfModelSlider(modelSlider));
}

// Gives the value field that belongs to a slider, with the same three ranges as
// controlOfModelSlider. For example, VgaHStart + 3 gives 8533, beside slider 8523.
int FineTunePage::fieldOf(int modelSlider) const
{
    if (modelSlider < Model::PictureSliderCount)
        return PictureField + modelSlider;
    if (modelSlider < Model::VgaHStart)
        return OverscanField + modelSlider - Model::HStart;
    return VgaField + modelSlider - Model::VgaHStart;
}

// Passes the id straight to the model and returns its answer; the parameter is not used on this
// page.
bool FineTunePage::command(int id, int /*param*/)
{
    return m_model.command(id);
}

// Showing the page starts a read of the chosen port, but only when the device is ready; otherwise
// the page keeps showing the state the model already has.
void FineTunePage::pageShown(bool deviceReady)
{
    if (deviceReady)
        m_model.command(FineTuneModel::CommandReadChosenPort);
}

// The width is the one computed by the last layoutControls, so it changes with the language and
// with the model's enhanced state.
int FineTunePage::pageWidth() const
{
    return m_contentWidth;
}

void FineTunePage::retranslate()
{
    m_controls.retext(m_table);
    if (auto *temperature = controlAs<QComboBox>(TemperatureList)) {
        // clear() drops the selection, so the index is saved and put back after the new texts are
        // in. The signals need no blocking, because onControl does nothing for a selection change
        // in this list.
        const int chosen = temperature->currentIndex();
        temperature->clear();
        temperature->addItems({uiText("NAMESPACE_PQ::String_Cool"),
                               uiText("NAMESPACE_PQ::String_Medium"),
                               uiText("NAMESPACE_PQ::String_Warm")});
        temperature->setCurrentIndex(chosen);
    }
    // The column widths are measured from the translated captions, so the layout has to be solved
    // again before the widgets are moved.
    layoutControls();
    m_controls.move(m_table);
    refillPortLists();
    showControls();
}

// Measures the texts, gives every control its size and margins, solves the table and then fits the
// two frames and the page width to the result. It changes only the table and m_contentWidth;
// callers have to run m_controls.move() afterwards for existing widgets to follow.
void FineTunePage::layoutControls()
{
    const QFontMetrics metrics(UiLook::uiFont());
    const int pictureLabel =
        widest(metrics, {"NAMESPACE_PQ::String_Brightness", "NAMESPACE_PQ::String_Contrast",
                         "NAMESPACE_PQ::String_Saturation", "NAMESPACE_PQ::String_Sharpness",
                         "NAMESPACE_PQ::String_Temperature", "NAMESPACE_PQ::String_R_Gain",
                         "NAMESPACE_PQ::String_R_Offset", "NAMESPACE_PQ::String_G_Offset",
                         "NAMESPACE_PQ::String_B_Offset"}) +
        LabelPadding;
    const int positionLabel =
        widest(metrics, {"NAMESPACE_PQ::String_H_Start", "NAMESPACE_PQ::String_V_Start",
                         "NAMESPACE_PQ::String_H_Size", "NAMESPACE_PQ::String_V_Size"}) +
        LabelPadding;
    const int readWidth = widest(metrics, {"NAMESPACE_MATRIX::Button_Read"}) + ButtonPadding;
    const int defaultWidth =
        widest(metrics, {"NAMESPACE_MATRIX::Button_LoadDefault"}) + ButtonPadding;
    // The port lists and the source label get their widths from sample texts instead of their
    // current content, so the layout does not jump when the content changes.
    const int portWidth = metrics.horizontalAdvance(QStringLiteral("Output888")) + ComboArrow;
    const int sourceWidth = metrics.horizontalAdvance(QStringLiteral("HDMI-Direct")) + LabelPadding;
    const int switchWidth = widest(metrics, {"String_ON", "String_OFF"}) + ButtonPadding;
    const auto labelWidth = [&](const char *key) {
        return metrics.horizontalAdvance(uiText(key)) + LabelPadding;
    };

    // This method runs again on each language change and each controlsChanged, and the table is a
    // member, so the former layout is reset before positions and sizes are entered.
    m_table.resetLayout();
    m_table.setPosition(PicturePortLabel, Margin, Margin);
    m_table.setSize(PicturePortLabel, labelWidth("NAMESPACE_PQ::String_Select_Port_PQ"), RowHeight);
    m_table.setSize(PicturePortList, portWidth, RowHeight);
    for (int k = 0; k < Model::PictureSliderCount; ++k) {
        // The first row keeps a little distance from the port list.
        m_table.setSize(PictureLabel + k, pictureLabel, RowHeight, 0, k == 0 ? Margin : 0);
        m_table.setSize(PictureSlider + k, SliderWidth, RowHeight);
        m_table.setSize(PictureField + k, FieldWidth, RowHeight);
    }
    m_table.setSize(TemperatureLabel, pictureLabel, RowHeight);
    m_table.setSize(TemperatureList, SliderWidth, RowHeight);
    // The temperature row has no value field, so its button is pushed right by the width of one
    // plus a gap, 44 + 6 = 50. This lines it up with the read buttons of the other rows.
    m_table.setSize(TemperatureDefault, defaultWidth, RowHeight, FieldWidth + Gap);
    for (int read : {BasicRead, GainRead, OffsetRead}) {
        m_table.setSize(read, readWidth, RowHeight);
        m_table.setSize(read + 1, defaultWidth, RowHeight);
    }

    // The x of 0 is not the final place: the anchor BasicDefault determines it, and ColumnSpacing
    // below adds the distance between the columns. The y equals that of the left port label, so
    // both columns start at the same height.
    m_table.setPosition(PositionPortLabel, 0, Margin);
    m_table.setSize(PositionPortLabel, labelWidth("NAMESPACE_PQ::String_Select_Port_Position"),
                    RowHeight, ColumnSpacing);
    m_table.setSize(PositionPortList, portWidth, RowHeight);
    m_table.setSize(ReadSource, labelWidth("NAMESPACE_PQ::String_Read_Input_Src") + ButtonPadding,
                    RowHeight, 0, Margin);
    m_table.setSize(SourceLabel, sourceWidth, RowHeight);
    m_table.setSize(SwitchOn, switchWidth, RowHeight);
    m_table.setSize(SwitchOff, switchWidth, RowHeight);
    // A row holds five controls and so four gaps, which makes the width positionLabel + 366: 10 +
    // 210 + 44 + 68 + 24 + 10.
    const int boxWidth =
        BoxInset + positionLabel + SliderWidth + FieldWidth + 2 * StepWidth + 4 * Gap + BoxInset;
    // Room for the caption, four slider rows and the button row: 22 + 5 * 26 + 10 = 162. The
    // solver needs this height beforehand because the VGA group is placed under the overscan box;
    // the frames are fitted only after solving.
    const int boxHeight = BoxCaption + (PositionRows + 1) * (RowHeight + RowGap) + BoxInset;
    for (int box : {OverscanBox, VgaBox})
        m_table.setSize(box, boxWidth, boxHeight, 0, Margin);
    for (int first : {OverscanLabel, VgaLabel}) {
        // Each VGA id is the matching overscan id plus 100, so the offset is 0 or 100 and one loop
        // sizes both groups, for example 8420 + 100 = 8520 for the first slider. New ids in either
        // group have to keep this distance.
        const int offset = first - OverscanLabel;
        for (int j = 0; j < PositionRows; ++j) {
            // The first row hangs on the same anchor as its box. It therefore repeats the box's
            // top margin and adds the caption height, 10 + 22 = 32, to land inside the frame;
            // later rows hang on the row before and need no extra.
            m_table.setSize(first + j, positionLabel, RowHeight, BoxInset,
                            j == 0 ? Margin + BoxCaption : 0);
            m_table.setSize(OverscanSlider + offset + j, SliderWidth, RowHeight);
            m_table.setSize(OverscanField + offset + j, FieldWidth, RowHeight);
            m_table.setSize(OverscanUp + offset + j, StepWidth, RowHeight);
            m_table.setSize(OverscanDown + offset + j, StepWidth, RowHeight);
        }
        m_table.setSize(OverscanRead + offset, readWidth, RowHeight, BoxInset);
        // The pair's anchor keeps the column's left edge, which lies outside the box's inset.
        m_table.setSize(OverscanDefault + offset, defaultWidth, RowHeight, BoxInset);
    }
    m_table.setSize(AutoConfig, labelWidth("NAMESPACE_PQ::String_Auto_Config") + ButtonPadding,
                    RowHeight);
    m_table.solve();
    // Each box closes around what it holds; nothing is placed against its width.
    for (const auto &[box, first, last] :
         {std::tuple{int(OverscanBox), int(OverscanLabel), int(OverscanDefault)},
          std::tuple{int(VgaBox), int(VgaLabel), int(AutoConfig)}}) {
        ControlRect &frame = m_table.control(box)->rect;
        // Starting from the frame's own corner means the maximum can only grow to the right and
        // downwards from there.
        int right = frame.x;
        int bottom = frame.y;
        // The range runs over ids that have no control, such as 8414 to 8419; findPlaced returns
        // null for them and they are skipped. The box's own id lies below the range, so its
        // provisional size does not count.
        for (int id = first; id <= last; ++id) {
            if (const ControlRect *inside = m_table.findPlaced(id)) {
                right = qMax(right, inside->x + inside->width);
                bottom = qMax(bottom, inside->y + inside->height);
            }
        }
        frame.width = right + BoxInset - frame.x;
        frame.height = bottom + BoxInset - frame.y;
    }
    // Without the position section (enhanced devices) the page is as wide as its left column.
    const ControlRect *pictureRight = m_table.findPlaced(BasicDefault);
    m_contentWidth = m_model.enhanced() && pictureRight
                         ? pictureRight->x + pictureRight->width + Margin
                         : m_table.right() + Margin;
}

// Has to run once, after the widgets are created: a second call would add a second set of
// connections, and each interaction would be sent twice.
void FineTunePage::connectSliders()
{
    for (int k = 0; k < Model::SliderCount; ++k) {
        QSlider *widget = slider(k);
        if (!widget)
            continue;
        widget->setOrientation(Qt::Horizontal);
        // Moving only updates the field; the end of an interaction sends.
        connect(widget, &QSlider::valueChanged, this, [this, k](int value) {
            if (auto *field = controlAs<QLineEdit>(fieldOf(k)))
                field->setText(QString::asprintf("%d", value));
        });
        // A drag sends once, when the handle is let go, however many values it passed through.
        connect(widget, &QSlider::sliderReleased, this, [this, k] { sliderReleased(k); });
        // Every action that is not part of a drag is a whole interaction: a key, a click on the
        // groove, and a wheel notch, which the slider reports as a move with the handle not held.
        connect(widget, &QAbstractSlider::actionTriggered, this, [this, k, widget](int action) {
            // During a drag the slider also reports move actions, but with the handle down;
            // leaving those out keeps the drag from sending at every step. SliderNoAction moves
            // nothing and so sends nothing.
            if (action != QAbstractSlider::SliderNoAction && !widget->isSliderDown())
                sliderReleased(k);
        });
    }
}

// Sends the end value of one interaction to the model. The index comes from connectSliders, which
// connects existing widgets only, so the slider is not checked again. Both model calls receive the
// full model index, unlike positionStep, which takes a row number.
void FineTunePage::sliderReleased(int modelSlider)
{
    // actionTriggered is emitted when sliderPosition() has already moved but value() has not yet
    // followed. After a page step of 10 from 50, value() would still give 50 here, while
    // sliderPosition() gives 60. After a drag the position is the released one.
    const int value = slider(modelSlider)->sliderPosition();
    if (modelSlider < Model::PictureSliderCount)
        m_model.pictureReleased(modelSlider, value);
    else
        m_model.positionReleased(modelSlider, value);
}

// Copies the model's slider states into the widgets. A slider the user is holding is skipped
// together with its field, so that an incoming answer does not pull the handle away.
void FineTunePage::showSliders()
{
    for (int k = 0; k < Model::SliderCount; ++k) {
        QSlider *widget = slider(k);
        if (!widget || widget->isSliderDown())
            continue;
        const FineTuneModel::SliderState &state = m_model.slider(k);
        {
            // Blocks the valueChanged handler while range and value are replaced, as the field is
            // written afterwards with the model's shown flag taken into account.
            const QSignalBlocker blocker(widget);
            // The range has to be set before the value, because a slider clamps its value to the
            // current range. With an old maximum of 100 and a new one of 255, setting 200 first
            // would leave 100.
            widget->setRange(0, state.maximum);
            widget->setPageStep(state.pageStep);
            widget->setValue(state.value);
        }
        // A value that is not to be shown leaves the field empty, although the slider itself still
        // takes the state's value.
        if (auto *field = controlAs<QLineEdit>(fieldOf(k)))
            field->setText(state.shown ? QString::asprintf("%d", state.value) : QString());
    }
}

void FineTunePage::showControls()
{
    // Ids without a widget are ignored, which lets the loops below run over whole id ranges with
    // gaps in them.
    const auto enable = [this](int id, bool enabled) {
        if (QWidget *widget = control(id))
            widget->setEnabled(enabled);
    };
    for (int k = 0; k < Model::PictureSliderCount; ++k) {
        const bool enabled = m_model.slider(k).enabled;
        for (int id : {PictureLabel, PictureSlider, PictureField})
            enable(id + k, enabled);
    }
    enable(BasicRead, m_model.basicGroupEnabled());
    enable(BasicDefault, m_model.basicGroupEnabled());
    // No model state is asked for these: every pass disables them, so enabling one elsewhere lasts
    // only until the next showControls.
    for (int id : {int(TemperatureLabel), int(TemperatureList), int(TemperatureDefault),
                   int(GainRead), int(GainDefault), int(OffsetRead), int(OffsetDefault)})
        enable(id, false);

    // Each range covers a group from its box to its default button, and is used twice: for
    // enabling here and for visibility further down. AutoConfig lies just outside the VGA range
    // and is handled by itself in both places.
    const struct
    {
        int first, last;
        bool enabled;
    } groups[] = {{OverscanBox, OverscanDefault, m_model.overscanGroupEnabled()},
                  {VgaBox, VgaDefault, m_model.vgaGroupEnabled()}};
    for (const auto &group : groups) {
        for (int id = group.first; id <= group.last; ++id)
            enable(id, group.enabled);
    }
    enable(AutoConfig, m_model.autoConfigEnabled());
    enable(SwitchOn, m_model.switchEnabled());
    enable(SwitchOff, m_model.switchEnabled());
    // The table has no key for this caption, so it is translated here; a language change reaches
    // it because retranslate ends with this method.
    ControlTableWidgets::setControlText(control(OverscanBox),
                                        uiText(m_model.overscanCaptionKey().toStdString()));
    if (auto *source = controlAs<QLabel>(SourceLabel))
        source->setText(m_model.sourceLabel());

    // Enhanced devices have no position fine-tune at all.
    const bool position = !m_model.enhanced();
    // Each id in this list needs an entry in fineTuneTable, since the widget is used directly,
    // without the null check made for the ranges below.
    for (int id : {int(PositionPortLabel), int(PositionPortList), int(ReadSource), int(SourceLabel),
                   int(SwitchOn), int(SwitchOff), int(AutoConfig)})
        control(id)->setVisible(position);
    for (const auto &group : groups) {
        for (int id = group.first; id <= group.last; ++id) {
            if (QWidget *widget = control(id))
                widget->setVisible(position);
        }
    }
    if (auto *portList = controlAs<QComboBox>(PicturePortList)) {
        // Setting the index from the model must not come back as a choice made by the user, which
        // onControl would hand to choosePicturePort. The position list below is blocked for the
        // same reason.
        const QSignalBlocker blocker(portList);
        portList->setCurrentIndex(m_model.picturePort());
    }
    if (auto *portList = controlAs<QComboBox>(PositionPortList)) {
        const QSignalBlocker blocker(portList);
        portList->setCurrentIndex(m_model.positionChoice());
    }
}

void FineTunePage::refillPortLists()
{
    const std::pair<int, QStringList> lists[] = {{PicturePortList, m_model.picturePortEntries()},
                                                 {PositionPortList, m_model.positionPortEntries()}};
    for (const auto &[id, entries] : lists) {
        auto *box = controlAs<QComboBox>(id);
        if (!box)
            continue;
        // Clearing and filling a list changes its current index, and with signals on, that could
        // reach the model as a new port choice.
        const QSignalBlocker blocker(box);
        box->clear();
        box->addItems(entries);
    }
    // Refilling has lost the selection, so showControls sets both lists back to the model's chosen
    // ports.
    showControls();
}

// Turns the notifications of all controls into model calls. Sliders are not handled here; they
// reach the model through connectSliders.
void FineTunePage::onControl(std::int32_t id, ControlNotification notification)
{
    if (notification == ControlNotification::SelectionChanged) {
        if (id == PicturePortList)
            m_model.choosePicturePort(controlAs<QComboBox>(id)->currentIndex());
        else if (id == PositionPortList)
            m_model.choosePositionPort(controlAs<QComboBox>(id)->currentIndex());
        // Selection changes end here for every list, so one in the temperature list has no effect
        // on the model.
        return;
    }
    if (notification != ControlNotification::Clicked)
        return;
    // Both groups give the same call with just the row, and the model is not told which group was
    // used. For example, 8442 and 8542 both become positionStep(2, true), and 8452 and 8552 become
    // positionStep(2, false).
    for (int j = 0; j < PositionRows; ++j) {
        if (id == OverscanUp + j || id == VgaUp + j) {
            m_model.positionStep(j, true);
            return;
        }
        if (id == OverscanDown + j || id == VgaDown + j) {
            m_model.positionStep(j, false);
            return;
        }
    }
    // The remaining buttons have single ids. The Read buttons lead to the model's read calls and
    // the Default buttons to its ...Alternative calls, with the picture group as argument.
    switch (id) {
    case BasicRead:
        m_model.pictureRead(Model::PictureGroup::Basic);
        break;
    case BasicDefault:
        m_model.pictureAlternative(Model::PictureGroup::Basic);
        break;
    case GainRead:
        m_model.pictureRead(Model::PictureGroup::Gain);
        break;
    case GainDefault:
        m_model.pictureAlternative(Model::PictureGroup::Gain);
        break;
    case OffsetRead:
        m_model.pictureRead(Model::PictureGroup::Offset);
        break;
    case OffsetDefault:
        m_model.pictureAlternative(Model::PictureGroup::Offset);
        break;
    case TemperatureDefault:
        m_model.temperatureAlternative();
        break;
    case ReadSource:
        m_model.readInputSource();
        break;
    case SwitchOn:
        m_model.fineTuneSwitch(true);
        break;
    case SwitchOff:
        m_model.fineTuneSwitch(false);
        break;
    // As with the step buttons, the two position groups share one call, without saying which of
    // them was clicked.
    case OverscanRead:
    case VgaRead:
        m_model.positionRead();
        break;
    case OverscanDefault:
    case VgaDefault:
        m_model.positionAlternative();
        break;
    case AutoConfig:
        m_model.autoConfig();
        break;
    default:
        break;
    }
}
