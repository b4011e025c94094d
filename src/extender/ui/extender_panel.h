// The extender controls of the device page: a self-contained widget that the main page embeds.
#pragma once

#include "extender/extender_actions.h"
#include "widgets/page_commands.h"
#include "widgets/page_toolkit.h"

#include <QHash>
#include <QString>
#include <QWidget>
#include <vector>

class ConnectFlow;
class ControlComboBox;
class EdidTransfer;
class ExtenderState;
class QAbstractButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class RequestSender;

class ExtenderPanel : public QWidget, public PageCommands
{
    Q_OBJECT
public:
    static constexpr int EdidProgressId = 3600;

    // state outlives the panel (it is the dispatch's extender target and survives page
    // rebuilds); sender is the send routine; flow arms the main window's timers and may be null
    // (then the timers are not armed).
    ExtenderPanel(ExtenderState &state, RequestSender &sender, ConnectFlow *flow,
                  QWidget *parent = nullptr);

    // The EDID transfer the EDID buttons drive; until one is set (or with null) the EDID file
    // and transfer buttons stay disabled. It must outlive the panel.
    void setEdidTransfer(EdidTransfer *transfer);

    // A page command id: the extender buttons, without the click gates. True when the id is one
    // of this panel's.
    bool command(int id, int param) override;
    void retranslate() override;

    // "Get cable length", "Get link_status", "Get signal status" and "Pulse HPD" show only
    // while the routing page shows its crosspoint grid.
    void setGridButtonsVisible(bool visible);

    // While the link is down the fields keep the last values read, greyed: nothing confirms them.
    void setLinkUp(bool up);
    bool linkUp() const { return m_linkUp; }

    // The control with that id (buttons, radio buttons, lists, fields, 2004/2005), or null.
    QWidget *control(int id) const { return m_controls.value(id); }

signals:
    // What the panel's actions and its EDID file dialogs refuse or fail, to show.
    void messageRaised(Severity severity, const QString &caption, const QString &text);

private:
    // Names the control after its id (tests and screenshots find it so) and lists it.
    void addControl(int id, QWidget *widget);
    // wired: a click goes to the extender actions.
    void addButton(int id, QAbstractButton *button, const char *key, const QString &fixed,
                   bool wired);
    QPushButton *button(int id, const char *key, const QString &fixed = {}, bool wired = true);
    QRadioButton *radio(int id, const char *key, bool wired = true);
    QLineEdit *field(int fieldIndex, bool editable = false);
    ControlComboBox *list(int id);
    QWidget *label(const char *key, const QString &fixed = {});
    QGroupBox *group(const char *key, const QString &fixed = {});

    QGroupBox *buildSystem();
    QGroupBox *buildTemperature();
    QGroupBox *buildVoltage();
    QGroupBox *buildInputSignals();
    QGroupBox *buildEdid();
    QGroupBox *buildKeepAlive();
    QGroupBox *buildCec();
    QGroupBox *buildHdcpOut();
    QGroupBox *buildTestPattern();
    QGroupBox *buildFourK();

    void clicked(int id);
    void edidAction(int id);
    void refreshEdidProgress();
    void refresh();
    void refreshLists();
    void adaptToReportingUnit();

    ExtenderState &m_state;
    ExtenderActions m_actions;

    PageToolkit::Captions m_captions;
    QHash<int, QWidget *> m_controls;
    std::vector<QLineEdit *> m_fields;
    bool m_linkUp = true;
    std::vector<QWidget *> m_audioLabels;
    std::vector<QStringList> m_listEntries;
    QGroupBox *m_cec = nullptr;
    QGroupBox *m_hdcpOut = nullptr;
    QProgressBar *m_edidProgress = nullptr;
    QLabel *m_edidProgressLabel = nullptr;
    EdidTransfer *m_edidTransfer = nullptr;
    bool m_refreshing = false;
};
