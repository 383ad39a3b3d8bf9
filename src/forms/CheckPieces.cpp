/*
 * Builds the piece index from a report's pages, one batch of newly made pages at a time, with
 * pages_ as the cursor of pages already read. On each page, the items named as check columns are
 * gathered, grouped into printed lines by their top edge, and split into rows, each starting at a
 * lot cell. Each row becomes a PieceKey and is filed under its outline part by addRow. Lookups
 * then go through the byKey_, byId_, byPart_ and byPage_ tables, which all hold indexes into
 * pieces_. Lot and sequence numbers are normalised with number(), and identifications with
 * digits(), so printed and typed forms compare equal.
 */
#include "CheckPieces.h"

#include <algorithm>
#include <array>

using reportengine::OutlineEntry;
using reportengine::PageItem;
using reportengine::PageModel;

namespace {
// Cells of one printed line share their top; a little more is allowed for
// boxes drawn a hair above their texts.
constexpr double kSameLineMm = 0.6;

// Extent has the same value as CellCount, so extent items fall outside the cells array, and the
// check f.cell < CellCount keeps them out of the row's texts.
enum Cell { Lot, Sequence, Band, Kind, Id, Extent, CellCount = Extent };

struct Found {
    const PageItem *item;
    int cell;
};
} // namespace

QString PieceKey::text() const
{
    // With no band the text is "12/345"; with one it is "12/345 A".
    return band.isEmpty() ? QStringLiteral("%1/%2").arg(lot, sequence)
                          : QStringLiteral("%1/%2 %3").arg(lot, sequence, band);
}

size_t qHash(const PieceKey &key, size_t seed)
{
    return qHashMulti(seed, key.lot, key.sequence, key.band);
}

QString PieceIndex::digits(const QString &text)
{
    // Every Unicode digit is written as its ASCII form through digitValue, and anything else is
    // dropped, so "12.34-56" gives "123456".
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c.isDigit())
            out.append(QChar(u'0' + c.digitValue()));
    return out;
}

QString PieceIndex::number(const QString &text)
{
    QString out = digits(text);
    // Keeps the last digit even when it is a zero: "0070" gives "70", "000" gives "0", and text
    // with no digits gives "".
    qsizetype zeros = 0;
    while (zeros + 1 < out.size() && out.at(zeros) == QLatin1Char('0'))
        ++zeros;
    return out.mid(zeros);
}

void PieceIndex::clear()
{
    pages_ = 0;
    pieces_.clear();
    byId_.clear();
    byKey_.clear();
    byPart_.clear();
    parts_.clear();
    byPage_.clear();
}

const std::vector<int> &PieceIndex::piecesOnPage(int page) const
{
    static const std::vector<int> none;
    // Pages not yet indexed, or pages outside the range, give a shared empty vector rather than
    // growing byPage_.
    return page >= 0 && size_t(page) < byPage_.size() ? byPage_[size_t(page)] : none;
}

std::vector<int> PieceIndex::withLotSequence(const QString &lot, const QString &sequence) const
{
    std::vector<int> found;
    // Only the four bands listed here are looked up, so a piece printed with any other band is not
    // found by lot and sequence. Sorting the indexes puts the result in the order the pieces were
    // first met.
    for (const QString &band : {QString(), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("AB")})
        for (int piece : byKey_.value(PieceKey{lot, sequence, band}))
            found.push_back(piece);
    std::sort(found.begin(), found.end());
    return found;
}

int PieceIndex::find(const QString &part, const PieceKey &key) const
{
    // Only the first piece with this key in the part can match, because addRow merges a repeat in
    // the same part into the existing piece.
    for (int piece : byKey_.value(key))
        if (pieces_[size_t(piece)].part == part)
            return piece;
    return -1;
}

int PieceIndex::indexNewPages(const PageModel &model, const std::vector<OutlineEntry> &outline)
{
    const int first = int(pieces_.size());
    // With no lot column nothing can start a row, so the pages only count as read and no pieces
    // are added.
    if (columns_.isEmpty()) {
        pages_ = model.pageCount();
        return first;
    }
    const std::array<const QString *, CellCount> names{&columns_.lot, &columns_.sequence, &columns_.band,
                                                       &columns_.kind, &columns_.id};
    // Maps an item name to its cell; an empty column name never matches, and names listed under
    // extent give Extent.
    const auto cellOf = [&](const QString &name) {
        for (int c = 0; c < CellCount; ++c)
            if (!names[size_t(c)]->isEmpty() && *names[size_t(c)] == name)
                return c;
        return columns_.extent.contains(name) ? int(Extent) : -1;
    };
    std::vector<Found> found;
    // pages_ advances as each page is done, so a later call starts at the first page it has not
    // seen.
    for (; pages_ < model.pageCount(); ++pages_) {
        const int page = pages_;
        found.clear();
        for (const PageItem &item : model.pages[size_t(page)].items) {
            // Only texts and boxes can be cells; other item kinds are skipped.
            if (item.kind != PageItem::Kind::Text && item.kind != PageItem::Kind::Box)
                continue;
            const int cell = cellOf(item.name);
            if (cell >= 0)
                found.push_back({&item, cell});
        }
        if (found.empty())
            continue;
        // Line by line (below), each line left to right.
        std::sort(found.begin(), found.end(),
                  [](const Found &a, const Found &b) { return a.item->rect.top() < b.item->rect.top(); });
        // The part each row is listed under: the last entry that starts
        // above it (on this page, or on an earlier one).
        const auto partAt = [&](double top) {
            QString part;
            for (const OutlineEntry &e : outline) {
                // Relies on the outline being in page order and top-down order within a page. The
                // 0.01 mm slack lets a heading on the row's own top still count as above it.
                if (e.page > page || (e.page == page && e.yMm > top + 0.01))
                    break;
                part = e.title;
            }
            return part;
        };
        size_t at = 0;
        while (at < found.size()) {
            // One line: what lies at its top.
            const double top = found[at].item->rect.top();
            size_t end = at;
            // Items within kSameLineMm of the line's first top join the line. For example, tops of
            // 50.0, 50.4 and 50.9 give a line of two items, and 50.9 starts the next line.
            while (end < found.size() && qAbs(found[end].item->rect.top() - top) <= kSameLineMm)
                ++end;
            std::sort(found.begin() + qsizetype(at), found.begin() + qsizetype(end),
                      [](const Found &a, const Found &b) { return a.item->rect.left() < b.item->rect.left(); });
            const QString part = partAt(top);
            std::array<QString, CellCount> cells;
            QRectF rect, named, lotBox;
            bool open = false;
            for (size_t i = at; i < end; ++i) {
                const Found &f = found[i];
                const bool text = f.item->kind == PageItem::Kind::Text;
                // A lot text closes any open row and starts a new one. That row's rect also takes
                // in the box just seen before the lot text, if there was one.
                if (f.cell == Lot && text) {
                    if (open)
                        addRow(page, part, cells.data(), rect, named);
                    cells = {};
                    cells[Lot] = f.item->text;
                    rect = lotBox | f.item->rect;
                    named = f.item->rect;
                    lotBox = QRectF();
                    open = true;
                    continue;
                }
                // The box of the next row's lot cell comes just before it.
                const bool nextIsLot = i + 1 < end && found[i + 1].cell == Lot
                                       && found[i + 1].item->kind == PageItem::Kind::Text
                                       && qAbs(found[i + 1].item->rect.left() - f.item->rect.left()) < 1.0;
                // A box whose left edge lies within 1 mm of the next lot text belongs to the row
                // that this lot starts, so it is held back rather than widening the row now open.
                if (!text && nextIsLot) {
                    lotBox = f.item->rect;
                    continue;
                }
                // Cells before the first lot text on a line belong to no row and are dropped.
                if (!open)
                    continue;
                rect |= f.item->rect;
                // Texts fill their cell and widen the named area. Boxes and extent items only
                // widen the row's rect.
                if (text && f.cell < CellCount) {
                    cells[size_t(f.cell)] = f.item->text;
                    named |= f.item->rect;
                }
            }
            if (open)
                addRow(page, part, cells.data(), rect, named);
            at = end;
        }
    }
    return first;
}

void PieceIndex::addRow(int page, const QString &part, const QString *cells, const QRectF &rect, const QRectF &named)
{
    PieceKey key{number(cells[Lot]), number(cells[Sequence]), cells[Band].simplified().toUpper()};
    // A row with neither lot nor sequence digits is not a piece.
    if (key.lot.isEmpty() && key.sequence.isEmpty())
        return;
    if (byPage_.size() <= size_t(page))
        byPage_.resize(size_t(page) + 1);
    const int known = find(part, key);
    // The same key in the same part becomes one more place of the existing piece, and the page
    // lists it again.
    if (known >= 0) {
        pieces_[size_t(known)].places.push_back({page, rect, named});
        byPage_[size_t(page)].push_back(known);
        return;
    }
    const int index = int(pieces_.size());
    byPage_[size_t(page)].push_back(index);
    PrintedPiece piece;
    piece.part = part;
    piece.key = key;
    piece.kind = QString(cells[Kind]).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
    piece.id = digits(cells[Id]);
    piece.places.push_back({page, rect, named});
    pieces_.push_back(std::move(piece));
    byKey_[key].push_back(index);
    if (!pieces_.back().id.isEmpty())
        byId_[pieces_.back().id].push_back(index);
    // parts_ gets each part once, when its first piece arrives, so it keeps the order the parts
    // first appear in the report.
    auto &ofPart = byPart_[part];
    if (ofPart.empty())
        parts_ << part;
    ofPart.push_back(index);
}
