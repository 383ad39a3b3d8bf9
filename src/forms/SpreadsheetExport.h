#pragma once
// A spreadsheet a report window can save besides the pages. The window knows
// only this: it asks where, as for its other files, and the report's side
// writes the file.
#include <QString>
#include <functional>

struct SpreadsheetExport {
    // Writes the spreadsheet at path, whole or not at all; throws with a
    // message for the operator on failure.
    std::function<void(const QString &path)> write;

    explicit operator bool() const { return bool(write); }
};
