/*
 * Implements SteppedRun's stack switching with ucontext. On its first call, resume() maps the
 * run's stack and prepares a context whose entry point is entry(); each later call swaps back into
 * it. entry() runs the body and keeps whatever it throws. yield() and park() return to the caller
 * through switchToCaller(), but only after refuseSwitch() has checked that no exception is being
 * handled on the run's stack. Every switch carries AddressSanitizer fiber annotations when that
 * sanitizer is built in, and the stack stays registered with valgrind until the destructor.
 */
#include "SteppedRun.h"

#include "GenerationCancelled.h"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <valgrind/valgrind.h>

#if defined(__SANITIZE_ADDRESS__)
#define R08_ASAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define R08_ASAN_FIBERS 1
#endif
#endif

#ifdef R08_ASAN_FIBERS
#include <sanitizer/common_interface_defs.h>
#endif

namespace support {

namespace {
// Per thread; resume() saves the previous value in outer_ and restores it afterwards, so nested
// runs on one thread each see the right current run.
thread_local SteppedRun *currentRun = nullptr;

// AddressSanitizer's fiber annotations; nothing without it.
void startSwitch([[maybe_unused]] void **fakeStack, [[maybe_unused]] const void *bottom,
                 [[maybe_unused]] std::size_t size)
{
#ifdef R08_ASAN_FIBERS
    __sanitizer_start_switch_fiber(fakeStack, bottom, size);
#endif
}

void finishSwitch([[maybe_unused]] void *fakeStack, [[maybe_unused]] const void **oldBottom,
                  [[maybe_unused]] std::size_t *oldSize)
{
#ifdef R08_ASAN_FIBERS
    __sanitizer_finish_switch_fiber(fakeStack, oldBottom, oldSize);
#endif
}
} // namespace

SteppedRun::SteppedRun(std::function<void(SteppedRun &)> body, std::size_t stackBytes)
    : body_(std::move(body)), stackBytes_(stackBytes)
{}

SteppedRun::~SteppedRun()
{
    // Set only once resume() has started the run; a run never resumed has nothing to unmap.
    if (mapping_) {
        VALGRIND_STACK_DEREGISTER(stackId_);
        munmap(mapping_, mappingBytes_);
    }
}

SteppedRun *SteppedRun::current()
{
    return currentRun;
}

void SteppedRun::entry(unsigned int high, unsigned int low)
{
    // makecontext passes int arguments only: the pointer comes in two halves.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    auto *self = reinterpret_cast<SteppedRun *>((std::uintptr_t(high) << 32) | std::uintptr_t(low));
    // The first code on the new stack completes the switch begun in resume() and records the
    // caller's stack bounds, which switchToCaller() hands back on every return.
    finishSwitch(nullptr, &self->callerBottom_, &self->callerSize_);
    try {
        self->body_(*self);
    } catch (...) {
        self->error_ = std::current_exception();
    }
    self->finished_ = true;
    // Never comes back here: the run is over.
    self->switchToCaller(true);
}

void SteppedRun::switchToCaller(bool finishing)
{
    // A finished run's fake stack is released by the switch.
    startSwitch(finishing ? nullptr : &ownFakeStack_, callerBottom_, callerSize_);
    swapcontext(&own_, &caller_);
    finishSwitch(ownFakeStack_, &callerBottom_, &callerSize_);
}

bool SteppedRun::resume()
{
    // A call from inside the body (running_) or after the end does not switch; it only reports
    // whether work remains.
    if (finished_ || running_)
        return !finished_;
    if (!started_) {
        // The stack is mapped lazily and grows on demand up to its size; the
        // page below it stays inaccessible.
        const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
        // Rounded up to whole pages: with 4096-byte pages, 10000 becomes 12288, and the mapping is
        // 16384 bytes including the guard page.
        stackBytes_ = (stackBytes_ + page - 1) / page * page;
        mappingBytes_ = stackBytes_ + page;
        mapping_ = mmap(nullptr, mappingBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1,
                        0);
        if (mapping_ == MAP_FAILED) {
            mapping_ = nullptr;
            throw std::bad_alloc();
        }
        // The lowest page becomes the guard page, so running past the stack's end faults.
        if (mprotect(mapping_, page, PROT_NONE) != 0) {
            munmap(mapping_, mappingBytes_);
            mapping_ = nullptr;
            throw std::bad_alloc();
        }
        stack_ = static_cast<char *>(mapping_) + page;
        stackId_ = VALGRIND_STACK_REGISTER(stack_, stack_ + stackBytes_);
        getcontext(&own_);
        own_.uc_stack.ss_sp = stack_;
        own_.uc_stack.ss_size = stackBytes_;
        own_.uc_link = nullptr;
        const auto self = reinterpret_cast<std::uintptr_t>(this);
        makecontext(&own_, reinterpret_cast<void (*)()>(&SteppedRun::entry), 2, unsigned(self >> 32),
                    unsigned(self & 0xffffffffu));
        started_ = true;
    }
    running_ = true;
    outer_ = currentRun;
    currentRun = this;
    // Recorded so mayYield() can tell the run's own exceptions from those the caller was already
    // handling when it called resume().
    callerException_ = std::current_exception();
    callerUncaught_ = std::uncaught_exceptions();
    startSwitch(&callerFakeStack_, stack_, stackBytes_);
    swapcontext(&caller_, &own_);
    finishSwitch(callerFakeStack_, nullptr, nullptr);
    callerException_ = nullptr;
    currentRun = outer_;
    running_ = false;
    return !finished_;
}

bool SteppedRun::mayYield() const
{
    return running_ && std::uncaught_exceptions() == callerUncaught_ && std::current_exception() == callerException_;
}

void SteppedRun::refuseSwitch(const char *what) const
{
    if (!running_)
        throw std::logic_error(std::string("SteppedRun::") + what + " outside the run");
    if (!mayYield())
        throw std::logic_error(std::string("SteppedRun::") + what
                               + " while an exception is being handled on the run's stack: the runtime keeps one "
                                 "record of them per thread, so the other stack would see it; switch after the "
                                 "catch block instead");
}

void SteppedRun::yield()
{
    refuseSwitch("yield");
    // Checked before the switch so a stopped run never suspends, and again after it because stop()
    // may have come while it was suspended.
    if (stopping_)
        throw GenerationCancelled();
    switchToCaller(false);
    if (stopping_)
        throw GenerationCancelled();
}

bool SteppedRun::park()
{
    refuseSwitch("park");
    if (stopping_)
        return false;
    parked_ = true;
    switchToCaller(false);
    // wake() clears parked_; a resume without a wake leaves it set, so woken is false.
    const bool woken = !parked_;
    parked_ = false;
    return woken && !stopping_;
}

void SteppedRun::wake()
{
    // A wake on a run that is not parked is ignored, so the handler fires at most once per park.
    if (!parked_)
        return;
    parked_ = false;
    if (wakeHandler_)
        wakeHandler_();
}

} // namespace support
