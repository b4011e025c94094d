// The signal settings page: the "Input Board" and "Output Board" sections of 16 rows each with
// their paging and bulk buttons, and the engineer's set-all, board version, upgrade and OSD
// controls, laid out by one control table over the SignalSettingsModel.
#pragma once

#include "base/control_table.h"
#include "device/dispatch_targets.h"
#include "widgets/control_table_widget.h"
#include "widgets/page_commands.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class SignalSettingsModel;
struct ChoiceList;

class SignalSettingsPage : public QWidget, public PageCommands
{
    Q_OBJECT
public:
    // Control ids: a row's control is its column's first id plus the row (0 to 15).
    enum ControlId {
        InputTitle = 7001,
        InputLabelHeading = 7002,
        InputTypeHeading = 7003,
        InputFormatHeading = 7004,
        AudioHeading = 7005,
        InputNumber = 7100,
        InputRead = 7120,
        InputTiming = 7140,
        InputType = 7160,
        InputFormat = 7180,
        InputHdmi = 7200,
        InputAudio = 7220,
        InputReadAll = 7240,
        InputAllDvi = 7241,
        InputAllVga = 7242,
        InputPrevious = 7243,
        InputNext = 7244,
        OutputTitle = 7301,
        OutputLabelHeading = 7302,
        OutputTypeHeading = 7303,
        OutputFormatHeading = 7304,
        OutputNumber = 7400,
        OutputRead = 7420,
        OutputType = 7440,
        OutputFormat = 7460,
        OutputHdmi = 7480,
        OutputFeed = 7500,
        OutputReadAll = 7540,
        OutputAllDvi = 7541,
        OutputAllVga = 7542,
        OutputPrevious = 7543,
        OutputNext = 7544,
        SetAllKind = 7601,
        SetAllType = 7602,
        SetAllApplyType = 7603,
        SetAllFormat = 7604,
        SetAllApplyFormat = 7605,
        VersionLabel = 7610,
        VersionKind = 7611,
        VersionPort = 7612,
        Upgrade = 7620,
        OsdAllInputsOn = 7621,
        OsdAllOutputsOn = 7622,
        OsdAllOutputsReset = 7623,
    };
    static constexpr int Rows = 16;

    explicit SignalSettingsPage(SignalSettingsModel &model, QWidget *parent = nullptr);

    // PageCommands: 7014, 7015, 7024 to 7027 and 40003.
    bool command(int id, int param) override;
    void retranslate() override;
    void setEngineerView(bool on) override;
    // Left and right page the inputs, up and down the outputs.
    bool arrowKey(int offset) override;
    void wheel(int delta, Qt::KeyboardModifiers modifiers) override;
    int pageWidth() const override;

    bool engineerView() const { return m_engineer; }
    QWidget *control(int id) const { return m_controls.widget(id); }
    template <typename W> W *controlAs(int id) const { return m_controls.widgetAs<W>(id); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutControls();
    int solveLayout(bool engineer, int offset);
    void applyVisibility();
    void onControl(std::int32_t id, ControlNotification notification);
    void onRowControl(std::int32_t id);
    void onRowChoice(std::int32_t id);
    void onCommonControl(std::int32_t id, ControlNotification notification);

    void rebuildSide(PortSide side);
    void rebuildRow(PortSide side, int row);
    // Refreshes the row's cells that the changes (bits of BoardChange) concern.
    void showCells(PortSide side, int row, int port, unsigned changes);
    void emptyRow(PortSide side, int row);
    void boardUpdated(PortSide side, int port, BoardChange change);
    int rowOfPort(PortSide side, int port) const;
    int portOfRow(PortSide side, int row) const;

    void fillCombo(int id, const ChoiceList &list);
    void setText(int id, const QString &text);
    void clearCommonSelections();
    void fillSetAllLists();
    void resetVersionControls();

    SignalSettingsModel &m_model;
    ControlTable m_table;
    ControlTableWidgets m_controls;
    bool m_engineer = false;
    int m_contentWidth = 0;
};
