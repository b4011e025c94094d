// The UART setting page (tab 1 in the engineer view): the serial port and its line settings,
// opened and closed explicitly with Connect and Disconnect, whichever transport is active.
#pragma once

#include "netmodule/uart_choices.h"
#include "widgets/page_commands.h"
#include "widgets/painted_picture.h"

#include <QHash>
#include <QWidget>

class ConnectFlow;
class DeviceLink;
class DeviceState;
class Settings;
class QCheckBox;

class UartPage : public QWidget, public PageCommands
{
    Q_OBJECT
public:
    enum ControlId {
        ConnectId = 5500,
        DisconnectId = 5502,
        DtrDsrId = 5503,
        RtsCtsId = 5504,
        XonXoffId = 5505,
        PortLabelId = 5506,
        BaudLabelId = 5507,
        DataBitLabelId = 5508,
        ParityLabelId = 5509,
        StopBitLabelId = 5510,
        StreamLabelId = 5511,
        PortListId = 5512,
        BaudListId = 5513,
        DataBitListId = 5514,
        ParityListId = 5515,
        StopBitListId = 5516,
    };
    static constexpr int MinimumWidth = 600;
    static constexpr int MinimumHeight = 400;

    // flags outlive the page (it is rebuilt with the others); settings, where given, keep the
    // data bit, parity and stop bit choices for the next start; flow issues ReadAll.
    UartPage(DeviceLink &link, DeviceState &device, FlowControlFlags &flags, ConnectFlow *flow,
             Settings *settings, QWidget *parent = nullptr);

    // Empties and fills the lists from the link's settings and the ports found.
    void fill();
    void connectClicked();
    void disconnectClicked();

    bool command(int id, int param) override;
    void retranslate() override;
    int pageWidth() const override { return MinimumWidth; }
    QWidget *control(int id) const;

signals:
    // The port opened: the main page lists its ports again.
    void serialPortOpened();
    // Disconnect: the routing page clears its signal and route display.
    void routingDisplayClearRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void listPorts();

    DeviceLink &m_link;
    DeviceState &m_device;
    FlowControlFlags &m_flags;
    ConnectFlow *m_flow;
    Settings *m_settings;
    QHash<int, QWidget *> m_controls;
    PerRatioPictures<QPixmap> m_emblem;
};
