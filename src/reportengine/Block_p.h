#pragma once
// A laid-out band, region or child report before it goes on a page (internal
// to the engine): items relative to the block's top-left corner, plus what
// the placement needs to cut it across columns and pages.
#include "PageModel.h"
#include "Pagination_p.h"

#include <functional>
#include <vector>

namespace reportengine {

class SubReport;

// Keeps a block on the same column as its neighbour.
enum class Glue : quint8 {
    None,
    WithNext,     // titles and group headers never end a column
    WithPrevious, // group footers never start one
};

struct Block {
    double height = 0;
    std::vector<PageItem> items;
    // Where the block may be cut (the tops of the bands inside it) and the
    // ranges that must stay on one column when they fit on one.
    std::vector<BlockBreak> breaks;
    std::vector<KeepSpan> keeps;
    Glue glue = Glue::None;
    SubReport *span = nullptr; // spanning sub-report still to run after the block
    double spanTrailing = 0;   // band height below the spanning sub-report

    // Puts other's content at (x, y) of this block: items, breaks and keeps.
    // The block does not grow (the caller knows its height).
    void embed(Block &&other, double x, double y);
    // Stacks below under this block (same x); the seam is a break, glued
    // unless told otherwise.
    void stack(Block &&below, bool gluedSeam = true);
    // Cuts the block at height limit: what starts below it goes, a text
    // keeps the lines that end above it, boxes and lines end there. With
    // widthOf (the width of a line of a text item), a text that loses lines
    // ends its last one with a mark of the cut.
    void clipTo(double limit, const std::function<double(const PageItem &, const QString &)> &widthOf = {});
    // Of the texts drawn more than once at the same place, with the same
    // font, colours and alignment, keeps the last one only: the block prints
    // the same, and its text reads once.
    void dropRepeatedTexts();
    // The lowest edge of anything printed in the block (0 when it prints
    // nothing). The blank below it needs no room at a column's foot, which
    // takes it; an item that reaches below the block's height needs more.
    double inkBottom() const;
};

} // namespace reportengine
