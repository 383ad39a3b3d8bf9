#include "Block.h"

namespace reportengine {

void Block::embed(const Block &other, double x, double y)
{
    for (const PageItem &item : other.items) {
        items.push_back(item);
        items.back().rect.translate(x, y);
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
    embed(below, 0, seam);
    height = seam + below.height;
    // The pair still wants what its ends want.
    if (below.glue == Glue::WithNext)
        glue = Glue::WithNext;
    else if (glue != Glue::WithPrevious)
        glue = Glue::None;
}

} // namespace reportengine
