// The pictures of the routing views, painted once in code: the eight port icon pairs, the
// crosspoint icons, the header background and the signal lamps.
#pragma once

#include <QColor>
#include <QPixmap>

namespace RoutingPictures {

inline constexpr int CellWidth = 49;
inline constexpr int CellHeight = 21;
inline constexpr int LampSize = 16;

// Which of the eight icon pairs a board type code shows.
int iconGroup(int typeCode);
// Each picture is drawn for the device pixel ratio of the widget it shows on (ratio) and has the
// logical size given here.
// 32 x 60, transparent where the button background shows through.
const QPixmap &portIcon(int typeCode, bool lit, qreal ratio);
const QPixmap &crosspoint(bool lit, qreal ratio);
const QPixmap &headerBackground(qreal ratio);
const QPixmap &lamp(bool lit, qreal ratio);
// The colour of the type word under a port icon ("DVI", "HDMI"). The dim one stays grey for the
// no-signal look but keeps a contrast of at least 4.5 to 1 on every button background.
QColor iconWordColour(bool lit);

} // namespace RoutingPictures
