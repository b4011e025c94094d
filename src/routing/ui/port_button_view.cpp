// The port button view for large matrices, painted as one widget.
#include "routing/ui/port_button_view.h"

#include "base/text_tables.h"
#include "routing/routing_model.h"
#include "routing/ui/routing_pictures.h"
#include "widgets/look.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

// Model signals keep the view current. A port change repaints everything, a reported route
// repaints only that output's button, and a rebuild or a new filter lays the buttons out again.
PortButtonView::PortButtonView(RoutingModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    // Without tracking, move events come only while a mouse button is held, and the hover would
    // not follow the bare pointer.
    setMouseTracking(true);
    setFont(UiLook::uiFont());
    UiLook::usePageBackground(this);
    connect(&m_model, &RoutingModel::portsChanged, this, qOverload<>(&QWidget::update));
    connect(&m_model, &RoutingModel::routeReported, this,
            [this](int output, int) { update(buttonRect(m_model.outputIndex(output))); });
    connect(&m_model, &RoutingModel::rebuilt, this, [this] {
        // The old index belongs to the ports before the rebuild, so it is dropped here without a
        // hoverLeave to the model.
        m_hovered = -1;
        relayout();
    });
    connect(&m_model, &RoutingModel::filterChanged, this, [this] {
        // Here the model is told that the port is left before the buttons move.
        setHovered(-1);
        relayout();
    });
    relayout();
}

void PortButtonView::relayout(int maxWidth)
{
    m_maxWidth = qMax(0, maxWidth);
    m_layout =
        layoutPortButtons(m_model.portsForLayout(), m_model.outputCount(), m_model.inputCount(),
                          QFontMetrics(font()).averageCharWidth(), m_maxWidth);
    m_shownInputs.clear();
    m_shownOutputs.clear();
    // portAt turns a grid slot into a port through these two lists, so they must keep the order in
    // which the layout places the buttons. A filtered-out port takes no slot.
    for (int index = 0; index < m_model.portCount(); ++index) {
        const PortRecord &port = m_model.port(index);
        if (!port.filteredOut)
            (port.isInput ? m_shownInputs : m_shownOutputs).push_back(index);
    }
    setFixedSize(m_layout.contentSize);
    update();
}

QSize PortButtonView::sizeHint() const
{
    return m_layout.contentSize;
}

// The place of a button is kept in the model's port record, not in m_layout, so this is valid only
// for an index the model knows.
QRect PortButtonView::buttonRect(int index) const
{
    const PortRecord &port = m_model.port(index);
    return {port.x, port.y, port.width, port.height};
}

// Calculates the slot from the point instead of searching all buttons, which keeps mouse moves
// cheap. With 16 columns, row 2 and column 3 give slot 2 * 16 + 3 = 35, the 36th shown port of
// that block.
int PortButtonView::portAt(QPoint position) const
{
    const int columns = qMax(m_layout.columns, 1);
    const int left = m_layout.buttonsLeft;
    const int column = (position.x() - left) / (PortButtonWidth + 2);
    // Division rounds toward zero, so a point just left of the buttons would come out as column 0.
    // The comparison with left rules that out, as the one with top does for the rows.
    if (position.x() < left || column >= columns)
        return -1;
    // Buttons are on a regular grid inside each block, so the row follows from y directly.
    const bool inInputBlock = position.y() < m_layout.separatorY;
    const int top = inInputBlock ? 10 : m_layout.outputTop;
    if (position.y() < top)
        return -1;
    // The step is the button plus its gap, 3 pixels here and 2 between columns; both must agree
    // with the layout's spacing.
    const int row = (position.y() - top) / (PortButtonHeight + 3);
    const size_t slot = size_t(row * columns + column);
    const std::vector<int> &shown = inInputBlock ? m_shownInputs : m_shownOutputs;
    // The last row of a block may be only partly filled.
    if (slot >= shown.size())
        return -1;
    const int index = shown[slot];
    // The division counts each gap as part of the button before it, so the real rectangle decides.
    return buttonRect(index).contains(position) ? index : -1;
}

void PortButtonView::paintButton(QPainter &painter, int index)
{
    const PortRecord &port = m_model.port(index);
    const QRect rect = buttonRect(index);
    QColor background = UiLook::PageBackground;
    // The order sets the precedence: a selected source that is also hovered keeps the source
    // colour.
    if (port.sourceSelected || port.partnerLit)
        background = UiLook::SourceOrPartner;
    else if (port.hovered || port.hoverPartner)
        background = UiLook::HoverOrPartner;
    else if (port.targetChosen)
        background = UiLook::ChosenTarget;
    painter.fillRect(rect, background);
    painter.drawPixmap(rect, RoutingPictures::portIcon(port.typeCode(), port.signalPresent,
                                                       painter.device()->devicePixelRatioF()));

    // The number sits on a dark band so that white stays readable on every background.
    const QRect band(rect.left() + 2, rect.bottom() - 16, rect.width() - 4, 15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 52, 76, 200));
    painter.drawRoundedRect(band, 3, 3);
    painter.setPen(port.hovered ? QColor(255, 40, 40) : QColor(Qt::white));
    // Port numbers count from 0 in the model and from 1 on the screen.
    painter.drawText(band, Qt::AlignCenter, QString::number(port.number + 1));

    const SelectionState state = m_model.selectionState();
    if (state == SelectionState::None)
        return;
    // The side chosen first is the source and gets the solid frame; chosen ports of the other side
    // get the dotted one. With InputFirst the input is solid and the outputs are dotted.
    const bool sourceIsInput = state == SelectionState::InputFirst;
    painter.setBrush(Qt::NoBrush);
    if (port.isInput == sourceIsInput && port.sourceSelected) {
        painter.setPen(QPen(Qt::red, 2, Qt::SolidLine));
        // A pen 2 pixels wide reaches 1 pixel to each side of its line, so the inset keeps the
        // frame inside the button.
        painter.drawRect(QRectF(rect).adjusted(1, 1, -1, -1));
    } else if (port.isInput != sourceIsInput && port.targetChosen) {
        painter.setPen(QPen(Qt::red, 1, Qt::DotLine));
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

void PortButtonView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    QFont numberFont = font();
    numberFont.setPixelSize(11);
    numberFont.setBold(true);
    painter.setFont(numberFont);
    const QRect exposed = event->rect();
    for (int i = 0; i < m_model.portCount(); ++i) {
        // Only buttons touching the exposed area are painted, so the update after a single route
        // report stays small.
        if (buttonRect(i).intersects(exposed))
            paintButton(painter, i);
    }

    painter.setPen(UiLook::SeparatorLine);
    painter.drawLine(0, m_layout.separatorY, m_layout.separatorRight, m_layout.separatorY);

    // The words stand letter by letter in their narrow column, as a wrapping edit shows them.
    QFont wordFont = font();
    wordFont.setBold(true);
    painter.setFont(wordFont);
    painter.setPen(QColor(30, 40, 60));
    const QFontMetrics metrics(wordFont);
    const auto drawWord = [&](const QString &word, QRect column) {
        const int lineHeight = metrics.height();
        const int height = lineHeight * int(word.size());
        // Centres the word: two letters of 16 pixels in a column 100 high start 34 below its top.
        int y = column.top() + (column.height() - height) / 2;
        for (const QChar letter : word) {
            // drawText clips at its rectangle, so this is at least as wide as the widest letter.
            painter.drawText(
                QRect(column.left(), y, qMax(column.width(), metrics.maxWidth()), lineHeight),
                Qt::AlignHCenter | Qt::AlignVCenter, QString(letter));
            y += lineHeight;
        }
    };
    drawWord(uiText("String_IN"), m_layout.inWordColumn);
    drawWord(uiText("String_OUT"), m_layout.outWordColumn);
}

// Keeps at most one port hovered through this view, leaving the old one before entering the new;
// -1 means none. Moves inside one button end at the first test and do not reach the model.
void PortButtonView::setHovered(int index)
{
    if (index == m_hovered)
        return;
    if (m_hovered >= 0 && m_model.isValidIndex(m_hovered))
        m_model.hoverLeave(m_hovered);
    m_hovered = index;
    if (index >= 0)
        m_model.hoverEnter(index);
}

void PortButtonView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = portAt(event->position().toPoint());
    if (index >= 0)
        emit portClicked(index);
}

void PortButtonView::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(portAt(event->position().toPoint()));
}

// Outside the widget no more move events come, so the hover has to end here.
void PortButtonView::leaveEvent(QEvent *)
{
    setHovered(-1);
}
