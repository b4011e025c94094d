// Where the port button view puts its buttons.
#include "routing/port_button_layout.h"

#include <QtGlobal>
#include <array>
#include <utility>

// The larger side picks the first table entry whose limit it does not exceed: 20 ports get 18
// columns, 100 get 26, and more than 170 keep the starting 36.
int portButtonColumns(int outputs, int inputs)
{
    static constexpr std::array<std::pair<int, int>, 6> limits{
        {{16, 16}, {72, 18}, {80, 20}, {144, 26}, {160, 32}, {170, 34}}};
    const int largest = qMax(outputs, inputs);
    int columns = 36;
    for (const auto &[limit, count] : limits) {
        if (largest <= limit) {
            columns = count;
            break;
        }
    }
    // When both kinds fit in one row with room to spare, the grid shrinks to the longer one: 8
    // outputs and 4 inputs go from 16 columns to 8.
    if (outputs < columns && inputs < columns)
        columns = largest;
    // A matrix of 0 x 0 would otherwise end with 0 columns, and the layout divides by this count.
    return qMax(columns, 1);
}

PortButtonLayout layoutPortButtons(std::vector<PortRecord> &ports, int outputs, int inputs,
                                   int averageCharWidth, int maxWidth)
{
    PortButtonLayout layout;
    layout.columns = portButtonColumns(outputs, inputs);
    const int left = averageCharWidth + 17;
    // A row of c columns ends 10 pixels past its last button: left + 34 c - 2 + 10.
    constexpr int Pitch = PortButtonWidth + 2;
    // With an averageCharWidth of 7, left is 24, so a maxWidth of 400 allows (400 - 24 - 8) / 34 =
    // 10 columns, a content width of 372.
    if (maxWidth > 0)
        layout.columns = qBound(1, (maxWidth - left - 8) / Pitch, layout.columns);
    // A port the filter hides has no place; the others close up in their order.
    const auto place = [&](PortRecord &port, int top, int &shown) {
        if (port.filteredOut) {
            port.x = port.y = port.width = port.height = 0;
            return false;
        }
        port.width = PortButtonWidth;
        port.height = PortButtonHeight;
        port.x = left + (PortButtonWidth + 2) * (shown % layout.columns);
        port.y = top + (PortButtonHeight + 3) * (shown / layout.columns);
        ++shown;
        return true;
    };
    int inputBottom = 0;
    int right = 0;
    int shownInputs = 0;
    for (PortRecord &port : ports) {
        if (!port.isInput || !place(port, 10, shownInputs))
            continue;
        inputBottom = qMax(inputBottom, port.y + port.height);
        right = qMax(right, port.x + port.width);
    }
    // One row of inputs ends at y 70, which puts the outputs at 90. With no input shown
    // inputBottom stays 0 and they start at 20.
    const int outputTop = 10 + inputBottom + 10;
    int outputBottom = outputTop;
    int shownOutputs = 0;
    for (PortRecord &port : ports) {
        if (port.isInput || !place(port, outputTop, shownOutputs))
            continue;
        outputBottom = qMax(outputBottom, port.y + port.height);
        right = qMax(right, port.x + port.width);
    }
    layout.buttonsLeft = left;
    layout.outputTop = outputTop;
    layout.separatorY = outputTop - 10;
    layout.separatorRight = right + 10;
    const int wordWidth = qMax(1, averageCharWidth + 2 - 5);
    // Without a shown input the height would come out as -10, hence the lower bound.
    layout.inWordColumn = QRect(5, 10, wordWidth, qMax(0, inputBottom - 10));
    layout.outWordColumn = QRect(5, outputTop, wordWidth, outputBottom - outputTop);
    layout.contentSize = QSize(layout.separatorRight, outputBottom + 10);
    return layout;
}
