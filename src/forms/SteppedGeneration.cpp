#include "SteppedGeneration.h"

#include "PageSink.h"
#include "Report.h"
#include "GenerationCancelled.h"
#include "SteppedDriver.h"
#include "SteppedRun.h"

#include <QElapsedTimer>

using namespace reportengine;
using support::SteppedRun;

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
            throw support::GenerationCancelled();
        slice_.restart();
    }

    SteppedGeneration &generation_;
    PageSink &pages_;
    SteppedRun &run_;
    QElapsedTimer slice_;
    int count_ = 0;
};

SteppedGeneration::SteppedGeneration(QObject *parent) : QObject(parent), driver_(new SteppedDriver(this))
{
    connect(driver_, &SteppedDriver::finished, this, &SteppedGeneration::end);
}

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
    driver_->start([this, &pages](SteppedRun &run) {
        SlicedSink sink(*this, pages, run);
        report_->generate(sink);
    });
}

void SteppedGeneration::end(std::exception_ptr error)
{
    running_ = false;
    cancelled_ = false;
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const support::GenerationCancelled &) {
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
    // Unwinds the run now: it stops at its next page.
    driver_->unwind();
}
