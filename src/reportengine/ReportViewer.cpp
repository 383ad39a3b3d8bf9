/*
 * Generates a report in slices and shows one page of it at a time. startGeneration wraps
 * Report::generate in a SteppedRun whose StreamSink appends each page to model_ and yields, and
 * step resumes the run from zero-delay timers until endGeneration records how it ended. render
 * turns the zoom into pixels per millimetre and repaints image_ only when its size, page or
 * modelSerial_ changes, and Canvas draws that image. cancelRequested_ is shared with the sink,
 * which checks it at each pause and throws GenerationCancelled to unwind the run.
 */
#include "ReportViewer.h"

#include "Report.h"
#include "SteppedRun.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <climits>

namespace reportengine {

class ReportViewer::Canvas : public QWidget {
public:
    explicit Canvas(ReportViewer *viewer) : QWidget(viewer), viewer_(viewer) {}

protected:
    // Paints the dark background, then a shadow of the page offset 3 pixels right and down, then
    // the page at (deadSpace_, deadSpace_), so the shadow shows only along the right and bottom
    // edges.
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
    // The canvas is not resized by the scroll area; render sets its size to the image plus
    // deadSpace_ on each side, which is what makes the scroll bars appear.
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    setWidget(canvas_);
    canvas_->resize(2 * deadSpace_, 2 * deadSpace_);
}

ReportViewer::~ReportViewer()
{
    // A run suspended halfway is unwound before its stack goes; nobody
    // listens any more.
    blockSignals(true);
    cancelGeneration();
}

void ReportViewer::setReport(Report *report) { report_ = report; }

// Takes the pages as the engine makes them, and hands the thread back to
// the window's events every few pages.
class ReportViewer::StreamSink : public PageSink {
public:
    StreamSink(ReportViewer *viewer, SteppedRun &run) : viewer_(viewer), run_(run) { slice_.start(); }

    // Runs on the run's own stack, called by the engine for each finished page; the page is copied
    // into the viewer's model, so the viewer sees it between slices.
    void addPage(Page &&page, const PageModel &resources) override
    {
        PageModel &model = viewer_->model_;
        model.adoptResources(resources);
        model.pages.push_back(std::move(page));
        const int count = model.pageCount();
        if (count == 1) {
            viewer_->showPage(0);
        } else if (viewer_->wanted_ > 0 && count >= viewer_->wanted_ && viewer_->wanted_ != INT_MAX) {
            const int wanted = viewer_->wanted_;
            viewer_->stopWaiting();
            viewer_->showPage(wanted - 1);
        }
        viewer_->updateStatus();
        Q_EMIT viewer_->pageAdded(count);
        // The first page is painted at once; then a pause every few pages is
        // enough for the window to answer without slowing the layout down.
        if (count == 1 || slice_.elapsed() >= 20)
            pause();
    }

    // Takes the final resources and the total page count once generation ends; endGeneration then
    // bumps modelSerial_ so the page is painted again.
    void finish(int pageCount, const PageModel &resources) override
    {
        viewer_->model_.adoptResources(resources);
        viewer_->model_.bindPageCount(pageCount);
    }

    void pause()
    {
        // A cancel asked for before this pause skips the yield, and a cancel asked for while
        // suspended is seen right after resume; both throw here to unwind the engine back to
        // SteppedRun::entry.
        if (!viewer_->cancelRequested_)
            run_.yield();
        if (viewer_->cancelRequested_)
            throw GenerationCancelled();
        slice_.restart();
    }

private:
    ReportViewer *viewer_;
    SteppedRun &run_;
    QElapsedTimer slice_;
};

// Does nothing without a report or while a run is going. Resetting the model and calling render
// first clears the image and shows the empty "generating" status before any page exists.
void ReportViewer::startGeneration()
{
    if (!report_ || generating_)
        return;
    generating_ = true;
    cancelRequested_ = false;
    cancelled_ = false;
    complete_ = false;
    error_ = nullptr;
    model_ = PageModel();
    ++modelSerial_;
    page_ = 0;
    render();
    // The sink lives on the run's stack and is destroyed when the body unwinds or returns.
    run_ = std::make_unique<SteppedRun>([this](SteppedRun &run) {
        StreamSink sink(this, run);
        report_->generate(sink);
    });
    // The first slice runs once the window has shown the status.
    QTimer::singleShot(0, this, &ReportViewer::step);
}

void ReportViewer::step()
{
    // isRunning is true when step is reached from inside the run's own slice; resuming from there
    // is not allowed.
    if (!run_ || run_->isRunning())
        return;
    // Each resume returns at the sink's next pause, and the next slice is queued behind the
    // window's pending events.
    if (run_->resume())
        QTimer::singleShot(0, this, &ReportViewer::step);
    else
        endGeneration();
}

void ReportViewer::endGeneration()
{
    std::exception_ptr error = run_->error();
    run_.reset();
    generating_ = false;
    cancelled_ = false;
    // GenerationCancelled counts as a cancel, not an error; any other exception stays in error_
    // for generate to rethrow.
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const GenerationCancelled &) {
            cancelled_ = true;
            error = nullptr;
        } catch (...) {
        }
    }
    error_ = error;
    complete_ = !error_ && !cancelled_;
    cancelRequested_ = false;
    // wanted_ is read before stopWaiting clears it, so a page asked for during generation (INT_MAX
    // for the last one) is shown once all pages are there.
    const int wanted = wanted_;
    stopWaiting();
    if (complete_) {
        ++modelSerial_; // the page count is in the texts now
        render();
        if (wanted > 0)
            gotoPage(wanted);
    }
    updateStatus();
    Q_EMIT generationEnded();
}

void ReportViewer::cancelGeneration()
{
    if (!generating_)
        return;
    cancelRequested_ = true;
    // When the cancel comes from inside the run (for instance from a pageAdded handler), only the
    // flag is set and the sink throws at its next pause.
    if (!run_ || run_->isRunning())
        return;
    // Unwinds the run now: it stops at its next page.
    while (run_->resume()) {
    }
    endGeneration();
}

// Waits in a local event loop until generationEnded, so the window stays live, and then reports
// the result as an exception.
void ReportViewer::generate()
{
    startGeneration();
    if (generating_) {
        // Not entered when startGeneration returned at once (no report or already generating); the
        // result of the last run is reported then.
        QEventLoop loop;
        connect(this, &ReportViewer::generationEnded, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (error_)
        std::rethrow_exception(error_);
    if (cancelled_)
        throw GenerationCancelled();
}

void ReportViewer::setPageModel(PageModel model)
{
    model_ = std::move(model);
    ++modelSerial_;
    complete_ = true;
    showPage(0);
}

void ReportViewer::showPage(int page)
{
    page_ = page;
    render();
    // Only the first page resets the scroll position; a page reached while waiting keeps it.
    if (page == 0) {
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
    }
    Q_EMIT pageChanged(absolutePageNo());
}

void ReportViewer::waitFor(int pageNo)
{
    wanted_ = pageNo;
    if (!waitCursor_) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        waitCursor_ = true;
    }
}

void ReportViewer::stopWaiting()
{
    wanted_ = 0;
    if (waitCursor_) {
        QGuiApplication::restoreOverrideCursor();
        waitCursor_ = false;
    }
}

void ReportViewer::gotoPage(int pageNo)
{
    // A page not made yet is remembered and the wait cursor set; StreamSink::addPage or
    // endGeneration shows it later.
    if (generating_ && pageNo > model_.pageCount()) {
        waitFor(pageNo);
        return;
    }
    stopWaiting();
    if (model_.isEmpty())
        return;
    // Clamps to 1..pageCount, then converts to 0-based: with 12 pages, 0 gives index 0 and 500
    // gives index 11.
    const int page = qBound(1, pageNo, model_.pageCount()) - 1;
    // The signal still goes out, so a page-number control that held an out-of-range value is set
    // back to the page shown.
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
void ReportViewer::lastPage() { gotoPage(generating_ ? INT_MAX : model_.pageCount()); }

void ReportViewer::setZoomSetting(ZoomSetting setting)
{
    zoomSetting_ = setting;
    render();
}

void ReportViewer::setZoomPercentage(int percent)
{
    zoomSetting_ = ZoomSetting::Percentage;
    // 0 or less becomes 1, and anything over 1000 becomes 1000.
    percent_ = qBound(1, percent, 1000);
    render();
}

double ReportViewer::screenPixelsPerMm() const { return logicalDpiX() / 25.4; }

int ReportViewer::zoomPercentage() const
{
    if (zoomSetting_ == ZoomSetting::Percentage)
        return percent_;
    // For the fitted zooms: with a 96-dpi screen (3.78 px/mm) and a page width zoom of 3.81 px/mm,
    // this gives 101.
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
    // A percentage zoom does not depend on the viewport size, so only the fitted zooms need a new
    // image.
    if (zoomSetting_ != ZoomSetting::Percentage)
        render();
}

void ReportViewer::render()
{
    if (model_.isEmpty()) {
        image_ = QImage();
        canvas_->resize(2 * deadSpace_, 2 * deadSpace_);
        canvas_->update();
        updateStatus();
        return;
    }
    const QSizeF pageMm = model_.pages[size_t(page_)].sizeMm;
    // Room for a vertical scroll bar is kept so page width does not flicker.
    const double width = qMax(10, viewport()->width() - 2 * deadSpace_);
    const double height = qMax(10, viewport()->height() - 2 * deadSpace_);
    switch (zoomSetting_) {
    case ZoomSetting::PageWidth:
        // Example: a viewport 860 px wide with deadSpace_ 30 leaves 800 px; for a 210 mm page that
        // is 3.81 px/mm, giving an image 800 by 1131 px for 297 mm of height.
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
    // The image is painted again only when its size, page or model serial changes; scrolling and
    // repainting reuse it.
    if (image_.size() != wanted || renderedPage_ != page_ || renderedSerial_ != modelSerial_) {
        const Page &page = model_.pages[size_t(page_)];
        if (page.lateItems > 0) {
            // Shown before the page count is known: "..." stands in for it.
            Page shown = page;
            for (PageItem &item : shown.items)
                if (item.late != LateText::None)
                    item.text = lateText(item, page_ + 1, -1, model_.locale);
            // The page image function takes dots per inch, so pixels per millimetre are multiplied
            // back by 25.4.
            image_ = Report::pageImage(shown, model_, pixelsPerMm_ * 25.4);
        } else {
            image_ = Report::pageImage(page, model_, pixelsPerMm_ * 25.4);
        }
        renderedPage_ = page_;
        renderedSerial_ = modelSerial_;
    }
    canvas_->resize(image_.width() + 2 * deadSpace_, image_.height() + 2 * deadSpace_);
    canvas_->update();
    updateStatus();
}

void ReportViewer::updateStatus()
{
    const int count = model_.pageCount();
    if (generating_) {
        setStatus(count == 0   ? tr("Gerando o relatório...")
                  : count == 1 ? tr("Gerando o relatório... 1 página")
                               : tr("Gerando o relatório... %1 páginas").arg(count));
    } else if (count > 0) {
        setStatus(tr("Página %1 de %2").arg(page_ + 1).arg(count));
    } else {
        setStatus(QString());
    }
}

void ReportViewer::setStatus(const QString &text)
{
    // statusChanged is emitted only when the text really changes, although updateStatus runs on
    // every page and every render.
    if (text == status_)
        return;
    status_ = text;
    Q_EMIT statusChanged(status_);
}

bool ReportViewer::print()
{
    // complete_ is false during generation or after a cancel or error, so printing never uses
    // pages whose late texts are unresolved.
    if (!report_ || model_.isEmpty() || !complete_)
        return false;
    return report_->print(model_, this);
}

} // namespace reportengine
