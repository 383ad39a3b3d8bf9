#include "BandLayout.h"

#include "DisplayFormat.h"
#include "Report.h"
#include "TextMetrics.h"

#include <cmath>

namespace reportengine {

namespace {
constexpr double Epsilon = 0.001;
}

BandLayout::BandLayout(Report *main, PageModel &resources, std::function<Block(SubReport *)> childLayout)
    : main_(main), resources_(resources), childLayout_(std::move(childLayout))
{
}

std::optional<Block> BandLayout::render(Band *band, Report *report, bool allowSpan)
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

const BandLayout::FontRef &BandLayout::fontFor(const TextElement *element)
{
    FontRef &ref = fonts_[element];
    const QFont font = element->font();
    if (!ref.metrics || !(ref.font == font)) {
        ref.font = font;
        const QString key = font.key();
        auto it = fontIndex_.constFind(key);
        if (it == fontIndex_.constEnd()) {
            resources_.fonts.push_back(font);
            it = fontIndex_.insert(key, int(resources_.fonts.size()) - 1);
        }
        ref.index = it.value();
        ref.metrics = &TextMetrics::forFont(font);
    }
    return ref;
}

int BandLayout::imageIndex(const QImage &image)
{
    auto it = imageIndex_.constFind(image.cacheKey());
    if (it != imageIndex_.constEnd())
        return it.value();
    resources_.images.push_back(image);
    const int index = int(resources_.images.size()) - 1;
    imageIndex_.insert(image.cacheKey(), index);
    return index;
}

QVariant BandLayout::readValue(PipelineSource *pipeline, const QString &field) const
{
    if (!pipeline || field.isEmpty())
        return {};
    if (snapshot_.pipeline && pipeline == snapshot_.pipeline) {
        auto it = snapshot_.values.constFind(field.toLower());
        if (it != snapshot_.values.constEnd())
            return it.value();
    }
    return pipeline->value(field);
}

QString BandLayout::textOf(TextElement *element, Report *report, LateText *late) const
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
        const QString format = variable->displayFormat();
        switch (variable->variable()) {
        case SystemVariableKind::PageNumber:
            *late = LateText::PageNumber;
            return format;
        case SystemVariableKind::PageCount:
            *late = LateText::PageCount;
            return format;
        case SystemVariableKind::PageNoDesc:
            *late = LateText::PageNoDesc;
            return main_->pageNoDescFormat();
        case SystemVariableKind::PrintDateTime:
            return DisplayFormat::formatDateTime(when, format.isEmpty() ? QStringLiteral("dd/mm/yyyy hh:nn:ss") : format);
        case SystemVariableKind::PrintDate:
            return DisplayFormat::formatDateTime(when, format.isEmpty() ? QStringLiteral("dd/mm/yyyy") : format);
        case SystemVariableKind::PrintTime:
            return DisplayFormat::formatDateTime(when, format.isEmpty() ? QStringLiteral("hh:nn:ss") : format);
        }
        return QString();
    }
    default:
        return QString();
    }
}

Block BandLayout::layoutContainer(const std::vector<std::unique_ptr<Element>> &elements, double designHeight,
                                  bool grows, Report *report, SubReport *skip)
{
    struct Prepared {
        Element *element;
        QString text;
        int lines = 1;
        LateText late = LateText::None;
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
        Prepared p{element, {}, 1, LateText::None, nullptr, {}};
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
            p.text = textOf(text, report, &p.late);
            p.font = &fontFor(text);
            const double lineHeight = p.font->metrics->lineHeightMm();
            // A late text is one short line; its pattern is not what prints.
            if (p.late == LateText::None
                && (text->wordWrap() || text->charWrap() || p.text.contains(QLatin1Char('\n'))
                    || p.text.contains(QLatin1Char('\r')))) {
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
            p.content = childLayout_(static_cast<SubReport *>(element));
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
            if (p.text.isEmpty() && p.late == LateText::None && text->background().alpha() == 0)
                break;
            item.kind = PageItem::Kind::Text;
            item.text = std::move(p.text);
            item.late = p.late;
            item.color = text->color();
            item.fill = text->background();
            item.alignment = text->alignment();
            item.font = qint16(p.font->index);
            item.lineHeightMm = float(p.font->metrics->lineHeightMm());
            block.items.push_back(std::move(item));
            break;
        }
        case ElementKind::Shape: {
            auto *shape = static_cast<Shape *>(element);
            item.kind = PageItem::Kind::Box;
            item.fill = shape->fillColor();
            item.color = shape->frameColor();
            item.penWidthPt = float(shape->frameWidthPt());
            block.items.push_back(std::move(item));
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
            block.items.push_back(std::move(item));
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
            block.items.push_back(std::move(item));
            break;
        }
        case ElementKind::Region: {
            auto *region = static_cast<Region *>(element);
            if (region->fillColor().alpha() > 0 || region->frameWidthPt() > 0) {
                item.kind = PageItem::Kind::Box;
                item.fill = region->fillColor();
                item.color = region->frameColor();
                item.penWidthPt = float(region->frameWidthPt());
                block.items.push_back(std::move(item));
            }
            block.embed(std::move(p.content), rect.left(), rect.top());
            if (region->keepTogether() && !p.content.breaks.empty())
                block.keeps.push_back({rect.top(), rect.top() + rect.height()});
            break;
        }
        case ElementKind::SubReport: {
            const double height = p.content.height;
            block.embed(std::move(p.content), rect.left(), rect.top());
            auto *sub = static_cast<SubReport *>(element);
            if (sub->keepTogether() && height > Epsilon)
                block.keeps.push_back({rect.top(), rect.top() + height});
            break;
        }
        }
    }
    return block;
}

} // namespace reportengine
