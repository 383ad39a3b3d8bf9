#pragma once
// Runs a function on a stack of its own, in slices, on the calling thread:
// the function calls yield() now and then, and resume() goes on from there.
// The viewer lays a report out this way between the window's events, so the
// band events and the database stay on the thread that owns them and no
// nested event loop is needed.
#include <cstddef>
#include <exception>
#include <functional>
#include <ucontext.h>

namespace reportengine {

class SteppedRun {
public:
    explicit SteppedRun(std::function<void(SteppedRun &)> body, std::size_t stackBytes = 8u << 20);
    // A run must not be destroyed while it is suspended in yield(): finish it
    // first (the body should offer a way to stop at its next yield).
    ~SteppedRun();
    SteppedRun(const SteppedRun &) = delete;
    SteppedRun &operator=(const SteppedRun &) = delete;

    // Runs the body until it yields or ends. Returns true while it has more
    // to do. Must not be called from inside the body.
    bool resume();
    // From inside the body: back to whoever called resume().
    void yield();

    bool isRunning() const { return running_; } // inside resume()
    bool isFinished() const { return finished_; }
    bool isStarted() const { return started_; }
    // What the body threw (null when it returned).
    std::exception_ptr error() const { return error_; }

private:
    static void entry(unsigned int high, unsigned int low);

    std::function<void(SteppedRun &)> body_;
    void *stack_ = nullptr;
    std::size_t stackBytes_;
    ucontext_t caller_{};
    ucontext_t own_{};
    bool started_ = false;
    bool running_ = false;
    bool finished_ = false;
    unsigned stackId_ = 0;
    std::exception_ptr error_;
};

} // namespace reportengine
