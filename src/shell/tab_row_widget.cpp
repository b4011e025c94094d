// The owner-drawn tab row of the main window.
#include "shell/tab_row_widget.h"

#include "widgets/look.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

// Paints the tabs itself and lets a hook veto selection changes made by mouse or keyboard. When
// the hook returns false, the event never reaches QTabBar, so the current tab stays and no change
// is signalled. Without a hook such input goes straight through, and a selection set from code
// isn't put to the hook.
TabRowWidget::TabRowWidget(QWidget *parent) : QTabBar(parent)
{
    setObjectName(QStringLiteral("TabRow"));
    setFont(UiLook::uiFont());
    setDrawBase(false);
    setExpanding(false);
    setUsesScrollButtons(true);
    setElideMode(Qt::ElideNone);
    setFocusPolicy(Qt::NoFocus);
}

void TabRowWidget::selectSilently(int index)
{
    // Holds back the widget's signals, currentChanged among them, until the function returns.
    const QSignalBlocker blocker(this);
    setCurrentIndex(index);
}

QSize TabRowWidget::tabSizeHint(int index) const
{
    const QFontMetrics metrics(font());
    // Text 50 wide and 15 high gives a 64 by 21 tab. The text is drawn 4 in and 3 down, which
    // leaves 10 free on the right.
    return {metrics.horizontalAdvance(tabText(index)) + 14, metrics.height() + 6};
}

void TabRowWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    for (int i = 0; i < count(); ++i) {
        const QRect item = tabRect(i);
        if (i == currentIndex()) {
            painter.fillRect(item, UiLook::PageBackground);
        } else {
            // Stretches the gradient 2 pixels below the tab, so its darkest grey falls just under
            // the tab's own edge.
            const QRect extended = item.adjusted(0, 0, 0, 2);
            QLinearGradient gradient(extended.topLeft(), extended.bottomLeft());
            gradient.setColorAt(0, QColor(245, 245, 245));
            gradient.setColorAt(1, QColor(192, 192, 192));
            painter.fillRect(extended, gradient);
        }
        painter.setPen(QColor(150, 156, 170));
        painter.drawLine(item.topRight(), item.bottomRight());
        painter.setPen(Qt::black);
        painter.drawText(item.adjusted(4, 3, 0, 0), Qt::AlignLeft | Qt::AlignTop, tabText(i));
    }
}

void TabRowWidget::mousePressEvent(QMouseEvent *event)
{
    const int target = tabAt(event->position().toPoint());
    // The hook comes last in the condition, so a press on the current tab or beside the tabs
    // (tabAt gives -1) doesn't ask it.
    if (event->button() == Qt::LeftButton && target >= 0 && target != currentIndex() &&
        m_selectionChanging && !m_selectionChanging())
        return;
    QTabBar::mousePressEvent(event);
}

void TabRowWidget::keyPressEvent(QKeyEvent *event)
{
    // Asked for any key that arrives here, even one that wouldn't move the selection.
    if (m_selectionChanging && !m_selectionChanging())
        return;
    QTabBar::keyPressEvent(event);
}

void TabRowWidget::wheelEvent(QWheelEvent *event)
{
    // The wheel belongs to the page under the tab row, never to tab switching.
    event->ignore();
}
