#include "ServerWait.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <cerrno>
#include <poll.h>

namespace {
thread_local ServerWait *installedWait = nullptr;
}

ServerWait *ServerWait::installed()
{
    return installedWait;
}

bool ServerWait::pollSocket(int socket, bool forWrite, int timeoutMs)
{
    pollfd fd{};
    fd.fd = socket;
    fd.events = forWrite ? POLLOUT : POLLIN;
    // A signal ends poll() early (EINTR): it goes on with the time left, so
    // signals arriving often cannot stretch the wait without end.
    const QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    while (true) {
        const int n = ::poll(&fd, 1, deadline.isForever() ? -1 : int(deadline.remainingTime()));
        if (n > 0)
            return true; // also on errors and hang-ups: libpq reports them
        if (n == 0)
            return false;
        if (errno != EINTR)
            return true;
        if (deadline.hasExpired())
            return false;
    }
}

void ServerWait::pauseAfter(QElapsedTimer &clock, int sliceMs)
{
    if (!installedWait)
        return;
    if (!clock.isValid()) {
        clock.start();
        return;
    }
    if (clock.elapsed() < sliceMs)
        return;
    installedWait->pause();
    clock.restart();
}

ServerWait::Scope::Scope(ServerWait *wait) : previous_(installedWait)
{
    installedWait = wait;
}

ServerWait::Scope::~Scope()
{
    installedWait = previous_;
}
