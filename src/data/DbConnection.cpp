#include "DbConnection.h"

#include "Errors.h"
#include "PgStatement.h"

#include <QAtomicInt>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QVariant>
#include <QSqlError>
#include <libpq-fe.h>
#include <utility>

namespace {
QAtomicInt connectionSerial;

QString quoteOption(const QString &value)
{
    // libpq value quoting: backslash and single quote escaped, value in quotes.
    QString v = value;
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    v.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}
} // namespace

DbConnection::DbConnection(const QString &connectionName, QObject *parent) : QObject(parent), name_(connectionName)
{
    // Unique in the process even when two copies of this code are loaded
    // (a host or test that links it, and the plug-in).
    qtName_ = QStringLiteral("%1#%2-%3")
                  .arg(name_)
                  .arg(connectionSerial.fetchAndAddRelaxed(1) + 1)
                  .arg(quintptr(this), 0, 16);
}

DbConnection::~DbConnection()
{
    close();
    if (QSqlDatabase::contains(qtName_))
        QSqlDatabase::removeDatabase(qtName_);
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
// What SERVER NAME says, sorted for the driver.
struct ServerName {
    QString host;
    QString dbName;
    int port = -1;
    QStringList extra;     // other key=value pairs, passed on to libpq
    QString serverOptions; // the "options" key (server settings)
    bool ownConnectTimeout = false;
    bool ownKeepalives = false;
};

// A host that is not a socket folder ("/path", "@abstract") is reached over TCP.
bool reachedOverTcp(const ServerName &server, bool hostaddr)
{
    if (hostaddr)
        return true;
    for (const QString &host : server.host.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString h = host.trimmed();
        if (!h.startsWith(QLatin1Char('/')) && !h.startsWith(QLatin1Char('@')))
            return true;
    }
    return false;
}

// How soon a silent peer on a TCP connection is noticed (a host that went
// away, a network that dropped the connection): probes after 60 s without
// traffic, every 10 s, 6 unanswered ones end the connection.
const QStringList keepaliveOptions{QStringLiteral("keepalives=1"), QStringLiteral("keepalives_idle=60"),
                                   QStringLiteral("keepalives_interval=10"), QStringLiteral("keepalives_count=6")};

ServerName parseServerName(const QString &database)
{
    ServerName server;
    if (!database.contains(QLatin1Char('='))) {
        server.dbName = database;
        return server;
    }
    QVector<QPair<QString, QString>> pairs;
    if (!DbConnection::parseConnectionString(database, pairs))
        throw DatabaseError(QStringLiteral("SERVER NAME inválido: texto de conexão malformado."),
                            DatabaseError::Stage::Connect);
    bool hostaddr = false;
    for (const auto &p : pairs) {
        const QString &key = p.first;
        if (key == QLatin1String("host") || key == QLatin1String("hostaddr")) {
            hostaddr = hostaddr || key == QLatin1String("hostaddr");
            if (key == QLatin1String("host") || server.host.isEmpty())
                server.host = p.second;
            if (key == QLatin1String("hostaddr") && !server.host.isEmpty() && server.host != p.second)
                server.extra << QStringLiteral("hostaddr=") + quoteOption(p.second);
        } else if (key == QLatin1String("port")) {
            bool ok = false;
            server.port = p.second.trimmed().toInt(&ok);
            // The value is not repeated: a password typed in the wrong place
            // must not reach a message.
            if (!ok || server.port <= 0 || server.port > 65535)
                throw DatabaseError(QStringLiteral("Porta inválida em SERVER NAME: o valor de port não é um número "
                                                   "de porta."),
                                    DatabaseError::Stage::Connect);
        } else if (key == QLatin1String("dbname")) {
            server.dbName = p.second;
        } else if (key == QLatin1String("password") || key == QLatin1String("user")) {
            // The login comes from USER NAME and PASSWORD only.
            continue;
        } else if (key == QLatin1String("options")) {
            server.serverOptions = p.second;
        } else {
            // A connect_timeout or keepalive setting written in SERVER NAME
            // wins over ours.
            server.ownConnectTimeout = server.ownConnectTimeout || key == QLatin1String("connect_timeout");
            server.ownKeepalives = server.ownKeepalives || key.startsWith(QLatin1String("keepalives"));
            server.extra << p.first + QLatin1Char('=') + quoteOption(p.second);
        }
    }
    if (!server.ownKeepalives && reachedOverTcp(server, hostaddr))
        server.extra << keepaliveOptions;
    return server;
}
} // namespace

QString DbConnection::serverNameProblem(const QString &database)
{
    try {
        parseServerName(database);
    } catch (const DatabaseError &e) {
        return e.message();
    }
    return {};
}

QSqlDatabase DbConnection::configuredDatabase()
{
    QSqlDatabase db = QSqlDatabase::contains(qtName_) ? QSqlDatabase::database(qtName_, false)
                                                      : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), qtName_);
    if (!db.isValid())
        throw DatabaseError(QStringLiteral("O driver do PostgreSQL (QPSQL) não está disponível."));

    const ServerName server = parseServerName(database_);
    // The timeouts go with the connection, so the server applies them from
    // the first statement of the session on.
    QStringList connectOptions = server.extra;
    if (timeouts_.connectSeconds > 0 && !server.ownConnectTimeout)
        connectOptions << QStringLiteral("connect_timeout=%1").arg(timeouts_.connectSeconds);
    QStringList serverSettings;
    if (!server.serverOptions.isEmpty())
        serverSettings << server.serverOptions;
    if (timeouts_.lockSeconds > 0)
        serverSettings << QStringLiteral("-c lock_timeout=%1s").arg(timeouts_.lockSeconds);
    if (timeouts_.statementSeconds > 0)
        serverSettings << QStringLiteral("-c statement_timeout=%1s").arg(timeouts_.statementSeconds);
    if (!serverSettings.isEmpty())
        connectOptions << QStringLiteral("options=") + quoteOption(serverSettings.join(QLatin1Char(' ')));
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setDatabaseName(server.dbName);
    db.setUserName(user_);
    db.setPassword(password_);
    db.setConnectOptions(connectOptions.join(QLatin1Char(' ')));
    return db;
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
    QSqlDatabase db = configuredDatabase();
    if (!db.open()) {
        const QSqlError err = db.lastError();
        QString msg = err.databaseText().trimmed();
        if (msg.isEmpty())
            msg = err.text().trimmed();
        if (msg.isEmpty())
            msg = QStringLiteral("Unable to connect to the database.");
        db.close();
        db.setPassword(QString());
        throw DatabaseError(scrub(msg), DatabaseError::Stage::Connect);
    }
    // The driver keeps no need for the password once connected.
    db.setPassword(QString());
    open_ = true;
    try {
        if (afterConnect)
            afterConnect(*this);
    } catch (...) {
        close();
        throw;
    }
    Q_EMIT connected();
}

void DbConnection::close()
{
    if (std::shared_ptr<PgStatementRun> unread = std::exchange(unread_, nullptr))
        PgStatement::abandon(*unread);
    if (QSqlDatabase::contains(qtName_)) {
        QSqlDatabase db = QSqlDatabase::database(qtName_, false);
        if (db.isOpen())
            db.close();
    }
    if (open_) {
        open_ = false;
        Q_EMIT disconnected();
    }
}

bool DbConnection::isOpen() const
{
    if (!open_)
        return false;
    return QSqlDatabase::contains(qtName_) && QSqlDatabase::database(qtName_, false).isOpen();
}

QSqlDatabase DbConnection::database()
{
    if (!isOpen() && !connecting_)
        open();
    return QSqlDatabase::database(qtName_, false);
}

namespace {
PGconn *driverSession(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Qt names the type after the struct behind libpq's typedef.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}
} // namespace

PGconn *DbConnection::pgConnection()
{
    PGconn *conn = driverSession(database());
    if (conn && PQstatus(conn) != CONNECTION_OK && !connecting_) {
        // The server dropped the session (restart, terminated backend).
        close();
        conn = driverSession(database());
    }
    if (!conn)
        throw DatabaseError(QStringLiteral("There is no database connection."));
    return conn;
}
