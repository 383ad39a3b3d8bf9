#include "PartFileSignals.h"

#include <QFile>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace {
// Everything the handler reads is ready before a signal can need it: the
// handler may only unlink, write and raise.
char partPath[PATH_MAX];
volatile std::sig_atomic_t armed = 0;

const char removedLine[] = "Interrompido: o arquivo parcial foi removido.\n";
const char interruptedLine[] = "Interrompido.\n";

extern "C" void onSignal(int signal)
{
    const int savedErrno = errno;
    if (armed && ::unlink(partPath) == 0)
        (void)!::write(STDERR_FILENO, removedLine, sizeof removedLine - 1);
    else
        (void)!::write(STDERR_FILENO, interruptedLine, sizeof interruptedLine - 1);
    errno = savedErrno;
    // SA_RESETHAND gave the signal its default action back; it is blocked
    // until this handler returns, and then ends the process (a fault such
    // as SIGSEGV would also strike again at the same instruction).
    ::raise(signal);
}

// The signals whose default action ends the process and that a handler may
// catch: these and the real-time ones. SIGXFSZ and SIGPIPE are not among
// them: they are ignored.
constexpr int Fatal[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                         SIGSEGV, SIGBUS,  SIGABRT, SIGFPE,  SIGILL,  SIGTRAP, SIGSYS,  SIGPOLL,   SIGPWR,  SIGSTKFLT};

std::vector<int> fatalSignals()
{
    std::vector<int> all(std::begin(Fatal), std::end(Fatal));
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
        all.push_back(s);
    return all;
}
} // namespace

void PartFileSignals::install()
{
    const std::vector<int> fatal = fatalSignals();
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int s : fatal)
        sigaddset(&action.sa_mask, s); // one handler at a time
    action.sa_flags = SA_RESETHAND;
    for (int s : fatal) {
        // Only a signal left at its default action is taken: one the caller
        // ignores (SIGHUP under nohup) stays ignored, and one that already
        // has a handler keeps it (a profiler's SIGPROF is no end of the run,
        // a sanitizer reports SIGSEGV itself).
        struct sigaction current {};
        if (::sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::sigaction(s, &action, nullptr);
    }
    // Past the file size limit (ulimit -f) a write then fails with EFBIG,
    // an ordinary write error, instead of the signal ending the process
    // with the part file left behind.
    ::signal(SIGXFSZ, SIG_IGN);
    // A reader of the standard output that is gone (r08 ... | head) makes
    // the line written there fail with EPIPE instead of ending the run
    // between its files.
    ::signal(SIGPIPE, SIG_IGN);
}

void PartFileSignals::arm(const QString &path)
{
    armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const QByteArray native = QFile::encodeName(path);
    if (native.size() >= qsizetype(sizeof partPath))
        return; // cannot be a path the file system took
    std::memcpy(partPath, native.constData(), size_t(native.size()) + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    armed = 1;
}

void PartFileSignals::disarm()
{
    armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}
