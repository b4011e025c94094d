// A page's controls as data: groups of controls of one class with their ids, styles, text keys
// and layout rules, solved as a whole and handed to the creator (control_table_widget.h).
#pragma once

#include "base/layout_solver.h"

#include <QString>
#include <cstdint>
#include <vector>

// The class names the creator knows.
namespace ControlClass {
inline const QString Static = QStringLiteral("Static");              // label
inline const QString Button = QStringLiteral("Button");              // push button, check box, ...
inline const QString ComboBox = QStringLiteral("ComboBox");          // drop-down list
inline const QString Edit = QStringLiteral("Edit");                  // single or multi-line edit
inline const QString TrackBar = QStringLiteral("msctls_trackbar32"); // slider
inline const QString Progress = QStringLiteral("msctls_progress32"); // progress bar
inline const QString ListBox = QStringLiteral("ListBox");            // list of items
} // namespace ControlClass

// Style bits. A style of 0 means "inherited", so every explicit style carries Visible or Hidden.
namespace ControlStyle {
inline constexpr std::uint32_t Visible = 0x1000'0000;
// Created hidden (for example engineer-only controls); a non-zero stand-in for "not visible".
inline constexpr std::uint32_t Hidden = 0x4000'0000;
inline constexpr std::uint32_t Disabled = 0x0800'0000;
inline constexpr std::uint32_t Border = 0x0080'0000;
// Starts a new group of mutually exclusive radio buttons.
inline constexpr std::uint32_t Group = 0x0002'0000;

// Button kinds (the low four bits of a Button's style).
inline constexpr std::uint32_t ButtonKindMask = 0x0F;
inline constexpr std::uint32_t PushButton = 0x00;
inline constexpr std::uint32_t DefaultPushButton = 0x01;
inline constexpr std::uint32_t CheckBox = 0x03;
inline constexpr std::uint32_t GroupBox = 0x07;
inline constexpr std::uint32_t RadioButton = 0x09;

// Text alignment of labels and edits.
inline constexpr std::uint32_t AlignMask = 0x03;
inline constexpr std::uint32_t AlignLeft = 0x00;
inline constexpr std::uint32_t AlignCenter = 0x01;
inline constexpr std::uint32_t AlignRight = 0x02;

// Edits.
inline constexpr std::uint32_t MultiLine = 0x0004;
inline constexpr std::uint32_t Password = 0x0020;
inline constexpr std::uint32_t ReadOnly = 0x0800;
inline constexpr std::uint32_t Number = 0x2000;

// Combo boxes: a list to choose from, or one whose text can also be typed.
inline constexpr std::uint32_t DropDown = 0x0002;
inline constexpr std::uint32_t DropDownList = 0x0003;

// Track bars and progress bars.
inline constexpr std::uint32_t Vertical = 0x0004;
} // namespace ControlStyle

namespace ControlExtendedStyle {
inline constexpr std::int32_t None = 0x0000'0100;       // non-zero so that it is not inherited
inline constexpr std::int32_t ClientEdge = 0x0000'0200; // sunken frame
inline constexpr std::int32_t Inherit = -1;
} // namespace ControlExtendedStyle

struct ControlTable
{
    std::vector<ControlGroup> groups;

    // Clears the solver state and zeroes every rectangle, as a page does before it writes its
    // sizes, margins and fixed positions for a new solve.
    void resetLayout();

    // The first control with the id, searched group by group; null when none has it.
    ControlEntry *control(std::int32_t id);
    const ControlEntry *control(std::int32_t id) const;

    // Writes a control's size and margins (and, for fixed controls, its position) before a solve;
    // false when no control has the id.
    bool setSize(std::int32_t id, std::int32_t width, std::int32_t height,
                 std::int32_t horizontalMargin = 0, std::int32_t verticalMargin = 0);
    bool setPosition(std::int32_t id, std::int32_t x, std::int32_t y);

    LayoutSolveResult solve() { return solveLayout(groups); }
    const ControlRect *findPlaced(std::int32_t id) const { return ::findPlaced(groups, id); }

    // Right and bottom edge of all placed controls: the size a page needs for them.
    std::int32_t right() const;
    std::int32_t bottom() const;
};

// One control for a group's list: its id, anchor, placement, text key (null: none) and style.
ControlEntry controlEntry(std::int32_t id, std::int32_t anchorId, std::int32_t placement,
                          const char *textKey = nullptr, std::uint32_t style = 0);
