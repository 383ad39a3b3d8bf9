#pragma once
// Asks the server to cancel the statement running on a session, waiting at
// most a given time for the server to take the request. libpq's own
// PQcancel waits for the server without a limit (a server that is frozen, or
// a network that holds the packets, keeps it there), so the request goes out
// from a short-lived child process, which is killed when the time is up.
using PGconn = struct pg_conn;

namespace CancelRequest {
// True when the server took the request within timeoutMs milliseconds.
bool send(PGconn *conn, int timeoutMs);
} // namespace CancelRequest
