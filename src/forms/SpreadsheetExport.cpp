/*
 * Asks the operator where to save the spreadsheet, proposing the suggested name with an .xlsx
 * extension in the home folder, and then has write produce the file at the chosen path, inside
 * runGuarded with the window.
 */
#include "SpreadsheetExport.h"

#include "ErrorDisplay.h"

#include <QDir>
#include <QFileDialog>

bool SpreadsheetExport::saveFrom(QWidget *window) const
{
    if (!write)
        return false;
    QString name = suggestedName;
    // A slash in the name would be taken as a folder in the proposed path, so it becomes a dash.
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    QString path = QFileDialog::getSaveFileName(window, QStringLiteral("Salvar planilha"),
                                                QDir::home().filePath(name + QStringLiteral(".xlsx")),
                                                QStringLiteral("Planilhas do Excel (*.xlsx)"));
    if (path.isEmpty())
        return false;
    // Adds the extension when the operator typed a name without it; the test ignores case, so
    // "Dados.XLSX" is kept as it is.
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    bool written = false;
    runGuarded(
        [&] {
            write(path);
            // Set only after write returns, so when write throws it stays false and the caller
            // gets the same answer as for a cancelled dialog.
            written = true;
        },
        window);
    return written;
}
