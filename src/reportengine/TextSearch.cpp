/*
 * Indexes the page model's text items for case- and accent-insensitive search and maps matches
 * back to printed rectangles. indexPage orders a page's non-empty text items for reading, folds
 * each item's shown text through a table built on first use, and joins the texts with a separator
 * while recording where each one starts. find searches that joined string and resolves each match
 * to its item through those starts. hitRects measures the item's shown text again to place the
 * match on the page.
 */
#include "TextSearch.h"

#include "ReportPainter_p.h"
#include "TextMetrics_p.h"

#include <algorithm>
#include <array>

namespace reportengine {

namespace {
// Separates the items' texts in a page's folded text; no query holds it.
constexpr QChar itemSeparator(u'\u0001');

// Folded form of every UTF-16 code unit, made once: case folded, then
// stripped of its canonical accents (repeatedly: "ǖ" -> "ü" -> "u").
// Surrogates stay as they are, which keeps one unit for one unit.
const std::array<char16_t, 65536> &foldTable()
{
    // Each unit is case folded, then replaced by the folded first unit of its canonical
    // decomposition, for at most four rounds: 'É' becomes 'é', which decomposes to 'e' plus a
    // combining acute, so the table holds 'e'. A decomposition that starts with a surrogate ends
    // the rounds.
    static const std::array<char16_t, 65536> table = [] {
        std::array<char16_t, 65536> t{};
        for (int u = 0; u < 65536; ++u) {
            QChar c{char16_t(u)};
            if (c.isSurrogate()) {
                t[size_t(u)] = char16_t(u);
                continue;
            }
            c = c.toCaseFolded();
            for (int depth = 0; depth < 4 && c.decompositionTag() == QChar::Canonical; ++depth) {
                const QString parts = c.decomposition();
                if (parts.isEmpty() || parts.at(0).isSurrogate())
                    break;
                c = parts.at(0).toCaseFolded();
            }
            t[size_t(u)] = c.unicode();
        }
        return t;
    }();
    return table;
}

void appendFolded(QString &out, const QString &text)
{
    const auto &table = foldTable();
    const qsizetype at = out.size();
    // The output grows by exactly text.size() units, one per input unit, so positions in the
    // folded text are positions in the shown text.
    out.resize(at + text.size());
    QChar *dst = out.data() + at;
    for (const QChar c : text) {
        // A line break inside an item reads as a blank: a match may go on
        // over a wrapped line.
        *dst++ = c == QLatin1Char('\n') ? QLatin1Char(' ') : QChar(table[c.unicode()]);
    }
}
} // namespace

QString foldForSearch(const QString &text)
{
    QString folded;
    appendFolded(folded, text);
    return folded;
}

QString TextSearch::shownText(const PageModel &model, int page, int item)
{
    const PageItem &it = model.pages[size_t(page)].items[size_t(item)];
    return it.late == LateText::None ? it.text : lateText(it, page + 1, -1, model.resources.locale);
}

TextSearch::IndexedPage TextSearch::indexPage(const PageModel &model, int page)
{
    const std::vector<PageItem> &items = model.pages[size_t(page)].items;
    IndexedPage indexed;
    for (int i = 0; i < int(items.size()); ++i)
        if (items[size_t(i)].kind == PageItem::Kind::Text && !items[size_t(i)].text.isEmpty())
            indexed.items.push_back(i);
    // Tops within 0.01 of each other count as one row and are ordered by left edge; the stable
    // sort keeps model order for exact ties.
    std::stable_sort(indexed.items.begin(), indexed.items.end(), [&items](int a, int b) {
        const QRectF &ra = items[size_t(a)].rect, &rb = items[size_t(b)].rect;
        if (qAbs(ra.top() - rb.top()) > 0.01)
            return ra.top() < rb.top();
        return ra.left() < rb.left();
    });
    indexed.starts.reserve(indexed.items.size());
    for (const int i : indexed.items) {
        indexed.starts.push_back(int(indexed.folded.size()));
        appendFolded(indexed.folded, shownText(model, page, i));
        indexed.folded.append(itemSeparator);
    }
    return indexed;
}

void TextSearch::indexNewPages(const PageModel &model)
{
    // Starts at the count already indexed, so a later call appends only new pages and leaves the
    // indexed ones as they are.
    for (int page = indexedPages(); page < model.pageCount(); ++page)
        pages_.push_back(indexPage(model, page));
}

void TextSearch::reindex(const PageModel &model)
{
    clear();
    indexNewPages(model);
}

std::vector<TextHit> TextSearch::find(const QString &query, int fromPage) const
{
    std::vector<TextHit> hits;
    if (query.trimmed().isEmpty())
        return hits;
    const QString needle = foldForSearch(query);
    for (int page = qMax(0, fromPage); page < indexedPages(); ++page) {
        const IndexedPage &indexed = pages_[size_t(page)];
        qsizetype at = 0;
        while ((at = indexed.folded.indexOf(needle, at)) >= 0) {
            // The text the match starts in; a match running into the
            // separator crosses items and does not count.
            const auto next = std::upper_bound(indexed.starts.begin(), indexed.starts.end(), int(at));
            // With starts {0, 6, 12} and a match at 7, upper_bound points at 12, so text is 1,
            // start is 1 and end is 12.
            const size_t text = size_t(next - indexed.starts.begin()) - 1;
            const int start = int(at) - indexed.starts[text];
            const qsizetype end = next == indexed.starts.end() ? indexed.folded.size() : *next;
            // The separator sits at end - 1, so a match reaching it has at + size >= end and is
            // dropped.
            if (at + needle.size() < end)
                hits.push_back({page, indexed.items[text], start, int(needle.size())});
            // Stepping by one keeps overlapping matches: "aa" in "aaa" hits at 0 and 1.
            at += 1;
        }
    }
    return hits;
}

std::vector<QRectF> TextSearch::hitRects(const PageModel &model, const TextHit &hit)
{
    std::vector<QRectF> rects;
    if (hit.page < 0 || hit.page >= model.pageCount())
        return rects;
    const Page &page = model.pages[size_t(hit.page)];
    if (hit.item < 0 || hit.item >= int(page.items.size()))
        return rects;
    const PageItem &item = page.items[size_t(hit.item)];
    if (item.font < 0 || size_t(item.font) >= model.resources.fonts.size())
        return rects;
    const FontMetricsMm &metrics = TextMetrics::forFont(model.resources.fonts[size_t(item.font)]);
    // Splitting on '\n' lines up with the folded text, where each line break became one blank, so
    // hit.start counts the same characters here.
    const QStringList lines = shownText(model, hit.page, hit.item).split(QLatin1Char('\n'));
    int lineStart = 0;
    const int hitEnd = hit.start + hit.length;
    for (int n = 0; n < lines.size(); ++n) {
        const QString &line = lines[n];
        const int lineEnd = lineStart + int(line.size());
        const int from = qMax(hit.start, lineStart), to = qMin(hitEnd, lineEnd);
        if (from < to) {
            const QPointF origin = ReportPainter::lineTopLeftMm(item, metrics, n, int(lines.size()), line);
            // The match starts after the width of the line's text before it; the item's own line
            // height, when positive, overrides the font's.
            const double left = origin.x() + metrics.widthMm(line.left(from - lineStart));
            const double width = metrics.widthMm(line.mid(from - lineStart, to - from));
            rects.emplace_back(left, origin.y(), width,
                               item.lineHeightMm > 0 ? item.lineHeightMm : metrics.lineHeightMm());
        }
        lineStart = lineEnd + 1; // the line break
        if (lineStart >= hitEnd)
            break;
    }
    return rects;
}

} // namespace reportengine
