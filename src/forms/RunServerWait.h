#pragma once
// The wait for the database while a stepped run is executing: the run parks
// until the connection's socket is ready or the deadline passes, and the
// window's event loop goes on meanwhile (no thread, no nested event loop).
// Outside a run, or where the run may not switch (an exception being
// handled), it waits in poll(), as without it. A run resumed while parked,
// without its answer, is being stopped: the wait then throws
// GenerationCancelled and the statement is cancelled on the server; so does
// pause() in a run being stopped.
#include "ServerWait.h"

class RunServerWait : public ServerWait {
public:
    bool waitForSocket(int socket, bool forWrite, int timeoutMs) override;
    // Inside a run: lets the window's events in (the run goes on at once).
    void pause() override;
};
