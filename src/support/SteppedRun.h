#pragma once
// Runs a function on a stack of its own, in slices, on the calling thread:
// the function calls yield() now and then, and resume() goes on from there.
// The preview lays a report out this way between the window's events, so the
// band events and the database stay on the thread that owns them and no
// nested event loop is needed.
//
// A body that waits for something outside (an answer of the database) parks
// instead: park() hands the thread back like yield(), and the run stays
// parked until wake() is called; the driver resumes it only then (the wake
// handler tells it). Resuming a parked run without a wake is how a driver
// stops it: park() then returns false.
//
// The stack is mapped with a guard page below it, so an overflow faults at
// once instead of writing over other memory. The switches carry
// AddressSanitizer's fiber annotations and the stack is registered with
// valgrind, so both follow the run's stack (exceptions unwinding there
// included).
//
// Why a hand-made switch and not a fiber library: the switch itself is two
// swapcontext calls, the run needs nothing else, and it keeps the build and
// the Debian package free of a further shared library.
#include <cstddef>
#include <exception>
#include <functional>
#include <ucontext.h>

namespace support {

class SteppedRun {
public:
    explicit SteppedRun(std::function<void(SteppedRun &)> body, std::size_t stackBytes = 8u << 20);
    // A run must not be destroyed while it is suspended in yield(): finish it
    // first (the body should offer a way to stop at its next yield).
    ~SteppedRun();
    SteppedRun(const SteppedRun &) = delete;
    SteppedRun &operator=(const SteppedRun &) = delete;

    // Runs the body until it yields, parks or ends. Returns true while it has
    // more to do. Must not be called from inside the body.
    bool resume();
    // From inside the body: back to whoever called resume().
    void yield();
    // From inside the body: back to whoever called resume(), until wake().
    // Returns true when woken, false when resumed without a wake (stopped).
    bool park();
    // Ends a park; calls the wake handler once per park.
    void wake();
    bool isParked() const { return parked_; }
    // Called by wake(): the driver schedules the next resume().
    void setWakeHandler(std::function<void()> handler) { wakeHandler_ = std::move(handler); }

    bool isRunning() const { return running_; } // inside resume()
    bool isFinished() const { return finished_; }
    bool isStarted() const { return started_; }
    // What the body threw (null when it returned).
    std::exception_ptr error() const { return error_; }

    // The run whose body is executing on this thread (nullptr outside any).
    static SteppedRun *current();

private:
    static void entry(unsigned int high, unsigned int low);
    void switchToCaller(bool finishing);

    std::function<void(SteppedRun &)> body_;
    std::function<void()> wakeHandler_;
    void *mapping_ = nullptr; // guard page + stack
    std::size_t mappingBytes_ = 0;
    char *stack_ = nullptr; // lowest usable address
    std::size_t stackBytes_;
    ucontext_t caller_{};
    ucontext_t own_{};
    SteppedRun *outer_ = nullptr; // the run that was current before resume()
    // AddressSanitizer: the caller's stack, and the fake stacks kept across switches.
    const void *callerBottom_ = nullptr;
    std::size_t callerSize_ = 0;
    void *callerFakeStack_ = nullptr;
    void *ownFakeStack_ = nullptr;
    bool started_ = false;
    bool running_ = false;
    bool finished_ = false;
    bool parked_ = false;
    unsigned stackId_ = 0;
    std::exception_ptr error_;
};

} // namespace support
