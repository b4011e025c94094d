// The main window's own caption band.
#include "shell/caption_widget.h"

#include "widgets/look.h"
#include "widgets/painted_picture.h"
#include "widgets/program_emblem.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

namespace {

// Forms the caption of a frameless window: it draws the emblem, the title and three buttons, and
// turns mouse actions into signals or a window move. buttonRect() is the one source of geometry
// for painting, hit testing and the room left for the title. The button faces are painted here in
// advance, plain and hovered, and paintPictures() keeps them until the pixel ratio changes, so a
// hover change merely selects another pixmap. Closing, maximizing and minimizing are left to the
// receivers of the signals, while a press beside the buttons starts the move directly.
QPixmap paintCaptionButton(int button, bool hovered, qreal ratio)
{
    const QSize size(CaptionWidget::ButtonWidth, CaptionWidget::ButtonHeight);
    return paintedPicture(size, ratio, [&](QPainter &painter) {
        if (hovered) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(button == CaptionWidget::CloseButton ? QColor(232, 17, 35)
                                                                  : QColor(255, 255, 255, 60));
            painter.drawRoundedRect(QRectF(QPointF(0, 0), size), 3, 3);
        }
        // For the 34 x 26 button the centre is (17, 13), so the cross spans x = 12 to 22 and y = 8
        // to 18.
        const QPointF centre(size.width() / 2.0, size.height() / 2.0);
        painter.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::SquareCap));
        painter.setBrush(Qt::NoBrush);
        switch (button) {
        case CaptionWidget::CloseButton:
            painter.drawLine(centre + QPointF(-5, -5), centre + QPointF(5, 5));
            painter.drawLine(centre + QPointF(-5, 5), centre + QPointF(5, -5));
            break;
        case CaptionWidget::MaximizeButton:
            painter.drawRect(QRectF(centre.x() - 5, centre.y() - 5, 10, 10));
            break;
        default:
            painter.drawLine(centre + QPointF(-5, 0.5), centre + QPointF(5, 0.5));
            break;
        }
    });
}

} // namespace

CaptionWidget::CaptionWidget(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(BandHeight);
    // Lets move events arrive with no mouse button held, which the hover display depends on.
    setMouseTracking(true);
    setFont(UiLook::captionFont());
}

void CaptionWidget::paintPictures(qreal ratio)
{
    // The null test covers the first paint: m_pictureRatio starts at 1.0 and would otherwise match
    // a screen of ratio 1 before any picture exists.
    if (!m_picture.isNull() && qFuzzyCompare(m_pictureRatio, ratio))
        return;
    m_pictureRatio = ratio;
    m_picture = paintProgramEmblem(EmblemSide, ratio);
    // The enum values 1 to 3 map to the array slots 0 to 2; NoButton has no picture.
    for (int button = 1; button <= 3; ++button) {
        m_buttonPictures[size_t(button - 1)][0] = paintCaptionButton(button, false, ratio);
        m_buttonPictures[size_t(button - 1)][1] = paintCaptionButton(button, true, ratio);
    }
}

void CaptionWidget::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    update();
}

QRect CaptionWidget::buttonRect(Button button) const
{
    // An empty rectangle contains no point, so NoButton can never be hit.
    if (button == NoButton)
        return {};
    // Measured from the right edge, so the buttons follow a resize. At a width of 800, Close
    // stands at x = 758, Maximize at 724 and Minimize at 690, leaving 8 pixels free on the right.
    return {width() - 42 - ButtonWidth * (int(button) - 1), ButtonTop, ButtonWidth, ButtonHeight};
}

CaptionWidget::Button CaptionWidget::buttonAt(QPoint position) const
{
    for (Button button : {CloseButton, MaximizeButton, MinimizeButton}) {
        if (buttonRect(button).contains(position))
            return button;
    }
    return NoButton;
}

void CaptionWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Painted here rather than once, since the window may have moved to a screen of another
    // pixel ratio.
    paintPictures(painter.device()->devicePixelRatioF());
    painter.fillRect(rect(), UiLook::CaptionBand);
    // At ratio 2 the pixmap has twice as many pixels per side as it covers in the widget, so the
    // positions below need its logical size.
    const QSize pictureSize = m_picture.deviceIndependentSize().toSize();
    const int pictureTop = (height() - pictureSize.height()) / 2;
    painter.drawPixmap(4, pictureTop, m_picture);
    painter.setFont(font());
    painter.setPen(Qt::black);
    const int textLeft = 4 + pictureSize.width() + 8;
    // The title ends 8 pixels before the Minimize button, the leftmost one. With a 30-pixel emblem
    // and a width of 800, the text starts at 42 and gets 690 - 42 - 8 = 640 pixels; in a very
    // narrow window the width stops at 0.
    const QRect textRect(textLeft, 0, qMax(0, buttonRect(MinimizeButton).left() - textLeft - 8),
                         height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(m_title, Qt::ElideRight, textRect.width()));
    for (Button button : {CloseButton, MaximizeButton, MinimizeButton}) {
        painter.drawPixmap(buttonRect(button).topLeft(),
                           m_buttonPictures[size_t(button - 1)][m_hovered == button ? 1 : 0]);
    }
}

void CaptionWidget::setHovered(Button button)
{
    // Only a change of the hovered button repaints the caption.
    if (button == m_hovered)
        return;
    m_hovered = button;
    update();
}

void CaptionWidget::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(buttonAt(event->position().toPoint()));
}

void CaptionWidget::leaveEvent(QEvent *)
{
    // Leaving the widget brings no further move event, so a highlighted button would otherwise
    // stay lit.
    setHovered(NoButton);
}

void CaptionWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Buttons act on the press, not on the release. Their cases return so that the same press does
    // not also start a window move.
    switch (buttonAt(event->position().toPoint())) {
    case CloseButton:
        emit closeClicked();
        return;
    case MaximizeButton:
        emit maximizeClicked();
        return;
    case MinimizeButton:
        emit minimizeClicked();
        return;
    case NoButton:
        break;
    }
    // The handle is null until the native window exists. From here the window system follows the
    // drag, so no move handling is needed in mouseMoveEvent().
    if (QWindow *handle = window()->windowHandle())
        handle->startSystemMove();
}

void CaptionWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt delivers the second press of a double click here instead of to mousePressEvent(). On a
    // button it is ignored, so a quick double click on Close emits closeClicked() just once.
    if (event->button() == Qt::LeftButton && buttonAt(event->position().toPoint()) == NoButton)
        emit maximizeClicked();
}
