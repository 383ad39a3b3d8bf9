#pragma once
// Printing a report from a window: the print dialog asks for the printer and
// the pages (unless the report turns the dialog off, as tests and scheduled
// jobs do), then the engine paints the chosen pages.
class QWidget;
namespace reportengine {
class PageModel;
class Report;
} // namespace reportengine

namespace ReportPrinting {

// Asks, then lays the whole report out under a box that stops the job (the
// band events' statements wait without blocking the windows) and prints it:
// a job that fails or is stopped sends no page. False when the dialog was
// cancelled or the job stopped.
bool printReport(reportengine::Report &report, QWidget *parent);
// Asks, then prints pages already made; the dialog also offers the page
// shown (currentPage, 1-based). False when cancelled or there is no page.
bool printPages(const reportengine::Report &report, const reportengine::PageModel &pages, int currentPage,
                QWidget *parent);

} // namespace ReportPrinting
