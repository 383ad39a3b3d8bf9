#pragma once
// What makes a PDF that Qt's writer wrote in its PDF/A-1b mode a document
// to keep for years.
//
// Qt's mode gives the standard's frame: every font embedded, nothing
// transparent (an image's alpha channel is left out, colours are opaque),
// device colour under an sRGB output intent, an XMP packet naming the
// conformance, a document ID. What it does not write goes into one
// incremental update of the finished file (PdfUpdate), with the outline:
// the document information (title, subject, author, keywords, creator,
// producer, dates) and the same in the XMP packet, which PDF/A requires to
// agree; the document's language; and fonts whose spaces read back as
// spaces (PdfToUnicode).
#include "DocumentInfo.h"
#include "PageModel.h"

#include <QByteArray>
#include <QDateTime>
#include <vector>

class QFileDevice;

namespace reportengine {

class PdfUpdate;

namespace PdfArchive {

// What the document says about itself.
struct Metadata {
    DocumentInfo info;  // its title, creator and language filled in
    QDateTime created;  // when the report was made: the date-time its pages print
    QDateTime modified; // when the file was written; invalid: now
};

// The program that wrote the PDF: the engine, with Qt's and libqpdf's versions.
QString producer();

// The XMP packet of metadata, the catalog's /Metadata stream.
QByteArray xmpPacket(const Metadata &metadata);

// Adds metadata to update: the document information, the XMP packet, the
// language, a document ID when the file has none, and the fonts' text maps
// mended.
void describe(PdfUpdate &update, const Metadata &metadata);

// Finishes a PDF Qt's writer has just written in its PDF/A-1b mode: adds
// its outline and describe()s it, in one update. file holds the complete
// PDF and is open for reading and writing. Throws ReportError when the file
// cannot be read as a PDF or the update cannot be written; the file is then
// cut back to what it held before.
void finish(QFileDevice &file, const std::vector<OutlineEntry> &outline, const Metadata &metadata);
// The same for a PDF file that is closed.
void finish(const QString &path, const std::vector<OutlineEntry> &outline, const Metadata &metadata);

} // namespace PdfArchive

} // namespace reportengine
