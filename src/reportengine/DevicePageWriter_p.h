#pragma once
// Paints pages on a paged device (PDF writer or printer) as they arrive. A
// page that waits for the page count, and every page after it, is spooled
// and painted once the count is known; the others are painted at once and
// let go.
#include "PageSink.h"
#include "PageSpool_p.h"

#include <QPageLayout>
#include <QPainter>

class QPagedPaintDevice;

namespace reportengine {

class DevicePageWriter : public PageSink {
public:
    // Paints pages fromPage..toPage (1-based; 0 leaves that end open).
    explicit DevicePageWriter(QPagedPaintDevice &device, int fromPage = 0, int toPage = 0);
    ~DevicePageWriter() override;

    void addPage(Page &&page, const PageResources &resources) override;
    void finish(int pageCount, const PageResources &resources) override;

    // A PDF without pages is not a valid document: by default one blank
    // page is written when no page was painted.
    void setBlankPageWhenEmpty(bool on) { blankWhenEmpty_ = on; }

    int pagesPainted() const { return painted_; }
    // The outline entries of the pages painted, numbered as painted (the
    // first page of a range is page 0).
    const std::vector<OutlineEntry> &outline() const { return outline_; }
    // Pages received and not painted yet.
    int pagesWaiting() const { return spool_.size(); }

private:
    bool wanted(int pageNo) const;
    void paint(const Page &page, const PageResources &resources);

    QPagedPaintDevice &device_;
    QPainter painter_;
    int from_, to_;
    int received_ = 0;
    int accepted_ = 0;
    int painted_ = 0;
    bool blankWhenEmpty_ = true;
    PageSpool spool_;
    std::vector<int> spooledNumbers_;
    std::vector<OutlineEntry> outline_;
};

// Page layout of a device for a page of this size (millimetres, no margins).
QPageLayout pageLayoutForSize(const QSizeF &sizeMm);

} // namespace reportengine
