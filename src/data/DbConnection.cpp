#include "DbConnection.h"

#include "Errors.h"
#include "PgStatement.h"
#include "ServerWait.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <libpq-fe.h>
#include <sys/prctl.h>
#include <utility>
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#endif

namespace {
// The process holds a login password from the first one set to the last one
// cleared: meanwhile it writes no core dump and no other process of the user
// may read its memory (ptrace, /proc/PID/mem).
class PasswordHolders {
public:
    static void add()
    {
        // Under valgrind (a test of the plug-in) the process stays readable:
        // valgrind no longer reads the libraries loaded afterwards and then
        // reports their string routines' reads as faults.
        if (RUNNING_ON_VALGRIND)
            return;
        if (count_++ == 0) {
            wasDumpable_ = prctl(PR_GET_DUMPABLE) == 1;
            prctl(PR_SET_DUMPABLE, 0);
        }
    }
    static void remove()
    {
        if (count_ > 0 && --count_ == 0 && wasDumpable_)
            prctl(PR_SET_DUMPABLE, 1);
    }

private:
    static inline int count_ = 0;
    static inline bool wasDumpable_ = false;
};

} // namespace

DbConnection::DbConnection(const QString &connectionName, QObject *parent) : QObject(parent), name_(connectionName) {}

DbConnection::~DbConnection()
{
    close();
    setPasswordHeld(false);
}

void DbConnection::setPasswordHeld(bool held)
{
    if (held == holdsPassword_)
        return;
    holdsPassword_ = held;
    if (held)
        PasswordHolders::add();
    else
        PasswordHolders::remove();
}

void DbConnection::closeForChange()
{
    if (isOpen())
        close();
}

void DbConnection::setDatabase(const QString &database)
{
    closeForChange();
    database_ = database;
}

void DbConnection::setUserName(const QString &user)
{
    closeForChange();
    user_ = user;
}

void DbConnection::setPassword(const QString &password)
{
    closeForChange();
    password_ = password;
    setPasswordHeld(!password_.isEmpty());
}

void DbConnection::setTimeouts(const Timeouts &timeouts)
{
    closeForChange();
    timeouts_ = timeouts;
}

void DbConnection::setParam(const QString &name, const QString &value)
{
    closeForChange();
    for (auto &p : params_) {
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    }
    params_.append({name, value});
}

void DbConnection::removeParam(const QString &name)
{
    closeForChange();
    params_.removeIf([&](const QPair<QString, QString> &p) { return p.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QString DbConnection::param(const QString &name) const
{
    for (const auto &p : params_)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return p.second;
    return {};
}

bool DbConnection::hasParam(const QString &name) const
{
    for (const auto &p : params_)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList DbConnection::paramNames() const
{
    QStringList names;
    for (const auto &p : params_)
        names << p.first;
    return names;
}

void DbConnection::copyParamsFrom(const DbConnection &other)
{
    closeForChange();
    database_ = other.database_;
    user_ = other.user_;
    password_ = other.password_;
    setPasswordHeld(!password_.isEmpty());
    params_ = other.params_;
    timeouts_ = other.timeouts_;
}

QString DbConnection::scrub(const QString &text) const
{
    if (password_.isEmpty())
        return text;
    // Only where the password stands as a value of its own: a short password
    // is also a piece of ordinary words, and masking those garbles the
    // message and hints at the password.
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    QString out;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(password_); at >= 0; at = text.indexOf(password_, at + 1)) {
        const qsizetype end = at + password_.size();
        const bool wholeStart = at == 0 || !isWordChar(text.at(at - 1)) || !isWordChar(password_.front());
        const bool wholeEnd = end == text.size() || !isWordChar(text.at(end)) || !isWordChar(password_.back());
        if (at < from || !wholeStart || !wholeEnd)
            continue;
        out += QStringView(text).mid(from, at - from);
        out += QStringLiteral("****");
        from = end;
    }
    out += QStringView(text).mid(from);
    return out;
}

bool DbConnection::parseConnectionString(const QString &text, QVector<QPair<QString, QString>> &out)
{
    out.clear();
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(text.toUtf8().constData(), &error);
    // The message is not passed on: it may quote a password typed in the wrong place.
    PQfreemem(error);
    if (!options)
        return false;
    for (const PQconninfoOption *option = options; option->keyword; ++option)
        if (option->val)
            out.append({QString::fromUtf8(option->keyword), QString::fromUtf8(option->val)});
    PQconninfoFree(options);
    return true;
}

namespace {
// What SERVER NAME says, sorted for libpq.
struct ServerName {
    QVector<QPair<QString, QString>> options; // key/value pairs passed on as they stand
    QString serverOptions;                    // the "options" key (server settings)
    bool ownConnectTimeout = false;
    bool ownKeepalives = false;
};

// A host that is not a socket folder ("/path", "@abstract") is reached over TCP.
bool reachedOverTcp(const QString &hosts, bool hostaddr)
{
    if (hostaddr)
        return true;
    for (const QString &host : hosts.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString h = host.trimmed();
        if (!h.startsWith(QLatin1Char('/')) && !h.startsWith(QLatin1Char('@')))
            return true;
    }
    return false;
}

// How soon a silent peer on a TCP connection is noticed (a host that went
// away, a network that dropped the connection): probes after 60 s without
// traffic, every 10 s, 6 unanswered ones end the connection.
const QVector<QPair<QString, QString>> keepaliveOptions{{QStringLiteral("keepalives"), QStringLiteral("1")},
                                                        {QStringLiteral("keepalives_idle"), QStringLiteral("60")},
                                                        {QStringLiteral("keepalives_interval"), QStringLiteral("10")},
                                                        {QStringLiteral("keepalives_count"), QStringLiteral("6")}};

// The first keyword of a connection string that libpq does not know, or "".
// Only a keyword shaped as one (letters, digits, '_') is named: a value
// typed in the wrong place (a password) is never repeated.
QString unknownKeyword(const QString &text)
{
    QSet<QString> known;
    if (PQconninfoOption *defaults = PQconndefaults()) {
        for (const PQconninfoOption *o = defaults; o->keyword; ++o)
            known.insert(QString::fromUtf8(o->keyword));
        PQconninfoFree(defaults);
    }
    static const QRegularExpression keyword(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto skipBlanks = [&] {
        while (i < n && text.at(i).isSpace())
            ++i;
    };
    while (true) {
        skipBlanks();
        if (i >= n)
            return {};
        const qsizetype start = i;
        while (i < n && text.at(i) != QLatin1Char('=') && !text.at(i).isSpace())
            ++i;
        const QString name = text.mid(start, i - start);
        skipBlanks();
        if (i >= n || text.at(i) != QLatin1Char('='))
            return {}; // not a keyword=value pair: nothing to name
        if (!known.contains(name))
            return keyword.match(name).hasMatch() ? name : QString();
        ++i;
        skipBlanks();
        // The value: quoted, or up to the next blank; a backslash escapes.
        const bool quoted = i < n && text.at(i) == QLatin1Char('\'');
        if (quoted)
            ++i;
        while (i < n && (quoted ? text.at(i) != QLatin1Char('\'') : !text.at(i).isSpace())) {
            if (text.at(i) == QLatin1Char('\\'))
                ++i;
            ++i;
        }
        if (quoted)
            ++i;
    }
}

ServerName parseServerName(const QString &database)
{
    ServerName server;
    if (!database.contains(QLatin1Char('='))) {
        server.options.append({QStringLiteral("dbname"), database});
        return server;
    }
    QVector<QPair<QString, QString>> pairs;
    if (!DbConnection::parseConnectionString(database, pairs)) {
        const QString unknown = unknownKeyword(database);
        throw DatabaseError(unknown.isEmpty()
                                ? QStringLiteral("SERVER NAME inválido: texto de conexão malformado.")
                                : QStringLiteral("SERVER NAME inválido: palavra-chave desconhecida '%1'.").arg(unknown),
                            DatabaseError::Stage::Connect);
    }
    bool hostaddr = false;
    QString hosts;
    for (const auto &p : pairs) {
        const QString &key = p.first;
        if (key == QLatin1String("port")) {
            // Every port of a list must be a port number. The value is not
            // repeated: a password typed in the wrong place must not reach a
            // message.
            for (const QString &port : p.second.split(QLatin1Char(','))) {
                bool ok = false;
                const int number = port.trimmed().toInt(&ok);
                if (!ok || number <= 0 || number > 65535)
                    throw DatabaseError(QStringLiteral("Porta inválida em SERVER NAME: o valor de port não é um "
                                                       "número de porta."),
                                        DatabaseError::Stage::Connect);
            }
        } else if (key == QLatin1String("password") || key == QLatin1String("user")) {
            // The login comes from USER NAME and PASSWORD only.
            continue;
        } else if (key == QLatin1String("options")) {
            server.serverOptions = p.second;
            continue;
        } else if (key == QLatin1String("host")) {
            hosts = p.second;
        } else if (key == QLatin1String("hostaddr")) {
            hostaddr = true;
        }
        // A connect_timeout or keepalive setting written in SERVER NAME
        // wins over ours.
        server.ownConnectTimeout = server.ownConnectTimeout || key == QLatin1String("connect_timeout");
        server.ownKeepalives = server.ownKeepalives || key.startsWith(QLatin1String("keepalives"));
        server.options.append(p);
    }
    if (!server.ownKeepalives && reachedOverTcp(hosts, hostaddr))
        server.options << keepaliveOptions;
    return server;
}

// Bytes that held a password are overwritten before they are freed.
void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        explicit_bzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

// The message libpq left on conn, or a plain one.
QString connectError(PGconn *conn)
{
    QString msg = conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QString();
    if (msg.isEmpty())
        msg = QStringLiteral("Unable to connect to the database.");
    return msg;
}

struct ConnFinish {
    void operator()(PGconn *conn) const { PQfinish(conn); }
};
} // namespace

QString DbConnection::applicationName()
{
    // The running program's file name, as the system knows it.
    const QString name = QString::fromLocal8Bit(program_invocation_short_name);
    return name.isEmpty() ? QStringLiteral("r08") : name;
}

QString DbConnection::serverNameProblem(const QString &database)
{
    try {
        parseServerName(database);
    } catch (const DatabaseError &e) {
        return e.message();
    }
    return {};
}

void DbConnection::refuseEmptyCredentials() const
{
    // libpq would fill an empty value in by itself (the OS user, PG*
    // variables, ~/.pgpass, peer login on the local socket), and a session
    // nobody asked for would open.
    // Blanks and tabs alone count as empty: no login is made of them.
    QString missing;
    if (database_.trimmed().isEmpty())
        missing = QStringLiteral("SERVER NAME");
    else if (user_.trimmed().isEmpty())
        missing = QStringLiteral("USER NAME");
    else if (password_.trimmed().isEmpty())
        missing = QStringLiteral("PASSWORD");
    if (!missing.isEmpty())
        throw DatabaseError(QStringLiteral("%1 está vazio ou falta no texto de conexão.").arg(missing),
                            DatabaseError::Stage::Connect);
}

void DbConnection::open()
{
    if (isOpen() || connecting_)
        return;
    connecting_ = true;
    const auto reset = qScopeGuard([this] { connecting_ = false; });

    if (beforeConnect)
        beforeConnect(*this);
    refuseEmptyCredentials();
    closeSession();
    connectDeadline_ = timeouts_.connectSeconds > 0 ? QDeadlineTimer(qint64(timeouts_.connectSeconds) * 1000)
                                                    : QDeadlineTimer(QDeadlineTimer::Forever);
    connectSession();
    open_ = true;
    ++serial_;
    try {
        if (afterConnect)
            afterConnect(*this);
    } catch (...) {
        closeSession();
        throw;
    }
    Q_EMIT connected();
}

void DbConnection::connectSession()
{
    const ServerName server = parseServerName(database_);
    QVector<QPair<QString, QString>> options = server.options;
    if (timeouts_.connectSeconds > 0 && !server.ownConnectTimeout)
        options.append({QStringLiteral("connect_timeout"), QString::number(timeouts_.connectSeconds)});
    // The timeouts go with the connection, so the server applies them from
    // the first statement of the session on; dates come back in ISO form.
    QStringList serverSettings{QStringLiteral("-c DateStyle=ISO")};
    if (!server.serverOptions.isEmpty())
        serverSettings << server.serverOptions;
    if (timeouts_.lockSeconds > 0)
        serverSettings << QStringLiteral("-c lock_timeout=%1s").arg(timeouts_.lockSeconds);
    if (timeouts_.statementSeconds > 0)
        serverSettings << QStringLiteral("-c statement_timeout=%1s").arg(timeouts_.statementSeconds);
    options.append({QStringLiteral("options"), serverSettings.join(QLatin1Char(' '))});
    options.append({QStringLiteral("client_encoding"), QStringLiteral("UTF8")});
    // The server's list of sessions (pg_stat_activity) names the program,
    // unless SERVER NAME sets application_name: "r08" for the command,
    // "r08-host" or the ERP's own name for the plug-in.
    options.append({QStringLiteral("fallback_application_name"), applicationName()});
    options.append({QStringLiteral("user"), user_});

    // libpq copies what it is given; the password's bytes are wiped here
    // once it has.
    std::vector<QByteArray> bytes;
    bytes.reserve(size_t(options.size()) * 2 + 2);
    for (const auto &[key, value] : std::as_const(options)) {
        bytes.push_back(key.toUtf8());
        bytes.push_back(value.toUtf8());
    }
    bytes.push_back(QByteArrayLiteral("password"));
    bytes.push_back(password_.toUtf8());
    const auto wipePassword = qScopeGuard([&bytes] { wipe(bytes.back()); });
    std::vector<const char *> keys, values;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        keys.push_back(bytes[i].constData());
        values.push_back(bytes[i + 1].constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);

    std::unique_ptr<PGconn, ConnFinish> conn(PQconnectStartParams(keys.data(), values.data(), 0));
    wipe(bytes.back());
    if (!conn || PQstatus(conn.get()) == CONNECTION_BAD)
        throw DatabaseError(scrub(connectError(conn.get())), DatabaseError::Stage::Connect);
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK) {
        if (state == PGRES_POLLING_FAILED)
            throw DatabaseError(scrub(connectError(conn.get())), DatabaseError::Stage::Connect);
        const bool forWrite = state == PGRES_POLLING_WRITING;
        const int left = connectDeadline_.isForever() ? -1 : int(qMax<qint64>(0, connectDeadline_.remainingTime()));
        ServerWait *installed = ServerWait::installed();
        const int socket = PQsocket(conn.get());
        const bool ready = installed ? installed->waitForSocket(socket, forWrite, left)
                                     : ServerWait::pollSocket(socket, forWrite, left);
        if (!ready)
            throw DatabaseError(QStringLiteral("O banco de dados não respondeu a tempo ao abrir a conexão."),
                                DatabaseError::Stage::Connect);
        state = PQconnectPoll(conn.get());
    }
    conn_ = conn.release();
}

void DbConnection::close()
{
    if (conn_ || !statements_.empty())
        Q_EMIT closing();
    if (runs_ > 0 && conn_ && runLoss_.isEmpty())
        runLoss_ = QStringLiteral("A conexão com o banco de dados foi fechada durante o relatório.");
    closeSession();
}

void DbConnection::sessionLost(const QString &reason)
{
    if (runs_ > 0 && runLoss_.isEmpty())
        runLoss_ = reason.isEmpty() ? QStringLiteral("A conexão com o banco de dados foi perdida.") : reason;
    closeSession();
}

void DbConnection::closeSession()
{
    // The statements still under way lose their connection with it. The one
    // sent and not read is kept alive until all are done: it is on the list
    // too, and its last owner may be this reference.
    const std::shared_ptr<PgStatementRun> unread = std::exchange(unread_, nullptr);
    reading_ = nullptr;
    for (PgStatementRun *statement : std::exchange(statements_, {}))
        PgStatement::abandon(*statement);
    if (unread)
        PgStatement::abandon(*unread);
    if (PGconn *conn = std::exchange(conn_, nullptr))
        PQfinish(conn);
    if (open_) {
        open_ = false;
        Q_EMIT disconnected();
    }
}

bool DbConnection::isOpen() const
{
    return open_ && conn_ && PQstatus(conn_) == CONNECTION_OK;
}

void DbConnection::addStatement(PgStatementRun *statement)
{
    statements_.push_back(statement);
}

void DbConnection::removeStatement(PgStatementRun *statement)
{
    statements_.erase(std::remove(statements_.begin(), statements_.end(), statement), statements_.end());
}

QDeadlineTimer DbConnection::statementDeadline() const
{
    const int seconds = timeouts_.statementSeconds;
    const QDeadlineTimer statement = seconds > 0 ? QDeadlineTimer(qint64(seconds) * 1000 + timeouts_.deadlineGraceMs)
                                                 : QDeadlineTimer(QDeadlineTimer::Forever);
    if (!connecting_ || connectDeadline_.isForever())
        return statement;
    return statement.isForever() || connectDeadline_ < statement ? connectDeadline_ : statement;
}

void DbConnection::dropDeadIdleSession()
{
    // Between statements nothing is due from the server: anything to read
    // is its goodbye (a terminated backend, a restart), or end of file.
    if (!conn_ || PQisBusy(conn_) || unread_)
        return;
    for (int i = 0; i < 2 && PQstatus(conn_) == CONNECTION_OK && ServerWait::pollSocket(PQsocket(conn_), false, 0);
         ++i) {
        if (!PQconsumeInput(conn_))
            break;
        while (PGnotify *notice = PQnotifies(conn_))
            PQfreemem(notice);
    }
    if (PQstatus(conn_) != CONNECTION_OK)
        closeSession();
}

void DbConnection::beginRun()
{
    if (runs_++ == 0) {
        runLoss_.clear();
        dropDeadIdleSession();
    }
}

void DbConnection::endRun()
{
    if (runs_ > 0 && --runs_ == 0)
        runLoss_.clear();
}

PGconn *DbConnection::pgConnection()
{
    if (connecting_ && conn_)
        return conn_;
    if (conn_ && PQstatus(conn_) != CONNECTION_OK)
        sessionLost(connectError(conn_)); // the server dropped the session (restart, terminated backend)
    if (!isOpen()) {
        // Never behind the back of a run that lost its session; an explicit
        // open() (DBSyncXE) still opens one, and the run sees the change.
        if (runs_ > 0 && !runLoss_.isEmpty())
            throw DatabaseError(runLoss_);
        open();
    }
    if (!conn_)
        throw DatabaseError(QStringLiteral("There is no database connection."));
    return conn_;
}
