/*
 * Builds a flat list of outline entries by asking each page of the viewer's page model, in page
 * order, to append its own. It follows the viewer's signals: pagesReset empties the list and
 * rescans from page 0, and pageAdded extends the list. entryOfPage stops at the first entry past
 * the page, so it expects the entries sorted by page.
 */
#include "ViewerOutline.h"

#include "PageView.h"

#include <algorithm>

ViewerOutline::ViewerOutline(PageView *viewer, QObject *parent) : QObject(parent), viewer_(viewer)
{
    connect(viewer_, &PageView::pagesReset, this, [this] {
        entries_.clear();
        scanned_ = 0;
        Q_EMIT entriesReset();
        // A page model given whole arrives with the reset.
        scan(viewer_->pageCount());
    });
    connect(viewer_, &PageView::pageAdded, this, [this](int count) { scan(count); });
    scan(viewer_->pageCount());
}

void ViewerOutline::scan(int pageCount)
{
    const auto &pages = viewer_->pageModel().pages;
    // The count from the signal may exceed the pages held. Only the pages present are read now,
    // and scanned_ resumes from there on a later call.
    pageCount = std::min(pageCount, int(pages.size()));
    const int first = int(entries_.size());
    for (; scanned_ < pageCount; ++scanned_)
        pages[size_t(scanned_)].appendOutline(scanned_, entries_);
    if (int(entries_.size()) > first)
        Q_EMIT entriesAdded(first);
}

int ViewerOutline::find(const QString &title) const
{
    const QString wanted = title.simplified();
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].title == wanted)
            return int(i);
    return -1;
}

int ViewerOutline::entryOfPage(int pageNo, int preferred) const
{
    // Entries store 0-based pages. For example, with entries on pages 0, 0 and 3, pageNo 3 gives
    // index 1 and pageNo 4 gives index 2.
    const int page = pageNo - 1;
    if (preferred >= 0 && size_t(preferred) < entries_.size() && entries_[size_t(preferred)].page == page)
        return preferred;
    int before = -1;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].page == page)
            return int(i);
        if (entries_[i].page > page)
            break;
        before = int(i);
    }
    return before;
}
