// The records a page uses to describe its child controls, and the solver that turns their
// relative layout rules into pixel rectangles. Pure data and arithmetic: no widgets here.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

// Placement: the low four bits give the vertical mode, the next four the horizontal mode.
namespace Placement {
inline constexpr int Above = 0x01;
inline constexpr int SameRow = 0x02;
inline constexpr int Below = 0x04;
inline constexpr int FixedY = 0x08;
inline constexpr int LeftOf = 0x10;
inline constexpr int SameColumn = 0x20;
inline constexpr int RightOf = 0x40;
inline constexpr int FixedX = 0x80;
// The control is its own anchor and keeps the position the page wrote, plus its margins.
inline constexpr int Fixed = FixedX | FixedY;
// What a placement of 0 stands for: right of the anchor, in the anchor's row.
inline constexpr int Default = RightOf | SameRow;
} // namespace Placement

struct LayoutRule
{
    std::int32_t id = 0;
    // The control this one is placed against, in any group of the same table; 0: the previous
    // control of the group (control 0 is its own anchor).
    std::int32_t anchorId = 0;
    std::int32_t placement = 0;
    // Index in the group of the control whose style a control with style 0 takes (out of range: 0).
    std::int32_t styleSource = 0;
    // 1-based index of the control whose margins a control with zero margins takes; 0: none.
    std::int32_t marginSource = 0;
    // Index of the control whose width or height a control with 0 takes (out of range: 0).
    std::int32_t sizeSource = 0;
    // Measure from the anchor's own top-left corner instead of its row top and column left.
    bool anchorOrigin = false;
    bool placed = false; // solver state
};

struct ControlRect
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t columnLeft = 0;
    std::int32_t rowTop = 0;
    std::int32_t horizontalMargin = 0;
    std::int32_t verticalMargin = 0;
};

// One control of a group: its rule, styles, rectangle and text. Keeping them in one record (rather
// than parallel arrays) means a group can never hold more rules than rectangles.
struct ControlEntry
{
    LayoutRule rule;
    // Class-specific style bits (see ControlStyle in control_table.h); 0: inherited.
    std::uint32_t style = 0;
    // 0: taken from the style source by the solver; 0 or -1 at creation: control 0's.
    std::int32_t extendedStyle = 0;
    ControlRect rect;
    // Text key looked up with uiText() at creation and at every language switch; a null key means
    // the control has no table text (the page sets it).
    QByteArray textKey;
};

struct ControlGroup
{
    // Window class of every control of the group ("Static", "Button", "ComboBox", ...).
    QString className;
    std::int32_t horizontalGap = 0;
    std::int32_t verticalGap = 0;
    std::vector<ControlEntry> controls;
    bool done = false;              // solver state: all controls placed
    std::int32_t firstUnplaced = 0; // solver state

    int count() const { return int(controls.size()); }
};

// How many passes over the table the solver makes per group before it gives up.
inline constexpr int LayoutPassesPerGroup = 5000;

struct LayoutSolveResult
{
    bool solved = false; // every control was placed
    int passes = 0;      // passes made over the table
};

// Computes every rectangle. Rules that can never be satisfied (an anchor id no control has, a
// cycle of anchors, a size source that is never placed) stop the solver after
// LayoutPassesPerGroup passes per group: the user is told "Calculate window postion error", the
// placed controls keep their rectangles, the others the rectangle the page wrote, and the result
// is not solved.
LayoutSolveResult solveLayout(std::span<ControlGroup> groups);

// The rectangle of the first control with that id, searched group by group, when it is placed;
// null when that control is not placed yet or no control has the id.
const ControlRect *findPlaced(std::span<const ControlGroup> groups, std::int32_t id);
