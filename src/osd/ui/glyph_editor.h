// The editor of one clock-digit glyph: 16 x 16 cells of 8 pixels with their grid, the middle lines
// in red. A press toggles a cell and takes its new value as the brush, moving with the button
// held paints the cells passed, a double click toggles; only the changed cell is repainted.
#pragma once

#include <QWidget>

class OsdModel;

class GlyphEditor final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Cell = 8;
    static constexpr int Size = 16 * Cell + 1;

    GlyphEditor(OsdModel &model, int glyph, QWidget *parent = nullptr);

    int glyph() const { return m_glyph; }
    // "0-Normal" .. "9-Start".
    static QString caption(int glyph);
    QSize sizeHint() const override { return {Size, Size}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool cellAt(QPoint position, int &row, int &column) const;
    void setCell(int row, int column, bool on);

    OsdModel &m_model;
    int m_glyph;
    bool m_painting = false;
    bool m_brush = false;
};
