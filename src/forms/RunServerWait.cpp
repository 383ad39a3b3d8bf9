#include "RunServerWait.h"

#include "GenerationCancelled.h"
#include "SteppedRun.h"

#include <QSocketNotifier>
#include <QTimer>

using support::SteppedRun;

bool RunServerWait::waitForSocket(int socket, bool forWrite, int timeoutMs)
{
    SteppedRun *run = SteppedRun::current();
    // Outside a run, or where the run may not switch (a statement in a catch
    // block or a destructor), the thread waits on the spot.
    if (!run || !run->mayYield())
        return ServerWait::pollSocket(socket, forWrite, timeoutMs);
    if (ServerWait::pollSocket(socket, forWrite, 0))
        return true;
    QSocketNotifier notifier(qintptr(socket), forWrite ? QSocketNotifier::Write : QSocketNotifier::Read);
    bool ready = false;
    QObject::connect(&notifier, &QSocketNotifier::activated, &notifier, [&] {
        notifier.setEnabled(false);
        ready = true;
        run->wake();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    if (timeoutMs >= 0) {
        QObject::connect(&deadline, &QTimer::timeout, &deadline, [run] { run->wake(); });
        deadline.start(timeoutMs);
    }
    if (!run->park())
        throw support::GenerationCancelled();
    return ready;
}

void RunServerWait::pause()
{
    // A run being stopped gets GenerationCancelled here.
    if (SteppedRun *run = SteppedRun::current(); run && run->mayYield())
        run->yield();
}
