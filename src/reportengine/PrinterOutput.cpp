#include "PrinterOutput_p.h"

#include "DevicePageWriter_p.h"
#include "PdfArchive_p.h"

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

int PrinterOutput::print(QPrinter &printer, int fromPage, int toPage, const PageSource &source,
                         const PdfOutput::MetadataSource &metadata)
{
    printer.setFullPage(true);
    // A job that goes to a PDF file (the print dialog's "print to file")
    // makes a document to keep, as a saved PDF is; a print queue gets Qt's
    // plain PDF.
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    if (toFile)
        printer.setPdfVersion(QPrinter::PdfVersion_A1b);
    DevicePageWriter writer(printer, fromPage, toPage);
    writer.setBlankPageWhenEmpty(false);
    const int pages = source(writer);
    if (toFile && writer.pagesPainted() > 0 && printer.printerState() != QPrinter::Aborted)
        PdfArchive::finish(printer.outputFileName(), writer.outline(), metadata());
    return pages;
}

} // namespace reportengine
