// Where the port button view puts its buttons: columns by matrix size, inputs above outputs,
// the separating line and the columns of the IN and OUT words.
#pragma once

#include "routing/port_record.h"

#include <QRect>
#include <QSize>
#include <vector>

inline constexpr int PortButtonWidth = 32;
inline constexpr int PortButtonHeight = 60;

struct PortButtonLayout
{
    int columns = 0;
    int buttonsLeft = 0;    // x of the first column
    int outputTop = 0;      // y of the first output row
    int separatorY = 0;     // the line 10 pixels above the first output row
    int separatorRight = 0; // 10 pixels past the widest row
    QRect inWordColumn;
    QRect outWordColumn;
    QSize contentSize;
};

// Columns per row for M outputs and N inputs.
int portButtonColumns(int outputs, int inputs);

// Sets x, y, width and height of every port; averageCharWidth is that of the view's font. With
// a maxWidth above 0, fewer columns than the table's are used where its rows would be wider than
// that, so the view never needs scrolling sideways (at least one column stays).
PortButtonLayout layoutPortButtons(std::vector<PortRecord> &ports, int outputs, int inputs,
                                   int averageCharWidth, int maxWidth = 0);
