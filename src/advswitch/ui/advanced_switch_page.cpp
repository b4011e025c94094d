// The advanced switch page: its control table, the two port lists and the way clicks become
// operations of the assignments, the switching loop and the LCM display.
#include "advswitch/ui/advanced_switch_page.h"

#include "advswitch/switch_loop.h"
#include "advswitch/ui/port_list_widget.h"
#include "base/list_sort_order.h"
#include "base/text_tables.h"
#include "device/device_state.h"
#include "routing/routing_model.h"
#include "widgets/look.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>

namespace {

using Id = AdvancedSwitchPage::ControlId;

// The page is laid out in fixed pixels, left to right. With these widths the output list is 422
// wide, the assign button starts at 440, the input list at 492 with a width of 222, and the right
// column at 728. A changed column width moves everything to its right.
constexpr int Margin = 10;
constexpr int ListTop = Margin;
constexpr int ListHeight = 440;
constexpr int OutputColumnWidth = 100;
constexpr int NameColumnWidth = 100;
constexpr int SignalColumnWidth = 200;
// Room for the frame and the vertical scroll bar beside the columns.
constexpr int ListChrome = 22;
constexpr int OutputListWidth =
    OutputColumnWidth + NameColumnWidth + SignalColumnWidth + ListChrome;
constexpr int InputListWidth = OutputColumnWidth + NameColumnWidth + ListChrome;
constexpr int AssignWidth = 44;
constexpr int AssignLeft = Margin + OutputListWidth + 8;
constexpr int InputListLeft = AssignLeft + AssignWidth + 8;
constexpr int RightColumnLeft = InputListLeft + InputListWidth + 14;
constexpr int RowHeight = 24;
constexpr int ButtonHeight = 30;
constexpr int ButtonWidth = 110;
constexpr int PeriodWidth = 60;
constexpr int UnitWidth = 24;
constexpr int LineEditWidth = 226;
// A fixed top, not derived from the check boxes and buttons above it in the same column; more rows
// there mean moving this too.
constexpr int LcmTop = 250;
// Nine digits keep the largest typed period, 999999999, below INT_MAX, so the upper clamp of
// usablePeriod does not change a typed number.
constexpr int MaxPeriodDigits = 9;

const char *const InfoKey = "NAMESPACE_ADVANCED_SWITCH::String_Info";

// setEngineerView shows and hides exactly these. The table marks them all Visible, so an LCM
// control left out of this list would stay on the page outside the engineer view.
const std::int32_t LcmControls[] = {Id::LcmLabelId,     Id::LcmDefaultId,    Id::LcmCustomId,
                                    Id::LcmFirstLineId, Id::LcmSecondLineId, Id::LcmReadId,
                                    Id::LcmSetId};

// Every control names its style: a style of 0 would take that of the group's first control.
ControlTable pageTable()
{
    using namespace ControlStyle;
    // The table holds ids, text keys, styles and relative placements; sizes and fixed positions
    // come from writeLayout. Entries with a null key get their text from code or from the user.
    ControlTable table;
    table.groups = {
        ControlGroup{
            ControlClass::Static,
            4,
            6,
            {controlEntry(Id::PeriodUnitId, Id::PeriodId, Placement::Default,
                          "NAMESPACE_ADVANCED_SWITCH::String_MS", Visible | AlignLeft),
             controlEntry(Id::UsageNoteId, 0, Placement::Fixed,
                          "NAMESPACE_ADVANCED_SWITCH::String_Usage_note", Visible | AlignLeft),
             controlEntry(Id::LcmLabelId, 0, Placement::Fixed,
                          "NAMESPACE_ADVANCED_SWITCH::String_LCM_SHOW_Dispaly",
                          Visible | AlignLeft)}},
        ControlGroup{
            ControlClass::Button,
            8,
            6,
            {controlEntry(Id::FeedbackModeId, 0, Placement::Fixed,
                          "NAMESPACE_ADVANCED_SWITCH::String_send_cmd_after_feedback",
                          Hidden | RadioButton),
             controlEntry(Id::PeriodicModeId, 0, Placement::Fixed,
                          "NAMESPACE_ADVANCED_SWITCH::String_send_cmd_periodly",
                          Visible | RadioButton),
             controlEntry(
                 Id::CombinedId, Id::PeriodicModeId, Placement::Below | Placement::SameColumn,
                 "NAMESPACE_ADVANCED_SWITCH::String_all_outputs_send_combined", Visible | CheckBox),
             controlEntry(
                 Id::WaitOthersId, 0, Placement::Below | Placement::SameColumn,
                 "NAMESPACE_ADVANCED_SWITCH::String_wait_others_finished_then_start_next_loop",
                 Visible | CheckBox),
             controlEntry(Id::OneLoopId, 0, Placement::Below | Placement::SameColumn,
                          "NAMESPACE_ADVANCED_SWITCH::String_send_cmd_only_one_loop",
                          Visible | CheckBox),
             controlEntry(Id::SelectAllId, 0, Placement::Below | Placement::SameColumn,
                          "NAMESPACE_ADVANCED_SWITCH::String_select_all_outputs",
                          Visible | CheckBox),
             controlEntry(Id::StartId, 0, Placement::Below | Placement::SameColumn,
                          "NAMESPACE_ADVANCED_SWITCH::String_start_send", Visible | PushButton),
             controlEntry(Id::StopId, 0, Placement::Default,
                          "NAMESPACE_ADVANCED_SWITCH::String_stop_send", Visible | PushButton),
             controlEntry(Id::AssignId, 0, Placement::Fixed, nullptr, Visible | PushButton),
             controlEntry(Id::LcmDefaultId, Id::LcmLabelId,
                          Placement::Below | Placement::SameColumn,
                          "NAMESPACE_ADVANCED_SWITCH::String_Default_Dsilpaly",
                          Visible | RadioButton | Group),
             controlEntry(Id::LcmCustomId, 0, Placement::Default,
                          "NAMESPACE_ADVANCED_SWITCH::String_Userdefine_Dsilpaly",
                          Visible | RadioButton),
             controlEntry(Id::LcmReadId, Id::LcmSecondLineId,
                          Placement::Below | Placement::SameColumn, "NAMESPACE_MATRIX::Button_Read",
                          Visible | PushButton),
             controlEntry(Id::LcmSetId, 0, Placement::Default, "Button_Set",
                          Visible | PushButton)}},
        ControlGroup{
            ControlClass::Edit,
            4,
            6,
            {controlEntry(Id::PeriodId, Id::PeriodicModeId, Placement::Default, nullptr,
                          Visible | Number | AlignLeft),
             controlEntry(Id::LcmFirstLineId, Id::LcmDefaultId,
                          Placement::Below | Placement::SameColumn, nullptr, Visible | AlignLeft),
             controlEntry(Id::LcmSecondLineId, 0, Placement::Below | Placement::SameColumn, nullptr,
                          Visible | AlignLeft)}},
    };
    return table;
}

// A button that shows its whole text in the page font: indicator, gap and text.
int fittedWidth(const char *key, const QFont &font)
{
    // 28 pixels are added to the measured text for the indicator and the gap. The font must be the
    // one the controls are created with, or the text may not fit.
    return QFontMetrics(font).horizontalAdvance(uiText(key)) + 28;
}

// Changes the table alone, no widget. The constructor therefore calls it before solve, which works
// out the relative placements, and before the controls are created from the result.
void writeLayout(ControlTable &table, const QFont &font)
{
    table.resetLayout();
    // Both mode buttons get the same place. The feedback button is created hidden, so the periodic
    // one is what the user sees there.
    table.setPosition(Id::FeedbackModeId, RightColumnLeft, ListTop);
    table.setSize(Id::FeedbackModeId, 150, RowHeight);
    table.setPosition(Id::PeriodicModeId, RightColumnLeft, ListTop);
    table.setSize(Id::PeriodicModeId,
                  fittedWidth("NAMESPACE_ADVANCED_SWITCH::String_send_cmd_periodly", font),
                  RowHeight);
    table.setSize(Id::PeriodId, PeriodWidth, RowHeight);
    table.setSize(Id::PeriodUnitId, UnitWidth, RowHeight);
    // These four share one rule: as wide as their text in the current language. The table places
    // them below one another, so no positions are given here.
    for (const auto &[id, key] :
         {std::pair{Id::CombinedId, "NAMESPACE_ADVANCED_SWITCH::String_all_outputs_send_combined"},
          std::pair{Id::WaitOthersId,
                    "NAMESPACE_ADVANCED_SWITCH::String_wait_others_finished_then_start_next_loop"},
          std::pair{Id::OneLoopId, "NAMESPACE_ADVANCED_SWITCH::String_send_cmd_only_one_loop"},
          std::pair{Id::SelectAllId, "NAMESPACE_ADVANCED_SWITCH::String_select_all_outputs"}})
        table.setSize(id, fittedWidth(key, font), RowHeight);
    table.setSize(Id::StartId, ButtonWidth, ButtonHeight, 0, 8);
    table.setSize(Id::StopId, ButtonWidth, ButtonHeight);
    // Centred on the height of the lists: 10 + (440 - 30) / 2 puts the top at 215.
    table.setPosition(Id::AssignId, AssignLeft, ListTop + (ListHeight - ButtonHeight) / 2);
    table.setSize(Id::AssignId, AssignWidth, ButtonHeight);

    table.setPosition(Id::UsageNoteId, Margin, ListTop + ListHeight + 10);
    // Starting at the margin of 10, a width of 718 ends at 728, just where the right column
    // begins.
    table.setSize(Id::UsageNoteId, RightColumnLeft - Margin, RowHeight);

    table.setPosition(Id::LcmLabelId, RightColumnLeft, LcmTop);
    table.setSize(Id::LcmLabelId, LineEditWidth, RowHeight);
    table.setSize(Id::LcmDefaultId, 100, RowHeight);
    table.setSize(Id::LcmCustomId, 100, RowHeight);
    table.setSize(Id::LcmFirstLineId, LineEditWidth, RowHeight);
    table.setSize(Id::LcmSecondLineId, LineEditWidth, RowHeight);
    table.setSize(Id::LcmReadId, ButtonWidth, ButtonHeight, 0, 4);
    table.setSize(Id::LcmSetId, ButtonWidth, ButtonHeight);
}

// The port is zero-based and shown one-based, padded with blanks to three places: port 4 gives the
// word, a blank and "  5", so one-, two- and three-digit numbers have the same length.
QString numberText(const char *wordKey, int port)
{
    return QStringLiteral("%1 %2").arg(uiText(wordKey)).arg(port + 1, 3);
}

} // namespace

// Builds in a fixed order: lists, table layout, controls, connections, then the first fill. The
// functions called at the end reach into the lists and controls, so those must exist by then.
AdvancedSwitchPage::AdvancedSwitchPage(RoutingModel &model, const DeviceState &device,
                                       SwitchLoop &loop, LcmDisplay &lcm, QWidget *parent)
    : QWidget(parent), m_model(model), m_device(device), m_loop(loop), m_lcm(lcm),
      m_table(pageTable())
{
    setObjectName(QStringLiteral("AdvancedSwitchPage"));
    UiLook::usePageBackground(this);
    const QFont font = UiLook::uiFont();
    setFont(font);

    // Both lists are children of the page, which deletes them, and both are given the same shared
    // sort order.
    m_outputList = new PortListWidget(true, ListSortOrder::shared(), this);
    m_outputList->setGeometry(Margin, ListTop, OutputListWidth, ListHeight);
    m_inputList = new PortListWidget(false, ListSortOrder::shared(), this);
    m_inputList->setGeometry(InputListLeft, ListTop, InputListWidth, ListHeight);
    for (PortListWidget *list : {m_outputList, m_inputList})
        list->setFont(font);
    // The header texts stay empty here; retranslate sets them, at the end of the constructor and
    // again after a rebuild.
    m_outputList->setColumns({QString(), QString(), QString()},
                             {OutputColumnWidth, NameColumnWidth, SignalColumnWidth},
                             {Qt::AlignCenter, Qt::AlignCenter, Qt::AlignLeft | Qt::AlignVCenter});
    m_inputList->setColumns({QString(), QString()}, {OutputColumnWidth, NameColumnWidth},
                            {Qt::AlignCenter, Qt::AlignCenter});

    // The order matters: sizes and fixed positions first, then solve for the relative ones, then
    // the widgets made from the solved table.
    writeLayout(m_table, font);
    m_table.solve();
    m_controls.create(m_table, this, font);
    if (QAbstractButton *assign = button(Id::AssignId))
        assign->setText(QStringLiteral("-->"));
    if (QLineEdit *period = edit(Id::PeriodId))
        period->setMaxLength(MaxPeriodDigits);
    for (const std::int32_t id : {Id::LcmFirstLineId, Id::LcmSecondLineId}) {
        // Limits typing to the 20 characters of a display line, so padLine has nothing to cut off
        // from these fields.
        if (QLineEdit *line = edit(id))
            line->setMaxLength(LcmDisplay::LineLength);
    }
    // The default form is preselected, so applyLcmEditability at the end of the constructor makes
    // both text lines read-only.
    if (QAbstractButton *byDefault = button(Id::LcmDefaultId))
        byDefault->setChecked(true);

    connect(&m_controls, &ControlTableWidgets::command, this,
            [this](std::int32_t id, ControlNotification notification) {
                // Other notifications are ignored. Text fields need none: the period is read when
                // the loop starts, the display lines when they are set.
                if (notification == ControlNotification::Clicked)
                    command(id, 0);
            });

    // Rows stay bound to their ports: every change is written to the row of its port.
    connect(&m_assignments, &SwitchAssignments::outputChanged, this,
            &AdvancedSwitchPage::updateOutputRow);
    // Publishes a fresh copy for the loop. A running worker picks it up at the start of its next
    // cycle; the cycle in progress keeps the outputs it began with.
    connect(&m_assignments, &SwitchAssignments::activeOutputsChanged, this,
            [this] { m_loop.setActiveOutputs(m_assignments.activeOutputs()); });
    // A tick goes to the assignments first; the row is then written by updateOutputRow when they
    // report the change.
    connect(m_outputList, &PortListWidget::portCheckToggled, &m_assignments,
            &SwitchAssignments::setChecked);
    connect(m_outputList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        // Qt passes null when the list no longer has a current item, for example after its rows
        // were removed.
        if (current)
            focusedOutputChanged(PortListWidget::portOf(current));
    });
    // A click on the row that is already current does not change the current item, so it is
    // handled here. It brings back the selection of that output's inputs after the user has
    // selected others. A click on another row runs both handlers with the same result.
    connect(m_outputList, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { focusedOutputChanged(PortListWidget::portOf(item)); });
    for (PortListWidget *list : {m_outputList, m_inputList}) {
        const bool isInput = list == m_inputList;
        // The lists speak of ports within their kind, the model of one index over inputs and
        // outputs. The flag is captured by value to pick the right conversion when the signal
        // arrives.
        connect(list, &PortListWidget::nameEditRequested, this, [this, list, isInput](int port) {
            const int index = isInput ? m_model.inputIndex(port) : m_model.outputIndex(port);
            // The editor opens with the name stored in the model, not with the text of the cell.
            if (m_model.isValidIndex(index))
                list->openNameEditor(port, m_model.port(index).name);
        });
        connect(
            list, &PortListWidget::nameCommitted, this,
            [this, isInput](int port, const QString &text) { commitName(isInput, port, text); });
        // Scrolling or resizing a column of either list closes an editor in both.
        for (PortListWidget *other : {m_outputList, m_inputList}) {
            // The two loops connect four pairs, each list with itself and with the other one.
            connect(list->verticalScrollBar(), &QScrollBar::valueChanged, other,
                    &PortListWidget::closeNameEditor);
            connect(list->header(), &QHeaderView::sectionResized, other,
                    &PortListWidget::closeNameEditor);
        }
    }

    connect(&m_model, &RoutingModel::nameChanged, this, &AdvancedSwitchPage::nameChanged);
    connect(&m_model, &RoutingModel::rebuilt, this, [this] {
        // Stops before the port counts change. The call does not wait for the thread, which is
        // fine for the rebuild: the worker plans from its own copy of the outputs, not from the
        // assignments.
        m_loop.stop();
        rebuildLists();
    });
    // The buttons follow the loop's state rather than the clicks, so a run that ends by itself
    // after one cycle enables them again in the same way as Stop.
    connect(&m_loop, &SwitchLoop::runningChanged, this, &AdvancedSwitchPage::applyRunningState);
    connect(&m_lcm, &LcmDisplay::contentRead, this, &AdvancedSwitchPage::showLcm);

    retranslate();
    rebuildLists();
    applyPeriodRule();
    // The loop is not owned by the page, so its state is asked for instead of assumed to be idle.
    applyRunningState(m_loop.isRunning());
    applyLcmEditability();
    // The display controls start hidden until the engineer view is switched on.
    setEngineerView(false);
}

// The loop outlives the page and would go on with the outputs published last. The stop happens
// while the controls still exist, because runningChanged calls applyRunningState during this call.
AdvancedSwitchPage::~AdvancedSwitchPage()
{
    if (m_loop.isRunning())
        m_loop.stop();
}

// The result can be null, so the callers test it before use.
QAbstractButton *AdvancedSwitchPage::button(std::int32_t id) const
{
    return m_controls.widgetAs<QAbstractButton>(id);
}

QLineEdit *AdvancedSwitchPage::edit(std::int32_t id) const
{
    return m_controls.widgetAs<QLineEdit>(id);
}

// True means that the id belongs to this page, not that the operation succeeded. The second
// parameter is unused; the page's own connection passes 0.
bool AdvancedSwitchPage::command(int id, int)
{
    switch (id) {
    case Id::AssignId:
        assignInputs();
        return true;
    case Id::StartId:
        startLoop();
        return true;
    case Id::StopId:
        m_loop.stop();
        return true;
    case Id::SelectAllId:
        // Qt has already toggled the box when the click arrives, so its state is the one the user
        // wants for all outputs.
        if (QAbstractButton *all = button(Id::SelectAllId))
            m_assignments.setAllChecked(all->isChecked());
        return true;
    case Id::CombinedId:
    case Id::FeedbackModeId:
    case Id::PeriodicModeId:
        // These three decide which other controls may be used: the combined box unlocks the one
        // for waiting, the periodic mode unlocks the period field. The enabled states are
        // therefore worked out again.
        applyRunningState(m_loop.isRunning());
        return true;
    case Id::LcmReadId:
        m_lcm.read();
        return true;
    case Id::LcmSetId:
        lcmSet();
        return true;
    case Id::LcmDefaultId:
    case Id::LcmCustomId:
        // Choosing a form sends nothing to the device; that waits for the Set button.
        applyLcmEditability();
        return true;
    default:
        return false;
    }
}

// Writes all texts that depend on the language. The number and signal cells are composed from
// translated words, so they are built again row by row. rebuildLists relies on this to fill its
// new rows.
void AdvancedSwitchPage::retranslate()
{
    m_controls.retext(m_table);
    const QString name = uiText("String_User_Custom_Name");
    m_outputList->setHeaderTexts({uiText("String_Output"), name, uiText("String_Input_Signal")});
    m_inputList->setHeaderTexts({uiText("String_Input"), name});
    for (int output = 0; output < m_outputList->portCount(); ++output) {
        m_outputList->setCellText(output, PortListWidget::NumberColumn,
                                  numberText("String_Output", output));
        m_outputList->setCellText(output, PortListWidget::SignalColumn,
                                  m_assignments.inputSignalText(output));
    }
    for (int input = 0; input < m_inputList->portCount(); ++input)
        m_inputList->setCellText(input, PortListWidget::NumberColumn,
                                 numberText("String_Input", input));
    fillNames();
}

void AdvancedSwitchPage::setEngineerView(bool on)
{
    m_engineerView = on;
    // Hiding leaves texts and radio states as they are, so they are back when the view is switched
    // on again.
    for (const std::int32_t id : LcmControls) {
        if (QWidget *widget = m_controls.widget(id))
            widget->setVisible(on);
    }
}

// Drops all check marks and assigned inputs. The assignments are built first because filling the
// rows, and a change of the current row, ask them about ports of the new counts.
void AdvancedSwitchPage::rebuildLists()
{
    m_assignments.build(m_model.outputCount(), m_model.inputCount());
    m_outputList->setPortCount(m_model.outputCount());
    m_inputList->setPortCount(m_model.inputCount());
    retranslate();
}

void AdvancedSwitchPage::fillNames()
{
    for (int output = 0; output < m_outputList->portCount(); ++output)
        m_outputList->setCellText(output, PortListWidget::NameColumn,
                                  m_model.nameForList(m_model.outputIndex(output)));
    for (int input = 0; input < m_inputList->portCount(); ++input)
        m_inputList->setCellText(input, PortListWidget::NameColumn,
                                 m_model.nameForList(m_model.inputIndex(input)));
}

// The signal does not say whether the check mark or the input list changed, so both cells are
// written.
void AdvancedSwitchPage::updateOutputRow(int output)
{
    m_outputList->setPortChecked(output, m_assignments.isChecked(output));
    m_outputList->setCellText(output, PortListWidget::SignalColumn,
                              m_assignments.inputSignalText(output));
}

void AdvancedSwitchPage::nameChanged(int index)
{
    if (!m_model.isValidIndex(index))
        return;
    const PortRecord &port = m_model.port(index);
    // The model index covers both kinds; the record tells which list the port belongs to and its
    // row number within that kind.
    PortListWidget *list = port.isInput ? m_inputList : m_outputList;
    list->setCellText(port.number, PortListWidget::NameColumn, m_model.nameForList(index));
}

void AdvancedSwitchPage::commitName(bool isInput, int port, const QString &text)
{
    const int index = isInput ? m_model.inputIndex(port) : m_model.outputIndex(port);
    if (!m_model.isValidIndex(index))
        return;
    // An emptied name goes back to the default label. The cell is not written here; that is left
    // to nameChanged, which shows the name in the model's list form.
    m_model.setName(index, text.isEmpty() ? m_model.defaultLabel(index) : text);
}

void AdvancedSwitchPage::focusedOutputChanged(int output)
{
    // Shows the inputs already assigned to the output, replacing the selection in the input list.
    // A negative number stands for no port and leaves the selection alone.
    if (output >= 0)
        m_inputList->selectPorts(m_assignments.inputs(output));
}

// Replaces the inputs of the selected outputs rather than adding to them; with no input selected
// their lists become empty. The loop steps through the inputs in the order passed here.
void AdvancedSwitchPage::assignInputs()
{
    m_assignments.assign(m_outputList->selectedPortsInListOrder(),
                         m_inputList->selectedPortsInListOrder());
}

LoopSettings AdvancedSwitchPage::loopSettings() const
{
    const auto checked = [this](std::int32_t id) {
        const QAbstractButton *box = button(id);
        return box && box->isChecked();
    };
    LoopSettings settings;
    const QLineEdit *period = edit(Id::PeriodId);
    // An empty or unreadable field converts to 0 and so becomes the minimum: "" and "50" both give
    // 100, while "2500" stays 2500.
    settings.periodMs = LoopSettings::usablePeriod(period ? period->text().toLongLong() : 0);
    settings.combined = checked(Id::CombinedId);
    // The box keeps its tick while it is disabled, so the tick counts only together with the
    // combined one.
    settings.waitOthers = settings.combined && checked(Id::WaitOthersId);
    settings.oneLoop = checked(Id::OneLoopId);
    return settings;
}

void AdvancedSwitchPage::startLoop()
{
    // Leaves early so that a second start neither shows a message nor rewrites the period field
    // during a run.
    if (m_loop.isRunning())
        return;
    const SwitchAssignments::StartProblem problem = m_assignments.startProblem();
    if (problem != SwitchAssignments::StartProblem::None) {
        emit messageRaised(Severity::Information, uiText(InfoKey),
                           uiText(SwitchAssignments::problemTextKey(problem)));
        return;
    }
    // Taken once per run: the loop works with this copy, and later changes to the boxes wait for
    // the next start.
    const LoopSettings settings = loopSettings();
    // The field shows the period the loop really runs with.
    if (QLineEdit *period = edit(Id::PeriodId))
        period->setText(QString::number(settings.periodMs));
    // Must come before the start: the worker reads the published outputs as soon as its thread
    // begins the first cycle.
    m_loop.setActiveOutputs(m_assignments.activeOutputs());
    // The result needs no handling here: a thread that cannot be started is reported by the loop's
    // own message, and the buttons change only with runningChanged.
    m_loop.start(settings, m_device.largeMatrix);
}

// The lists are not locked during a run, so outputs can still be ticked and unticked for the next
// cycle, while assigning inputs is held back through its button.
void AdvancedSwitchPage::applyRunningState(bool running)
{
    // Comes before the enabling below, which reads the mode buttons: the period field would stay
    // disabled if no mode were chosen yet.
    if (!running)
        applyPeriodRule();
    const auto enable = [this](std::int32_t id, bool on) {
        if (QWidget *widget = m_controls.widget(id))
            widget->setEnabled(on);
    };
    const auto checked = [this](std::int32_t id) {
        const QAbstractButton *box = button(id);
        return box && box->isChecked();
    };
    for (const std::int32_t id : {Id::FeedbackModeId, Id::PeriodicModeId, Id::CombinedId,
                                  Id::OneLoopId, Id::SelectAllId, Id::AssignId})
        enable(id, !running);
    // Usable only when the loop is idle and outputs are sent combined; single routes go one after
    // the other, with nothing to wait for.
    enable(Id::WaitOthersId, !running && checked(Id::CombinedId));
    enable(Id::PeriodId, !running && checked(Id::PeriodicModeId));
    enable(Id::PeriodUnitId, !running && checked(Id::PeriodicModeId));
    enable(Id::StartId, !running);
    enable(Id::StopId, running);
}

// Makes sure that exactly one mode is chosen. Equal states mean none or both; otherwise it returns
// at once, so a period typed by the user survives the repeated calls from applyRunningState.
void AdvancedSwitchPage::applyPeriodRule()
{
    QAbstractButton *feedback = button(Id::FeedbackModeId);
    QAbstractButton *periodic = button(Id::PeriodicModeId);
    if (!feedback || !periodic || feedback->isChecked() != periodic->isChecked())
        return;
    // Checked first, because Qt does not let the checked button of an exclusive group be unchecked
    // directly; it gives way when another one is checked.
    periodic->setChecked(true);
    feedback->setChecked(false);
    if (QLineEdit *period = edit(Id::PeriodId))
        period->setText(QString::number(LoopSettings::DefaultPeriodMs));
}

void AdvancedSwitchPage::lcmSet()
{
    QLineEdit *first = edit(Id::LcmFirstLineId);
    QLineEdit *second = edit(Id::LcmSecondLineId);
    const QAbstractButton *byDefault = button(Id::LcmDefaultId);
    const QAbstractButton *custom = button(Id::LcmCustomId);
    if (!first || !second)
        return;
    if (byDefault && byDefault->isChecked()) {
        // The fields are emptied because the default text belongs to the device. setDefault
        // follows its request with a read, and the answer fills them through showLcm.
        first->clear();
        second->clear();
        m_lcm.setDefault();
    } else if (custom && custom->isChecked()) {
        // The padded form is put back into the fields, so the user sees what is sent: "Hi" becomes
        // "Hi" and 18 blanks. setCustom pads again, which changes nothing in a line already 20
        // characters long.
        first->setText(LcmDisplay::padLine(first->text()));
        second->setText(LcmDisplay::padLine(second->text()));
        m_lcm.setCustom(first->text(), second->text());
    }
}

void AdvancedSwitchPage::showLcm(const LcmContent &content)
{
    if (QLineEdit *first = edit(Id::LcmFirstLineId))
        first->setText(content.firstLine);
    if (QLineEdit *second = edit(Id::LcmSecondLineId))
        second->setText(content.secondLine);
    // Checking one button is enough, as the other of the pair gives way to it.
    if (QAbstractButton *radio = button(content.isDefault ? Id::LcmDefaultId : Id::LcmCustomId))
        radio->setChecked(true);
    // Checking a button from code is not a click and runs no command, so the editability has to be
    // updated here.
    applyLcmEditability();
}

// Read-only instead of disabled, so the text read from the device can still be selected and copied
// in the default form.
void AdvancedSwitchPage::applyLcmEditability()
{
    const QAbstractButton *custom = button(Id::LcmCustomId);
    const bool editable = custom && custom->isChecked();
    for (const std::int32_t id : {Id::LcmFirstLineId, Id::LcmSecondLineId}) {
        if (QLineEdit *line = edit(id))
            line->setReadOnly(!editable);
    }
}
