/*
 * Reads Text items off a PageModel: textsOf() gives one page's texts in reading order, and
 * countText() counts exact matches across all pages.
 */
#include "PageTexts.h"

#include <algorithm>

using reportengine::PageItem;
using reportengine::PageModel;

QStringList textsOf(const PageModel &model, int page)
{
    QStringList result;
    if (page < 0 || page >= model.pageCount())
        return result;
    std::vector<const PageItem *> items;
    for (const PageItem &item : model.pages[size_t(page)].items)
        if (item.kind == PageItem::Kind::Text)
            items.push_back(&item);
    // Tops within 0.01 count as one line and are ordered by left edge; stable_sort keeps model
    // order for items at the same place.
    std::stable_sort(items.begin(), items.end(), [](const PageItem *a, const PageItem *b) {
        if (qAbs(a->rect.top() - b->rect.top()) > 0.01)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    for (const PageItem *item : items)
        result << item->text;
    return result;
}

int countText(const PageModel &model, const QString &text)
{
    int count = 0;
    for (const reportengine::Page &page : model.pages)
        for (const PageItem &item : page.items)
            if (item.kind == PageItem::Kind::Text && item.text == text)
                ++count;
    return count;
}
