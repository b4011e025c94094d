// The engineer's debug window: note, register fields, the traffic log and the hex send.
#include "debug/ui/debug_window.h"

#include "base/text_tables.h"
#include "debug/hex_send.h"
#include "debug/traffic_log_model.h"
#include "widgets/look.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

constexpr int Margin = 10;
constexpr int Spacing = 6;

// The edit shows lines without their CR; the log keeps the text as the links wrote it.
QString shownText(QStringView text)
{
    QString shown = text.toString();
    shown.remove(QLatin1Char('\r'));
    return shown;
}

// Undo is off for both edits, so the constantly growing log does not also pile up an undo history.
QPlainTextEdit *hexEdit(QWidget *parent, bool readOnly)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setReadOnly(readOnly);
    edit->setUndoRedoEnabled(false);
    edit->setFont(UiLook::logFont());
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    return edit;
}

} // namespace

// Builds the widgets without texts, joins them into one column, wires the signals, and fills in
// the texts last through retranslate(). Widgets made with this as parent are deleted with the
// window, and the row layouts are taken over by the column or grid they are added to.
DebugWindow::DebugWindow(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("DebugWindow"));
    setMinimumSize(MinimumWidth, MinimumHeight);
    resize(MinimumWidth, MinimumHeight);
    setFont(UiLook::uiFont());
    UiLook::usePageBackground(this);

    m_note = label();
    QPalette red = m_note->palette();
    // The label's own palette is copied and only the text colour replaced, so its other colours
    // stay as they were.
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    m_note->setPalette(red);

    m_portLabel = label();
    m_ports = new QComboBox(this);
    m_ports->setObjectName(QStringLiteral("DebugPort"));
    m_ports->setMinimumWidth(120);
    auto *portRow = new QHBoxLayout;
    portRow->addWidget(m_portLabel);
    portRow->addWidget(m_ports);
    portRow->addStretch(1);

    // The register fields and their buttons are there for engineers to note values; they send
    // nothing.
    m_deviceLabel = label();
    m_registerLabel = label();
    m_valueLabel = label();
    m_device = new QLineEdit(this);
    m_register = new QLineEdit(this);
    m_value = new QLineEdit(this);
    m_read = button();
    m_write = button();
    auto *registers = new QGridLayout;
    registers->setHorizontalSpacing(Spacing);
    registers->addWidget(m_deviceLabel, 0, 0);
    registers->addWidget(m_device, 0, 1);
    registers->addWidget(m_registerLabel, 0, 2);
    registers->addWidget(m_register, 0, 3);
    registers->addWidget(m_valueLabel, 1, 0);
    registers->addWidget(m_value, 1, 1);
    auto *registerButtons = new QHBoxLayout;
    registerButtons->addWidget(m_read);
    registerButtons->addWidget(m_write);
    // The button pair spans columns 2 and 3 of the second row, under the register label and its
    // field.
    registers->addLayout(registerButtons, 1, 2, 1, 2);

    m_receiveLabel = label();
    m_receiveClear = button();
    m_receiveClear->setObjectName(QStringLiteral("ReceiveClear"));
    m_receive = hexEdit(this, true);
    m_receive->setObjectName(QStringLiteral("ReceiveLog"));
    auto *receiveRow = new QHBoxLayout;
    receiveRow->addWidget(m_receiveLabel);
    receiveRow->addStretch(1);
    receiveRow->addWidget(m_receiveClear);

    m_sendLabel = label();
    m_sendButton = button();
    m_sendButton->setObjectName(QStringLiteral("Send"));
    m_sendClear = button();
    m_sendClear->setObjectName(QStringLiteral("SendClear"));
    m_send = hexEdit(this, false);
    m_send->setObjectName(QStringLiteral("SendEdit"));
    auto *sendRow = new QHBoxLayout;
    sendRow->addWidget(m_sendLabel);
    sendRow->addStretch(1);
    sendRow->addWidget(m_sendButton);
    sendRow->addWidget(m_sendClear);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Margin, Margin, Margin, Margin);
    column->setSpacing(Spacing);
    column->addWidget(m_note);
    column->addLayout(portRow);
    column->addLayout(registers);
    column->addLayout(receiveRow);
    // Spare height is shared 3 to 1 between the log and the send edit.
    column->addWidget(m_receive, 3);
    column->addLayout(sendRow);
    column->addWidget(m_send, 1);

    // Single shot, so an idle log causes no wakeups; logChanged() starts it again when there is
    // something to copy.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(RefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &DebugWindow::syncLog);
    // The log is emptied at the source, not just in the edit, and the result is shown at once
    // instead of after the refresh delay. The notice that clear() posts arrives later and finds
    // nothing left to copy, unless new traffic came in.
    connect(m_receiveClear, &QPushButton::clicked, this, [this] {
        if (m_log)
            m_log->clear();
        showPendingTraffic();
    });
    connect(m_sendClear, &QPushButton::clicked, m_send, &QPlainTextEdit::clear);
    connect(m_sendButton, &QPushButton::clicked, this, &DebugWindow::sendClicked);
    connect(&TextTables::instance(), &TextTables::languageChanged, this, &DebugWindow::retranslate);
    retranslate();
}

QLabel *DebugWindow::label()
{
    return new QLabel(this);
}

QPushButton *DebugWindow::button()
{
    auto *push = new QPushButton(this);
    push->setAutoDefault(false);
    return push;
}

// Passing null detaches the window and empties the receive edit. The old log is disconnected
// first, so its notices no longer reach this window.
void DebugWindow::setTrafficLog(TrafficLogModel *log)
{
    if (m_log)
        disconnect(m_log, nullptr, this, nullptr);
    m_log = log;
    // With a count of 0 the subtraction wraps to the largest quint64, which still differs from the
    // log's count, and that difference is all syncLog() looks at.
    m_shownEmptied = log ? log->emptiedCount() - 1 : 0; // forces a whole copy
    m_shownLength = 0;
    m_logOutOfDate = true;
    if (log)
        connect(log, &TrafficLogModel::changed, this, &DebugWindow::logChanged);
    else
        m_receive->clear();
    syncLog();
}

// With null the Send button does nothing.
void DebugWindow::setRequestSender(RequestSender *sender)
{
    m_sender = sender;
}

void DebugWindow::setPortCounts(int outputs, int inputs)
{
    m_outputs = qMax(outputs, 0);
    m_inputs = qMax(inputs, 0);
    fillPortList();
}

// Rebuilds the list from the stored counts, inputs before outputs: 2 inputs and 1 output put the
// output at index 2. Selection goes to the first entry, or to -1 when there are no ports, so a
// caller that wants to keep the choice must restore it, as retranslate() does.
void DebugWindow::fillPortList()
{
    // Clearing and refilling would otherwise report index changes for half-built lists.
    const QSignalBlocker blocker(m_ports);
    m_ports->clear();
    const QString input = uiText("String_Input");
    const QString output = uiText("String_Output");
    for (int i = 1; i <= m_inputs; ++i)
        m_ports->addItem(input + QString::number(i));
    for (int i = 1; i <= m_outputs; ++i)
        m_ports->addItem(output + QString::number(i));
    m_ports->setCurrentIndex(m_ports->count() > 0 ? 0 : -1);
}

// Inserts at the end wherever the caret was. No line break is added, so the caller must include
// one if the next text is to start a new line. When the limit would be passed, the old content is
// dropped whole and the new line is still inserted.
void DebugWindow::appendToSendEdit(const QString &line)
{
    if (m_send->document()->characterCount() + line.size() > TrafficLogModel::DefaultLimit)
        m_send->clear();
    m_send->moveCursor(QTextCursor::End);
    m_send->insertPlainText(line);
}

// Runs once at the end of the constructor and again on each language change, so every widget it
// touches must exist before the first call.
void DebugWindow::retranslate()
{
    setWindowTitle(uiText("String_Debug"));
    m_note->setText(uiText("NAMESPACE_DEBUG::String_Note"));
    m_portLabel->setText(uiText("NAMESPACE_DEBUG::String_DebugPort"));
    m_deviceLabel->setText(uiText("NAMESPACE_DEBUG::String_DeviceAddress"));
    m_registerLabel->setText(uiText("NAMESPACE_DEBUG::String_RegisterAddress"));
    m_valueLabel->setText(uiText("NAMESPACE_DEBUG::String_RegisterValue"));
    m_read->setText(uiText("NAMESPACE_MATRIX::Button_Read"));
    m_write->setText(uiText("NAMESPACE_DEBUG::Button_Write"));
    m_receiveLabel->setText(uiText("NAMESPACE_MATRIX::String_Hex_RX"));
    m_sendLabel->setText(uiText("NAMESPACE_MATRIX::String_Hex_TX"));
    const QString clear = uiText("NAMESPACE_MATRIX::Button_Clear");
    m_receiveClear->setText(clear);
    m_sendClear->setText(clear);
    m_sendButton->setText(uiText("NAMESPACE_MATRIX::Button_Send"));
    // Port names contain translated words, so the list is rebuilt. The chosen index is read before
    // that, because fillPortList() resets it.
    const int chosen = m_ports->currentIndex();
    fillPortList();
    m_ports->setCurrentIndex(qMin(chosen, m_ports->count() - 1));
}

void DebugWindow::sendClicked()
{
    if (!m_sender)
        return;
    UserMessage refusal;
    HexSend::sendHexText(*m_sender, m_send->toPlainText(), &refusal);
    if (!refusal.isEmpty())
        emit messageRaised(refusal.severity, refusal.caption, refusal.text);
}

// A running timer is left alone. Restarting it on each notice would push the copy back again and
// again under steady traffic; this way the view is refreshed about once per RefreshMs.
void DebugWindow::logChanged()
{
    if (!isVisible()) {
        m_logOutOfDate = true;
        return;
    }
    if (!m_refresh.isActive())
        m_refresh.start();
}

// Stops the timer because the copy made here already covers what it was waiting for.
void DebugWindow::showPendingTraffic()
{
    m_refresh.stop();
    syncLog();
}

// Brings the receive edit up to the log, adding just the new tail when the edit still holds a
// prefix of it and replacing everything otherwise.
void DebugWindow::syncLog()
{
    if (!isVisible()) {
        // Heavy traffic costs a hidden window nothing; it catches up when shown.
        m_logOutOfDate = true;
        return;
    }
    m_logOutOfDate = false;
    if (!m_log)
        return;
    const QString &text = m_log->text();
    QScrollBar *bar = m_receive->verticalScrollBar();
    // Must be read before the text changes, since new lines move the maximum. The view follows new
    // traffic only if it was already at the bottom, leaving a reader who scrolled up undisturbed
    // by appended lines.
    const bool atEnd = bar->value() == bar->maximum();
    // A changed count means the log was emptied in between, even if it has since grown past the
    // shown length, so comparing lengths alone would append to stale text.
    if (m_log->emptiedCount() != m_shownEmptied || text.size() < m_shownLength) {
        m_receive->setPlainText(shownText(text));
        m_shownEmptied = m_log->emptiedCount();
    } else if (text.size() > m_shownLength) {
        // A separate cursor does the insertion, so the text goes to the end without using the
        // edit's own caret.
        QTextCursor end(m_receive->document());
        end.movePosition(QTextCursor::End);
        end.insertText(shownText(QStringView(text).mid(m_shownLength)));
    }
    // Counts the log's characters, CRs included, not those in the edit. After "41" CR LF it is 4
    // although the edit received 3, and the next mid(4) starts exactly at the new text.
    m_shownLength = text.size();
    if (atEnd)
        bar->setValue(bar->maximum());
}

void DebugWindow::glueTo(const QRect &ownerFrame)
{
    // QRect::right() is the last column inside the frame, so one is added to touch without
    // overlap: left 100 and width 800 give right() 899 and a window at 900.
    move(ownerFrame.right() + 1, ownerFrame.top());
}

// The widget already counts as visible here, so syncLog() passes its own visibility check and
// copies what was missed while hidden.
void DebugWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_logOutOfDate)
        syncLog();
}

void DebugWindow::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window; it is built once, when first opened.
    event->ignore();
    hide();
    // Sent only on this path, so hiding the window from code does not look like the user closing
    // it.
    emit closedByUser();
}
