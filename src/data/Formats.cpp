/*
 * Keeps the library's Delphi-style short date pattern behind a mutex and converts it to a Qt
 * pattern on each use, so formatting and parsing follow whatever SetShortDateFormat last stored.
 * Dates also map to and from day counts since 1899-12-30, with the time of day as the fraction.
 * ValueToText passes field values to these formatters according to their type.
 */
#include "Formats.h"

#include "Errors.h"

#include <QLocale>
#include <QMutex>
#include <cmath>

namespace {
QMutex formatMutex;
QString &shortDatePattern()
{
    static QString pattern = QStringLiteral("dd/mm/yyyy");
    return pattern;
}
const QDate delphiEpoch(1899, 12, 30);

// Returns the first character outside single quotes that is neither a letter nor a space, so
// "dd.MM.yyyy" gives '.'.
QChar firstSeparator(const QString &pattern, QChar fallback)
{
    bool quoted = false;
    for (QChar c : pattern) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !c.isLetter() && !c.isSpace())
            return c;
    }
    return fallback;
}
} // namespace

QString ShortDateFormat()
{
    QMutexLocker lock(&formatMutex);
    return shortDatePattern();
}

void SetShortDateFormat(const QString &pattern)
{
    QMutexLocker lock(&formatMutex);
    shortDatePattern() = pattern;
}

QString ShortDateFormatQt()
{
    QString p = ShortDateFormat();
    // In a date pattern Delphi's "m" is the month; Qt's is "M".
    p.replace(QLatin1Char('m'), QLatin1Char('M'));
    // Upper-case D and Y become Qt's d and y, so "DD/MM/YYYY" also yields "dd/MM/yyyy".
    p.replace(QLatin1Char('D'), QLatin1Char('d'));
    p.replace(QLatin1Char('Y'), QLatin1Char('y'));
    return p;
}

QString DateToStr(const QDate &date)
{
    return date.isValid() ? date.toString(ShortDateFormatQt()) : QString();
}

QString DateTimeToStr(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    QString s = DateToStr(dateTime.date());
    const QTime t = dateTime.time();
    // A time of exactly midnight prints the date alone, and milliseconds never appear.
    if (t.hour() || t.minute() || t.second())
        s += QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
    return s;
}

bool TryStrToDate(const QString &text, QDate &date)
{
    const QString pattern = ShortDateFormatQt();
    QDate d = QDate::fromString(text.trimmed(), pattern);
    if (!d.isValid()) {
        // Accept one-digit day and month too ("1/2/2026").
        QString loose = pattern;
        // "dd/MM/yyyy" becomes "d/M/yyyy". This looser pattern is tried only after the strict one
        // fails.
        loose.replace(QLatin1String("dd"), QLatin1String("d"));
        loose.replace(QLatin1String("MM"), QLatin1String("M"));
        d = QDate::fromString(text.trimmed(), loose);
    }
    if (!d.isValid())
        return false;
    date = d;
    return true;
}

QDate StrToDate(const QString &text)
{
    QDate d;
    if (!TryStrToDate(text, d))
        throw ConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return d;
}

double DateToDelphi(const QDate &date)
{
    return double(delphiEpoch.daysTo(date));
}

double DateTimeToDelphi(const QDateTime &dateTime)
{
    // 06:00 on 1900-01-01 is 2 days plus 21,600,000 of 86,400,000 ms, giving 2.25.
    return double(delphiEpoch.daysTo(dateTime.date())) + dateTime.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime DelphiToDateTime(double days)
{
    double whole = std::floor(days);
    qint64 ms = std::llround((days - whole) * 86400000.0);
    // Rounding can reach a full day (a fraction of 0.9999999999 rounds to 86,400,000 ms), which
    // QTime cannot hold, so it carries into the next day. For example, 45000.5 gives day 45000 at
    // 12:00.
    if (ms >= 86400000) {
        whole += 1;
        ms -= 86400000;
    }
    return QDateTime(delphiEpoch.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QChar LocaleDateSeparator()
{
    return firstSeparator(QLocale::system().dateFormat(QLocale::ShortFormat), QLatin1Char('/'));
}

QChar LocaleTimeSeparator()
{
    return firstSeparator(QLocale::system().timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
}

QString ValueToText(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Plain notation with the fewest digits that read back to the same value: 0.1 gives "0.1",
        // and 1e20 gives all its digits without an exponent.
        return QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return DateToStr(v.toDate());
    case QMetaType::QDateTime:
        return DateTimeToStr(v.toDateTime());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Character types print as numbers, not as characters.
    case QMetaType::SChar:
    case QMetaType::Char:
        return QString::number(v.toInt());
    case QMetaType::UChar:
        return QString::number(v.toUInt());
    default:
        return v.toString();
    }
}
