// The routing views of the device page: the crosspoint grid for matrices up to 16 x 16 and the
// port button view in its ControlPanel for larger ones, over one shared RoutingModel. It takes
// the route and board-state reports of the answer dispatch.
#pragma once

#include "routing/port_record.h"

#include <QWidget>

class ControlPanel;
class CrosspointGridView;
class DeviceState;
class QScrollArea;
class RequestSender;
class RoutingModel;

class CrosspointSwitch;

class RoutingPage : public QWidget
{
    Q_OBJECT
public:
    // Commands the main window sends for the arrow keys over the grid (left, up, right, down).
    static constexpr int CommandLeft = 2013;
    static constexpr int CommandUp = 2014;
    static constexpr int CommandRight = 2015;
    static constexpr int CommandDown = 2016;

    RoutingPage(RoutingModel &model, const DeviceState &device, QWidget *parent = nullptr);

    void setRequestSender(RequestSender *sender) { m_sender = sender; }
    // Who a crosspoint click hands its (output, input) to; null: the plain single switch. It
    // must outlive the page.
    void setCrosspointSwitch(CrosspointSwitch *target) { m_crosspointSwitch = target; }
    // Grid for M <= 16 and N <= 16, else Icons; lays out the chosen view.
    void chooseView();
    ViewMode viewMode() const { return m_viewMode; }
    bool command(int id, int param);
    // The wheel over the device page: scrolls the ControlPanel (Icons) or the grid.
    void forwardWheel(int delta);
    void retranslate();

    CrosspointGridView *grid() const { return m_grid; }
    ControlPanel *controlPanel() const { return m_panel; }
    QSize sizeHint() const override;

signals:
    void viewModeChanged(ViewMode mode);
    // A route the device reported for one of the grid's rows, for the video wall model.
    void routeReported(int output, int input);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void crosspointClicked(int output, int input);
    void sendSwitchPayload(const QByteArray &payload);
    void plainSwitch(int output, int input);

    RoutingModel &m_model;
    const DeviceState &m_device;
    RequestSender *m_sender = nullptr;
    CrosspointSwitch *m_crosspointSwitch = nullptr;
    QScrollArea *m_gridScroll = nullptr;
    CrosspointGridView *m_grid = nullptr;
    ControlPanel *m_panel = nullptr;
    ViewMode m_viewMode = ViewMode::Grid;
    int m_wheelRemainder = 0;
};
