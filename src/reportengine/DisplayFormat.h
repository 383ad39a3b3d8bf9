#pragma once
// Turns field values into printed text, with the display formats of report
// templates (Delphi-style patterns: "#,0;-#,0", "#,##0.00", "dd/mm/yyyy hh:nn").
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

namespace reportengine {

class DisplayFormat {
public:
    // Text of value. Null gives "". blankWhenZero: numeric zero gives "".
    static QString format(const QVariant &value, const QString &pattern, const QLocale &locale,
                          bool blankWhenZero = false);
    static QString formatNumber(double value, const QString &pattern, const QLocale &locale);
    static QString formatDateTime(const QDateTime &value, const QString &pattern);
    // Delphi pattern ("dd/mm/yyyy hh:nn:ss") to a Qt pattern ("dd/MM/yyyy HH:mm:ss").
    static QString toQtDatePattern(const QString &pattern);
};

} // namespace reportengine
