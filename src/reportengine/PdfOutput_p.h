#pragma once
// Pages written to a PDF file: painted at the layout's reference resolution
// in Qt's PDF/A-1b mode, in threads of their own while layout goes on
// (ParallelPdfWriter); once the last one is painted, the outline entries of the pages become the file's bookmarks and
// the document gets its metadata (PdfArchive). The file appears complete or
// not at all (AtomicFile).
#include "AtomicFile.h"
#include "PageSink.h"
#include "PdfArchive_p.h"

#include <functional>

namespace reportengine {

class PdfOutput {
public:
    // What the document says about itself, asked for once its pages are
    // written (the report's events may have filled it in meanwhile).
    using MetadataSource = std::function<PdfArchive::Metadata()>;

    // threads: the painter threads (0: as many as the machine gives, up to 3).
    explicit PdfOutput(MetadataSource metadata, support::AtomicFile::PartFileObserver partFileChanged = {},
                       int threads = 0);

    // Writes the pages of source to a PDF file at path; returns the page
    // count source gives. Throws what source throws, and ReportError naming
    // path when the file cannot be written; path is then as it was.
    int write(const QString &path, const PageSource &source) const;

private:
    MetadataSource metadata_;
    support::AtomicFile::PartFileObserver partFileChanged_;
    int threads_;
};

} // namespace reportengine
