// Relative layout solver: repeated passes place every control whose anchor and size source are
// already placed, until all are placed or the pass limit shows that some never will be.
#include "base/layout_solver.h"

#include "base/user_notifier.h"

namespace {

// One value carries both modes: the default 0x42 gives SameRow (0x02) here and RightOf (0x40) in
// horizontalMode().
int verticalMode(int placement)
{
    return placement & 0x0F;
}

int horizontalMode(int placement)
{
    return placement & 0xF0;
}

bool inRange(const ControlGroup &group, int index)
{
    return index >= 0 && index < group.count();
}

// Places one control when it can be placed in this pass; false means "try again next pass".
bool placeControl(std::span<ControlGroup> groups, ControlGroup &group, int index)
{
    // The position is built up with +=, so a control may go through that part only once. Every
    // return of false therefore comes before it, and rule.placed keeps solvePass() from calling
    // again.
    ControlEntry &entry = group.controls[std::size_t(index)];
    LayoutRule &rule = entry.rule;
    const int placement = rule.placement == 0 ? Placement::Default : rule.placement;

    // The anchor is copied: a control that is its own anchor must measure from its state before
    // this placement.
    ControlRect anchor;
    if (placement == Placement::Fixed) {
        anchor = entry.rect;
    } else if (rule.anchorId != 0) {
        const ControlRect *found = findPlaced(groups, rule.anchorId);
        if (!found)
            return false;
        anchor = *found;
    } else if (index == 0) {
        anchor = entry.rect;
    } else {
        // Without an anchor id a control waits for its neighbour, so one that is stuck also holds
        // up those chained after it.
        const ControlEntry &previous = group.controls[std::size_t(index - 1)];
        if (!previous.rule.placed)
            return false;
        anchor = previous.rect;
    }

    const ControlEntry &styleSource =
        group.controls[std::size_t(inRange(group, rule.styleSource) ? rule.styleSource : 0)];
    // Only zeros are filled, so going through this again after the size check below fails does no
    // harm.
    if (entry.style == 0)
        entry.style = styleSource.style;
    if (entry.extendedStyle == 0)
        entry.extendedStyle = styleSource.extendedStyle;

    ControlRect &rect = entry.rect;
    if (rect.width == 0 || rect.height == 0) {
        // A placed source has already had its own zero sizes filled. Control 0 falls back to
        // itself here and would wait forever, so it needs a width and height, or another control
        // as its size source.
        const int sourceIndex = inRange(group, rule.sizeSource) ? rule.sizeSource : 0;
        const ControlEntry &sizeSource = group.controls[std::size_t(sourceIndex)];
        if (!sizeSource.rule.placed)
            return false;
        if (rect.width == 0)
            rect.width = sizeSource.rect.width;
        if (rect.height == 0)
            rect.height = sizeSource.rect.height;
    }

    // Counted from 1, so 3 reads controls[2]; an index past the end leaves the margins at zero.
    if (rule.marginSource != 0 && inRange(group, rule.marginSource - 1)) {
        const ControlRect &marginSource = group.controls[std::size_t(rule.marginSource - 1)].rect;
        if (rect.horizontalMargin == 0)
            rect.horizontalMargin = marginSource.horizontalMargin;
        if (rect.verticalMargin == 0)
            rect.verticalMargin = marginSource.verticalMargin;
    }

    const int refX = rule.anchorOrigin ? anchor.x : anchor.columnLeft;
    const int refY = rule.anchorOrigin ? anchor.y : anchor.rowTop;

    // The x and y the page wrote act as offsets. With y 0, refY 100, gap 5, margin 2 and both
    // heights 20, Above gives 73 and Below gives 127.
    switch (verticalMode(placement)) {
    case Placement::Above:
        rect.y += refY - group.verticalGap - rect.verticalMargin - rect.height;
        break;
    case Placement::SameRow:
        rect.y += refY + rect.verticalMargin;
        break;
    case Placement::Below:
        rect.y += refY + group.verticalGap + anchor.height + rect.verticalMargin;
        break;
    case Placement::FixedY:
        rect.y += rect.verticalMargin;
        break;
    default:
        break;
    }
    switch (horizontalMode(placement)) {
    case Placement::LeftOf:
        rect.x += refX - group.horizontalGap - rect.horizontalMargin - rect.width;
        break;
    case Placement::SameColumn:
        rect.x += refX + rect.horizontalMargin;
        break;
    case Placement::RightOf:
        rect.x += refX + group.horizontalGap + anchor.width + rect.horizontalMargin;
        break;
    case Placement::FixedX:
        rect.x += rect.horizontalMargin;
        break;
    default:
        break;
    }

    // A row keeps its anchor's top, so margins do not add up along it: with rowTop 10, a control
    // with margin 3 sits at 13, and the next one with margin 0 is back at 10.
    rect.rowTop = verticalMode(placement) == Placement::SameRow ? anchor.rowTop : rect.y;
    rect.columnLeft =
        horizontalMode(placement) == Placement::SameColumn ? anchor.columnLeft : rect.x;
    rule.placed = true;
    return true;
}

void solvePass(std::span<ControlGroup> groups)
{
    for (ControlGroup &group : groups) {
        if (group.done)
            continue;
        // A control placed here can serve as anchor for later ones in the same pass, so a table in
        // dependency order needs one pass.
        for (int index = group.firstUnplaced; index < group.count(); ++index) {
            if (group.controls[std::size_t(index)].rule.placed) {
                // Steps over controls placed earlier, ahead of one that had to wait; everything
                // before firstUnplaced is placed.
                if (index == group.firstUnplaced)
                    ++group.firstUnplaced;
                continue;
            }
            if (placeControl(groups, group, index) && index == group.firstUnplaced)
                ++group.firstUnplaced;
        }
        // An empty group is done after its first pass.
        if (group.firstUnplaced >= group.count())
            group.done = true;
    }
}

bool allDone(std::span<const ControlGroup> groups)
{
    for (const ControlGroup &group : groups) {
        if (!group.done)
            return false;
    }
    return true;
}

} // namespace

const ControlRect *findPlaced(std::span<const ControlGroup> groups, std::int32_t id)
{
    for (const ControlGroup &group : groups) {
        for (const ControlEntry &entry : group.controls) {
            // The first match ends the search even when it is not placed, so a later control with
            // the same id is never used.
            if (entry.rule.id == id)
                return entry.rule.placed ? &entry.rect : nullptr;
        }
    }
    return nullptr;
}

LayoutSolveResult solveLayout(std::span<ControlGroup> groups)
{
    LayoutSolveResult result;
    const int passLimit = LayoutPassesPerGroup * int(groups.size());
    // Tested before the limit, so success on the last allowed pass still counts. An empty table,
    // or one already solved, returns solved with 0 passes.
    while (!allDone(groups)) {
        if (result.passes >= passLimit) {
            userNotifier().notify(Severity::Error, QStringLiteral("ERROR"),
                                  QStringLiteral("Calculate window postion error"));
            return result;
        }
        solvePass(groups);
        ++result.passes;
    }
    result.solved = true;
    return result;
}
