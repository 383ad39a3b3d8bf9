/*
 * Runs a body on its own mmap'ed stack with ucontext: resume swaps from the caller into the body,
 * and yield swaps back. The first resume maps the stack and builds the context, and entry catches
 * what the body throws and marks the run finished before switching back for good.
 */
#include "SteppedRun.h"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <valgrind/valgrind.h>

namespace reportengine {

SteppedRun::SteppedRun(std::function<void(SteppedRun &)> body, std::size_t stackBytes)
    : body_(std::move(body)), stackBytes_(stackBytes)
{}

SteppedRun::~SteppedRun()
{
    if (stack_) {
        VALGRIND_STACK_DEREGISTER(stackId_);
        munmap(stack_, stackBytes_);
    }
}

// makecontext passes int-sized arguments, so the object pointer arrives split into two 32-bit
// halves and is put back together here.
void SteppedRun::entry(unsigned int high, unsigned int low)
{
    auto *self = reinterpret_cast<SteppedRun *>((std::uintptr_t(high) << 32) | std::uintptr_t(low));
    try {
        self->body_(*self);
    } catch (...) {
        self->error_ = std::current_exception();
    }
    self->finished_ = true;
    // Never comes back here: the run is over.
    swapcontext(&self->own_, &self->caller_);
}

bool SteppedRun::resume()
{
    // Called while already running or after the end, it only reports whether the run still has
    // work.
    if (finished_ || running_)
        return !finished_;
    if (!started_) {
        // The stack is mapped lazily and grows on demand up to its size.
        stack_ = mmap(nullptr, stackBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (stack_ == MAP_FAILED) {
            // Left null so the destructor does not unmap a failed mapping.
            stack_ = nullptr;
            throw std::bad_alloc();
        }
        stackId_ = VALGRIND_STACK_REGISTER(stack_, static_cast<char *>(stack_) + stackBytes_);
        getcontext(&own_);
        own_.uc_stack.ss_sp = stack_;
        own_.uc_stack.ss_size = stackBytes_;
        // No link context: entry must never return, which is why it ends with its own swapcontext.
        own_.uc_link = nullptr;
        const auto self = reinterpret_cast<std::uintptr_t>(this);
        makecontext(&own_, reinterpret_cast<void (*)()>(&SteppedRun::entry), 2, unsigned(self >> 32),
                    unsigned(self & 0xffffffffu));
        started_ = true;
    }
    running_ = true;
    swapcontext(&caller_, &own_);
    running_ = false;
    return !finished_;
}

void SteppedRun::yield()
{
    if (!running_)
        throw std::logic_error("SteppedRun::yield outside the run");
    swapcontext(&own_, &caller_);
}

} // namespace reportengine
