#pragma once
// One database connection of the library: a libpq session of its own with
// the FireDAC-like behaviour the forms rely on. Statements commit on their
// own, opening a data set on a closed connection connects first, and changing
// a parameter of an open connection closes it (the next use reconnects and
// the after-connect hook runs again).
//
// The session is opened through libpq's asynchronous interface, so that the
// attempt and the session set-up end within the connect timeout even when
// the server stops answering halfway (a blocking driver would wait without
// end there).
//
// A run (SessionRun) reads through one session from its first statement to
// its last output. A session lost during a run is never replaced behind its
// back: the run's statements fail until the run ends, and the next run opens
// a new session with the whole set-up.
//
// The database parameter ("SERVER NAME") is a libpq connection string such as
// "host=/run/r08 port=5432 dbname=r08"; every key=value pair but the login
// goes to libpq. A text without "=" is taken as a bare database name. A
// connection over TCP gets keepalive probes (unless SERVER NAME sets its
// own), so a server host that went away is noticed while the session waits.
#include <QDeadlineTimer>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

using PGconn = struct pg_conn;
class PgStatementRun;

class DbConnection : public QObject {
    Q_OBJECT
public:
    explicit DbConnection(const QString &connectionName = QStringLiteral("OracleConnection"),
                          QObject *parent = nullptr);
    ~DbConnection() override;

    // The logical name ("OracleConnection"); several connections may share it.
    QString connectionName() const { return name_; }

    void setDatabase(const QString &database);
    QString databaseText() const { return database_; }
    void setUserName(const QString &user);
    QString userName() const { return user_; }
    void setPassword(const QString &password);
    // How long a connection attempt, a wait for a lock and a statement may
    // take before the server gives up, in seconds; 0 waits without end.
    // The client's own waits, in milliseconds: how long past the statement
    // timeout it still waits for the server, and how long a cancelled
    // statement's answer is waited for (the cancel request included).
    struct Timeouts {
        int connectSeconds = 0;
        int lockSeconds = 0;
        int statementSeconds = 0;
        int deadlineGraceMs = 5000;
        int cancelWaitMs = 2000;
    };
    // Applies from the next connection on (a change closes an open one).
    void setTimeouts(const Timeouts &timeouts);
    Timeouts timeouts() const { return timeouts_; }

    // Whether a password is set; the password itself never leaves this class
    // except towards the driver and copyParamsFrom().
    bool hasPassword() const { return !password_.isEmpty(); }

    // The connection's own parameters ("DEFAULT COMPANY", ...), names without
    // regard to case. Setting or removing one closes an open connection.
    void setParam(const QString &name, const QString &value);
    void removeParam(const QString &name);
    QString param(const QString &name) const; // "" when absent
    bool hasParam(const QString &name) const;
    QStringList paramNames() const;
    // Replaces database, user name, password and every parameter by a copy of
    // other's (closes this connection when open).
    void copyParamsFrom(const DbConnection &other);

    // Connects (no-op when open); runs beforeConnect, then afterConnect. Throws
    // DatabaseError with the database's message (never the password). An
    // empty database, user name or password is refused before libpq
    // sees it (blanks alone count as empty). When the
    // after-connect hook fails the connection is closed again and its error
    // passed on. The attempt and the set-up together last at most the
    // connect timeout; every wait goes through the installed ServerWait.
    void open();
    // Closes the session on purpose: closing() first, so that runs waiting
    // on it unwind while it is still there.
    void close();
    bool isOpen() const;

    // The libpq session, for statements that wait without blocking;
    // connects first when closed, and again when the server dropped the
    // session, except inside a run that lost its session: then it throws
    // that loss. Throws DatabaseError.
    PGconn *pgConnection();
    // A statement sent and not read yet (see PgStatement::send), or null.
    std::shared_ptr<PgStatementRun> &unreadStatement() { return unread_; }
    // Statements under way on the session; a closed session leaves them
    // without a connection (PgStatement::abandon), so none outlives it.
    void addStatement(PgStatementRun *statement);
    void removeStatement(PgStatementRun *statement);
    // The statement whose answer is being read now (on this stack or on a
    // parked one), or null. One answer at a time: the session has one.
    PgStatementRun *statementReading() const { return reading_; }
    void setStatementReading(PgStatementRun *statement) { reading_ = statement; }
    // When a statement's wait must end: the statement timeout plus a grace
    // (never, when the timeout is 0); while the session opens, the end of
    // the connect timeout.
    QDeadlineTimer statementDeadline() const;

    // The server dropped the session or stopped answering: closes it
    // without closing() (the run that noticed is already failing). Inside a
    // run, no new session opens until the run ends.
    void sessionLost(const QString &reason);
    // Counts the sessions opened so far: a run compares it to see that it
    // still reads through its own.
    quint64 sessionSerial() const { return serial_; }
    // Runs nest (SessionRun): the outermost one's start checks whether the
    // idle session is still there (a session the server dropped between
    // runs is closed, so the run opens a new one), and clears a loss.
    void beginRun();
    void endRun();
    bool inRun() const { return runs_ > 0; }
    // The loss of the current run's session, or "".
    QString runLoss() const { return runLoss_; }

    // Hooks: beforeConnect may still change the parameters; afterConnect runs
    // on the fresh session before anything else uses it.
    std::function<void(DbConnection &)> beforeConnect;
    std::function<void(DbConnection &)> afterConnect;

    // Masks this connection's password where it stands as a value of its own
    // in a text (used on driver messages before they become error texts).
    QString scrub(const QString &text) const;

    // Parses a libpq connection string into key/value pairs with libpq's own
    // parser (public for tests): the keys given, each once (the last value
    // wins), in the order of libpq's list of options. Returns false for a
    // text libpq refuses (unterminated quote, a key without "=", an option
    // libpq does not know).
    static bool parseConnectionString(const QString &text, QVector<QPair<QString, QString>> &out);
    // What makes a SERVER NAME unusable (malformed text, a port that is not
    // a port number), found without connecting, or "".
    static QString serverNameProblem(const QString &database);
    // The name the server's list of sessions shows for this program
    // (fallback_application_name): the running program's file name.
    static QString applicationName();

signals:
    void connected();
    void disconnected();
    // A session is about to be closed on purpose (a parameter changed,
    // DBSyncXE again, LibExit): whatever waits on it stops now.
    void closing();

private:
    void closeForChange();
    void refuseEmptyCredentials() const;
    void connectSession();
    void closeSession();
    void dropDeadIdleSession();
    void setPasswordHeld(bool held);

    QString name_;
    QString database_;
    QString user_;
    QString password_;
    QVector<QPair<QString, QString>> params_;
    Timeouts timeouts_;
    bool holdsPassword_ = false;
    PGconn *conn_ = nullptr;
    bool open_ = false;
    bool connecting_ = false;
    QDeadlineTimer connectDeadline_;
    quint64 serial_ = 0;
    int runs_ = 0;
    QString runLoss_;
    std::shared_ptr<PgStatementRun> unread_;
    std::vector<PgStatementRun *> statements_;
    PgStatementRun *reading_ = nullptr;
};
