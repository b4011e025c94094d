// The wall as one painted widget: the screens and groups of the wall model, selection with the
// mouse, the context menu with every wall action, the screen tooltip, Ctrl + wheel zoom and the
// arrow keys.
#pragma once

#include <QPoint>
#include <QWidget>

class QLabel;
class QMenu;
class QTimer;
class WallModel;

class WallView : public QWidget
{
    Q_OBJECT
public:
    enum DragFlag { Selecting = 0x1, FreeDrag = 0x2, Moved = 0x4 };
    static constexpr int OriginX = 12;
    static constexpr int OriginY = 32;
    static constexpr int TooltipHideMs = 8000;
    static constexpr int HoverMs = 400;
    static constexpr QPoint TooltipOffset{10, 20};

    explicit WallView(WallModel &model, QWidget *parent = nullptr);
    // The tooltip may live in the window while shown; it goes with the view.
    ~WallView() override;

    // Ctrl + wheel: the cells grow or shrink by (delta div 120) x 4 pixels.
    void zoom(int delta);
    // An arrow key: 0 left, 1 up, 2 right, 3 down, wrapping around the screens.
    void moveCurrent(int offset);
    // The context menu for a screen, its items enabled and checked for it (built anew, so the
    // type and format lists fit the screen's board).
    QMenu *prepareMenu(int index);
    QMenu *contextMenu() const { return m_menu; }
    void rebuildMenus();

    void showTooltip(int index, QPoint at);
    void hideTooltip();
    bool tooltipShown() const;
    QLabel *tooltip() const { return m_tooltip; }
    int dragState() const { return m_dragState; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The current panel or its group changed: the page refreshes its panel details.
    void panelChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void wallChanged();
    void afterEdit(bool clearCurrent);
    void addStitchItems(QMenu *menu, int index);
    void addPortItems(QMenu *menu, int index);
    void addMarginItems(QMenu *menu, int index);
    void hoverExpired();
    QPoint clampedToWall(QPoint point) const;

    WallModel &m_model;
    QMenu *m_menu = nullptr;
    QLabel *m_tooltip = nullptr;
    QTimer *m_tooltipTimer = nullptr;
    QTimer *m_hoverTimer = nullptr;
    QPoint m_lastMouse;
    QPoint m_dragStart;
    QPoint m_dragEnd;
    int m_dragState = 0;
    // "Please Report" once per change of the wall, not on every paint.
    bool m_inconsistencyReported = false;
};
