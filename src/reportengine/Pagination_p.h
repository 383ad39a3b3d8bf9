#pragma once
// The small pagination rules of the engine, kept apart from the data walk so
// they can be tested with tables: group breaks, stretching inside a band or
// region, and the column cursor that decides where the next block goes.
#include "PageSetup.h"

#include <QPointF>
#include <QVariant>
#include <QVector>
#include <vector>

namespace reportengine {

namespace layout {
// Lengths (mm) this close are the same: the tolerance of every comparison
// of positions and heights in the layout.
inline constexpr double Epsilon = 0.001;
} // namespace layout

// Index of the outermost group whose key changed between two rows; the
// number of groups when none changed.
int groupBreakLevel(const QVector<QVariant> &previous, const QVector<QVariant> &current);

// Vertical stretching of the children of one band or region.
struct StretchItem {
    double top = 0;                 // design top (mm, relative to the parent)
    double height = 0;              // design height
    double naturalHeight = 0;       // height the content needs (>= height when it grows)
    bool anchorBottom = false;      // keeps its distance to the parent's bottom
    bool stretchWithParent = false; // bottom keeps its distance to the parent's bottom
};
struct StretchResult {
    std::vector<double> tops;
    std::vector<double> heights;
    double parentHeight = 0;
};
// Each item that grows pushes down every item whose design top is at or
// below its design bottom (by its growth plus its own push). The parent
// grows by the largest push+growth when parentGrows; anchored and
// stretch-with-parent items then follow the parent's bottom edge.
StretchResult layoutStretch(const std::vector<StretchItem> &items, double designHeight, bool parentGrows);

// Where blocks go in the columns of one page area.
class ColumnCursor {
public:
    ColumnCursor() = default;
    ColumnCursor(std::vector<double> columnX, ColumnFill fill);

    // A fresh page (or area start): column 0 at top, limit bottom.
    void startPage(double top, double bottom);
    // TopToBottom: the next column of the same page, starting at top.
    void nextColumn(double top);

    // Would a block of height h fit where it would go next?
    bool fits(double height, bool fullWidth = false) const;
    // Anything placed in the current column (TopToBottom) or page (LeftToRight).
    bool hasContent() const { return hasContent_; }
    bool isLastColumn() const { return column_ + 1 >= int(columnX_.size()); }
    ColumnFill fill() const { return fill_; }
    int column() const { return column_; }
    int columnCount() const { return int(columnX_.size()); }
    double columnX(int column) const { return columnX_[size_t(column)]; }
    // The left edge of the column blocks go to now (the first one when
    // filled left to right, where a row spans them all).
    double currentColumnX() const { return columnX(fill_ == ColumnFill::TopToBottom ? column_ : 0); }
    double top() const { return top_; }
    double bottom() const { return bottom_; }
    void setBottom(double bottom) { bottom_ = bottom; }
    // Next y in the current column (TopToBottom) or row (LeftToRight).
    double y() const;
    double spaceLeft() const { return bottom_ - y(); }
    // Height a block of this kind would have where it would go next.
    double room(bool fullWidth = false) const;
    // Lowest bottom reached on this page by any column.
    double reachedBottom() const { return reached_; }

    // Places a block of height h and returns its top-left. fullWidth (for
    // LeftToRight): the block takes a whole row of its own.
    QPointF place(double height, bool fullWidth = false);
    // Marks the column as used without placing (column headers do not count
    // as content: call place() then clearContent()).
    void clearContent() { hasContent_ = false; }
    // Takes back the last block placed (TopToBottom), of height h.
    void unplace(double height) { y_ -= height; }

    enum class Move { Stay, NextColumn, NextPage };
    // What must happen before a block of height h is placed: it stays when it
    // fits or when the column is still empty (a block too big for any column
    // is then cut by the caller).
    Move moveFor(double height, bool fullWidth = false) const;

private:
    std::vector<double> columnX_{0.0};
    ColumnFill fill_ = ColumnFill::TopToBottom;
    int column_ = 0;
    double top_ = 0, bottom_ = 0;
    double y_ = 0;      // TopToBottom cursor
    double rowTop_ = 0; // LeftToRight row
    double rowBottom_ = 0;
    double reached_ = 0;
    bool hasContent_ = false;
};

// Where a block taller than the space left is cut. Candidates are the
// block's breaks (the tops of the bands inside it); a break is refused when
// it is glued (a title or group header would end the column, a group footer
// start one) or lies inside a kept-together range that fits in a fresh
// column. A kept range taller than a fresh column may be cut, but only once
// it starts at the top of a column: it starts on a new column or page first.
struct BlockBreak {
    double y = 0;
    bool glued = false;
};
struct KeepSpan {
    double top = 0;
    double bottom = 0;
    // A cut at y would part the range.
    bool cutBy(double y) const;
};

class BreakPlanner {
public:
    // freshRoom: the height of an empty column, where blocks are cut.
    BreakPlanner(std::vector<BlockBreak> breaks, const std::vector<KeepSpan> &keeps, double freshRoom);

    // The lowest allowed cut in (from, from + room], or -1 when there is
    // none. atColumnTop: the part from `from` on starts a fresh column.
    // Without honourGlue, glued breaks count as allowed (for a fresh column
    // where nothing else fits).
    double choose(double from, double room, bool atColumnTop, bool honourGlue = true) const;
    // For a fresh column that no allowed cut fits: the lowest unglued cut in
    // (from, from + room] once the fewest kept ranges give way, the largest
    // first (an outer range is cut before the ranges it holds), or -1.
    double chooseGivingWay(double from, double room) const;
    // Whether a cut at y would leave above it, from `from` on, only bands
    // glued to what follows (titles and group headers): y is a glued break
    // and so is every break before it.
    bool leavesHeadingsOnly(double from, double y) const;
    // Whether the first break below y is glued and lies above limit: a cut
    // at y would part the rest of its band from a band glued to it that
    // could have come along.
    bool gluedBelow(double y, double limit) const;
    // Whether y lies strictly inside a kept range that fits a column.
    bool insideKept(double y) const;
    // Any break in (from, from + room], glued or kept, or -1: for a fresh
    // column where no allowed break fits.
    double chooseAny(double from, double room) const;

private:
    std::vector<BlockBreak> breaks_; // ascending, one per position
    std::vector<int> keptCover_;     // per break: kept ranges that fit a column around it
    std::vector<KeepSpan> tall_;     // kept ranges taller than a column
    std::vector<KeepSpan> fitting_;  // kept ranges a column holds
};

} // namespace reportengine
