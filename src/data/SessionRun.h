#pragma once
// One operator action that reads through one database session, from its
// first statement to its last output (the headless report, a preview's
// generation, a print). While it lasts, a session that is lost is not
// replaced: every later statement of the run fails with the loss, so the
// run produces nothing rather than a report made of two sessions' rows
// (the scratch lists and the company live in the session). The next run
// opens a new session with the whole set-up.
#include <QPointer>
#include <QString>

class DbConnection;

class SessionRun {
public:
    // nullptr: the library's connection.
    explicit SessionRun(DbConnection *connection = nullptr);
    ~SessionRun();
    SessionRun(const SessionRun &) = delete;
    SessionRun &operator=(const SessionRun &) = delete;

    // Throws DatabaseError when the run no longer reads through the session
    // it started on (lost, closed, or replaced by another action's).
    void requireSameSession();

    // The library's connection, or nullptr before DBSyncXE's module exists.
    static DbConnection *libraryConnection();

private:
    QPointer<DbConnection> connection_;
    bool hadConnection_ = false;
    quint64 session_ = 0; // 0 until the run's first session is open
};
