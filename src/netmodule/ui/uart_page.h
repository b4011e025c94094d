// The UART setting page (tab 1 in the engineer view): the serial port and its line settings,
// opened and closed explicitly with Connect and Disconnect, whichever transport is active.
#pragma once

#include "base/user_notifier.h"
#include "netmodule/uart_choices.h"
#include "widgets/page_commands.h"
#include "widgets/page_toolkit.h"
#include "widgets/painted_picture.h"

#include <QHash>
#include <QWidget>

class DeviceSession;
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
    // data bit, parity and stop bit choices for the next start; the session opens and closes.
    UartPage(DeviceSession &session, FlowControlFlags &flags, Settings *settings,
             QWidget *parent = nullptr);

    // Empties and fills the lists from the link's settings and the ports found.
    void fill();
    void connectClicked();
    void disconnectClicked();

    bool command(int id, int param) override;
    void retranslate() override;
    int pageWidth() const override { return MinimumWidth; }
    QWidget *control(int id) const;

signals:
    // What Connect and Disconnect have to tell the user; the shell shows it.
    void messageRaised(Severity severity, const QString &caption, const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void listPorts();

    DeviceSession &m_session;
    FlowControlFlags &m_flags;
    Settings *m_settings;
    QHash<int, QWidget *> m_controls;
    PageToolkit::Captions m_captions;
    PerRatioPictures<QPixmap> m_emblem;
};
