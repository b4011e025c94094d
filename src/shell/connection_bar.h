// The top bar of the main page: the transport choice (UART or NET), the serial port list, the
// Connect button whose caption shows the active transport's state, and a thin bar with the
// progress of the connect read while it runs.
#pragma once

#include "link/serial_ports.h"

#include <QGroupBox>

class ControlComboBox;
class DeviceSession;
class ExtenderState;
class QProgressBar;
class QPushButton;
class QRadioButton;

class ConnectionBar : public QGroupBox
{
    Q_OBJECT
public:
    static constexpr int TransportUartId = 2004;
    static constexpr int TransportNetId = 2005;
    static constexpr int ComPortListId = 2149;
    static constexpr int ConnectId = 2080;

    // extender holds the display-power wait that also holds back Connect and the transport
    // choice, and the selections a connect clears; the session connects.
    ConnectionBar(DeviceSession &session, ExtenderState &extender, QWidget *parent = nullptr);

    // Connect as clicked; gated passes the click guard and the display-power wait first
    // (command 2080 does not).
    void connectClicked(bool gated);
    // Lists the serial ports afresh.
    void refreshPortList();
    // Shows the active transport and its connection state (UM_LINK_STATE).
    void refreshLinkCaption();
    void retranslate();

    QRadioButton *uartButton() const { return m_uart; }
    QRadioButton *netButton() const { return m_net; }
    ControlComboBox *portList() const { return m_ports; }
    QPushButton *connectButton() const { return m_connect; }
    QProgressBar *readProgress() const { return m_progress; }

signals:
    // The transport choice changes: the routing page's port selections are cleared.
    void transportSwitching();

private:
    void showPortList(const SerialPortListing &listing);
    void transportClicked(bool net);
    void showProgress(int done, int total);

    DeviceSession &m_session;
    ExtenderState &m_extender;
    QRadioButton *m_uart = nullptr;
    QRadioButton *m_net = nullptr;
    ControlComboBox *m_ports = nullptr;
    QPushButton *m_connect = nullptr;
    QProgressBar *m_progress = nullptr;
};
