#pragma once
// Statement shaping shared by the two search dialogs: the column expression of
// the case options, the comparison built from an operator entry and the word,
// the marker lines, and the SQL-wait cursor.
//
// The operator's word never becomes statement text: the comparison refers to
// the parameter :pesq_palavra and the word (or the LIKE pattern built from it)
// is bound to it. Column names are written as quoted identifiers with any
// double quote inside doubled.
#include <QScopeGuard>
#include <QString>
#include <QStringList>
#include <QVariant>

class SqlQuery;

// How a search dialog is shown: only the grid, or the grid and the search panel.
enum pgStyle { pgSingle, pgWordSearch };

namespace SearchSql {

inline const QString WhereMarker = QStringLiteral("/* Clausula WHERE */");
inline const QString OrderByMarker = QStringLiteral("/* Clausula ORDER BY */");
inline const QString WordParam = QStringLiteral("pesq_palavra");

// The operator entries, in the order of the operator box.
QStringList operatorEntries();

enum class CaseOption { Upper, Lower, Identical };

// "col" with inner double quotes doubled.
QString quoteIdentifier(const QString &name);

// Trims blanks and control characters (everything up to U+0020) at both ends.
QString trimWord(const QString &word);
// Letters a-z made upper case / A-Z made lower case; nothing else changes.
QString upperAscii(const QString &word);
QString lowerAscii(const QString &word);

struct Comparison {
    QString text;   // e.g. "LIKE :pesq_palavra ESCAPE '' "
    QVariant value; // what :pesq_palavra is bound to (null for an empty word with = < ...)
};

// The comparison for operator entry operador and the (already case-adjusted)
// word valor. The three LIKE forms give the word's % and _ their pattern
// meaning; no other character (backslash included) escapes anything. With an
// empty word the plain comparisons compare with NULL and so find no rows.
Comparison Predicado(const QString &operador, const QString &valor);

// The searched column's expression. Upper/Lower read the column as text, so a
// numeric or date column can be searched as well; Identical keeps the column's
// own type for the plain comparisons and reads it as text for the LIKE forms.
QString columnExpression(const QString &fieldName, CaseOption option, const QString &operador);
QString adjustWord(const QString &word, CaseOption option);

// Replaces what stands between the WHERE and ORDER BY markers by a fresh
// marker and "WHERE <expr> <comparison>", binds the word, and leaves the
// lines from the ORDER BY marker on as they are.
void applyWhere(SqlQuery &query, const QString &fieldName, CaseOption option, const QString &operador,
                const QString &word);

// Index of the last line containing marker; 0 when none does.
int lastLineContaining(const QStringList &lines, const QString &marker);

} // namespace SearchSql

// Shows the SQL-wait cursor until the returned guard goes out of scope.
[[nodiscard]] QScopeGuard<void (*)()> sqlWaitCursor();
