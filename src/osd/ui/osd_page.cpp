// The OSD page's controls: group boxes laid out with Qt layouts inside a scroll area, refreshed
// from the OsdModel whenever it changes.
#include "osd/ui/osd_page.h"

#include "base/click_guard.h"
#include "base/text_tables.h"
#include "osd/file_names.h"
#include "osd/osd_model.h"
#include "osd/osd_text.h"
#include "osd/osd_values.h"
#include "osd/ui/glyph_editor.h"
#include "widgets/colour_chooser_dialog.h"
#include "widgets/control_table_widget.h"
#include "widgets/look.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int Spacing = 4;
constexpr int GroupSpacing = 6;
constexpr int FieldWidth = 44;
constexpr int ColourButtonSize = 22;

// A push button as wide as its text needs, so the many "Set" buttons leave room for the rest.
class CompactButton : public QPushButton
{
public:
    using QPushButton::QPushButton;
    // The width is the caption plus 18 pixels, at least 40, but never more than the style asks
    // for: a 60-pixel caption gives 78 and a 10-pixel one 40, if the style's own hint is not
    // smaller.
    QSize sizeHint() const override
    {
        const QSize styled = QPushButton::sizeHint();
        const int textWidth = fontMetrics().horizontalAdvance(text()) + 18;
        return {qMin(styled.width(), qMax(textWidth, 40)), styled.height()};
    }
    // Without this the style's wider minimum would apply and undo the narrower hint.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// A palette entry: a button painted in its colour.
class ColourButton final : public QPushButton
{
public:
    using QPushButton::QPushButton;
    // Takes a colour in the 0x00BBGGRR form of the settings and changes just the picture of the
    // button; nothing is sent from here.
    void setColour(std::uint32_t colour)
    {
        m_colour = colourFromColorref(colour);
        update();
    }
    QSize sizeHint() const override { return {ColourButtonSize, ColourButtonSize}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // This paint routine replaces the style's drawing, so the disabled and pressed looks have
        // to be made here: a lighter fill and a white frame.
        painter.fillRect(rect(), isEnabled() ? m_colour : m_colour.lighter(140));
        painter.setPen(isDown() ? Qt::white : QColor(90, 90, 90));
        // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so it is
        // shrunk by one to stay inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    QColor m_colour;
};

QGridLayout *gridOf(QWidget *box)
{
    return PageToolkit::groupGrid(box, Spacing);
}

void setEntries(QComboBox *box, const QStringList &entries)
{
    if (box->count() == entries.size()) {
        // Same entries, new texts (the clock lists every second): the selection and an open
        // list stay as they are.
        for (int i = 0; i < entries.size(); ++i) {
            if (box->itemText(i) != entries.at(i))
                box->setItemText(i, entries.at(i));
        }
        return;
    }
    // With a different number of entries the list is rebuilt. The old index is kept if it still
    // exists, otherwise the last entry is taken; a list that was empty starts at the first.
    // Signals are blocked so that the rebuild does not look like a choice.
    const int current = box->currentIndex();
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItems(entries);
    box->setCurrentIndex(qBound(0, current, int(entries.size()) - 1));
}

// Shows the model's value without a signal, and leaves the list alone when it already stands
// there.
void select(QComboBox *box, int index)
{
    if (box->currentIndex() != index) {
        const QSignalBlocker blocker(box);
        box->setCurrentIndex(index);
    }
}

// Setting the text moves the cursor to the end and clears the undo history, so an equal text is
// left alone while the user types. The page's handlers listen to textEdited, which setText does
// not emit, so no edit goes back to the model.
void setFieldText(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

QStringList numbered(const QString &word, int count)
{
    QStringList entries;
    for (int number = 1; number <= count; ++number)
        entries << QStringLiteral("%1 %2").arg(word).arg(number);
    return entries;
}

// The range of button numbers that clicked passes through the click guard; command does not apply
// it.
bool guarded(int id)
{
    return id >= OsdCommand::FirstButton && id <= OsdCommand::LastButton;
}

} // namespace

OsdPage::OsdPage(OsdModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("OsdPage"));
    setFont(UiLook::uiFont());
    UiLook::usePageBackground(this);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_content = new QWidget;
    UiLook::usePageBackground(m_content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);

    m_rows = new QVBoxLayout(m_content);
    m_rows->setContentsMargins(GroupSpacing, GroupSpacing, GroupSpacing, GroupSpacing);
    m_rows->setSpacing(GroupSpacing);
    // Keeps the groups of each row beside its layout, because placeGroups later needs their
    // heights to decide which rows fit above the glyph editors. Top alignment lets each group keep
    // its own height, and the stretch packs them to the left.
    const auto addRow = [this](std::vector<QWidget *> groups) {
        auto *row = new QHBoxLayout;
        row->setSpacing(GroupSpacing);
        for (QWidget *box : groups)
            row->addWidget(box, 0, Qt::AlignTop);
        row->addStretch(1);
        m_rows->addLayout(row);
        m_groupRows.push_back({row, std::move(groups)});
    };
    addRow({buildPort(), buildAlphaAndFont(), buildColours(), buildSizeAndPosition()});
    addRow({buildText(), buildClock(), buildFontData()});
    // Starts with no height after the last row; placeGroups moves it between the rows and gives it
    // the height that the glyph editors cover.
    m_glyphRoom = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_rows->addItem(m_glyphRoom);
    m_rows->addStretch(1);
    m_scroll->setWidget(m_content);
    for (int glyph = 0; glyph < GlyphSet::Count; ++glyph) {
        // The editors belong to the scrolled content but to no layout: the digit picks the column
        // and the set the row. They stay hidden until setEngineerView shows them.
        auto *editor = new GlyphEditor(m_model, glyph, m_content);
        editor->move(GlyphLeft + GlyphSet::digit(glyph) * GlyphPitch,
                     GlyphTop + (glyph / GlyphSet::DigitsPerSet) * GlyphPitch);
        editor->hide();
        m_glyphEditors.push_back(editor);
    }
    // A negative number means that all glyphs changed; otherwise just the matching editor is
    // repainted. The cast holds because nothing but GlyphEditor objects is put into
    // m_glyphEditors.
    connect(&m_model, &OsdModel::glyphsChanged, this, [this](int glyph) {
        for (QWidget *editor : m_glyphEditors) {
            if (glyph < 0 || static_cast<GlyphEditor *>(editor)->glyph() == glyph)
                editor->update();
        }
    });

    connect(&m_model, &OsdModel::changed, this, &OsdPage::refresh);
    connect(&m_model, &OsdModel::clockTicked, this, &OsdPage::refreshClockLists);
    connect(&m_model, &OsdModel::waitingChanged, this, &OsdPage::showWaiting);
    connect(&TextTables::instance(), &TextTables::languageChanged, this, &OsdPage::retranslate);
    // The page's timer drives the model's one-second tick from construction on, whether or not the
    // page is visible.
    connect(&m_clockTimer, &QTimer::timeout, &m_model, &OsdModel::tick);
    m_clockTimer.start(1000);

    // These come last because filling the lists and fields reaches for every control made above.
    // retranslate does the first fill of captions, lists and values.
    m_model.portListChanged();
    retranslate();
}

QPushButton *OsdPage::button(int id, const char *key, const QString &fixed)
{
    QPushButton *push = nullptr;
    // Numbers from FirstTextColour upwards become colour buttons. refresh casts the palette
    // buttons to ColourButton on the strength of this, so an ordinary button must have a lower
    // number.
    if (id >= FirstTextColour)
        push = new ColourButton(this);
    else
        push = new CompactButton(this);
    // Keeps the Enter key from pressing one of these buttons when the page sits in a dialog.
    push->setAutoDefault(false);
    push->setObjectName(QStringLiteral("id%1").arg(id));
    // refresh enables and recolours buttons by looking them up here under their number.
    m_controls.insert(id, push);
    m_captions.add(push, key, fixed);
    connect(push, &QPushButton::clicked, this, [this, id] { clicked(id); });
    return push;
}

// Callers pass 0 for a list without a number of its own. Several lists do so, so they have to be
// reached through their member pointers and not through m_controls.
ControlComboBox *OsdPage::list(int id)
{
    auto *box = new ControlComboBox(this);
    box->setObjectName(QStringLiteral("id%1").arg(id));
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_controls.insert(id, box);
    return box;
}

QLabel *OsdPage::label(const char *key, const QString &fixed)
{
    return m_captions.label(this, key, fixed);
}

QGroupBox *OsdPage::group(const char *key, const QString &fixed)
{
    return m_captions.group(this, key, fixed);
}

QLineEdit *OsdPage::numberField(int maxLength)
{
    auto *field = new QLineEdit(this);
    field->setFixedWidth(FieldWidth);
    field->setMaxLength(maxLength);
    // This only keeps the input numeric; it is wider than the ranges of the settings, so the
    // receiver of the value still has to limit it. An empty field or a lone minus sign reads as 0
    // through toInt.
    field->setValidator(new QIntValidator(-9999, 99999, field));
    return field;
}

QWidget *OsdPage::buildPort()
{
    // This group is not entered in m_groups: with restricted access its port list and display
    // buttons can stay usable, so refresh enables its buttons one by one.
    QGroupBox *box = group("String_BoardAddress");
    QGridLayout *grid = gridOf(box);
    m_ports = list(PortList);
    // The width follows the fixed length of 8 characters instead of the longest port label, so
    // long labels do not widen the group.
    m_ports->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_ports->setMinimumContentsLength(8);
    // activated fires for a choice by the user and not for setCurrentIndex, so showing the model's
    // port in refresh does not select it again. The other lists of the page rely on the same.
    connect(m_ports, &QComboBox::activated, this, [this](int index) { m_model.selectPort(index); });
    grid->addWidget(m_ports, 0, 0, 1, 2);
    grid->addWidget(button(Read, "NAMESPACE_MATRIX::Button_Read"), 0, 2);
    grid->addWidget(label("String_Display"), 1, 0);
    grid->addWidget(button(DisplayOn, "String_ON"), 1, 1);
    grid->addWidget(button(DisplayOff, "String_OFF"), 1, 2);
    grid->addWidget(label("String_Transparent"), 2, 0);
    grid->addWidget(button(TransparentOn, "String_ON"), 2, 1);
    grid->addWidget(button(TransparentOff, "String_OFF"), 2, 2);
    grid->addWidget(button(OsdCommand::AllOutputsOff, "Button_AllOutOff"), 3, 0, 1, 3);
    grid->addWidget(button(Reset, nullptr, QStringLiteral("OSD Reset")), 4, 0, 1, 3);
    return box;
}

QWidget *OsdPage::buildAlphaAndFont()
{
    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(GroupSpacing);

    auto *alpha = new QGroupBox(this);
    m_groups.push_back(alpha);
    QGridLayout *alphaGrid = gridOf(alpha);
    m_alphaLabel = new QLabel(this);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(0, 100);
    m_slider->setPageStep(5);
    m_slider->setMinimumWidth(120);
    // Unlike activated, valueChanged also fires when the program moves the slider, hence the test
    // for a running refresh.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_refreshing)
            m_model.setSlider(value);
    });
    alphaGrid->addWidget(m_alphaLabel, 0, 0);
    alphaGrid->addWidget(button(AlphaSet, "Button_Set"), 0, 1);
    alphaGrid->addWidget(m_slider, 1, 0, 1, 2);
    layout->addWidget(alpha);

    QGroupBox *font = group("String_Font");
    m_groups.push_back(font);
    QGridLayout *fontGrid = gridOf(font);
    m_family = list(0);
    m_fontSize = list(0);
    // Either list hands over both indexes, so the model gets the pair as shown. Sending is left to
    // the Set button.
    const auto fontChanged = [this] {
        m_model.setFontLists(m_family->currentIndex(), m_fontSize->currentIndex());
    };
    connect(m_family, &QComboBox::activated, this, fontChanged);
    connect(m_fontSize, &QComboBox::activated, this, fontChanged);
    fontGrid->addWidget(m_family, 0, 0);
    fontGrid->addWidget(m_fontSize, 1, 0);
    fontGrid->addWidget(button(FontSet, "Button_Set"), 1, 1);
    layout->addWidget(font);
    return column;
}

QWidget *OsdPage::buildColours()
{
    auto *box = new QGroupBox(this);
    m_groups.push_back(box);
    QGridLayout *grid = gridOf(box);
    // Each palette takes two grid rows, the label above its buttons: palette 0 uses rows 0 and 1,
    // palette 1 rows 2 and 3. The button and list at columns 5 and 6 are fixed, so a palette of
    // more than five colours would run into them. The list goes out through the reference into the
    // page's member.
    const auto row = [this, grid](int at, const char *key, int firstId, int moreId,
                                  ControlComboBox *&moreList) {
        grid->addWidget(label(key), at * 2, 0, 1, 7);
        // The number encodes the palette index, which command gets back by subtracting the first
        // number of the palette.
        for (int index = 0; index < OsdModel::PaletteSize; ++index)
            grid->addWidget(button(firstId + index, nullptr), at * 2 + 1, index);
        grid->addWidget(button(moreId, "String_MoreColor"), at * 2 + 1, 5);
        moreList = list(0);
        grid->addWidget(moreList, at * 2 + 1, 6);
    };
    row(0, "String_TextColor", FirstTextColour, TextMore, m_textMoreList);
    row(1, "String_BackgroundColor", FirstBackColour, BackMore, m_backMoreList);

    QGroupBox *modes = group("String_SaveOrLoad");
    m_groups.push_back(modes);
    QGridLayout *modeGrid = gridOf(modes);
    m_saveList = list(0);
    m_loadList = list(0);
    modeGrid->addWidget(m_saveList, 0, 0);
    modeGrid->addWidget(button(SaveMode, "String_Save"), 0, 1);
    modeGrid->addWidget(m_loadList, 0, 2);
    modeGrid->addWidget(button(LoadMode, "String_Load"), 0, 3);
    modeGrid->setColumnStretch(4, 1);

    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(GroupSpacing);
    layout->addWidget(box);
    layout->addWidget(modes);
    return column;
}

QWidget *OsdPage::buildSizeAndPosition()
{
    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(GroupSpacing);

    QGroupBox *size = group("String_OSD_Size");
    m_groups.push_back(size);
    QGridLayout *sizeGrid = gridOf(size);
    // Width and height have no edit handler: command reads the fields when Set is pressed. A
    // refresh shows the model's size in them.
    m_width = numberField(4);
    m_height = numberField(4);
    sizeGrid->addWidget(label("String_Width"), 0, 0);
    sizeGrid->addWidget(m_width, 0, 1);
    sizeGrid->addWidget(label("String_Height"), 0, 2);
    sizeGrid->addWidget(m_height, 0, 3);
    sizeGrid->addWidget(button(SizeSet, "Button_Set"), 0, 4);
    layout->addWidget(size);

    QGroupBox *position = group("String_Position");
    m_groups.push_back(position);
    QGridLayout *grid = gridOf(position);
    m_positionMode = list(0);
    // Index 1 is the absolute entry, by the order in which refreshLists fills this list.
    connect(m_positionMode, &QComboBox::activated, this,
            [this](int index) { m_model.setAbsoluteList(index == 1); });
    grid->addWidget(m_positionMode, 0, 0, 1, 3);
    m_horizontal = list(0);
    m_vertical = list(0);
    const auto alignmentChanged = [this] {
        m_model.setAlignment(m_horizontal->currentIndex(), m_vertical->currentIndex());
    };
    connect(m_horizontal, &QComboBox::activated, this, alignmentChanged);
    connect(m_vertical, &QComboBox::activated, this, alignmentChanged);
    QLabel *horizon = label("String_Horizon");
    QLabel *vertical = label("String_Vertical");
    QPushButton *relativeSet = button(RelativeSet, "Button_Set");
    grid->addWidget(horizon, 1, 0);
    grid->addWidget(m_horizontal, 1, 1);
    grid->addWidget(vertical, 2, 0);
    grid->addWidget(m_vertical, 2, 1);
    grid->addWidget(relativeSet, 2, 2);
    // Both sets of controls live in the same grid, and refresh shows one of them and hides the
    // other. A control added to either half has to be entered in its set, or it stays visible in
    // both modes.
    m_relativeControls = {horizon, vertical, m_horizontal, m_vertical, relativeSet};
    m_x = numberField(5);
    m_y = numberField(5);
    // Both fields go to the model on each keystroke; one that is still empty counts as 0.
    const auto positionEdited = [this] {
        m_model.setPositionFields(m_x->text().toInt(), m_y->text().toInt());
    };
    connect(m_x, &QLineEdit::textEdited, this, positionEdited);
    connect(m_y, &QLineEdit::textEdited, this, positionEdited);
    QLabel *xLabel = label("String_X_Position");
    QLabel *yLabel = label("String_Y_Position");
    QPushButton *absoluteSet = button(AbsoluteSet, "Button_Set");
    grid->addWidget(xLabel, 3, 0);
    grid->addWidget(m_x, 3, 1);
    grid->addWidget(yLabel, 4, 0);
    grid->addWidget(m_y, 4, 1);
    grid->addWidget(absoluteSet, 4, 2);
    m_absoluteControls = {xLabel, yLabel, m_x, m_y, absoluteSet};
    layout->addWidget(position);
    return column;
}

QWidget *OsdPage::buildText()
{
    QGroupBox *box = group("String_Text_Content");
    m_groups.push_back(box);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(Spacing);

    auto *choice = new QHBoxLayout;
    m_obvious = new QRadioButton(this);
    m_hidden = new QRadioButton(this);
    m_captions.add(m_obvious, "String_ObviousOSD");
    m_captions.add(m_hidden, "String_HiddenOSD");
    // clicked reports the user's choice alone, whereas toggled would also fire when refresh sets
    // the buttons.
    connect(m_obvious, &QRadioButton::clicked, this, [this] { m_model.setHidden(false); });
    connect(m_hidden, &QRadioButton::clicked, this, [this] { m_model.setHidden(true); });
    choice->addWidget(m_obvious);
    choice->addWidget(m_hidden);
    layout->addLayout(choice);

    m_textModeRow = new QWidget(this);
    auto *modeRow = new QHBoxLayout(m_textModeRow);
    modeRow->setContentsMargins(0, 0, 0, 0);
    m_textMode = list(0);
    connect(m_textMode, &QComboBox::activated, this, [this](int index) {
        // The list shows 3x3, 3x4, Normal; the modes are 1, 2, 0.
        m_model.setTextModeList(index == 2 ? 0 : index + 1);
    });
    modeRow->addWidget(label("String_OSD_TEXT_MODE"));
    modeRow->addWidget(m_textMode);
    // The text mode and the buttons share the first row, so that the group stays low enough to
    // end above the glyph editors of the engineer view.
    choice->addWidget(m_textModeRow);
    choice->addStretch(1);
    choice->addWidget(button(TextSet, "Button_Set"));
    choice->addWidget(button(ConfigImport, "String_Import"));
    choice->addWidget(button(ConfigExport, "String_Export"));

    m_hiddenRow = new QWidget(this);
    auto *hiddenRow = new QHBoxLayout(m_hiddenRow);
    hiddenRow->setContentsMargins(0, 0, 0, 0);
    m_repeat = list(0);
    m_showYear = new QCheckBox(this);
    m_showId = new QCheckBox(this);
    m_captions.add(m_showYear, "String_OSD_Show_Year");
    m_captions.add(m_showId, "String_OSD_Show_ID");
    m_id = numberField(4);
    // All four parts of the mark are handed over together, whichever changed, read from the
    // controls as they stand.
    const auto markEdited = [this] {
        m_model.setHiddenMark(m_repeat->currentIndex(), m_showYear->isChecked(),
                              m_showId->isChecked(), m_id->text().toInt());
    };
    connect(m_repeat, &QComboBox::activated, this, markEdited);
    connect(m_showYear, &QCheckBox::clicked, this, markEdited);
    connect(m_showId, &QCheckBox::clicked, this, markEdited);
    connect(m_id, &QLineEdit::textEdited, this, markEdited);
    hiddenRow->addWidget(label("String_OSD_Repeat_NUM"));
    hiddenRow->addWidget(m_repeat);
    hiddenRow->addWidget(m_showYear);
    hiddenRow->addWidget(m_showId);
    hiddenRow->addWidget(m_id);
    hiddenRow->addStretch(1);
    layout->addWidget(m_hiddenRow);

    m_textField = new QPlainTextEdit(this);
    m_textField->setFixedSize(440, 92);
    m_textField->setLineWrapMode(QPlainTextEdit::NoWrap);
    // textChanged also fires for text set by the program, so textEdited and refresh have to
    // suppress it themselves.
    connect(m_textField, &QPlainTextEdit::textChanged, this, &OsdPage::textEdited);
    layout->addWidget(m_textField);

    m_linesBox = new QWidget(this);
    auto *lines = new QGridLayout(m_linesBox);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setHorizontalSpacing(Spacing);
    lines->setVerticalSpacing(2);
    for (int index = 0; index < OsdLimits::LineFields; ++index) {
        m_lineLabels[size_t(index)] = new QLabel(QStringLiteral("%1 ").arg(index + 1), this);
        auto *field = new QLineEdit(this);
        field->setFixedWidth(180);
        m_lineFields[size_t(index)] = field;
        connect(field, &QLineEdit::textEdited, this,
                [this, index](const QString &text) { m_model.setLineField(index, text); });
        // Two columns of four, each a label and a field: index 5 goes to row 1, with its label in
        // grid column 2 and its field in column 3.
        lines->addWidget(m_lineLabels[size_t(index)], index % 4, (index / 4) * 2);
        lines->addWidget(field, index % 4, (index / 4) * 2 + 1);
    }
    layout->addWidget(m_linesBox);
    return box;
}

QWidget *OsdPage::buildClock()
{
    QGroupBox *box = group("String_DeviceTime");
    m_groups.push_back(box);
    QGridLayout *grid = gridOf(box);
    m_selfClocking = new QCheckBox(this);
    m_captions.add(m_selfClocking, "String_SyncTime");
    connect(m_selfClocking, &QCheckBox::clicked, this,
            [this](bool on) { m_model.setSelfClocking(on); });
    grid->addWidget(m_selfClocking, 0, 0, 1, 2);
    QPushButton *updateButton = button(ClockUpdate, "String_Update");
    grid->addWidget(updateButton, 0, 3, Qt::AlignLeft);

    m_dateLine = list(0);
    m_dateFormat = list(0);
    m_timeLine = list(0);
    m_timeFormat = list(0);
    // The indexes count from 0, as the settings do, although the line lists show numbers from 1.
    const auto placementChanged = [this] {
        m_model.setClockPlacement(m_dateLine->currentIndex(), m_dateFormat->currentIndex(),
                                  m_timeLine->currentIndex(), m_timeFormat->currentIndex());
    };
    for (QComboBox *clockList : {m_dateLine, m_dateFormat, m_timeLine, m_timeFormat})
        connect(clockList, &QComboBox::activated, this, placementChanged);
    grid->addWidget(label("String_OSD_Date_line"), 1, 0);
    grid->addWidget(m_dateLine, 1, 1);
    grid->addWidget(label("String_OSD_Date_format"), 1, 2);
    grid->addWidget(m_dateFormat, 1, 3);
    grid->addWidget(label("String_OSD_Time_line"), 2, 0);
    grid->addWidget(m_timeLine, 2, 1);
    grid->addWidget(label("String_OSD_Time_format"), 2, 2);
    grid->addWidget(m_timeFormat, 2, 3);

    m_updateEvery = numberField(3);
    m_saveEvery = numberField(3);
    // The raw numbers are handed over as typed, without a limit here; an empty field counts as 0.
    const auto periodsEdited = [this] {
        m_model.setPeriods(m_updateEvery->text().toInt(), m_saveEvery->text().toInt());
    };
    connect(m_updateEvery, &QLineEdit::textEdited, this, periodsEdited);
    connect(m_saveEvery, &QLineEdit::textEdited, this, periodsEdited);
    // The returned row has no parent yet; addLayout on the grid takes ownership of it.
    const auto withUnit = [this](QLineEdit *field, const char *unit) {
        auto *row = new QHBoxLayout;
        row->setSpacing(Spacing);
        row->addWidget(field);
        row->addWidget(label(unit));
        row->addStretch(1);
        return row;
    };
    grid->addWidget(label("String_Update_Every"), 3, 0);
    grid->addLayout(withUnit(m_updateEvery, "String_Update_Every_sec"), 3, 1);
    grid->addWidget(label("String_Save_Every"), 3, 2);
    grid->addLayout(withUnit(m_saveEvery, "String_Save_Every_min"), 3, 3);

    m_currentDate = new QLabel(this);
    m_currentTime = new QLabel(this);
    grid->addWidget(label("String_Current_Date"), 4, 0);
    grid->addWidget(m_currentDate, 4, 1);
    grid->addWidget(label("String_Current_Time"), 4, 2);
    grid->addWidget(m_currentTime, 4, 3);
    grid->setColumnStretch(4, 1);
    // refresh disables these when the device does not keep the clock. The check box itself is left
    // out, because otherwise it could not be switched on again.
    m_clockControls = {m_dateLine,    m_dateFormat, m_timeLine,  m_timeFormat,
                       m_updateEvery, m_saveEvery,  updateButton};
    return box;
}

QWidget *OsdPage::buildFontData()
{
    auto *box = new QGroupBox(this);
    // Kept apart from m_groups: its visibility follows the engineer view, and refresh does not
    // disable it.
    m_fontData = box;
    QGridLayout *grid = gridOf(box);
    // Two columns keep the group as low as the text group beside it.
    grid->addWidget(button(FontImport, "String_Import_Font_Data"), 0, 0);
    grid->addWidget(button(FontExport, "String_Export_Font_Data"), 1, 0);
    grid->addWidget(button(FontRestore, "String_Restore_Font_Data"), 2, 0);
    grid->addWidget(button(FontRead, "String_Read_Font_Data"), 0, 1);
    grid->addWidget(button(FontWrite, "String_Write_Font_Data"), 1, 1);
    grid->addWidget(button(FontWriteAll, "String_WriteAllPorts_IC_Data"), 2, 1);
    box->hide();
    return box;
}

void OsdPage::retranslate()
{
    // The order matters: the lists need their entries before refresh can select among them, and
    // refresh also composes the alpha label in the new language.
    m_captions.retranslate();
    refreshLists();
    refresh();
}

void OsdPage::refreshLists()
{
    QStringList ports;
    for (int index = 0; index < m_model.portCount(); ++index)
        ports << m_model.portLabel(index);
    setEntries(m_ports, ports);
    const QString mode = uiText("NAMESPACE_MATRIX::String_Mode");
    setEntries(m_saveList, numbered(mode, OsdLimits::ModeSlots));
    setEntries(m_loadList, numbered(mode, OsdLimits::ModeSlots));
    // These lists start at their first colour, so chooseMore has an entry to work on from the
    // beginning.
    for (QComboBox *more : {m_textMoreList, m_backMoreList}) {
        setEntries(more, numbered(uiText("String_Color"), OsdModel::PaletteSize));
        if (more->currentIndex() < 0)
            more->setCurrentIndex(0);
    }
    setEntries(m_family,
               {uiText("String_SimHei"), uiText("String_KaiTi"), uiText("String_SimSun")});
    QStringList sizes;
    for (int index = 0; index < OsdLimits::FontSizes; ++index)
        sizes << QStringLiteral("%1x%1").arg(32 + 16 * index);
    setEntries(m_fontSize, sizes);
    setEntries(m_positionMode, {uiText("String_Relative"), uiText("String_Absolute")});
    setEntries(m_horizontal,
               {uiText("String_Left"), uiText("String_Middle"), uiText("String_Right")});
    setEntries(m_vertical, {uiText("String_Up"), uiText("String_Middle"), uiText("String_Down")});
    // This order, with Normal last, differs from the mode numbers; the handler in buildText and
    // the selection in refresh convert between the two and have to change with it.
    setEntries(m_textMode, {uiText("String_Mode_3x3"), uiText("String_Mode_3x4"),
                            uiText("String_Mode_Normal")});
    // The order has to match the table in OsdText::repeatCount, since the index chosen here is
    // what the settings store.
    setEntries(m_repeat, {"x1", "x3", "x5", "x9"});
    setEntries(m_dateLine, numbered(uiText("String_Line"), OsdLimits::ClockLines));
    setEntries(m_timeLine, numbered(uiText("String_Line"), OsdLimits::ClockLines));
    refreshClockLists();
}

void OsdPage::refreshClockLists()
{
    // The time is read once, so that the date and the time in all formats belong to the same
    // moment, also around midnight.
    const QDateTime now = m_model.now();
    QStringList dates;
    for (int format = 0; format < OsdLimits::DateFormats; ++format)
        dates << OsdValues::dateText(now.date(), format);
    QStringList times;
    for (int format = 0; format < OsdLimits::TimeFormats; ++format)
        times << OsdValues::timeText(now.time(), format);
    setEntries(m_dateFormat, dates);
    setEntries(m_timeFormat, times);
    // The two labels show the first format, whatever format is selected in the lists.
    m_currentDate->setText(dates.first());
    m_currentTime->setText(times.first());
}

void OsdPage::refresh()
{
    // Setting controls below can lead back here or into their handlers. The flag stops that, so it
    // has to be cleared on every way out; a return added further down would leave the page frozen.
    if (m_refreshing)
        return;
    m_refreshing = true;
    const OsdSettings &s = m_model.settings();
    select(m_ports, m_model.port());

    // Three cases are told apart: full access enables everything, PortListOnly leaves just the
    // port list usable, and any other value adds the display buttons.
    const OsdModel::Access access = m_model.access();
    const bool all = access == OsdModel::Access::All;
    for (QWidget *box : m_groups)
        box->setEnabled(all);
    // The port group is not disabled as a whole, so its buttons that need full access are handled
    // singly here. The two display buttons follow their own rule below.
    for (int id : {int(Read), int(TransparentOn), int(TransparentOff), int(SaveMode), int(LoadMode),
                   int(OsdCommand::AllOutputsOff), int(Reset)})
        m_controls.value(id)->setEnabled(all);
    m_saveList->setEnabled(all);
    m_loadList->setEnabled(all);
    const bool display = access != OsdModel::Access::PortListOnly;
    // The button of the state the device reported is disabled.
    m_controls.value(DisplayOn)->setEnabled(display && !(m_model.displayShown() && s.display));
    m_controls.value(DisplayOff)->setEnabled(display && !(m_model.displayShown() && !s.display));
    // Skipped without full access, because it would enable again what the loop above has just
    // disabled.
    if (all) {
        const bool known = m_model.transparentShown();
        m_controls.value(TransparentOn)->setEnabled(!(known && s.transparent));
        m_controls.value(TransparentOff)->setEnabled(!(known && !s.transparent));
    }

    // Blocks the slider's signals until the end of this method, so moving it to the model's value
    // is not taken for a drag.
    const QSignalBlocker sliderBlock(m_slider);
    m_slider->setValue(m_model.slider());
    m_alphaLabel->setText(
        QStringLiteral("%1 %2").arg(uiText("String_Alpha")).arg(m_model.slider()));
    for (int index = 0; index < OsdModel::PaletteSize; ++index) {
        // The cast relies on button() making a ColourButton for each number of the palettes.
        static_cast<ColourButton *>(m_controls.value(FirstTextColour + index))
            ->setColour(m_model.palette(OsdModel::TextColour)[size_t(index)]);
        static_cast<ColourButton *>(m_controls.value(FirstBackColour + index))
            ->setColour(m_model.palette(OsdModel::BackColour)[size_t(index)]);
    }
    select(m_family, s.fontFamily);
    select(m_fontSize, s.fontSize);
    // The size fields stay empty until there is a size to show, so the zeros of fresh settings do
    // not appear as a size.
    setFieldText(m_width, m_model.sizeShown() ? QString::number(s.width) : QString());
    setFieldText(m_height, m_model.sizeShown() ? QString::number(s.height) : QString());
    select(m_positionMode, m_model.absoluteList() ? 1 : 0);
    select(m_horizontal, m_model.horizontal());
    select(m_vertical, m_model.vertical());
    setFieldText(m_x, QString::number(m_model.xField()));
    setFieldText(m_y, QString::number(m_model.yField()));
    for (QWidget *control : m_relativeControls)
        control->setVisible(!m_model.absoluteList());
    for (QWidget *control : m_absoluteControls)
        control->setVisible(m_model.absoluteList());

    // Text content: the hidden mark or the text mode group, and the field or the line fields.
    const bool hidden = s.hidden != 0;
    m_obvious->setVisible(m_model.hiddenChoiceShown());
    m_hidden->setVisible(m_model.hiddenChoiceShown());
    m_obvious->setChecked(!hidden);
    m_hidden->setChecked(hidden);
    m_textModeRow->setVisible(!hidden);
    m_hiddenRow->setVisible(hidden);
    const int mode = m_model.textModeList();
    // The reverse of the handler in buildText: mode 0 selects entry 2, mode 1 entry 0 and mode 2
    // entry 1.
    select(m_textMode, mode == 0 ? 2 : mode - 1);
    // The hidden mark uses the line fields too, so the large field appears for a visible text in
    // Normal mode alone.
    const bool normal = !hidden && mode == int(OsdTextMode::Normal);
    m_textField->setVisible(normal);
    m_linesBox->setVisible(!normal);
    // Replacing the text resets the cursor and the undo history, so it is done just for a real
    // difference. The block keeps the change from reaching textEdited.
    if (m_textField->toPlainText() != m_model.text()) {
        const QSignalBlocker block(m_textField);
        m_textField->setPlainText(m_model.text());
    }
    const int limit = hidden ? OsdText::HiddenLineLimit : OsdText::lineLimit(OsdTextMode(mode));
    for (int index = 0; index < OsdLimits::LineFields; ++index) {
        QLineEdit *field = m_lineFields[size_t(index)];
        // Normal mode has limit 0, meaning none, and gets Qt's usual maximum instead; a maximum of
        // 0 would empty the field. A shorter limit cuts what the field shows, but nothing here
        // writes the cut text back to the model.
        field->setMaxLength(limit > 0 ? limit : 32767);
        setFieldText(field, m_model.lineFields()[size_t(index)]);
    }
    select(m_repeat, s.repeat);
    m_showYear->setChecked(s.showYear);
    m_showId->setChecked(s.showID);
    // Compared as numbers, so a half-typed "12" is not rewritten to "0012" under the cursor. An
    // empty field reads as 0 and needs its own test, or an ID of 0 would never be shown.
    if (m_id->text().toInt() != s.id || m_id->text().isEmpty())
        setFieldText(m_id, QStringLiteral("%1").arg(s.id, 4, 10, QLatin1Char('0')));

    m_selfClocking->setChecked(s.selfClocking);
    for (QWidget *control : m_clockControls)
        control->setEnabled(s.selfClocking != 0);
    select(m_dateLine, s.dateLine);
    select(m_dateFormat, s.dateFormat);
    select(m_timeLine, s.timeLine);
    select(m_timeFormat, s.timeFormat);
    // The same rule as for the ID: "05" stays as typed while the model holds 5, and an emptied
    // field is filled again.
    if (m_updateEvery->text().toInt() != s.updateEvery || m_updateEvery->text().isEmpty())
        setFieldText(m_updateEvery, QString::number(s.updateEvery));
    if (m_saveEvery->text().toInt() != s.saveEvery || m_saveEvery->text().isEmpty())
        setFieldText(m_saveEvery, QString::number(s.saveEvery));
    // Cleared before the groups are placed, so edits and refreshes that come from now on are
    // handled again.
    m_refreshing = false;
    // The groups' heights follow what they now show; once more when their layouts have settled.
    if (m_engineerView) {
        placeGroups();
        QMetaObject::invokeMethod(this, &OsdPage::placeGroups, Qt::QueuedConnection);
    }
}

void OsdPage::textEdited()
{
    // Text that refresh puts into the field comes from the model and must not be sent back to it.
    if (m_refreshing)
        return;
    const QString text = m_textField->toPlainText();
    if (text.contains(u'\t')) {
        QTextCursor cursor = m_textField->textCursor();
        int caret = cursor.position();
        // The caret goes in as a position in the old text and comes back as one in the new: after
        // a leading tab it moves from 1 to 4.
        const QString replaced = OsdText::replaceTabs(text, &caret);
        // Keeps setPlainText from entering this method again; the model gets the replaced text
        // once, below.
        const QSignalBlocker block(m_textField);
        m_textField->setPlainText(replaced);
        // The cursor is taken anew, since setPlainText resets it, and is then put back where the
        // user was typing.
        cursor = m_textField->textCursor();
        cursor.setPosition(caret);
        m_textField->setTextCursor(cursor);
        m_model.setText(replaced);
        return;
    }
    m_model.setText(text);
}

void OsdPage::clicked(int id)
{
    // The guard is asked only for numbers in the guarded range, as the test stops at the first
    // false part. Calls that go straight to command pass it by.
    if (guarded(id) && !clickGuard())
        return;
    // A held Ctrl key becomes param 1, which just the glyph restore evaluates.
    command(id, QApplication::keyboardModifiers().testFlag(Qt::ControlModifier) ? 1 : 0);
}

// The result says whether the number is known here, not whether the model could send anything.
// Values that have no edit handler, such as the size and the mode slot, are read from their
// controls at this moment.
bool OsdPage::command(int id, int param)
{
    switch (id) {
    case Read:
        m_model.read();
        return true;
    case DisplayOn:
    case DisplayOff:
        m_model.setDisplay(id == DisplayOn);
        return true;
    case TransparentOn:
    case TransparentOff:
        m_model.setTransparent(id == TransparentOn);
        return true;
    case AlphaSet:
        m_model.sendAlpha();
        return true;
    case FontSet:
        m_model.sendFont();
        return true;
    case SizeSet:
        m_model.sendSize(m_width->text().toInt(), m_height->text().toInt());
        return true;
    case RelativeSet:
        m_model.sendRelativePosition();
        return true;
    case AbsoluteSet:
        m_model.sendAbsolutePosition(m_x->text().toInt(), m_y->text().toInt());
        return true;
    case SaveMode:
        // The slot is the list index: "1" in the list is slot 0.
        m_model.saveMode(m_saveList->currentIndex());
        return true;
    case LoadMode:
        m_model.recallMode(m_loadList->currentIndex());
        return true;
    case Reset:
        m_model.resetToFactory();
        return true;
    case TextMore:
    case BackMore:
        chooseMore(id == TextMore ? OsdModel::TextColour : OsdModel::BackColour);
        return true;
    case TextSet:
        m_model.sendText();
        // The ID field shows the number as it was sent, in four digits.
        setFieldText(m_id,
                     QStringLiteral("%1").arg(m_model.settings().id, 4, 10, QLatin1Char('0')));
        return true;
    case ClockUpdate:
        m_model.updateClock();
        return true;
    case ConfigImport:
        importConfig();
        return true;
    case ConfigExport:
        exportConfig();
        return true;
    case FontImport:
        importGlyphs();
        return true;
    case FontExport:
        exportGlyphs();
        return true;
    case FontRestore:
        // The flag is set by Ctrl on a click, or by whoever calls command directly.
        m_model.restoreGlyphs(param != 0);
        return true;
    case FontRead:
        m_model.readGlyphs();
        return true;
    case FontWrite:
        m_model.writeGlyphs();
        return true;
    case FontWriteAll:
        m_model.writeDefaultGlyphsToAllPorts();
        return true;
    case OsdCommand::AllOutputsOff:
    // The page makes a button for AllOutputsOff alone; the other commands for all ports, down to
    // AllOutputsReset, arrive through direct calls of command.
    case OsdCommand::AllOutputsOn:
        m_model.allOutputsDisplay(id == OsdCommand::AllOutputsOn);
        return true;
    case OsdCommand::AllInputsOn:
    case OsdCommand::AllInputsOff:
        m_model.allInputsDisplay(id == OsdCommand::AllInputsOn);
        return true;
    case OsdCommand::AllOutputsReset:
        m_model.allOutputsReset();
        return true;
    default:
        break;
    }
    // Both palettes are tested as one run of numbers, which requires the background colours to
    // follow the text colours without a gap. The third background button, FirstBackColour + 2,
    // gives index 2.
    if (id >= FirstTextColour && id < FirstTextColour + 2 * OsdModel::PaletteSize) {
        const bool back = id >= FirstBackColour;
        m_model.sendPaletteColour(back ? OsdModel::BackColour : OsdModel::TextColour,
                                  id - (back ? FirstBackColour : FirstTextColour));
        return true;
    }
    return false;
}

void OsdPage::chooseMore(int target)
{
    const auto which = OsdModel::ColourTarget(target);
    QComboBox *more = which == OsdModel::TextColour ? m_textMoreList : m_backMoreList;
    // A list without a selection gives -1, which would be outside the palette, so the first colour
    // is used instead.
    const int index = qMax(0, more->currentIndex());
    std::uint32_t colour = m_model.palette(which)[size_t(index)];
    // The dialog is handed the entry's present colour, and the palette is changed only when it
    // returns true.
    if (chooseColour(colour))
        m_model.setPaletteColour(which, index, colour);
}

void OsdPage::showWaiting(bool waiting)
{
    if (!waiting) {
        // The box may already be gone, because the user can close it before the device is ready.
        if (m_waitingBox)
            m_waitingBox->close();
        return;
    }
    if (!m_waitingBox) {
        const QString text = uiText("Hint_Wait_Device_Handle");
        m_waitingBox = new QMessageBox(QMessageBox::Information, text, text, QMessageBox::Ok, this);
        // The box deletes itself when closed, here or by the user, so m_waitingBox must turn null
        // by itself at that point; the tests above depend on it. A second call while the box is
        // open shows the same one again.
        m_waitingBox->setAttribute(Qt::WA_DeleteOnClose);
        // Not modal, so the page can still be used during the wait.
        m_waitingBox->setModal(false);
    }
    m_waitingBox->show();
}

void OsdPage::setEngineerView(bool on)
{
    m_engineerView = on;
    // The visibility is set before placeGroups runs, because rowHeight skips hidden groups and
    // would otherwise miss the font data group.
    m_fontData->setVisible(on);
    for (QWidget *editor : m_glyphEditors)
        editor->setVisible(on);
    placeGroups();
    // The minimum size hint depends on the view, so the surrounding layout has to ask for it
    // again.
    updateGeometry();
}

int OsdPage::rowHeight(size_t row) const
{
    int height = 0;
    for (const QWidget *group : m_groupRows[row].groups) {
        // isHidden tells whether the group itself was hidden. isVisible would be false for every
        // group while the page is not on screen, and all rows would count as 0 high.
        if (!group->isHidden())
            height = std::max(height, group->sizeHint().height());
    }
    return height;
}

void OsdPage::placeGroups()
{
    // The rows that end above the editors stay there; the others follow below them.
    size_t above = m_groupRows.size();
    int glyphRoom = 0;
    if (m_engineerView) {
        // end is the bottom of the last row that fits, starting at the top margin. With rows 200
        // and 150 high it goes from 6 to 206 and then to 206 + 6 + 150 = 362; the second row stays
        // above if 362 + 4 is not beyond GlyphTop.
        int end = GroupSpacing;
        for (above = 0; above < m_groupRows.size(); ++above) {
            const int rowEnd = end + (above ? GroupSpacing : 0) + rowHeight(above);
            if (rowEnd + Spacing > GlyphTop)
                break;
            end = rowEnd;
        }
        // The spacer takes no spacing of its own: the next row starts after it and one gap.
        const int glyphEnd = GlyphTop + GlyphPitch + GlyphSize;
        glyphRoom = glyphEnd + GroupSpacing - end - (above ? GroupSpacing : 0);
    }
    // removeItem hands the spacer back without deleting it, so the same item can be resized and
    // inserted again.
    m_rows->removeItem(m_glyphRoom);
    m_glyphRoom->changeSize(0, std::max(0, glyphRoom), QSizePolicy::Minimum, QSizePolicy::Fixed);
    // The spacer goes behind the rows counted in above. Outside the engineer view that is after
    // all rows, with height 0.
    m_rows->insertItem(int(above), m_glyphRoom);
    // Resizing a spacer does not tell its layout, so without this the minimum height read below
    // could be the old one.
    m_rows->invalidate();
    // The editors are no part of the layout: the page is at least as large as they need, and
    // as tall as the rows below them need.
    m_content->setMinimumSize(
        m_engineerView
            ? QSize(EngineerWidth, std::max(EngineerHeight, m_rows->minimumSize().height()))
            : QSize(0, 0));
}

int OsdPage::pageWidth() const
{
    return m_engineerView ? EngineerWidth : NormalWidth;
}

QSize OsdPage::minimumSizeHint() const
{
    // The glyph rows reach below the window's height, so the page scrolls downwards; the scroll
    // bar must not take the room of the last glyph column and add a sideways bar. A hint, not a
    // minimum, so that the page asks for it only while it is the one shown.
    QSize least = QWidget::minimumSizeHint();
    if (m_engineerView)
        least.setWidth(EngineerWidth + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // In the normal view the hint of the base class is returned unchanged.
    return least;
}

namespace {

// The chosen file of a save dialog with its extension; empty when cancelled or left empty.
QString saveName(QWidget *parent, const char *titleKey, const QString &filter,
                 const QString &extension)
{
    const QString name =
        QFileDialog::getSaveFileName(parent, uiText(titleKey), QDir::currentPath(), filter);
    return name.isEmpty() ? QString() : OsdFiles::withExtension(name, extension);
}

QString openName(QWidget *parent, const char *titleKey, const QString &filter)
{
    // An empty name means that the dialog was cancelled; the callers test for it and leave the
    // model alone.
    return QFileDialog::getOpenFileName(parent, uiText(titleKey), QDir::currentPath(), filter);
}

const QString ConfigFilter = QStringLiteral("OSD Config Files(*.osd)");
const QString FlashDataFilter = QStringLiteral("Flash Data Files(*.txt)");

} // namespace

void OsdPage::exportConfig()
{
    // The extension is completed in saveName, so the model gets the name under which the file is
    // to be written.
    const QString name = saveName(this, "wcsOSD_CONFIG_FileSave", ConfigFilter, ".osd");
    if (!name.isEmpty())
        m_model.exportConfig(name);
}

void OsdPage::importConfig()
{
    const QString name = openName(this, "wcsOSD_CONFIG_FileOpen", ConfigFilter);
    if (!name.isEmpty())
        m_model.importConfig(name);
}

void OsdPage::exportGlyphs()
{
    const QString name = saveName(this, "wcsOSD_FlashData_FileSave", FlashDataFilter, ".txt");
    if (!name.isEmpty())
        m_model.exportGlyphs(name);
}

void OsdPage::importGlyphs()
{
    const QString name = openName(this, "wcsOSD_FlashData_FileOpen", FlashDataFilter);
    if (!name.isEmpty())
        m_model.importGlyphs(name);
}
