#include "PgStatement.h"

#include "CancelRequest.h"
#include "DbConnection.h"
#include "Errors.h"
#include "ServerWait.h"

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTime>
#include <libpq-fe.h>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {
// Type oids of the server's catalogue (pg_type.dat).
enum : Oid {
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    OidOid = 26,
    XidOid = 28,
    CidOid = 29,
    RegprocOid = 24,
    Float4Oid = 700,
    Float8Oid = 701,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    TimestampTzOid = 1184,
    TimeTzOid = 1266,
    NumericOid = 1700,
};
constexpr int VarHeader = 4; // the type modifier's header bytes

QMetaType columnType(Oid type)
{
    switch (type) {
    case BoolOid:
        return QMetaType(QMetaType::Bool);
    case Int8Oid:
        return QMetaType(QMetaType::LongLong);
    case Int2Oid:
    case Int4Oid:
        return QMetaType(QMetaType::Int);
    case OidOid:
    case XidOid:
    case CidOid:
    case RegprocOid:
        return QMetaType(QMetaType::UInt);
    case NumericOid:
    case Float4Oid:
    case Float8Oid:
        return QMetaType(QMetaType::Double);
    case DateOid:
        return QMetaType(QMetaType::QDate);
    case TimeOid:
    case TimeTzOid:
        return QMetaType(QMetaType::QTime);
    case TimestampOid:
    case TimestampTzOid:
        return QMetaType(QMetaType::QDateTime);
    case ByteaOid:
        return QMetaType(QMetaType::QByteArray);
    default:
        return QMetaType(QMetaType::QString);
    }
}

SqlResult::Column describe(const PGresult *result, int column)
{
    SqlResult::Column c;
    c.name = QString::fromUtf8(PQfname(result, column));
    const Oid type = PQftype(result, column);
    c.type = columnType(type);
    const int size = PQfsize(result, column);
    const int modifier = PQfmod(result, column);
    c.length = size;
    c.precision = modifier;
    if (type == NumericOid) {
        // numeric(p,s): the modifier holds p and s; without them the column
        // has no declared precision.
        c.length = modifier >= VarHeader ? ((modifier - VarHeader) >> 16) & 0xffff : -1;
        c.precision = modifier >= VarHeader ? (modifier - VarHeader) & 0xffff : -1;
    } else if (type == TimestampOid || type == TimestampTzOid) {
        c.precision = 3;
    } else if (size == -1 && modifier >= VarHeader) {
        c.length = modifier - VarHeader;
        c.precision = -1;
    }
    return c;
}

double floatValue(const QByteArray &text)
{
    if (text == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (text == "Infinity")
        return std::numeric_limits<double>::infinity();
    if (text == "-Infinity")
        return -std::numeric_limits<double>::infinity();
    return text.toDouble();
}

QDateTime timestampValue(const QByteArray &text, bool withZone)
{
    QString iso = QString::fromLatin1(text);
    iso.replace(QLatin1Char(' '), QLatin1Char('T'));
    if (!withZone)
        return QDateTime::fromString(iso, Qt::ISODateWithMs);
    // The server writes "+03" or "-03:30"; ISO wants minutes.
    const qsizetype sign = qMax(iso.lastIndexOf(QLatin1Char('+')), iso.lastIndexOf(QLatin1Char('-')));
    if (sign > 10 && iso.size() - sign == 3)
        iso += QStringLiteral(":00");
    return QDateTime::fromString(iso, Qt::ISODateWithMs).toLocalTime();
}

// The value as the driver of Qt SQL gives it for the column's type (text format).
QVariant cellValue(const PGresult *result, int row, int column, const SqlResult::Column &c)
{
    if (PQgetisnull(result, row, column))
        return QVariant(c.type);
    const QByteArray text = QByteArray::fromRawData(PQgetvalue(result, row, column), PQgetlength(result, row, column));
    switch (PQftype(result, column)) {
    case BoolOid:
        return QVariant(text == "t");
    case Int8Oid:
        return QVariant(text.toLongLong());
    case Int2Oid:
    case Int4Oid:
        return QVariant(text.toInt());
    case OidOid:
    case XidOid:
    case CidOid:
    case RegprocOid:
        return QVariant(text.toUInt());
    case NumericOid:
    case Float4Oid:
    case Float8Oid:
        return QVariant(floatValue(text));
    case DateOid:
        return QVariant(QDate::fromString(QString::fromLatin1(text), Qt::ISODate));
    case TimeOid:
    case TimeTzOid:
        return QVariant(QTime::fromString(QString::fromLatin1(text.left(12)), Qt::ISODateWithMs));
    case TimestampOid:
        return QVariant(timestampValue(text, false));
    case TimestampTzOid:
        return QVariant(timestampValue(text, true));
    case ByteaOid: {
        unsigned char *bytes = nullptr;
        size_t length = 0;
        bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(PQgetvalue(result, row, column)), &length);
        QByteArray data(reinterpret_cast<const char *>(bytes), qsizetype(length));
        PQfreemem(bytes);
        return QVariant(data);
    }
    default:
        return QVariant(QString::fromUtf8(text));
    }
}

// The server's message as the driver of Qt SQL words it: the error text and
// the SQLSTATE in brackets on a line of its own.
QString errorText(PGconn *conn, const PGresult *result)
{
    QString message = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn)).trimmed();
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    if (result) {
        if (const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE))
            message += QStringLiteral("\n(%1)").arg(QString::fromLatin1(state));
    }
    if (message.isEmpty())
        message = QStringLiteral("A conexão com o banco de dados foi perdida.");
    return message;
}

struct ResultFree {
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// Asks the server to stop the statement, then reads what is left of its
// answer so that the session is free again. Blocks for at most waitMs, the
// request included; a session that does not come free is given up (the
// next run opens a new one), and false is returned.
bool cancelAndDrain(DbConnection &connection, PGconn *conn, int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    if (CancelRequest::send(conn, waitMs)) {
        while (PQstatus(conn) == CONNECTION_OK) {
            while (PQflush(conn) == 1)
                if (!ServerWait::pollSocket(PQsocket(conn), true, int(deadline.remainingTime())))
                    break;
            if (PQisBusy(conn)) {
                if (deadline.hasExpired()
                    || !ServerWait::pollSocket(PQsocket(conn), false, int(deadline.remainingTime())))
                    break;
                if (!PQconsumeInput(conn))
                    break;
                continue;
            }
            Result r(PQgetResult(conn));
            if (!r)
                return true;
        }
    }
    connection.sessionLost(QStringLiteral("O banco de dados não respondeu ao pedido de cancelamento; a conexão foi "
                                          "fechada."));
    return false;
}

} // namespace

// One statement on its way: sent, then its answer read. It stays on its
// connection's list while it lives, so that a session closed under it
// (LibExit, DBSyncXE, a lost server) leaves it without a connection instead
// of with a dangling one.
class PgStatementRun {
public:
    PgStatementRun(DbConnection &connection, PGconn *conn) : connection_(&connection), conn_(conn)
    {
        connection.addStatement(this);
    }
    ~PgStatementRun()
    {
        if (connection_)
            connection_->removeStatement(this);
    }
    PgStatementRun(const PgStatementRun &) = delete;
    PgStatementRun &operator=(const PgStatementRun &) = delete;

    void send(const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        wasNonBlocking_ = PQisnonblocking(conn_);
        PQsetnonblocking(conn_, 1);
        // The text carries its values as literals already, so the simple
        // protocol serves; the server logs it as a statement, as before.
        if (!PQsendQuery(conn_, utf8.constData())) {
            done_ = true;
            const QString error = connection_->scrub(errorText(conn_, nullptr));
            restoreMode();
            if (PQstatus(conn_) != CONNECTION_OK)
                connection_->sessionLost(error);
            throw DatabaseError(error);
        }
        // Row by row only where a window waits: its wait hands the thread
        // back between rows. A thread that just waits takes the answer whole,
        // which costs libpq less.
        if (ServerWait::installed())
            PQsetSingleRowMode(conn_);
        deadline_ = connection_->statementDeadline();
    }

    // Reads the answer (once) and returns it; throws the server's error or
    // what a wait threw (the statement is then cancelled on the server).
    SqlResult take()
    {
        read();
        if (failure_)
            std::rethrow_exception(failure_);
        if (!error_.isEmpty())
            throw DatabaseError(error_);
        for (const Result &r : std::exchange(unconverted_, {}))
            convert(r.get());
        return std::move(result_);
    }

    // Reads the answer, so that the connection is free, and keeps it for
    // take(). What a wait threw goes on to the caller.
    void receive() { read(); }

    // Reads the answer and keeps it for take(), because another statement
    // goes out. A wait given up (the run stopped) goes on to the caller.
    void complete()
    {
        try {
            read();
        } catch (const DatabaseError &) {
            failure_ = std::current_exception();
        }
    }

    // Gives the statement up, on the server too.
    void cancel()
    {
        if (done_)
            return;
        done_ = true;
        error_ = QStringLiteral("The statement was cancelled before its rows were read.");
        if (connection_)
            cancelAndDrain(*connection_, conn_, connection_->timeouts().cancelWaitMs);
        restoreMode();
    }

    // The session closed under it: it keeps no pointer to either.
    void abandon()
    {
        connection_ = nullptr;
        conn_ = nullptr;
        if (error_.isEmpty())
            error_ = closedMessage();
        done_ = true;
    }

private:
    static QString closedMessage() { return QStringLiteral("A conexão com o banco de dados foi fechada."); }

    void read()
    {
        if (done_)
            return;
        done_ = true;
        // Marks the session busy with this answer until it is read, also
        // while the wait has parked this stack and another one runs.
        connection_->setStatementReading(this);
        const auto restore = qScopeGuard([this] {
            if (connection_ && connection_->statementReading() == this)
                connection_->setStatementReading(nullptr);
            restoreMode();
        });
        try {
            readAnswer();
        } catch (...) {
            if (error_.isEmpty())
                error_ = QStringLiteral("The statement was given up.");
            if (!connection_)
                throw; // the session is gone already
            const bool drained = cancelAndDrain(*connection_, conn_, connection_->timeouts().cancelWaitMs);
            if (deadlinePassed_ && !drained)
                throw DatabaseError(QStringLiteral("O banco de dados não respondeu a tempo, nem ao pedido de "
                                                   "cancelamento; a conexão foi fechada."));
            throw;
        }
        // A session the server ended with its answer (a terminated backend
        // says so in an error, then closes) is lost too.
        if (connection_ && PQstatus(conn_) != CONNECTION_OK)
            connection_->sessionLost(error_);
    }

    void restoreMode()
    {
        if (conn_ && PQstatus(conn_) == CONNECTION_OK)
            PQsetnonblocking(conn_, wasNonBlocking_ ? 1 : 0);
    }

    // Waits for the socket; throws when the client's deadline passes or the
    // session was closed meanwhile.
    void wait(bool forWrite)
    {
        const int left = deadline_.isForever() ? -1 : int(qMax<qint64>(0, deadline_.remainingTime()));
        ServerWait *installed = ServerWait::installed();
        const bool ready = installed ? installed->waitForSocket(PQsocket(conn_), forWrite, left)
                                     : ServerWait::pollSocket(PQsocket(conn_), forWrite, left);
        if (!conn_)
            throw DatabaseError(error_.isEmpty() ? closedMessage() : error_);
        if (!ready) {
            deadlinePassed_ = true;
            throw DatabaseError(QStringLiteral("O banco de dados não respondeu a tempo; a consulta foi cancelada."));
        }
    }

    void readAnswer()
    {
        while (true) {
            const int flushed = PQflush(conn_);
            if (flushed < 0)
                return connectionLost();
            if (flushed == 1) {
                wait(true);
                if (!PQconsumeInput(conn_))
                    return connectionLost();
                continue;
            }
            while (!PQisBusy(conn_)) {
                Result r(PQgetResult(conn_));
                if (!r)
                    return;
                keep(std::move(r));
                if (!conn_)
                    return; // closed while the rows were handed on
            }
            wait(false);
            if (!PQconsumeInput(conn_))
                return connectionLost();
        }
    }

    void connectionLost()
    {
        if (error_.isEmpty())
            error_ = connection_->scrub(errorText(conn_, nullptr));
        // The session is gone: the next run connects again.
        connection_->sessionLost(error_);
    }

    // Rows read row by row are converted at once (the wait hands the thread
    // back between them); an answer taken whole is converted by take(), so
    // that the connection is free for the next statement first.
    void keep(Result r)
    {
        if (PQresultStatus(r.get()) == PGRES_TUPLES_OK)
            unconverted_.push_back(std::move(r));
        else
            convert(r.get());
    }

    void convert(const PGresult *r)
    {
        switch (PQresultStatus(r)) {
        case PGRES_SINGLE_TUPLE:
        case PGRES_TUPLES_OK: {
            result_.markSelect();
            const int columns = PQnfields(r);
            if (result_.columnCount() == 0)
                for (int c = 0; c < columns; ++c)
                    result_.addColumn(describe(r, c));
            for (int row = 0; row < PQntuples(r); ++row) {
                QVector<QVariant> values(columns);
                for (int c = 0; c < columns; ++c)
                    values[c] = cellValue(r, row, c, result_.column(c));
                result_.appendRow(std::move(values));
            }
            ServerWait::pauseAfter(slice_);
            break;
        }
        case PGRES_COMMAND_OK:
        case PGRES_EMPTY_QUERY:
            break;
        default:
            if (error_.isEmpty())
                error_ = connection_ ? connection_->scrub(errorText(conn_, r)) : closedMessage();
            break;
        }
    }

    DbConnection *connection_;
    PGconn *conn_;
    bool wasNonBlocking_ = false;
    bool done_ = false;
    bool deadlinePassed_ = false;
    std::exception_ptr failure_;
    QDeadlineTimer deadline_;
    QElapsedTimer slice_; // since the thread was last handed back
    SqlResult result_;
    std::vector<Result> unconverted_;
    QString error_;
};

namespace {
// The session reads one answer at a time. A statement that comes while
// another one's answer is being read (its stack parked on the wait) is
// refused: waiting its turn here would block the thread that the parked
// stack needs in order to finish, so the caller must go on after it.
void refuseWhileAnotherReads(const DbConnection *connection)
{
    if (connection && connection->statementReading())
        throw DatabaseError(QStringLiteral("Outra consulta ainda está em andamento nesta conexão; aguarde o fim dela "
                                           "e tente de novo."));
}

// A statement sent earlier and not read yet goes first: its answer is read
// and kept for whoever sent it.
void readUnread(DbConnection &connection)
{
    if (std::shared_ptr<PgStatementRun> unread = std::exchange(connection.unreadStatement(), nullptr))
        unread->complete();
}
} // namespace

SqlResult PgStatement::run(DbConnection &connection, const QString &text)
{
    refuseWhileAnotherReads(&connection);
    readUnread(connection);
    PgStatementRun statement(connection, connection.pgConnection());
    statement.send(text);
    return statement.take();
}

std::shared_ptr<PgStatementRun> PgStatement::send(DbConnection &connection, const QString &text)
{
    refuseWhileAnotherReads(&connection);
    readUnread(connection);
    auto statement = std::make_shared<PgStatementRun>(connection, connection.pgConnection());
    statement->send(text);
    connection.unreadStatement() = statement;
    return statement;
}

SqlResult PgStatement::take(DbConnection *connection, const std::shared_ptr<PgStatementRun> &sent)
{
    refuseWhileAnotherReads(connection);
    if (connection && connection->unreadStatement() == sent)
        connection->unreadStatement().reset();
    return sent->take();
}

void PgStatement::receive(DbConnection *connection, const std::shared_ptr<PgStatementRun> &sent)
{
    refuseWhileAnotherReads(connection);
    if (connection && connection->unreadStatement() == sent)
        connection->unreadStatement().reset();
    sent->receive();
}

void PgStatement::cancel(DbConnection *connection, const std::shared_ptr<PgStatementRun> &sent)
{
    if (connection && connection->unreadStatement() == sent)
        connection->unreadStatement().reset();
    sent->cancel();
}

void PgStatement::abandon(PgStatementRun &sent)
{
    sent.abandon();
}
