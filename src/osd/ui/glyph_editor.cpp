// Painting and mouse handling of a glyph editor.
#include "osd/ui/glyph_editor.h"

#include "osd/osd_model.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// Draws one glyph of the OsdModel as a grid and turns mouse actions into pixel changes. The pixels
// live in the model; the editor itself holds the glyph number and the state of a drag. A press
// picks the brush and starts painting, moves reuse that brush through setCell, and the release
// ends it.
const QColor SetCell(56, 71, 94);

} // namespace

GlyphEditor::GlyphEditor(OsdModel &model, int glyph, QWidget *parent)
    : QWidget(parent), m_model(model), m_glyph(glyph)
{
    setFixedSize(Size, Size);
    // paintEvent fills the full 129 x 129 pixels, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(caption(glyph));
    setAccessibleName(caption(glyph));
    setObjectName(QStringLiteral("glyph%1").arg(glyph));
}

QString GlyphEditor::caption(int glyph)
{
    return QStringLiteral("%1%2")
        .arg(GlyphSet::digit(glyph))
        .arg(GlyphSet::isStartSet(glyph) ? QStringLiteral("-Start") : QStringLiteral("-Normal"));
}

void GlyphEditor::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setClipRegion(event->region());
    const GlyphSet &glyphs = m_model.glyphs();
    for (int row = 0; row < GlyphSet::Side; ++row) {
        for (int column = 0; column < GlyphSet::Side; ++column) {
            painter.fillRect(column * Cell, row * Cell, Cell, Cell,
                             glyphs.pixel(m_glyph, row, column) ? SetCell : Qt::white);
        }
    }
    const int middle = GlyphSet::Side / 2;
    for (int line = 0; line <= GlyphSet::Side; ++line) {
        if (line == middle)
            continue;
        painter.fillRect(line * Cell, 0, 1, Size, Qt::black);
        painter.fillRect(0, line * Cell, Size, 1, Qt::black);
    }
    // Drawn last, so the middle lines run unbroken across the black ones.
    painter.fillRect(middle * Cell, 0, 1, Size, Qt::red);
    painter.fillRect(0, middle * Cell, Size, 1, Qt::red);
}

bool GlyphEditor::cellAt(QPoint position, int &row, int &column) const
{
    column = position.x() / Cell;
    row = position.y() / Cell;
    // Division rounds toward zero, so x = -3 would pass as column 0 without the sign tests; x =
    // 128, the closing grid line, gives column 16 and is refused.
    return position.x() >= 0 && position.y() >= 0 && column < GlyphSet::Side &&
           row < GlyphSet::Side;
}

void GlyphEditor::setCell(int row, int column, bool on)
{
    if (m_model.glyphs().pixel(m_glyph, row, column) == on)
        return;
    m_model.setGlyphPixel(m_glyph, row, column, on);
    // The extra pixel takes in the grid line to the right and below.
    update(column * Cell, row * Cell, Cell + 1, Cell + 1);
}

void GlyphEditor::mousePressEvent(QMouseEvent *event)
{
    int row = 0;
    int column = 0;
    if (event->button() != Qt::LeftButton || !cellAt(event->position().toPoint(), row, column))
        return;
    m_brush = !m_model.glyphs().pixel(m_glyph, row, column);
    m_painting = true;
    setCell(row, column, m_brush);
}

void GlyphEditor::mouseMoveEvent(QMouseEvent *event)
{
    int row = 0;
    int column = 0;
    if (m_painting && (event->buttons() & Qt::LeftButton) &&
        cellAt(event->position().toPoint(), row, column))
        setCell(row, column, m_brush);
}

void GlyphEditor::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_painting = false;
}

// Qt sends this in place of the second press, so the cell changed by the first press changes back.
// m_painting stays false, so a drag from here paints nothing.
void GlyphEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    int row = 0;
    int column = 0;
    if (event->button() == Qt::LeftButton && cellAt(event->position().toPoint(), row, column))
        setCell(row, column, !m_model.glyphs().pixel(m_glyph, row, column));
}
