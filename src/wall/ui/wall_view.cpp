// Drawing the wall and turning mouse, wheel and keys into wall model operations.
#include "wall/ui/wall_view.h"

#include "base/text_tables.h"
#include "device/board_states.h"
#include "device/device_state.h"
#include "wall/ui/wall_texts.h"
#include "wall/wall_model.h"
#include "widgets/look.h"

#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

namespace {

// Holds little state beyond the drag, the tooltip and the menu: event handlers ask the model which
// screen lies under a point, change the model and repaint from its screens. A left press makes a
// screen current and starts a drag, whose rectangle becomes the selection on release. A right
// click makes the screen current first and then builds a menu for it, because several menu actions
// work on the model's current panel and not on the clicked index. After an edit, afterEdit tells
// the page and repaints, while uploadLayout hands the new layout to the device. The model's
// wallChanged signal brings the widget back to the size of the wall.
const QColor Grey{128, 128, 128};
const QColor SelectedFill{0, 255, 255};
const QColor StitchedFill{0, 255, 0};
const QColor FreeFill{56, 71, 94};
const QColor CurrentPen{255, 0, 0};
const QColor GroupPen{0, 0, 255};

// WallRect ends one past its last pixel, while a QRect built from two points includes both. Left
// 12 and right 112 become 12 to 111, which is 100 pixels wide; without the -1 neighbouring cells
// would overlap by a pixel.
QRect rectOf(const WallRect &r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

QString caption()
{
    return uiText("String_TVWall");
}

} // namespace

WallView::WallView(WallModel &model, QWidget *parent)
    : QWidget(parent), m_model(model), m_tooltip(new QLabel(this)),
      m_tooltipTimer(new QTimer(this)), m_hoverTimer(new QTimer(this))
{
    UiLook::usePageBackground(this);
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, move events arrive only while a button is held, and the hover timer would
    // not start.
    setMouseTracking(true);
    // The origin comes before the resize: setOrigin lays out the cells, and sizeHint reads the
    // wall rectangle that results.
    m_model.setOrigin(OriginX, OriginY);
    resize(sizeHint());

    m_tooltip->setObjectName(QStringLiteral("wallTooltip"));
    m_tooltip->setTextFormat(Qt::RichText);
    m_tooltip->setFont(UiLook::uiFont());
    m_tooltip->setMaximumWidth(2048);
    m_tooltip->setStyleSheet(
        QStringLiteral("QLabel { background: rgb(255, 255, 225); color: black;"
                       " border: 1px solid rgb(118, 118, 118); padding: 3px; }"));
    m_tooltip->hide();
    // Runs once per showing, so the tooltip goes away by itself after TooltipHideMs even when the
    // mouse rests.
    m_tooltipTimer->setSingleShot(true);
    m_tooltipTimer->setInterval(TooltipHideMs);
    connect(m_tooltipTimer, &QTimer::timeout, this, &WallView::hideTooltip);
    m_hoverTimer->setSingleShot(true);
    m_hoverTimer->setInterval(HoverMs);
    connect(m_hoverTimer, &QTimer::timeout, this, &WallView::hoverExpired);

    connect(&m_model, &WallModel::wallChanged, this, &WallView::wallChanged);
    // The tooltip's text describes a screen of the old grid, so it must not outlive a rebuild.
    connect(&m_model, &WallModel::screensRebuilt, this, &WallView::hideTooltip);
    rebuildMenus();
}

WallView::~WallView()
{
    // Once showTooltip has moved the label to the window, it is no longer a child of this view and
    // the view's own child cleanup would miss it.
    delete m_tooltip;
}

// Leaves OriginX pixels free to the right and below. With a wall ending at x 314 the width is 326;
// a very small or empty wall still gets 200 x 150.
QSize WallView::sizeHint() const
{
    const WallRect &wall = m_model.layout().wallRect;
    return {std::max(wall.right + OriginX, 200), std::max(wall.bottom + OriginX, 150)};
}

// Runs on the model's signal and directly from zoom. It also arms the inconsistency report again,
// so a new state of the wall can be reported once more.
void WallView::wallChanged()
{
    m_inconsistencyReported = false;
    // The scroll area shows as much of the wall as fits and scrolls the rest.
    resize(sizeHint());
    update();
}

void WallView::zoom(int delta)
{
    // The division drops fractions: a delta of 120 gives 4 pixels, -240 gives -8, and 60 gives 0,
    // which leaves the cells alone.
    const int step = (delta / 120) * 4;
    const WallLayout &layout = m_model.layout();
    if (step == 0)
        return;
    // The model clamps both sizes to its own limits, so repeated zooming stops there.
    m_model.setCellSize(layout.cellWidth + step, layout.cellHeight + step);
    // setCellSize moves the cells without emitting wallChanged, so the view has to resize and
    // repaint itself.
    wallChanged();
}

// With no current panel yet, whichever arrow is pressed selects screen 0. An offset outside 0 to 3
// selects the current panel again.
void WallView::moveCurrent(int offset)
{
    const WallLayout &layout = m_model.layout();
    const int count = layout.screenCount;
    if (count == 0)
        return;
    int index = 0;
    if (layout.currentPanel >= 0) {
        // Moves are steps in the row-by-row index, so left and right run on into the neighbouring
        // row. In a grid of 3 rows and 4 columns, right from 3 goes to 4, left from 0 wraps to 11,
        // and up from 1 gives -3, which wraps to 9 in the same column.
        const int steps[] = {-1, -layout.columns, 1, layout.columns};
        index = layout.currentPanel + (offset >= 0 && offset < 4 ? steps[offset] : 0);
        if (index < 0)
            index += count;
        else if (index >= count)
            index -= count;
    }
    m_model.selectPanel(index);
    emit panelChanged();
    update();
}

bool WallView::tooltipShown() const
{
    return m_tooltip->isVisible();
}

// An index without a screen shows nothing and leaves a tooltip that is already up as it is.
void WallView::showTooltip(int index, QPoint at)
{
    const WallScreen *screen = m_model.screen(index);
    if (!screen)
        return;
    QString html = QStringLiteral("<table cellspacing='0' cellpadding='1'>");
    const auto rows = WallTexts::details(*screen, m_model.boards(), m_model.device().altUhdFormats);
    // The label renders rich text, so names and values are escaped before they enter the table.
    for (const auto &[label, value] : rows)
        html += QStringLiteral("<tr><td>%1</td><td>&nbsp;&nbsp;%2</td></tr>")
                    .arg(label.toHtmlEscaped(), value.toHtmlEscaped());
    html += QStringLiteral("</table>");
    // Over the whole page, not clipped by the wall's scroll area.
    QWidget *host = window();
    // Qt hides a widget when its parent changes, so the show() further down is needed after the
    // move as well.
    if (m_tooltip->parentWidget() != host)
        m_tooltip->setParent(host);
    m_tooltip->setText(html);
    // The label takes its final size here, because the clamping below works with its width and
    // height.
    m_tooltip->adjustSize();
    QPoint place = mapTo(host, at + TooltipOffset);
    // Kept inside the page, so a screen at the right or bottom edge shows it too.
    place.setX(std::max(0, std::min(place.x(), host->width() - m_tooltip->width())));
    // In a page 800 high, a tooltip of 120 meant for y 750 moves up to 680. The outer max decides
    // when the tooltip is larger than the page: its top stays visible and the bottom is cut.
    place.setY(std::max(0, std::min(place.y(), host->height() - m_tooltip->height())));
    m_tooltip->move(place);
    m_tooltip->raise();
    m_tooltip->show();
    // Starting a running timer begins its count again, so the full time runs from the latest
    // showing.
    m_tooltipTimer->start();
}

void WallView::hideTooltip()
{
    m_tooltipTimer->stop();
    m_tooltip->hide();
}

// Looks up the screen again when the timer fires, because the wall may have changed since the
// mouse came to rest. Screens beyond the available ones get no tooltip, and the drag test covers a
// timer that was already running when the button went down.
void WallView::hoverExpired()
{
    const int index = m_model.hitTest(m_lastMouse);
    if (index >= 0 && index < m_model.layout().available && m_dragState == 0 && !tooltipShown())
        showTooltip(index, m_lastMouse);
}

void WallView::leaveEvent(QEvent *event)
{
    // A timer left running would show a tooltip for the last known point after the mouse has gone.
    m_hoverTimer->stop();
    hideTooltip();
    QWidget::leaveEvent(event);
}

// Keeps a drag that leaves the widget 3 pixels inside the wall, because hitTest answers -1 on the
// border line and beyond. The inner max keeps the upper bound from falling below the lower one on
// a tiny or empty wall, which std::clamp does not allow.
QPoint WallView::clampedToWall(QPoint point) const
{
    const WallRect &wall = m_model.layout().wallRect;
    return {std::clamp(point.x(), wall.left + 3, std::max(wall.left + 3, wall.right - 3)),
            std::clamp(point.y(), wall.top + 3, std::max(wall.top + 3, wall.bottom - 3))};
}

// Accepts a left press on a screen; other presses go to the base class. The old selection stays
// until the release, which either replaces or clears it.
void WallView::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    const int index = m_model.hitTest(point);
    if (event->button() != Qt::LeftButton || index < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    hideTooltip();
    m_dragStart = m_dragEnd = point;
    // hitTest returns -1 or an index that exists, so the pointer can be used without a test here.
    const WallScreen &screen = *m_model.screen(index);
    // Selecting needs a screen in use and outside a group. A drag that starts elsewhere is
    // FreeDrag: it draws the same dotted rectangle, but the release selects nothing.
    m_dragState = screen.inUse && !screen.stitched ? Selecting : FreeDrag;
    m_model.selectPanel(index);
    emit panelChanged();
    update();
}

// A move with the left button held extends the drag and does not touch the hover timer. Otherwise
// any movement hides the tooltip and starts the waiting time again.
void WallView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    m_lastMouse = point;
    if (tooltipShown())
        hideTooltip();
    if (m_dragState && (event->buttons() & Qt::LeftButton)) {
        // Set from the first move on, however small; selectRect later treats 4 pixels or less in
        // both directions as a click.
        m_dragState |= Moved;
        m_dragEnd = clampedToWall(point);
        const int index = m_model.hitTest(m_dragEnd);
        // The cursor tells beforehand whether a release here would be accepted. Over a screen that
        // is not in use it keeps its last shape.
        if ((m_dragState & Selecting) && index >= 0 && m_model.screen(index)->inUse)
            setCursor(m_model.checkRect(m_dragStart, m_dragEnd) ? Qt::CrossCursor
                                                                : Qt::ForbiddenCursor);
        update();
        return;
    }
    if (m_model.hitTest(point) >= 0)
        m_hoverTimer->start();
    else
        m_hoverTimer->stop();
}

void WallView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    // The right button returns before the clearing below, so a selection made by dragging is still
    // there when the menu offers to stitch it.
    if (event->button() == Qt::RightButton) {
        const int index = m_model.hitTest(point);
        if (index < 0)
            return;
        setFocus(Qt::MouseFocusReason);
        hideTooltip();
        // Must come before the menu: cancelling, excluding, margins and the port items act on the
        // current panel at the moment they are triggered.
        m_model.selectPanel(index);
        emit panelChanged();
        update();
        if (m_model.screen(index)->inUse) {
            // popup returns at once, so the chosen action runs later from the event loop and not
            // inside this handler.
            if (QMenu *menu = prepareMenu(index))
                menu->popup(mapToGlobal(point));
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const bool dragging = m_dragState != 0;
    if (dragging)
        unsetCursor();
    bool kept = false;
    // selectRect returns the number of screens taken, or 0 when it refuses the rectangle.
    if ((m_dragState & Moved) && (m_dragState & Selecting))
        kept = m_model.selectRect(m_dragStart, m_dragEnd) > 0;
    m_dragState = 0;
    // A plain click, a refused rectangle and a free drag all end here and drop any earlier
    // selection.
    if (!kept)
        m_model.clearSelection();
    update();
}

void WallView::wheelEvent(QWheelEvent *event)
{
    // Exactly Ctrl and no button: any other wheel scrolls the page as usual.
    if (event->modifiers() == Qt::ControlModifier && event->buttons() == Qt::NoButton) {
        zoom(event->angleDelta().y());
        event->accept();
        return;
    }
    // An ignored wheel event goes on to the parent, where the scroll area can use it.
    event->ignore();
}

// The keys stand in the order of moveCurrent's offsets, so their position is the offset. Ctrl or
// Alt with an arrow is left to the base class; Shift does not prevent the move.
void WallView::keyPressEvent(QKeyEvent *event)
{
    const int offsets[] = {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down};
    for (int offset = 0; offset < 4; ++offset) {
        if (event->key() == offsets[offset] &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            moveCurrent(offset);
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

// Call it after the model has changed, because the page reads the panel's details on panelChanged.
// With clearCurrent the red frames go, though the model keeps its current panel number and the
// arrow keys carry on from there.
void WallView::afterEdit(bool clearCurrent)
{
    if (clearCurrent)
        m_model.clearCurrent();
    emit panelChanged();
    update();
}

// Deleting the old menu takes its actions and submenus with it, so pointers obtained from an
// earlier contextMenu or prepareMenu end here.
void WallView::rebuildMenus()
{
    delete m_menu;
    m_menu = new QMenu(this);
    if (!m_menu)
        m_model.tell(Severity::Error, caption(),
                     uiText("NAMESPACE_TVWALL::String_CreateMenuError"));
}

// Check marks and enabled states are taken from the model at this moment, which is why the menu is
// built again for each use. An index without a screen gives an empty menu. The caller selects the
// panel first.
QMenu *WallView::prepareMenu(int index)
{
    rebuildMenus();
    if (!m_menu || !m_model.screen(index))
        return m_menu;
    addStitchItems(m_menu, index);
    addPortItems(m_menu, index);
    addMarginItems(m_menu, index);
    return m_menu;
}

void WallView::addStitchItems(QMenu *menu, int index)
{
    const WallScreen &screen = *m_model.screen(index);
    QAction *stitch = menu->addAction(uiText("NAMESPACE_TVWALL::String_ScreenStitching"));
    // The clicked screen has to be part of the selection itself; a right click beside the
    // selection leaves the item grey.
    stitch->setEnabled(m_model.layout().selectedCount >= 2 && screen.selected && !screen.stitched);
    connect(stitch, &QAction::triggered, this, [this] {
        // On refusal the model has already shown its message, and the selection stays for another
        // try.
        if (!m_model.stitchSelection())
            return;
        // Selected screens are painted in the selection colour even inside a group, so the marks
        // go before the repaint.
        m_model.clearSelection();
        afterEdit(false);
        m_model.uploadLayout();
    });

    QAction *cancel = menu->addAction(uiText("NAMESPACE_TVWALL::String_CancelStitching"));
    cancel->setEnabled(screen.stitched);
    connect(cancel, &QAction::triggered, this, [this] {
        // cancelGroup returns true when it dissolved a group, and the current marks of its former
        // members are then cleared with it.
        afterEdit(m_model.cancelGroup());
        m_model.uploadLayout();
    });

    if (m_model.device().enhancedDevice) {
        QAction *exclude =
            menu->addAction(QStringLiteral("%1 %2 - %3")
                                .arg(uiText("NAMESPACE_TVWALL::String_Screen"))
                                .arg(index + 1)
                                .arg(uiText("NAMESPACE_TVWALL::String_CancelStitching")));
        exclude->setCheckable(true);
        exclude->setChecked(screen.excluded);
        exclude->setEnabled(screen.stitched);
        connect(exclude, &QAction::triggered, this, [this] {
            // False means the last included member was taken out and the group is gone, which is
            // when the user gets the warning.
            const bool stillGrouped = m_model.toggleExclude();
            afterEdit(!stillGrouped);
            if (!stillGrouped) {
                const QString text = uiText("NAMESPACE_TVWALL::Notification_Auto_Exit_TVWall");
                m_model.tell(Severity::Warning, text, text);
            }
            m_model.uploadLayout();
        });
    }
}

// Fills the input, output, type and format lists, with list positions doubling as the numbers
// passed to the model. Inputs stay selectable for a grouped screen, since switchInput moves its
// whole group after asking; the other three lists are grey there.
void WallView::addPortItems(QMenu *menu, int index)
{
    const WallScreen &screen = *m_model.screen(index);
    const bool stitched = screen.stitched;
    // Every item from here on first passes the port guard.
    const auto guarded = [this](std::function<void()> action) {
        // The action is moved into the returned lambda because it runs long after this function
        // has ended. A refused change shows the model's message and skips the refresh.
        return [this, action = std::move(action)] {
            if (!m_model.currentPortChangeAllowed())
                return;
            action();
            afterEdit(false);
        };
    };

    menu->addSeparator();
    QMenu *inputs = menu->addMenu(uiText("NAMESPACE_TVWALL::String_Input_Select"));
    for (int input = 0; input < m_model.inputCount(); ++input) {
        QAction *item =
            inputs->addAction(QStringLiteral("%1 %2").arg(uiText("String_Input")).arg(input + 1));
        item->setCheckable(true);
        item->setChecked(screen.input == input);
        // Copied now, because switchInput works on an output number and not on the current panel.
        const int output = screen.output;
        connect(item, &QAction::triggered, this,
                guarded([this, output, input] { m_model.switchInput(output, input); }));
    }

    menu->addSeparator();
    QMenu *outputs = menu->addMenu(uiText("NAMESPACE_TVWALL::String_Output_Select"));
    for (int output = 0; output < m_model.outputCount(); ++output) {
        QAction *item = outputs->addAction(
            QStringLiteral("%1 %2").arg(uiText("String_Output")).arg(output + 1));
        item->setCheckable(true);
        item->setChecked(screen.output == output);
        item->setEnabled(!stitched);
        connect(item, &QAction::triggered, this,
                guarded([this, output] { m_model.reassignOutput(output); }));
    }

    QMenu *types = menu->addMenu(uiText("NAMESPACE_SETTING_SIGNAL::String_OutputType"));
    const bool uhd = BoardType::isUhd(screen.outputType);
    const QStringList typeNames = uhd ? WallTexts::uhdTypeNames() : WallTexts::standardTypeNames();
    // Types up to Hdbst and type 8 belong to the board: they cannot be chosen, and a screen that
    // has one cannot be given another. UHD screens are exempt and move freely within the UHD list.
    const auto fixedType = [](int type) { return type <= BoardType::Hdbst || type == 8; };
    for (int position = 0; position < typeNames.size(); ++position) {
        // In the standard list the position is the type itself; in the UHD list position 2 means
        // UhdFirst + 2.
        const int type = uhd ? BoardType::UhdFirst + position : position;
        QAction *item = types->addAction(typeNames[position]);
        item->setCheckable(true);
        item->setChecked(screen.outputType == type);
        item->setEnabled(!stitched && (uhd || (!fixedType(type) && !fixedType(screen.outputType))));
        connect(item, &QAction::triggered, this,
                guarded([this, type] { m_model.setScreenType(type); }));
    }

    QMenu *formats = menu->addMenu(uiText("NAMESPACE_SETTING_SIGNAL::String_OutputFormat"));
    QString timing = uiText("NAMESPACE_SETTING_SIGNAL::String_NoSignal");
    // Compared with the real number of boards, because the model's outputCount is at least 1 even
    // when there is none.
    if (screen.output < m_model.boards().outputCount()) {
        const OutputBoardState &board = m_model.boards().output(screen.output);
        // A width of 0 keeps the "no signal" text. Otherwise 1920, 1080, progressive and 60 give
        // "1920x1080p60".
        if (board.width != 0)
            timing = QString::asprintf("%dx%d%s%d", board.width, board.height,
                                       board.progressive ? "p" : "i", board.rate);
    }
    const QStringList formatNames =
        WallTexts::outputFormats(screen.outputType, m_model.device().altUhdFormats, timing);
    for (int position = 0; position < formatNames.size(); ++position) {
        QAction *item = formats->addAction(formatNames[position]);
        item->setCheckable(true);
        item->setChecked(screen.outputFormat == position);
        item->setEnabled(!stitched && (uhd || screen.outputType != BoardType::HdmiDirect));
        connect(item, &QAction::triggered, this,
                guarded([this, position] { m_model.setScreenFormat(position); }));
    }
}

// Devices that are not enhanced get the two margin lists; enhanced ones get the sync lock alone
// here, as their margins come from the page's bezel fields.
void WallView::addMarginItems(QMenu *menu, int index)
{
    const WallScreen &screen = *m_model.screen(index);
    menu->addSeparator();
    if (!m_model.device().enhancedDevice) {
        const QString pixel = uiText("NAMESPACE_TVWALL::String_Pixel");
        const struct
        {
            const char *key;
            WallModel::Edge edge;
            // One side stands for both, because adjustMargins gives the opposite sides the same
            // value.
            int checked;
        } adjusts[] = {{"NAMESPACE_TVWALL::String_Horizonal_Margin", WallModel::Edge::Horizontal,
                        screen.marginLeft},
                       {"NAMESPACE_TVWALL::String_Vertical_Margin", WallModel::Edge::Vertical,
                        screen.marginTop}};
        for (const auto &adjust : adjusts) {
            QMenu *sub = menu->addMenu(uiText(adjust.key));
            for (int pixels = 0; pixels <= 9; ++pixels) {
                QAction *item = sub->addAction(QStringLiteral("%1%2").arg(pixels).arg(pixel));
                item->setCheckable(true);
                item->setChecked(adjust.checked == pixels);
                item->setEnabled(screen.stitched);
                // Copied out of the table, which no longer exists when the action runs.
                const WallModel::Edge edge = adjust.edge;
                connect(item, &QAction::triggered, this, [this, edge, pixels] {
                    if (!m_model.currentPortChangeAllowed())
                        return;
                    // adjustMargins uploads the layout itself, so no upload follows here.
                    m_model.adjustMargins(edge, pixels);
                    afterEdit(false);
                });
            }
        }
        menu->addSeparator();
    }
    QAction *sync = menu->addAction(uiText("NAMESPACE_TVWALL::String_SyncLock"));
    sync->setCheckable(true);
    sync->setChecked(screen.syncLock);
    sync->setEnabled(screen.stitched);
    connect(sync, &QAction::triggered, this, [this] {
        // The lock is read and reversed when the item is triggered, so the model's value decides
        // and not the check mark.
        const WallScreen *current = m_model.screen(m_model.layout().currentPanel);
        if (!current || !current->stitched)
            return;
        m_model.setSyncLock(!current->syncLock);
        m_model.uploadLayout();
        afterEdit(false);
    });
}

// Paints in layers: the wall's border, the cells with their seams and names, the group frames,
// then the drag rectangle. It reads the model and changes nothing in it.
void WallView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), UiLook::PageBackground);
    const WallLayout &layout = m_model.layout();
    const std::vector<WallScreen> &screens = m_model.screens();
    if (screens.empty())
        return;

    painter.setPen(QPen(Grey, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // The 3-pixel pen reaches one pixel to each side of its line, so the inset keeps the border
    // inside the wall rectangle.
    painter.drawRect(rectOf(layout.wallRect).adjusted(1, 1, -1, -1));

    bool inconsistent = false;
    const int columns = std::max(1, layout.columns);
    for (const WallScreen &screen : screens) {
        const QRect cell = rectOf(screen.cellRect);
        // A grouped screen without valid group data is left blank and leads to the report at the
        // end.
        if (screen.stitched && !screen.groupValid) {
            inconsistent = true;
            continue;
        }
        const QColor pen = screen.current ? CurrentPen : Grey;
        if (!screen.inUse) {
            painter.setPen(Grey);
            painter.setBrush(Grey);
            painter.drawRect(cell);
        } else if (screen.stitched && screen.excluded) {
            // An excluded screen shows as a free one inside its group, set off from the edges.
            const bool firstColumn = screen.columnPosition == 1;
            const bool lastColumn = screen.columnPosition == screen.spanColumns;
            const bool firstRow = screen.rowPosition == 1;
            const bool lastRow = screen.rowPosition == screen.spanRows;
            painter.setPen(StitchedFill);
            painter.setBrush(StitchedFill);
            painter.drawRect(cell);
            // The inset is 5 pixels on the group's outer edges, leaving room for its frame, and 1
            // or 2 inside. The top left screen of a 2 x 2 group gets 5, 5, -1, -1.
            const QRect inset = cell.adjusted(firstColumn ? 5 : 2, firstRow ? 5 : 2,
                                              lastColumn ? -5 : -1, lastRow ? -5 : -1);
            painter.setPen(pen);
            painter.setBrush(FreeFill);
            painter.drawRect(inset);
        } else {
            const QColor fill = screen.selected   ? SelectedFill
                                : screen.stitched ? StitchedFill
                                                  : FreeFill;
            painter.setBrush(fill);
            // A group member that is not current is outlined in its own fill colour, so the group
            // reads as one area.
            painter.setPen(screen.stitched && !screen.current ? fill : pen);
            painter.drawRect(cell);
        }
        // A member draws its top seam unless it is in the anchor's row, and its left seam unless
        // it is in the anchor's column. In a 2 x 2 group the lower right screen draws both, its
        // two neighbours one each and the anchor none, so no seam is drawn twice.
        if (screen.stitched && !screen.isAnchor) {
            const int anchorRow = screen.anchorIndex / columns;
            const int anchorColumn = screen.anchorIndex % columns;
            const int row = screen.index / columns;
            const int column = screen.index % columns;
            painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
            if (row != anchorRow)
                painter.drawLine(column == anchorColumn ? cell.left() + 5 : cell.left(), cell.top(),
                                 cell.right() - 5, cell.top());
            if (column != anchorColumn)
                painter.drawLine(cell.left(), row == anchorRow ? cell.top() + 5 : cell.top(),
                                 cell.left(), cell.bottom() - 5);
        }
        // Free and excluded screens have a dark fill and need white text; the selection and group
        // colours are bright.
        const bool white = (!screen.stitched && !screen.selected) || screen.excluded;
        painter.setPen(white ? Qt::white : Qt::black);
        painter.setFont(UiLook::uiFont());
        // The leading line break puts the name on the second line of the cell.
        const QString text = QStringLiteral("\n%1 %2")
                                 .arg(uiText("NAMESPACE_TVWALL::String_Screen"))
                                 .arg(screen.index + 1);
        painter.drawText(cell.adjusted(2, 2, -2, -2), Qt::AlignHCenter | Qt::AlignTop, text);
    }
    // Group frames last, so no member's cell covers them.
    for (const WallScreen &screen : screens) {
        // The anchor draws the frame for its whole group, so a group whose anchor is excluded has
        // none.
        if (!screen.stitched || !screen.groupValid || !screen.isAnchor || screen.excluded)
            continue;
        painter.setPen(QPen(screen.current ? CurrentPen : GroupPen, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rectOf(screen.groupRect).adjusted(1, 1, -1, -1));
    }
    if ((m_dragState & Moved) && m_dragState) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // Dragging up or to the left gives a rectangle with negative size, which normalized()
        // turns round.
        painter.drawRect(QRect(m_dragStart, m_dragEnd).normalized());
    }
    if (inconsistent && !m_inconsistencyReported) {
        // Reported once per change of the wall; repeating it on every paint would bury the
        // window under boxes.
        m_inconsistencyReported = true;
        // Delayed until the event loop runs again, because a message box opened inside paintEvent
        // could cause painting within painting. The timer is tied to this view, so nothing runs
        // once the view is gone.
        QTimer::singleShot(0, this, [this] {
            m_model.tell(Severity::Error, QStringLiteral("ERROR!"),
                         QStringLiteral("Please Report to Dovrel!"));
        });
    }
}
