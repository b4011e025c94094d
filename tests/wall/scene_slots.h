// Scene slots for tests of the scene file: a valid slot of any grid, for the tests to change.
#pragma once

#include "wall/scene_file.h"

#include <QString>
#include <algorithm>

// A valid slot of rows x columns screens for 16 x 16, changed by the test afterwards.
inline SceneFile::Slot validSlot(int rows, int columns)
{
    SceneFile::Slot slot;
    slot.header.rows = rows;
    slot.header.columns = columns;
    slot.header.screenCount = rows * columns;
    slot.header.available = std::min(16, rows * columns);
    slot.header.cellWidth = 100;
    slot.header.cellHeight = 90;
    slot.header.valid = 1;
    for (int i = 0; i < rows * columns; ++i) {
        WallScreen screen;
        screen.index = i;
        screen.inUse = i < slot.header.available;
        screen.name = QStringLiteral("Screen %1").arg(i + 1);
        screen.output = i % 16;
        screen.outputType = 7;
        slot.screens.push_back(screen);
    }
    return slot;
}
