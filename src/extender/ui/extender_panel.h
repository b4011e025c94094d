// The extender controls of the device page, with the transport choice and the Connect button:
// a self-contained widget that the main page embeds.
#pragma once

#include "extender/extender_actions.h"
#include "widgets/page_commands.h"

#include <QHash>
#include <QString>
#include <QWidget>
#include <vector>

class ConnectFlow;
class ControlComboBox;
class DeviceLink;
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
    static constexpr int TransportUartId = 2004;
    static constexpr int TransportNetId = 2005;
    static constexpr int ComPortListId = 2149;
    static constexpr int EdidProgressId = 3600;

    // state outlives the panel (it is the dispatch's extender target and survives page
    // rebuilds); sender is the send routine; flow arms the main window's timers and issues
    // ReadAll; link drives the transport choice and Connect. flow and link may be null (then the
    // timers are not armed, or the connection controls do nothing).
    ExtenderPanel(ExtenderState &state, RequestSender &sender, ConnectFlow *flow, DeviceLink *link,
                  QWidget *parent = nullptr);

    // The EDID transfer the EDID buttons drive; until one is set (or with null) the EDID file
    // and transfer buttons stay disabled. It must outlive the panel.
    void setEdidTransfer(EdidTransfer *transfer);

    // A page command id: the extender buttons, and 2080 (connect and read all), without the
    // click gates. True when the id is one of this panel's.
    bool command(int id, int param) override;
    void retranslate() override;

    // The control with that id (buttons, radio buttons, lists, fields, 2004/2005), or null.
    QWidget *control(int id) const { return m_controls.value(id); }
    void refreshPortList();
    // The transport choice, port list and Connect button, shown in the panel's first row until
    // a page moves them into a bar of its own; the panel keeps driving them.
    QWidget *connectionControls() const;
    // Shows the active transport and its connection state (the page's UM_LINK_STATE).
    void refreshLinkCaption();

signals:
    // Connect clicked or 2080 received: the routing page clears its signal and route display.
    void routingDisplayClearRequested();
    // The transport choice changes: the routing page's port selections and the output boards'
    // displayed state are cleared.
    void transportSwitching();

private:
    // wired: a click goes to the extender actions.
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
    QGroupBox *buildConnection();
    QGroupBox *buildEdid();
    QGroupBox *buildKeepAlive();
    QGroupBox *buildCec();
    QGroupBox *buildHdcpOut();
    QGroupBox *buildTestPattern();
    QGroupBox *buildFourK();

    void clicked(int id);
    void edidAction(int id);
    void refreshEdidProgress();
    void connectClicked(bool gated);
    void transportClicked(int id);
    void refresh();
    void refreshLists();
    void adaptToReportingUnit();

    ExtenderState &m_state;
    ExtenderActions m_actions;
    ConnectFlow *m_flow;
    DeviceLink *m_link;

    struct Caption
    {
        QWidget *widget;
        const char *key; // null: the fixed text
        QString fixed;
    };
    std::vector<Caption> m_captions;
    QHash<int, QWidget *> m_controls;
    std::vector<QLineEdit *> m_fields;
    std::vector<QWidget *> m_audioLabels;
    std::vector<QStringList> m_listEntries;
    QGroupBox *m_connection = nullptr;
    QGroupBox *m_cec = nullptr;
    QGroupBox *m_hdcpOut = nullptr;
    QProgressBar *m_edidProgress = nullptr;
    QLabel *m_edidProgressLabel = nullptr;
    EdidTransfer *m_edidTransfer = nullptr;
    bool m_refreshing = false;
};
