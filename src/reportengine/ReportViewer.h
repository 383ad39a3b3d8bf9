#pragma once
// Screen viewer of a report: shows one generated page at a time inside a
// scroll area, with a zoom, page navigation and a status text. It generates
// the report only when asked (generate()), and prints the pages it shows.
#include "PageModel.h"

#include <QImage>
#include <QScrollArea>

namespace reportengine {

class Report;

class ReportViewer : public QScrollArea {
    Q_OBJECT
public:
    enum class ZoomSetting { PageWidth, WholePage, Percentage };

    explicit ReportViewer(QWidget *parent = nullptr);
    ~ReportViewer() override;

    void setReport(Report *report); // not owned
    Report *report() const { return report_; }

    // Lays the report out and shows its first page. Throws what generation
    // throws; the pages shown before stay shown then.
    void generate();
    // Shows pages generated elsewhere.
    void setPageModel(PageModel model);
    const PageModel &pageModel() const { return model_; }
    int pageCount() const { return model_.pageCount(); }

    // 1-based page shown (0 when there is none).
    int absolutePageNo() const { return model_.isEmpty() ? 0 : page_ + 1; }
    // Out-of-range numbers go to the first or the last page.
    void gotoPage(int pageNo);
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();

    ZoomSetting zoomSetting() const { return zoomSetting_; }
    void setZoomSetting(ZoomSetting setting);
    // Sets ZoomSetting::Percentage with this percentage (100 = real size).
    void setZoomPercentage(int percent);
    // Effective percentage of the page shown (also for page width / whole page).
    int zoomPercentage() const;
    // Device pixels per millimetre of the page image shown.
    double pixelsPerMm() const { return pixelsPerMm_; }

    // Empty space around the page, in pixels.
    int deadSpace() const { return deadSpace_; }
    void setDeadSpace(int pixels);

    QString statusText() const { return status_; }
    // The picture of the page shown (at the current zoom).
    QImage currentPageImage() const { return image_; }

    // Prints the pages shown through the report's print settings (dialog
    // with page range unless the report turns it off). Returns false when
    // cancelled or when nothing was generated.
    bool print();

Q_SIGNALS:
    void pageChanged(int pageNo);
    void statusChanged(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void setStatus(const QString &text);
    double screenPixelsPerMm() const;

    class Canvas;
    Canvas *canvas_;
    Report *report_ = nullptr;
    PageModel model_;
    int page_ = 0;
    ZoomSetting zoomSetting_ = ZoomSetting::PageWidth;
    int percent_ = 100;
    int deadSpace_ = 30;
    double pixelsPerMm_ = 1.0;
    QImage image_;
    int renderedPage_ = -1;
    quint64 modelSerial_ = 0, renderedSerial_ = 0;
    QString status_;
};

} // namespace reportengine

// The engine's names are also usable without the namespace.
using reportengine::ReportViewer;
