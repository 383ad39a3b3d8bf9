/*
 * Assembles and trims Block values. embed and stack move another block's items into this one and
 * bring along its cut points (breaks) and keep spans, shifted into this block's coordinates. The
 * items of the block passed in are moved out, so that block is spent afterwards. Only stack
 * changes height; with embed, the caller sets it. clipTo later cuts the result at a height, and
 * dropRepeatedTexts removes texts printed twice in the same place.
 */
#include "Block_p.h"

#include "TextMetrics_p.h"

#include <QStringList>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

namespace reportengine {

using layout::Epsilon;

// Items shift by both x and y. Breaks and keeps are vertical positions, so they shift by y only,
// and each break keeps its glued flag.
void Block::embed(Block &&other, double x, double y)
{
    for (PageItem &item : other.items) {
        item.rect.translate(x, y);
        items.push_back(std::move(item));
    }
    for (const BlockBreak &b : other.breaks)
        breaks.push_back({b.y + y, b.glued});
    for (const KeepSpan &k : other.keeps)
        keeps.push_back({k.top + y, k.bottom + y});
}

void Block::stack(Block &&below, bool gluedSeam)
{
    // The seam is the old height, so below's top lands there. A block of height 10 stacked over
    // one of height 5 gets a break at 10 and height 15.
    const double seam = height;
    breaks.push_back({seam, gluedSeam});
    const double belowHeight = below.height;
    const Glue belowGlue = below.glue;
    embed(std::move(below), 0, seam);
    height = seam + belowHeight;
    // The pair still wants what its ends want.
    if (belowGlue == Glue::WithNext)
        glue = Glue::WithNext;
    else if (glue != Glue::WithPrevious)
        glue = Glue::None;
}

void Block::dropRepeatedTexts()
{
    // The texts by their top: a repeat lies among those at the same top.
    QVarLengthArray<quint32, 32> texts;
    // Only plain texts are compared, so late texts and empty ones are never dropped.
    for (quint32 i = 0; i < quint32(items.size()); ++i)
        if (items[i].kind == PageItem::Kind::Text && items[i].late == LateText::None && !items[i].text.isEmpty())
            texts.push_back(i);
    if (texts.size() < 2)
        return;
    // Ties on top are ordered by index, so at one top the earlier item comes first.
    std::sort(texts.begin(), texts.end(), [this](quint32 a, quint32 b) {
        return items[a].rect.top() != items[b].rect.top() ? items[a].rect.top() < items[b].rect.top() : a < b;
    });
    const auto same = [](const PageItem &a, const PageItem &b) {
        return qAbs(a.rect.left() - b.rect.left()) <= Epsilon && qAbs(a.rect.width() - b.rect.width()) <= Epsilon
               && qAbs(a.rect.height() - b.rect.height()) <= Epsilon && a.font == b.font && a.color == b.color
               && a.fill == b.fill && a.alignment == b.alignment && a.text == b.text;
    };
    QVarLengthArray<quint32, 4> drop;
    // The list is sorted by top, so the inner loop stops at the first text more than Epsilon
    // lower.
    for (qsizetype a = 0; a < texts.size(); ++a)
        for (qsizetype b = a + 1;
             b < texts.size() && items[texts[b]].rect.top() - items[texts[a]].rect.top() <= Epsilon; ++b)
            if (same(items[texts[a]], items[texts[b]]))
                drop.push_back(std::min(texts[a], texts[b])); // the copy painted later covers it
    if (drop.isEmpty())
        return;
    // Three equal copies can put an index in drop twice. The walk below still removes it once,
    // because next only moves past values below i.
    std::sort(drop.begin(), drop.end());
    size_t kept = 0;
    qsizetype next = 0;
    for (quint32 i = 0; i < quint32(items.size()); ++i) {
        while (next < drop.size() && drop[next] < i)
            ++next;
        if (next < drop.size() && drop[next] == i)
            continue;
        items[kept++] = std::move(items[i]);
    }
    items.resize(kept);
}

double Block::inkBottom() const
{
    // Starting at 0, an empty block gives 0.
    double bottom = 0;
    for (const PageItem &item : items)
        bottom = std::max(bottom, item.rect.bottom());
    return bottom;
}

void Block::clipTo(double limit, const std::function<double(const PageItem &, const QString &)> &widthOf)
{
    // A block that already fits is left as it is, breaks and keeps included.
    if (height <= limit + Epsilon)
        return;
    std::vector<PageItem> kept;
    kept.reserve(items.size());
    for (PageItem &item : items) {
        if (item.rect.top() >= limit - Epsilon)
            continue;
        if (item.rect.bottom() > limit + Epsilon) {
            if (item.kind == PageItem::Kind::Image)
                continue; // a picture is not cut
            if (item.kind == PageItem::Kind::Text) {
                // Counts the lines that end above the limit: top 2, limit 10 and line height 3
                // give floor(8 / 3) = 2. With no line height, no line fits and the text goes.
                const int fit = item.lineHeightMm > 0
                                    ? int(std::floor((limit - item.rect.top()) / item.lineHeightMm + Epsilon))
                                    : 0;
                if (fit < 1)
                    continue;
                QStringList lines = item.text.split(QLatin1Char('\n'));
                if (lines.size() > fit) {
                    lines.resize(fit);
                    // The ellipsis is added before clipLine, so the cut line fits the item's width
                    // with the mark included.
                    if (widthOf)
                        lines.back() = clipLine(lines.back() + QChar(0x2026), item.rect.width(),
                                                [&](const QString &line) { return widthOf(item, line); });
                    item.text = lines.join(QLatin1Char('\n'));
                    // The cached width belonged to the uncut text.
                    item.lineWidthMm = -1.0f;
                }
            }
            // Every item that crosses the limit and is still kept ends at the limit, whether or
            // not its text lost lines.
            item.rect.setBottom(limit);
        }
        kept.push_back(std::move(item));
    }
    items = std::move(kept);
    // A break exactly at the limit stays. Keeps that start at or below the limit go, and the rest
    // are shortened to end at it.
    breaks.erase(std::remove_if(breaks.begin(), breaks.end(), [&](const BlockBreak &b) { return b.y > limit; }),
                 breaks.end());
    keeps.erase(std::remove_if(keeps.begin(), keeps.end(), [&](const KeepSpan &k) { return k.top >= limit; }),
                keeps.end());
    for (KeepSpan &k : keeps)
        k.bottom = std::min(k.bottom, limit);
    height = limit;
}

} // namespace reportengine
