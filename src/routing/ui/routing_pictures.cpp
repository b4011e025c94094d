// The pictures of the routing views, painted once in code.
#include "routing/ui/routing_pictures.h"

#include "routing/port_button_layout.h"
#include "widgets/painted_picture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <array>
#include <initializer_list>

namespace RoutingPictures {

namespace {

// Paints the port icons, crosspoints, header background and lamps with QPainter and keeps them as
// pixmaps for each device pixel ratio. The public functions at the end go through pictures(),
// whose cache builds a complete PictureSet with the paint functions above it and hands out
// references into that set. iconGroup() reduces a board type code to a group from 0 to 7. That
// group indexes these labels, the cases in paintConnector() and PictureSet::portIcons, so all of
// them must keep the same order. Pixmaps need a running GUI application, so no picture may be
// requested before it exists.
constexpr std::array<const char *, 8> GroupLabels{"FIBER", "SDI", "HDBT", "CVBS",
                                                  "YPbPr", "VGA", "HDMI", "DVI"};

// A closed outline through the corners, in the painter's pen and brush.
void drawOutline(QPainter &painter, std::initializer_list<QPointF> corners)
{
    QPainterPath path;
    // The first corner is read without a check, so the list must hold at least one. closeSubpath()
    // adds the last edge, so the first corner is not repeated.
    path.moveTo(*corners.begin());
    for (auto corner = corners.begin() + 1; corner != corners.end(); ++corner)
        path.lineTo(*corner);
    path.closeSubpath();
    painter.drawPath(path);
}

// A connector face for one icon group, drawn into the upper part of the button.
void paintConnector(QPainter &painter, int group, bool lit)
{
    // The dim connector keeps its outline dark enough to be told apart from the button.
    const QColor body = lit ? QColor(28, 60, 110) : QColor(96, 100, 110);
    const QColor metal = lit ? QColor(235, 240, 248) : QColor(196, 198, 204);
    const QColor accent = lit ? QColor(255, 196, 0) : QColor(150, 150, 150);
    // The shapes start with this pen and brush, and the cases change them for details. The shapes
    // reach down to about y = 27, which keeps them clear of the word that paintPortIcon() puts at
    // y = 29.
    painter.setPen(QPen(body, 1.2));
    painter.setBrush(metal);
    switch (group) {
    case 0: { // fibre: ferrule with a glowing core
        painter.drawRoundedRect(QRectF(7, 8, 18, 18), 4, 4);
        painter.setBrush(lit ? QColor(255, 80, 40) : QColor(150, 150, 150));
        painter.drawEllipse(QPointF(16, 17), 3.5, 3.5);
        break;
    }
    case 1:
    case 3: { // BNC: ring with a centre pin
        painter.drawEllipse(QPointF(16, 17), 9, 9);
        // SDI and CVBS share this connector and differ in the colour of the inner disc. The discs
        // go from large to small, since each one covers the middle of the last.
        painter.setBrush(group == 1 ? accent : (lit ? QColor(255, 220, 0) : QColor(160, 160, 160)));
        painter.drawEllipse(QPointF(16, 17), 5, 5);
        painter.setBrush(body);
        painter.drawEllipse(QPointF(16, 17), 1.6, 1.6);
        break;
    }
    case 2: { // RJ45
        drawOutline(painter,
                    {{7, 10}, {25, 10}, {25, 24}, {20, 24}, {20, 27}, {12, 27}, {12, 24}, {7, 24}});
        painter.setPen(QPen(accent, 1));
        // Eight contacts 1.85 apart run from x = 9.5 to 22.45, inside the body from 7 to 25.
        for (int i = 0; i < 8; ++i)
            painter.drawLine(QPointF(9.5 + i * 1.85, 11.5), QPointF(9.5 + i * 1.85, 15));
        break;
    }
    case 4: { // YPbPr: three jacks in their colours
        const std::array<QColor, 3> colours{QColor(40, 190, 60), QColor(40, 110, 230),
                                            QColor(230, 50, 40)};
        // The centres lie at x = 8, 16 and 24, symmetric in the 32-pixel width. When unlit, all
        // three jacks turn the same grey.
        for (int i = 0; i < 3; ++i) {
            painter.setBrush(lit ? colours[size_t(i)] : QColor(160, 160, 160));
            painter.drawEllipse(QPointF(8 + i * 8, 17), 3.6, 3.6);
        }
        break;
    }
    case 5: { // VGA: trapezoid with three rows of pins
        drawOutline(painter, {{4, 10}, {28, 10}, {25, 25}, {7, 25}});
        painter.setPen(Qt::NoPen);
        painter.setBrush(body);
        for (int row = 0; row < 3; ++row) {
            // The middle row is shifted by 1.7, about half the pin spacing of 3.5, so that the
            // rows are staggered.
            for (int i = 0; i < 5; ++i)
                painter.drawEllipse(QPointF(9 + i * 3.5 + (row == 1 ? 1.7 : 0), 13.5 + row * 4), 1,
                                    1);
        }
        break;
    }
    case 6: { // HDMI
        drawOutline(painter, {{4, 12}, {28, 12}, {28, 18}, {24, 23}, {8, 23}, {4, 18}});
        painter.setPen(Qt::NoPen);
        painter.setBrush(body);
        painter.drawRect(QRectF(8, 15, 16, 3));
        break;
    }
    default: { // DVI: wide body with a pin grid and the flat blade
        painter.drawRoundedRect(QRectF(3, 11, 26, 13), 2, 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(body);
        for (int row = 0; row < 3; ++row) {
            // The last pin column ends at 6 + 5 * 2.6 + 1.4 = 20.4, which leaves room for the
            // blade at x = 23.
            for (int i = 0; i < 6; ++i)
                painter.drawRect(QRectF(6 + i * 2.6, 13.5 + row * 3, 1.4, 1.4));
        }
        painter.drawRect(QRectF(23, 16, 3.5, 1.6));
        break;
    }
    }
}

QPixmap paintPortIcon(int group, bool lit, qreal ratio)
{
    // The connector and its word are baked into one pixmap, so each group needs a separate picture
    // for lit and unlit. The group must be from 0 to 7, as it indexes GroupLabels unchecked.
    return paintedPicture({PortButtonWidth, PortButtonHeight}, ratio, [&](QPainter &painter) {
        paintConnector(painter, group, lit);
        QFont font;
        // Groups 0 and 4 carry the five-letter words FIBER and YPbPr, which get a smaller font to
        // fit the button width.
        font.setPixelSize(group == 4 || group == 0 ? 7 : 8);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(iconWordColour(lit));
        // The word takes the rows 29 to 39. In a 60-pixel button the port number band starts at
        // row 43, so the two do not overlap.
        painter.drawText(QRect(0, 29, PortButtonWidth, 11), Qt::AlignCenter,
                         QString::fromLatin1(GroupLabels[size_t(group)]));
    });
}

void paintCrosspoint(QPainter &painter, bool on)
{
    QLinearGradient fill(0, 0, 0, CellHeight);
    if (on) {
        fill.setColorAt(0, QColor(120, 230, 90));
        fill.setColorAt(1, QColor(40, 160, 40));
        painter.setPen(QPen(QColor(30, 110, 30), 1));
    } else {
        fill.setColorAt(0, QColor(252, 252, 253));
        fill.setColorAt(1, QColor(226, 229, 236));
        painter.setPen(QPen(QColor(160, 166, 180), 1));
    }
    painter.setBrush(fill);
    // The half-pixel inset puts the 1-pixel outline on pixel centres. It runs from 0.5 to 48.5
    // across the 49-pixel cell, so no edge is cut off or blurred at ratio 1.
    painter.drawRoundedRect(QRectF(0.5, 0.5, CellWidth - 1, CellHeight - 1), 3, 3);
    if (on) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        // Dividing by 2.0 gives the true centre (24.5, 10.5); integer division would move the dot
        // half a pixel up and left.
        painter.drawEllipse(QPointF(CellWidth / 2.0, CellHeight / 2.0), 4, 4);
    }
}

void paintHeaderBackground(QPainter &painter)
{
    QLinearGradient fill(0, 0, 0, CellHeight);
    fill.setColorAt(0, QColor(70, 130, 200));
    fill.setColorAt(1, QColor(20, 80, 150));
    painter.setPen(QPen(QColor(15, 60, 120), 1));
    painter.setBrush(fill);
    // Same size, inset and corner radius as a crosspoint, so header cells and crosspoints match in
    // outline.
    painter.drawRoundedRect(QRectF(0.5, 0.5, CellWidth - 1, CellHeight - 1), 3, 3);
}

void paintLamp(QPainter &painter, bool on)
{
    // The glow is centred at (6, 6) while the lamp's centre is (8, 8), which makes the light seem
    // to come from the upper left. Beyond the radius of 8 the gradient continues with its last
    // colour.
    QRadialGradient glow(QPointF(6, 6), 8);
    glow.setColorAt(0, on ? QColor(210, 255, 190) : QColor(200, 200, 200));
    glow.setColorAt(1, on ? QColor(40, 200, 40) : QColor(90, 90, 96));
    painter.setPen(QPen(QColor(30, 30, 40, 160), 1));
    painter.setBrush(glow);
    painter.drawEllipse(QRectF(1.5, 1.5, LampSize - 3, LampSize - 3));
}

// Every routing picture at one device pixel ratio.
struct PictureSet
{
    std::array<std::array<QPixmap, 2>, 8> portIcons; // [group][lit]
    std::array<QPixmap, 2> crosspoints;              // [lit]
    QPixmap header;
    std::array<QPixmap, 2> lamps; // [lit]
};

const PictureSet &pictures(qreal ratio)
{
    // The cache is created on the first call and lives until the program ends. The builder paints
    // the whole set of 21 pictures for a ratio, even if only one of them was asked for.
    static PerRatioPictures<PictureSet> sets([](qreal r) {
        PictureSet set;
        for (int group = 0; group < 8; ++group) {
            for (int lit = 0; lit < 2; ++lit)
                set.portIcons[size_t(group)][size_t(lit)] = paintPortIcon(group, lit != 0, r);
        }
        for (int on = 0; on < 2; ++on) {
            set.crosspoints[size_t(on)] = paintedPicture(
                {CellWidth, CellHeight}, r, [on](QPainter &p) { paintCrosspoint(p, on != 0); });
            set.lamps[size_t(on)] = paintedPicture({LampSize, LampSize}, r,
                                                   [on](QPainter &p) { paintLamp(p, on != 0); });
        }
        set.header = paintedPicture({CellWidth, CellHeight}, r, paintHeaderBackground);
        return set;
    });
    return sets.forRatio(ratio);
}

} // namespace

int iconGroup(int typeCode)
{
    // Codes and groups part ways after 2: code 4 gives group 3 (CVBS), and codes 7 to 11 all give
    // group 6 (HDMI). Code 3 has no case, so like negative and unknown codes it falls to group 7
    // (DVI). The result therefore stays within 0 to 7.
    switch (typeCode) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return 2;
    case 4:
        return 3;
    case 5:
        return 4;
    case 6:
        return 5;
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
        return 6;
    default:
        return 7;
    }
}

const QPixmap &portIcon(int typeCode, bool lit, qreal ratio)
{
    // No range check is needed, because iconGroup() returns a valid group for every code. A lit
    // port with code 9 gets portIcons[6][1].
    return pictures(ratio).portIcons[size_t(iconGroup(typeCode))][lit ? 1 : 0];
}

QColor iconWordColour(bool lit)
{
    // paintPortIcon() draws with this colour when the set is built, so it is fixed in the cached
    // icons from then on.
    return lit ? QColor(20, 40, 80) : QColor(60, 64, 72);
}

const QPixmap &crosspoint(bool lit, qreal ratio)
{
    return pictures(ratio).crosspoints[lit ? 1 : 0];
}

const QPixmap &headerBackground(qreal ratio)
{
    return pictures(ratio).header;
}

const QPixmap &lamp(bool lit, qreal ratio)
{
    return pictures(ratio).lamps[lit ? 1 : 0];
}

} // namespace RoutingPictures
