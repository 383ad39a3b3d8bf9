#pragma once
// Small database routines shared by the report and the entry points. Each
// runs its own one-off query on Global_Library->DBXConnection. ClearInList
// and AddInListValue are the only writers of the scratch table
// zovek.clausula_in, whose rows are private to the session.
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariant>
#include <optional>

class SqlQuery;

// The current company's logo, or nothing. Throws only when the session was
// lost (a lost session is never passed over quietly).
std::optional<QImage> GetCompanyLogo();

// Inside a catch block that lets a database error pass quietly: throws the
// error on when it cost the session of query's connection (closed, or lost
// during the current run), so that the run fails instead of going on.
void PassOnSessionLoss(const SqlQuery &query);

// The database server's date and time as a TDateTime day count.
double GetServerDateTime();

// Removes every row of list key.
void ClearInList(int key);

// Adds one row to list key. Numbers (short, int, unsigned char, float,
// double, and the Currency type below) go to NUMERO, QDateTime and QDate to
// DATA, QString and QByteArray (local 8-bit text) to CARACTER. Anything else
// (invalid or null value, bool, signed char, unsigned short/int, 64-bit
// integers, lists, maps, ...) throws ConvertError "Tipo de dado inválido!"
// and inserts nothing.
void AddInListValue(int key, const QVariant &value);

// Fixed point with four decimals (the platform's currency kind).
struct Currency {
    qint64 scaled = 0; // value * 10000
    double toDouble() const { return scaled / 10000.0; }
};
Q_DECLARE_METATYPE(Currency)

// Replaces find by replace in every line of the query's SQL text, line by line.
void ReplaceInQuerySQL(SqlQuery &query, const QString &find, const QString &replace);

// Replaces every occurrence of find, left to right, without overlaps and
// without searching replaced text again; an empty find changes nothing.
QString ReplaceAllText(const QString &text, const QString &find, const QString &replace);
