#include "PdfOutput_p.h"

#include "EngineInternal_p.h"
#include "ReportError.h"
#include "ParallelPdfWriter_p.h"

#include <QFile>
#include <QFileInfo>

namespace reportengine {

namespace {
// The document's file: written whole once its pages are painted, then
// given its outline and metadata.
void writeDocument(const QString &part, const QString &path, const ParallelPdfWriter &pages,
                   const PdfArchive::Metadata &metadata)
{
    QFile file(part);
    // Read as well: the outline and the metadata are added to the finished document.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        throw ReportError(internal::cannotWrite(path, internal::failure(file)));
    pages.writeDocument(file);
    PdfArchive::finish(file, pages.outline(), metadata);
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw ReportError(internal::cannotWrite(path, internal::failure(file)));
}
} // namespace

PdfOutput::PdfOutput(MetadataSource metadata, support::AtomicFile::PartFileObserver partFileChanged, int threads)
    : metadata_(std::move(metadata)), partFileChanged_(std::move(partFileChanged)), threads_(threads)
{}

int PdfOutput::write(const QString &path, const PageSource &source) const
{
    int pages = 0;
    support::AtomicFile::write(
        path,
        [&](const QString &part) {
            try {
                ParallelPdfWriter writer(QFileInfo(part).absolutePath(), path, threads_);
                pages = source(writer);
                writeDocument(part, path, writer, metadata_());
            } catch (const ReportError &e) {
                // The reader knows the target, not the hidden file.
                throw ReportError(e.message().replace(part, path));
            }
        },
        partFileChanged_);
    return pages;
}

} // namespace reportengine
