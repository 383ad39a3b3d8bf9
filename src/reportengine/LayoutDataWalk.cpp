// The data walk: a report's rows, its group breaks and its child reports,
// each band handed to placement as it comes.
#include "LayoutEngine_p.h"

namespace reportengine {

using namespace layout;

namespace {
// Depth first, in element order: each Calc is collected, and a Region is searched through its own
// elements; a Calc is not searched further, and other elements are skipped.
void collectCalcs(const std::vector<std::unique_ptr<Element>> &elements, std::vector<Calc *> &out)
{
    for (const auto &element : elements) {
        if (auto *calc = dynamic_cast<Calc *>(element.get()))
            out.push_back(calc);
        else if (auto *region = dynamic_cast<Region *>(element.get()))
            collectCalcs(region->elements(), out);
    }
}

// Collects each DataText field bound to the given pipeline or to none; a name already present in
// any letter case is not added again, so the first spelling wins.
void collectFields(const std::vector<std::unique_ptr<Element>> &elements, PipelineSource *pipeline, QStringList &out)
{
    for (const auto &element : elements) {
        if (auto *text = dynamic_cast<DataText *>(element.get())) {
            if ((!text->pipeline() || text->pipeline() == pipeline)
                && !out.contains(text->fieldName(), Qt::CaseInsensitive))
                out << text->fieldName();
        } else if (auto *region = dynamic_cast<Region *>(element.get())) {
            collectFields(region->elements(), pipeline, out);
        }
    }
}
} // namespace

// ---- reports ----------------------------------------------------------------

const std::vector<Calc *> &LayoutEngine::calcsOf(Report *report)
{
    // Built on the first request for a report and reused after that. The order is fixed (report
    // bands, then each group's header and footer in group order), and it is the order in which
    // calcs are reset and accumulated.
    if (!calcs_.contains(report)) {
        std::vector<Calc *> calcs;
        for (BandKind kind : {BandKind::Title, BandKind::PageHeader, BandKind::ColumnHeader, BandKind::Detail,
                              BandKind::ColumnFooter, BandKind::PageFooter, BandKind::Summary})
            if (Band *band = report->band(kind))
                collectCalcs(band->elements(), calcs);
        for (const auto &group : report->groups()) {
            if (group->header())
                collectCalcs(group->header()->elements(), calcs);
            if (group->footer())
                collectCalcs(group->footer()->elements(), calcs);
        }
        calcs_[report] = std::move(calcs);
    }
    return calcs_[report];
}

const QStringList &LayoutEngine::footerFieldsOf(Report *report)
{
    // Only group footers are scanned: their fields are the ones copied into the walk's lastRow
    // after every row.
    if (!footerFields_.contains(report)) {
        QStringList fields;
        for (const auto &group : report->groups())
            if (group->footer())
                collectFields(group->footer()->elements(), report->pipeline(), fields);
        footerFields_[report] = fields;
    }
    return footerFields_[report];
}

// One report's walk over its rows: the group keys, the row its group
// footers read, and where its kept-together groups began.
struct LayoutEngine::RowWalk {
    // keptFrom and innerKeptFrom hold one entry per group level; -1 means no kept range is open at
    // that level.
    RowWalk(Report *report, const std::vector<Calc *> &calcs, const QStringList &footerFields, bool leftToRight)
        : report(report), pipeline(report->pipeline()), groups(report->groups()), calcs(calcs),
          footerFields(footerFields), leftToRight(leftToRight), keptFrom(groups.size(), -1.0),
          innerKeptFrom(groups.size(), -1)
    {}
    int groupCount() const { return int(groups.size()); }
    Group *group(int level) const { return groups[size_t(level)].get(); }

    Report *report;
    PipelineSource *pipeline;
    // Held by reference: the walk must not outlive the report's groups or the calc and field lists
    // it was built from.
    const std::vector<std::unique_ptr<Group>> &groups;
    const std::vector<Calc *> &calcs;
    const QStringList &footerFields;
    // Read from the area's cursor when the walk starts; used as the full-width flag for group
    // headers and footers.
    const bool leftToRight;
    QHash<QString, QVariant> lastRow; // the fields the group footers read, of the row before
    int collectingLevel = -1;         // the kept group the page area collects whole
    // Kept-together groups of a child captured in a block: where each began.
    std::vector<double> keptFrom;
    // Kept groups inside the one collected: the entry where each begins.
    std::vector<qsizetype> innerKeptFrom;
};

// The main pipeline is already on its first row here, because run() moves it there before the
// first page header.
void LayoutEngine::runMainReport()
{
    startReport(main_);
    placeRows(main_);
    finishReport(main_);
}

void LayoutEngine::runChildReport(Report *child)
{
    // beforePrint runs before the calcs are reset and the title prints; the pipeline is then put
    // back on its first row, so each run of the child starts its rows over.
    if (child->beforePrint())
        child->beforePrint()();
    startReport(child);
    if (child->pipeline())
        child->pipeline()->first();
    placeRows(child);
    finishReport(child);
}

void LayoutEngine::startReport(Report *report)
{
    // Resetting before the title means the title sees cleared values; the title is full width and
    // glued to what follows.
    for (Calc *calc : calcsOf(report))
        calc->reset();
    placeBand(report->band(BandKind::Title), report, true, Glue::WithNext);
}

void LayoutEngine::finishReport(Report *report)
{
    // A summary forces a new page only in the outermost page area, when the column already has
    // content and nothing is held; otherwise it follows on. Anything still held is placed at the
    // end.
    const bool onPage = mode() == Mode::PlacingOnPage;
    if (Band *summary = report->band(BandKind::Summary)) {
        if (summary->newPage() && onPage && pageAreas_.size() == 1 && area().cursor.hasContent() && !pageArea().held)
            newPage();
        placeBand(summary, report, true);
    }
    if (onPage)
        flushHeld(pageArea());
}

void LayoutEngine::placeRows(Report *report)
{
    PipelineSource *pipeline = report->pipeline();
    // Without a pipeline the detail band prints exactly once.
    if (!pipeline) {
        placeBand(report->band(BandKind::Detail), report, false);
        return;
    }
    RowWalk walk(report, calcsOf(report), footerFieldsOf(report), area().cursor.fill() == ColumnFill::LeftToRight);
    const int groupCount = walk.groupCount();
    QVector<QVariant> previous, keys(groupCount);
    bool first = true;
    while (!pipeline->eof()) {
        for (int i = 0; i < groupCount; ++i) {
            Group *group = walk.group(i);
            // Each group key comes from the group's own pipeline when it has one, else from the
            // report's.
            keys[i] = (group->pipeline() ? group->pipeline() : pipeline)->value(group->fieldName());
        }
        // The first row opens every group (level 0). When level equals groupCount nothing closes
        // and openGroups opens nothing. With two groups and level 1, only the inner group closes
        // and reopens.
        const int level = first ? 0 : groupBreakLevel(previous, keys);
        if (!first && level < groupCount)
            closeGroups(walk, level);
        openGroups(walk, level, first);
        placeRow(walk);
        previous = keys;
        first = false;
        pipeline->next();
    }
    // After the last row all groups close, innermost first; an empty pipeline leaves first true,
    // so nothing closes.
    if (!first && groupCount > 0)
        closeGroups(walk, 0);
}

void LayoutEngine::placeRow(RowWalk &walk)
{
    // Calcs accumulate before the detail band, so the detail already shows totals that include
    // this row; a calc with no field name receives an invalid QVariant.
    for (Calc *calc : walk.calcs) {
        PipelineSource *source = calc->pipeline() ? calc->pipeline() : walk.pipeline;
        calc->accumulate(calc->fieldName().isEmpty() ? QVariant() : source->value(calc->fieldName()));
    }
    placeBand(walk.report->band(BandKind::Detail), walk.report, false);
    // Saved after the row and keyed in lower case. When the next row breaks a group, the pipeline
    // is already on that row, so the footers read these values of the group's last row.
    for (const QString &field : walk.footerFields)
        walk.lastRow.insert(field.toLower(), walk.pipeline->value(field));
}

void LayoutEngine::openGroups(RowWalk &walk, int level, bool firstRow)
{
    // Groups open from the outermost down; calcs tied to a group are reset as that group starts.
    for (int i = level; i < walk.groupCount(); ++i) {
        Group *group = walk.group(i);
        for (Calc *calc : walk.calcs)
            if (calc->resetGroup() == group)
                calc->reset();
        // A new page is skipped on the first row, while capturing, on an empty column and while a
        // kept group is being collected.
        if (group->newPage() && !firstRow && mode() == Mode::PlacingOnPage && pageArea().cursor.hasContent()
            && !pageArea().kept.collecting)
            newPage();
        // This runs before the header is placed, so a collected group takes its own header with
        // it.
        if (group->keepTogether())
            keepGroupTogether(walk, i);
        placeBand(group->header(), walk.report, walk.leftToRight, Glue::WithNext,
                  group->reprintHeader() ? group : nullptr);
    }
}

void LayoutEngine::closeGroups(RowWalk &walk, int downTo)
{
    // The footers render from a snapshot built from lastRow (no pipeline when no footer field is
    // read); the previous snapshot is restored afterwards.
    BandLayout::Snapshot saved = bands_.snapshot();
    bands_.snapshot() = {walk.footerFields.isEmpty() ? nullptr : walk.pipeline, walk.lastRow};
    // Innermost first: each footer is glued to what came before it, and its kept range ends right
    // after it.
    for (int i = walk.groupCount() - 1; i >= downTo; --i) {
        placeBand(walk.group(i)->footer(), walk.report, walk.leftToRight, Glue::WithPrevious);
        endKeptGroup(walk, i);
        // The group is over: the pages after it do not repeat its header.
        if (mode() == Mode::PlacingOnPage)
            std::erase_if(pageArea().reprints,
                          [group = walk.group(i)](const Reprint &reprint) { return reprint.group == group; });
    }
    bands_.snapshot() = std::move(saved);
}

void LayoutEngine::keepGroupTogether(RowWalk &walk, int level)
{
    // In a block only the top y is noted; endKeptGroup turns it into a keep range of the captured
    // block.
    if (mode() == Mode::CapturingBlock) {
        walk.keptFrom[size_t(level)] = area().cursor.y();
        return;
    }
    KeptGroup &kept = pageArea().kept;
    // The first kept group opened while nothing is being collected starts the collection, and its
    // minRowsAtCut applies to it. A kept group opened while collecting, including one of a child
    // inside a parent's collected group, only notes the block index where it begins.
    if (walk.collectingLevel < 0 && !kept.collecting) {
        walk.collectingLevel = level;
        kept.collecting = true;
        kept.minRowsAtCut = walk.group(level)->minRowsAtCut();
    } else if (kept.collecting) {
        walk.innerKeptFrom[size_t(level)] = qsizetype(kept.blocks.size());
    }
}

void LayoutEngine::endKeptGroup(RowWalk &walk, int level)
{
    // Ending the collecting level places the whole collected group at once.
    if (walk.collectingLevel == level) {
        walk.collectingLevel = -1;
        placeKeptGroup(pageArea());
    }
    // An inner range is the run of collected blocks from its start to now, footer included.
    if (qsizetype &from = walk.innerKeptFrom[size_t(level)]; from >= 0) {
        KeptGroup &kept = pageArea().kept;
        kept.inner.push_back({size_t(from), kept.blocks.size()});
        from = -1;
    }
    // keptFrom is only set while capturing, so captures_.back() is the capture this walk fills; a
    // range with no height is dropped.
    if (double &top = walk.keptFrom[size_t(level)]; top >= 0) {
        const double bottom = area().cursor.reachedBottom();
        if (bottom > top + Epsilon)
            captures_.back().block->keeps.push_back({top, bottom});
        top = -1;
    }
}

std::vector<LayoutEngine::Placed> LayoutEngine::runSpanning(SubReport *sub)
{
    // Lays the child out as a list in its own page area on top of pageAreas_, flowing through the
    // parent's columns and pages.
    Report *child = sub->childReport();
    // A list whose column heading no longer fits starts on the next column.
    if (pageArea().cursor.room() < visibleHeight(child->band(BandKind::ColumnHeader))
                                       + visibleHeight(child->band(BandKind::ColumnFooter)) - Epsilon)
        advance(pageArea());
    PageArea &parent = pageArea();
    PageArea &list = pageAreas_.emplace_back(child);
    list.leftInParent = sub->rect().left();
    list.ownColumns = columnsOf(child->pageSetup(), 0.0);
    // On the next pages the list starts where the parent's columns start,
    // under the group headers the parent prints again there.
    list.fresh = nextPagesRoom(parent) - visibleHeight(list.columnFooter) - visibleHeight(list.columnHeader);
    list.roomBeforeReprints = list.fresh;
    // The page count and item counts taken here tell whether the child printed anything after its
    // headings.
    const int startPage = pagesDone_;
    const size_t beforeHeader = page_.items.size();
    const double top = parent.cursor.y();
    startListColumn(list, parent);
    const size_t afterHeader = page_.items.size();
    runChildReport(child);
    if (pagesDone_ == startPage && page_.items.size() == afterHeader) {
        // A list that printed nothing shows no headings either.
        page_.items.resize(beforeHeader);
        list.cursor.startPage(top, list.cursor.bottom());
    }
    // Prints the list's column footer in its last column.
    endColumn(list);
    const double end = list.cursor.reachedBottom();
    // Taken before the list's area is popped, since it reads that area.
    std::vector<Placed> lastRows = lastRowsOf(list, parent, end);
    pageAreas_.pop_back();
    PageArea &outer = pageArea();
    // The parent's cursor moves down to the list's lowest point in the current column, so the
    // parent goes on below the list.
    const double height = end - outer.cursor.y();
    if (height > Epsilon)
        outer.cursor.place(height, true);
    return lastRows;
}

std::vector<LayoutEngine::Placed> LayoutEngine::lastRowsOf(PageArea &list, const PageArea &parent, double end)
{
    // Taken back for a footer of the parent that does not fit below them,
    // the rows go on in the list's first column.
    if (list.lastPlaced.empty() || list.lastPlaced.back().page != pagesDone_
        || list.lastPlaced.back().endItem != page_.items.size())
        return {};
    std::vector<Placed> lastRows = std::move(list.lastPlaced);
    const int column = list.cursor.fill() == ColumnFill::TopToBottom ? list.cursor.column() : 0;
    // Moves the rows into parent coordinates: with the parent column at 20 and list columns at 25
    // and 75, rows in column 1 get x = 20 + 75 - 25 = 70.
    const double x = parent.cursor.currentColumnX() + list.cursor.currentColumnX() - list.cursor.columnX(0);
    for (Placed &placed : lastRows) {
        placed.origin.setX(x);
        placed.column = parent.cursor.column();
        // Beside another column of the list, the parent goes on below both.
        placed.keepCursor = column > 0 || qAbs(placed.bottom - end) > Epsilon;
    }
    return lastRows;
}

Block LayoutEngine::layoutChildBlock(SubReport *sub)
{
    Block result;
    // The capture points at result, so everything the child places while it is last on captures_
    // is embedded there.
    BlockCapture &capture = captures_.emplace_back(sub->childReport(), result);
    try {
        captureChild(capture);
    } catch (...) {
        // Popped on failure too, so captures_ never keeps a capture whose block is gone.
        captures_.pop_back();
        throw;
    }
    captures_.pop_back();
    return result;
}

void LayoutEngine::captureChild(BlockCapture &capture)
{
    Block &result = *capture.block;
    const bool fullWidth = capture.cursor.fill() == ColumnFill::LeftToRight;
    // The headings sit at y 0 and the content flag is cleared, so they count as headings and not
    // as content.
    if (std::optional<Block> header = columnHeaderOf(capture)) {
        // In a block, the headings are never cut off from the first row.
        header->glue = Glue::WithNext;
        capture.put(std::move(*header), capture.cursor.place(header->height, fullWidth));
        capture.cursor.clearContent();
    }
    const size_t afterHeader = result.items.size();
    runChildReport(capture.report);
    if (result.items.size() == afterHeader) {
        // A list that printed nothing shows no headings either.
        result.items.clear();
        result.breaks.clear();
        capture.cursor.startPage(0.0, Unbounded);
    }
    // The column footer goes right below the last content, since a capture's column has no bottom.
    if (std::optional<Block> footer = bands_.render(capture.columnFooter, capture.report, false))
        capture.put(std::move(*footer), QPointF(capture.cursor.currentColumnX(), capture.cursor.y()));
    // The block is as tall as the lowest point the cursor reached.
    result.height = capture.cursor.reachedBottom();
}

} // namespace reportengine
