#pragma once
// Adds an outline (the bookmarks a PDF reader lists) to a PDF just written.
//
// Qt's PDF writer has no outline of its own. The outline goes into an
// incremental update of the file (PdfUpdate): the outline's items and a new
// version of the catalog that points at them and opens the document with
// the bookmarks shown. The cost is that of reading the cross-reference
// table and the page tree plus a few hundred bytes per entry, whatever the
// size of the pages.
#include "PageModel.h"

#include <vector>

class QFileDevice;

namespace reportengine {

class PdfUpdate;

namespace PdfOutline {

// Adds entries to update as the document's outline, one bookmark per entry,
// in their order, each opening its page at the entry's top. Entries on no
// page of the document are left out; nothing is added when none is left.
void add(PdfUpdate &update, const std::vector<OutlineEntry> &entries);

// The same as an update of its own: file holds a complete PDF and is open
// for reading and writing. Nothing is added when entries is empty. Throws
// ReportError when the file cannot be read as a PDF or the update cannot be
// written; the file is then cut back to what it held before.
void append(QFileDevice &file, const std::vector<OutlineEntry> &entries);

// The same for a PDF file that is closed.
void append(const QString &path, const std::vector<OutlineEntry> &entries);

} // namespace PdfOutline

} // namespace reportengine
