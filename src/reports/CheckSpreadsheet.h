#pragma once
// The check of a room against the map as a spreadsheet (.xlsx), the record
// an inspector takes away: "Conferidas" (the pieces read, with when and
// what was read), "Faltando" (the pieces of the map not read) and "Não
// consta" (reads that found no piece of the room checked, and earlier
// checks no longer on the map, each saying why). Room, lot, sequence, band,
// Habilitação and SISBOV on every sheet, in the order of the map's pages.
#include "CheckSetup.h"

#include <QString>

namespace CheckSpreadsheet {

// Writes the sheets at path, atomically (support::AtomicFile): a failure
// leaves no file and an existing one untouched. Throws R08Error with a
// message for the operator.
void save(const CheckSheets &sheets, const QString &path);

} // namespace CheckSpreadsheet
