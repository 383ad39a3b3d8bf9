#pragma once
// A spreadsheet a report window can save besides the pages. The window knows
// only this: the report's side says what the file is called and writes it.
#include <QString>
#include <functional>

class QWidget;

struct SpreadsheetExport {
    // The file name offered in the dialog, without folder and extension.
    QString suggestedName;
    // Writes the spreadsheet at path, whole or not at all; throws with a
    // message for the operator on failure.
    std::function<void(const QString &path)> write;

    explicit operator bool() const { return bool(write); }

    // Asks for the file in the save dialog ("Salvar planilha", .xlsx added
    // when missing), then writes it; a failure goes to the error display.
    // False when the dialog was cancelled or the write failed.
    bool saveFrom(QWidget *window) const;
};
