// The signal settings page: its control table, the visibility per view, and the rows rebuilt
// from the model's board states.
#include "signal/ui/signal_settings_page.h"

#include "base/text_tables.h"
#include "device/board_states.h"
#include "device/device_state.h"
#include "signal/signal_settings_model.h"
#include "widgets/look.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QWheelEvent>
#include <initializer_list>

namespace {

using Model = SignalSettingsModel;
using Id = SignalSettingsPage::ControlId;
// Rows counts the rows of both sections. A column takes the ids from its first one to first + Rows
// - 1, so the control ids must leave that much room between columns.
constexpr int Rows = SignalSettingsPage::Rows;

constexpr int Margin = 10;
constexpr int Gap = 6;
constexpr int RowGap = 2;
constexpr int RowHeight = 22;
constexpr int HeadingHeight = 18;
constexpr int ButtonHeight = 24;
constexpr int SectionSpacing = 14; // added to the gap between the two sections
constexpr int BlockSpacing = 8;    // above the engineer's common controls
constexpr int HiddenWidth = 1;     // a zero width would take the size source's
// This and the two of the three paddings that follow for buttons and labels are added to text
// widths measured in the page font, so the sizes follow the language. A list also needs room for
// its arrow.
constexpr int ComboArrow = 36;
constexpr int ButtonPadding = 18;
constexpr int LabelPadding = 6;
constexpr int FieldPadding = 10;

// The range is half open: first + Rows already belongs to another control. After a match, id -
// first is the row.
bool isRowControl(int id, int first)
{
    return id >= first && id < first + Rows;
}

// Wraps controlEntry for the cells that also need an extended style, such as the sunken edge of
// the timing texts.
ControlEntry entry(int id, int anchor, int placement, const char *key, std::uint32_t style,
                   std::int32_t extended = ControlExtendedStyle::None)
{
    ControlEntry control = controlEntry(id, anchor, placement, key, style);
    control.extendedStyle = extended;
    return control;
}

// The table: every control placed against its neighbour, rows chained below each other.
ControlTable signalTable()
{
    using namespace ControlStyle;
    constexpr std::uint32_t Label = Visible | AlignLeft;
    constexpr std::uint32_t Centred = Visible | AlignCenter;
    constexpr std::uint32_t Push = Visible | PushButton;
    constexpr std::uint32_t List = Visible | DropDownList;
    // The placements read from the new control's side: Right puts it to the right of its anchor.
    // RightFixedY takes its x from the anchor but its y from setPosition in solveLayout.
    constexpr int Right = Placement::Default;                       // right of, same row
    constexpr int Below = Placement::Below | Placement::SameColumn; // below, same column
    constexpr int Above = Placement::Above | Placement::SameColumn; // above, same column
    constexpr int RightFixedY = Placement::RightOf | Placement::FixedY;

    // The controls are grouped by window class, but anchors are plain ids and cross the groups: a
    // read button in the button group stands right of a number in the static group.
    ControlGroup statics{ControlClass::Static, Gap, RowGap, {}};
    ControlGroup buttons{ControlClass::Button, Gap, RowGap, {}};
    ControlGroup combos{ControlClass::ComboBox, Gap, RowGap, {}};
    auto &s = statics.controls;
    auto &b = buttons.controls;
    auto &c = combos.controls;

    // A section: its title and label heading, the rows of its columns (each right of the one
    // before it, the number column chained below the heading), the headings above the lists,
    // and the bulk and paging buttons right of the title, whose ids follow its "read all" id.
    struct Column
    {
        // The group that receives the column's controls, which decides the kind of widget they
        // become. first is the id for row 0, and a null key leaves the text to the page.
        std::vector<ControlEntry> *group;
        int first;
        const char *key;
        std::uint32_t style;
        std::int32_t extended = ControlExtendedStyle::None;
    };
    struct Heading
    {
        // column is the first id of the column below, so the heading hangs on the cell of row 0.
        int id;
        int column;
        const char *key;
    };
    const auto addSection = [&](int title, int titleAnchor, int titlePlacement,
                                const char *titleKey, int labelHeading,
                                std::initializer_list<Column> columns,
                                std::initializer_list<Heading> headings, int readAll) {
        s.push_back(entry(title, titleAnchor, titlePlacement, titleKey, Label));
        s.push_back(
            entry(labelHeading, title, Below, "NAMESPACE_SETTING_SIGNAL::String_Label", Label));
        // Builds row by row. For input row 2, the number goes below the number of row 1, the read
        // button right of that number, and each later cell right of the one before it.
        for (int r = 0; r < Rows; ++r) {
            // -1 marks the start of a row. It works as a marker because control ids are not
            // negative.
            int previous = -1;
            for (const Column &column : columns) {
                const int id = column.first + r;
                const bool first = previous < 0;
                // Three cases: a later column hangs on its left neighbour, the first column of row
                // 0 on the label heading, and the first column of later rows on the control one id
                // lower, which is the same column one row up.
                const int anchor = !first ? previous : r == 0 ? labelHeading : id - 1;
                column.group->push_back(entry(id, anchor, first ? Below : Right, column.key,
                                              column.style, column.extended));
                previous = id;
            }
        }
        for (const Heading &heading : headings)
            s.push_back(entry(heading.id, heading.column, Above, heading.key, Label));
        // The five ids from readAll on are built by adding 1 to 4 here and in solveLayout, while
        // onRowControl uses their names. The enumerators must therefore stay consecutive and in
        // this order: read all, all DVI, all VGA, previous, next.
        b.push_back(entry(readAll, title, Right, "NAMESPACE_SETTING_SIGNAL::Button_ReadAll", Push));
        b.push_back(
            entry(readAll + 1, readAll, Right, "NAMESPACE_SETTING_SIGNAL::Button_SetAllDVI", Push));
        b.push_back(entry(readAll + 2, readAll + 1, Right,
                          "NAMESPACE_SETTING_SIGNAL::Button_SetAllVGA", Push));
        b.push_back(entry(readAll + 3, readAll + 2, Right, nullptr, Push)); // previous page
        b.push_back(entry(readAll + 4, readAll + 3, Right, nullptr, Push)); // next page
    };
    constexpr const char *ReadKey = "NAMESPACE_MATRIX::Button_Read";
    constexpr std::int32_t Sunken = ControlExtendedStyle::ClientEdge;

    // The input title is the root of the whole chain. It has no anchor, and solveLayout gives it
    // its corner, so moving it moves both sections and the common controls.
    addSection(
        Id::InputTitle, 0, Placement::Fixed, "NAMESPACE_SETTING_SIGNAL::String_InputBoard",
        Id::InputLabelHeading,
        {{&s, Id::InputNumber, nullptr, Centred},
         {&b, Id::InputRead, ReadKey, Push},
         {&s, Id::InputTiming, nullptr, Centred, Sunken},
         {&c, Id::InputType, nullptr, List},
         {&c, Id::InputFormat, nullptr, List},
         {&s, Id::InputHdmi, nullptr, Centred},
         {&c, Id::InputAudio, nullptr, List}},
        {{Id::InputTypeHeading, Id::InputType, "NAMESPACE_SETTING_SIGNAL::String_InputType"},
         {Id::InputFormatHeading, Id::InputFormat, "NAMESPACE_SETTING_SIGNAL::String_InputFormat"},
         {Id::AudioHeading, Id::InputAudio, "NAMESPACE_SETTING_SIGNAL::String_Audio_Select"}},
        Id::InputReadAll);
    // The output section stands to the right of the input rows.
    addSection(
        Id::OutputTitle, Id::InputAudio, RightFixedY,
        "NAMESPACE_SETTING_SIGNAL::String_OutputBoard", Id::OutputLabelHeading,
        {{&s, Id::OutputNumber, nullptr, Centred},
         {&b, Id::OutputRead, ReadKey, Push},
         {&c, Id::OutputType, nullptr, List},
         {&c, Id::OutputFormat, nullptr, List},
         {&s, Id::OutputHdmi, nullptr, Centred},
         {&s, Id::OutputFeed, nullptr, Centred, Sunken}},
        {{Id::OutputTypeHeading, Id::OutputType, "NAMESPACE_SETTING_SIGNAL::String_OutputType"},
         {Id::OutputFormatHeading, Id::OutputFormat,
          "NAMESPACE_SETTING_SIGNAL::String_OutputFormat"}},
        Id::OutputReadAll);

    // The engineer's common controls, in two lines below the input rows.
    c.push_back(entry(Id::SetAllKind, Id::InputNumber + Rows - 1, Below, nullptr, List));
    // This line chains to the right from the kind list, so hiding or resizing one control shifts
    // those after it.
    c.push_back(entry(Id::SetAllType, Id::SetAllKind, Right, nullptr, List));
    b.push_back(entry(Id::SetAllApplyType, Id::SetAllType, Right, "Button_Set", Push));
    c.push_back(entry(Id::SetAllFormat, Id::SetAllApplyType, Right, nullptr, List));
    b.push_back(entry(Id::SetAllApplyFormat, Id::SetAllFormat, Right, "Button_Set", Push));
    s.push_back(entry(Id::VersionLabel, Id::SetAllApplyFormat, Right,
                      "NAMESPACE_SETTING_SIGNAL::String_ReadVersionInfo", Visible | AlignRight));
    c.push_back(entry(Id::VersionKind, Id::VersionLabel, Right, nullptr, List));
    c.push_back(entry(Id::VersionPort, Id::VersionKind, Right, nullptr, List));
    b.push_back(entry(Id::Upgrade, Id::VersionPort, Right, nullptr, Push));
    // Starts the second line, anchored on the first control of the line above.
    b.push_back(entry(Id::OsdAllInputsOn, Id::SetAllKind, Below, "Button_AllInON", Push));
    b.push_back(entry(Id::OsdAllOutputsOn, Id::OsdAllInputsOn, Right, "Button_AllOutON", Push));
    b.push_back(
        entry(Id::OsdAllOutputsReset, Id::OsdAllOutputsOn, Right, "Button_AllOutReset", Push));

    // All entries must be in place by now: s, b and c refer to the groups that are moved from
    // below and must not be used afterwards.
    ControlTable table;
    table.groups = {std::move(statics), std::move(buttons), std::move(combos)};
    return table;
}

// The texts the page sets itself, which the table has no key for.
QString previousText()
{
    // The same function serves the constructor, which sets the text, and solveLayout, which
    // measures it, so the button fits what it shows.
    return QStringLiteral("<");
}
QString nextText()
{
    return QStringLiteral(">");
}
QString upgradeText()
{
    return QStringLiteral("Upgrade");
}

// Returns the width in pixels of the longest text as drawn, or 0 for an empty list. Padding is
// left to the caller.
int textWidth(const QFontMetrics &metrics, const QStringList &texts)
{
    int widest = 0;
    for (const QString &text : texts)
        widest = qMax(widest, metrics.horizontalAdvance(text));
    return widest;
}

// The entries of the engineer's "set all" kind list.
QStringList boardSideEntries()
{
    // The position in this list is cast to the model's SetAllKind in onCommonControl and
    // fillSetAllLists, so the order of the two entries must follow that enumeration.
    return {uiText("NAMESPACE_SETTING_SIGNAL::String_InputBoard"),
            uiText("NAMESPACE_SETTING_SIGNAL::String_OutputBoard")};
}

// Turns a change into one bit, so a cell can name several changes in one mask: an enumerator of
// value 2 becomes 4. The values must stay below the number of bits in an unsigned.
constexpr unsigned changeBit(BoardChange change)
{
    return 1u << unsigned(change);
}
// Has all bits set, so it meets the mask of each cell; rebuildRow uses it to refresh a whole row.
constexpr unsigned AnyChange = ~0u;

// A row's cell that shows one of the model's answers for its port: a list or a text, and the
// board changes that bring a new answer for it. A type decides which lists a row offers, so it
// refreshes the format list too.
struct RowCell
{
    // A cell sets exactly one of list and text and leaves the other null. showCells and emptyRow
    // test list and otherwise treat the cell as a text, so an entry with neither would call a null
    // member pointer.
    PortSide side;
    int first;
    ChoiceList (Model::*list)(int) const;
    QString (Model::*text)(int) const;
    unsigned changes;
};

// The number column and the read buttons are missing on purpose of the table's use: they do not
// depend on a board's answers. A new column that shows model data needs an entry here, or it is
// neither refreshed nor emptied.
constexpr RowCell RowCells[] = {
    {PortSide::Input, Id::InputTiming, nullptr, &Model::inputTimingText,
     changeBit(BoardChange::Timing)},
    {PortSide::Input, Id::InputType, &Model::inputTypeList, nullptr, changeBit(BoardChange::Type)},
    {PortSide::Input, Id::InputFormat, &Model::inputFormatList, nullptr,
     changeBit(BoardChange::Type) | changeBit(BoardChange::Format)},
    {PortSide::Input, Id::InputHdmi, nullptr, &Model::inputHdmiLabel,
     changeBit(BoardChange::Timing)},
    {PortSide::Input, Id::InputAudio, &Model::inputAudioList, nullptr,
     changeBit(BoardChange::Audio)},
    {PortSide::Output, Id::OutputType, &Model::outputTypeList, nullptr,
     changeBit(BoardChange::Type) | changeBit(BoardChange::Variant)},
    {PortSide::Output, Id::OutputFormat, &Model::outputFormatList, nullptr,
     changeBit(BoardChange::Type) | changeBit(BoardChange::Format) |
         changeBit(BoardChange::Timing)},
    {PortSide::Output, Id::OutputHdmi, nullptr, &Model::outputHdmiLabel,
     changeBit(BoardChange::Type)},
    {PortSide::Output, Id::OutputFeed, nullptr, &Model::outputFeedText,
     changeBit(BoardChange::FeedFormat) | changeBit(BoardChange::Timing)},
};

} // namespace

SignalSettingsPage::SignalSettingsPage(SignalSettingsModel &model, QWidget *parent)
    : QWidget(parent), m_model(model), m_table(signalTable())
{
    // The order below matters. The table is solved before the widgets are created from it, the
    // widgets exist before texts and filters are put on them, and the first filling comes last,
    // when the connections are in place.
    UiLook::usePageBackground(this);
    setFont(UiLook::uiFont());
    layoutControls();
    m_controls.create(m_table, this, UiLook::uiFont());
    for (int id : {int(Id::InputPrevious), int(Id::OutputPrevious)})
        ControlTableWidgets::setControlText(control(id), previousText());
    for (int id : {int(Id::InputNext), int(Id::OutputNext)})
        ControlTableWidgets::setControlText(control(id), nextText());
    ControlTableWidgets::setControlText(control(Id::Upgrade), upgradeText());
    // A turn of the wheel over a list pages the rows; it must never change a board's type.
    for (QComboBox *box : findChildren<QComboBox *>()) {
        // StrongFocus takes the focus by Tab and click but not by wheel, so turning the wheel over
        // a list does not move the focus there. The filter then takes the wheel event before the
        // list sees it.
        box->setFocusPolicy(Qt::StrongFocus);
        box->installEventFilter(this);
    }
    // The timing and feed texts can be marked with the mouse, so that they can be copied.
    for (int r = 0; r < Rows; ++r) {
        for (int id : {InputTiming + r, OutputFeed + r})
            controlAs<QLabel>(id)->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    // One signal carries the notifications of all the table's controls; onControl sorts them by
    // id.
    connect(&m_controls, &ControlTableWidgets::command, this, &SignalSettingsPage::onControl);
    connect(&m_model, &Model::boardUpdated, this, &SignalSettingsPage::boardUpdated);
    connect(&m_model, &Model::sideEmptied, this, [this](PortSide side) {
        for (int r = 0; r < Rows; ++r)
            emptyRow(side, r);
    });
    // A port on another page has no row here and is skipped. Its state is asked from the model
    // when its page is shown.
    connect(&m_model, &Model::portEmptied, this, [this](PortSide side, int port) {
        const int row = rowOfPort(side, port);
        if (row >= 0)
            emptyRow(side, row);
    });
    connect(&m_model, &Model::pageChanged, this, &SignalSettingsPage::rebuildSide);
    // Switches the existing lists without refilling them. A later fillCombo sets the enabled state
    // again, from the flag in the model's list.
    connect(&m_model, &Model::inputFormatsEnabledChanged, this, [this](bool enabled) {
        for (int r = 0; r < Rows; ++r)
            control(InputFormat + r)->setEnabled(enabled);
    });
    // The lists are refilled first, then the sizes are worked out again and applied. Visibility
    // comes last, because it depends on the version kind that has just been cleared.
    connect(&m_model, &Model::engineerControlsAdjusted, this, [this] {
        clearCommonSelections();
        layoutControls();
        m_controls.move(m_table);
        applyVisibility();
    });

    clearCommonSelections();
    rebuildSide(PortSide::Input);
    rebuildSide(PortSide::Output);
    applyVisibility();
}

bool SignalSettingsPage::command(int id, int /*param*/)
{
    return m_model.command(id);
}

// The offset is added to the left arrow's command id, so the model's arrow commands must be
// consecutive from there.
bool SignalSettingsPage::arrowKey(int offset)
{
    return m_model.command(Model::CommandArrowLeft + offset);
}

// Both the page's own wheel events and those caught over the lists end here. The model gets the
// delta and whether Ctrl is held, and decides what to do with them.
void SignalSettingsPage::wheel(int delta, Qt::KeyboardModifiers modifiers)
{
    m_model.wheel(delta, modifiers & Qt::ControlModifier);
}

// The width of the engineer view, whichever view is shown; layoutControls refreshes it.
int SignalSettingsPage::pageWidth() const
{
    return m_contentWidth;
}

// The flag must change first, as both the layout and the visibility read it. layoutControls works
// on the table alone; move carries the result over to the widgets.
void SignalSettingsPage::setEngineerView(bool on)
{
    m_engineer = on;
    layoutControls();
    m_controls.move(m_table);
    applyVisibility();
}

// The widths are measured from the translated texts, not from the widgets, so the layout has to be
// solved again after a change of language.
void SignalSettingsPage::retranslate()
{
    m_controls.retext(m_table);
    layoutControls();
    m_controls.move(m_table);
    // Runs before the kind list is cleared, because it reads the kind chosen there. It leaves the
    // type and format lists without a selection.
    fillSetAllLists();
    if (auto *kind = controlAs<QComboBox>(SetAllKind)) {
        // The choice is kept by position, which works because the entries have the same order in
        // each language.
        const int chosen = kind->currentIndex();
        kind->clear();
        kind->addItems(boardSideEntries());
        kind->setCurrentIndex(chosen);
    }
    if (auto *versions = controlAs<QComboBox>(VersionKind)) {
        const int chosen = versions->currentIndex();
        versions->clear();
        versions->addItems(Model::boardKindEntries());
        versions->setCurrentIndex(chosen);
    }
    // The row texts come from the model and may hold translated words, so they are fetched again.
    rebuildSide(PortSide::Input);
    rebuildSide(PortSide::Output);
}

void SignalSettingsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The content is centred in the page, so a new width means a new offset for it.
    layoutControls();
    m_controls.move(m_table);
}

void SignalSettingsPage::wheelEvent(QWheelEvent *event)
{
    wheel(event->angleDelta().y(), event->modifiers());
    // An accepted wheel event does not travel on to the parent widget, which might otherwise
    // scroll as well.
    event->accept();
}

// Returning true keeps the event from the closed list, whose default is to step through its
// entries. The opened drop-down is a separate widget without this filter, so it scrolls as usual.
bool SignalSettingsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel && qobject_cast<QComboBox *>(watched)) {
        wheelEvent(static_cast<QWheelEvent *>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The page asks for the width of the engineer view, so switching views never clips it; the
// content of the current view is centred in that width.
void SignalSettingsPage::layoutControls()
{
    // Solved for its width alone; the next call overwrites the positions. The last solve must be
    // for the current view, because move reads its positions from the table.
    m_contentWidth = solveLayout(true, 0);
    const int width = solveLayout(m_engineer, 0);
    // With a page 1000 wide and content 700 wide the offset is 150. On a page narrower than the
    // content it is 0, and the second solve already stands.
    const int offset = qMax(0, (this->width() - width) / 2);
    if (offset > 0)
        solveLayout(m_engineer, offset);
}

// Writes every size and the page's one fixed corner, then solves; returns the width the content
// needs. Hidden columns shrink to nothing, so the visible ones close up.
int SignalSettingsPage::solveLayout(bool engineer, int offset)
{
    // The same font is handed to the controls when they are created, so measured and drawn widths
    // agree.
    const QFontMetrics metrics(UiLook::uiFont());
    // The audio column shows in the engineer view and on enhanced devices. applyVisibility repeats
    // this condition, and the two must agree, or a visible list would be one pixel wide.
    const bool audio = engineer || m_model.device().enhancedDevice;
    // Gives a control its size, or folds it away. A hidden one is 1 wide with a margin of -(6 + 1)
    // = -7, which cancels the gap of 6 and its own width, so its right neighbour stands where it
    // would without it. The height stays, as rows below may hang on it, and a hidden control's own
    // horizontal margin is dropped.
    const auto fit = [&](int id, int width, int height, bool shown, int horizontalMargin = 0,
                         int verticalMargin = 0) {
        if (shown)
            m_table.setSize(id, width, height, horizontalMargin, verticalMargin);
        else
            m_table.setSize(id, HiddenWidth, height, -(Gap + HiddenWidth), verticalMargin);
    };

    // Room for a port number of three digits.
    const int numberWidth = metrics.horizontalAdvance(QStringLiteral("888")) + LabelPadding;
    const int readWidth =
        metrics.horizontalAdvance(uiText("NAMESPACE_MATRIX::Button_Read")) + ButtonPadding;
    const QString noSignal = uiText("NAMESPACE_SETTING_SIGNAL::String_NoSignal");
    const int timingWidth = textWidth(metrics, {QStringLiteral("1920x1080p60"),
                                                QStringLiteral("3840x2160@60"), noSignal}) +
                            FieldPadding;
    // One width serves the type lists of both sections, so it is taken over the longest names
    // either may show.
    const int typeWidth = textWidth(metrics, {uiText("NAMESPACE_MATRIX::String_HDMI_Direct"),
                                              uiText("NAMESPACE_SETTING_SIGNAL::String_HDCP_OFF"),
                                              uiText("NAMESPACE_SETTING_SIGNAL::String_HDCP_ON"),
                                              uiText("NAMESPACE_MATRIX::String_HDBST") + "-" +
                                                  uiText("NAMESPACE_MATRIX::String_HDMI"),
                                              uiText("NAMESPACE_MATRIX::String_YPbPr"),
                                              BoardLists::typeName(11), BoardLists::typeName(12)}) +
                          ComboArrow;
    const int formatWidth =
        textWidth(metrics, {QStringLiteral("1920x1080p60"), QStringLiteral("3840x2160@60")}) +
        ComboArrow;
    const int hdmiWidth =
        metrics.horizontalAdvance(uiText("NAMESPACE_MATRIX::String_HDMI")) + LabelPadding;
    // The last text is the column's heading, which has the same width as the lists and must fit as
    // well.
    const int audioWidth =
        textWidth(metrics, {uiText("NAMESPACE_SETTING_SIGNAL::String_Auto"),
                            uiText("NAMESPACE_SETTING_SIGNAL::String_External"),
                            uiText("NAMESPACE_SETTING_SIGNAL::String_Audio_Select")}) +
        ComboArrow;
    const auto labelWidth = [&](const char *key) {
        return metrics.horizontalAdvance(uiText(key)) + LabelPadding;
    };
    const auto buttonWidth = [&](const QString &text) {
        return metrics.horizontalAdvance(text) + ButtonPadding;
    };
    const auto keyButtonWidth = [&](const char *key) { return buttonWidth(uiText(key)); };

    // layoutControls solves the same table up to three times, so each run starts from a clean
    // layout and writes all sizes anew.
    m_table.resetLayout();
    for (PortSide side : {PortSide::Input, PortSide::Output}) {
        const bool input = side == PortSide::Input;
        const int title = input ? InputTitle : OutputTitle;
        // The output title gets 14 on top of the normal gap, which sets the two sections apart.
        // The input title is placed by its corner and needs none.
        fit(title,
            labelWidth(input ? "NAMESPACE_SETTING_SIGNAL::String_InputBoard"
                             : "NAMESPACE_SETTING_SIGNAL::String_OutputBoard"),
            ButtonHeight, true, input ? 0 : SectionSpacing);
        fit(input ? InputLabelHeading : OutputLabelHeading,
            labelWidth("NAMESPACE_SETTING_SIGNAL::String_Label"), HeadingHeight, true, 0, 2);
        const int readAll = input ? InputReadAll : OutputReadAll;
        fit(readAll, keyButtonWidth("NAMESPACE_SETTING_SIGNAL::Button_ReadAll"), ButtonHeight, true,
            Gap);
        // Outside the engineer view the two bulk buttons fold away, and the paging buttons move up
        // to the read-all button.
        fit(readAll + 1, keyButtonWidth("NAMESPACE_SETTING_SIGNAL::Button_SetAllDVI"), ButtonHeight,
            engineer);
        fit(readAll + 2, keyButtonWidth("NAMESPACE_SETTING_SIGNAL::Button_SetAllVGA"), ButtonHeight,
            engineer);
        fit(readAll + 3, buttonWidth(previousText()) + Gap, ButtonHeight, true);
        fit(readAll + 4, buttonWidth(nextText()) + Gap, ButtonHeight, true);
    }
    // All rows get a size, even those without a port. Paging to a shorter page therefore hides
    // rows without moving the controls below or beside them.
    for (int r = 0; r < Rows; ++r) {
        fit(InputNumber + r, numberWidth, RowHeight, true);
        fit(InputRead + r, readWidth, RowHeight, true);
        fit(InputTiming + r, timingWidth, RowHeight, true);
        fit(InputType + r, typeWidth, RowHeight, true);
        fit(InputFormat + r, formatWidth, RowHeight, engineer);
        fit(InputHdmi + r, hdmiWidth, RowHeight, engineer);
        fit(InputAudio + r, audioWidth, RowHeight, audio);
        fit(OutputNumber + r, numberWidth, RowHeight, true);
        fit(OutputRead + r, readWidth, RowHeight, true);
        fit(OutputType + r, typeWidth, RowHeight, true);
        fit(OutputFormat + r, formatWidth, RowHeight, true);
        fit(OutputHdmi + r, hdmiWidth, RowHeight, engineer);
        fit(OutputFeed + r, timingWidth, RowHeight, engineer);
    }
    // A heading takes the width and the condition of its column, so the two appear and fold away
    // together.
    fit(InputTypeHeading, typeWidth, HeadingHeight, true);
    fit(InputFormatHeading, formatWidth, HeadingHeight, engineer);
    fit(AudioHeading, audioWidth, HeadingHeight, audio);
    fit(OutputTypeHeading, typeWidth, HeadingHeight, true);
    fit(OutputFormatHeading, formatWidth, HeadingHeight, true);

    // The vertical margin of 8 sets the block apart from the rows above it.
    fit(SetAllKind, textWidth(metrics, boardSideEntries()) + ComboArrow, ButtonHeight, engineer, 0,
        BlockSpacing);
    // Measured on the entries for outputs whatever kind is chosen, so choosing another kind does
    // not shift the controls to the right.
    fit(SetAllType,
        textWidth(metrics, m_model.setAllTypeEntries(Model::SetAllKind::Outputs)) + ComboArrow,
        ButtonHeight, engineer);
    fit(SetAllApplyType, keyButtonWidth("Button_Set"), ButtonHeight, engineer);
    fit(SetAllFormat, formatWidth, ButtonHeight, engineer);
    fit(SetAllApplyFormat, keyButtonWidth("Button_Set"), ButtonHeight, engineer);
    fit(VersionLabel, labelWidth("NAMESPACE_SETTING_SIGNAL::String_ReadVersionInfo"), ButtonHeight,
        engineer, SectionSpacing);
    fit(VersionKind, textWidth(metrics, Model::boardKindEntries()) + ComboArrow, ButtonHeight,
        engineer);
    fit(VersionPort, metrics.horizontalAdvance(QStringLiteral("888")) + ComboArrow, ButtonHeight,
        engineer);
    fit(Upgrade, buttonWidth(upgradeText()), ButtonHeight, engineer, SectionSpacing);
    fit(OsdAllInputsOn, keyButtonWidth("Button_AllInON"), ButtonHeight, engineer, 0,
        BlockSpacing / 2);
    fit(OsdAllOutputsOn, keyButtonWidth("Button_AllOutON"), ButtonHeight, engineer);
    fit(OsdAllOutputsReset, keyButtonWidth("Button_AllOutReset"), ButtonHeight, engineer);

    // The offset is applied to this corner alone; the rest follows through the anchors. The output
    // title uses just the y given here, as its x comes from the input rows.
    m_table.setPosition(InputTitle, Margin + offset, Margin / 2);
    m_table.setPosition(OutputTitle, 0, Margin / 2);
    m_table.solve();
    // Takes the offset out again, so the result is the same wherever the content stands: a right
    // edge of 840 at offset 150 gives 840 - 150 + 10 = 700, as does 690 at offset 0.
    return m_table.right() - offset + Margin;
}

// Decides what is shown from two things: whether a row has a port on the current page, and which
// view is on. It must run after a change of page, view or version kind list. Controls not named
// here stay visible.
void SignalSettingsPage::applyVisibility()
{
    const bool audio = m_engineer || m_model.device().enhancedDevice;
    const auto show = [this](int id, bool shown) {
        if (QWidget *widget = control(id))
            widget->setVisible(shown);
    };
    for (int r = 0; r < Rows; ++r) {
        const bool input = m_model.inputPortOfRow(r) >= 0;
        for (int id : {InputNumber, InputRead, InputTiming, InputType})
            show(id + r, input);
        show(InputFormat + r, input && m_engineer);
        show(InputHdmi + r, input && m_engineer);
        show(InputAudio + r, input && audio);
        const bool output = m_model.outputPortOfRow(r) >= 0;
        for (int id : {OutputNumber, OutputRead, OutputType, OutputFormat})
            show(id + r, output);
        show(OutputHdmi + r, output && m_engineer);
        show(OutputFeed + r, output && m_engineer);
    }
    show(InputFormatHeading, m_engineer);
    show(AudioHeading, audio);
    for (int id : {InputAllDvi, InputAllVga, OutputAllDvi, OutputAllVga, SetAllKind, SetAllType,
                   SetAllApplyType, SetAllFormat, SetAllApplyFormat, VersionLabel, VersionKind,
                   Upgrade, OsdAllInputsOn, OsdAllOutputsOn, OsdAllOutputsReset})
        show(id, m_engineer);
    // The port list is shown when the chosen kind has ports to choose from. With no kind chosen
    // the index is -1, which the model is asked about like the others.
    auto *versionKind = controlAs<QComboBox>(VersionKind);
    show(VersionPort, m_engineer && versionKind &&
                          !m_model.versionPortEntries(versionKind->currentIndex()).isEmpty());
}

// Returns the row a port has on the current page, or -1 if it is on another one. On page 1, port
// Rows + 3 is in row 3, while port 3 gives 3 - Rows, which is negative.
int SignalSettingsPage::rowOfPort(PortSide side, int port) const
{
    const int page = side == PortSide::Input ? m_model.inputPage() : m_model.outputPage();
    const int row = port - page * Rows;
    return row >= 0 && row < Rows ? row : -1;
}

void SignalSettingsPage::fillCombo(int id, const ChoiceList &list)
{
    auto *box = controlAs<QComboBox>(id);
    if (!box)
        return;
    // Filling is not a choice of the user: with its signals blocked, the box cannot send the new
    // selection back through onControl to the model.
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItems(list.entries);
    // Must follow addItems, because Qt selects the first entry when an empty box is filled. A
    // selection of -1 shows none.
    box->setCurrentIndex(list.selected);
    box->setEnabled(list.enabled);
    // Wide lists drop down wider than the box, so the long UHD names are not cut.
    const int dropWidth =
        list.wide ? box->fontMetrics().horizontalAdvance(QStringLiteral("UHD-HDMI-1.4 ")) +
                        ComboArrow + box->fontMetrics().horizontalAdvance(QStringLiteral("0000"))
                  : 0;
    // A minimum of 0 takes back the width an earlier, wide list may have set.
    box->view()->setMinimumWidth(dropWidth);
}

void SignalSettingsPage::setText(int id, const QString &text)
{
    if (auto *label = controlAs<QLabel>(id))
        label->setText(text);
}

void SignalSettingsPage::rebuildSide(PortSide side)
{
    for (int r = 0; r < Rows; ++r)
        rebuildRow(side, r);
    // After paging, other rows may be without a port, and those keep their old contents until they
    // are hidden here.
    applyVisibility();
}

int SignalSettingsPage::portOfRow(PortSide side, int row) const
{
    return side == PortSide::Input ? m_model.inputPortOfRow(row) : m_model.outputPortOfRow(row);
}

void SignalSettingsPage::rebuildRow(PortSide side, int row)
{
    const int port = portOfRow(side, row);
    // A row without a port is left as it is; applyVisibility hides it.
    if (port < 0)
        return;
    setText((side == PortSide::Input ? InputNumber : OutputNumber) + row,
            QString::number(port + 1));
    showCells(side, row, port, AnyChange);
}

// Refreshes the cells of one side whose mask shares a bit with changes. A Type change on an output
// renews its type list, format list and HDMI text, but not its feed text.
void SignalSettingsPage::showCells(PortSide side, int row, int port, unsigned changes)
{
    for (const RowCell &cell : RowCells) {
        if (cell.side != side || !(cell.changes & changes))
            continue;
        if (cell.list)
            fillCombo(cell.first + row, (m_model.*cell.list)(port));
        else
            setText(cell.first + row, (m_model.*cell.text)(port));
    }
}

// An emptied row keeps its number; its lists and texts wait for the device's answers.
void SignalSettingsPage::emptyRow(PortSide side, int row)
{
    for (const RowCell &cell : RowCells) {
        if (cell.side != side)
            continue;
        if (!cell.list) {
            setText(cell.first + row, QString());
        } else if (auto *box = controlAs<QComboBox>(cell.first + row)) {
            // Clearing drops the selection, which the box would otherwise report as a change.
            const QSignalBlocker blocker(box);
            box->clear();
        }
    }
}

// Only the part of the row that the change concerns is rebuilt, as the device reports the parts
// one answer at a time.
void SignalSettingsPage::boardUpdated(PortSide side, int port, BoardChange change)
{
    // Changes to ports on other pages are dropped here. Nothing is lost, because rebuildRow asks
    // the model for all cells when the page is turned.
    const int row = rowOfPort(side, port);
    if (row >= 0)
        showCells(side, row, port, changeBit(change));
}

void SignalSettingsPage::onControl(std::int32_t id, ControlNotification notification)
{
    // The split relies on the numbering: the common controls must have ids from SetAllKind up, and
    // the titles, rows and section buttons ids below it.
    if (id >= SetAllKind) {
        onCommonControl(id, notification);
        return;
    }
    if (notification == ControlNotification::Clicked)
        onRowControl(id);
    else if (notification == ControlNotification::SelectionChanged)
        onRowChoice(id);
}

void SignalSettingsPage::onRowControl(std::int32_t id)
{
    // The row buttons are matched by range first; the switch below handles the buttons that exist
    // once per section.
    if (isRowControl(id, InputRead)) {
        m_model.readInput(m_model.inputPortOfRow(id - InputRead));
        return;
    }
    if (isRowControl(id, OutputRead)) {
        m_model.readOutput(m_model.outputPortOfRow(id - OutputRead));
        return;
    }
    switch (id) {
    case InputReadAll:
        m_model.readAllInputs();
        break;
    case OutputReadAll:
        m_model.readAllOutputs();
        break;
    case InputAllDvi:
        m_model.setAllToDvi(PortSide::Input);
        break;
    case InputAllVga:
        m_model.setAllToVga(PortSide::Input);
        break;
    case OutputAllDvi:
        m_model.setAllToDvi(PortSide::Output);
        break;
    case OutputAllVga:
        m_model.setAllToVga(PortSide::Output);
        break;
    case InputPrevious:
        m_model.stepInputPage(-1);
        break;
    case InputNext:
        m_model.stepInputPage(1);
        break;
    case OutputPrevious:
        m_model.stepOutputPage(-1);
        break;
    case OutputNext:
        m_model.stepOutputPage(1);
        break;
    default:
        break;
    }
}

// The box already shows the new entry when this runs. The entry is offered to the model, and
// settle puts the box back if the model did not take it.
void SignalSettingsPage::onRowChoice(std::int32_t id)
{
    auto *box = controlAs<QComboBox>(id);
    if (!box)
        return;
    const int entry = box->currentIndex();
    // On a wall refusal the box goes to wallEntry, where -1 clears it; outcomes not named here
    // leave the user's choice. C++ does not fix the order in which the arguments are evaluated, so
    // shown may date from before or after the choice. It is used just for outcomes that changed
    // nothing, where both are the same.
    const auto settle = [box](Model::Outcome outcome, int wallEntry, const ChoiceList &shown) {
        const QSignalBlocker blocker(box);
        if (outcome == Model::Outcome::WallRefused)
            box->setCurrentIndex(wallEntry);
        else if (outcome == Model::Outcome::Refused || outcome == Model::Outcome::SendFailed)
            box->setCurrentIndex(shown.selected); // nothing changed: show what is
    };
    // Looks for the column and row the id belongs to. At most one pair matches, so the function
    // returns after it.
    for (int r = 0; r < Rows; ++r) {
        const int input = m_model.inputPortOfRow(r);
        const int output = m_model.outputPortOfRow(r);
        if (id == InputType + r) {
            settle(m_model.chooseInputType(input, entry), -1, m_model.inputTypeList(input));
        } else if (id == InputFormat + r) {
            settle(m_model.chooseInputFormat(input, entry), Model::WallInputFormatEntry,
                   m_model.inputFormatList(input));
        } else if (id == InputAudio + r) {
            settle(m_model.chooseInputAudio(input, entry), -1, m_model.inputAudioList(input));
        } else if (id == OutputType + r) {
            settle(m_model.chooseOutputType(output, entry), Model::WallOutputTypeEntry,
                   m_model.outputTypeList(output));
        } else if (id == OutputFormat + r) {
            settle(m_model.chooseOutputFormat(output, entry), Model::WallOutputFormatEntry,
                   m_model.outputFormatList(output));
        } else {
            continue;
        }
        return;
    }
}

void SignalSettingsPage::onCommonControl(std::int32_t id, ControlNotification notification)
{
    auto *kind = controlAs<QComboBox>(SetAllKind);
    // With nothing chosen this becomes a SetAllKind of -1, so the model's functions must cope with
    // a value outside the named ones.
    const auto chosenKind = Model::SetAllKind(kind ? kind->currentIndex() : -1);
    const auto indexOf = [this](int comboId) {
        auto *box = controlAs<QComboBox>(comboId);
        return box ? box->currentIndex() : -1;
    };
    switch (id) {
    case SetAllKind:
        if (notification == ControlNotification::SelectionChanged)
            fillSetAllLists();
        break;
    case SetAllFormat:
        // The UHD boards may have been reported since the kind was chosen.
        if (notification == ControlNotification::DropDown) {
            auto *format = controlAs<QComboBox>(SetAllFormat);
            const QSignalBlocker blocker(format);
            // The refill keeps the choice if its position still exists. With entry 5 chosen and a
            // new list of 4 entries, the selection is cleared.
            const int chosen = format->currentIndex();
            format->clear();
            format->addItems(m_model.setAllFormatEntries(chosenKind));
            format->setCurrentIndex(chosen < format->count() ? chosen : -1);
        }
        break;
    case SetAllApplyType:
        // The type is sent by its position in the list, which is -1 if none is chosen.
        m_model.applySetAllType(chosenKind, indexOf(SetAllType));
        break;
    case SetAllApplyFormat:
        m_model.applySetAllFormat(chosenKind, indexOf(SetAllFormat));
        break;
    case VersionKind:
        if (notification == ControlNotification::SelectionChanged) {
            const int kindEntry = indexOf(VersionKind);
            const QStringList ports = m_model.versionPortEntries(kindEntry);
            auto *portList = controlAs<QComboBox>(VersionPort);
            const QSignalBlocker blocker(portList);
            portList->clear();
            portList->addItems(ports);
            // Undoes Qt's selection of the first entry, so that a port counts as chosen when the
            // user picks it.
            portList->setCurrentIndex(-1);
            portList->setVisible(!ports.isEmpty());
            // A kind without ports has nothing more to choose, so its version is requested at
            // once, with 0 as the port. For other kinds the request waits for the choice in
            // VersionPort.
            if (ports.isEmpty())
                m_model.requestBoardVersion(kindEntry, 0);
        }
        break;
    case VersionPort:
        if (notification == ControlNotification::SelectionChanged)
            m_model.requestBoardVersion(indexOf(VersionKind), indexOf(VersionPort));
        break;
    case Upgrade:
        m_model.upgrade();
        break;
    case OsdAllInputsOn:
        m_model.passToOsd(Model::OsdCommand::AllInputsOn);
        break;
    case OsdAllOutputsOn:
        m_model.passToOsd(Model::OsdCommand::AllOutputsOn);
        break;
    case OsdAllOutputsReset:
        m_model.passToOsd(Model::OsdCommand::AllOutputsReset);
        break;
    default:
        break;
    }
}

// The entries of both lists depend on the chosen kind. The selections are cleared, because the
// same position may mean something else for another kind.
void SignalSettingsPage::fillSetAllLists()
{
    auto *kind = controlAs<QComboBox>(SetAllKind);
    const auto chosenKind = Model::SetAllKind(kind ? kind->currentIndex() : -1);
    for (int id : {int(SetAllType), int(SetAllFormat)}) {
        auto *box = controlAs<QComboBox>(id);
        const QSignalBlocker blocker(box);
        box->clear();
        box->addItems(id == SetAllType ? m_model.setAllTypeEntries(chosenKind)
                                       : m_model.setAllFormatEntries(chosenKind));
        box->setCurrentIndex(-1);
    }
}

// Empties the port list without hiding it. The callers of clearCommonSelections run
// applyVisibility afterwards, which does that.
void SignalSettingsPage::resetVersionControls()
{
    auto *versions = controlAs<QComboBox>(VersionKind);
    const QSignalBlocker blocker(versions);
    versions->clear();
    versions->addItems(Model::boardKindEntries());
    versions->setCurrentIndex(-1);
    auto *ports = controlAs<QComboBox>(VersionPort);
    const QSignalBlocker portBlocker(ports);
    ports->clear();
}

void SignalSettingsPage::clearCommonSelections()
{
    auto *kind = controlAs<QComboBox>(SetAllKind);
    {
        // The kind must be cleared before fillSetAllLists, which reads it. The blocker is confined
        // to this block, so the list reports choices again afterwards.
        const QSignalBlocker blocker(kind);
        kind->clear();
        kind->addItems(boardSideEntries());
        kind->setCurrentIndex(-1);
    }
    fillSetAllLists();
    resetVersionControls();
}
