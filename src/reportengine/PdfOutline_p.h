#pragma once
// Adds an outline (the bookmarks a PDF reader lists) to a PDF just written.
//
// Qt's PDF writer has no outline of its own. The outline is appended to the
// file as an incremental update, the PDF's own way of adding objects to a
// finished document: the outline's items, a new version of the catalog that
// points at them, and a cross-reference section that leads back to the
// original one. Nothing already written is read again or rewritten, so the
// cost is that of reading the cross-reference table and the page tree
// (libqpdf) plus a few hundred bytes per entry, whatever the size of the
// pages.
#include "PageModel.h"

#include <vector>

class QFileDevice;

namespace reportengine {

namespace PdfOutline {

// Appends entries as the document's outline, one bookmark per entry, in
// their order, each opening its page at the entry's top. file holds a
// complete PDF and is open for reading and writing. Nothing is added when entries is empty. Throws
// ReportError when the file cannot be read as a PDF or the update cannot be
// written; the file is then cut back to what it held before.
void append(QFileDevice &file, const std::vector<OutlineEntry> &entries);

// The same for a PDF file that is closed.
void append(const QString &path, const std::vector<OutlineEntry> &entries);

} // namespace PdfOutline

} // namespace reportengine
