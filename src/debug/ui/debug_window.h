// The engineer's debug window: a separate top-level window shown beside the main window while
// the engineer view is on. Its traffic log and hex send come later; closing it ends the
// engineer view.
#pragma once

#include <QWidget>

class DebugWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MinimumWidth = 505;
    static constexpr int MinimumHeight = 555;

    explicit DebugWindow(QWidget *owner = nullptr);

    void retranslate();
    // Keeps the window at the owner's right edge, top-aligned, at its own size.
    void glueTo(const QRect &ownerFrame);

signals:
    // The user closed the window; the engineer view goes off, the UART tab stays.
    void closedByUser();

protected:
    void closeEvent(QCloseEvent *event) override;
};
