// The routing views of the device page.
#include "routing/ui/routing_page.h"

#include "base/click_guard.h"
#include "device/device_state.h"
#include "link/matrix_commands.h"
#include "link/request_sender.h"
#include "routing/crosspoint_switch.h"
#include "routing/routing_model.h"
#include "routing/ui/crosspoint_grid_view.h"
#include "routing/ui/port_button_side_panel.h"
#include "widgets/look.h"

#include <QApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

// Both views are made once and share the model; chooseView decides which of them is visible.
RoutingPage::RoutingPage(RoutingModel &model, const DeviceState &device, QWidget *parent)
    : QWidget(parent), m_model(model), m_device(device)
{
    UiLook::usePageBackground(this);

    m_grid = new CrosspointGridView(model, this);
    m_grid->setObjectName(QStringLiteral("CrosspointGrid"));
    m_grid->setDevice(&m_device);
    m_gridScroll = new QScrollArea(this);
    m_gridScroll->setFrameShape(QFrame::NoFrame);
    m_gridScroll->setWidget(m_grid);
    // The grid keeps the size that chooseView gives it, and the scroll area moves over it.
    m_gridScroll->setWidgetResizable(false);
    m_gridScroll->setPalette(palette());
    // One scroll step is one cell, so arrow keys and wheel move by whole cells.
    m_gridScroll->verticalScrollBar()->setSingleStep(CrosspointGridView::PitchY);
    m_gridScroll->horizontalScrollBar()->setSingleStep(CrosspointGridView::PitchX);

    m_panel = new ControlPanel(model, this);
    m_panel->hide();

    connect(m_grid, &CrosspointGridView::crosspointClicked, this, &RoutingPage::crosspointClicked);
    // The scroll area would take the arrow keys for itself; they belong to the main window, which
    // hands them to this page as commands.
    m_gridScroll->installEventFilter(this);
    connect(m_panel, &ControlPanel::switchPayloadReady, this, &RoutingPage::sendSwitchPayload);
    connect(&m_model, &RoutingModel::portsChanged, m_grid, qOverload<>(&QWidget::update));
    connect(&m_model, &RoutingModel::routeReported, m_grid, qOverload<>(&QWidget::update));
    connect(&m_model, &RoutingModel::nameChanged, m_grid, [this] { m_grid->refill(); });
    connect(&m_model, &RoutingModel::rebuilt, this, &RoutingPage::chooseView);
    connect(&m_model, &RoutingModel::wallRouteReported, this, &RoutingPage::routeReported);
    // Needs both views, so it comes last. Nobody can be connected to viewModeChanged yet; a
    // listener has to read viewMode() once for the first state.
    chooseView();
}

// Both counts must fit the grid: 16 x 16 still shows it, while 17 x 4 already takes the icons.
// Runs again after each rebuild of the model.
void RoutingPage::chooseView()
{
    const bool grid = m_model.outputCount() <= CrosspointGridView::GridSize &&
                      m_model.inputCount() <= CrosspointGridView::GridSize;
    m_viewMode = grid ? ViewMode::Grid : ViewMode::Icons;
    // Refilled before its size hint is read, so that the hint fits the new matrix.
    m_grid->refill();
    m_grid->resize(m_grid->sizeHint());
    if (grid) {
        m_panel->hide();
        m_gridScroll->show();
    } else {
        m_gridScroll->hide();
        // Sized before it is shown, since resizeEvent leaves the panel alone while the grid is in
        // use.
        m_panel->fitInto(size());
        m_panel->move(0, 0);
        m_panel->show();
        m_panel->raise();
    }
    // The size hint depends on the view mode, so a surrounding layout has to ask again.
    updateGeometry();
    emit viewModeChanged(m_viewMode);
}

QSize RoutingPage::sizeHint() const
{
    if (m_viewMode == ViewMode::Grid)
        return m_grid->sizeHint();
    // The page's own size must not limit its hint, or a page laid out small stays small.
    return m_panel->preferredSize();
}

void RoutingPage::resizeEvent(QResizeEvent *event)
{
    // No layout manages the scroll area, so it is placed by hand, even while hidden, and has the
    // right size when it is shown.
    m_gridScroll->setGeometry(rect());
    if (m_viewMode == ViewMode::Icons)
        m_panel->fitInto(event->size());
    QWidget::resizeEvent(event);
}

// Takes the four arrow commands and returns false for any other id. In the icon view they count as
// handled but move nothing.
bool RoutingPage::command(int id, int)
{
    if (id < CommandLeft || id > CommandDown)
        return false;
    if (m_viewMode == ViewMode::Grid) {
        QScrollBar *horizontal = m_gridScroll->horizontalScrollBar();
        QScrollBar *vertical = m_gridScroll->verticalScrollBar();
        switch (id) {
        case CommandLeft:
            horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        case CommandRight:
            horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        case CommandUp:
            vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        default:
            vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        }
        m_grid->refill();
        // The focus cell follows the keys, so that Space or Enter switches where it stands.
        static constexpr int OutputSteps[] = {0, -1, 0, 1};
        // Both tables are indexed by id - CommandLeft, so the ids must stay consecutive in the
        // order left, up, right, down. CommandUp gives index 1: output -1, input 0.
        static constexpr int InputSteps[] = {-1, 0, 1, 0};
        m_grid->moveFocusCell(OutputSteps[id - CommandLeft], InputSteps[id - CommandLeft]);
        const QRect cell = m_grid->crosspointRect(m_grid->focusCell().y(), m_grid->focusCell().x());
        // The margins count from the cell's centre, so the whole cell and half a cell around it
        // stay in view.
        m_gridScroll->ensureVisible(cell.center().x(), cell.center().y(), cell.width(),
                                    cell.height());
    }
    return true;
}

bool RoutingPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_gridScroll && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right ||
            key == Qt::Key_Down) {
            // Returning true keeps the key from the scroll area, and the ignored event then
            // travels on to the parent widgets.
            event->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RoutingPage::forwardWheel(int delta)
{
    if (m_viewMode == ViewMode::Icons) {
        m_panel->scrollByWheel(delta);
        return;
    }
    // One line is a share of the 120 units of a wheel notch: 3 lines give 40 each. The inner qMax
    // prevents a division by zero, the outer one a result of 0 for more than 120 lines.
    const int perLine = qMax(1, 120 / qMax(1, QApplication::wheelScrollLines()));
    m_wheelRemainder += delta;
    const int steps = m_wheelRemainder / perLine;
    // The rest is kept for the next event, so small deltas add up. At 40 per line, a delta of 30
    // moves nothing; another 30 makes 60, which is one step with 20 left.
    m_wheelRemainder -= steps * perLine;
    QScrollBar *vertical = m_gridScroll->verticalScrollBar();
    vertical->setValue(vertical->value() - steps * vertical->singleStep());
    m_grid->refill();
}

void RoutingPage::retranslate()
{
    m_panel->retranslate();
    m_grid->update();
}

// Goes to the crosspoint switch if one is set, otherwise straight to the device. A click that the
// guard refuses is dropped.
void RoutingPage::crosspointClicked(int output, int input)
{
    if (!clickGuard())
        return;
    if (m_crosspointSwitch)
        m_crosspointSwitch->switchCrosspoint(output, input);
    else
        plainSwitch(output, input);
}

void RoutingPage::plainSwitch(int output, int input)
{
    // Without a sender the click has no effect. singleSwitch takes the input first, the reverse of
    // the order used on this page.
    if (m_sender)
        sendRequest(*m_sender, MatrixCommands::singleSwitch(input, output, m_device.largeMatrix));
}

void RoutingPage::sendSwitchPayload(const QByteArray &payload)
{
    if (m_sender)
        sendRequest(*m_sender,
                    MatrixCommands::plain(RoutingModel::MultiRouteCommand, payload, 2000));
}
