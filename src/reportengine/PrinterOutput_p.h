#pragma once
// Pages painted on a printer the caller set up: a print queue, or a PDF file
// when the printer's output file is set (that file is then written in Qt's
// PDF/A-1b mode and gets the outline and the metadata as a saved PDF does).
#include "PageSink.h"
#include "PdfOutput_p.h"

#include <QSizeF>

class QPrinter;

namespace reportengine {

namespace PrinterOutput {

// Gives printer the document name, the paper (millimetres) and, when
// outputFile is not empty, a PDF file to print to.
void setUp(QPrinter &printer, const QString &documentName, const QSizeF &paperMm, const QString &outputFile);

// Paints pages [fromPage, toPage] (1-based, 0 = all) of source on printer,
// each as it arrives; returns the page count source gives. metadata
// describes a PDF file printed to.
int print(QPrinter &printer, int fromPage, int toPage, const PageSource &source,
          const PdfOutput::MetadataSource &metadata);

} // namespace PrinterOutput

} // namespace reportengine
