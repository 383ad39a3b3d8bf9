#pragma once
// Joins PDF documents that Qt's writer wrote in its PDF/A-1b mode into one:
// pages taken from several parts, in any order, each with, optionally, a
// page of another document drawn over it after its own content (as a form
// XObject, the page's own content and graphics state left as they were).
// The first part gives the document its catalog (output intent, XMP
// packet). Content streams, fonts and images are copied as stored, never
// decoded. Uses libqpdf, as PdfUpdate does.
#include <QString>
#include <vector>

class QFileDevice;

namespace reportengine::PdfJoin {

struct Page {
    int part = 0;  // which part the page comes from
    int index = 0; // its page in that part (0-based)
    int end = -1;  // the page of ends drawn over it (0-based); -1: none
};

// Writes to file, open for writing, the document whose pages are pages.
// Throws ReportError, naming target, when a part cannot be read or file
// written.
// The parts and ends (null: none) are read through their open files.
void write(const std::vector<QFileDevice *> &parts, QFileDevice *ends, const std::vector<Page> &pages,
           QFileDevice &file, const QString &target);

} // namespace reportengine::PdfJoin
