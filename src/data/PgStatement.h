#pragma once
// Runs one statement on a connection through libpq's asynchronous interface:
// the text is sent (PQsendQuery), the rows are read one at a time as they
// arrive (single-row mode), and every
// wait for the server goes through the installed ServerWait with a deadline
// of the client's own. A wait that throws, or a deadline that passes, cancels
// the statement on the server before the error goes on, so the session is
// free for the next statement.
#include "SqlResult.h"

#include <QString>
#include <memory>

class DbConnection;
class PgStatementRun;

// The session reads one answer at a time: run(), send(), take() and
// receive() throw DatabaseError at once while another statement's answer is
// being read on the same connection (its stack parked on the wait).
class PgStatement {
public:
    // Throws DatabaseError with the server's message, or what the wait threw.
    static SqlResult run(DbConnection &connection, const QString &text);
    // Sends text and returns at once, so the server works on it while the
    // caller goes on; take() reads the answer. A statement that goes out on
    // the connection meanwhile reads it first and keeps it for take(), so
    // the statements still reach the server one after the other.
    static std::shared_ptr<PgStatementRun> send(DbConnection &connection, const QString &text);
    // connection is the one it was sent on, or null when that is gone.
    static SqlResult take(DbConnection *connection, const std::shared_ptr<PgStatementRun> &sent);
    // Reads the answer of a sent statement, so that the connection is free
    // for the next one, and keeps it for take(), which then only converts it.
    static void receive(DbConnection *connection, const std::shared_ptr<PgStatementRun> &sent);
    // Gives a sent statement up, cancelling it on the server when its answer
    // is still to come; take() then throws.
    static void cancel(DbConnection *connection, const std::shared_ptr<PgStatementRun> &sent);
    // The session closed under a statement: it forgets its connection.
    static void abandon(PgStatementRun &sent);
};
