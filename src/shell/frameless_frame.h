// The frame of the frameless main window: two nested one-pixel lines around it, resize edges
// with their cursors, and whether the user has resized the window (then it keeps its size
// when the page changes).
#pragma once

#include <QObject>
#include <QSize>

class QWidget;

class FramelessFrame final : public QObject
{
    Q_OBJECT
public:
    static constexpr int FrameWidth = 2;
    static constexpr int ResizeGrip = 6;

    // Watches the window's events; the window keeps ownership of nothing here but the frame.
    explicit FramelessFrame(QWidget &window);

    // A resize the program asks for; it never counts as the user's.
    void resizeProgrammatically(QSize size);
    // Set once a resize the user started on an edge actually changed the size.
    bool resizedByUser() const { return m_resizedByUser; }
    // The window edges under a point of the window (none while it is maximized).
    Qt::Edges edgesAt(QPoint position) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paint();
    void updateCursor(QPoint position);

    QWidget &m_window;
    bool m_programResize = false;
    // From a press on an edge until the pointer is back over the window with no button held.
    bool m_userResizeStarted = false;
    bool m_resizedByUser = false;
};
