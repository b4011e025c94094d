// The advanced switch page: outputs with their check marks and input lists, the inputs to
// assign, the loop's mode, Start and Stop, and (in the engineer view) the LCM display text.
#pragma once

#include "advswitch/lcm_display.h"
#include "advswitch/switch_assignments.h"
#include "base/control_table.h"
#include "base/user_notifier.h"
#include "widgets/control_table_widget.h"
#include "widgets/page_commands.h"

#include <QWidget>

class DeviceState;
class PortListWidget;
class QAbstractButton;
class QLabel;
class QLineEdit;
class RoutingModel;
class SwitchLoop;

class AdvancedSwitchPage : public QWidget, public PageCommands
{
    Q_OBJECT
public:
    // Control ids; each is also a command(id) of the page.
    enum ControlId : std::int32_t {
        AssignId = 10001,       // "-->"
        FeedbackModeId = 10002, // "Send cmd after feedback ", always hidden
        PeriodicModeId = 10003, // "Send cmd periodly at "
        PeriodId = 10004,       // the period field
        PeriodUnitId = 10005,   // "ms"
        CombinedId = 10006,     // "All outputs send combined"
        WaitOthersId = 10007,   // "Wait others finished then start next loop"
        OneLoopId = 10008,      // "Send cmd only one loop"
        SelectAllId = 10009,    // "Select all outputs"
        StartId = 10010,
        StopId = 10011,
        UsageNoteId = 10012,
        LcmLabelId = 10013,
        LcmDefaultId = 10014,
        LcmCustomId = 10015,
        LcmFirstLineId = 10016,
        LcmSecondLineId = 10017,
        LcmReadId = 10018,
        LcmSetId = 10019,
    };
    static constexpr int PageWidth = 1000;

    // model: the ports and their names; device: the matrix size flags at Start; loop and lcm
    // outlive the page (the main window and the dispatch reach them). A page stops the loop it
    // leaves behind when it is destroyed, since its input lists go with it.
    AdvancedSwitchPage(RoutingModel &model, const DeviceState &device, SwitchLoop &loop,
                       LcmDisplay &lcm, QWidget *parent = nullptr);
    ~AdvancedSwitchPage() override;

    bool command(int id, int param) override;
    void retranslate() override;
    void setEngineerView(bool on) override;
    int pageWidth() const override { return PageWidth; }

    QWidget *control(std::int32_t id) const { return m_controls.widget(id); }
    PortListWidget *outputList() const { return m_outputList; }
    PortListWidget *inputList() const { return m_inputList; }
    const SwitchAssignments &assignments() const { return m_assignments; }
    // The settings "Start" would take now.
    LoopSettings loopSettings() const;

signals:
    // Why Start cannot start; the shell shows it.
    void messageRaised(Severity severity, const QString &caption, const QString &text);

private:
    QAbstractButton *button(std::int32_t id) const;
    QLineEdit *edit(std::int32_t id) const;
    void rebuildLists();
    void fillNames();
    void updateOutputRow(int output);
    void nameChanged(int index);
    void commitName(bool isInput, int port, const QString &text);
    void focusedOutputChanged(int output);
    void assignInputs();
    void startLoop();
    void applyRunningState(bool running);
    void applyPeriodRule();
    void lcmSet();
    void showLcm(const LcmContent &content);
    void applyLcmEditability();

    RoutingModel &m_model;
    const DeviceState &m_device;
    SwitchLoop &m_loop;
    LcmDisplay &m_lcm;
    SwitchAssignments m_assignments;
    ControlTable m_table;
    ControlTableWidgets m_controls;
    PortListWidget *m_outputList = nullptr;
    PortListWidget *m_inputList = nullptr;
    bool m_engineerView = false;
};
