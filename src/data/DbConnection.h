#pragma once
// One database connection of the library: a QSqlDatabase (driver QPSQL) with
// the FireDAC-like behaviour the forms rely on. Statements commit on their
// own, opening a data set on a closed connection connects first, and changing
// a parameter of an open connection closes it (the next use reconnects and
// the after-connect hook runs again).
//
// The database parameter ("SERVER NAME") is a libpq connection string such as
// "host=/run/r08 port=5432 dbname=r08"; host, hostaddr, port and dbname go to
// QSqlDatabase, every other key=value pair is passed as a connect option.
// A text without "=" is taken as a bare database name. A connection over TCP
// gets keepalive probes (unless SERVER NAME sets its own), so a server host
// that went away is noticed while the session waits.
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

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
    struct Timeouts {
        int connectSeconds = 0;
        int lockSeconds = 0;
        int statementSeconds = 0;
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
    // empty database, user name or password is refused before the driver
    // sees it (blanks alone count as empty). When the
    // after-connect hook fails the connection is closed again and its error
    // passed on.
    void open();
    void close();
    bool isOpen() const;

    // The open database; connects first when closed.
    QSqlDatabase database();
    // The driver's libpq session, for statements that wait without blocking;
    // connects first when closed, and again when the server dropped the
    // session. Throws DatabaseError.
    PGconn *pgConnection();
    // A statement sent and not read yet (see PgStatement::send), or null.
    std::shared_ptr<PgStatementRun> &unreadStatement() { return unread_; }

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

signals:
    void connected();
    void disconnected();

private:
    void closeForChange();
    void refuseEmptyCredentials() const;
    QSqlDatabase configuredDatabase();

    QString name_;
    QString qtName_; // unique name under which QSqlDatabase registers it
    QString database_;
    QString user_;
    QString password_;
    QVector<QPair<QString, QString>> params_;
    Timeouts timeouts_;
    bool open_ = false;
    bool connecting_ = false;
    std::shared_ptr<PgStatementRun> unread_;
};
