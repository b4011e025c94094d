/*
 * Draws the border of a frameless window and makes its edges draggable by filtering the window's
 * own events. A left press on an edge raises a flag and hands the drag to the window system; a
 * resize event that changes the size while the flag is up marks the window as resized by the user,
 * and nothing here takes that mark back. The press and the cursor shape use the same edge test, so
 * they agree on where an edge is.
 */
#include "shell/frameless_frame.h"

#include "widgets/look.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWidget>
#include <QWindow>

FramelessFrame::FramelessFrame(QWidget &window) : QObject(&window), m_window(window)
{
    // Without mouse tracking, moves arrive only while a button is held, and the cursor would not
    // change on hovering over an edge.
    m_window.setMouseTracking(true);
    m_window.installEventFilter(this);
}

void FramelessFrame::resizeProgrammatically(QSize size)
{
    m_programResize = true;
    // On a visible window resize() delivers its event before it returns, so the event filter sees
    // the flag raised.
    m_window.resize(size);
    m_programResize = false;
}

Qt::Edges FramelessFrame::edgesAt(QPoint position) const
{
    Qt::Edges edges;
    if (m_window.isMaximized())
        return edges;
    // In a window 1000 wide, x from 0 to 5 is the left edge and 994 to 999 the right one. The top
    // edge uses FrameWidth instead, so just y 0 and 1 count. A corner yields two edges at once.
    if (position.x() < ResizeGrip)
        edges |= Qt::LeftEdge;
    if (position.x() >= m_window.width() - ResizeGrip)
        edges |= Qt::RightEdge;
    if (position.y() >= m_window.height() - ResizeGrip)
        edges |= Qt::BottomEdge;
    if (position.y() < FrameWidth)
        edges |= Qt::TopEdge;
    return edges;
}

bool FramelessFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_window)
        return false;
    switch (event->type()) {
    case QEvent::Paint:
        // The painter runs inside the window's paint event, as Qt requires for widgets; the false
        // returned below lets the window's own painting follow.
        paint();
        break;
    case QEvent::MouseButtonPress: {
        auto *press = static_cast<QMouseEvent *>(event);
        const Qt::Edges edges = edgesAt(press->position().toPoint());
        if (press->button() == Qt::LeftButton && edges) {
            m_userResizeStarted = true;
            // There is no window handle until the native window exists.
            if (QWindow *handle = m_window.windowHandle())
                handle->startSystemResize(edges);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_userResizeStarted = false;
        break;
    case QEvent::MouseMove: {
        auto *move = static_cast<QMouseEvent *>(event);
        // The window system may keep the release that ends its drag, so a move with no button held
        // also ends the resize.
        if (move->buttons() == Qt::NoButton)
            m_userResizeStarted = false;
        updateCursor(move->position().toPoint());
        break;
    }
    case QEvent::Resize: {
        // A press on the border alone, or a resize of the program's own, leaves the flag alone.
        auto *resize = static_cast<QResizeEvent *>(event);
        if (m_userResizeStarted && !m_programResize && resize->size() != resize->oldSize())
            m_resizedByUser = true;
        break;
    }
    default:
        break;
    }
    return false;
}

void FramelessFrame::paint()
{
    QPainter painter(&m_window);
    painter.setPen(QColor(0, 84, 150));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, hence the -1:
    // at width 1000 the lines fall on x 0 and 999, and the inner ones on 1 and 998.
    painter.drawRect(m_window.rect().adjusted(0, 0, -1, -1));
    painter.setPen(UiLook::CaptionBand);
    painter.drawRect(m_window.rect().adjusted(1, 1, -2, -2));
}

void FramelessFrame::updateCursor(QPoint position)
{
    const Qt::Edges edges = edgesAt(position);
    // Corners are tested before single edges, because a corner would also match the tests for one
    // edge.
    if ((edges & Qt::LeftEdge && edges & Qt::BottomEdge) ||
        (edges & Qt::RightEdge && edges & Qt::TopEdge))
        m_window.setCursor(Qt::SizeBDiagCursor);
    else if ((edges & Qt::RightEdge && edges & Qt::BottomEdge) ||
             (edges & Qt::LeftEdge && edges & Qt::TopEdge))
        m_window.setCursor(Qt::SizeFDiagCursor);
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        m_window.setCursor(Qt::SizeHorCursor);
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        m_window.setCursor(Qt::SizeVerCursor);
    else
        m_window.unsetCursor();
}
