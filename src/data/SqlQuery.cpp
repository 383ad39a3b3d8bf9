/*
 * Turns the text of a statement, kept as lines, into SQL by replacing each :name with a literal
 * formatted from its bound value. It then hands that text to PgStatement, either at once (execute,
 * run) or in two steps: send, then receive or run, or cancelSent. The statement sent and the
 * connection it went out on stay in sent_ and sentOn_ until run() or cancelSent() takes them. A
 * process-wide atomic counter counts each statement handed over.
 */
#include "SqlQuery.h"

#include "DbConnection.h"
#include "Errors.h"
#include "PgStatement.h"
#include "U_Global_Library.h"

#include <QAtomicInteger>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <cmath>
#include <functional>
#include <utility>

namespace {
QAtomicInteger<qint64> statements;

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}
bool isNameChar(QChar c)
{
    // '$' and '#' may follow the first character, so ":a$b#1" is one name.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

// Calls found(start, end) for every :name of sql outside quotes and comments,
// in order; [start, end) spans the colon and the name. "::" casts are skipped.
void forEachParam(const QString &sql, const std::function<void(int start, int end)> &found)
{
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        // A doubled quote needs no special case: 'it''s' is scanned as two literals that meet,
        // with the same effect. An unclosed quote hides the rest of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n && sql.at(j) != c)
                ++j;
            i = qMin(j + 1, n);
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // Stops on the '\n', which the next pass steps over as plain text.
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            // An unclosed block comment hides the rest of the text.
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char(':')) {
            // Both colons are passed, so in "x::int" the "int" is not read as a parameter.
            if (i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {
                i += 2;
                continue;
            }
            int j = i + 1;
            // A colon not followed by a letter or '_' (as in ":1" or ": ") is no parameter and is
            // left as text.
            if (j < n && isNameStart(sql.at(j))) {
                while (j < n && isNameChar(sql.at(j)))
                    ++j;
                found(i, j);
            }
            i = j;
        } else {
            ++i;
        }
    }
}

// For example, "a-:n" with n = -5 expands to "a-(-5)" rather than "a--5".
QString numberLiteral(const QString &digits)
{
    // A negative number after a minus sign would start a "--" comment.
    return digits.startsWith(QLatin1Char('-')) ? QLatin1Char('(') + digits + QLatin1Char(')') : digits;
}

QString stringLiteral(const QString &s)
{
    // Rejected before any quoting.
    if (s.contains(QChar(0)))
        throw DatabaseError(QStringLiteral("A text parameter contains a NUL character."));
    QString v = s;
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    // For example, a\b' becomes E'a\\b'''.
    if (v.contains(QLatin1Char('\\'))) {
        // E'' strings read backslashes the same way whatever
        // standard_conforming_strings says.
        v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        return QLatin1String("E'") + v + QLatin1Char('\'');
    }
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString doubleLiteral(double d)
{
    if (std::isnan(d))
        return QStringLiteral("'NaN'::float8");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("'Infinity'::float8") : QStringLiteral("'-Infinity'::float8");
    // The shortest form that reads back as the same double, e.g. 3.0 gives "3" and -0.5 gives
    // "(-0.5)".
    return numberLiteral(QString::number(d, 'g', QLocale::FloatingPointShortest));
}

// The value as an SQL literal of its own type. Only values formatted here
// ever enter a statement's text: strings are quoted with their quotes doubled.
QString literal(const QVariant &value)
{
    // An invalid QVariant also binds NULL, as does a null one of any type.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return numberLiteral(QString::number(value.toLongLong()));
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Unsigned values cannot be negative, so they need no parentheses.
        return QString::number(value.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double:
        return doubleLiteral(value.toDouble());
    case QMetaType::QDate:
        return QStringLiteral("DATE '%1'").arg(value.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::QTime:
        return QStringLiteral("TIME '%1'").arg(value.toTime().toString(QStringLiteral("HH:mm:ss.zzz")));
    case QMetaType::QDateTime: {
        // Wall-clock time, like the Oracle DATE the queries were written for.
        const QDateTime dt = value.toDateTime();
        // An invalid date-time binds NULL rather than an empty string.
        if (!dt.isValid())
            return QStringLiteral("NULL");
        return QStringLiteral("TIMESTAMP '%1'").arg(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    }
    case QMetaType::QByteArray:
        // The bytes travel as hex digits and are decoded by the server, so none of them stand raw
        // inside the quotes.
        return QStringLiteral("decode('%1', 'hex')").arg(QString::fromLatin1(value.toByteArray().toHex()));
    case QMetaType::QString:
    case QMetaType::QChar:
        return stringLiteral(value.toString());
    default:
        // Any other type that converts to QString goes in as quoted text; the rest throw.
        if (value.canConvert<QString>())
            return stringLiteral(value.toString());
        throw DatabaseError(
            QStringLiteral("Unsupported parameter type: %1").arg(QString::fromLatin1(value.typeName())));
    }
}
} // namespace

SqlQuery::SqlQuery(DbConnection *connection) : connection_(connection) {}

// An explicit connection wins; otherwise the global one is looked up on each call, and nullptr
// comes back when neither exists.
DbConnection *SqlQuery::connection() const
{
    if (connection_)
        return connection_;
    if (Global_Library && Global_Library->DBXConnection)
        return Global_Library->DBXConnection;
    return nullptr;
}

void SqlQuery::setSqlText(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    // text() joins the lines with '\n', so CR LF and lone CR come back as LF; an empty text is one
    // empty line.
    lines_ = text.split(lineBreak);
}

QString SqlQuery::text() const
{
    return lines_.join(QLatin1Char('\n'));
}

void SqlQuery::setParam(const QString &name, const QVariant &value)
{
    // A case-insensitive match replaces the value but keeps the name as first bound.
    for (auto &p : params_) {
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    }
    params_.append({name, value});
}

QVariant SqlQuery::param(const QString &name) const
{
    for (const auto &p : params_)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return p.second;
    // An unbound name gives an invalid QVariant, which literal() would write as NULL; callers that
    // must tell the two apart use hasParam.
    return {};
}

bool SqlQuery::hasParam(const QString &name) const
{
    for (const auto &p : params_)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void SqlQuery::clearParams()
{
    params_.clear();
}

QStringList SqlQuery::paramNames() const
{
    QStringList names;
    const QString sql = text();
    // ":Id ... :ID" yields just "Id", the spelling met first.
    forEachParam(sql, [&](int start, int end) {
        const QString name = sql.mid(start + 1, end - start - 1);
        bool seen = false;
        for (const QString &s : std::as_const(names))
            seen = seen || s.compare(name, Qt::CaseInsensitive) == 0;
        if (!seen)
            names << name;
    });
    return names;
}

QString SqlQuery::expandedText() const
{
    // Every :name outside quotes and comments becomes the literal of its
    // bound value; "::" casts stay as they are.
    const QString sql = text();
    QString out;
    out.reserve(sql.size() + 64);
    // Index in sql up to which text has been copied to out.
    int copied = 0;
    forEachParam(sql, [&](int start, int end) {
        out += QStringView(sql).mid(copied, start - copied);
        const QString name = sql.mid(start + 1, end - start - 1);
        // Checked first, so a missing parameter throws instead of silently becoming NULL.
        if (!hasParam(name))
            throw DatabaseError(QStringLiteral("Parameter '%1' has no value.").arg(name));
        out += literal(param(name));
        copied = end;
    });
    // The text after the last parameter.
    out += QStringView(sql).mid(copied);
    return out;
}

namespace {
SqlResult runText(DbConnection *connection, const QString &statement)
{
    if (!connection)
        throw DatabaseError(QStringLiteral("There is no database connection."));
    // Counted before running, so a statement that fails is counted too.
    statements.fetchAndAddRelaxed(1);
    return PgStatement::run(*connection, statement);
}
} // namespace

void SqlQuery::execute()
{
    runText(connection(), expandedText());
}

SqlResult SqlQuery::run()
{
    SqlResult r;
    // A statement already sent is answered instead of the current text; exchange clears sent_
    // first, so that answer is never taken twice, even when take throws.
    if (sent_) {
        const std::shared_ptr<PgStatementRun> sent = std::exchange(sent_, nullptr);
        r = PgStatement::take(sentOn_.data(), sent);
    } else {
        r = runText(connection(), expandedText());
    }
    // The statement has already run on the server when this throws.
    if (!r.isSelect())
        throw DatabaseError(QStringLiteral("The statement returned no result set."));
    return r;
}

void SqlQuery::send()
{
    // Any earlier statement still outstanding is cancelled, so a query keeps at most one.
    cancelSent();
    DbConnection *on = connection();
    if (!on)
        throw DatabaseError(QStringLiteral("There is no database connection."));
    const QString text = expandedText();
    statements.fetchAndAddRelaxed(1);
    // sentOn_ is a QPointer, so if that connection is destroyed PgStatement is handed a null
    // pointer.
    sent_ = PgStatement::send(*on, text);
    sentOn_ = on;
}

void SqlQuery::receive()
{
    if (sent_)
        PgStatement::receive(sentOn_.data(), sent_);
}

void SqlQuery::cancelSent()
{
    // sent_ is cleared before cancel, so a throwing cancel leaves nothing sent behind.
    if (const std::shared_ptr<PgStatementRun> sent = std::exchange(sent_, nullptr))
        PgStatement::cancel(sentOn_.data(), sent);
}

qint64 SqlQuery::statementCount()
{
    return statements.loadRelaxed();
}
