#pragma once
// Runs a report's generation in slices between the window's events, on this
// thread (so the report's band events and data stay where they live; see
// SteppedRun), and hands each page to a page sink as soon as it is laid out.
// A run that waits for the database server parks and goes on when the
// answer is there. It says when a run starts and ends, and how it ended:
// completed, failed (with what it threw) or cancelled.
//
// It knows nothing of widgets: the preview window feeds its page view with
// it.
#include <QObject>
#include <exception>

class SteppedDriver;

namespace reportengine {
class PageSink;
class Report;
} // namespace reportengine

class SteppedGeneration : public QObject {
    Q_OBJECT
public:
    explicit SteppedGeneration(QObject *parent = nullptr);
    // A run suspended halfway is unwound first; ended() is not emitted then.
    ~SteppedGeneration() override;

    void setReport(reportengine::Report *report); // not owned
    reportengine::Report *report() const { return report_; }

    // Starts laying the report out into pages and returns; the first page
    // goes to pages as soon as it is made, the rest in slices between the
    // window's events, and ended() tells when the run is over. pages must
    // outlive the run. Does nothing without a report or while a run goes on.
    void start(reportengine::PageSink &pages);
    bool isRunning() const { return running_; }
    // Stops the run; it has ended when this returns (unless it is called
    // from inside the run: then the run stops at its next page).
    void cancel();

    // How the last run ended: what it threw (null when it completed or was
    // cancelled), whether it was cancelled, whether it completed.
    std::exception_ptr error() const { return error_; }
    bool wasCancelled() const { return cancelled_; }
    bool isComplete() const { return complete_; }

Q_SIGNALS:
    // A run starts: no page has gone to the sink yet.
    void started();
    // The run completed, failed or was cancelled.
    void ended();

private:
    class SlicedSink;
    void end(std::exception_ptr error);

    reportengine::Report *report_ = nullptr;
    SteppedDriver *driver_;
    std::exception_ptr error_;
    bool running_ = false;
    bool cancelRequested_ = false;
    bool cancelled_ = false;
    bool complete_ = false;
};
