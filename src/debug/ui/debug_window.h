// The engineer's debug window: a separate top-level window shown beside the main window while
// the engineer view is on. It shows the program's traffic log and sends raw hex lines; closing
// it ends the engineer view.
#pragma once

#include "base/user_notifier.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class RequestSender;
class TrafficLogModel;

class DebugWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MinimumWidth = 505;
    static constexpr int MinimumHeight = 555;
    static constexpr int RefreshMs = 100;

    explicit DebugWindow(QWidget *owner = nullptr);

    // The log "Receive(HEX)" shows and clears; it outlives the window (the window is made anew
    // at every page rebuild). Null shows nothing.
    void setTrafficLog(TrafficLogModel *log);
    // Where "Send" queues its messages; without one "Send" does nothing.
    void setRequestSender(RequestSender *sender);
    // Rebuilds "Debug Port": Input1 .. InputN, then Output1 .. OutputM, the first selected.
    void setPortCounts(int outputs, int inputs);

    void retranslate();
    // Appends a line to the "Send(HEX)" edit (the wall's stitch notes), emptying it first when
    // the line would not fit the edit's text limit, as the receive log does.
    void appendToSendEdit(const QString &line);
    // Keeps the window at the owner's right edge, top-aligned, at its own size.
    void glueTo(const QRect &ownerFrame);

    // Brings "Receive(HEX)" up to the log now instead of at the next refresh.
    void showPendingTraffic();

    QComboBox *portList() const { return m_ports; }
    QPlainTextEdit *receiveLog() const { return m_receive; }
    QPlainTextEdit *sendEdit() const { return m_send; }

signals:
    // A line too long to send, told once the others went out.
    void messageRaised(Severity severity, const QString &caption, const QString &text);
    // The user closed the window; the engineer view goes off, the UART tab stays.
    void closedByUser();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QLabel *label();
    QPushButton *button();
    void fillPortList();
    void sendClicked();
    // Brings the receive log up to the model's text: appends what is new, or shows it whole
    // after the model was emptied. Does nothing while the window is hidden.
    void syncLog();
    void logChanged();

    QPointer<TrafficLogModel> m_log;
    RequestSender *m_sender = nullptr;
    int m_outputs = 0;
    int m_inputs = 0;
    quint64 m_shownEmptied = 0;
    qsizetype m_shownLength = 0;
    bool m_logOutOfDate = false;
    // Heavy traffic reaches the view in a few large pieces, not one per pass of the event loop.
    QTimer m_refresh;

    QLabel *m_note = nullptr;
    QLabel *m_portLabel = nullptr;
    QComboBox *m_ports = nullptr;
    QLabel *m_deviceLabel = nullptr;
    QLabel *m_registerLabel = nullptr;
    QLabel *m_valueLabel = nullptr;
    QLineEdit *m_device = nullptr;
    QLineEdit *m_register = nullptr;
    QLineEdit *m_value = nullptr;
    QPushButton *m_read = nullptr;
    QPushButton *m_write = nullptr;
    QLabel *m_receiveLabel = nullptr;
    QPushButton *m_receiveClear = nullptr;
    QPlainTextEdit *m_receive = nullptr;
    QLabel *m_sendLabel = nullptr;
    QPushButton *m_sendButton = nullptr;
    QPushButton *m_sendClear = nullptr;
    QPlainTextEdit *m_send = nullptr;
};
