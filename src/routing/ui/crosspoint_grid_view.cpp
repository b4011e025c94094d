// The crosspoint grid of the routing page.
#include "routing/ui/crosspoint_grid_view.h"

#include "base/text_tables.h"
#include "device/device_state.h"
#include "routing/port_names.h"
#include "routing/routing_model.h"
#include "routing/ui/routing_pictures.h"
#include "widgets/look.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The offsets build on each other, so changing one moves everything right of or below it:
// HeaderLeft is 8 + 96 + 4 = 108, ColumnsLeft 108 + 50 = 158, InputEditTop 4 + 18 + 2 = 24,
// HeaderTop 24 + 22 + 4 = 50 and RowsTop 50 + 23 = 73.
constexpr int EditLeft = 8;
constexpr int OutputEditWidth = 96;
constexpr int HeaderLeft = EditLeft + OutputEditWidth + 4;
constexpr int ColumnsLeft = HeaderLeft + CrosspointGridView::PitchX;
constexpr int TitleTop = 4;
constexpr int TitleHeight = 18;
constexpr int InputEditTop = TitleTop + TitleHeight + 2;
constexpr int EditHeight = 22;
constexpr int HeaderTop = InputEditTop + EditHeight + 4;
constexpr int RowsTop = HeaderTop + CrosspointGridView::PitchY;
constexpr int Margin = 8;

} // namespace

// Creates all 32 name edits once; refill() later only shows, hides and fills them, so a new matrix
// size creates no widgets. Nothing here connects to the model's signals: the owner has to call
// refill() after a change of size or names, and update() after a change of routes or signals.
CrosspointGridView::CrosspointGridView(RoutingModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    // Without tracking, move events arrive only while a button is held and the hover frame would
    // not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setFont(UiLook::uiFont());
    UiLook::usePageBackground(this);
    for (int i = 0; i < GridSize; ++i) {
        for (bool isInput : {false, true}) {
            auto *edit = new QLineEdit(this);
            edit->setMaxLength(MaxPortNameLength);
            edit->setFont(UiLook::uiFont());
            // The ids count on from the two bases: the third input (i = 2) is named "10307". The
            // 16 output ids end at 10304, just below the first input id.
            edit->setObjectName(
                QString::number((isInput ? FirstInputEditId : FirstOutputEditId) + i));
            if (isInput) {
                edit->setGeometry(ColumnsLeft + PitchX * i, InputEditTop, PitchX - 1, EditHeight);
                m_inputEdits[size_t(i)] = edit;
            } else {
                edit->setGeometry(EditLeft, RowsTop + PitchY * i, OutputEditWidth, PitchY - 2);
                m_outputEdits[size_t(i)] = edit;
            }
            // isInput and i are captured by value, so each edit keeps its own port number after
            // the loops have ended.
            connect(edit, &QLineEdit::textChanged, this,
                    [this, isInput, i](const QString &text) { nameEdited(isInput, i, text); });
        }
    }
    refill();
}

// A larger matrix is cut to the grid: 32 outputs give 16 rows, 8 give 8.
int CrosspointGridView::visibleOutputs() const
{
    return qMin(m_model.outputCount(), int(GridSize));
}

int CrosspointGridView::visibleInputs() const
{
    return qMin(m_model.inputCount(), int(GridSize));
}

QSize CrosspointGridView::sizeHint() const
{
    // Counting at least one row and column keeps room for the titles before a matrix is known: the
    // hint is then 216 x 104 pixels, and 966 x 449 for 16 x 16.
    const int columns = qMax(visibleInputs(), 1);
    const int rows = qMax(visibleOutputs(), 1);
    return {ColumnsLeft + PitchX * columns + Margin, RowsTop + PitchY * rows + Margin};
}

QRect CrosspointGridView::crosspointRect(int output, int input) const
{
    return {ColumnsLeft + PitchX * input, RowsTop + PitchY * output, RoutingPictures::CellWidth,
            RoutingPictures::CellHeight};
}

QRect CrosspointGridView::outputHeaderRect(int output) const
{
    return {HeaderLeft, RowsTop + PitchY * output, RoutingPictures::CellWidth,
            RoutingPictures::CellHeight};
}

QRect CrosspointGridView::inputHeaderRect(int input) const
{
    return {ColumnsLeft + PitchX * input, HeaderTop, RoutingPictures::CellWidth,
            RoutingPictures::CellHeight};
}

// The range check must come first, because port() indexes the vector unchecked. An output stores a
// single currentInput, so a row has at most one lit cell, while a column may have several.
bool CrosspointGridView::isCrosspointLit(int output, int input) const
{
    if (output >= visibleOutputs() || input >= visibleInputs())
        return false;
    return m_device && m_device->deviceAnswered() && m_model.routesConfirmed() &&
           m_model.port(m_model.outputIndex(output)).currentInput == input;
}

// Unlike the crosspoints, lamps do not wait for confirmed routes; an answering device and the
// port's signal flag are enough.
bool CrosspointGridView::isLampLit(bool isInput, int number) const
{
    if (number >= (isInput ? visibleInputs() : visibleOutputs()))
        return false;
    const int index = isInput ? m_model.inputIndex(number) : m_model.outputIndex(number);
    return m_device && m_device->deviceAnswered() && m_model.port(index).signalPresent;
}

// The number is not checked and must be 0 to 15, visible or not.
QLineEdit *CrosspointGridView::nameEdit(bool isInput, int number) const
{
    return (isInput ? m_inputEdits : m_outputEdits)[size_t(number)];
}

// setText() emits textChanged at once, which leads to nameEdited(). The flag keeps names that were
// just read from the model from being written back to it.
void CrosspointGridView::refill()
{
    m_refilling = true;
    for (bool isInput : {false, true}) {
        const int visible = isInput ? visibleInputs() : visibleOutputs();
        for (int i = 0; i < GridSize; ++i) {
            QLineEdit *edit = nameEdit(isInput, i);
            edit->setVisible(i < visible);
            // Skipping here also keeps port() from being asked for an index the matrix does not
            // have.
            if (i >= visible)
                continue;
            const QString &name =
                m_model.port(isInput ? m_model.inputIndex(i) : m_model.outputIndex(i)).name;
            // setText() moves the cursor to the end and drops the undo history, so an edit that
            // already shows the name is left alone, for instance the one being typed in.
            if (edit->text() != name)
                edit->setText(name);
            edit->setToolTip(name);
        }
    }
    m_refilling = false;
    // sizeHint() depends on the matrix size, so the surrounding layout has to ask for it again.
    updateGeometry();
    update();
}

// Each change of the text goes straight to the model; there is no separate confirming step.
void CrosspointGridView::nameEdited(bool isInput, int number, const QString &text)
{
    if (m_refilling || number >= (isInput ? visibleInputs() : visibleOutputs()))
        return;
    nameEdit(isInput, number)->setToolTip(clampPortName(text));
    m_model.setName(isInput ? m_model.inputIndex(number) : m_model.outputIndex(number), text);
}

// Takes a number counted from 0 and shows it counted from 1. The font is the one the caller has
// set on the painter.
void CrosspointGridView::paintHeader(QPainter &painter, QRect rect, int number, bool lit)
{
    const qreal ratio = painter.device()->devicePixelRatioF();
    painter.drawPixmap(rect.topLeft(), RoutingPictures::headerBackground(ratio));
    painter.setPen(Qt::white);
    painter.drawText(rect.adjusted(18, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QString::number(number + 1));
    const QPixmap &lamp = RoutingPictures::lamp(lit, ratio);
    // QRect::right() is the last pixel inside the rectangle, so the lamp ends one pixel before the
    // header's edge.
    painter.drawPixmap(rect.right() - RoutingPictures::LampSize,
                       rect.top() + (rect.height() - RoutingPictures::LampSize) / 2, lamp);
}

void CrosspointGridView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal ratio = painter.device()->devicePixelRatioF();
    painter.setFont(font());
    const int outputs = visibleOutputs();
    const int inputs = visibleInputs();

    painter.setPen(QColor(30, 40, 60));
    painter.drawText(QRect(ColumnsLeft, TitleTop, PitchX * qMax(inputs, 1), TitleHeight),
                     Qt::AlignCenter, uiText("String_InputName"));
    // The title is 136 pixels wide and ends at x = 144, reaching over the row header column. That
    // corner is free, as row headers start only at RowsTop.
    painter.drawText(QRect(EditLeft, HeaderTop, OutputEditWidth + 40, RoutingPictures::CellHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, uiText("String_OutputName"));

    // Set after the two titles, which use the normal font, and before the headers, which need the
    // small bold one.
    QFont numberFont = font();
    numberFont.setPixelSize(11);
    numberFont.setBold(true);
    painter.setFont(numberFont);
    for (int c = 0; c < inputs; ++c)
        paintHeader(painter, inputHeaderRect(c), c, isLampLit(true, c));
    for (int r = 0; r < outputs; ++r)
        paintHeader(painter, outputHeaderRect(r), r, isLampLit(false, r));

    for (int r = 0; r < outputs; ++r) {
        for (int c = 0; c < inputs; ++c) {
            const QRect rect = crosspointRect(r, c);
            painter.drawPixmap(rect.topLeft(),
                               RoutingPictures::crosspoint(isCrosspointLit(r, c), ratio));
            // Cells are stored as (input, output), hence c before r. drawRect() paints one pixel
            // more than the rectangle's size, so the uneven adjustment gives a frame two pixels
            // outside the cell on all sides.
            if (m_focusCell == QPoint(c, r)) {
                painter.setPen(QPen(QColor(30, 40, 60), 1, Qt::DashLine));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(rect.adjusted(-2, -2, 1, 1));
            }
            if (m_hoverCell == QPoint(c, r)) {
                painter.setPen(QPen(UiLook::HoverOrPartner, 2));
                painter.setBrush(Qt::NoBrush);
                // The 2 pixel pen is centred on an outline inset by 1, so the hover frame stays
                // inside the cell and can show together with the focus frame.
                painter.drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 3, 3);
            }
        }
    }
}

// Integer division rounds towards zero: x = 150 gives (150 - 158) / 50 = 0, which looks like the
// first column. The position itself is therefore compared with the grid's origin too. x = 215
// gives 57 / 50 = 1, the second column.
QPoint CrosspointGridView::cellAt(QPoint position) const
{
    const int column = (position.x() - ColumnsLeft) / PitchX;
    const int row = (position.y() - RowsTop) / PitchY;
    if (position.x() < ColumnsLeft || position.y() < RowsTop || column >= visibleInputs() ||
        row >= visibleOutputs())
        return {-1, -1};
    // The pitch may be larger than the picture; a point in the space between cells belongs to
    // none.
    if (!crosspointRect(row, column).contains(position))
        return {-1, -1};
    return {column, row};
}

void CrosspointGridView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint cell = cellAt(event->position().toPoint());
    // The signal takes the output first, so y goes before x. The press lights nothing itself; a
    // cell follows the route held in the model.
    if (cell.x() >= 0)
        emit crosspointClicked(cell.y(), cell.x());
}

void CrosspointGridView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint cell = cellAt(event->position().toPoint());
    if (cell != m_hoverCell) {
        m_hoverCell = cell;
        update();
    }
}

// No move event follows once the pointer is outside, so the frame has to be cleared here.
void CrosspointGridView::leaveEvent(QEvent *)
{
    m_hoverCell = {-1, -1};
    update();
}

void CrosspointGridView::moveFocusCell(int outputStep, int inputStep)
{
    // qBound() needs an upper limit of at least 0, which an empty matrix would not give.
    if (visibleOutputs() == 0 || visibleInputs() == 0)
        return;
    // The first call ignores the steps and only places the cell. Later ones stop at the edges:
    // from input 15 of 16 a step of +1 stays at 15. A cell left outside by a smaller matrix is
    // pulled back in the same way.
    if (m_focusCell.x() < 0)
        m_focusCell = {0, 0};
    else
        m_focusCell = {qBound(0, m_focusCell.x() + inputStep, visibleInputs() - 1),
                       qBound(0, m_focusCell.y() + outputStep, visibleOutputs() - 1)};
    // Space and Enter reach keyPressEvent() only while the grid has the focus.
    setFocus(Qt::OtherFocusReason);
    update();
}

void CrosspointGridView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool activates = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    // refill() does not touch the focus cell, so it may lie outside a matrix that has shrunk. The
    // keypad modifier is let through because the keypad's Enter carries it; with Ctrl, Shift or
    // Alt the key is passed on.
    if (!activates || m_focusCell.x() < 0 || m_focusCell.x() >= visibleInputs() ||
        m_focusCell.y() >= visibleOutputs() || event->modifiers() & ~Qt::KeypadModifier) {
        // The arrow keys go on to the main window, which hands them to the page as commands.
        event->ignore();
        return;
    }
    emit crosspointClicked(m_focusCell.y(), m_focusCell.x());
}

void CrosspointGridView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void CrosspointGridView::changeEvent(QEvent *event)
{
    // The titles are looked up at each paint, so repainting is enough to change their language.
    if (event->type() == QEvent::LanguageChange)
        update();
    QWidget::changeEvent(event);
}
