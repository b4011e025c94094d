// The program's emblem, drawn on a 30-pixel design grid and scaled to the size asked for.
#include "widgets/program_emblem.h"

#include "widgets/painted_picture.h"

#include <QPainter>

QPixmap paintProgramEmblem(int side, qreal ratio)
{
    return paintedPicture({side, side}, ratio, [side](QPainter &painter) {
        constexpr qreal DesignSide = 30;
        // From here on one unit is a design unit: at side 60 the scale is 2, so the 25-unit square
        // covers 50 logical pixels.
        painter.scale(side / DesignSide, side / DesignSide);
        painter.setPen(QPen(QColor(255, 255, 255, 230), 1.2));
        painter.setBrush(QColor(0, 84, 150));
        painter.drawRoundedRect(QRectF(2.5, 2.5, 25, 25), 5, 5);
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                // Lit are the three dots of the diagonal and the bottom left one.
                const bool lit = row == column || (row == 2 && column == 0);
                painter.setPen(Qt::NoPen);
                painter.setBrush(lit ? QColor(128, 255, 0) : QColor(255, 255, 255, 120));
                // Centres fall at 8.5, 15 and 21.5, which keeps the dots centred in the 30-unit
                // grid.
                painter.drawEllipse(QPointF(8.5 + column * 6.5, 8.5 + row * 6.5), 2.2, 2.2);
            }
        }
    });
}
