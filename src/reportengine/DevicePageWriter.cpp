/*
 * Pages arrive through addPage and are numbered from 1 as received; pages outside the range are
 * dropped. Each kept page adds its outline entries, then is painted at once or spooled. Spooling
 * starts with the first page that has late items and covers every page after it. finish paints the
 * spooled pages with the page count bound in, then ends the painter, which paint begins on the
 * first page.
 */
#include "DevicePageWriter_p.h"

#include "ReportError.h"
#include "ReportPainter_p.h"

#include <QPageLayout>
#include <QPagedPaintDevice>

namespace reportengine {

QPageLayout pageLayoutForSize(const QSizeF &size)
{
    // The size goes in portrait with an orientation flag: 297 × 210 mm becomes a 210 × 297 page in
    // landscape.
    const bool landscape = size.width() > size.height();
    const QSizeF portrait = landscape ? size.transposed() : size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Millimeter);
}

DevicePageWriter::DevicePageWriter(QPagedPaintDevice &device, int fromPage, int toPage)
    : device_(device), from_(fromPage), to_(toPage)
{}

DevicePageWriter::~DevicePageWriter()
{
    if (painter_.isActive())
        painter_.end();
}

bool DevicePageWriter::wanted(int pageNo) const
{
    return (from_ <= 0 || pageNo >= from_) && (to_ <= 0 || pageNo <= to_);
}

void DevicePageWriter::addPage(Page &&page, const PageResources &resources)
{
    // Unwanted pages are counted too, so page numbers match the full report.
    const int pageNo = ++received_;
    if (!wanted(pageNo))
        return;
    page.appendOutline(accepted_++, outline_);
    // Once any page waits, later pages wait too, which keeps the painted order.
    if (page.lateItems == 0 && spool_.isEmpty()) {
        paint(page, resources);
        return;
    }
    spool_.push(page);
    spooledNumbers_.push_back(pageNo);
}

void DevicePageWriter::finish(int pageCount, const PageResources &resources)
{
    size_t next = 0;
    spool_.drain([&](Page page) {
        page.bindPageCount(spooledNumbers_[next++], pageCount, resources.locale);
        paint(page, resources);
    });
    spooledNumbers_.clear();
    // Beginning and ending the painter with nothing drawn gives the one blank page.
    if (!painter_.isActive() && blankWhenEmpty_) {
        if (!painter_.begin(&device_))
            throw ReportError(QStringLiteral("Não foi possível iniciar a saída do relatório."));
    }
    if (painter_.isActive())
        painter_.end();
}

void DevicePageWriter::paint(const Page &page, const PageResources &resources)
{
    if (!painter_.isActive()) {
        // The layout is set before begin, or before newPage, so each page takes its own size.
        device_.setPageLayout(pageLayoutForSize(page.sizeMm));
        if (!painter_.begin(&device_))
            throw ReportError(QStringLiteral("Não foi possível iniciar a saída do relatório."));
    } else {
        device_.setPageLayout(pageLayoutForSize(page.sizeMm));
        device_.newPage();
    }
    const double pxPerMm = device_.logicalDpiX() / 25.4;
    ReportPainter::paintPage(painter_, page, resources, pxPerMm);
    ++painted_;
}

} // namespace reportengine
