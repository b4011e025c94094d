// The owner-drawn tab row of the main window. A change of tab first asks a hook, which may
// refuse it (the switching loop is sending); the selected tab is drawn in the page colour, the
// others with a grey gradient.
#pragma once

#include <QTabBar>
#include <functional>

class TabRowWidget : public QTabBar
{
    Q_OBJECT
public:
    explicit TabRowWidget(QWidget *parent = nullptr);

    // Asked before the selection moves to another tab; false keeps the current tab.
    void setSelectionChanging(std::function<bool()> hook) { m_selectionChanging = std::move(hook); }
    // Selects a tab without reporting a change (taking back a refused change).
    void selectSilently(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    QSize tabSizeHint(int index) const override;

private:
    std::function<bool()> m_selectionChanging;
};
