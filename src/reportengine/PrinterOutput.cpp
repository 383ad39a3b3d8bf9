#include "PrinterOutput_p.h"

#include "DevicePageWriter_p.h"
#include "PdfOutline_p.h"

#include <QPrinter>

namespace reportengine {

void PrinterOutput::setUp(QPrinter &printer, const QString &documentName, const QSizeF &paperMm,
                          const QString &outputFile)
{
    printer.setDocName(documentName);
    printer.setFullPage(true);
    if (!outputFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(outputFile);
    }
    printer.setPageLayout(pageLayoutForSize(paperMm));
}

int PrinterOutput::print(QPrinter &printer, int fromPage, int toPage, const PageSource &source)
{
    printer.setFullPage(true);
    DevicePageWriter writer(printer, fromPage, toPage);
    writer.setBlankPageWhenEmpty(false);
    const int pages = source(writer);
    // A print job that went to a PDF file gets the outline as a saved PDF does.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()
        && printer.printerState() != QPrinter::Aborted)
        PdfOutline::append(printer.outputFileName(), writer.outline());
    return pages;
}

} // namespace reportengine
