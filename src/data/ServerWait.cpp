#include "ServerWait.h"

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
    while (true) {
        const int n = ::poll(&fd, 1, timeoutMs < 0 ? -1 : timeoutMs);
        if (n > 0)
            return true; // also on errors and hang-ups: libpq reports them
        if (n == 0)
            return false;
        if (errno != EINTR)
            return true;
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
