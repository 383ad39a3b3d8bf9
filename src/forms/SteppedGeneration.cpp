#include "SteppedGeneration.h"

#include "PageSink.h"
#include "Report.h"
#include "ReportError.h"
#include "SteppedRun.h"

#include <QElapsedTimer>
#include <QTimer>

using namespace reportengine;

// Passes the pages on as the engine makes them, and hands the thread back to
// the window's events every few pages.
class SteppedGeneration::SlicedSink : public PageSink {
public:
    SlicedSink(SteppedGeneration &generation, PageSink &pages, SteppedRun &run)
        : generation_(generation), pages_(pages), run_(run)
    {
        slice_.start();
    }

    void addPage(Page &&page, const PageResources &resources) override
    {
        pages_.addPage(std::move(page), resources);
        ++count_;
        // The first page is painted at once; then a pause every few pages is
        // enough for the window to answer without slowing the layout down.
        if (count_ == 1 || slice_.elapsed() >= 20)
            pause();
    }

    void finish(int pageCount, const PageResources &resources) override { pages_.finish(pageCount, resources); }

private:
    void pause()
    {
        if (!generation_.cancelRequested_)
            run_.yield();
        if (generation_.cancelRequested_)
            throw GenerationCancelled();
        slice_.restart();
    }

    SteppedGeneration &generation_;
    PageSink &pages_;
    SteppedRun &run_;
    QElapsedTimer slice_;
    int count_ = 0;
};

SteppedGeneration::SteppedGeneration(QObject *parent) : QObject(parent) {}

SteppedGeneration::~SteppedGeneration()
{
    // Nobody listens any more.
    blockSignals(true);
    cancel();
}

void SteppedGeneration::setReport(Report *report)
{
    report_ = report;
}

void SteppedGeneration::start(PageSink &pages)
{
    if (!report_ || running_)
        return;
    running_ = true;
    cancelRequested_ = false;
    cancelled_ = false;
    complete_ = false;
    error_ = nullptr;
    Q_EMIT started();
    run_ = std::make_unique<SteppedRun>([this, &pages](SteppedRun &run) {
        SlicedSink sink(*this, pages, run);
        report_->generate(sink);
    });
    // A run parked on the database goes on when its answer is there.
    run_->setWakeHandler([this] { QTimer::singleShot(0, this, &SteppedGeneration::step); });
    // The first slice runs once the window has shown the status.
    QTimer::singleShot(0, this, &SteppedGeneration::step);
}

void SteppedGeneration::step()
{
    if (!run_ || run_->isRunning() || run_->isParked())
        return;
    if (!run_->resume())
        end();
    else if (!run_->isParked())
        QTimer::singleShot(0, this, &SteppedGeneration::step);
}

void SteppedGeneration::end()
{
    std::exception_ptr error = run_->error();
    run_.reset();
    running_ = false;
    cancelled_ = false;
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const GenerationCancelled &) {
            cancelled_ = true;
            error = nullptr;
        } catch (...) {}
    }
    error_ = error;
    complete_ = !error_ && !cancelled_;
    cancelRequested_ = false;
    Q_EMIT ended();
}

void SteppedGeneration::cancel()
{
    if (!running_)
        return;
    cancelRequested_ = true;
    if (!run_ || run_->isRunning())
        return;
    // Unwinds the run now: it stops at its next page.
    while (run_->resume()) {}
    end();
}
