#include "PdfOutput_p.h"

#include "DevicePageWriter_p.h"
#include "EngineInternal_p.h"
#include "ReportError.h"
#include "TextMetrics_p.h"

#include <QFile>
#include <QPdfWriter>
#include <optional>

namespace reportengine {

namespace {
QString cannotWrite(const QString &path, const QString &why)
{
    return why.isEmpty() ? QStringLiteral("Não foi possível gravar o arquivo %1").arg(path)
                         : QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, why);
}

// A PDF document being written to a file, closed and checked at the end.
class PdfFile {
public:
    explicit PdfFile(const QString &path) : file_(path)
    {
        // Read as well: the outline and the metadata are added to the finished document.
        if (!file_.open(QIODevice::ReadWrite | QIODevice::Truncate))
            throw ReportError(cannotWrite(path, file_.errorString()));
        writer_.emplace(&file_);
        writer_->setResolution(TextMetrics::referenceDpi);
        writer_->setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    }
    QPdfWriter &writer() { return *writer_; }
    // Ends the document and adds its outline and metadata.
    void close(const std::vector<OutlineEntry> &outline, const PdfArchive::Metadata &metadata)
    {
        writer_.reset();
        // The reason is taken before closing, which forgets it.
        const bool ok = file_.flush() && file_.error() == QFileDevice::NoError;
        const QString why = ok ? QString() : internal::writeFailure(file_);
        if (ok)
            PdfArchive::finish(file_, outline, metadata);
        file_.close();
        if (!ok || file_.error() != QFileDevice::NoError)
            throw ReportError(cannotWrite(file_.fileName(), why.isEmpty() ? file_.errorString() : why));
    }

private:
    QFile file_;
    std::optional<QPdfWriter> writer_;
};
} // namespace

PdfOutput::PdfOutput(MetadataSource metadata, support::AtomicFile::PartFileObserver partFileChanged)
    : metadata_(std::move(metadata)), partFileChanged_(std::move(partFileChanged))
{}

int PdfOutput::write(const QString &path, const PageSource &source) const
{
    int pages = 0;
    support::AtomicFile::write(
        path,
        [&](const QString &part) {
            try {
                PdfFile pdf(part);
                DevicePageWriter writer(pdf.writer());
                pages = source(writer);
                pdf.close(writer.outline(), metadata_());
            } catch (const ReportError &e) {
                // The reader knows the target, not the hidden file.
                throw ReportError(e.message().replace(part, path));
            }
        },
        partFileChanged_);
    return pages;
}

} // namespace reportengine
