#pragma once
// Paints pages into a PDF document of its own, in a thread of its own: one
// part of a document whose pages several threads paint at once
// (ParallelPdfWriter). The part is a temporary file in the document's
// folder, in Qt's PDF/A-1b mode at the layout's resolution. It is never
// given a name (an unnamed file, where the system has them), so nothing is
// left behind however the process ends.
#include "PageModel.h"

#include <QStringList>
#include <QTemporaryFile>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace reportengine {

// What the pages handed to a painter refer to, as layout had it when the
// page was handed over. Fonts travel by their description: a thread paints
// with fonts of its own, a QFont being no object two threads may use.
struct SharedResources {
    QStringList fonts;
    std::vector<QImage> images;
};

class PdfPagePainter {
public:
    // folder: where the part is written; target: the document, as messages name it.
    PdfPagePainter(const QString &folder, const QString &target);
    // Stops at once: pages still queued are dropped, the part removed.
    ~PdfPagePainter();
    PdfPagePainter(const PdfPagePainter &) = delete;
    PdfPagePainter &operator=(const PdfPagePainter &) = delete;

    // Queues page for painting, waiting while the queue is full. Throws what
    // painting an earlier page threw.
    void paint(Page &&page, std::shared_ptr<const SharedResources> resources);
    // Paints what is queued and ends the document; returns the part, which
    // lives as long as the painter. Throws ReportError when the part could
    // not be painted or written.
    QFileDevice &close();

private:
    struct Task {
        Page page;
        std::shared_ptr<const SharedResources> resources;
    };
    void run();
    void rethrowFailure();

    static constexpr size_t QueueLimit = 4;

    QString target_;
    QTemporaryFile file_;
    std::mutex mutex_;
    std::condition_variable work_, room_;
    std::deque<Task> queue_;
    bool closing_ = false, stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace reportengine
