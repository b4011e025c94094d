// The main page (tab 0): the transport choice with the port list and the Connect button, the
// routing views, and the area that takes the extender controls.
#pragma once

#include "routing/port_record.h"
#include "widgets/page_commands.h"

#include <QStringList>
#include <QWidget>

class ConnectionBar;
class DeviceState;
class ExtenderPanel;
class RoutingModel;
class RoutingPage;

class DevicePage : public QWidget, public PageCommands
{
    Q_OBJECT
public:
    static constexpr int CommandConnect = 2080;
    static constexpr int FirstArrowCommand = 2013;
    static constexpr int PageWidth = 1000;
    static constexpr int MinimumPageHeight = 555;

    DevicePage(RoutingModel &model, const DeviceState &device, QWidget *parent = nullptr);

    RoutingPage *routingPage() const { return m_routing; }
    // The transport choice and Connect, in the top bar; command 2080 reaches it. The page takes
    // ownership.
    void setConnectionBar(ConnectionBar *bar);
    ConnectionBar *connectionBar() const { return m_connection; }
    // The extender controls, below the routing views; the page's commands reach them first.
    // The page takes ownership.
    void setExtenderPanel(ExtenderPanel *panel);
    ExtenderPanel *extenderPanel() const { return m_extender; }
    // extenderButtonsVisible() says whether the four grid-mode extender buttons show.
    bool extenderButtonsVisible() const { return m_routingViewIsGrid; }

    // UM_LINK_STATE: the connection state of the active transport changed.
    void setLinkState(bool connected);

    bool command(int id, int param) override;
    void retranslate() override;
    void wheel(int delta, Qt::KeyboardModifiers modifiers) override;
    // The arrow keys move the crosspoint grid (commands 2013 to 2016) while it shows.
    bool arrowKey(int offset) override;
    int pageWidth() const override { return PageWidth; }
    // The height the page needs at its width.
    int neededHeight() const;

signals:
    // The routing view changed between grid and icons (the extender buttons follow it).
    void routingViewChanged(ViewMode mode);

private:
    RoutingPage *m_routing = nullptr;
    QWidget *m_extenderArea = nullptr;
    QWidget *m_connectionBar = nullptr;
    ConnectionBar *m_connection = nullptr;
    ExtenderPanel *m_extender = nullptr;
    bool m_routingViewIsGrid = true;
};
