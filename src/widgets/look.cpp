// Fonts and colours shared by the main window and its pages.
#include "widgets/look.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace UiLook {

namespace {

// Builds the shared fonts and paints page backgrounds. The interface fonts use one family, looked
// up once, while the log font looks for its own monospace face on each call. Sizes are in pixels,
// not points, and callers get their own QFont to change.
QFont makeFont(const QString &family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

QString uiFamily()
{
    // The first installed name in the list wins, and the result is kept for the run. The font
    // database needs the QGuiApplication to exist before the first call.
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const QString &wanted :
             {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
              QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
              QStringLiteral("WenQuanYi Micro Hei")}) {
            if (installed.contains(wanted))
                return wanted;
        }
        return QGuiApplication::font().family();
    }();
    return family;
}

QFont uiFont()
{
    return makeFont(uiFamily(), 12);
}

QFont captionFont()
{
    QFont font = makeFont(uiFamily(), 19);
    font.setItalic(true);
    return font;
}

QFont smallFont()
{
    return makeFont(uiFamily(), 13);
}

QFont logFont()
{
    const QStringList installed = QFontDatabase::families();
    QFont font = makeFont(installed.contains("Consolas") ? QStringLiteral("Consolas")
                                                         : QStringLiteral("DejaVu Sans Mono"),
                          14);
    // If the chosen face is missing, the hint steers Qt's substitute towards a fixed-width one.
    font.setStyleHint(QFont::Monospace);
    return font;
}

void usePageBackground(QWidget *widget)
{
    // Without this a child widget does not paint its own Window colour.
    widget->setAutoFillBackground(true);
    QPalette background = widget->palette();
    background.setColor(QPalette::Window, PageBackground);
    widget->setPalette(background);
}

} // namespace UiLook
