// The data walk: a report's rows, its group breaks and its child reports,
// each band handed to placement as it comes.
#include "LayoutEngine.h"

namespace reportengine {

using namespace layout;

namespace {
void collectCalcs(const std::vector<std::unique_ptr<Element>> &elements, std::vector<Calc *> &out)
{
    for (const auto &element : elements) {
        if (auto *calc = dynamic_cast<Calc *>(element.get()))
            out.push_back(calc);
        else if (auto *region = dynamic_cast<Region *>(element.get()))
            collectCalcs(region->elements(), out);
    }
}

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
    auto it = calcs_.find(report);
    if (it != calcs_.end())
        return it->second;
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
    return calcs_.emplace(report, std::move(calcs)).first->second;
}

const QStringList &LayoutEngine::footerFieldsOf(Report *report)
{
    auto it = footerFields_.find(report);
    if (it != footerFields_.end())
        return it->second;
    QStringList fields;
    for (const auto &group : report->groups())
        if (group->footer())
            collectFields(group->footer()->elements(), report->pipeline(), fields);
    return footerFields_.emplace(report, fields).first->second;
}

void LayoutEngine::runReport(Report *report, bool started)
{
    if (report != main_ && report->beforePrint())
        report->beforePrint()();
    const std::vector<Calc *> &calcs = calcsOf(report);
    for (Calc *calc : calcs)
        calc->reset();
    PipelineSource *pipeline = report->pipeline();
    const bool leftToRight = area().cursor.fill() == ColumnFill::LeftToRight;

    placeBand(report->band(BandKind::Title), report, true, Glue::WithNext);

    Band *detail = report->band(BandKind::Detail);
    const auto &groups = report->groups();
    const int groupCount = int(groups.size());
    if (!pipeline) {
        placeBand(detail, report, false);
    } else {
        const QStringList footerFields = footerFieldsOf(report);
        QHash<QString, QVariant> lastRow;
        int bufferingLevel = -1;
        // Kept-together groups of a child laid out in block mode: where each began.
        std::vector<double> keptFrom(size_t(groupCount), -1.0);
        // Kept groups inside the one being buffered: where their entries begin.
        std::vector<qsizetype> innerKeptFrom(size_t(groupCount), -1);
        auto closeGroups = [&](int downTo) {
            BandLayout::Snapshot saved = bands_.snapshot();
            bands_.snapshot() = {footerFields.isEmpty() ? nullptr : pipeline, lastRow};
            for (int i = groupCount - 1; i >= downTo; --i) {
                placeBand(groups[size_t(i)]->footer(), report, leftToRight, Glue::WithPrevious);
                if (bufferingLevel == i) {
                    bufferingLevel = -1;
                    flushBuffer(area());
                }
                if (innerKeptFrom[size_t(i)] >= 0) {
                    area().keptRanges.emplace_back(size_t(innerKeptFrom[size_t(i)]), area().buffer.size());
                    innerKeptFrom[size_t(i)] = -1;
                }
                if (keptFrom[size_t(i)] >= 0) {
                    const double top = keptFrom[size_t(i)];
                    const double bottom = area().cursor.reachedBottom();
                    if (bottom > top + Epsilon)
                        capture_.back().block->keeps.push_back({top, bottom});
                    keptFrom[size_t(i)] = -1;
                }
            }
            bands_.snapshot() = std::move(saved);
        };

        QVector<QVariant> previous, keys(groupCount);
        bool first = true;
        if (!started)
            pipeline->first();
        while (!pipeline->eof()) {
            for (int i = 0; i < groupCount; ++i) {
                PipelineSource *source = groups[size_t(i)]->pipeline() ? groups[size_t(i)]->pipeline() : pipeline;
                keys[i] = source->value(groups[size_t(i)]->fieldName());
            }
            const int level = first ? 0 : groupBreakLevel(previous, keys);
            if (!first && level < groupCount)
                closeGroups(level);
            for (int i = level; i < groupCount; ++i) {
                Group *group = groups[size_t(i)].get();
                for (Calc *calc : calcs)
                    if (calc->resetGroup() == group)
                        calc->reset();
                if (group->newPage() && !first && bounded() && area().cursor.hasContent() && !area().buffering)
                    newPage();
                if (group->keepTogether()) {
                    if (!bounded()) {
                        keptFrom[size_t(i)] = area().cursor.y();
                    } else if (bufferingLevel < 0 && !area().buffering) {
                        bufferingLevel = i;
                        area().buffering = true;
                    } else if (area().buffering) {
                        innerKeptFrom[size_t(i)] = qsizetype(area().buffer.size());
                    }
                }
                placeBand(group->header(), report, leftToRight, Glue::WithNext);
            }
            for (Calc *calc : calcs) {
                PipelineSource *source = calc->pipeline() ? calc->pipeline() : pipeline;
                calc->accumulate(calc->fieldName().isEmpty() ? QVariant() : source->value(calc->fieldName()));
            }
            placeBand(detail, report, false);
            if (!footerFields.isEmpty())
                for (const QString &field : footerFields)
                    lastRow.insert(field.toLower(), pipeline->value(field));
            previous = keys;
            first = false;
            pipeline->next();
        }
        if (!first && groupCount > 0)
            closeGroups(0);
    }

    if (Band *summary = report->band(BandKind::Summary)) {
        if (summary->newPage() && bounded() && areas_.size() == 1 && area().cursor.hasContent() && !area().held)
            newPage();
        placeBand(summary, report, true);
    }
    if (bounded())
        flushHeld(area());
}

std::vector<LayoutEngine::Area::Placed> LayoutEngine::runSpanning(SubReport *sub)
{
    Report *child = sub->childReport();
    const PageSetup &setup = child->pageSetup();
    // A list whose column heading no longer fits starts on the next column.
    if (area().cursor.room() < visibleHeight(child->band(BandKind::ColumnHeader))
                                   + visibleHeight(child->band(BandKind::ColumnFooter)) - Epsilon)
        advance(area());
    Area &parent = area();
    Area a;
    a.report = child;
    a.cursor = ColumnCursor({}, setup.columnFill);
    a.leftInParent = sub->rect().left();
    a.ownColumns = columnsOf(setup, 0.0);
    a.columnHeader = child->band(BandKind::ColumnHeader);
    a.columnFooter = child->band(BandKind::ColumnFooter);
    // On the next pages the list starts where the parent's columns start.
    a.fresh = parent.fresh - visibleHeight(a.columnFooter) - visibleHeight(a.columnHeader);
    areas_.push_back(std::move(a));
    const int startPage = pagesDone_;
    const size_t beforeHeader = page_.items.size();
    const double top = parent.cursor.y();
    startListColumn(areas_.back(), parent);
    const size_t afterHeader = page_.items.size();
    runReport(child);
    Area &list = areas_.back();
    if (pagesDone_ == startPage && page_.items.size() == afterHeader) {
        // A list that printed nothing shows no headings either.
        page_.items.resize(beforeHeader);
        list.cursor.startPage(top, list.cursor.bottom());
    }
    endColumn(list);
    const double end = list.cursor.reachedBottom();
    // The list's last rows, for a footer of the parent that does not fit
    // below them; taken back, they go on in the list's first column.
    std::vector<Area::Placed> lastRows;
    if (!list.lastPlaced.empty() && list.lastPlaced.back().page == pagesDone_
        && list.lastPlaced.back().endItem == page_.items.size()) {
        lastRows = std::move(list.lastPlaced);
        const Area &outer = areas_[areas_.size() - 2];
        const int column = list.cursor.fill() == ColumnFill::TopToBottom ? list.cursor.column() : 0;
        const double x = outer.cursor.currentColumnX() + list.cursor.currentColumnX() - list.cursor.columnX(0);
        for (Area::Placed &placed : lastRows) {
            placed.origin.setX(x);
            placed.column = outer.cursor.column();
            // Beside another column of the list, the parent goes on below both.
            placed.keepCursor = column > 0 || qAbs(placed.bottom - end) > Epsilon;
        }
    }
    areas_.pop_back();
    Area &outer = area();
    const double height = end - outer.cursor.y();
    if (height > Epsilon)
        outer.cursor.place(height, true);
    return lastRows;
}

Block LayoutEngine::layoutChildBlock(SubReport *sub)
{
    Report *child = sub->childReport();
    const PageSetup &setup = child->pageSetup();
    Block result;
    capture_.push_back({&result, false});
    Area a;
    a.report = child;
    a.cursor = ColumnCursor(columnsOf(setup, 0.0), setup.columnFill);
    a.columnHeader = child->band(BandKind::ColumnHeader);
    a.columnFooter = child->band(BandKind::ColumnFooter);
    a.cursor.startPage(0.0, Unbounded);
    a.fresh = Unbounded;
    areas_.push_back(std::move(a));
    try {
        placeColumnHeader(areas_.back());
        const size_t afterHeader = result.items.size();
        runReport(child);
        if (result.items.size() == afterHeader) {
            // A list that printed nothing shows no headings either.
            result.items.clear();
            result.breaks.clear();
            areas_.back().cursor.startPage(0.0, Unbounded);
        }
        endColumn(areas_.back());
    } catch (...) {
        areas_.pop_back();
        capture_.pop_back();
        throw;
    }
    result.height = areas_.back().cursor.reachedBottom();
    areas_.pop_back();
    capture_.pop_back();
    return result;
}

} // namespace reportengine
