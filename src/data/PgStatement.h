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

class DbConnection;

class PgStatement {
public:
    // Throws DatabaseError with the server's message, or what the wait threw.
    static SqlResult run(DbConnection &connection, const QString &text);
    // How long a wait may last past the server's own statement timeout
    // before the client gives up on the server.
    static constexpr int DeadlineGraceMs = 5000;
};
