/*
 * Paints one part in a thread of its own. paint queues pages under the mutex, blocking while four
 * are waiting; run takes them off in order, signals room_ and paints each onto a QPdfWriter over
 * the temporary file. A failure in the thread is kept in failure_ and rethrown by the next paint
 * or by close. close sets closing_, so run paints what is queued before ending the document; the
 * destructor sets stopping_ and empties the queue, so run ends at once.
 */
#include "PdfPagePainter_p.h"

#include "DevicePageWriter_p.h"
#include "EngineInternal_p.h"
#include "ReportError.h"
#include "ReportPainter_p.h"
#include "TextMetrics_p.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>

namespace reportengine {

PdfPagePainter::PdfPagePainter(const QString &folder, const QString &target)
    : target_(target), file_(QDir(folder).filePath(QStringLiteral(".r08-part-XXXXXX")))
{
    if (!file_.open())
        throw ReportError(internal::cannotWrite(target_, internal::failure(file_)));
    // The thread starts last, once file_ is open, since run writes to it from the start.
    thread_ = std::thread([this] { run(); });
}

PdfPagePainter::~PdfPagePainter()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    work_.notify_all();
    room_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void PdfPagePainter::rethrowFailure()
{
    if (failure_)
        std::rethrow_exception(failure_);
}

void PdfPagePainter::paint(Page &&page, std::shared_ptr<const SharedResources> resources)
{
    std::unique_lock lock(mutex_);
    // A failure also ends the wait, so a producer is not left waiting on a thread that has stopped
    // taking pages; run signals room_ as it ends.
    room_.wait(lock, [this] { return queue_.size() < QueueLimit || failure_; });
    rethrowFailure();
    queue_.push_back({std::move(page), std::move(resources)});
    lock.unlock();
    work_.notify_one();
}

QFileDevice &PdfPagePainter::close()
{
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    work_.notify_all();
    thread_.join();
    rethrowFailure();
    return file_;
}

void PdfPagePainter::run()
{
    // The writer and the painter live and die in this thread, as do the
    // fonts and their metrics; the file is only written here.
    try {
        QPdfWriter writer(&file_);
        writer.setResolution(TextMetrics::referenceDpi);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        QPainter painter;
        PageResources resources;
        const SharedResources *known = nullptr;
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [this] { return stopping_ || closing_ || !queue_.empty(); });
                // When closing, run leaves only once the queue is empty.
                if (stopping_ || queue_.empty())
                    break;
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            room_.notify_one();
            // Layout's lists only grow, so only fonts past those already built are made: with 3
            // known and 5 handed over, indices 3 and 4 are added and earlier indices keep their
            // QFont. Images are taken whole.
            if (task.resources.get() != known) {
                for (qsizetype i = qsizetype(resources.fonts.size()); i < task.resources->fonts.size(); ++i) {
                    QFont font;
                    font.fromString(task.resources->fonts[i]);
                    resources.fonts.push_back(font);
                }
                resources.images = task.resources->images;
                known = task.resources.get();
            }
            // Each page sets its own layout before begin or newPage, so pages of different sizes
            // keep theirs.
            writer.setPageLayout(pageLayoutForSize(task.page.sizeMm));
            if (!painter.isActive()) {
                if (!painter.begin(&writer))
                    throw ReportError(QStringLiteral("Não foi possível iniciar a saída do relatório."));
            } else {
                writer.newPage();
            }
            // The scale from millimetres to device units, taken from the writer's resolution.
            ReportPainter::paintPage(painter, task.page, resources, writer.logicalDpiX() / 25.4);
        }
        if (painter.isActive())
            painter.end();
    } catch (...) {
        const std::lock_guard lock(mutex_);
        failure_ = std::current_exception();
    }
    const std::lock_guard lock(mutex_);
    // The part is flushed only on a normal end; after a failure or when stopping, nothing more is
    // checked.
    if (!failure_ && !stopping_ && (!file_.flush() || file_.error() != QFileDevice::NoError))
        failure_ = std::make_exception_ptr(ReportError(internal::cannotWrite(target_, internal::writeFailure(file_))));
    room_.notify_all();
}

} // namespace reportengine
