/*
 * Builds the WHERE clause of a word search and binds its word. applyWhere removes the lines
 * between the last WhereMarker and the last OrderByMarker, then puts back the marker and a WHERE
 * line made by columnExpression and Predicado. The word is trimmed and case-adjusted before
 * binding, and the column is wrapped to match the chosen case option. sqlWaitCursor shows the wait
 * cursor for the length of a statement.
 */
#include "SearchSql.h"

#include "SqlQuery.h"

#include <QApplication>
#include <QCursor>

namespace SearchSql {

QStringList operatorEntries()
{
    // These texts are matched literally by Predicado and isLikeOperator, so the combo's entries
    // must keep them unchanged.
    return {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
            QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
}

QString quoteIdentifier(const QString &name)
{
    QString inner = name;
    // An embedded quote is doubled: ab"c becomes "ab""c".
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString trimWord(const QString &word)
{
    qsizetype begin = 0;
    qsizetype end = word.size();
    // Only code points up to 0x20 are stripped, so a no-break space (0xA0) stays part of the word.
    while (begin < end && word.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && word.at(end - 1).unicode() <= 0x20)
        --end;
    return word.mid(begin, end - begin);
}

QString upperAscii(const QString &word)
{
    QString out = word;
    for (QChar &c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return out;
}

QString lowerAscii(const QString &word)
{
    QString out = word;
    for (QChar &c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

static bool isLikeOperator(const QString &operador)
{
    return operador == QLatin1String("Iniciado") || operador == QLatin1String("Finalizado")
           || operador == QLatin1String("Contendo");
}

Comparison Predicado(const QString &operador, const QString &valor)
{
    const QString word = trimWord(valor);
    // The word is always bound as a parameter named WordParam, never written into the text.
    const QString param = QLatin1Char(':') + WordParam;
    // ESCAPE '': a backslash in the word is an ordinary character, as in the
    // database the searches were first written for.
    const QString like = QLatin1String("LIKE ") + param + QLatin1String(" ESCAPE '' ");
    if (operador == QLatin1String("Iniciado"))
        return {like, word + QLatin1Char('%')};
    if (operador == QLatin1String("Finalizado"))
        return {like, QLatin1Char('%') + word};
    if (operador == QLatin1String("Contendo"))
        return {like, QLatin1Char('%') + word + QLatin1Char('%')};
    // An empty word is an empty literal, which compares like NULL: no rows.
    return {operador + QLatin1Char(' ') + param + QLatin1Char(' '), word.isEmpty() ? QVariant() : QVariant(word)};
}

QString columnExpression(const QString &fieldName, CaseOption option, const QString &operador)
{
    const QString quoted = quoteIdentifier(fieldName);
    // The cast lets Upper, Lower and LIKE work on columns that are not text.
    const QString asText = QLatin1String("CAST(") + quoted + QLatin1String(" AS text)");
    switch (option) {
    case CaseOption::Upper:
        return QLatin1String("Upper(") + asText + QLatin1Char(')');
    case CaseOption::Lower:
        return QLatin1String("Lower(") + asText + QLatin1Char(')');
    case CaseOption::Identical:
        break;
    }
    // Identical with "=", "<" and the like compares the quoted column itself, keeping its own
    // type.
    return isLikeOperator(operador) ? asText : quoted;
}

QString adjustWord(const QString &word, CaseOption option)
{
    switch (option) {
    case CaseOption::Upper:
        return upperAscii(word);
    case CaseOption::Lower:
        return lowerAscii(word);
    case CaseOption::Identical:
        break;
    }
    return word;
}

int lastLineContaining(const QStringList &lines, const QString &marker)
{
    // Searches from the end, so the last matching line wins.
    for (int i = int(lines.size()) - 1; i >= 0; --i)
        if (lines.at(i).contains(marker))
            return i;
    return 0;
}

void applyWhere(SqlQuery &query, const QString &fieldName, CaseOption option, const QString &operador,
                const QString &word)
{
    QStringList &lines = query.sql();
    const int w = lastLineContaining(lines, WhereMarker);
    const int o = lastLineContaining(lines, OrderByMarker);
    // With SELECT, FROM, the where marker, the WHERE line, the order marker and ORDER BY, w is 2
    // and o is 4: two removals at 2 drop the old marker and WHERE line, and the new pair is
    // inserted at 2 and 3.
    for (int i = 0; i < o - w && w < lines.size(); ++i)
        lines.removeAt(w);
    const Comparison cmp = Predicado(operador, adjustWord(word, option));
    lines.insert(w, WhereMarker);
    lines.insert(w + 1,
                 QLatin1String("WHERE ") + columnExpression(fieldName, option, operador) + QLatin1Char(' ') + cmp.text);
    query.setParam(WordParam, cmp.value);
}

} // namespace SearchSql

QScopeGuard<void (*)()> sqlWaitCursor()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // The guard restores the cursor when it is destroyed, also while an exception unwinds the
    // caller.
    return qScopeGuard(&QApplication::restoreOverrideCursor);
}
