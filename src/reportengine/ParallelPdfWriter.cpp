/*
 * Pages reach this writer in order through addPage, and each one is split at its first item that
 * waits for the page count. The head is painted at once by the painter of the page's part, which
 * is picked from the page index alone, together with a snapshot of the fonts and images. The tail
 * goes into a spool. finish paints every spooled tail into a temporary PDF of its own once the
 * count is known, then closes the painters. writeDocument hands the part files, the tails file and
 * the per-page records to PdfJoin, so the call order is addPage for each page, then finish, then
 * writeDocument.
 */
#include "ParallelPdfWriter_p.h"

#include "DevicePageWriter_p.h"
#include "EngineInternal_p.h"
#include "ReportError.h"
#include "TextMetrics_p.h"

#include <QDir>
#include <QPdfWriter>
#include <QThread>
#include <algorithm>

namespace reportengine {

int ParallelPdfWriter::defaultThreads()
{
    // Each painter holds a QPdfWriter with its fonts (about 2 MB); past three
    // the end of a run hardly gets shorter.
    return std::clamp(QThread::idealThreadCount(), 1, 3);
}

ParallelPdfWriter::ParallelPdfWriter(const QString &folder, const QString &target, int threads)
    : folder_(folder), target_(target), threads_(threads > 0 ? threads : defaultThreads())
{}

ParallelPdfWriter::~ParallelPdfWriter() = default;

std::shared_ptr<const SharedResources> ParallelPdfWriter::shared(const PageResources &resources)
{
    // Fonts and images only grow during a generation.
    if (!shared_ || shared_->fonts.size() != qsizetype(resources.fonts.size())
        || shared_->images.size() != resources.images.size()) {
        auto next = std::make_shared<SharedResources>();
        for (const QFont &font : resources.fonts)
            next->fonts << font.toString();
        next->images = resources.images;
        shared_ = std::move(next);
    }
    return shared_;
}

int ParallelPdfWriter::partFor(int pageIndex) const
{
    // One more painter every PagesPerPainter pages: every part embeds its
    // own subset of each font, which a short document is better without,
    // and one painter keeps up with layout; more of them shorten the end.
    const int painters = std::min(threads_, 1 + pageIndex / PagesPerPainter);
    return pageIndex % painters;
}

PdfPagePainter &ParallelPdfWriter::painter(int part)
{
    // Painters are created lazily, up to the part asked for, and partPages_ grows alongside so
    // both vectors stay the same length.
    while (size_t(part) >= painters_.size()) {
        painters_.push_back(std::make_unique<PdfPagePainter>(folder_, target_));
        partPages_.push_back(0);
    }
    return *painters_[size_t(part)];
}

void ParallelPdfWriter::addPage(Page &&page, const PageResources &resources)
{
    const int index = int(pages_.size());
    // The outline is taken before any items are moved out of the page.
    page.appendOutline(index, outline_);
    PdfJoin::Page joined;
    joined.part = partFor(index);
    PdfPagePainter &painter = this->painter(joined.part);
    // The page's position inside its part's document: the part's count before this page, which is
    // then bumped.
    joined.index = partPages_[size_t(joined.part)]++;
    if (page.lateItems > 0) {
        // Everything from the first late item on moves to the tail, including later items that are
        // not late, so the tail is drawn over the head in the same order as one page.
        const auto late = std::find_if(page.items.begin(), page.items.end(),
                                       [](const PageItem &item) { return item.late != LateText::None; });
        Page end;
        end.sizeMm = page.sizeMm;
        end.lateItems = page.lateItems;
        end.items.assign(std::make_move_iterator(late), std::make_move_iterator(page.items.end()));
        page.items.erase(late, page.items.end());
        page.lateItems = 0;
        // end is this page's index into endPages_, which is also its page's position in the tails
        // document, since the spool is drained in the same order.
        joined.end = int(endPages_.size());
        ends_.push(end);
        endPages_.push_back(index);
    }
    pages_.push_back(joined);
    painter.paint(std::move(page), shared(resources));
}

void ParallelPdfWriter::finish(int pageCount, const PageResources &resources)
{
    if (pages_.empty()) {
        // A PDF without pages is no valid document: one blank page.
        Page blank;
        // A4 in millimetres.
        blank.sizeMm = QSizeF(210, 297);
        addPage(std::move(blank), resources);
    }
    paintEnds(pageCount, resources);
    // parts_ holds one device per part, in part order, matching the part numbers in pages_.
    for (auto &painter : painters_)
        parts_.push_back(&painter->close());
}

void ParallelPdfWriter::paintEnds(int pageCount, const PageResources &resources)
{
    if (endPages_.empty())
        return;
    // The tails file lives in the same folder as the parts.
    endsFile_ = std::make_unique<QTemporaryFile>(QDir(folder_).filePath(QStringLiteral(".r08-part-XXXXXX")));
    if (!endsFile_->open())
        throw ReportError(internal::cannotWrite(target_, internal::failure(*endsFile_)));
    {
        QPdfWriter writer(endsFile_.get());
        writer.setResolution(TextMetrics::referenceDpi);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        DevicePageWriter ends(writer);
        size_t next = 0;
        ends_.drain([&](Page end) {
            // Tails come out of the spool in the order they went in, so next walks endPages_ in
            // step; the stored 0-based index becomes the 1-based page number.
            end.bindPageCount(endPages_[next++] + 1, pageCount, resources.locale);
            ends.addPage(std::move(end), resources);
        });
        ends.finish(pageCount, resources);
    }
    if (!endsFile_->flush() || endsFile_->error() != QFileDevice::NoError)
        throw ReportError(internal::cannotWrite(target_, internal::writeFailure(*endsFile_)));
}

void ParallelPdfWriter::writeDocument(QFileDevice &file) const
{
    PdfJoin::write(parts_, endsFile_.get(), pages_, file, target_);
}

} // namespace reportengine
