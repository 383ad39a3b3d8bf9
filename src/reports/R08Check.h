#pragma once
// The chilling-room map as the checklist of a room: what the preview's check
// ("Conferência") needs to know of R08. A piece is a line of the
// half-carcass list (Lote, Seq., Banda, Habilitação, SISBOV cells); its room
// is the room header above it (the outline entry the room starts); the
// check is kept per production line and slaughter date, and written as the
// check's spreadsheet.
#include "CheckSetup.h"

#include <QDate>
#include <QString>

namespace R08Check {

// The check of line (its key and the text the form's list shows) on date.
CheckSetup setup(double line, const QString &lineText, const QDate &date);

} // namespace R08Check
