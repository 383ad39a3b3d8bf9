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
//
// The rules of a stepped stack, each enforced where it can be broken:
//
// 1. No yield or park while an exception is being handled or unwound on the
//    run's stack (inside a catch block, in a destructor during unwinding).
//    The C++ runtime keeps one record of the exceptions being handled per
//    thread, not per stack: the other stack would see, and end, the run's
//    exception. yield() and park() refuse with std::logic_error before they
//    switch; mayYield() says whether a switch is allowed, and a wait that
//    may not switch waits on the spot instead (RunServerWait).
// 2. One statement at a time on a connection: a statement that comes while
//    another one's answer is being read on a parked stack is refused with a
//    DatabaseError (PgStatement). Waiting its turn would block the thread
//    the parked stack needs to finish.
// 3. A run being stopped (stop(), SteppedDriver::unwind()) gets the
//    cancellation at its next resume: yield() throws GenerationCancelled,
//    park() returns false without waiting (the wait throws
//    GenerationCancelled), so the body unwinds instead of doing its work.
// 4. Whoever starts a run in a nested loop (a modal preview, a waiting box,
//    a print dialog) must survive the deletion of its window during that
//    loop: it holds the window through a QPointer and each object has one
//    owner (TCF_Print_Form7's action guard, the form's preview).
// 5. Every wait keeps its deadline: poll() goes on with the time left after
//    a signal (ServerWait::pollSocket), a parked wait has a timer of its own.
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
    // From inside the body: back to whoever called resume(). Throws
    // std::logic_error while an exception is being handled (rule 1), and
    // GenerationCancelled once the run is being stopped (rule 3).
    void yield();
    // From inside the body: back to whoever called resume(), until wake().
    // Returns true when woken, false when resumed without a wake or when the
    // run is being stopped (then without switching). Throws std::logic_error
    // while an exception is being handled (rule 1).
    bool park();
    // Whether the body may switch now (rule 1): false while an exception is
    // being handled or unwound on the run's stack, and outside the run.
    bool mayYield() const;
    // The run is to end: from now on its yields throw GenerationCancelled
    // and its parks return false. The caller then resumes it to its end.
    void stop() { stopping_ = true; }
    bool isStopping() const { return stopping_; }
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
    // Throws std::logic_error when what (yield, park) may not switch now.
    void refuseSwitch(const char *what) const;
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
    bool stopping_ = false;
    // The exceptions the caller was handling when it resumed the run: the
    // run's own are those beyond them.
    std::exception_ptr callerException_;
    int callerUncaught_ = 0;
    unsigned stackId_ = 0;
    std::exception_ptr error_;
};

} // namespace support
