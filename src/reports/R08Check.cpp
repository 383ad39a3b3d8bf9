/*
 * Builds the CheckSetup for R08: which report cells make up a piece and its box, the name the
 * check is kept and suggested under, and how its spreadsheet is written.
 */
#include "R08Check.h"

#include "CheckSpreadsheet.h"

namespace R08Check {

CheckSetup setup(double line, const QString &lineText, const QDate &date)
{
    CheckSetup s;
    // The cells of the half-carcass list (R08Template) and their boxes.
    s.columns.lot = QStringLiteral("ppDBText8");
    s.columns.sequence = QStringLiteral("ppDBText9");
    s.columns.band = QStringLiteral("ppDBText10");
    s.columns.kind = QStringLiteral("ppDBText11");
    s.columns.id = QStringLiteral("ppDBText12");
    s.columns.extent = {QStringLiteral("ppShape34"), QStringLiteral("ppShape35"), QStringLiteral("ppShape36"),
                        QStringLiteral("ppShape37"), QStringLiteral("ppShape38"), QStringLiteral("ppShape39"),
                        QStringLiteral("ppShape45")};
    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    s.recordName = QStringLiteral("linha-%1_%2").arg(QString::number(line, 'f', 0), day);
    const QString shownLine = lineText.simplified().isEmpty() ? QString::number(line, 'f', 0) : lineText.simplified();
    s.title = QStringLiteral("Linha Produção: %1 - Data do Abate: %2")
                  .arg(shownLine, date.toString(QStringLiteral("dd/MM/yyyy")));
    QString name = QStringLiteral("R08 Conferência %1 %2").arg(shownLine, day);
    // Only shownLine can bring a '/' into the name, since the day uses '-'; any such '/' becomes
    // '-' as well.
    s.suggestedName = name.replace(QLatin1Char('/'), QLatin1Char('-'));
    s.writeSpreadsheet = [](const CheckSheets &sheets, const QString &path) { CheckSpreadsheet::save(sheets, path); };
    return s;
}

} // namespace R08Check
