#pragma once
// A statement on the library's connection. Its text is a list of lines, because
// callers edit it line by line (marker comments, IN-lists); parameters are
// written :name in the text and matched without regard to case.
#include "SqlResult.h"

#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

class DbConnection;
class PgStatementRun;

class SqlQuery {
public:
    // nullptr means Global_Library->DBXConnection, looked up at run time.
    explicit SqlQuery(DbConnection *connection = nullptr);

    DbConnection *connection() const;

    QStringList &sql() { return lines_; }
    const QStringList &sql() const { return lines_; }
    void setSql(const QStringList &lines) { lines_ = lines; }
    void setSqlText(const QString &text); // split at CR LF, CR or LF
    QString text() const;                 // the lines joined by '\n'

    // Binds :name (any letter case). Values keep their type: int/double,
    // QDate/QDateTime, QString; a null QVariant binds NULL.
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;
    bool hasParam(const QString &name) const;
    void clearParams();

    // Runs a statement that returns no rows. Opens the connection first when
    // it is closed. Throws DatabaseError with the database's message. Every
    // statement waits for the server as PgStatement says.
    void execute();
    // Runs a SELECT and reads all its rows; the result is positioned before
    // its first row. Throws DatabaseError.
    SqlResult run();
    // Sends the statement now and returns; run() then reads its rows, which
    // the server meanwhile prepares. cancelSent() gives it up (on the server
    // too) when its rows are no longer wanted.
    void send();
    // Reads the answer of the statement sent, so that another statement may
    // go out at once; run() then only converts its rows.
    void receive();
    void cancelSent();
    bool isSent() const { return sent_ != nullptr; }

    // Statements run through any SqlQuery since the process started (benchmarks).
    static qint64 statementCount();

    // The :names of the text, in order of first appearance (quotes, comments
    // and "::" casts skipped), each once.
    QStringList paramNames() const;
    // The text as sent to the server: every :name replaced by the SQL literal
    // of its value (strings quoted with quotes doubled). Throws DatabaseError
    // for a parameter without a value.
    QString expandedText() const;

private:
    DbConnection *connection_;
    QStringList lines_;
    QVector<QPair<QString, QVariant>> params_;
    std::shared_ptr<PgStatementRun> sent_;
    QPointer<DbConnection> sentOn_; // null once that connection is gone
};
