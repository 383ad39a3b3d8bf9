#pragma once
// Finds text on generated pages, the way a reader sees it: case and accents
// are ignored ("camara" finds "CÂMARA"), and matches never run from one text
// item into the next. Works on the page model's text items, never on pixels.
//
// Pages are indexed as they arrive (indexNewPages); a page indexed while its
// page count was unknown shows "..." in its late texts, so the index is made
// again once the count is bound (reindex).
#include "PageModel.h"

#include <QRectF>
#include <QString>
#include <vector>

namespace reportengine {

// Lower case without accents, one character for each character of text, so
// positions in the folded text are positions in text.
QString foldForSearch(const QString &text);

// One match: page and item (0-based), and the characters of the item's shown
// text that matched.
struct TextHit {
    int page = 0;
    int item = 0;
    int start = 0;
    int length = 0;
    friend bool operator==(const TextHit &, const TextHit &) = default;
};

class TextSearch {
public:
    // Indexes the pages of model not indexed yet.
    void indexNewPages(const PageModel &model);
    // Forgets the index and indexes every page of model again.
    void reindex(const PageModel &model);
    void clear() { pages_.clear(); }
    int indexedPages() const { return int(pages_.size()); }

    // Matches of query on pages fromPage.. (0-based), in reading order: page
    // by page, items top to bottom then left to right. A query of blanks only
    // finds nothing.
    std::vector<TextHit> find(const QString &query, int fromPage = 0) const;

    // The text an item shows on page pageNo (1-based): late texts read "..."
    // for the page count while it is not known.
    static QString shownText(const PageModel &model, int page, int item);
    // Where a match is printed, in millimetres on its page: one rectangle per
    // line it covers.
    static std::vector<QRectF> hitRects(const PageModel &model, const TextHit &hit);

private:
    struct IndexedPage {
        QString folded;          // items' folded texts, each followed by a separator
        std::vector<int> items;  // item of each text, in reading order
        std::vector<int> starts; // where each text starts in folded
    };
    static IndexedPage indexPage(const PageModel &model, int page);
    std::vector<IndexedPage> pages_;
};

} // namespace reportengine
