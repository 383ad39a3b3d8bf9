#include "CancelRequest.h"

#include <QDeadlineTimer>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace CancelRequest {

namespace {
// Waits for the child to end: its end closes the only writer of the pipe.
bool waitForEnd(int pipeReader, const QDeadlineTimer &deadline)
{
    pollfd fd{pipeReader, POLLIN, 0};
    while (true) {
        const int n = ::poll(&fd, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

int reap(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1; // reaped by someone else's handler
    }
    return status;
}
} // namespace

bool send(PGconn *conn, int timeoutMs)
{
    PGcancel *cancel = PQgetCancel(conn);
    if (!cancel)
        return false;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        PQfreeCancel(cancel);
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    const pid_t child = ::fork();
    if (child == 0) {
        // PQcancel is safe in a signal handler, so it is safe here in the
        // copy of a process that has threads; nothing else runs before _exit.
        ::close(pipeFds[0]);
        char error[256];
        const int sent = PQcancel(cancel, error, int(sizeof error));
        ::_exit(sent ? 0 : 1);
    }
    PQfreeCancel(cancel);
    ::close(pipeFds[1]);
    if (child < 0) {
        ::close(pipeFds[0]);
        return false;
    }
    const bool ended = waitForEnd(pipeFds[0], deadline);
    ::close(pipeFds[0]);
    if (!ended)
        ::kill(child, SIGKILL);
    const int status = reap(child);
    return ended && status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace CancelRequest
