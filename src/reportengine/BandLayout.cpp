/*
 * Turns one band into a Block of page items by running its before-print handler, laying out its
 * elements and marking any outline entry. Fonts and images go into the shared PageResources once
 * each and are referred to by index. Field values come from the live pipeline, or from a saved
 * snapshot row when it belongs to that pipeline. Page numbers and counts are only marked as late
 * texts here, not resolved.
 */
#include "BandLayout_p.h"

#include "DisplayFormat.h"
#include "Report.h"
#include "TextMetrics_p.h"

namespace reportengine {

BandLayout::BandLayout(Report *main, PageResources &resources, std::function<Block(SubReport *)> childLayout)
    : main_(main), resources_(resources), childLayout_(std::move(childLayout))
{}

std::optional<Block> BandLayout::render(Band *band, Report *report, bool allowSpan)
{
    if (!band)
        return std::nullopt;
    // The handler runs before the visibility test, so a handler that hides the band skips this
    // print.
    if (band->beforePrint())
        band->beforePrint()();
    if (!band->isVisible())
        return std::nullopt;
    SubReport *span = nullptr;
    // Only the first visible spanning sub-report is taken; any further spanning ones are laid out
    // in place.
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
    block.dropRepeatedTexts();
    if (span) {
        block.span = span;
        // Room the band keeps below the spanning sub-report, capped at the design height. With
        // height 30, block 40 and sub-report bottom 20 this gives 10; with block 15 it would be
        // -5, so 0.
        block.spanTrailing = std::max(0.0, std::min(band->heightMm(), block.height) - span->rect().bottom());
    }
    markOutlineEntry(band, block);
    return block;
}

void BandLayout::markOutlineEntry(const Band *band, Block &block)
{
    QString title;
    // The title is the first text item carrying that element's name, so it is the text as printed
    // in this block.
    if (const TextElement *from = band->outlineTitleFrom()) {
        const QString name = from->name();
        for (const PageItem &item : block.items) {
            if (item.kind == PageItem::Kind::Text && item.name == name) {
                title = item.text.simplified();
                break;
            }
        }
    }
    if (title.isEmpty())
        title = band->outlineTitle().simplified();
    if (title.isEmpty())
        return;
    PageItem mark;
    mark.kind = PageItem::Kind::Outline;
    // A zero-size mark takes no room; it only fixes a position.
    mark.rect = QRectF(0, 0, 0, 0);
    mark.text = title;
    mark.name = band->name();
    // First, so that it is placed with the top of the band.
    block.items.insert(block.items.begin(), std::move(mark));
}

const BandLayout::FontRef &BandLayout::fontFor(const TextElement *element)
{
    // The cache is per element and is refreshed when the element's font changes between prints.
    // Equal fonts from different elements share one resources entry through font.key().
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
    // Images are pooled by QImage::cacheKey(), so copies of the same image share one index.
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
    // The snapshot is used only for its own pipeline and falls back to the live value when the
    // field was not saved.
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
        // A data text without its own pipeline reads the report's pipeline.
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
        QString format = variable->displayFormat();
        switch (variable->variable()) {
        // The raw format is returned because the page number is not known yet; late marks the text
        // for later substitution.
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
            return DisplayFormat::formatDateTime(when,
                                                 format.isEmpty() ? QStringLiteral("dd/mm/yyyy hh:nn:ss") : format);
        case SystemVariableKind::PrintDate:
            return DisplayFormat::formatDateTime(when, format.isEmpty() ? QStringLiteral("dd/mm/yyyy") : format);
        case SystemVariableKind::PrintTime:
            return DisplayFormat::formatDateTime(when, format.isEmpty() ? QStringLiteral("hh:nn:ss") : format);
        }
        // Reached only for a variable kind outside the cases above, giving an empty text.
        return QString();
    }
    default:
        return QString();
    }
}

} // namespace reportengine
