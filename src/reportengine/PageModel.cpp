#include "PageModel.h"

#include "DisplayFormat.h"

#include <algorithm>

namespace reportengine {

QString lateText(const PageItem &item, int pageNo, int pageCount, const QLocale &locale)
{
    const QString count = pageCount < 0 ? QStringLiteral("...")
                                        : (item.late == LateText::PageCount
                                               ? DisplayFormat::formatNumber(pageCount, item.text, locale)
                                               : QString::number(pageCount));
    switch (item.late) {
    case LateText::None:
        return item.text;
    case LateText::PageNumber:
        return DisplayFormat::formatNumber(pageNo, item.text, locale);
    case LateText::PageCount:
        return count;
    case LateText::PageNoDesc:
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

void PageModel::adoptResources(const PageModel &resources)
{
    if (fonts.size() != resources.fonts.size())
        fonts = resources.fonts;
    if (images.size() != resources.images.size())
        images = resources.images;
    locale = resources.locale;
}

void PageModel::bindPageCount(int pageCount)
{
    for (int i = 0; i < this->pageCount(); ++i)
        pages[size_t(i)].bindPageCount(i + 1, pageCount, locale);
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

QStringList PageModel::texts(int page) const
{
    QStringList result;
    if (page < 0 || page >= pageCount())
        return result;
    std::vector<const PageItem *> items;
    for (const PageItem &item : pages[size_t(page)].items)
        if (item.kind == PageItem::Kind::Text)
            items.push_back(&item);
    std::stable_sort(items.begin(), items.end(), [](const PageItem *a, const PageItem *b) {
        if (qAbs(a->rect.top() - b->rect.top()) > 0.01)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    for (const PageItem *item : items)
        result << item->text;
    return result;
}

int PageModel::countText(const QString &text) const
{
    int count = 0;
    for (const Page &page : pages)
        for (const PageItem &item : page.items)
            if (item.kind == PageItem::Kind::Text && item.text == text)
                ++count;
    return count;
}

} // namespace reportengine
