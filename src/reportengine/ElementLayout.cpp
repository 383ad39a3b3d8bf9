// The elements of a band, region or block sub-report: each is measured, the
// container's stretch places them, and each becomes page items. One pair of
// functions per kind of element, chosen once by layoutOf.
#include "BandLayout_p.h"

#include "Pagination_p.h"
#include "Report.h"
#include "TextMetrics_p.h"

#include <cmath>

namespace reportengine {

using layout::Epsilon;

// The tables are function-local statics, built once and returned by reference, so Prepared can
// keep a pointer to one. The four text kinds share one pair.
const BandLayout::KindLayout &BandLayout::layoutOf(ElementKind kind)
{
    static const KindLayout text{&BandLayout::measureText, &BandLayout::emitText};
    static const KindLayout shape{&BandLayout::measureFixed, &BandLayout::emitShape};
    static const KindLayout line{&BandLayout::measureFixed, &BandLayout::emitLine};
    static const KindLayout image{&BandLayout::measureFixed, &BandLayout::emitImage};
    static const KindLayout region{&BandLayout::measureRegion, &BandLayout::emitRegion};
    static const KindLayout subReport{&BandLayout::measureSubReport, &BandLayout::emitSubReport};
    switch (kind) {
    case ElementKind::Label:
    case ElementKind::DataText:
    case ElementKind::Calc:
    case ElementKind::SystemVariable:
        return text;
    case ElementKind::Shape:
        return shape;
    case ElementKind::Line:
        return line;
    case ElementKind::Image:
        return image;
    case ElementKind::Region:
        return region;
    case ElementKind::SubReport:
        return subReport;
    }
    Q_UNREACHABLE();
    return shape;
}

// The container ends at the hidden part's top, or at the lowest visible element.
double BandLayout::heightWithoutHiddenEnd(const std::vector<std::unique_ptr<Element>> &elements, double designHeight)
{
    // Say the design height is 30, the visible bottom is 12 and a hidden region starts at 18: the
    // container ends at 18. A hidden element starting above 12 frees nothing, and with none found
    // the design height stays. Only hidden regions and bottom-anchored elements count.
    double visibleBottom = 0;
    for (const auto &element : elements)
        if (element->isVisible())
            visibleBottom = std::max(visibleBottom, element->rect().bottom());
    double hiddenTop = designHeight;
    for (const auto &element : elements) {
        const bool freesRoom = element->kind() == ElementKind::Region || element->anchorBottom();
        if (!element->isVisible() && freesRoom && element->rect().top() >= visibleBottom - Epsilon)
            hiddenTop = std::min(hiddenTop, element->rect().top());
    }
    return std::min(designHeight, std::max(visibleBottom, hiddenTop));
}

Block BandLayout::layoutContainer(const std::vector<std::unique_ptr<Element>> &elements, double designHeight,
                                  bool grows, Report *report, SubReport *skip)
{
    // Works in two passes. First, each visible element is measured into prepared and stretch at
    // the same index, and layoutStretch places them all. Then each element emits its items at its
    // placed top and height. skip is left out like a hidden element.
    std::vector<Prepared> prepared;
    std::vector<StretchItem> stretch;
    prepared.reserve(elements.size());
    stretch.reserve(elements.size());
    // Shortened first, so the hidden end takes no room in the stretch.
    designHeight = heightWithoutHiddenEnd(elements, designHeight);
    for (const auto &owned : elements) {
        Element *element = owned.get();
        if (!element->isVisible() || element == skip)
            continue;
        Prepared p{element, {}, 1, LateText::None, nullptr, {}, &layoutOf(element->kind())};
        const QRectF rect = element->rect();
        StretchItem s;
        s.top = rect.top();
        s.height = rect.height();
        s.naturalHeight = rect.height();
        s.anchorBottom = element->anchorBottom();
        s.stretchWithParent = element->stretchWithParent();
        (this->*p.layout->measure)(p, s, report);
        prepared.push_back(std::move(p));
        stretch.push_back(s);
    }

    const StretchResult placed = layoutStretch(stretch, designHeight, grows);
    Block block;
    block.height = placed.parentHeight;
    for (size_t i = 0; i < prepared.size(); ++i) {
        Prepared &p = prepared[i];
        Element *element = p.element;
        PageItem item;
        item.name = element->name();
        // Left and width come from the design; top and height come from the stretch.
        item.rect = QRectF(element->rect().left(), placed.tops[i], element->rect().width(), placed.heights[i]);
        (this->*p.layout->emitItems)(p, std::move(item), block);
    }
    return block;
}

// ---- measuring ----------------------------------------------------------------

void BandLayout::measureText(Prepared &p, StretchItem &s, Report *report)
{
    auto *text = static_cast<TextElement *>(p.element);
    const QRectF rect = text->rect();
    // textOf may mark the text as late, which skips the fitting below.
    p.text = textOf(text, report, &p.late);
    p.font = &fontFor(text);
    const double lineHeight = p.font->metrics->lineHeightMm();
    const FontMetricsMm *metrics = p.font->metrics;
    const auto widthOf = [metrics](const QString &line) { return metrics->widthMm(line); };
    const bool wraps = text->wordWrap() || text->charWrap();
    // A late text is one short line; its pattern is not what prints. A text
    // that does not wrap is cut at its box's edge rather than print over
    // its neighbours.
    if (p.late == LateText::None && !wraps && !p.text.contains(QLatin1Char('\n'))
        && !p.text.contains(QLatin1Char('\r'))) {
        p.text = clipLine(p.text, rect.width(), widthOf);
    } else if (p.late == LateText::None) {
        // Wrapping or multi-line text is broken at the box width. A text that does not wrap keeps
        // its own line breaks, each cut at the edge.
        QStringList lines = breakLines(p.text, rect.width(), text->wordWrap(), text->charWrap(), widthOf);
        if (!wraps)
            for (QString &line : lines)
                line = clipLine(line, rect.width(), widthOf);
        if (!text->stretch()) {
            // At least one line is kept: a box 10 high with 4 mm lines keeps floor(10 / 4) = 2.
            const int fit = std::max(1, int(std::floor((rect.height() + Epsilon) / lineHeight)));
            while (lines.size() > fit)
                lines.removeLast();
        }
        if (text->maxLines() > 0 && lines.size() > text->maxLines()) {
            lines.resize(text->maxLines());
            // The last line kept ends with an ellipsis and is cut to fit the width with it.
            lines.back() = clipLine(lines.back() + QChar(0x2026), rect.width(), widthOf);
        }
        p.lines = int(lines.size());
        p.text = lines.join(QLatin1Char('\n'));
    }
    // Stretching text needs at least its design height: 3 lines of 4 mm in a 10 mm box want 12.
    if (text->stretch())
        s.naturalHeight = std::max(rect.height(), p.lines * lineHeight);
}

// Shapes, lines and images keep their design height.
void BandLayout::measureFixed(Prepared &, StretchItem &, Report *) {}

void BandLayout::measureRegion(Prepared &p, StretchItem &s, Report *report)
{
    auto *region = static_cast<Region *>(p.element);
    // The region's elements lay out as a container of their own, at the region's design height and
    // with its stretch. The content starts at 0 and is moved into place on emit.
    p.content = layoutContainer(region->elements(), region->rect().height(), region->stretch(), report, nullptr);
    s.naturalHeight = p.content.height;
}

void BandLayout::measureSubReport(Prepared &p, StretchItem &s, Report *)
{
    p.content = childLayout_(static_cast<SubReport *>(p.element));
    // The child block never makes the sub-report shorter than its design box.
    s.naturalHeight = std::max(p.element->rect().height(), p.content.height);
}

// ---- emitting -----------------------------------------------------------------

void BandLayout::emitText(Prepared &p, PageItem item, Block &block)
{
    auto *text = static_cast<TextElement *>(p.element);
    // Empty plain text with a transparent background prints nothing and is left out.
    if (p.text.isEmpty() && p.late == LateText::None && text->background().alpha() == 0)
        return;
    item.kind = PageItem::Kind::Text;
    item.text = std::move(p.text);
    item.late = p.late;
    item.color = text->color();
    item.fill = text->background();
    item.alignment = text->alignment();
    item.font = qint16(p.font->index);
    item.lineHeightMm = float(p.font->metrics->lineHeightMm());
    // Measured already while the line was fitted to its box (a cached width):
    // painting places it without measuring again.
    if (item.late == LateText::None && !item.text.isEmpty() && !item.text.contains(QLatin1Char('\n')))
        item.lineWidthMm = float(p.font->metrics->widthMm(item.text));
    block.items.push_back(std::move(item));
}

void BandLayout::emitShape(Prepared &p, PageItem item, Block &block)
{
    auto *shape = static_cast<Shape *>(p.element);
    item.kind = PageItem::Kind::Box;
    item.fill = shape->fillColor();
    item.color = shape->frameColor();
    item.penWidthPt = float(shape->frameWidthPt());
    block.items.push_back(std::move(item));
}

void BandLayout::emitLine(Prepared &p, PageItem item, Block &block)
{
    auto *line = static_cast<Line *>(p.element);
    const QRectF rect = item.rect;
    item.kind = PageItem::Kind::Line;
    item.color = line->color();
    item.penWidthPt = float(line->widthPt());
    // The line collapses onto one edge of the placed box, so a stretched element's bottom, left
    // and right lines follow its new height.
    switch (line->position()) {
    case Line::Position::Top:
        item.rect = QRectF(rect.topLeft(), QSizeF(rect.width(), 0));
        break;
    case Line::Position::Bottom:
        item.rect = QRectF(rect.bottomLeft(), QSizeF(rect.width(), 0));
        break;
    case Line::Position::Left:
        item.rect = QRectF(rect.topLeft(), QSizeF(0, rect.height()));
        break;
    case Line::Position::Right:
        item.rect = QRectF(rect.topRight(), QSizeF(0, rect.height()));
        break;
    }
    block.items.push_back(std::move(item));
}

void BandLayout::emitImage(Prepared &p, PageItem item, Block &block)
{
    auto *image = static_cast<Image *>(p.element);
    const QImage picture = image->picture();
    // A null picture emits nothing.
    if (picture.isNull())
        return;
    const QRectF rect = item.rect;
    item.kind = PageItem::Kind::Image;
    item.image = qint16(imageIndex(picture));
    // The picture is scaled to fit, keeping its aspect, and centred: a 100 × 50 picture in a 40 ×
    // 40 box becomes 40 × 20, placed 10 below the top.
    if (image->keepAspectRatio()) {
        QSizeF size = picture.size();
        size.scale(rect.size(), Qt::KeepAspectRatio);
        item.rect = QRectF(rect.left() + (rect.width() - size.width()) / 2,
                           rect.top() + (rect.height() - size.height()) / 2, size.width(), size.height());
    }
    block.items.push_back(std::move(item));
}

void BandLayout::emitRegion(Prepared &p, PageItem item, Block &block)
{
    auto *region = static_cast<Region *>(p.element);
    const QRectF rect = item.rect;
    // The region becomes a box item only when it has a visible fill or a frame width.
    if (region->fillColor().alpha() > 0 || region->frameWidthPt() > 0) {
        item.kind = PageItem::Kind::Box;
        item.fill = region->fillColor();
        item.color = region->frameColor();
        item.penWidthPt = float(region->frameWidthPt());
        block.items.push_back(std::move(item));
    }
    // Taller than its content (it grows with its band): its frames and lines
    // that grow with it reach its new bottom, what is anchored there follows.
    const double grown = rect.height() - p.content.height;
    if (grown > Epsilon) {
        // Content items are matched to their elements by name. When names repeat, the later
        // element wins, and an item with no match stays as laid out.
        QHash<QString, const Element *> children;
        for (const auto &child : region->elements())
            children.insert(child->name(), child.get());
        for (PageItem &child : p.content.items) {
            const Element *element = children.value(child.name);
            if (!element)
                continue;
            const auto *line = dynamic_cast<const Line *>(element);
            // A horizontal line is zero high. Of these, only one on the bottom edge moves; one
            // along the top stays put.
            const bool across = line && child.rect.height() <= Epsilon; // a line along a top or bottom edge
            const bool bottomEdge = across && line->position() == Line::Position::Bottom;
            // With grown 5, a bottom-anchored item moves down 5, and a stretching box or vertical
            // line becomes 5 taller.
            if (element->anchorBottom() || (bottomEdge && element->stretchWithParent()))
                child.rect.translate(0, grown);
            else if (element->stretchWithParent() && !across)
                child.rect.setBottom(child.rect.bottom() + grown);
        }
    }
    // embed copies breaks rather than moving them, so p.content.breaks still holds the region's
    // cut points in the check below.
    block.embed(std::move(p.content), rect.left(), rect.top());
    // A keep is only needed when the region could be cut inside.
    if (region->keepTogether() && !p.content.breaks.empty())
        block.keeps.push_back({rect.top(), rect.top() + rect.height()});
}

// Takes its item by value like every kind's emit function (the table above).
void BandLayout::emitSubReport(Prepared &p, PageItem item, Block &block) // NOLINT(performance-unnecessary-value-param)
{
    const QRectF rect = item.rect;
    // The height is read before the content is moved into the block. The keep spans the child's
    // height, not the design box, and a child of no height adds none.
    const double height = p.content.height;
    block.embed(std::move(p.content), rect.left(), rect.top());
    auto *sub = static_cast<SubReport *>(p.element);
    if (sub->keepTogether() && height > Epsilon)
        block.keeps.push_back({rect.top(), rect.top() + height});
}

} // namespace reportengine
