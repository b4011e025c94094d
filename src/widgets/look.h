// The look shared by the main window and its pages: fonts created once for the run and the
// colours of the page background and the routing highlights.
#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace UiLook {

inline const QColor PageBackground{218, 222, 232};
inline const QColor CaptionBand{0, 122, 204};
inline const QColor ChosenTarget{224, 224, 0};
inline const QColor SourceOrPartner{128, 255, 0};
inline const QColor HoverOrPartner{44, 189, 250};
inline const QColor SeparatorLine{100, 100, 100};

// "微软雅黑" where installed, else a CJK-capable sans serif, else the system font.
QString uiFamily();
QFont uiFont();      // 12 pixels
QFont captionFont(); // 19 pixels, italic
QFont smallFont();   // 13 pixels
QFont logFont();     // "Consolas" or a monospace face, 14 pixels

// Fills the widget's background with the page colour.
void usePageBackground(QWidget *widget);

} // namespace UiLook
