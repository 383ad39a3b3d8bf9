/*
 * Renders field values as text. format dispatches on the value's type: dates and times go through
 * toQtDatePattern, numbers through formatNumber, and anything else prints its own text.
 * formatNumber splits a pattern into positive, negative and zero sections and picks one by the
 * value's sign. applySection then rounds the magnitude and lays out the digits, the grouping and
 * the literal text around them.
 */
#include "DisplayFormat.h"

#include <cmath>

namespace reportengine {

namespace {
// Only built-in integer and floating types count; a string holding digits does not.
bool isNumeric(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Splits a number pattern into its ';' sections, leaving quoted text alone.
QStringList sections(const QString &pattern)
{
    // A ';' inside quotes does not split, and the quotes stay for applySection to strip:
    // "#,0;-#,0" gives "#,0" and "-#,0".
    QStringList result;
    QString current;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            current += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            current += c;
        } else if (c == QLatin1Char(';')) {
            result << current;
            current.clear();
        } else {
            current += c;
        }
    }
    result << current;
    return result;
}

// magnitude is never negative here; withSign asks for a leading minus.
QString applySection(double magnitude, const QString &section, const QLocale &locale, bool withSign)
{
    // Find the numeric part: from the first to the last of "0#,." outside quotes.
    int first = -1, last = -1;
    QChar quote;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',') || c == QLatin1Char('.')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    auto literal = [](const QString &text) {
        QString out;
        QChar q;
        for (QChar c : text) {
            if (!q.isNull()) {
                if (c == q)
                    q = QChar();
                else
                    out += c;
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                q = c;
            } else {
                out += c;
            }
        }
        return out;
    };
    // A section with no digit placeholder prints as its literal text alone.
    if (first < 0)
        return literal(section);
    const QString prefix = literal(section.left(first));
    const QString suffix = literal(section.mid(last + 1));
    const QString numeric = section.mid(first, last - first + 1);
    const int dot = numeric.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? numeric : numeric.left(dot);
    const QString decPart = dot < 0 ? QString() : numeric.mid(dot + 1);
    // For "#,##0.00": grouping is on, at least one integer digit prints, and decimals are at most
    // two and at least two.
    const bool grouping = intPart.contains(QLatin1Char(','));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const int maxDec = int(decPart.count(QLatin1Char('0')) + decPart.count(QLatin1Char('#')));
    const int minDec = int(decPart.count(QLatin1Char('0')));

    // Rounds half away from zero at maxDec places.
    const double rounded = std::round(magnitude * std::pow(10.0, maxDec)) / std::pow(10.0, maxDec);
    QString digits = QString::number(rounded, 'f', maxDec);
    QString integer = dot < 0 && maxDec == 0 ? digits : digits.section(QLatin1Char('.'), 0, 0);
    QString decimals = maxDec > 0 ? digits.section(QLatin1Char('.'), 1, 1) : QString();
    // Optional '#' decimals lose trailing zeros: 1.5 with "0.##" gives "1.50", then "1.5".
    while (decimals.size() > minDec && decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    // With no '0' before the point, a zero integer part disappears: 0.5 with "#.00" prints the
    // decimal point followed by 50.
    if (integer == QLatin1String("0") && minInt == 0)
        integer.clear();
    while (integer.size() < minInt)
        integer.prepend(QLatin1Char('0'));
    if (grouping && integer.size() > 3) {
        const QString separator = locale.groupSeparator();
        // Separators go in from the right every three digits: "1234" becomes "1", separator,
        // "234".
        for (int i = int(integer.size()) - 3; i > 0; i -= 3)
            integer.insert(i, separator);
    }
    QString text = integer;
    if (!decimals.isEmpty())
        text += locale.decimalPoint() + decimals;
    // "#" with 0 leaves nothing, so a lone 0 is printed.
    if (text.isEmpty())
        text = QStringLiteral("0");
    // The sign follows the rounded value, so -0.001 with "0.00" prints without a minus.
    if (withSign && rounded != 0.0)
        text.prepend(QLatin1Char('-'));
    return prefix + text + suffix;
}
} // namespace

QString DisplayFormat::formatNumber(double value, const QString &pattern, const QLocale &locale)
{
    if (pattern.isEmpty()) {
        // With no pattern, whole numbers below 1e15 print as plain integers. Other numbers print
        // with up to 15 significant digits and no group separator.
        if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
            return QString::number(qint64(value));
        QLocale plain = locale;
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        return plain.toString(value, 'g', 15);
    }
    const QStringList parts = sections(pattern);
    // The zero and negative sections apply only when present and non-empty. The negative section
    // gets the magnitude and supplies its own sign; otherwise the first section adds a minus.
    if (value == 0.0 && parts.size() >= 3 && !parts[2].isEmpty())
        return applySection(0.0, parts[2], locale, false);
    if (value < 0 && parts.size() >= 2 && !parts[1].isEmpty())
        return applySection(-value, parts[1], locale, false);
    return applySection(std::fabs(value), parts[0], locale, value < 0);
}

QString DisplayFormat::toQtDatePattern(const QString &pattern)
{
    QString out;
    const int n = int(pattern.size());
    bool lastWasHour = false;
    // Works on runs of one letter with case ignored, so "DD" and "dd" map alike.
    for (int i = 0; i < n;) {
        const QChar c = pattern[i].toLower();
        int run = 1;
        while (i + run < n && pattern[i + run].toLower() == c)
            ++run;
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Quoted text passes through in single quotes; an unclosed quote takes the rest of the
            // pattern.
            const int end = pattern.indexOf(pattern[i], i + 1);
            const QString text = pattern.mid(i + 1, end < 0 ? -1 : end - i - 1);
            out += QLatin1Char('\'') + text + QLatin1Char('\'');
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (c == QLatin1Char('d')) {
            out += QString(qMin(run, 4), QLatin1Char('d'));
        } else if (c == QLatin1Char('y')) {
            // One or two y give a two-digit year; more give four.
            out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        } else if (c == QLatin1Char('m')) {
            // Minutes right after an hour or right before seconds.
            int j = i + run;
            while (j < n && !pattern[j].isLetter())
                ++j;
            const bool beforeSeconds = j < n && pattern[j].toLower() == QLatin1Char('s');
            if ((lastWasHour || beforeSeconds) && run <= 2)
                out += QString(run, QLatin1Char('m'));
            else
                out += QString(qMin(run, 4), QLatin1Char('M'));
        } else if (c == QLatin1Char('n')) {
            // n is the other way to write minutes.
            out += QString(qMin(run, 2), QLatin1Char('m'));
        } else if (c == QLatin1Char('h')) {
            out += QString(qMin(run, 2), QLatin1Char('H'));
        } else if (c == QLatin1Char('s')) {
            out += QString(qMin(run, 2), QLatin1Char('s'));
        } else if (c == QLatin1Char('z')) {
            out += QString(qMin(run, 3), QLatin1Char('z'));
        } else if (c.isLetter()) {
            // Any other letter is quoted so it prints as itself.
            out += QLatin1Char('\'') + pattern.mid(i, run) + QLatin1Char('\'');
        } else {
            out += pattern.mid(i, run);
        }
        // Only letters reset the hour flag, so the ':' in "hh:mm" keeps it.
        if (c.isLetter())
            lastWasHour = (c == QLatin1Char('h'));
        i += run;
    }
    return out;
}

QString DisplayFormat::formatDateTime(const QDateTime &value, const QString &pattern)
{
    if (!value.isValid())
        return QString();
    if (pattern.isEmpty()) {
        // With no pattern, a time of exactly midnight shows the date alone.
        if (value.time() == QTime(0, 0))
            return value.toString(QStringLiteral("dd/MM/yyyy"));
        return value.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    return value.toString(toQtDatePattern(pattern));
}

QString DisplayFormat::format(const QVariant &value, const QString &pattern, const QLocale &locale, bool blankWhenZero)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        if (!date.isValid())
            return QString();
        // A date with a pattern goes through midnight of that day, so time letters print zeros.
        return pattern.isEmpty() ? date.toString(QStringLiteral("dd/MM/yyyy"))
                                 : QDateTime(date, QTime(0, 0)).toString(toQtDatePattern(pattern));
    }
    case QMetaType::QDateTime:
        return formatDateTime(value.toDateTime(), pattern);
    case QMetaType::QTime: {
        const QTime time = value.toTime();
        return time.toString(pattern.isEmpty() ? QStringLiteral("HH:mm:ss") : toQtDatePattern(pattern));
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        break;
    }
    if (isNumeric(value)) {
        const double number = value.toDouble();
        if (blankWhenZero && number == 0.0)
            return QString();
        // Integers with no pattern use their plain text, without grouping; floating values take
        // formatNumber's rules.
        if (pattern.isEmpty() && value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float)
            return value.toString();
        return formatNumber(number, pattern, locale);
    }
    QString text = value.toString();
    if (blankWhenZero) {
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (ok && number == 0.0)
            return QString();
    }
    return text;
}

} // namespace reportengine
