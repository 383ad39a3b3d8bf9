/*
 * Splits the connection text into lines once and answers each lookup by scanning them in order;
 * applyConnectionText copies three values and the company parameter onto a DbConnection without
 * opening it.
 */
#include "ConnectionText.h"

#include "DbConnection.h"

#include <QRegularExpression>
#include <QStringDecoder>

ConnectionText::ConnectionText(const QString &text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    lines_ = text.split(lineEnd);
    // A final line end does not start another line.
    if (!lines_.isEmpty() && lines_.last().isEmpty())
        lines_.removeLast();
}

ConnectionText ConnectionText::fromLocal8Bit(const char *text)
{
    // No text gives an empty ConnectionText, so every value() is empty and contains() is false.
    if (!text)
        return ConnectionText();
    QStringDecoder decoder(QStringConverter::System);
    return ConnectionText(decoder.decode(QByteArrayView(text, qstrlen(text))));
}

QString ConnectionText::value(const QString &name) const
{
    for (const QString &line : lines_) {
        // The name ends at the first "=": the line "PASSWORD=a=b" has the name PASSWORD and the
        // value "a=b"; a line without "=" is skipped.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

bool ConnectionText::contains(const QString &name) const
{
    for (const QString &line : lines_) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void applyConnectionText(DbConnection &connection, const ConnectionText &text)
{
    connection.setDatabase(text.value(QStringLiteral("SERVER NAME")));
    connection.setUserName(text.value(QStringLiteral("USER NAME")));
    connection.setPassword(text.value(QStringLiteral("PASSWORD")));
    const QString company = text.value(QStringLiteral("DEFAULT COMPANY"));
    // A line "DEFAULT COMPANY=" with nothing after it counts as no company and removes the
    // parameter.
    if (company.isEmpty())
        connection.removeParam(QStringLiteral("DEFAULT COMPANY"));
    else
        connection.setParam(QStringLiteral("DEFAULT COMPANY"), company);
}
