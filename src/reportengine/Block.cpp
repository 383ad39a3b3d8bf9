#include "Block_p.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace reportengine {

using layout::Epsilon;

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

double Block::inkBottom() const
{
    double bottom = 0;
    for (const PageItem &item : items)
        bottom = std::max(bottom, item.rect.bottom());
    return bottom;
}

void Block::clipTo(double limit)
{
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
                const int fit = item.lineHeightMm > 0
                                    ? int(std::floor((limit - item.rect.top()) / item.lineHeightMm + Epsilon))
                                    : 0;
                if (fit < 1)
                    continue;
                QStringList lines = item.text.split(QLatin1Char('\n'));
                if (lines.size() > fit) {
                    lines.resize(fit);
                    item.text = lines.join(QLatin1Char('\n'));
                }
            }
            item.rect.setBottom(limit);
        }
        kept.push_back(std::move(item));
    }
    items = std::move(kept);
    breaks.erase(std::remove_if(breaks.begin(), breaks.end(), [&](const BlockBreak &b) { return b.y > limit; }),
                 breaks.end());
    keeps.erase(std::remove_if(keeps.begin(), keeps.end(), [&](const KeepSpan &k) { return k.top >= limit; }),
                keeps.end());
    for (KeepSpan &k : keeps)
        k.bottom = std::min(k.bottom, limit);
    height = limit;
}

} // namespace reportengine
