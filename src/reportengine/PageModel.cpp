/*
 * Produces the final text of late page-number items, gathers outline entries and finds items by
 * name across the model. lateText computes one item's text. Page::bindPageCount writes that text
 * into the page's waiting items once the count is known. PageModel::bindPageCount applies this to
 * every page, with 1-based page numbers and the model's locale.
 */
#include "PageModel.h"

#include "DisplayFormat.h"

namespace reportengine {

QString lateText(const PageItem &item, int pageNo, int pageCount, const QLocale &locale)
{
    // The count uses the item's display format only for a PageCount item, a PageNoDesc pattern
    // gets the plain number, and "..." is used while the count is unknown.
    QString count = pageCount < 0
                        ? QStringLiteral("...")
                        : (item.late == LateText::PageCount ? DisplayFormat::formatNumber(pageCount, item.text, locale)
                                                            : QString::number(pageCount));
    switch (item.late) {
    case LateText::None:
        return item.text;
    case LateText::PageNumber:
        return DisplayFormat::formatNumber(pageNo, item.text, locale);
    case LateText::PageCount:
        return count;
    case LateText::PageNoDesc:
        // For example, pattern "%1 / %2" on page 3 of 10 gives "3 / 10".
        return item.text.arg(pageNo).arg(count);
    }
    return item.text;
}

void Page::bindPageCount(int pageNo, int pageCount, const QLocale &locale)
{
    if (lateItems == 0 || pageCount < 0)
        return;
    for (PageItem &item : items) {
        if (item.late == LateText::PageCount || item.late == LateText::PageNoDesc) {
            item.text = lateText(item, pageNo, pageCount, locale);
            // The text changed, so the width measured during layout no longer applies; -1 marks it
            // as unmeasured.
            item.lineWidthMm = -1.0f;
            item.late = LateText::None;
        }
    }
    lateItems = 0;
}

void Page::appendOutline(int pageIndex, std::vector<OutlineEntry> &entries) const
{
    // Items lie in the order they were placed, which is the report's order.
    for (const PageItem &item : items)
        if (item.kind == PageItem::Kind::Outline)
            entries.push_back({item.text, pageIndex, item.rect.top()});
}

std::vector<OutlineEntry> PageModel::outline() const
{
    std::vector<OutlineEntry> entries;
    for (int i = 0; i < pageCount(); ++i)
        pages[size_t(i)].appendOutline(i, entries);
    return entries;
}

void PageModel::adoptResources(const PageResources &latest)
{
    // They only grow: a copy is needed only when they did.
    if (resources.fonts.size() != latest.fonts.size())
        resources.fonts = latest.fonts;
    if (resources.images.size() != latest.images.size())
        resources.images = latest.images;
    resources.locale = latest.locale;
}

void PageModel::bindPageCount(int pageCount)
{
    // Page index 0 is passed on as page number 1.
    for (int i = 0; i < this->pageCount(); ++i)
        pages[size_t(i)].bindPageCount(i + 1, pageCount, resources.locale);
}

std::vector<const PageItem *> PageModel::itemsNamed(int page, const QString &name) const
{
    std::vector<const PageItem *> found;
    if (page < 0 || page >= pageCount())
        return found;
    for (const PageItem &item : pages[size_t(page)].items)
        if (item.name == name)
            found.push_back(&item);
    return found;
}

} // namespace reportengine
