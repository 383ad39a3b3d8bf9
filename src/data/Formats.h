#pragma once
// Library-wide formats: the default short date format (a Delphi-style
// pattern, "dd/mm/yyyy" once the library is loaded) used wherever a date
// becomes text, or text a date, without an explicit pattern; and the
// TDateTime day count (days since 1899-12-30, time of day as the fraction)
// in which the host's platform exchanges dates and times.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

QString ShortDateFormat();                       // e.g. "dd/mm/yyyy"
void SetShortDateFormat(const QString &pattern); // Delphi-style pattern
QString ShortDateFormatQt();                     // the same as a Qt pattern ("dd/MM/yyyy")

QString DateToStr(const QDate &date);             // "" for an invalid date
QString DateTimeToStr(const QDateTime &dateTime); // date, plus " hh:mm:ss" unless midnight
// Text to date with the short date format; throws ConvertError
// ("'x' is not a valid date") when the text is not a valid date.
QDate StrToDate(const QString &text);
bool TryStrToDate(const QString &text, QDate &date);

// TDateTime day counts.
double DateTimeToDelphi(const QDateTime &dateTime);
double DateToDelphi(const QDate &date);
QDateTime DelphiToDateTime(double days);

// The date and time separators of the user's locale ("/" and ":" in the C locale).
QChar LocaleDateSeparator();
QChar LocaleTimeSeparator();

// A field value as text: null gives ""; numbers in plain decimal notation;
// dates in the short date format; Booleans as True/False.
QString ValueToText(const QVariant &value);
