#include "LayoutEngine.h"

#include <algorithm>
#include <numeric>

namespace reportengine {

namespace layout {

std::vector<double> columnsOf(const PageSetup &setup, double offset)
{
    std::vector<double> columns;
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
} // namespace

LayoutEngine::LayoutEngine(Report *report, PageSink &sink)
    : main_(report), sink_(sink), bands_(report, resources_, [this](SubReport *sub) { return layoutChildBlock(sub); })
{}

// ---- pages ------------------------------------------------------------------

double LayoutEngine::contentBottom() const
{
    const PageSetup &setup = main_->pageSetup();
    return paper_.height() - setup.marginBottomMm - visibleHeight(main_->band(BandKind::PageFooter));
}

bool LayoutEngine::atFreshColumn(const Area &a) const
{
    return !a.cursor.hasContent() && a.cursor.room() >= a.fresh - Epsilon;
}

void LayoutEngine::startPage()
{
    const PageSetup &setup = main_->pageSetup();
    page_ = Page();
    page_.sizeMm = paper_;

    double top = setup.marginTopMm;
    if (Band *header = main_->band(BandKind::PageHeader)) {
        if (auto block = bands_.render(header, main_, false)) {
            // However long its texts, the page header takes at most half of
            // the page between the margin and the footer: the rest of the
            // page stays for the report's content.
            block->clipTo(std::max(0.0, (contentBottom() - top) / 2.0));
            putBlock(std::move(*block), QPointF(setup.marginLeftMm, top));
            top += block->height;
        }
    }
    const double bottom = contentBottom();
    for (size_t i = 0; i < areas_.size(); ++i) {
        Area &a = areas_[i];
        if (i == 0) {
            a.cursor.startPage(top, bottom - visibleHeight(a.columnFooter));
            a.lastPlaced.clear();
            a.headingsOnly = false;
            placeColumnHeader(a);
        } else {
            startListColumn(a, areas_[i - 1]);
        }
        a.fresh = a.cursor.room();
    }
}

void LayoutEngine::finishPage()
{
    const PageSetup &setup = main_->pageSetup();
    if (Band *footer = main_->band(BandKind::PageFooter)) {
        if (auto block = bands_.render(footer, main_, false))
            putBlock(std::move(*block),
                     QPointF(setup.marginLeftMm, paper_.height() - setup.marginBottomMm - block->height));
    }
    sink_.addPage(std::move(page_), resources_);
    ++pagesDone_;
    page_ = Page();
}

void LayoutEngine::newPage()
{
    for (auto it = areas_.rbegin(); it != areas_.rend(); ++it)
        endColumn(*it);
    finishPage();
    startPage();
}

void LayoutEngine::dropBareColumnHeader(Area &a)
{
    const Area::Placement &header = a.columnHeaderItems;
    if (!a.headingsOnly || header.page != pagesDone_ || header.endItem != page_.items.size()
        || header.firstItem >= header.endItem)
        return;
    for (size_t i = header.firstItem; i < header.endItem; ++i)
        if (page_.items[i].late != LateText::None)
            --page_.lateItems;
    page_.items.resize(header.firstItem);
    a.columnHeaderItems = {};
}

void LayoutEngine::advance(Area &a)
{
    dropBareColumnHeader(a);
    if (a.cursor.fill() == ColumnFill::TopToBottom && !a.cursor.isLastColumn()) {
        nextColumn(a);
        return;
    }
    // A list flowing down the page goes on in the next column of what holds
    // it, before it goes to the next page.
    if (areas_.size() > 1 && &a == &areas_.back()) {
        Area &parent = areas_[areas_.size() - 2];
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

void LayoutEngine::startListColumn(Area &list, const Area &parent)
{
    std::vector<double> x;
    for (double own : list.ownColumns)
        x.push_back(parent.cursor.currentColumnX() + list.leftInParent + own);
    list.cursor = ColumnCursor(std::move(x), list.cursor.fill());
    list.cursor.startPage(parent.cursor.y(), parent.cursor.bottom() - visibleHeight(list.columnFooter));
    list.lastPlaced.clear();
    list.headingsOnly = parent.headingsOnly;
    placeColumnHeader(list);
}

void LayoutEngine::endColumn(Area &a)
{
    if (!a.columnFooter)
        return;
    auto block = bands_.render(a.columnFooter, a.report, false);
    if (!block)
        return;
    const double x = a.cursor.currentColumnX();
    const double y = a.columnFooter->alignToBottom() && bounded() ? a.cursor.bottom() : a.cursor.y();
    putBlock(std::move(*block), QPointF(x, y));
}

void LayoutEngine::nextColumn(Area &a)
{
    endColumn(a);
    a.cursor.nextColumn(a.cursor.top());
    a.lastPlaced.clear();
    a.headingsOnly = false;
    placeColumnHeader(a);
}

void LayoutEngine::placeColumnHeader(Area &a)
{
    if (!a.columnHeader)
        return;
    // Left to right, the header takes one full row per page.
    if (a.cursor.fill() == ColumnFill::LeftToRight && a.cursor.hasContent())
        return;
    auto block = bands_.render(a.columnHeader, a.report, false);
    if (!block)
        return;
    const bool fullWidth = a.cursor.fill() == ColumnFill::LeftToRight;
    // In a block, the headings are never cut off from the first row.
    block->glue = bounded() ? Glue::None : Glue::WithNext;
    const bool prints = !block->items.empty();
    const size_t first = page_.items.size();
    putBlock(std::move(*block), a.cursor.place(block->height, fullWidth));
    if (bounded())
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
        item.late = LateText::None;
    } else if (item.late != LateText::None) {
        ++page_.lateItems;
    }
    page_.items.push_back(std::move(item));
}

void LayoutEngine::putBlock(Block &&block, QPointF at)
{
    if (!capture_.empty()) {
        Capture &c = capture_.back();
        c.block->breaks.push_back({at.y(), c.glueNext || block.glue == Glue::WithPrevious});
        c.glueNext = block.glue == Glue::WithNext;
        c.block->embed(std::move(block), at.x(), at.y());
        return;
    }
    for (PageItem &item : block.items)
        putItem(std::move(item), at);
}

void LayoutEngine::placeBlock(Block block, bool fullWidth)
{
    Area &a = area();
    if (a.buffering) {
        a.buffer.emplace_back(std::move(block), fullWidth);
        return;
    }
    if (!bounded()) {
        putBlock(std::move(block), a.cursor.place(block.height, fullWidth));
        return;
    }
    // A title or group header goes with what follows it. Only a flow down
    // one column at a time holds them, where the width does not matter.
    if (a.held) {
        Block held = std::move(a.held->first);
        fullWidth = fullWidth || a.held->second;
        a.held.reset();
        held.stack(std::move(block));
        block = std::move(held);
    }
    if (block.glue == Glue::WithNext && a.cursor.fill() == ColumnFill::TopToBottom) {
        a.held.emplace(std::move(block), fullWidth);
        return;
    }
    if (block.glue == Glue::WithPrevious && !a.cursor.fits(block.inkBottom(), fullWidth)) {
        if (std::optional<Block> previous = takeBackLast(a)) {
            previous->stack(std::move(block));
            block = std::move(*previous);
        }
    }
    placeBounded(a, std::move(block), fullWidth);
}

std::optional<Block> LayoutEngine::takeBackLast(Area &a)
{
    const std::vector<Area::Placed> chain = std::move(a.lastPlaced);
    a.lastPlaced.clear();
    if (a.cursor.fill() != ColumnFill::TopToBottom || chain.empty())
        return std::nullopt;
    // The row goes with the footers below it; a row at the column top stays,
    // as nothing would be gained.
    const Area::Placed &head = chain.front(), &tail = chain.back();
    if (head.footer || !head.afterOthers || tail.page != pagesDone_ || tail.column != a.cursor.column()
        || tail.endItem != page_.items.size() || head.firstItem >= tail.endItem
        || (!tail.keepCursor && qAbs(a.cursor.y() - tail.bottom) > Epsilon))
        return std::nullopt;
    // The blocks stack one under the other; the cursor goes back over those
    // it had passed (not over a list's column beside others).
    Block block;
    double passed = 0;
    for (const Area::Placed &placed : chain) {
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

void LayoutEngine::notePlaced(Area &a, size_t firstItem, QPointF at, double height, bool footer, bool afterOthers)
{
    if (a.cursor.fill() != ColumnFill::TopToBottom)
        return;
    const Area::Placed placed{pagesDone_, a.cursor.column(), firstItem, page_.items.size(), at, at.y(), at.y() + height,
                              footer,     afterOthers,       false,     at.y() + height};
    const bool continues = footer && !a.lastPlaced.empty() && a.lastPlaced.back().page == placed.page
                           && a.lastPlaced.back().column == placed.column && a.lastPlaced.back().endItem == firstItem
                           && qAbs(a.lastPlaced.back().nextTop - placed.top) <= Epsilon;
    if (!continues)
        a.lastPlaced.clear();
    a.lastPlaced.push_back(placed);
}

void LayoutEngine::flushHeld(Area &a)
{
    if (!a.held)
        return;
    auto held = std::move(*a.held);
    a.held.reset();
    held.first.glue = Glue::None;
    placeBounded(a, std::move(held.first), held.second);
}

// Fits, or goes to the next column or page, or is cut at its breaks and
// placed part by part; each item is placed once.
void LayoutEngine::placeBounded(Area &a, Block block, bool fullWidth)
{
    const double ink = block.inkBottom();
    const bool footer = block.glue == Glue::WithPrevious;
    // The blank below what prints needs no room at the column's foot.
    if (a.cursor.fits(ink, fullWidth)) {
        // A page number printed in it would be wrong on another page.
        const bool afterOthers = a.cursor.hasContent()
                                 && std::none_of(block.items.begin(), block.items.end(), [](const PageItem &item) {
                                        return item.late == LateText::PageNumber;
                                    });
        const size_t first = page_.items.size();
        const double height = std::min(block.height, std::max(0.0, a.cursor.room(fullWidth)));
        const QPointF at = a.cursor.place(height, fullWidth);
        const bool prints = !block.items.empty();
        putBlock(std::move(block), at);
        notePlaced(a, first, at, height, footer, afterOthers);
        a.headingsOnly = a.headingsOnly && !prints;
        return;
    }
    a.lastPlaced.clear();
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
            const double height = std::min(rest, std::max(0.0, room));
            a.headingsOnly = false;
            if (!parts) {
                // Moved whole to a column of its own.
                const bool afterOthers = a.cursor.hasContent();
                const size_t first = page_.items.size();
                const QPointF at = a.cursor.place(height, fullWidth);
                putBlock(std::move(block), at);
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
        // A fresh column where nothing fits as it should: first a cut
        // between items that keeps the kept ranges whole (a blank between
        // bands may hold no break), then kept ranges give way, the outer
        // ones first, then glue, then any break. A cut that would leave only
        // headings in the column is passed over; when every one would, the
        // column is filled and the cut goes through what does not fit.
        if (cut < 0) {
            const double between = parts->itemCut(from, room);
            const double candidates[] = {
                planner->insideKept(between) ? -1.0 : between,
                planner->chooseGivingWay(from, room),
                planner->choose(from, room, true, false),
                planner->chooseAny(from, room),
            };
            for (double candidate : candidates)
                if (candidate > from + Epsilon && !planner->leavesHeadingsOnly(from, candidate)) {
                    cut = candidate;
                    break;
                }
            if (cut < 0)
                cut = from + room;
        }
        cut = parts->clearOfTexts(from, cut);
        if (columnTop && planner->leavesHeadingsOnly(from, cut)) {
            // Rather through a band, between its texts, than headings alone.
            const double through = parts->lowestClearOfTexts(from, from + room, [&](double y) {
                return !planner->insideKept(y) && !planner->gluedBelow(y, from + room);
            });
            if (through > cut + Epsilon)
                cut = through;
        }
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

void LayoutEngine::flushBuffer(Area &a)
{
    a.buffering = false;
    auto buffer = std::move(a.buffer);
    auto keptRanges = std::move(a.keptRanges);
    a.buffer.clear();
    a.keptRanges.clear();
    // A held header goes with the group: it is measured with it.
    if (a.held) {
        buffer.insert(buffer.begin(), std::move(*a.held));
        a.held.reset();
        for (auto &range : keptRanges) {
            ++range.first;
            ++range.second;
        }
    }
    double total = 0;
    for (const auto &entry : buffer)
        total += entry.first.height;
    // The blank below the group's last band needs no room at a foot.
    const double need = buffer.empty() ? 0.0 : total - buffer.back().first.height + buffer.back().first.inkBottom();
    const double fresh = freshRoom(a);
    bool fits = a.cursor.fits(need);
    if (!fits && !atFreshColumn(a) && !a.headingsOnly && need <= fresh + Epsilon) {
        // Moves whole to the next column or page where it fits, or to a
        // column that shows only headings so far.
        do
            advance(a);
        while (!a.cursor.fits(need) && !atFreshColumn(a) && !a.headingsOnly);
        fits = a.cursor.fits(need);
    }
    const bool split = !fits && (need > fresh + Epsilon || a.headingsOnly);
    if (split && a.cursor.fill() == ColumnFill::TopToBottom) {
        // Taller than a column, or under headings that must not stay bare:
        // it is split where it starts, but the kept groups inside stay whole
        // where they fit in a column, a header goes with what follows and a
        // footer with what precedes.
        std::vector<double> heights;
        for (const auto &entry : buffer)
            heights.push_back(entry.first.height);
        std::sort(keptRanges.begin(), keptRanges.end(), [](const auto &x, const auto &y) {
            return x.first != y.first ? x.first < y.first : x.second > y.second;
        });
        std::vector<size_t> wholeEnd(buffer.size(), 0); // entry index -> end of a kept range starting there
        size_t coveredTo = 0;
        for (const auto &range : keptRanges) {
            if (range.first < coveredTo || range.second <= range.first)
                continue;
            const double height = std::accumulate(heights.begin() + qsizetype(range.first),
                                                  heights.begin() + qsizetype(range.second), 0.0);
            if (height <= fresh + Epsilon) {
                wholeEnd[range.first] = range.second;
                coveredTo = range.second;
            }
        }
        std::vector<std::pair<Block, bool>> joined;
        for (size_t i = 0; i < buffer.size(); ++i) {
            auto entry = std::move(buffer[i]);
            if (wholeEnd[i] > 0) {
                // Its seams are kept by the range, glued only where a header
                // or footer asks for it.
                const size_t end = wholeEnd[i];
                for (size_t j = i + 1; j < end; ++j) {
                    const bool glued = buffer[j - 1].first.glue == Glue::WithNext
                                       || buffer[j].first.glue == Glue::WithPrevious;
                    entry.first.stack(std::move(buffer[j].first), glued);
                }
                // Kept as one: it may still be cut on a column of its own.
                entry.first.keeps.push_back({0.0, entry.first.height});
                i = end - 1;
            }
            const bool glueUp = entry.first.glue == Glue::WithPrevious;
            if (!joined.empty() && (joined.back().first.glue == Glue::WithNext || glueUp)) {
                joined.back().second = joined.back().second || entry.second;
                joined.back().first.stack(std::move(entry.first));
            } else {
                joined.push_back(std::move(entry));
            }
        }
        buffer = std::move(joined);
    }
    // A group placed whole goes along, as one, with a footer that does not
    // fit below it; a split one lets the footer take its last row.
    const bool afterOthers = a.cursor.hasContent();
    const int startPage = pagesDone_, startColumn = a.cursor.column();
    const size_t firstItem = page_.items.size();
    const QPointF at(a.cursor.currentColumnX(), a.cursor.y());
    for (auto &entry : buffer) {
        entry.first.glue = Glue::None;
        placeBlock(std::move(entry.first), entry.second);
    }
    if (!split && pagesDone_ == startPage && a.cursor.column() == startColumn) {
        a.lastPlaced.clear();
        notePlaced(a, firstItem, at, a.cursor.y() - at.y(), false, afterOthers);
    }
}

void LayoutEngine::placeBand(Band *band, Report *report, bool fullWidth, Glue glue)
{
    if (!band)
        return;
    const bool allowSpan = bounded() && !area().buffering;
    auto block = bands_.render(band, report, allowSpan);
    if (!block)
        return;
    block->glue = glue;
    if (!block->span) {
        placeBlock(std::move(*block), fullWidth);
        return;
    }
    SubReport *sub = block->span;
    const double trailing = block->spanTrailing;
    const double listTop = std::max(0.0, sub->rect().top());
    block->span = nullptr;
    block->glue = Glue::None;
    Area &parent = area();
    // The list goes under headings when nothing else of the band prints
    // above or beside it.
    const bool underHeadings = (parent.held || parent.headingsOnly) && block->items.empty();
    // What the band prints above and beside the list, with the list's
    // headings and first row, must fit where the band starts.
    const double beside = block->inkBottom();
    if (parent.cursor.fill() == ColumnFill::TopToBottom) {
        Report *child = sub->childReport();
        double listStart = visibleHeight(child->band(BandKind::ColumnHeader))
                           + visibleHeight(child->band(BandKind::ColumnFooter))
                           + visibleHeight(child->band(BandKind::Title)) + visibleHeight(child->band(BandKind::Detail));
        for (const auto &group : child->groups())
            listStart += visibleHeight(group->header());
        const double held = parent.held ? parent.held->first.height : 0.0;
        if (!parent.cursor.fits(held + std::max(listTop + listStart, beside)) && !atFreshColumn(parent))
            advance(parent);
    }
    block->height = listTop;
    placeBlock(std::move(*block), fullWidth);
    flushHeld(parent);
    parent.lastPlaced.clear();
    parent.headingsOnly = underHeadings;
    const int page = pagesDone_, column = parent.cursor.column();
    const double bandTop = parent.cursor.y() - listTop;
    std::vector<Area::Placed> lastRows = runSpanning(sub);
    Area &outer = area();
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
    const PageSetup &setup = main_->pageSetup();
    paper_ = setup.paperSizeMm();
    Area a;
    a.report = main_;
    a.cursor = ColumnCursor(columnsOf(setup, 0.0), setup.columnFill);
    a.columnHeader = main_->band(BandKind::ColumnHeader);
    a.columnFooter = main_->band(BandKind::ColumnFooter);
    areas_.push_back(std::move(a));
    // The page header of the first page already shows the first row.
    if (main_->pipeline())
        main_->pipeline()->first();
    startPage();
    runReport(main_, true);
    endColumn(areas_.back());
    finishPage();
    sink_.finish(pagesDone_, resources_);
    return pagesDone_;
}

} // namespace reportengine
