#include "LayoutEngine_p.h"

#include "TextMetrics_p.h"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <utility>

namespace reportengine {

namespace layout {

std::vector<double> columnsOf(const PageSetup &setup, double offset)
{
    std::vector<double> columns;
    columns.reserve(size_t(std::max(0, setup.effectiveColumnCount())));
    for (int i = 0; i < setup.effectiveColumnCount(); ++i)
        columns.push_back(offset + setup.columnPositionMm(i));
    return columns;
}

double visibleHeight(Band *band)
{
    return band && band->isVisible() ? BandLayout::heightWithoutHiddenEnd(band->elements(), band->heightMm()) : 0.0;
}

} // namespace layout

using namespace layout;

namespace {
// Hands out the items of a block in parts, top to bottom: each part is the
// items whose top lies above a cut, in their painting order.
class BlockParts {
public:
    explicit BlockParts(Block &block) : block_(block), order_(block.items.size())
    {
        std::iota(order_.begin(), order_.end(), quint32(0));
        std::stable_sort(order_.begin(), order_.end(),
                         [&](quint32 a, quint32 b) { return block.items[a].rect.top() < block.items[b].rect.top(); });
    }

    // The items above cut. A frame or a line that goes on below the cut is
    // split there: its other part comes with the next part of the block.
    std::vector<quint32> take(double cut)
    {
        std::vector<quint32> part, continued;
        while (next_ < order_.size() && block_.items[order_[next_]].rect.top() < cut - Epsilon) {
            const quint32 index = order_[next_++];
            part.push_back(index);
            const PageItem &item = block_.items[index];
            const bool drawing = item.kind == PageItem::Kind::Box || item.kind == PageItem::Kind::Line;
            if (drawing && cut < Unbounded && item.rect.bottom() > cut + Epsilon) {
                PageItem below = item;
                below.rect.setTop(cut);
                block_.items[index].rect.setBottom(cut);
                block_.items.push_back(std::move(below));
                continued.push_back(quint32(block_.items.size() - 1));
            }
        }
        order_.insert(order_.begin() + qsizetype(next_), continued.begin(), continued.end());
        std::sort(part.begin(), part.end());
        return part;
    }

    // The top of the first item not taken yet (Unbounded when none is left).
    double nextTop() const { return next_ < order_.size() ? block_.items[order_[next_]].rect.top() : Unbounded; }

    // The lowest edge of the items not taken yet.
    double inkBottom() const
    {
        double bottom = 0;
        for (size_t i = next_; i < order_.size(); ++i)
            bottom = std::max(bottom, block_.items[order_[i]].rect.bottom());
        return bottom;
    }

    // A cut between items for a part with no break: above the first item
    // that does not end by from + room (progress is forced when even the
    // first one does not).
    double itemCut(double from, double room) const
    {
        const double limit = from + room;
        double cut = limit;
        for (size_t i = next_; i < order_.size(); ++i) {
            const QRectF &rect = block_.items[order_[i]].rect;
            if (rect.top() >= limit - Epsilon) {
                cut = std::min(cut, rect.top());
                break;
            }
            if (rect.bottom() > limit + Epsilon)
                cut = std::min(cut, rect.top());
        }
        return cut > from + Epsilon ? cut : limit;
    }

    // The lowest y in (from, limit] that no text or picture crosses and
    // that allowed() accepts, or -1.
    template <typename Allowed>
    double lowestClearOfTexts(double from, double limit, Allowed allowed) const
    {
        std::vector<double> candidates{limit};
        for (size_t i = next_; i < order_.size(); ++i) {
            const QRectF &rect = block_.items[order_[i]].rect;
            if (rect.top() >= limit - Epsilon)
                break;
            if (rect.bottom() > from + Epsilon && rect.bottom() < limit)
                candidates.push_back(rect.bottom());
        }
        std::sort(candidates.begin(), candidates.end(), std::greater<>());
        for (double y : candidates) {
            bool crossed = false;
            for (size_t i = next_; i < order_.size() && !crossed; ++i) {
                const PageItem &item = block_.items[order_[i]];
                if (item.rect.top() >= y - Epsilon)
                    break;
                const bool whole = item.kind == PageItem::Kind::Text || item.kind == PageItem::Kind::Image;
                crossed = whole && item.rect.bottom() > y + Epsilon;
            }
            if (!crossed && allowed(y))
                return y;
        }
        return -1;
    }

    // A break between the bands of a sub-report can pass through a text
    // beside it: the cut moves up above such texts and pictures (they do not
    // split), unless nothing would be left before it.
    double clearOfTexts(double from, double cut) const
    {
        for (;;) {
            double top = cut;
            for (size_t i = next_; i < order_.size(); ++i) {
                const PageItem &item = block_.items[order_[i]];
                if (item.rect.top() >= cut - Epsilon)
                    break;
                const bool whole = item.kind == PageItem::Kind::Text || item.kind == PageItem::Kind::Image;
                if (whole && item.rect.bottom() > cut + Epsilon)
                    top = std::min(top, item.rect.top());
            }
            if (top >= cut - Epsilon || top <= from + Epsilon)
                return cut;
            cut = top;
        }
    }

private:
    Block &block_;
    std::vector<quint32> order_;
    size_t next_ = 0;
};

// The cut for a fresh column where no allowed break fits: first a cut
// between items that keeps the kept ranges whole (a blank between bands may
// hold no break), then kept ranges give way, the outer ones first, then
// glue, then any break. A cut that would leave only headings in the column
// is passed over; when every one would, the column is filled and the cut
// goes through what does not fit.
double freshColumnCut(const BreakPlanner &planner, const BlockParts &parts, double from, double room)
{
    const double between = parts.itemCut(from, room);
    const double candidates[] = {
        planner.insideKept(between) ? -1.0 : between,
        planner.chooseGivingWay(from, room),
        planner.choose(from, room, true, false),
        planner.chooseAny(from, room),
    };
    for (double candidate : candidates)
        if (candidate > from + Epsilon && !planner.leavesHeadingsOnly(from, candidate))
            return candidate;
    return from + room;
}

// A cut at the top of a column that would leave only headings there goes
// rather through a band, between its texts, when one lies lower.
double clearOfBareHeadings(const BreakPlanner &planner, const BlockParts &parts, double from, double room, double cut)
{
    if (!planner.leavesHeadingsOnly(from, cut))
        return cut;
    const double through = parts.lowestClearOfTexts(
        from, from + room, [&](double y) { return !planner.insideKept(y) && !planner.gluedBelow(y, from + room); });
    return through > cut + Epsilon ? through : cut;
}

// Where a part from `from` on is cut, given the lowest allowed break
// (-1 when none fits): never through a text or a picture, and never so
// that a fresh column shows only headings when it can be helped.
double settledCut(const BreakPlanner &planner, const BlockParts &parts, double from, double room, bool columnTop,
                  double allowed)
{
    const double cut = parts.clearOfTexts(from, allowed < 0 ? freshColumnCut(planner, parts, from, room) : allowed);
    return columnTop ? clearOfBareHeadings(planner, parts, from, room, cut) : cut;
}

// The room a list needs where it starts: its headings and first row.
double listStartHeight(Report *list)
{
    double height = visibleHeight(list->band(BandKind::ColumnHeader))
                    + visibleHeight(list->band(BandKind::ColumnFooter)) + visibleHeight(list->band(BandKind::Title))
                    + visibleHeight(list->band(BandKind::Detail));
    for (const auto &group : list->groups())
        height += visibleHeight(group->header());
    return height;
}
} // namespace

LayoutEngine::LayoutEngine(Report *report, PageSink &sink)
    : main_(report), sink_(sink), bands_(report, resources_, [this](SubReport *sub) { return layoutChildBlock(sub); })
{}

LayoutEngine::Area::Area(Report *report)
    : report(report), cursor(columnsOf(report->pageSetup(), 0.0), report->pageSetup().columnFill),
      columnHeader(report->band(BandKind::ColumnHeader)), columnFooter(report->band(BandKind::ColumnFooter))
{}

LayoutEngine::BlockCapture::BlockCapture(Report *report, Block &block) : Area(report), block(&block)
{
    cursor.startPage(0.0, Unbounded);
}

void LayoutEngine::BlockCapture::put(Block &&band, QPointF at)
{
    block->breaks.push_back({at.y(), glueNext || band.glue == Glue::WithPrevious});
    glueNext = band.glue == Glue::WithNext;
    block->embed(std::move(band), at.x(), at.y());
}

LayoutEngine::Area &LayoutEngine::area()
{
    if (mode() == Mode::CapturingBlock)
        return captures_.back();
    return pageAreas_.back();
}

// ---- pages ------------------------------------------------------------------

double LayoutEngine::contentBottom() const
{
    const PageSetup &setup = main_->pageSetup();
    return paper_.height() - setup.marginBottomMm - visibleHeight(main_->band(BandKind::PageFooter));
}

bool LayoutEngine::atFreshColumn(const PageArea &a) const
{
    return !a.cursor.hasContent() && a.cursor.room() >= a.fresh - Epsilon;
}

void LayoutEngine::startPage()
{
    page_ = Page();
    page_.sizeMm = paper_;
    const double top = placePageHeader();
    const double bottom = contentBottom();
    for (size_t i = 0; i < pageAreas_.size(); ++i) {
        PageArea &a = pageAreas_[i];
        if (i == 0) {
            a.cursor.startPage(top, bottom - visibleHeight(a.columnFooter));
            beginColumn(a, false);
        } else {
            startListColumn(a, pageAreas_[i - 1]);
        }
        a.roomBeforeReprints = a.cursor.room();
        placeReprints(a);
        a.fresh = a.cursor.room();
    }
}

double LayoutEngine::nextPagesRoom(const PageArea &a)
{
    double room = a.roomBeforeReprints;
    for (const Reprint &reprint : a.reprints)
        if (reprint.landed)
            room -= reprint.block.height;
    return room;
}

void LayoutEngine::placeReprints(PageArea &a)
{
    const bool fullWidth = a.cursor.fill() == ColumnFill::LeftToRight;
    bool printed = false;
    for (const Reprint &reprint : a.reprints) {
        if (!reprint.landed)
            continue;
        Block copy = reprint.block;
        const QPointF at = a.cursor.place(copy.height, fullWidth);
        printed = printed || !copy.items.empty();
        putOnPage(std::move(copy), at);
    }
    // Like a column header, they are headings: what follows them is the content.
    if (printed) {
        a.cursor.clearContent();
        a.headingsOnly = true;
    }
}

void LayoutEngine::noteReprintsLanded(PageArea &a)
{
    for (Reprint &reprint : a.reprints)
        reprint.landed = true;
}

double LayoutEngine::placePageHeader()
{
    const PageSetup &setup = main_->pageSetup();
    const double top = setup.marginTopMm;
    std::optional<Block> block = bands_.render(main_->band(BandKind::PageHeader), main_, false);
    if (!block)
        return top;
    // However long its texts, the page header takes at most half of the page
    // between the margin and the footer: the rest of the page stays for the
    // report's content.
    block->clipTo(std::max(0.0, (contentBottom() - top) / 2.0), [this](const PageItem &item, const QString &line) {
        return TextMetrics::forFont(resources_.fonts[size_t(item.font)]).widthMm(line);
    });
    const double height = block->height;
    putOnPage(std::move(*block), QPointF(setup.marginLeftMm, top));
    return top + height;
}

void LayoutEngine::finishPage()
{
    const PageSetup &setup = main_->pageSetup();
    if (auto block = bands_.render(main_->band(BandKind::PageFooter), main_, false))
        putOnPage(std::move(*block),
                  QPointF(setup.marginLeftMm, paper_.height() - setup.marginBottomMm - block->height));
    sink_.addPage(std::move(page_), resources_);
    ++pagesDone_;
    page_ = Page();
}

void LayoutEngine::newPage()
{
    std::for_each(pageAreas_.rbegin(), pageAreas_.rend(), [this](PageArea &area) { endColumn(area); });
    finishPage();
    startPage();
}

void LayoutEngine::dropBareColumnHeader(PageArea &a)
{
    const PageItems &header = a.columnHeaderItems;
    if (!a.headingsOnly || header.page != pagesDone_ || header.endItem != page_.items.size()
        || header.firstItem >= header.endItem)
        return;
    for (size_t i = header.firstItem; i < header.endItem; ++i)
        if (page_.items[i].late != LateText::None)
            --page_.lateItems;
    page_.items.resize(header.firstItem);
    a.columnHeaderItems = {};
}

void LayoutEngine::advance(PageArea &a)
{
    dropBareColumnHeader(a);
    if (a.cursor.fill() == ColumnFill::TopToBottom && !a.cursor.isLastColumn()) {
        nextColumn(a);
        return;
    }
    // A list flowing down the page goes on in the next column of what holds
    // it, before it goes to the next page.
    if (pageAreas_.size() > 1 && &a == &pageAreas_.back()) {
        PageArea &parent = pageAreas_[pageAreas_.size() - 2];
        if (parent.cursor.fill() == ColumnFill::TopToBottom && !parent.cursor.isLastColumn()) {
            endColumn(a);
            const double used = a.cursor.reachedBottom() - parent.cursor.y();
            if (used > Epsilon)
                parent.cursor.place(used);
            nextColumn(parent);
            startListColumn(a, parent);
            return;
        }
    }
    newPage();
}

void LayoutEngine::startListColumn(PageArea &list, const PageArea &parent)
{
    std::vector<double> x;
    for (double own : list.ownColumns)
        x.push_back(parent.cursor.currentColumnX() + list.leftInParent + own);
    list.cursor = ColumnCursor(std::move(x), list.cursor.fill());
    list.cursor.startPage(parent.cursor.y(), parent.cursor.bottom() - visibleHeight(list.columnFooter));
    beginColumn(list, parent.headingsOnly);
}

void LayoutEngine::beginColumn(PageArea &a, bool headingsOnly)
{
    a.lastPlaced.clear();
    a.headingsOnly = headingsOnly;
    placeColumnHeader(a);
}

void LayoutEngine::endColumn(PageArea &a)
{
    if (auto block = bands_.render(a.columnFooter, a.report, false)) {
        const double y = a.columnFooter->alignToBottom() ? a.cursor.bottom() : a.cursor.y();
        putOnPage(std::move(*block), QPointF(a.cursor.currentColumnX(), y));
    }
}

void LayoutEngine::nextColumn(PageArea &a)
{
    endColumn(a);
    a.cursor.nextColumn(a.cursor.top());
    beginColumn(a, false);
}

std::optional<Block> LayoutEngine::columnHeaderOf(Area &a)
{
    // Left to right, the header takes one full row per page.
    if (a.cursor.fill() == ColumnFill::LeftToRight && a.cursor.hasContent())
        return std::nullopt;
    return bands_.render(a.columnHeader, a.report, false);
}

void LayoutEngine::placeColumnHeader(PageArea &a)
{
    std::optional<Block> block = columnHeaderOf(a);
    if (!block)
        return;
    const bool fullWidth = a.cursor.fill() == ColumnFill::LeftToRight;
    const bool prints = !block->items.empty();
    const size_t first = page_.items.size();
    putOnPage(std::move(*block), a.cursor.place(block->height, fullWidth));
    a.columnHeaderItems = {pagesDone_, first, page_.items.size()};
    a.cursor.clearContent();
    a.headingsOnly = a.headingsOnly || prints;
}

// ---- placing ----------------------------------------------------------------

void LayoutEngine::putItem(PageItem item, QPointF offset)
{
    item.rect.translate(offset);
    if (item.late == LateText::PageNumber) {
        item.text = lateText(item, pagesDone_ + 1, -1, resources_.locale);
        item.lineWidthMm = -1.0f;
        item.late = LateText::None;
    } else if (item.late != LateText::None) {
        ++page_.lateItems;
    }
    page_.items.push_back(std::move(item));
}

void LayoutEngine::putOnPage(Block &&block, QPointF at)
{
    for (PageItem &item : block.items)
        putItem(std::move(item), at);
}

void LayoutEngine::placeBlock(Block block, bool fullWidth)
{
    if (mode() == Mode::CapturingBlock) {
        BlockCapture &capture = captures_.back();
        capture.put(std::move(block), capture.cursor.place(block.height, fullWidth));
        return;
    }
    placeOnPage(pageArea(), std::move(block), fullWidth);
}

void LayoutEngine::placeOnPage(PageArea &a, Block block, bool fullWidth)
{
    if (a.kept.collecting) {
        a.kept.blocks.push_back({std::move(block), fullWidth});
        return;
    }
    // A title or group header goes with what follows it. Only a flow down
    // one column at a time holds them, where the width does not matter.
    if (a.held) {
        Block held = std::move(a.held->block);
        fullWidth = fullWidth || a.held->fullWidth;
        a.held.reset();
        held.stack(std::move(block));
        block = std::move(held);
    }
    if (block.glue == Glue::WithNext && a.cursor.fill() == ColumnFill::TopToBottom) {
        a.held.emplace(QueuedBlock{std::move(block), fullWidth});
        return;
    }
    if (block.glue == Glue::WithPrevious && !a.cursor.fits(block.inkBottom(), fullWidth)) {
        if (std::optional<Block> previous = takeBackLast(a)) {
            previous->stack(std::move(block));
            block = std::move(*previous);
        }
    }
    placeWholeOrCut(a, std::move(block), fullWidth);
    // The held headers went with it.
    noteReprintsLanded(a);
}

std::optional<Block> LayoutEngine::takeBackLast(PageArea &a)
{
    const std::vector<Placed> chain = std::move(a.lastPlaced);
    a.lastPlaced.clear();
    if (a.cursor.fill() != ColumnFill::TopToBottom || chain.empty())
        return std::nullopt;
    // The row goes with the footers below it; a row at the column top stays,
    // as nothing would be gained.
    const Placed &head = chain.front(), &tail = chain.back();
    if (head.footer || !head.afterOthers || tail.page != pagesDone_ || tail.column != a.cursor.column()
        || tail.endItem != page_.items.size() || head.firstItem >= tail.endItem
        || (!tail.keepCursor && qAbs(a.cursor.y() - tail.bottom) > Epsilon))
        return std::nullopt;
    // The blocks stack one under the other; the cursor goes back over those
    // it had passed (not over a list's column beside others).
    Block block;
    double passed = 0;
    for (const Placed &placed : chain) {
        const QPointF origin(placed.origin.x(), placed.top - block.height);
        for (size_t i = placed.firstItem; i < placed.endItem; ++i) {
            PageItem &item = page_.items[i];
            if (item.late != LateText::None)
                --page_.lateItems;
            item.rect.translate(-origin);
            block.items.push_back(std::move(item));
        }
        block.height += placed.bottom - placed.top;
        if (!placed.keepCursor)
            passed += placed.bottom - placed.top;
    }
    page_.items.resize(head.firstItem);
    a.cursor.unplace(passed);
    return block;
}

void LayoutEngine::notePlaced(PageArea &a, size_t firstItem, QPointF at, double height, bool footer, bool afterOthers)
{
    if (a.cursor.fill() != ColumnFill::TopToBottom)
        return;
    const Placed placed{pagesDone_, a.cursor.column(), firstItem, page_.items.size(), at, at.y(), at.y() + height,
                        footer,     afterOthers,       false,     at.y() + height};
    const bool continues = footer && !a.lastPlaced.empty() && a.lastPlaced.back().page == placed.page
                           && a.lastPlaced.back().column == placed.column && a.lastPlaced.back().endItem == firstItem
                           && qAbs(a.lastPlaced.back().nextTop - placed.top) <= Epsilon;
    if (!continues)
        a.lastPlaced.clear();
    a.lastPlaced.push_back(placed);
}

void LayoutEngine::flushHeld(PageArea &a)
{
    if (!a.held)
        return;
    QueuedBlock held = std::move(*a.held);
    a.held.reset();
    held.block.glue = Glue::None;
    placeWholeOrCut(a, std::move(held.block), held.fullWidth);
    noteReprintsLanded(a);
}

void LayoutEngine::placeWholeOrCut(PageArea &a, Block block, bool fullWidth)
{
    const bool footer = block.glue == Glue::WithPrevious;
    // The blank below what prints needs no room at the column's foot.
    if (a.cursor.fits(block.inkBottom(), fullWidth)) {
        placeWhole(a, std::move(block), fullWidth, footer);
        return;
    }
    a.lastPlaced.clear();
    placeInParts(a, std::move(block), fullWidth, footer);
}

void LayoutEngine::placeWhole(PageArea &a, Block &&block, bool fullWidth, bool footer)
{
    // A page number printed in it would be wrong on another page.
    const bool afterOthers = a.cursor.hasContent()
                             && std::none_of(block.items.begin(), block.items.end(),
                                             [](const PageItem &item) { return item.late == LateText::PageNumber; });
    const size_t first = page_.items.size();
    const double height = std::min(block.height, std::max(0.0, a.cursor.room(fullWidth)));
    const QPointF at = a.cursor.place(height, fullWidth);
    const bool prints = !block.items.empty();
    putOnPage(std::move(block), at);
    notePlaced(a, first, at, height, footer, afterOthers);
    a.headingsOnly = a.headingsOnly && !prints;
}

void LayoutEngine::placeInParts(PageArea &a, Block block, bool fullWidth, bool footer)
{
    const double ink = block.inkBottom();
    // A band holding sub-reports may be cut between their bands, but stays
    // whole when a fresh column holds what it prints.
    if (!block.breaks.empty())
        block.keeps.push_back({0.0, ink > 0 ? std::min(ink, block.height) : block.height});
    std::optional<BreakPlanner> planner;
    std::optional<BlockParts> parts;
    double from = 0;
    for (;;) {
        // A part that goes on at the top of a fresh column leaves out the
        // blank it would start with.
        if (parts && from > 0 && atFreshColumn(a))
            from = std::max(from, std::min(parts->nextTop(), block.height));
        const double room = a.cursor.room(fullWidth);
        const double rest = block.height - from;
        const double restInk = (parts ? parts->inkBottom() : ink) - from;
        if (rest <= room + Epsilon || restInk <= room + Epsilon) {
            a.headingsOnly = false;
            const double height = std::min(rest, std::max(0.0, room));
            if (!parts) {
                // Moved whole to a column of its own.
                const bool afterOthers = a.cursor.hasContent();
                const size_t first = page_.items.size();
                const QPointF at = a.cursor.place(height, fullWidth);
                putOnPage(std::move(block), at);
                notePlaced(a, first, at, height, footer, afterOthers);
                return;
            }
            const QPointF at = a.cursor.place(height, fullWidth) - QPointF(0, from);
            for (quint32 i : parts->take(Unbounded))
                putItem(std::move(block.items[i]), at);
            return;
        }
        const bool columnTop = atFreshColumn(a);
        if (!planner)
            planner.emplace(block.breaks, block.keeps, freshRoom(a));
        double cut = planner->choose(from, room, columnTop);
        if (cut < 0 && !columnTop) {
            advance(a);
            continue;
        }
        if (!parts)
            parts.emplace(block);
        cut = settledCut(*planner, *parts, from, room, columnTop, cut);
        // A part that prints nothing takes no column: the blank is dropped.
        if (parts->nextTop() >= cut - Epsilon) {
            from = cut;
            continue;
        }
        const QPointF at = a.cursor.place(cut - from, fullWidth) - QPointF(0, from);
        for (quint32 i : parts->take(cut))
            putItem(std::move(block.items[i]), at);
        a.headingsOnly = false;
        from = cut;
        // What is left prints nothing: the column's foot takes it.
        if (parts->nextTop() >= Unbounded)
            return;
        advance(a);
    }
}

LayoutEngine::KeptGroup LayoutEngine::takeKeptGroup(PageArea &a)
{
    KeptGroup group = std::exchange(a.kept, KeptGroup());
    group.collecting = false;
    // A held header goes with the group: it is measured with it.
    if (a.held) {
        group.blocks.insert(group.blocks.begin(), std::move(*a.held));
        a.held.reset();
        for (EntryRange &range : group.inner) {
            ++range.from;
            ++range.to;
        }
    }
    return group;
}

bool LayoutEngine::moveToFit(PageArea &a, double need)
{
    do
        advance(a);
    while (!a.cursor.fits(need) && !atFreshColumn(a) && !a.headingsOnly);
    return a.cursor.fits(need);
}

std::vector<size_t> LayoutEngine::wholeRangeEnds(const std::vector<QueuedBlock> &blocks, std::vector<EntryRange> inner,
                                                 double freshRoom)
{
    std::vector<double> heights;
    heights.reserve(blocks.size());
    for (const QueuedBlock &queued : blocks)
        heights.push_back(queued.block.height);
    std::sort(inner.begin(), inner.end(), [](const EntryRange &x, const EntryRange &y) {
        return x.from != y.from ? x.from < y.from : x.to > y.to;
    });
    std::vector<size_t> wholeEnd(blocks.size(), 0);
    size_t coveredTo = 0;
    for (const EntryRange &range : inner) {
        if (range.from < coveredTo || range.to <= range.from)
            continue;
        const double height = std::accumulate(heights.begin() + qsizetype(range.from),
                                              heights.begin() + qsizetype(range.to), 0.0);
        if (height <= freshRoom + Epsilon) {
            wholeEnd[range.from] = range.to;
            coveredTo = range.to;
        }
    }
    return wholeEnd;
}

std::vector<LayoutEngine::QueuedBlock> LayoutEngine::joinedForSplit(std::vector<QueuedBlock> blocks,
                                                                    std::vector<EntryRange> inner, double freshRoom)
{
    const std::vector<size_t> wholeEnd = wholeRangeEnds(blocks, std::move(inner), freshRoom);
    std::vector<QueuedBlock> joined;
    for (size_t i = 0; i < blocks.size(); ++i) {
        QueuedBlock entry = std::move(blocks[i]);
        if (wholeEnd[i] > 0) {
            // Its seams are kept by the range, glued only where a header or
            // footer asks for it.
            const size_t end = wholeEnd[i];
            for (size_t j = i + 1; j < end; ++j) {
                const bool glued = blocks[j - 1].block.glue == Glue::WithNext
                                   || blocks[j].block.glue == Glue::WithPrevious;
                entry.block.stack(std::move(blocks[j].block), glued);
            }
            // Kept as one: it may still be cut on a column of its own.
            entry.block.keeps.push_back({0.0, entry.block.height});
            i = end - 1;
        }
        const bool glueUp = entry.block.glue == Glue::WithPrevious;
        if (!joined.empty() && (joined.back().block.glue == Glue::WithNext || glueUp)) {
            joined.back().fullWidth = joined.back().fullWidth || entry.fullWidth;
            joined.back().block.stack(std::move(entry.block));
        } else {
            joined.push_back(std::move(entry));
        }
    }
    return joined;
}

std::vector<LayoutEngine::QueuedBlock> LayoutEngine::joinedAtEnds(std::vector<QueuedBlock> blocks, size_t minRows)
{
    const size_t count = blocks.size();
    const auto joinRange = [&blocks](size_t from, size_t to) {
        QueuedBlock joined = std::move(blocks[from]);
        for (size_t i = from + 1; i < to; ++i) {
            joined.fullWidth = joined.fullWidth || blocks[i].fullWidth;
            joined.block.stack(std::move(blocks[i].block));
        }
        return joined;
    };
    std::vector<QueuedBlock> joined;
    if (count == 0)
        return joined;
    // Too few to leave minRows on both sides of a cut: they go as one.
    if (count < 2 * minRows) {
        joined.push_back(joinRange(0, count));
        return joined;
    }
    joined.push_back(joinRange(0, minRows));
    for (size_t i = minRows; i < count - minRows; ++i)
        joined.push_back(std::move(blocks[i]));
    joined.push_back(joinRange(count - minRows, count));
    return joined;
}

void LayoutEngine::placeKeptGroup(PageArea &a)
{
    KeptGroup group = takeKeptGroup(a);
    double total = 0;
    for (const QueuedBlock &queued : group.blocks)
        total += queued.block.height;
    // The blank below the group's last band needs no room at a foot.
    const Block *last = group.blocks.empty() ? nullptr : &group.blocks.back().block;
    const double need = last ? total - last->height + last->inkBottom() : 0.0;
    const double fresh = freshRoom(a);
    bool fits = a.cursor.fits(need);
    // Moves whole to the next column or page where it fits, or to a column
    // that shows only headings so far.
    if (!fits && !atFreshColumn(a) && !a.headingsOnly && need <= fresh + Epsilon)
        fits = moveToFit(a, need);
    // Taller than a column, or under headings that must not stay bare: it is
    // split where it starts.
    const bool split = !fits && (need > fresh + Epsilon || a.headingsOnly);
    if (split && a.cursor.fill() == ColumnFill::TopToBottom) {
        group.blocks = joinedForSplit(std::move(group.blocks), std::move(group.inner), fresh);
        if (group.minRowsAtCut > 0)
            group.blocks = joinedAtEnds(std::move(group.blocks), size_t(group.minRowsAtCut));
    }
    // A group placed whole goes along, as one, with a footer that does not
    // fit below it; a split one lets the footer take its last row.
    const bool afterOthers = a.cursor.hasContent();
    const int startPage = pagesDone_, startColumn = a.cursor.column();
    const size_t firstItem = page_.items.size();
    const QPointF at(a.cursor.currentColumnX(), a.cursor.y());
    for (QueuedBlock &queued : group.blocks) {
        queued.block.glue = Glue::None;
        placeOnPage(a, std::move(queued.block), queued.fullWidth);
    }
    if (!split && pagesDone_ == startPage && a.cursor.column() == startColumn) {
        a.lastPlaced.clear();
        notePlaced(a, firstItem, at, a.cursor.y() - at.y(), false, afterOthers);
    }
}

void LayoutEngine::placeBand(Band *band, Report *report, bool fullWidth, Glue glue, const Group *reprinted)
{
    if (!band)
        return;
    const bool allowSpan = mode() == Mode::PlacingOnPage && !pageArea().kept.collecting;
    auto block = bands_.render(band, report, allowSpan);
    if (!block)
        return;
    block->glue = glue;
    if (reprinted && mode() == Mode::PlacingOnPage && !block->span) {
        // The copy names no outline entry: the group's entry stays where it starts.
        Reprint reprint{reprinted, Block{}, false};
        reprint.block.height = block->height;
        std::copy_if(block->items.begin(), block->items.end(), std::back_inserter(reprint.block.items),
                     [](const PageItem &item) { return item.kind != PageItem::Kind::Outline; });
        pageArea().reprints.push_back(std::move(reprint));
    }
    if (block->span)
        placeSpanningBand(std::move(*block), fullWidth);
    else
        placeBlock(std::move(*block), fullWidth);
}

void LayoutEngine::placeSpanningBand(Block &&band, bool fullWidth)
{
    SubReport *sub = band.span;
    const double trailing = band.spanTrailing;
    const double listTop = std::max(0.0, sub->rect().top());
    band.span = nullptr;
    band.glue = Glue::None;
    PageArea &parent = pageArea();
    // The list goes under headings when nothing else of the band prints
    // above or beside it.
    const bool underHeadings = (parent.held || parent.headingsOnly) && band.items.empty();
    // What the band prints above and beside the list, with the list's
    // headings and first row, must fit where the band starts.
    const double beside = band.inkBottom();
    if (parent.cursor.fill() == ColumnFill::TopToBottom) {
        const double held = parent.held ? parent.held->block.height : 0.0;
        const double need = held + std::max(listTop + listStartHeight(sub->childReport()), beside);
        if (!parent.cursor.fits(need) && !atFreshColumn(parent))
            advance(parent);
    }
    band.height = listTop;
    placeBlock(std::move(band), fullWidth);
    flushHeld(parent);
    parent.lastPlaced.clear();
    parent.headingsOnly = underHeadings;
    const int page = pagesDone_, column = parent.cursor.column();
    const double bandTop = parent.cursor.y() - listTop;
    std::vector<Placed> lastRows = runSpanning(sub);
    PageArea &outer = pageArea();
    outer.headingsOnly = false;
    // The band is as tall as the list element at least, and as what prints
    // beside the list; then comes its part below the list.
    double bottom = outer.cursor.y() + trailing;
    if (pagesDone_ == page && outer.cursor.column() == column)
        bottom = std::max(bottom, std::max(bandTop + beside, bandTop + listTop + sub->rect().height() + trailing));
    const double grow = std::min(bottom - outer.cursor.y(), std::max(0.0, outer.cursor.room()));
    if (grow > Epsilon)
        outer.cursor.place(grow);
    if (!lastRows.empty() && lastRows.back().page == pagesDone_) {
        if (!lastRows.back().keepCursor)
            lastRows.back().bottom = outer.cursor.y();
        lastRows.back().nextTop = outer.cursor.y();
        outer.lastPlaced = std::move(lastRows);
    }
}

// ---- the whole report -------------------------------------------------------

int LayoutEngine::run()
{
    resources_ = PageResources();
    resources_.locale = main_->locale();
    if (main_->beforePrint())
        main_->beforePrint()();
    paper_ = main_->pageSetup().paperSizeMm();
    pageAreas_.emplace_back(main_);
    // The page header of the first page already shows the first row.
    if (main_->pipeline())
        main_->pipeline()->first();
    startPage();
    runMainReport();
    endColumn(pageAreas_.back());
    finishPage();
    sink_.finish(pagesDone_, resources_);
    return pagesDone_;
}

} // namespace reportengine
