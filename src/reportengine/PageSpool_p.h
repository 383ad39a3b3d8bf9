#pragma once
// Pages waiting to be painted until the page count is known, kept compactly
// in a temporary file (removed afterwards) so a long report does not stay in memory.
#include "PageModel.h"

#include <QFile>
#include <QHash>
#include <QTemporaryFile>
#include <memory>

namespace reportengine {

class PageSpool {
public:
    // Throws ReportError when the temporary file cannot be written.
    void push(const Page &page);
    int size() const { return int(offsets_.size()); }
    bool isEmpty() const { return offsets_.empty(); }
    // Reads the pages back in order (the spool is empty afterwards).
    // Throws ReportError when the temporary file cannot be read.
    template <class F>
    void drain(F &&paint)
    {
        rewind();
        for (size_t i = 0; i < offsets_.size(); ++i)
            paint(read(i));
        clear();
    }
    void clear();

private:
    void rewind();
    Page read(size_t index);

    std::unique_ptr<QTemporaryFile> file_;
    std::vector<qint64> offsets_; // start of each page in the file
    qint64 end_ = 0;
    QHash<QString, quint32> nameIndex_;
    std::vector<QString> names_;
    QByteArray buffer_;
};

} // namespace reportengine
