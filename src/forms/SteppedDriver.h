#pragma once
// Drives a body on a stack of its own (SteppedRun) from the event loop: one
// slice at each turn of the loop while the body has work, none while it is
// parked on the database server, and the next one as soon as the server's
// answer wakes it. The windows stay live between slices. finished() says
// when the body is over, and what it threw.
//
// The preview's generation, the preview's statements and the small waiting
// box all run their work through one of these.
#include <QObject>
#include <exception>
#include <functional>
#include <memory>

namespace support {
class SteppedRun;
}

class SteppedDriver : public QObject {
    Q_OBJECT
public:
    explicit SteppedDriver(QObject *parent = nullptr);
    // A body still going is unwound first; finished() is not emitted then.
    ~SteppedDriver() override;

    // Starts body and returns: its first slice runs at the loop's next turn.
    // Does nothing while another body is active.
    void start(std::function<void(support::SteppedRun &)> body);
    // Started and not finished yet.
    bool isActive() const { return run_ != nullptr; }
    // Its first slice has run.
    bool hasBegun() const;
    // A slice is running now: the caller is inside the body.
    bool isInSlice() const;

    // Unwinds the body at once: the run is stopped (SteppedRun::stop()), so
    // a waiting statement is cancelled on the server and each later yield
    // throws GenerationCancelled, and the body is resumed to its end.
    // finished() follows before this returns. Does nothing from inside the
    // body.
    void unwind();
    // Forgets a body whose first slice has not run; finished() is not
    // emitted.
    void drop();

Q_SIGNALS:
    // The body is over; error is what it threw (null when it returned).
    void finished(std::exception_ptr error);

private:
    void step();
    void finish();

    std::unique_ptr<support::SteppedRun> run_;
};
