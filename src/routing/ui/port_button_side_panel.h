// The side panel of the port button view: a filter field above the view, the view itself, the
// selected port's name and status, and the buttons "Switch", "Cancel", "Modify" and "Restore".
#pragma once

#include "base/user_notifier.h"

#include <QFrame>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class PortButtonView;
class RoutingModel;

class ControlPanel : public QFrame
{
    Q_OBJECT
public:
    static constexpr int MaxHeight = 400;

    explicit ControlPanel(RoutingModel &model, QWidget *parent = nullptr);

    PortButtonView *view() const { return m_view; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QLineEdit *nameField() const { return m_nameField; }
    QLineEdit *filterField() const { return m_filterField; }
    // "2 selected ports are hidden by the filter", empty while none is.
    QLabel *hiddenSelectionLabel() const { return m_hiddenLabel; }
    QPlainTextEdit *statusField() const { return m_statusField; }
    QPushButton *switchButton() const { return m_switch; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *modifyButton() const { return m_modify; }
    QPushButton *restoreButton() const { return m_restore; }

    // Sizes the panel to its content within the room the page has: at least 40 pixels wider
    // than the button view, at most 400 pixels high; the view scrolls when it is taller. Where
    // the room is narrower than the size table's columns need, the view takes fewer columns, so
    // it only ever scrolls up and down.
    void fitInto(QSize room);
    // The size the panel takes for its content as last laid out, at most MaxHeight high.
    QSize preferredSize() const;
    // Scrolls by one line per (120 / wheel-scroll lines) of accumulated wheel delta.
    void scrollByWheel(int delta);
    void retranslate();

signals:
    // "Modify" saved a name; the application shows it.
    void messageRaised(Severity severity, const QString &caption, const QString &text);
    // "Switch" built a multi-route payload; the page sends it.
    void switchPayloadReady(const QByteArray &payload);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    void portClicked(int index);
    void onSwitch();
    void onCancel();
    void onModify();
    void onRestore();
    void loadSelection();
    void refreshStatus();
    void clearFields();
    void showHiddenSelection();
    // What the frame and the margins take around the scroll area and the fields.
    QSize chrome() const;

    RoutingModel &m_model;
    PortButtonView *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_statusLabel = nullptr;
    QLineEdit *m_nameField = nullptr;
    QPlainTextEdit *m_statusField = nullptr;
    QPushButton *m_switch = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_modify = nullptr;
    QPushButton *m_restore = nullptr;
    QWidget *m_fields = nullptr;
    QWidget *m_filterRow = nullptr;
    QLineEdit *m_filterField = nullptr;
    QLabel *m_hiddenLabel = nullptr;
    int m_wheelRemainder = 0;
};
