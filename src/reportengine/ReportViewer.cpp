#include "ReportViewer.h"

#include "Report.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

namespace reportengine {

class ReportViewer::Canvas : public QWidget {
public:
    explicit Canvas(ReportViewer *viewer) : QWidget(viewer), viewer_(viewer) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        const QImage &image = viewer_->image_;
        if (!image.isNull()) {
            const int d = viewer_->deadSpace_;
            painter.fillRect(QRect(d + 3, d + 3, image.width(), image.height()), palette().color(QPalette::Shadow));
            painter.drawImage(QPoint(d, d), image);
        }
    }

private:
    ReportViewer *viewer_;
};

ReportViewer::ReportViewer(QWidget *parent) : QScrollArea(parent), canvas_(new Canvas(this))
{
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    setWidget(canvas_);
    canvas_->resize(2 * deadSpace_, 2 * deadSpace_);
}

ReportViewer::~ReportViewer() = default;

void ReportViewer::setReport(Report *report) { report_ = report; }

void ReportViewer::generate()
{
    if (!report_)
        return;
    setStatus(tr("Gerando o relatório..."));
    PageModel model;
    try {
        model = report_->generate();
    } catch (...) {
        setStatus(model_.isEmpty() ? QString() : tr("Página %1 de %2").arg(page_ + 1).arg(model_.pageCount()));
        throw;
    }
    setPageModel(std::move(model));
}

void ReportViewer::setPageModel(PageModel model)
{
    model_ = std::move(model);
    ++modelSerial_;
    page_ = 0;
    render();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    Q_EMIT pageChanged(absolutePageNo());
}

void ReportViewer::gotoPage(int pageNo)
{
    if (model_.isEmpty())
        return;
    const int page = qBound(1, pageNo, model_.pageCount()) - 1;
    if (page == page_) {
        Q_EMIT pageChanged(absolutePageNo());
        return;
    }
    page_ = page;
    render();
    Q_EMIT pageChanged(absolutePageNo());
}

void ReportViewer::firstPage() { gotoPage(1); }
void ReportViewer::priorPage() { gotoPage(absolutePageNo() - 1); }
void ReportViewer::nextPage() { gotoPage(absolutePageNo() + 1); }
void ReportViewer::lastPage() { gotoPage(model_.pageCount()); }

void ReportViewer::setZoomSetting(ZoomSetting setting)
{
    zoomSetting_ = setting;
    render();
}

void ReportViewer::setZoomPercentage(int percent)
{
    zoomSetting_ = ZoomSetting::Percentage;
    percent_ = qBound(1, percent, 1000);
    render();
}

double ReportViewer::screenPixelsPerMm() const { return logicalDpiX() / 25.4; }

int ReportViewer::zoomPercentage() const
{
    if (zoomSetting_ == ZoomSetting::Percentage)
        return percent_;
    return qRound(pixelsPerMm_ / screenPixelsPerMm() * 100.0);
}

void ReportViewer::setDeadSpace(int pixels)
{
    deadSpace_ = qMax(0, pixels);
    render();
}

void ReportViewer::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    if (zoomSetting_ != ZoomSetting::Percentage)
        render();
}

void ReportViewer::render()
{
    if (model_.isEmpty()) {
        image_ = QImage();
        canvas_->resize(2 * deadSpace_, 2 * deadSpace_);
        canvas_->update();
        setStatus(QString());
        return;
    }
    const QSizeF pageMm = model_.pages[size_t(page_)].sizeMm;
    // Room for a vertical scroll bar is kept so page width does not flicker.
    const double width = qMax(10, viewport()->width() - 2 * deadSpace_);
    const double height = qMax(10, viewport()->height() - 2 * deadSpace_);
    switch (zoomSetting_) {
    case ZoomSetting::PageWidth:
        pixelsPerMm_ = width / pageMm.width();
        break;
    case ZoomSetting::WholePage:
        pixelsPerMm_ = qMin(width / pageMm.width(), height / pageMm.height());
        break;
    case ZoomSetting::Percentage:
        pixelsPerMm_ = screenPixelsPerMm() * percent_ / 100.0;
        break;
    }
    const QSize wanted(qRound(pageMm.width() * pixelsPerMm_), qRound(pageMm.height() * pixelsPerMm_));
    if (image_.size() != wanted || renderedPage_ != page_ || renderedSerial_ != modelSerial_) {
        image_ = Report::pageImage(model_, page_, pixelsPerMm_ * 25.4);
        renderedPage_ = page_;
        renderedSerial_ = modelSerial_;
    }
    canvas_->resize(image_.width() + 2 * deadSpace_, image_.height() + 2 * deadSpace_);
    canvas_->update();
    setStatus(tr("Página %1 de %2").arg(page_ + 1).arg(model_.pageCount()));
}

void ReportViewer::setStatus(const QString &text)
{
    if (text == status_)
        return;
    status_ = text;
    Q_EMIT statusChanged(status_);
}

bool ReportViewer::print()
{
    if (!report_ || model_.isEmpty())
        return false;
    return report_->print(model_, this);
}

} // namespace reportengine
