#include "ServerWait.h"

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

ServerWait::Scope::Scope(ServerWait *wait) : previous_(installedWait)
{
    installedWait = wait;
}

ServerWait::Scope::~Scope()
{
    installedWait = previous_;
}
