// The colour chooser of the OSD palette.
#include "widgets/colour_chooser_dialog.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QScreen>

// Colour values keep red in the lowest byte, so 0x00FF8000 is red 0, green 128, blue 255, and the
// top byte is ignored. The dialog starts from the caller's colour, which changes only when the
// user accepts.
QColor colourFromColorref(std::uint32_t colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

std::uint32_t colorrefFromColour(const QColor &colour)
{
    return std::uint32_t(colour.red()) | std::uint32_t(colour.green()) << 8 |
           std::uint32_t(colour.blue()) << 16;
}

bool chooseColour(std::uint32_t &colour)
{
    // QColorDialog holds its custom colours program-wide, so whitening them on each call would
    // erase the user's own.
    static bool customColoursSet = false;
    if (!customColoursSet) {
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, Qt::white);
        customColoursSet = true;
    }
    QColorDialog dialog(colourFromColorref(colour));
    dialog.adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        dialog.move((area.width() - dialog.width()) / 2, (area.height() - dialog.height()) / 2);
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    colour = colorrefFromColour(dialog.selectedColor());
    return true;
}
