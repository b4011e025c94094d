// Painting a picture at a device pixel ratio.
#include "widgets/painted_picture.h"

#include <cmath>

QPixmap paintedPicture(QSize logicalSize, qreal ratio, const std::function<void(QPainter &)> &paint)
{
    // The negated test also catches NaN, for which each comparison is false.
    if (!(ratio > 0.0) || ratio > 8.0)
        ratio = 1.0;
    // Rounded up so that no edge is cut off: 15 logical pixels at 1.5 take 23 device pixels.
    QPixmap pixmap(int(std::ceil(logicalSize.width() * ratio)),
                   int(std::ceil(logicalSize.height() * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    return pixmap;
}
