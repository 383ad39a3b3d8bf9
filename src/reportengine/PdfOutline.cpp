/*
 * Builds a PDF outline inside an incremental update: add keeps only the entries naming an existing
 * page, allocates one object for the outline root and one per kept entry, chains the items in
 * order under the root, and points the catalog at the root. The two append overloads open a
 * PdfUpdate on an open file or on a path, call add, then write the update; on an empty entry list
 * both return before any update is opened.
 */
#include "PdfOutline_p.h"

#include "PdfUpdate_p.h"

#include <algorithm>

namespace reportengine {

namespace PdfOutline {

void add(PdfUpdate &update, const std::vector<OutlineEntry> &entries)
{
    const std::vector<PdfUpdate::Page> &pages = update.pages();
    std::vector<const OutlineEntry *> kept;
    for (const OutlineEntry &entry : entries)
        if (entry.page >= 0 && size_t(entry.page) < pages.size())
            kept.push_back(&entry);
    if (kept.empty())
        return;
    // Every object number is taken before any item is written, because each item names its
    // neighbours and the root.
    const PdfObjectId outlines = update.newObject();
    std::vector<PdfObjectId> items(kept.size());
    std::generate(items.begin(), items.end(), [&] { return update.newObject(); });
    for (size_t i = 0; i < kept.size(); ++i) {
        const OutlineEntry &entry = *kept[i];
        const PdfUpdate::Page &page = pages[size_t(entry.page)];
        // The entry's offset in millimetres becomes points down from the page's top: with topPt
        // 842 and yMm 10, top is 842 − 28.35 = 813.65; an offset past the bottom is clamped to 0.
        const double top = std::max(0.0, page.topPt - entry.yMm * 72.0 / 25.4);
        QByteArray item = "<< /Title " + PdfSyntax::text(entry.title) + " /Parent " + outlines.ref();
        // The first item has no /Prev and the last no /Next.
        if (i > 0)
            item += " /Prev " + items[i - 1].ref();
        if (i + 1 < kept.size())
            item += " /Next " + items[i + 1].ref();
        item += " /Dest [" + page.id.ref() + " /XYZ null " + PdfSyntax::number(top) + " null] >>";
        update.setObject(items[i], item);
    }
    update.setObject(outlines, "<< /Type /Outlines /First " + items.front().ref() + " /Last " + items.back().ref()
                                   + " /Count " + QByteArray::number(qsizetype(items.size())) + " >>");
    // The reader opens the outline beside the pages.
    update.setCatalogEntry("/Outlines", outlines.ref());
    update.setCatalogEntry("/PageMode", "/UseOutlines");
}

void append(QFileDevice &file, const std::vector<OutlineEntry> &entries)
{
    if (entries.empty())
        return;
    PdfUpdate update(file);
    add(update, entries);
    update.write();
}

void append(const QString &path, const std::vector<OutlineEntry> &entries)
{
    if (entries.empty())
        return;
    PdfUpdate update(path);
    add(update, entries);
    update.write();
}

} // namespace PdfOutline

} // namespace reportengine
