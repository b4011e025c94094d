// The main page (tab 0): the transport choice with the port list and the Connect button, the
// routing views, and the area that takes the extender controls.
#pragma once

#include "routing/port_record.h"
#include "shell/page_commands.h"

#include <QStringList>
#include <QWidget>

class ControlComboBox;
class DeviceState;
class QHBoxLayout;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class RoutingModel;
class RoutingPage;

class DevicePage : public QWidget, public PageCommands
{
    Q_OBJECT
public:
    static constexpr int CommandConnect = 2080;
    static constexpr int TransportUartId = 2004;
    static constexpr int TransportNetId = 2005;
    static constexpr int PageWidth = 1000;
    static constexpr int MinimumPageHeight = 555;

    DevicePage(RoutingModel &model, const DeviceState &device, QWidget *parent = nullptr);

    RoutingPage *routingPage() const { return m_routing; }
    // The area below the routing views that the extender controls fill. It is empty until they
    // exist; extenderButtonsVisible() says whether the four grid-mode extender buttons show.
    QWidget *extenderArea() const { return m_extenderArea; }
    bool extenderButtonsVisible() const { return m_routingViewIsGrid; }

    // Connection controls.
    void setLinkState(bool connected);
    bool linkShownConnected() const { return m_connected; }
    void setPortList(const QStringList &names, int selectedIndex);
    QString chosenPort() const;
    int transportMode() const; // 0 UART, 1 NET
    void setTransportMode(int mode);
    QPushButton *connectButton() const { return m_connect; }
    ControlComboBox *portList() const { return m_ports; }

    bool command(int id, int param) override;
    void retranslate() override;
    void wheel(int delta) override;
    int pageWidth() const override { return PageWidth; }
    // The height the page needs at its width.
    int neededHeight() const;

signals:
    // Command 2080 or a click on Connect.
    void connectRequested();
    void transportChosen(int mode);
    void portChosen(const QString &name);
    void portListAboutToShow();
    // The routing view changed between grid and icons (the extender buttons follow it).
    void routingViewChanged(ViewMode mode);

private:
    RoutingPage *m_routing = nullptr;
    QWidget *m_extenderArea = nullptr;
    QRadioButton *m_uart = nullptr;
    QRadioButton *m_net = nullptr;
    ControlComboBox *m_ports = nullptr;
    QPushButton *m_connect = nullptr;
    QWidget *m_connectionBar = nullptr;
    bool m_connected = false;
    bool m_routingViewIsGrid = true;
};
