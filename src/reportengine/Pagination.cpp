/*
 * Holds the layout arithmetic for bands. It covers the group level at which record keys change,
 * moving and stretching band items when some grow, a cursor for where the next band goes on
 * single- or multi-column pages, and a planner that picks where a block is split. BreakPlanner is
 * built once from a block's candidate breaks and keep-together spans. It is then queried with a
 * start offset and the available room.
 */
#include "Pagination_p.h"

#include <algorithm>
#include <numeric>

namespace reportengine {

using layout::Epsilon;

namespace {
// Null matches only null; keys of the same type compare as values, and keys of different types
// compare by their text, so int 5 and string "5" match.
bool sameKey(const QVariant &a, const QVariant &b)
{
    if (a.isNull() != b.isNull())
        return false;
    if (a.isNull())
        return true;
    if (a.typeId() == b.typeId())
        return a == b;
    return a.toString() == b.toString();
}
} // namespace

// Returns the first level whose key differs, or, when all shared levels match, the current key
// count, which means no break; for example, previous (A,1) and current (A,2) give 1.
int groupBreakLevel(const QVector<QVariant> &previous, const QVector<QVariant> &current)
{
    const int n = int(qMin(previous.size(), current.size()));
    for (int i = 0; i < n; ++i)
        if (!sameKey(previous[i], current[i]))
            return i;
    return int(current.size());
}

// Items are visited top-down. Each is pushed down by the growth plus push of every item that ends
// at or above its top, and the parent grows by the largest resulting growth of free items. For
// example, an item at top 10 with height 5 growing to 8 pushes an item at top 20 down by 3.
StretchResult layoutStretch(const std::vector<StretchItem> &items, double designHeight, bool parentGrows)
{
    const size_t n = items.size();
    StretchResult result;
    result.tops.resize(n);
    result.heights.resize(n);
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return items[a].top < items[b].top; });
    std::vector<double> push(n, 0.0);
    double growth = 0.0; // how much the parent's content grew at its lowest point
    for (size_t k = 0; k < n; ++k) {
        const size_t i = order[k];
        const StretchItem &item = items[i];
        double shift = 0.0;
        for (size_t m = 0; m < k; ++m) {
            const size_t j = order[m];
            const double grown = items[j].naturalHeight - items[j].height;
            // Only items whose bottom is at or above this item's top can push it; overlapping
            // items do not.
            if (grown > Epsilon && items[j].top + items[j].height <= item.top + Epsilon)
                shift = std::max(shift, push[j] + grown);
        }
        // An item pushed by a stretcher above also carries its own pushes on.
        for (size_t m = 0; m < k; ++m) {
            const size_t j = order[m];
            if (push[j] > Epsilon && items[j].top + items[j].height <= item.top + Epsilon)
                shift = std::max(shift, push[j]);
        }
        push[i] = shift;
        result.tops[i] = item.top + shift;
        result.heights[i] = std::max(item.height, item.naturalHeight);
        // Bottom-anchored and parent-stretching items follow the parent's height rather than
        // setting it.
        if (!item.anchorBottom && !item.stretchWithParent)
            growth = std::max(growth, shift + result.heights[i] - item.height);
    }
    result.parentHeight = parentGrows ? designHeight + std::max(0.0, growth) : designHeight;
    for (size_t i = 0; i < n; ++i) {
        const StretchItem &item = items[i];
        // below is the design gap to the parent's bottom, which is kept fixed: anchored items keep
        // it by moving, and stretching items keep it by growing.
        const double below = designHeight - (item.top + item.height);
        if (item.anchorBottom) {
            result.tops[i] = result.parentHeight - below - result.heights[i];
        } else if (item.stretchWithParent) {
            result.heights[i] = std::max(result.heights[i], result.parentHeight - below - result.tops[i]);
        }
    }
    return result;
}

// An empty column list becomes a single column at x 0, so column_ always indexes a valid entry.
ColumnCursor::ColumnCursor(std::vector<double> columnX, ColumnFill fill)
    : columnX_(columnX.empty() ? std::vector<double>{0.0} : std::move(columnX)), fill_(fill)
{}

void ColumnCursor::startPage(double top, double bottom)
{
    column_ = 0;
    top_ = top;
    bottom_ = bottom;
    y_ = rowTop_ = rowBottom_ = reached_ = top;
    hasContent_ = false;
}

// With left-to-right fill, or on the last column, nothing changes here.
void ColumnCursor::nextColumn(double top)
{
    if (fill_ == ColumnFill::TopToBottom && !isLastColumn()) {
        ++column_;
        y_ = top;
        hasContent_ = false;
    }
}

double ColumnCursor::y() const
{
    return fill_ == ColumnFill::TopToBottom ? y_ : rowTop_;
}

double ColumnCursor::room(bool fullWidth) const
{
    if (fill_ == ColumnFill::TopToBottom)
        return bottom_ - y_;
    // A full-width band in a partly filled row has to start below that row, at its bottom.
    const double rowStart = (fullWidth && column_ != 0) ? rowBottom_ : rowTop_;
    return bottom_ - rowStart;
}

bool ColumnCursor::fits(double height, bool fullWidth) const
{
    return height <= room(fullWidth) + Epsilon;
}

QPointF ColumnCursor::place(double height, bool fullWidth)
{
    hasContent_ = true;
    if (fill_ == ColumnFill::TopToBottom) {
        const QPointF at(columnX_[size_t(column_)], y_);
        y_ += height;
        reached_ = std::max(reached_, y_);
        return at;
    }
    if (fullWidth && column_ != 0) {
        rowTop_ = rowBottom_;
        column_ = 0;
    }
    const QPointF at(columnX_[size_t(column_)], rowTop_);
    rowBottom_ = std::max(rowBottom_, rowTop_ + height);
    reached_ = std::max(reached_, rowBottom_);
    // After a full-width band or the last column, the row is done and the next row starts at its
    // bottom; for example, with 3 columns, bands of height 10, 20 and 15 from top 0 end the row at
    // 20.
    if (fullWidth || ++column_ >= int(columnX_.size())) {
        column_ = 0;
        rowTop_ = rowBottom_;
    }
    return at;
}

ColumnCursor::Move ColumnCursor::moveFor(double height, bool fullWidth) const
{
    // An empty column or page takes the band even when it does not fit, so a band taller than the
    // room is still placed.
    if (fits(height, fullWidth) || !hasContent_)
        return Move::Stay;
    if (fill_ == ColumnFill::TopToBottom && !isLastColumn())
        return Move::NextColumn;
    return Move::NextPage;
}

bool KeepSpan::cutBy(double y) const
{
    // The test is strictly inside: a break at either edge, within Epsilon, does not cut the span.
    return top + Epsilon < y && y < bottom - Epsilon;
}

BreakPlanner::BreakPlanner(std::vector<BlockBreak> breaks, const std::vector<KeepSpan> &keeps, double freshRoom)
{
    std::stable_sort(breaks.begin(), breaks.end(), [](const BlockBreak &a, const BlockBreak &b) { return a.y < b.y; });
    for (const BlockBreak &b : breaks) {
        // A break at or above the block's top splits nothing; breaks at the same y merge into one,
        // which is glued if either was.
        if (b.y <= Epsilon)
            continue;
        if (!breaks_.empty() && b.y - breaks_.back().y <= Epsilon)
            breaks_.back().glued = breaks_.back().glued || b.glued;
        else
            breaks_.push_back(b);
    }
    // diff is a difference array: each fitting keep adds one over the breaks strictly inside it,
    // and the running sum gives keptCover_, the number of keeps each break would cut.
    std::vector<int> diff(breaks_.size() + 1, 0);
    const auto firstAbove = [this](double y) {
        return int(
            std::upper_bound(breaks_.begin(), breaks_.end(), y, [](double v, const BlockBreak &b) { return v < b.y; })
            - breaks_.begin());
    };
    for (const KeepSpan &keep : keeps) {
        // A keep taller than a fresh column could never stay whole, so it goes to tall_ and never
        // blocks breaks through keptCover_.
        if (keep.bottom - keep.top > freshRoom + Epsilon) {
            tall_.push_back(keep);
            continue;
        }
        fitting_.push_back(keep);
        const int from = firstAbove(keep.top + Epsilon);
        const int to = firstAbove(keep.bottom - Epsilon); // breaks strictly inside: [from, to)
        if (from < to) {
            ++diff[size_t(from)];
            --diff[size_t(to)];
        }
    }
    keptCover_.resize(breaks_.size());
    int running = 0;
    for (size_t i = 0; i < breaks_.size(); ++i) {
        running += diff[i];
        keptCover_[i] = running;
    }
}

// Returns the furthest-down allowed break within room below from, or -1 if there is none. Glued
// breaks (when honoured) and breaks inside fitting keeps are skipped, and tall keeps may be cut
// only where mayCut allows.
double BreakPlanner::choose(double from, double room, bool atColumnTop, bool honourGlue) const
{
    const auto below = [this](double y) {
        return std::upper_bound(breaks_.begin(), breaks_.end(), y,
                                [](double v, const BlockBreak &b) { return v < b.y; });
    };
    // A tall kept range that starts in this part may be cut here only when
    // nothing can go ahead of it to a fresh column: the part starts a fresh
    // column and every break up to the range's top is glued.
    std::vector<bool> mayCut(tall_.size(), false);
    for (size_t k = 0; k < tall_.size(); ++k) {
        const KeepSpan &keep = tall_[k];
        // A tall keep that began in an earlier part is already split, so it may be cut again.
        if (keep.top < from - Epsilon) {
            mayCut[k] = true;
            continue;
        }
        if (!atColumnTop)
            continue;
        bool movable = false;
        for (auto it = below(keep.top + Epsilon); it != breaks_.begin();) {
            --it;
            if (it->y <= from + Epsilon)
                break;
            if (!it->glued || !honourGlue) {
                movable = true;
                break;
            }
        }
        mayCut[k] = !movable;
    }
    auto it = below(from + room + Epsilon);
    while (it != breaks_.begin()) {
        --it;
        const BlockBreak &b = *it;
        if (b.y <= from + Epsilon)
            break;
        if ((b.glued && honourGlue) || keptCover_[size_t(it - breaks_.begin())] > 0)
            continue;
        bool allowed = true;
        for (size_t k = 0; k < tall_.size() && allowed; ++k) {
            const KeepSpan &keep = tall_[k];
            if (keep.cutBy(b.y))
                allowed = mayCut[k];
        }
        if (allowed)
            return b.y;
    }
    return -1;
}

double BreakPlanner::chooseGivingWay(double from, double room) const
{
    const double limit = from + room;
    std::vector<KeepSpan> holding;
    for (const KeepSpan &keep : fitting_)
        if (keep.bottom > from + Epsilon && keep.top < limit - Epsilon)
            holding.push_back(keep);
    std::stable_sort(holding.begin(), holding.end(),
                     [](const KeepSpan &a, const KeepSpan &b) { return a.bottom - a.top > b.bottom - b.top; });
    const auto top = std::upper_bound(breaks_.begin(), breaks_.end(), from + Epsilon,
                                      [](double v, const BlockBreak &b) { return v < b.y; });
    const auto end = std::upper_bound(breaks_.begin(), breaks_.end(), limit + Epsilon,
                                      [](double v, const BlockBreak &b) { return v < b.y; });
    // Gives up the largest keeps first: round r ignores the r largest overlapping spans and takes
    // the furthest-down unglued break that cuts none of the rest, so at least one keep is always
    // given up.
    for (size_t relaxed = 1; relaxed <= holding.size(); ++relaxed) {
        for (auto it = end; it != top;) {
            --it;
            if (it->glued)
                continue;
            const double y = it->y;
            const bool cutsKept = std::any_of(holding.begin() + qsizetype(relaxed), holding.end(),
                                              [y](const KeepSpan &k) { return k.cutBy(y); });
            if (!cutsKept)
                return y;
        }
    }
    return -1;
}

// True when every break after from up to y is glued and one of them lies at y.
bool BreakPlanner::leavesHeadingsOnly(double from, double y) const
{
    bool atBreak = false;
    for (const BlockBreak &b : breaks_) {
        if (b.y <= from + Epsilon)
            continue;
        if (b.y > y + Epsilon)
            break;
        if (!b.glued)
            return false;
        atBreak = atBreak || qAbs(b.y - y) <= Epsilon;
    }
    return atBreak;
}

bool BreakPlanner::gluedBelow(double y, double limit) const
{
    const auto it = std::upper_bound(breaks_.begin(), breaks_.end(), y + Epsilon,
                                     [](double v, const BlockBreak &b) { return v < b.y; });
    return it != breaks_.end() && it->glued && it->y <= limit + Epsilon;
}

bool BreakPlanner::insideKept(double y) const
{
    return std::any_of(fitting_.begin(), fitting_.end(), [y](const KeepSpan &keep) { return keep.cutBy(y); });
}

// The furthest-down break within the room, ignoring glue and keeps, or -1 when none lies past
// from.
double BreakPlanner::chooseAny(double from, double room) const
{
    auto it = std::upper_bound(breaks_.begin(), breaks_.end(), from + room + Epsilon,
                               [](double v, const BlockBreak &b) { return v < b.y; });
    if (it == breaks_.begin())
        return -1;
    --it;
    return it->y > from + Epsilon ? it->y : -1;
}

} // namespace reportengine
