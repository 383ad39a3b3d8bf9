#include "Errors.h"

#include <QRegularExpression>
#include <QStringList>

QString DatabaseError::summary() const
{
    return stage_ == Stage::Connect ? QStringLiteral("Não foi possível conectar ao banco de dados.")
                                    : QStringLiteral("Não foi possível consultar o banco de dados.");
}

QString DatabaseError::messageOnOneLine() const
{
    // The server's message is its primary text, then labelled parts; the
    // parts that quote statements (LINE n:, CONTEXT:, QUERY:) and the caret
    // under a quoted line stay out, DETAIL: and HINT: stay in. The driver
    // adds the SQLSTATE in brackets on a line of its own.
    static const QRegularExpression quoting(QStringLiteral("^(LINE \\d+:|CONTEXT:|QUERY:|STATEMENT:)"));
    static const QRegularExpression explaining(QStringLiteral("^(DETAIL:|HINT:)"));
    static const QRegularExpression sqlState(QStringLiteral("^\\([0-9A-Z]{5}\\)$"));
    QStringList kept;
    bool inQuote = false;
    for (const QString &raw : message().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const QString line = raw.simplified();
        if (line.isEmpty())
            continue;
        if (quoting.match(line).hasMatch())
            inQuote = true;
        else if (explaining.match(line).hasMatch() || sqlState.match(line).hasMatch())
            inQuote = false;
        if (!inQuote)
            kept << line;
    }
    return kept.join(QLatin1Char(' '));
}
