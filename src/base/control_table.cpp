// Lookup and reset helpers of a page's control table.
#include "base/control_table.h"

#include <algorithm>
#include <utility>

// Prepares a page's control groups for the layout solver and measures the outcome. A page resets
// the table, writes sizes and fixed positions by id, solves, then asks for the right and bottom
// edges. A reset after those writes would zero them, while ids, anchors and styles survive it.
void ControlTable::resetLayout()
{
    for (ControlGroup &group : groups) {
        group.done = false;
        group.firstUnplaced = 0;
        for (ControlEntry &entry : group.controls) {
            entry.rule.placed = false;
            entry.rect = ControlRect{};
        }
    }
}

ControlEntry *ControlTable::control(std::int32_t id)
{
    return const_cast<ControlEntry *>(std::as_const(*this).control(id));
}

const ControlEntry *ControlTable::control(std::int32_t id) const
{
    for (const ControlGroup &group : groups) {
        for (const ControlEntry &entry : group.controls) {
            // When two controls share an id, the later one is never found, so setSize and
            // setPosition change just the first.
            if (entry.rule.id == id)
                return &entry;
        }
    }
    return nullptr;
}

bool ControlTable::setSize(std::int32_t id, std::int32_t width, std::int32_t height,
                           std::int32_t horizontalMargin, std::int32_t verticalMargin)
{
    ControlEntry *entry = control(id);
    if (!entry)
        return false;
    entry->rect.width = width;
    entry->rect.height = height;
    entry->rect.horizontalMargin = horizontalMargin;
    entry->rect.verticalMargin = verticalMargin;
    return true;
}

bool ControlTable::setPosition(std::int32_t id, std::int32_t x, std::int32_t y)
{
    ControlEntry *entry = control(id);
    if (!entry)
        return false;
    entry->rect.x = x;
    entry->rect.y = y;
    return true;
}

std::int32_t ControlTable::right() const
{
    // The edge is x plus width without the margin: x 10 and width 80 give 90. With no control
    // placed the result is 0.
    std::int32_t edge = 0;
    for (const ControlGroup &group : groups) {
        for (const ControlEntry &entry : group.controls) {
            if (entry.rule.placed)
                edge = std::max(edge, entry.rect.x + entry.rect.width);
        }
    }
    return edge;
}

std::int32_t ControlTable::bottom() const
{
    // Starting from 0 keeps the height from going negative when every placed control ends above
    // the page's top.
    std::int32_t edge = 0;
    for (const ControlGroup &group : groups) {
        for (const ControlEntry &entry : group.controls) {
            if (entry.rule.placed)
                edge = std::max(edge, entry.rect.y + entry.rect.height);
        }
    }
    return edge;
}

ControlEntry controlEntry(std::int32_t id, std::int32_t anchorId, std::int32_t placement,
                          const char *textKey, std::uint32_t style)
{
    ControlEntry entry;
    entry.rule.id = id;
    entry.rule.anchorId = anchorId;
    entry.rule.placement = placement;
    entry.style = style;
    entry.textKey = textKey;
    return entry;
}
