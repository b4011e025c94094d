// The extender controls: group boxes laid out with Qt layouts, filled from the ExtenderState.
#include "extender/ui/extender_panel.h"

#include "base/click_guard.h"
#include "base/text_tables.h"
#include "base/user_notifier.h"
#include "device/connect_flow.h"
#include "extender/edid_transfer.h"
#include "extender/extender_state.h"
#include "extender/ui/user_dialogs.h"
#include "link/device_link.h"
#include "link/extender_lines.h"
#include "link/serial_ports.h"
#include "widgets/control_table_widget.h"
#include "widgets/look.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

using A = ExtenderActions;
using S = ExtenderState;

// Builds the page's widgets once and then keeps them in step with the ExtenderState. Each builder
// registers its controls by id and its texts in a caption list, which later code uses to find and
// relabel them. User input goes to the model or the actions, never from widget to widget; the
// model answers with changed(), and refresh() writes its content back into the widgets. The
// builders must have run before the first refresh(), which expects every field, list and radio
// button to exist.
constexpr int FieldWidth = 46;
constexpr int WideFieldWidth = 84;
constexpr int GroupSpacing = 6;
constexpr int CellSpacing = 4;

// "Load EDID File...", "Send EDID Data", "Read EDID data", "Save EDID File...".
bool isEdidButton(int id)
{
    // Works as a range test because the four ids are consecutive, 2050 to 2053; an id inserted
    // between them would be taken for an EDID button too.
    return id >= A::LoadEdidFile && id <= A::SaveEdidFile;
}

QGridLayout *gridOf(QGroupBox *box)
{
    return PageToolkit::groupGrid(box, CellSpacing);
}

// A push button as wide as its text needs, without the style's 80-pixel minimum, so the many
// short "Get" and "Set" buttons leave room for the rest of the page.
class CompactButton final : public QPushButton
{
public:
    using QPushButton::QPushButton;
    // Takes the text width plus 18 pixels of padding, at least 44, but never more than the style
    // asks for. With a style width of 80, a text of 20 pixels gives 44, one of 50 gives 68, and
    // one of 70 stays at 80 instead of 88.
    QSize sizeHint() const override
    {
        const QSize styled = QPushButton::sizeHint();
        const int textWidth = fontMetrics().horizontalAdvance(text()) + 2 * ButtonPadding;
        return {qMin(styled.width(), qMax(textWidth, MinimumButtonWidth)), styled.height()};
    }
    // Using the same size as the minimum keeps a tight layout from squeezing the button below its
    // caption.
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    static constexpr int ButtonPadding = 9;
    static constexpr int MinimumButtonWidth = 44;
};

} // namespace

ExtenderPanel::ExtenderPanel(ExtenderState &state, RequestSender &sender, ConnectFlow *flow,
                             QWidget *parent)
    : QWidget(parent), m_state(state), m_actions(state, sender, flow)
{
    setObjectName(QStringLiteral("ExtenderPanel"));
    setFont(UiLook::uiFont());
    connect(&m_actions, &ExtenderActions::messageRaised, this, &ExtenderPanel::messageRaised);
    m_fields.resize(S::FieldCount, nullptr);
    m_listEntries.resize(S::ListCount);

    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(GroupSpacing, GroupSpacing, GroupSpacing, GroupSpacing);
    rows->setSpacing(GroupSpacing);
    // Every row of groups spans the panel's width and the groups of a row share its height, so
    // the frames end at one right edge and one bottom line per row; the extra room goes to the
    // frames, their controls stay packed at the top left.
    const auto addRow = [rows](std::initializer_list<QGroupBox *> boxes) {
        auto *row = new QHBoxLayout;
        row->setSpacing(GroupSpacing);
        for (QGroupBox *box : boxes) {
            auto *grid = static_cast<QGridLayout *>(box->layout());
            grid->setColumnStretch(grid->columnCount(), 1);
            grid->setRowStretch(grid->rowCount(), 1);
            row->addWidget(box, 1);
        }
        rows->addLayout(row);
    };
    addRow({buildSystem(), buildTemperature(), buildInputSignals()});
    addRow({buildVoltage(), buildEdid(), buildKeepAlive()});
    addRow({buildCec(), buildHdcpOut(), buildTestPattern(), buildFourK()});
    rows->addStretch(1);

    for (int index = 0; index < S::ListCount; ++index) {
        const S::List which = S::List(index);
        connect(static_cast<QComboBox *>(m_controls.value(S::listId(which))), &QComboBox::activated,
                this, [this, which](int entry) { m_state.select(which, entry); });
    }
    connect(&m_state, &ExtenderState::changed, this, &ExtenderPanel::refresh);
    connect(&m_state, &ExtenderState::reportingUnitChanged, this, [this] {
        // A new unit kind starts the EDID transfer display afresh.
        if (m_edidTransfer)
            m_edidTransfer->resetProgress();
    });
    connect(&TextTables::instance(), &TextTables::languageChanged, this,
            &ExtenderPanel::retranslate);
    retranslate();
}

// Ids must be unique across buttons, lists and fields: a second widget with the same id would
// replace the first in the map, and refresh() would no longer reach it. The object name, such as
// "id2035", allows finding the widget from outside.
void ExtenderPanel::addControl(int id, QWidget *widget)
{
    widget->setObjectName(QStringLiteral("id%1").arg(id));
    m_controls.insert(id, widget);
}

void ExtenderPanel::addButton(int id, QAbstractButton *button, const char *key,
                              const QString &fixed, bool wired)
{
    addControl(id, button);
    m_captions.add(button, key, fixed);
    if (wired)
        connect(button, &QAbstractButton::clicked, this, [this, id] { clicked(id); });
}

QPushButton *ExtenderPanel::button(int id, const char *key, const QString &fixed, bool wired)
{
    auto *push = new CompactButton(this);
    // Inside a dialog, push buttons are auto-default, and pressing Enter in a number field could
    // then trigger one of them.
    push->setAutoDefault(false);
    addButton(id, push, key, fixed, wired);
    return push;
}

QRadioButton *ExtenderPanel::radio(int id, const char *key, bool wired)
{
    auto *button = new QRadioButton(this);
    // The model decides which button of a group shows checked, so Qt's own exclusivity is off.
    button->setAutoExclusive(false);
    addButton(id, button, key, {}, wired);
    return button;
}

// The field index serves both as the position in m_fields and, through fieldId(), as the source of
// the control id. Each field must be created exactly once, since refresh() walks all of them
// without a null check.
QLineEdit *ExtenderPanel::field(int fieldIndex, bool editable)
{
    auto *edit = new QLineEdit(this);
    edit->setReadOnly(!editable);
    edit->setFixedWidth(FieldWidth);
    edit->setAlignment(Qt::AlignCenter);
    addControl(S::fieldId(S::Field(fieldIndex)), edit);
    m_fields[size_t(fieldIndex)] = edit;
    if (editable) {
        // textEdited reports typing but not setText(), so values written by refresh() are not fed
        // back into the model. Each keystroke is stored, which keeps the model's text current when
        // a Set button reads it.
        connect(edit, &QLineEdit::textEdited, this, [this, fieldIndex](const QString &text) {
            m_state.setText(S::Field(fieldIndex), text);
        });
    }
    return edit;
}

// Created empty; refreshLists() adds the entries, and the box then adjusts its width to them.
ControlComboBox *ExtenderPanel::list(int id)
{
    auto *box = new ControlComboBox(this);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    addControl(id, box);
    return box;
}

QWidget *ExtenderPanel::label(const char *key, const QString &fixed)
{
    return m_captions.label(this, key, fixed);
}

QGroupBox *ExtenderPanel::group(const char *key, const QString &fixed)
{
    return m_captions.group(this, key, fixed);
}

// The radio pair chooses the target unit. Hiding the four buttons that setGridButtonsVisible()
// handles leaves their value fields in place.
QGroupBox *ExtenderPanel::buildSystem()
{
    QGroupBox *box = group("NAMESPACE_MATRIX::String_System");
    QGridLayout *grid = gridOf(box);
    auto *units = new QHBoxLayout;
    units->addWidget(radio(A::UnitTx, "NAMESPACE_MATRIX::Button_System_Tx"));
    units->addWidget(radio(A::UnitRx, "NAMESPACE_MATRIX::Button_System_Rx"));
    units->addStretch(1);
    grid->addLayout(units, 0, 0, 1, 3);
    grid->addWidget(button(A::GetCableLength, "NAMESPACE_MATRIX::Button_Get_Cable_Length"), 1, 0);
    grid->addWidget(field(S::CableLength), 1, 1);
    grid->addWidget(label("NAMESPACE_MATRIX::String_Cable_Length_System_m"), 1, 2);
    grid->addWidget(button(A::GetLinkStatus, "NAMESPACE_MATRIX::Button_Get_Tx_Link_Status"), 2, 0);
    grid->addWidget(field(S::LinkStatus), 2, 1);
    grid->addWidget(button(A::GetSignalStatus, "NAMESPACE_MATRIX::Button_Get_Tx_Signal_Status"), 3,
                    0);
    grid->addWidget(field(S::SignalStatus), 3, 1);
    grid->addWidget(button(A::PulseHpd, "NAMESPACE_MATRIX::Button_Pulse_Tx_Hpd"), 4, 0);
    grid->addWidget(field(S::Hpd), 4, 1);
    // A null key with a fixed text gives a caption that stays the same in every language.
    grid->addWidget(button(A::GetSignalError, nullptr, QStringLiteral("Get signal error")), 5, 0);
    grid->addWidget(field(S::SignalError), 5, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(button(A::RefreshAll, nullptr, QStringLiteral("Refresh all")));
    bottom->addWidget(button(A::Reset, nullptr, QStringLiteral("Reset")));
    grid->addLayout(bottom, 6, 0, 1, 3);
    return box;
}

QGroupBox *ExtenderPanel::buildTemperature()
{
    QGroupBox *box = group("NAMESPACE_MATRIX::String_Temperature");
    QGridLayout *grid = gridOf(box);
    grid->addWidget(label("NAMESPACE_MATRIX::String_Tx_Voltage"), 0, 1, Qt::AlignCenter);
    grid->addWidget(label("NAMESPACE_MATRIX::String_Rx_Voltage"), 0, 3, Qt::AlignCenter);
    // One entry per grid row: caption, TX value, unit symbol, RX value, unit symbol. Only the
    // three limit rows are editable; what is typed there lands in the model, which also judges the
    // next temperature reading by it.
    const struct
    {
        const char *key;
        const char *symbol;
        S::Field tx;
        S::Field rx;
        bool editable;
    } rows[] = {
        {"NAMESPACE_MATRIX::String_Temperature",
         "NAMESPACE_MATRIX::String_GetTx_Temperature_Symbol", S::TxTemp, S::RxTemp, false},
        {"NAMESPACE_MATRIX::String_Shut_Down_Temperature",
         "NAMESPACE_MATRIX::String_Shut_Down_Temperature_Symbol", S::TxShutDown, S::RxShutDown,
         true},
        {"NAMESPACE_MATRIX::String_Warning_Temperature",
         "NAMESPACE_MATRIX::String_Warning_Temperature_Symbol", S::TxWarning, S::RxWarning, true},
        {"NAMESPACE_MATRIX::String_Re_Power_Temperature",
         "NAMESPACE_MATRIX::String_Repower_Temperature_Symbol", S::TxRePower, S::RxRePower, true},
    };
    int row = 1;
    for (const auto &entry : rows) {
        grid->addWidget(label(entry.key), row, 0);
        grid->addWidget(field(entry.tx, entry.editable), row, 1);
        grid->addWidget(label(entry.symbol), row, 2);
        grid->addWidget(field(entry.rx, entry.editable), row, 3);
        // The reading row has a symbol text of its own for RX, while the limit rows use one symbol
        // for both units.
        grid->addWidget(
            label(row == 1 ? "NAMESPACE_MATRIX::String_GetRx_Temperature_Symbol" : entry.symbol),
            row, 4);
        ++row;
    }
    const auto buttonRow = [](std::initializer_list<QWidget *> widgets) {
        auto *line = new QHBoxLayout;
        line->setSpacing(CellSpacing);
        for (QWidget *widget : widgets)
            line->addWidget(widget);
        line->addStretch(1);
        return line;
    };
    // The loop leaves row at 5, so the TX buttons go to row 5 and, through the increment, the RX
    // buttons to row 6. The protection button gets no caption here because its text depends on the
    // model and is written by refresh().
    grid->addLayout(buttonRow({button(A::GetTxTemp, "NAMESPACE_MATRIX::Button_Get_Tx_Temp"),
                               button(A::ReadTxLimits, "NAMESPACE_MATRIX::Button_Read_Tx"),
                               button(A::SetTxLimits, "NAMESPACE_MATRIX::Button_Set_Tx"),
                               label(nullptr, QStringLiteral("Temp_Ctrl:")),
                               button(A::TemperatureProtection, nullptr)}),
                    row++, 0, 1, 5);
    grid->addLayout(buttonRow({button(A::GetRxTemp, "NAMESPACE_MATRIX::Button_Get_Rx_Temp"),
                               button(A::ReadRxLimits, "NAMESPACE_MATRIX::Button_Read_Rx"),
                               button(A::SetRxLimits, "NAMESPACE_MATRIX::Button_Set_Rx")}),
                    row, 0, 1, 5);
    return box;
}

// Columns hold the supply and iPoC values, rows the TX and RX units. A single visible button
// serves the whole table.
QGroupBox *ExtenderPanel::buildVoltage()
{
    QGroupBox *box = group("NAMESPACE_MATRIX::String_Voltage_Values");
    QGridLayout *grid = gridOf(box);
    grid->addWidget(label("NAMESPACE_MATRIX::String_Supply_Voltage"), 0, 1, Qt::AlignCenter);
    grid->addWidget(label("NAMESPACE_MATRIX::String_iPoC_Voltage"), 0, 2, Qt::AlignCenter);
    grid->addWidget(label("NAMESPACE_MATRIX::String_Tx_Voltage"), 1, 0);
    grid->addWidget(field(S::TxSupply), 1, 1, Qt::AlignCenter);
    grid->addWidget(field(S::TxIpoc), 1, 2, Qt::AlignCenter);
    grid->addWidget(label("NAMESPACE_MATRIX::String_Rx_Voltage"), 2, 0);
    grid->addWidget(field(S::RxSupply), 2, 1, Qt::AlignCenter);
    grid->addWidget(field(S::RxIpoc), 2, 2, Qt::AlignCenter);
    grid->addWidget(button(A::VoltageGet, "NAMESPACE_MATRIX::Button_Voltage_Get"), 3, 1, 1, 2);
    // The RX voltages follow the TX ones by timer, so this button is never shown.
    button(A::VoltageRxGet, "NAMESPACE_MATRIX::Button_Voltage_RxGet")->hide();
    grid->setRowStretch(4, 1);
    return box;
}

QGroupBox *ExtenderPanel::buildInputSignals()
{
    QGroupBox *box = group("NAMESPACE_MATRIX::String_Input_Hdmi_Signals");
    QGridLayout *grid = gridOf(box);
    grid->addWidget(label("NAMESPACE_MATRIX::String_Resolution_Input"), 0, 0);
    QLineEdit *resolution = field(S::Resolution);
    // The default width suits short numbers; a text such as "3840 x 2160" needs the wider field.
    resolution->setFixedWidth(WideFieldWidth);
    grid->addWidget(resolution, 0, 1, 1, 2);

    // Each value takes three grid columns for name, field and unit, so column 0 covers grid
    // columns 0 to 2 and column 1 covers 3 to 5. With audio set, name and unit are also remembered
    // in m_audioLabels, so that refresh() can grey them together with their field.
    const auto addValue = [&](int row, int column, const char *key, S::Field value,
                              const char *unitKey, bool audio) {
        QWidget *name = label(key);
        grid->addWidget(name, row, column * 3);
        grid->addWidget(field(value), row, column * 3 + 1);
        if (audio)
            m_audioLabels.push_back(name);
        if (unitKey) {
            QWidget *unit = label(unitKey);
            grid->addWidget(unit, row, column * 3 + 2);
            if (audio)
                m_audioLabels.push_back(unit);
        }
    };
    addValue(1, 0, "NAMESPACE_MATRIX::String_Refresh_Input", S::RefreshRate,
             "NAMESPACE_MATRIX::String_Hz_Input", false);
    addValue(2, 0, "NAMESPACE_MATRIX::String_Colour_Depth_Input", S::ColourDepth,
             "NAMESPACE_MATRIX::String_Bits_Input", false);
    addValue(3, 0, "NAMESPACE_MATRIX::String_Hdr_Present_Input", S::HdrPresent, nullptr, false);
    grid->addWidget(label(nullptr, QStringLiteral("HDCP Status:")), 4, 0);
    grid->addWidget(field(S::InputHdcp), 4, 1);
    // Not part of the audio labels: this field tells whether audio is present at all, so it has to
    // stay readable when the others are greyed.
    grid->addWidget(label(nullptr, QStringLiteral("LPCM:")), 0, 3);
    grid->addWidget(field(S::AudioPresent), 0, 4);
    addValue(1, 1, "NAMESPACE_MATRIX::String_Audio_Rate_Input", S::AudioRate,
             "NAMESPACE_MATRIX::String_kHz_Input", true);
    addValue(2, 1, "NAMESPACE_MATRIX::String_Channels_Input", S::Channels, nullptr, true);
    addValue(3, 1, "NAMESPACE_MATRIX::String_Hbr_Present_Input", S::HbrPresent, nullptr, true);
    grid->addWidget(button(A::ReadInputInfo, "NAMESPACE_MATRIX::Button_Read_Info"), 4, 3, 1, 3);
    return box;
}

QGroupBox *ExtenderPanel::buildEdid()
{
    QGroupBox *box = group("NAMESPACE_MATRIX::String_EDID_Static");
    QGridLayout *grid = gridOf(box);
    grid->addWidget(list(S::listId(S::PredefinedEdid)), 0, 0);
    auto *getSet = new QHBoxLayout;
    getSet->addWidget(button(A::EdidGet, "NAMESPACE_MATRIX::Button_Edid_Get"));
    getSet->addWidget(button(A::EdidSet, "NAMESPACE_MATRIX::Button_Edid_Set"));
    grid->addLayout(getSet, 0, 1);
    grid->addWidget(button(A::LoadEdidFile, "NAMESPACE_MATRIX::Button_Load_Edid_File"), 1, 0);
    grid->addWidget(button(A::SendEdidData, "NAMESPACE_MATRIX::Button_Send_Edid_Data"), 1, 1);
    grid->addWidget(button(A::ReadEdidData, "NAMESPACE_MATRIX::Button_Read_Edid_Data"), 2, 0);
    grid->addWidget(button(A::SaveEdidFile, "NAMESPACE_MATRIX::Button_Save_Edid_File"), 2, 1);
    auto *progressRow = new QHBoxLayout;
    m_edidProgressLabel = new QLabel(this);
    progressRow->addWidget(m_edidProgressLabel);
    m_edidProgress = new QProgressBar(this);
    addControl(EdidProgressId, m_edidProgress);
    // Fixed at 0 to 100, so the value that refreshEdidProgress() takes from the transfer is shown
    // as a percentage.
    m_edidProgress->setRange(0, 100);
    m_edidProgress->setValue(0);
    m_edidProgress->setTextVisible(false);
    m_edidProgress->setFixedHeight(14);
    progressRow->addWidget(m_edidProgress, 1);
    grid->addLayout(progressRow, 3, 0, 1, 2);
    // The progress display appears only while a transfer reports parts; its place is kept so
    // the group does not jump.
    for (QWidget *widget :
         {static_cast<QWidget *>(m_edidProgressLabel), static_cast<QWidget *>(m_edidProgress)}) {
        QSizePolicy policy = widget->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
    }
    // The EDID text field is kept hidden; the EDID transfer and the file buttons write it.
    field(S::EdidText)->hide();
    // Puts the bar and its label into their resting state before the page is first shown.
    refreshEdidProgress();
    return box;
}

// The two timer fields accept typing, and their buttons sit to the right of them. The two radio
// buttons stand for the model's choices 0 and 1, in that order.
QGroupBox *ExtenderPanel::buildKeepAlive()
{
    QGroupBox *box = group("NAMESPACE_MATRIX::String_Video_Keep_Alive");
    QGridLayout *grid = gridOf(box);
    grid->addWidget(radio(A::NoSignalTestPattern, "NAMESPACE_MATRIX::Button_Video_Test_Pattern"), 0,
                    0);
    grid->addWidget(radio(A::NoSignalNoTiming, "NAMESPACE_MATRIX::Button_Video_No_Signal"), 0, 1);
    auto *getSet = new QHBoxLayout;
    getSet->addWidget(button(A::NoSignalGet, "NAMESPACE_MATRIX::Button_Video_Get"));
    getSet->addWidget(button(A::NoSignalSet, "NAMESPACE_MATRIX::Button_Video_Set"));
    grid->addLayout(getSet, 0, 2, 1, 2);
    grid->addWidget(field(S::KeepAliveTimeout, true), 1, 0);
    grid->addWidget(button(A::KeepAliveTimeOut, nullptr, QStringLiteral("Time Out")), 1, 1);
    grid->addWidget(field(S::OffTimer, true), 1, 2);
    grid->addWidget(button(A::OffTimer, nullptr, QStringLiteral("Off Timer")), 1, 3);
    grid->addWidget(list(S::listId(S::AutoOnOff)), 2, 0);
    grid->addWidget(button(A::AutoOnOff, nullptr, QStringLiteral("Auto")), 2, 1);
    grid->addWidget(list(S::listId(S::InputHdcpConfig)), 2, 2);
    grid->addWidget(button(A::HdcpConfig, nullptr, QStringLiteral("HDCP Config")), 2, 3);
    return box;
}

// The frame is kept in m_cec so that adaptToReportingUnit() can hide it as a whole.
QGroupBox *ExtenderPanel::buildCec()
{
    m_cec = group("NAMESPACE_MATRIX::String_Cec_Control");
    QGridLayout *grid = gridOf(m_cec);
    grid->addWidget(button(A::DisplayOn, "NAMESPACE_MATRIX::Button_Cec_Display_On"), 0, 0);
    grid->addWidget(button(A::DisplayOff, "NAMESPACE_MATRIX::Button_Cec_Display_Off"), 0, 1);
    auto *volume = new QHBoxLayout;
    volume->setSpacing(CellSpacing);
    volume->addWidget(button(A::VolumeDown, "NAMESPACE_MATRIX::Button_Cec_Vol_"));
    volume->addWidget(button(A::Mute, "NAMESPACE_MATRIX::Button_Cec_Mute"));
    volume->addWidget(button(A::VolumeUp, "NAMESPACE_MATRIX::Button_Cec_Vol__"));
    grid->addLayout(volume, 1, 0, 1, 3);
    grid->addWidget(button(A::ReadDisplay, nullptr, QStringLiteral("Display")), 2, 0);
    QLineEdit *display = field(S::DisplayState);
    display->setFixedWidth(WideFieldWidth);
    grid->addWidget(display, 2, 1);
    grid->addWidget(button(A::ReadDisplayPower, nullptr, QStringLiteral("Display power")), 3, 0);
    grid->addWidget(field(S::DisplayPower), 3, 1);
    return m_cec;
}

// The four radio buttons follow the order of their ids, which refresh() uses to translate the
// model's choice into a button.
QGroupBox *ExtenderPanel::buildHdcpOut()
{
    m_hdcpOut = group("NAMESPACE_MATRIX::String_HDCP_Out");
    QGridLayout *grid = gridOf(m_hdcpOut);
    grid->addWidget(radio(A::HdcpFollowInput, "NAMESPACE_MATRIX::Button_Hdcp_Follow_Input"), 0, 0);
    grid->addWidget(radio(A::Hdcp14, "NAMESPACE_MATRIX::Button_Hdcp_14"), 1, 0);
    grid->addWidget(radio(A::Hdcp22, "NAMESPACE_MATRIX::Button_Hdcp_22"), 2, 0);
    grid->addWidget(radio(A::HdcpCascade, "NAMESPACE_MATRIX::Button_Hdcp_Cascade"), 3, 0);
    grid->addWidget(button(A::HdcpGet, "NAMESPACE_MATRIX::Button_Get"), 0, 1);
    grid->addWidget(button(A::HdcpSet, "NAMESPACE_MATRIX::Button_Set"), 1, 1);
    return m_hdcpOut;
}

// Both lists are filled from the model, and their entries change when it receives mode names. The
// Get button is hidden for an RX, while Set stays.
QGroupBox *ExtenderPanel::buildTestPattern()
{
    QGroupBox *box = group("NAMESPACE_MATRIX::String_Test_Pattern");
    QGridLayout *grid = gridOf(box);
    grid->addWidget(label("NAMESPACE_MATRIX::String_Resolution_Test"), 0, 0);
    grid->addWidget(list(S::listId(S::PatternTiming)), 0, 1);
    grid->addWidget(label("NAMESPACE_MATRIX::String_Pattern_Test"), 1, 0);
    grid->addWidget(list(S::listId(S::Pattern)), 1, 1);
    auto *getSet = new QHBoxLayout;
    getSet->addWidget(button(A::TestPatternGet, "NAMESPACE_MATRIX::Button_Test_Get"));
    getSet->addWidget(button(A::TestPatternSet, "NAMESPACE_MATRIX::Button_Test_Set"));
    grid->addLayout(getSet, 2, 0, 1, 2);
    return box;
}

// The buttons are laid out in the order of the model's values, 1080p for 0, 4k60 for 1 and
// automatic for 2. Their ids run differently, 2070, 2069 and 2071.
QGroupBox *ExtenderPanel::buildFourK()
{
    QGroupBox *box = group("NAMESPACE_MATRIX::String_4k60_444_Scaling");
    QGridLayout *grid = gridOf(box);
    grid->addWidget(radio(A::Scaling1080p, "NAMESPACE_MATRIX::Button_Scaling_1080P"), 0, 0);
    grid->addWidget(radio(A::Scaling4k60, "NAMESPACE_MATRIX::Button_Scaling_4k60_420"), 1, 0);
    grid->addWidget(radio(A::ScalingAuto, "NAMESPACE_MATRIX::Button_Scaling_Auto"), 2, 0);
    grid->addWidget(button(A::ScalingGet, "NAMESPACE_MATRIX::Button_Scaling_Get"), 0, 1);
    grid->addWidget(button(A::ScalingSet, "NAMESPACE_MATRIX::Button_Scaling_Set"), 1, 1);
    return box;
}

void ExtenderPanel::retranslate()
{
    m_captions.retranslate();
    refresh();
}

// Null is accepted: it detaches the panel, hides the progress display and disables the four EDID
// buttons.
void ExtenderPanel::setEdidTransfer(EdidTransfer *transfer)
{
    // Removes only the connections between the old transfer and this panel. Without it, an earlier
    // transfer could still trigger updates, and setting the same one twice would run each update
    // twice.
    if (m_edidTransfer)
        disconnect(m_edidTransfer, nullptr, this, nullptr);
    m_edidTransfer = transfer;
    if (transfer)
        connect(transfer, &EdidTransfer::progressChanged, this,
                &ExtenderPanel::refreshEdidProgress);
    refreshEdidProgress();
    adaptToReportingUnit();
}

// Reads everything from the transfer at the moment of the call, so it can run at any time. With no
// transfer, or with one that shows no progress, the bar returns to 0 and the text is emptied
// before both are hidden.
void ExtenderPanel::refreshEdidProgress()
{
    const bool shown = m_edidTransfer && m_edidTransfer->progressVisible();
    m_edidProgress->setValue(shown ? m_edidTransfer->progress() : 0);
    m_edidProgressLabel->setText(shown ? m_edidTransfer->progressText() : QString());
    m_edidProgress->setVisible(shown);
    m_edidProgressLabel->setVisible(shown);
}

void ExtenderPanel::edidAction(int id)
{
    if (!m_edidTransfer)
        return;
    UserMessage failure;
    switch (id) {
    case A::LoadEdidFile:
        if (const std::optional<QString> view = EdidFileDialogs::openFile(window(), &failure))
            m_state.setText(S::EdidText, *view);
        break;
    case A::SaveEdidFile:
        EdidFileDialogs::saveFile(window(), m_state.text(S::EdidText), &failure);
        break;
    case A::SendEdidData:
        m_edidTransfer->startWrite();
        break;
    case A::ReadEdidData:
        m_edidTransfer->startRead();
        break;
    default:
        break;
    }
    if (!failure.isEmpty())
        emit messageRaised(failure.severity, failure.caption, failure.text);
}

// EDID buttons bypass ExtenderActions::click(), so the two gates it applies are repeated here for
// them. All other ids get their gates inside click().
void ExtenderPanel::clicked(int id)
{
    if (isEdidButton(id)) {
        // The pending check comes first, so that the click guard is not even asked while the
        // display power answer is outstanding.
        if (!m_state.displayPowerPending() && clickGuard())
            edidAction(id);
        return;
    }
    // The result is not needed because refresh() follows either way. It also repairs a click on
    // the button already checked: with exclusivity off, Qt has just unchecked it, and the model's
    // choice must be shown again.
    m_actions.click(id);
    // A refused click must not leave a radio button showing a choice the model did not take.
    refresh();
}

// Touches the buttons alone; the fields beside them stay visible.
void ExtenderPanel::setGridButtonsVisible(bool visible)
{
    for (int id : {A::GetCableLength, A::GetLinkStatus, A::GetSignalStatus, A::PulseHpd})
        m_controls.value(id)->setVisible(visible);
}

// Runs the action without the click gates. The return value says whether the id belongs to the
// extender controls, not whether the action succeeded, since the result of run() is dropped. No
// refresh() is needed here, as model changes announce themselves through changed().
bool ExtenderPanel::command(int id, int)
{
    if (!ExtenderActions::ownsId(id))
        return false;
    if (isEdidButton(id))
        edidAction(id);
    else
        m_actions.run(id);
    return true;
}

void ExtenderPanel::setLinkUp(bool up)
{
    if (up == m_linkUp)
        return;
    m_linkUp = up;
    refresh();
}

void ExtenderPanel::refresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    for (int index = 0; index < S::FieldCount; ++index) {
        QLineEdit *edit = m_fields[size_t(index)];
        const S::Field f = S::Field(index);
        if (edit->text() != m_state.text(f))
            edit->setText(m_state.text(f));
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text,
                         m_linkUp ? QColor::fromRgb(S::rgb(m_state.colour(f)))
                                  : this->palette().color(QPalette::Disabled, QPalette::Text));
        edit->setPalette(palette);
    }
    const bool audio = m_state.audioFieldsEnabled();
    for (const S::Field f : {S::AudioRate, S::Channels, S::HbrPresent})
        m_fields[size_t(f)]->setEnabled(audio);
    for (QWidget *name : m_audioLabels)
        name->setEnabled(audio);

    const auto check = [this](int id, bool on) {
        static_cast<QRadioButton *>(m_controls.value(id))->setChecked(on);
    };
    check(A::UnitTx, !m_state.unitIsRx());
    check(A::UnitRx, m_state.unitIsRx());
    const int hdcp = m_state.checked(S::HdcpGroup);
    for (int option = 0; option < 4; ++option)
        check(A::HdcpFollowInput + option, hdcp == option);
    const int fourK = m_state.checked(S::FourKGroup);
    check(A::Scaling1080p, fourK == 0);
    check(A::Scaling4k60, fourK == 1);
    check(A::ScalingAuto, fourK == 2);
    const int noSignal = m_state.checked(S::NoSignalGroup);
    check(A::NoSignalTestPattern, noSignal == 0);
    check(A::NoSignalNoTiming, noSignal == 1);

    ControlTableWidgets::setControlText(m_controls.value(A::TemperatureProtection),
                                        m_state.protectionCaption());
    refreshLists();
    adaptToReportingUnit();
    m_refreshing = false;
}

// Brings entries and selection of each list in line with the model, entries first, because a
// selection has meaning only within the current entries.
void ExtenderPanel::refreshLists()
{
    for (int index = 0; index < S::ListCount; ++index) {
        const S::List which = S::List(index);
        auto *box = static_cast<ControlComboBox *>(m_controls.value(S::listId(which)));
        // Refilling a box moves its current index several times; blocking its signals hides these
        // steps from listeners.
        const QSignalBlocker blocker(box);
        const QStringList entries = m_state.entries(which);
        // Comparing with the entries shown last avoids rebuilding a box on every refresh.
        if (entries != m_listEntries[size_t(index)]) {
            box->clear();
            box->addItems(entries);
            m_listEntries[size_t(index)] = entries;
        }
        // Also needed right after a refill, since adding items to an empty box makes Qt select the
        // first one, even if the model has no selection (-1).
        if (box->currentIndex() != m_state.selection(which))
            box->setCurrentIndex(m_state.selection(which));
    }
}

// Runs at the end of each refresh() and when the transfer is replaced, because the EDID buttons
// depend on both the unit kind and the transfer.
void ExtenderPanel::adaptToReportingUnit()
{
    const bool tx = m_state.reportingUnitIsTx();
    m_controls.value(A::TestPatternGet)->setVisible(tx);
    // Every control of these two frames is a TX-only button (2054 to 2066), so the frames go too.
    m_cec->setVisible(tx);
    m_hdcpOut->setVisible(tx);
    // For an RX the pattern list is disabled but still shows its selection; the timing list stays
    // usable.
    m_controls.value(S::listId(S::Pattern))->setEnabled(tx);
    // Both conditions must hold: a TX as the reporting unit and a transfer object to carry out the
    // action.
    for (const int id : {A::LoadEdidFile, A::SendEdidData, A::ReadEdidData, A::SaveEdidFile})
        m_controls.value(id)->setEnabled(tx && m_edidTransfer);
}
