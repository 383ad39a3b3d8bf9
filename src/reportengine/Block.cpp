#include "Block.h"

namespace reportengine {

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

void Block::stack(Block &&below)
{
    const double seam = height;
    breaks.push_back({seam, true});
    const double belowHeight = below.height;
    embed(std::move(below), 0, seam);
    height = seam + belowHeight;
    // The pair still wants what its ends want.
    if (below.glue == Glue::WithNext)
        glue = Glue::WithNext;
    else if (glue != Glue::WithPrevious)
        glue = Glue::None;
}

} // namespace reportengine
