#include "LayoutEngine.h"

#include "DisplayFormat.h"
#include "TextMetrics.h"

#include <cmath>

namespace reportengine {

namespace {
constexpr double Unbounded = 1.0e9;
constexpr double Epsilon = 0.001;

std::vector<double> columnsOf(const PageSetup &setup, double offset)
{
    std::vector<double> columns;
    for (int i = 0; i < setup.effectiveColumnCount(); ++i)
        columns.push_back(offset + setup.columnPositionMm(i));
    return columns;
}

double visibleHeight(Band *band)
{
    return band && band->isVisible() ? band->heightMm() : 0.0;
}

void collectCalcs(const std::vector<std::unique_ptr<Element>> &elements, std::vector<Calc *> &out)
{
    for (const auto &element : elements) {
        if (auto *calc = dynamic_cast<Calc *>(element.get()))
            out.push_back(calc);
        else if (auto *region = dynamic_cast<Region *>(element.get()))
            collectCalcs(region->elements(), out);
    }
}

void collectFields(const std::vector<std::unique_ptr<Element>> &elements, PipelineSource *pipeline,
                   QStringList &out)
{
    for (const auto &element : elements) {
        if (auto *text = dynamic_cast<DataText *>(element.get())) {
            if ((!text->pipeline() || text->pipeline() == pipeline) && !out.contains(text->fieldName(), Qt::CaseInsensitive))
                out << text->fieldName();
        } else if (auto *region = dynamic_cast<Region *>(element.get())) {
            collectFields(region->elements(), pipeline, out);
        }
    }
}
} // namespace

LayoutEngine::LayoutEngine(Report *report) : main_(report) {}

// ---- pages ------------------------------------------------------------------

double LayoutEngine::contentBottom() const
{
    const PageSetup &setup = main_->pageSetup();
    return paper_.height() - setup.marginBottomMm - visibleHeight(main_->band(BandKind::PageFooter));
}

void LayoutEngine::startPage()
{
    const PageSetup &setup = main_->pageSetup();
    Page page;
    page.sizeMm = paper_;
    model_.pages.push_back(std::move(page));

    double top = setup.marginTopMm;
    if (Band *header = main_->band(BandKind::PageHeader)) {
        if (auto block = renderBand(header, main_, false)) {
            putBlock(*block, QPointF(setup.marginLeftMm, top));
            top += block->height;
        }
    }
    double bottom = contentBottom();
    for (size_t i = 0; i < areas_.size(); ++i) {
        Area &a = areas_[i];
        if (i > 0)
            top = areas_[i - 1].cursor.y();
        const double areaBottom = (i == 0 ? bottom : areas_[i - 1].cursor.bottom()) - visibleHeight(a.columnFooter);
        a.cursor.startPage(top, areaBottom);
        placeColumnHeader(a);
    }
}

void LayoutEngine::finishPage()
{
    const PageSetup &setup = main_->pageSetup();
    if (Band *footer = main_->band(BandKind::PageFooter)) {
        if (auto block = renderBand(footer, main_, false))
            putBlock(*block, QPointF(setup.marginLeftMm, paper_.height() - setup.marginBottomMm - block->height));
    }
}

void LayoutEngine::newPage()
{
    for (auto it = areas_.rbegin(); it != areas_.rend(); ++it)
        endColumn(*it);
    finishPage();
    startPage();
}

void LayoutEngine::endColumn(Area &a)
{
    if (!a.columnFooter)
        return;
    auto block = renderBand(a.columnFooter, a.report, false);
    if (!block)
        return;
    const double x = a.cursor.columnX(a.cursor.fill() == ColumnFill::TopToBottom ? a.cursor.column() : 0);
    const double y = a.columnFooter->alignToBottom() && bounded() ? a.cursor.bottom() : a.cursor.y();
    putBlock(*block, QPointF(x, y));
}

void LayoutEngine::nextColumn(Area &a)
{
    endColumn(a);
    a.cursor.nextColumn(a.cursor.top());
    placeColumnHeader(a);
}

void LayoutEngine::placeColumnHeader(Area &a)
{
    if (!a.columnHeader)
        return;
    // Left to right, the header takes one full row per page.
    if (a.cursor.fill() == ColumnFill::LeftToRight && a.cursor.hasContent())
        return;
    auto block = renderBand(a.columnHeader, a.report, false);
    if (!block)
        return;
    const bool fullWidth = a.cursor.fill() == ColumnFill::LeftToRight;
    putBlock(*block, a.cursor.place(block->height, fullWidth));
    a.cursor.clearContent();
}

// ---- placing ----------------------------------------------------------------

void LayoutEngine::putBlock(const Block &block, QPointF at)
{
    const bool hasVars = !block.vars.empty();
    if (!capture_.empty()) {
        Block *target = capture_.back();
        if (hasVars && target->vars.size() < target->items.size())
            target->vars.resize(target->items.size(), -1);
        for (size_t i = 0; i < block.items.size(); ++i) {
            PageItem item = block.items[i];
            item.rect.translate(at);
            target->items.push_back(std::move(item));
            if (hasVars || !target->vars.empty())
                target->vars.push_back(hasVars ? block.vars[i] : -1);
        }
        return;
    }
    Page &page = model_.pages.back();
    const int pageIndex = model_.pageCount() - 1;
    for (size_t i = 0; i < block.items.size(); ++i) {
        PageItem item = block.items[i];
        item.rect.translate(at);
        if (hasVars && block.vars[i] >= 0)
            pagePending_.push_back({{pageIndex, int(page.items.size())}, block.vars[i]});
        page.items.push_back(std::move(item));
    }
}

void LayoutEngine::placeBlock(Block block, bool fullWidth)
{
    Area &a = area();
    if (a.buffering) {
        a.buffer.emplace_back(std::move(block), fullWidth);
        return;
    }
    if (bounded()) {
        for (;;) {
            const ColumnCursor::Move move = a.cursor.moveFor(block.height, fullWidth);
            if (move == ColumnCursor::Move::NextColumn)
                nextColumn(a);
            else if (move == ColumnCursor::Move::NextPage)
                newPage();
            else
                break;
        }
        if (!a.cursor.fits(block.height, fullWidth)) {
            placeCut(a, std::move(block), fullWidth);
            return;
        }
    }
    putBlock(block, a.cursor.place(block.height, fullWidth));
}

// A block taller than a whole column: cut it between items, column after column.
void LayoutEngine::placeCut(Area &a, Block block, bool fullWidth)
{
    const double room = a.cursor.spaceLeft();
    Block head, rest;
    const bool vars = !block.vars.empty();
    for (size_t i = 0; i < block.items.size(); ++i) {
        Block &target = block.items[i].rect.bottom() <= room + Epsilon ? head : rest;
        target.items.push_back(block.items[i]);
        if (vars)
            target.vars.push_back(block.vars[i]);
    }
    if (head.items.empty() || rest.items.empty()) {
        // Nothing can be cut off: let it overflow the column.
        putBlock(block, a.cursor.place(block.height, fullWidth));
        return;
    }
    double cut = block.height;
    for (const PageItem &item : rest.items)
        cut = std::min(cut, item.rect.top());
    for (PageItem &item : rest.items)
        item.rect.translate(0, -cut);
    rest.height = block.height - cut;
    head.height = std::min(room, block.height);
    putBlock(head, a.cursor.place(head.height, fullWidth));
    if (a.cursor.fill() == ColumnFill::TopToBottom && !a.cursor.isLastColumn())
        nextColumn(a);
    else
        newPage();
    placeBlock(std::move(rest), fullWidth);
}

void LayoutEngine::flushBuffer(Area &a)
{
    a.buffering = false;
    auto buffer = std::move(a.buffer);
    a.buffer.clear();
    double total = 0;
    for (const auto &entry : buffer)
        total += entry.first.height;
    // Move the group only when it would then fit in a fresh column; a group
    // taller than a column is split wherever it starts.
    const double freshColumn = a.cursor.bottom() - a.cursor.top() - visibleHeight(a.columnHeader);
    if (bounded() && !a.cursor.fits(total) && a.cursor.hasContent() && total <= freshColumn + Epsilon) {
        if (a.cursor.fill() == ColumnFill::TopToBottom && !a.cursor.isLastColumn())
            nextColumn(a);
        else
            newPage();
    }
    for (auto &entry : buffer)
        placeBlock(std::move(entry.first), entry.second);
}

void LayoutEngine::placeBand(Band *band, Report *report, bool fullWidth)
{
    if (!band)
        return;
    const bool allowSpan = bounded() && !area().buffering;
    auto block = renderBand(band, report, allowSpan);
    if (!block)
        return;
    if (!block->span) {
        placeBlock(std::move(*block), fullWidth);
        return;
    }
    SubReport *sub = block->span;
    const double trailing = block->spanTrailing;
    block->height = std::min(block->height, std::max(0.0, sub->rect().top()));
    block->span = nullptr;
    placeBlock(std::move(*block), fullWidth);
    Area &parent = area();
    const int column = parent.cursor.fill() == ColumnFill::TopToBottom ? parent.cursor.column() : 0;
    runSpanning(sub, parent.cursor.columnX(column) + sub->rect().left());
    if (trailing > Epsilon)
        placeBlock(Block{trailing, {}, {}, nullptr, 0}, fullWidth);
}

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

    placeBand(report->band(BandKind::Title), report, true);

    Band *detail = report->band(BandKind::Detail);
    const auto &groups = report->groups();
    const int groupCount = int(groups.size());
    if (!pipeline) {
        placeBand(detail, report, false);
    } else {
        const QStringList footerFields = footerFieldsOf(report);
        QHash<QString, QVariant> lastRow;
        int bufferingLevel = -1;
        auto closeGroups = [&](int downTo) {
            PipelineSource *savedPipeline = snapshotPipeline_;
            QHash<QString, QVariant> savedSnapshot = snapshot_;
            snapshotPipeline_ = footerFields.isEmpty() ? nullptr : pipeline;
            snapshot_ = lastRow;
            for (int i = groupCount - 1; i >= downTo; --i) {
                placeBand(groups[size_t(i)]->footer(), report, leftToRight);
                if (bufferingLevel == i) {
                    bufferingLevel = -1;
                    flushBuffer(area());
                }
            }
            snapshotPipeline_ = savedPipeline;
            snapshot_ = savedSnapshot;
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
                if (group->keepTogether() && bufferingLevel < 0 && bounded() && !area().buffering) {
                    bufferingLevel = i;
                    area().buffering = true;
                }
                placeBand(group->header(), report, leftToRight);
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
        if (summary->newPage() && bounded() && areas_.size() == 1 && area().cursor.hasContent())
            newPage();
        placeBand(summary, report, true);
    }
}

void LayoutEngine::runSpanning(SubReport *sub, double left)
{
    Report *child = sub->childReport();
    const PageSetup &setup = child->pageSetup();
    Area &parent = area();
    Area a;
    a.report = child;
    a.cursor = ColumnCursor(columnsOf(setup, left), setup.columnFill);
    a.columnHeader = child->band(BandKind::ColumnHeader);
    a.columnFooter = child->band(BandKind::ColumnFooter);
    a.cursor.startPage(parent.cursor.y(), parent.cursor.bottom() - visibleHeight(a.columnFooter));
    areas_.push_back(std::move(a));
    placeColumnHeader(areas_.back());
    runReport(child);
    endColumn(areas_.back());
    const double end = areas_.back().cursor.reachedBottom();
    areas_.pop_back();
    Area &outer = area();
    const double height = end - outer.cursor.y();
    if (height > Epsilon)
        putBlock(Block{}, outer.cursor.place(height, true));
}

LayoutEngine::Block LayoutEngine::layoutChildBlock(SubReport *sub)
{
    Report *child = sub->childReport();
    const PageSetup &setup = child->pageSetup();
    Block result;
    capture_.push_back(&result);
    Area a;
    a.report = child;
    a.cursor = ColumnCursor(columnsOf(setup, 0.0), setup.columnFill);
    a.columnHeader = child->band(BandKind::ColumnHeader);
    a.columnFooter = child->band(BandKind::ColumnFooter);
    a.cursor.startPage(0.0, Unbounded);
    areas_.push_back(std::move(a));
    try {
        placeColumnHeader(areas_.back());
        runReport(child);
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

// ---- bands and elements -----------------------------------------------------

std::optional<LayoutEngine::Block> LayoutEngine::renderBand(Band *band, Report *report, bool allowSpan)
{
    if (!band)
        return std::nullopt;
    if (band->beforePrint())
        band->beforePrint()();
    if (!band->isVisible())
        return std::nullopt;
    SubReport *span = nullptr;
    if (allowSpan) {
        for (const auto &element : band->elements()) {
            auto *sub = dynamic_cast<SubReport *>(element.get());
            if (sub && sub->isVisible() && sub->spanPages()) {
                span = sub;
                break;
            }
        }
    }
    Block block = layoutContainer(band->elements(), band->heightMm(), band->stretch(), report, span);
    if (span) {
        block.span = span;
        block.spanTrailing = std::max(0.0, band->heightMm() - span->rect().bottom());
    }
    return block;
}

const LayoutEngine::FontRef &LayoutEngine::fontFor(const TextElement *element)
{
    FontRef &ref = fonts_[element];
    const QFont font = element->font();
    if (!ref.metrics || !(ref.font == font)) {
        ref.font = font;
        const QString key = font.key();
        auto it = fontIndex_.constFind(key);
        if (it == fontIndex_.constEnd()) {
            model_.fonts.push_back(font);
            it = fontIndex_.insert(key, int(model_.fonts.size()) - 1);
        }
        ref.index = it.value();
        ref.metrics = &TextMetrics::forFont(font);
    }
    return ref;
}

int LayoutEngine::imageIndex(const QImage &image)
{
    auto it = imageIndex_.constFind(image.cacheKey());
    if (it != imageIndex_.constEnd())
        return it.value();
    model_.images.push_back(image);
    const int index = int(model_.images.size()) - 1;
    imageIndex_.insert(image.cacheKey(), index);
    return index;
}

QVariant LayoutEngine::readValue(PipelineSource *pipeline, const QString &field) const
{
    if (!pipeline || field.isEmpty())
        return {};
    if (snapshotPipeline_ && pipeline == snapshotPipeline_) {
        auto it = snapshot_.constFind(field.toLower());
        if (it != snapshot_.constEnd())
            return it.value();
    }
    return pipeline->value(field);
}

QString LayoutEngine::textOf(TextElement *element, Report *report, int *pendingVar)
{
    const QLocale locale = main_->locale();
    switch (element->kind()) {
    case ElementKind::Label:
        return static_cast<Label *>(element)->caption();
    case ElementKind::DataText: {
        auto *text = static_cast<DataText *>(element);
        PipelineSource *pipeline = text->pipeline() ? text->pipeline() : report->pipeline();
        return DisplayFormat::format(readValue(pipeline, text->fieldName()), text->displayFormat(), locale,
                                     text->blankWhenZero());
    }
    case ElementKind::Calc: {
        auto *calc = static_cast<Calc *>(element);
        return DisplayFormat::format(QVariant(calc->value()), calc->displayFormat(), locale, calc->blankWhenZero());
    }
    case ElementKind::SystemVariable: {
        auto *variable = static_cast<SystemVariable *>(element);
        const QDateTime when = main_->printDateTime();
        switch (variable->variable()) {
        case SystemVariableKind::PageNumber:
        case SystemVariableKind::PageCount:
        case SystemVariableKind::PageNoDesc:
            varDefs_.push_back({variable->variable(), variable->displayFormat()});
            *pendingVar = int(varDefs_.size()) - 1;
            return QString();
        case SystemVariableKind::PrintDateTime:
            return DisplayFormat::formatDateTime(when, variable->displayFormat().isEmpty()
                                                           ? QStringLiteral("dd/mm/yyyy hh:nn:ss")
                                                           : variable->displayFormat());
        case SystemVariableKind::PrintDate:
            return DisplayFormat::formatDateTime(when, variable->displayFormat().isEmpty()
                                                           ? QStringLiteral("dd/mm/yyyy")
                                                           : variable->displayFormat());
        case SystemVariableKind::PrintTime:
            return DisplayFormat::formatDateTime(when, variable->displayFormat().isEmpty()
                                                           ? QStringLiteral("hh:nn:ss")
                                                           : variable->displayFormat());
        }
        return QString();
    }
    default:
        return QString();
    }
}

LayoutEngine::Block LayoutEngine::layoutContainer(const std::vector<std::unique_ptr<Element>> &elements,
                                                  double designHeight, bool grows, Report *report,
                                                  SubReport *skip)
{
    struct Prepared {
        Element *element;
        QString text;
        int lines = 1;
        int var = -1;
        const FontRef *font = nullptr;
        Block content; // regions and block sub-reports
    };
    std::vector<Prepared> prepared;
    std::vector<StretchItem> stretch;
    prepared.reserve(elements.size());
    stretch.reserve(elements.size());
    for (const auto &owned : elements) {
        Element *element = owned.get();
        if (!element->isVisible() || element == skip)
            continue;
        Prepared p{element, {}, 1, -1, nullptr, {}};
        const QRectF rect = element->rect();
        StretchItem s;
        s.top = rect.top();
        s.height = rect.height();
        s.naturalHeight = rect.height();
        s.anchorBottom = element->anchorBottom();
        s.stretchWithParent = element->stretchWithParent();
        switch (element->kind()) {
        case ElementKind::Label:
        case ElementKind::DataText:
        case ElementKind::Calc:
        case ElementKind::SystemVariable: {
            auto *text = static_cast<TextElement *>(element);
            p.text = textOf(text, report, &p.var);
            p.font = &fontFor(text);
            const double lineHeight = p.font->metrics->lineHeightMm();
            if (text->wordWrap() || text->charWrap() || p.text.contains(QLatin1Char('\n'))
                || p.text.contains(QLatin1Char('\r'))) {
                const FontMetricsMm *metrics = p.font->metrics;
                QStringList lines = breakLines(p.text, rect.width(), text->wordWrap(), text->charWrap(),
                                               [metrics](const QString &s) { return metrics->widthMm(s); });
                if (!text->stretch()) {
                    const int fit = std::max(1, int(std::floor((rect.height() + Epsilon) / lineHeight)));
                    while (lines.size() > fit)
                        lines.removeLast();
                }
                p.lines = int(lines.size());
                p.text = lines.join(QLatin1Char('\n'));
            }
            if (text->stretch())
                s.naturalHeight = std::max(rect.height(), p.lines * lineHeight);
            break;
        }
        case ElementKind::Region: {
            auto *region = static_cast<Region *>(element);
            p.content = layoutContainer(region->elements(), rect.height(), region->stretch(), report, nullptr);
            s.naturalHeight = p.content.height;
            break;
        }
        case ElementKind::SubReport: {
            p.content = layoutChildBlock(static_cast<SubReport *>(element));
            s.naturalHeight = std::max(rect.height(), p.content.height);
            break;
        }
        default:
            break;
        }
        prepared.push_back(std::move(p));
        stretch.push_back(s);
    }

    const StretchResult placed = layoutStretch(stretch, designHeight, grows);
    Block block;
    block.height = placed.parentHeight;
    bool anyVar = false;
    auto push = [&](PageItem &&item, int var) {
        if (var >= 0 && !anyVar) {
            anyVar = true;
            block.vars.assign(block.items.size(), -1);
        }
        block.items.push_back(std::move(item));
        if (anyVar)
            block.vars.push_back(var);
    };
    for (size_t i = 0; i < prepared.size(); ++i) {
        Prepared &p = prepared[i];
        Element *element = p.element;
        const QRectF rect(element->rect().left(), placed.tops[i], element->rect().width(), placed.heights[i]);
        PageItem item;
        item.name = element->name();
        item.rect = rect;
        switch (element->kind()) {
        case ElementKind::Label:
        case ElementKind::DataText:
        case ElementKind::Calc:
        case ElementKind::SystemVariable: {
            auto *text = static_cast<TextElement *>(element);
            if (p.text.isEmpty() && p.var < 0 && text->background().alpha() == 0)
                break;
            item.kind = PageItem::Kind::Text;
            item.text = std::move(p.text);
            item.color = text->color();
            item.fill = text->background();
            item.alignment = text->alignment();
            item.font = qint16(p.font->index);
            item.lineHeightMm = float(p.font->metrics->lineHeightMm());
            push(std::move(item), p.var);
            break;
        }
        case ElementKind::Shape: {
            auto *shape = static_cast<Shape *>(element);
            item.kind = PageItem::Kind::Box;
            item.fill = shape->fillColor();
            item.color = shape->frameColor();
            item.penWidthPt = float(shape->frameWidthPt());
            push(std::move(item), -1);
            break;
        }
        case ElementKind::Line: {
            auto *line = static_cast<Line *>(element);
            item.kind = PageItem::Kind::Line;
            item.color = line->color();
            item.penWidthPt = float(line->widthPt());
            switch (line->position()) {
            case Line::Position::Top: item.rect = QRectF(rect.topLeft(), QSizeF(rect.width(), 0)); break;
            case Line::Position::Bottom: item.rect = QRectF(rect.bottomLeft(), QSizeF(rect.width(), 0)); break;
            case Line::Position::Left: item.rect = QRectF(rect.topLeft(), QSizeF(0, rect.height())); break;
            case Line::Position::Right: item.rect = QRectF(rect.topRight(), QSizeF(0, rect.height())); break;
            }
            push(std::move(item), -1);
            break;
        }
        case ElementKind::Image: {
            auto *image = static_cast<Image *>(element);
            const QImage picture = image->picture();
            if (picture.isNull())
                break;
            item.kind = PageItem::Kind::Image;
            item.image = qint16(imageIndex(picture));
            if (image->keepAspectRatio()) {
                QSizeF size = picture.size();
                size.scale(rect.size(), Qt::KeepAspectRatio);
                item.rect = QRectF(rect.left() + (rect.width() - size.width()) / 2,
                                   rect.top() + (rect.height() - size.height()) / 2, size.width(), size.height());
            }
            push(std::move(item), -1);
            break;
        }
        case ElementKind::Region: {
            auto *region = static_cast<Region *>(element);
            if (region->fillColor().alpha() > 0 || region->frameWidthPt() > 0) {
                item.kind = PageItem::Kind::Box;
                item.fill = region->fillColor();
                item.color = region->frameColor();
                item.penWidthPt = float(region->frameWidthPt());
                push(std::move(item), -1);
            }
            [[fallthrough]];
        }
        case ElementKind::SubReport: {
            const bool vars = !p.content.vars.empty();
            for (size_t k = 0; k < p.content.items.size(); ++k) {
                PageItem child = std::move(p.content.items[k]);
                child.rect.translate(rect.topLeft());
                push(std::move(child), vars ? p.content.vars[k] : -1);
            }
            break;
        }
        }
    }
    return block;
}

// ---- the whole report -------------------------------------------------------

PageModel LayoutEngine::run()
{
    model_ = PageModel();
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

    const int count = model_.pageCount();
    for (const auto &pending : pagePending_) {
        const int page = pending.first.first;
        PageItem &item = model_.pages[size_t(page)].items[size_t(pending.first.second)];
        const PendingVar &var = varDefs_[size_t(pending.second)];
        switch (var.kind) {
        case SystemVariableKind::PageNumber:
            item.text = DisplayFormat::formatNumber(page + 1, var.format, main_->locale());
            break;
        case SystemVariableKind::PageCount:
            item.text = DisplayFormat::formatNumber(count, var.format, main_->locale());
            break;
        default:
            item.text = main_->pageNoDescFormat().arg(page + 1).arg(count);
            break;
        }
    }
    return std::move(model_);
}

} // namespace reportengine
