#pragma once
// Paints a PDF's pages in several threads while layout goes on, instead of
// after it. Page N of M cannot be painted before M is known, yet most of a
// page owes nothing to M: each page is cut at its first item that waits for
// the page count. What comes before is painted at once, in one of the
// painter threads (chosen by the page's number alone, so the same pages
// always make the same file); the rest, usually the footer, waits in a spool and is
// painted once the count is known, into a document of its own. The parts
// and those page ends are joined into one document (PdfJoin), each page
// drawn as it would have been in one go: same items, same order.
#include "PageSink.h"
#include "PageSpool_p.h"
#include "PdfJoin_p.h"
#include "PdfPagePainter_p.h"

#include <QTemporaryFile>
#include <memory>
#include <vector>

class QFileDevice;

namespace reportengine {

class ParallelPdfWriter : public PageSink {
public:
    // folder: where the parts are written; target: the document, as
    // messages name it; threads: painter threads (0: the machine's cores, up to 3).
    ParallelPdfWriter(const QString &folder, const QString &target, int threads = 0);
    ~ParallelPdfWriter() override;

    void addPage(Page &&page, const PageResources &resources) override;
    void finish(int pageCount, const PageResources &resources) override;

    // The outline entries of the pages, in page order.
    const std::vector<OutlineEntry> &outline() const { return outline_; }
    // After finish: writes the whole document to file, open for writing.
    // Throws ReportError when a part cannot be read or file written.
    void writeDocument(QFileDevice &file) const;

    // The painter threads used when none are asked for.
    static int defaultThreads();

private:
    std::shared_ptr<const SharedResources> shared(const PageResources &resources);
    int partFor(int pageIndex) const;
    PdfPagePainter &painter(int part);
    void paintEnds(int pageCount, const PageResources &resources);

    static constexpr int PagesPerPainter = 32;

    QString folder_, target_;
    int threads_;
    std::vector<std::unique_ptr<PdfPagePainter>> painters_;
    std::vector<int> partPages_; // pages given to each painter
    std::shared_ptr<const SharedResources> shared_;
    PageSpool ends_;
    std::vector<int> endPages_; // 0-based pages whose end waits in ends_
    std::vector<PdfJoin::Page> pages_;
    std::vector<OutlineEntry> outline_;
    std::vector<QFileDevice *> parts_;
    std::unique_ptr<QTemporaryFile> endsFile_;
};

} // namespace reportengine
