#pragma once
// Pages written to a PDF file: each painted at the layout's reference
// resolution as it arrives, the outline entries of the pages added as the
// file's bookmarks once the last one is painted. The file appears complete
// or not at all (AtomicFile).
#include "AtomicFile.h"
#include "PageSink.h"

namespace reportengine {

class PdfOutput {
public:
    // title: the document's title.
    explicit PdfOutput(QString title, AtomicFile::PartFileObserver partFileChanged = {});

    // Writes the pages of source to a PDF file at path; returns the page
    // count source gives. Throws what source throws, and ReportError naming
    // path when the file cannot be written; path is then as it was.
    int write(const QString &path, const PageSource &source) const;

private:
    QString title_;
    AtomicFile::PartFileObserver partFileChanged_;
};

} // namespace reportengine
