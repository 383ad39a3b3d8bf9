#pragma once
// The chilling-room mapping as a spreadsheet (.xlsx), for the offices that
// sort, filter and count the day's pieces:
//   "Mapeamento"  one row per half-carcass as the pages list it, in their
//                 order, with its room's header values; the header row is
//                 frozen and filtered, SISBOV is text, a piece sent to
//                 rendering has the red Conforme Para cell of the pages;
//   "Resumo"      the summary rows and their totals;
//   "Legendas"    the three legends.
// The run's filters head every sheet and fill the document's properties.
// "Exibir Conforme Para" unchecked leaves out what it leaves out on paper.
//
// It reads the rows the run fetched (R08DataSets); only a summary or legends
// the pages have not printed yet are fetched, once.
#include <QString>
#include <functional>

class R08DataSets;

namespace R08Spreadsheet {

// The sheets' names, in their order.
QString mappingSheet();
QString summarySheet();
QString legendsSheet();

// Writes the workbook of the run whose rows data holds (R08Run::prepare
// found rows) at path, atomically (support::AtomicFile): a failure
// leaves no file and an existing one untouched. Throws R08Error with a
// message for the operator. partFileChanged hears the hidden part file as
// AtomicFile::write says.
void save(R08DataSets &data, const QString &path, const std::function<void(const QString &)> &partFileChanged = {});

// The workbook written at path as it is, not atomically (save's inside).
void write(R08DataSets &data, const QString &path);

} // namespace R08Spreadsheet
