/*
 * Spools pages to a temporary file as raw binary records: a page header, then each item's fixed
 * record followed by its text as UTF-16 code units. push creates the file on first use and records
 * each page's start offset; drain rewinds, reads every page back by those offsets, then clears.
 * Item names are not written to the file but kept in an in-memory table, and records refer to them
 * by index.
 */
#include "PageSpool_p.h"

#include "EngineInternal_p.h"

#include "ReportError.h"

#include <QDir>
#include <cstring>

namespace reportengine {

namespace {
// One item as it is stored; the text follows as UTF-16.
struct StoredItem {
    double x, y, w, h;
    QRgb color, fill;
    float penWidthPt, lineHeightMm, lineWidthMm;
    quint32 name;
    quint32 textLength;
    quint16 alignment;
    qint16 font, image;
    quint8 kind, late;
};
struct StoredPage {
    double width, height;
    quint32 itemCount;
    qint32 lateItems;
};

// Copies the value's raw bytes, padding included, so T has to be trivially copyable.
template <class T>
void append(QByteArray &out, const T &value)
{
    out.append(reinterpret_cast<const char *>(&value), sizeof(T));
}

// Names the folder: a full temporary folder is not the target's.
[[noreturn]] void spoolFailed(const QString &why)
{
    throw ReportError(
        QStringLiteral("Não foi possível guardar as páginas do relatório em %1: %2").arg(QDir::tempPath(), why));
}
} // namespace

void PageSpool::push(const Page &page)
{
    // On the first push after creation or clear(), a new temporary file is made and offsets
    // restart at zero.
    if (!file_) {
        file_ = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("r08-pages-XXXXXX")));
        if (!file_->open())
            spoolFailed(internal::failure(*file_));
        offsets_.clear();
        end_ = 0;
    }
    buffer_.clear();
    append(buffer_, StoredPage{page.sizeMm.width(), page.sizeMm.height(), quint32(page.items.size()), page.lateItems});
    for (const PageItem &item : page.items) {
        // Each distinct name gets the next index the first time it is seen; later items and pages
        // reuse that index.
        auto found = nameIndex_.constFind(item.name);
        if (found == nameIndex_.constEnd()) {
            found = nameIndex_.insert(item.name, quint32(names_.size()));
            names_.push_back(item.name);
        }
        const StoredItem stored{
            item.rect.x(),     item.rect.y(),    item.rect.width(),         item.rect.height(),
            item.color.rgba(), item.fill.rgba(), item.penWidthPt,           item.lineHeightMm,
            item.lineWidthMm,  found.value(),    quint32(item.text.size()), quint16(int(item.alignment)),
            item.font,         item.image,       quint8(item.kind),         quint8(item.late)};
        append(buffer_, stored);
        // The text length is stored in QChar units, so read() knows how many bytes follow the item
        // record.
        buffer_.append(reinterpret_cast<const char *>(item.text.constData()),
                       item.text.size() * qsizetype(sizeof(QChar)));
    }
    // A short write is followed by another, which meets the error itself.
    for (qint64 done = 0; done < buffer_.size();) {
        const qint64 written = file_->write(buffer_.constData() + done, buffer_.size() - done);
        if (written <= 0)
            spoolFailed(internal::writeFailure(*file_));
        done += written;
    }
    // offsets_ holds each page's start; end_ is where the next page will go, and it also bounds
    // the last page when reading.
    offsets_.push_back(end_);
    end_ += buffer_.size();
}

void PageSpool::rewind()
{
    if (offsets_.empty())
        return;
    // Buffered writes must reach the file before it is read back from the start.
    if (!file_->flush() || !file_->seek(0))
        spoolFailed(internal::writeFailure(*file_));
}

Page PageSpool::read(size_t index)
{
    // A page's length runs to the next page's start, or to end_ for the last page; drain reads
    // pages in order, so no seek per page is needed.
    const qint64 length = (index + 1 < offsets_.size() ? offsets_[index + 1] : end_) - offsets_[index];
    buffer_ = file_->read(length);
    if (buffer_.size() != length)
        spoolFailed(internal::failure(*file_));
    const char *at = buffer_.constData();
    StoredPage stored;
    std::memcpy(&stored, at, sizeof stored);
    at += sizeof stored;
    Page page;
    page.sizeMm = QSizeF(stored.width, stored.height);
    page.lateItems = stored.lateItems;
    page.items.resize(stored.itemCount);
    for (PageItem &item : page.items) {
        StoredItem s;
        std::memcpy(&s, at, sizeof s);
        at += sizeof s;
        item.rect = QRectF(s.x, s.y, s.w, s.h);
        item.color = QColor::fromRgba(s.color);
        item.fill = QColor::fromRgba(s.fill);
        item.penWidthPt = s.penWidthPt;
        item.lineHeightMm = s.lineHeightMm;
        item.lineWidthMm = s.lineWidthMm;
        item.name = names_[s.name];
        item.text = QString(reinterpret_cast<const QChar *>(at), qsizetype(s.textLength));
        at += qsizetype(s.textLength) * qsizetype(sizeof(QChar));
        item.alignment = Qt::Alignment(int(s.alignment));
        item.font = s.font;
        item.image = s.image;
        item.kind = PageItem::Kind(s.kind);
        item.late = LateText(s.late);
    }
    return page;
}

void PageSpool::clear()
{
    // Dropping the temporary file removes it; the name table is kept, so its indexes stay the same
    // for later pages.
    file_.reset();
    offsets_.clear();
    end_ = 0;
}

} // namespace reportengine
