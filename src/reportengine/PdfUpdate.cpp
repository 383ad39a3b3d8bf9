/*
 * Appends an incremental update to a PDF that is already complete on disk. read() runs on
 * construction: it finds the file's last cross-reference offset, parses the file with qpdf, and
 * records the pages, the trailer, the catalog and the next free object number. Callers can then
 * inspect the document through the reference and text-map queries and queue new object bodies and
 * catalog or trailer entries. write() serialises everything queued through text() and pwrites it
 * past the size recorded at read time. Nothing may write to the file between construction and
 * write(), because the update's offsets start at that recorded size.
 */
#include "PdfUpdate_p.h"

#include "EngineInternal_p.h"
#include "ReportError.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace reportengine {

namespace {

// Builds the message that every ReportError thrown by this file carries, naming the file and the
// reason.
QString cannotWrite(const QString &file, const QString &why)
{
    return QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(file, why);
}

QString systemError()
{
    return SystemReason::text(errno);
}

// The byte offset the file's last "startxref" gives: where the cross-reference
// section the update leads back to starts.
qint64 lastCrossReference(int fd, qint64 size)
{
    // Reads at most the last 4096 bytes with pread, which leaves the descriptor's position where
    // it was. For example, a tail ending "startxref\n12345\n%%EOF\n" yields 12345. The result is
    // -1 when the read is short, when the keyword is missing, when the number does not parse, or
    // when the offset does not lie inside the file.
    const qint64 length = std::min<qint64>(size, 4096);
    QByteArray tail(length, '\0');
    if (::pread(fd, tail.data(), size_t(length), off_t(size - length)) != ssize_t(length))
        return -1;
    const qsizetype at = tail.lastIndexOf("startxref");
    if (at < 0)
        return -1;
    bool ok = false;
    // The 9 skipped bytes are the letters of "startxref". Only the first line after the keyword is
    // parsed as the offset.
    const qint64 offset = tail.mid(at + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    return ok && offset > 0 && offset < size ? offset : -1;
}

PdfObjectId idOf(const QPDFObjectHandle &object)
{
    return {object.getObjectID(), object.getGeneration()};
}

PdfObjectId refIn(QPDFObjectHandle dictionary, const char *key)
{
    // A direct value, such as an inline dictionary, has no object number of its own, so it gives a
    // null id just as a missing key does.
    if (!dictionary.isDictionary() || !dictionary.hasKey(key))
        return {};
    QPDFObjectHandle value = dictionary.getKey(key);
    return value.isIndirect() ? idOf(value) : PdfObjectId{};
}

// The dictionary's entries but those in skip, as PDF text.
QByteArray entriesBut(QPDFObjectHandle dictionary, const std::map<QByteArray, QByteArray> &skip,
                      std::initializer_list<const char *> skipToo = {})
{
    // Keys come from qpdf with their leading slash, for example "/Outlines". A key in skip only
    // replaces the old entry if it was set with the slash too; otherwise both entries end up in
    // the output. Values are re-serialised with unparse(), so indirect references stay references.
    QByteArray text;
    for (auto &[key, value] : dictionary.getDictAsMap()) {
        const QByteArray name = QByteArray::fromStdString(key);
        if (skip.count(name) != 0
            || std::any_of(skipToo.begin(), skipToo.end(), [&](const char *s) { return key == s; }))
            continue;
        text += name + ' ' + QByteArray::fromStdString(value.unparse()) + ' ';
    }
    return text;
}

QByteArray entries(const std::map<QByteArray, QByteArray> &set)
{
    QByteArray text;
    for (const auto &[key, value] : set)
        text += key + ' ' + value + ' ';
    return text;
}

} // namespace

QByteArray PdfObjectId::ref() const
{
    return QByteArray::number(number) + ' ' + QByteArray::number(generation) + " R";
}

// Strings made only of characters from space to tilde become escaped literals, so "a(b)" gives
// "(a\(b\))". Any other character switches the whole string to hexadecimal UTF-16BE, so "é" gives
// "<FEFF00E9>".
QByteArray PdfSyntax::text(const QString &text)
{
    const bool plain = std::all_of(text.begin(), text.end(),
                                   [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
    if (plain) {
        QByteArray literal = text.toLatin1();
        literal.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
        return '(' + literal + ')';
    }
    QByteArray utf16("\xfe\xff", 2);
    for (const QChar c : text) {
        utf16 += char(c.unicode() >> 8);
        utf16 += char(c.unicode() & 0xff);
    }
    return '<' + utf16.toHex().toUpper() + '>';
}

QByteArray PdfSyntax::date(const QDateTime &when)
{
    // offsetFromUtc() is in seconds and becomes minutes here. An offset of +19800 seconds is 330
    // minutes and is written as "+05'30')". A zero offset is written as "Z".
    QByteArray text = "(D:" + when.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    const int offset = when.offsetFromUtc() / 60;
    if (offset == 0)
        return text + "Z)";
    const int minutes = std::abs(offset);
    text += offset < 0 ? '-' : '+';
    text += QStringLiteral("%1'%2')")
                .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                .toLatin1();
    return text;
}

QByteArray PdfSyntax::number(double value)
{
    // Always prints two decimals in fixed notation: 1.5 gives "1.50" and 3 gives "3.00".
    return QByteArray::number(value, 'f', 2);
}

// Holds the qpdf document together with the handles taken from it. The handles are only valid
// while pdf lives, which is why they share the Reader's lifetime. pages is in qpdf's page-tree
// order.
struct PdfUpdate::Reader {
    QPDF pdf;
    QPDFObjectHandle trailer;
    QPDFObjectHandle root;
    std::vector<QPDFObjectHandle> pages;
};

PdfUpdate::PdfUpdate(QFileDevice &file) : file_(&file), name_(file.fileName()), reader_(std::make_unique<Reader>())
{
    read();
}

PdfUpdate::PdfUpdate(const QString &path)
    : ownFile_(std::make_unique<QFile>(path)), file_(ownFile_.get()), name_(path), reader_(std::make_unique<Reader>())
{
    // ExistingOnly keeps this constructor from creating an empty file, which could not be updated
    // anyway.
    if (!ownFile_->open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        throw ReportError(cannotWrite(name_, internal::failure(*ownFile_)));
    read();
}

void PdfUpdate::read()
{
    // Data Qt still holds in its buffer would be missing from the fstat size and from qpdf's view
    // of the file, and would then be overwritten by the update.
    if (!file_->flush())
        throw ReportError(cannotWrite(name_, internal::failure(*file_)));
    const int fd = file_->handle();
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        throw ReportError(cannotWrite(name_, systemError()));
    size_ = qint64(st.st_size);
    // The new trailer's /Prev points at this offset, chaining the update to the cross-reference
    // section already in the file.
    previousXref_ = lastCrossReference(fd, size_);
    if (previousXref_ < 0)
        throw ReportError(cannotWrite(name_, QStringLiteral("o arquivo não termina como um PDF.")));

    // qpdf reads through a descriptor of its own, which it closes.
    const int readFd = ::dup(fd);
    FILE *stream = readFd >= 0 ? ::fdopen(readFd, "rb") : nullptr;
    if (!stream) {
        const QString why = systemError();
        if (readFd >= 0)
            ::close(readFd);
        throw ReportError(cannotWrite(name_, why));
    }
    try {
        QPDF &pdf = reader_->pdf;
        pdf.setSuppressWarnings(true);
        // With recovery off, a damaged cross-reference makes processFile throw rather than rebuild
        // the table, so the object numbers and offsets used here are the file's own.
        pdf.setAttemptRecovery(false);
        pdf.processFile(name_.toLocal8Bit().constData(), stream, true);
        reader_->trailer = pdf.getTrailer();
        // The update is written as plain text, so an encrypted document is refused. This
        // ReportError passes out of the handlers below unchanged.
        if (reader_->trailer.hasKey("/Encrypt"))
            throw ReportError(cannotWrite(name_, QStringLiteral("o PDF é cifrado.")));
        reader_->root = pdf.getRoot();
        reader_->pages = pdf.getAllPages();
        // /Size is one past the highest object number in use, so newObject() starts numbering
        // there.
        nextNumber_ = int(reader_->trailer.getKey("/Size").getIntValue());
        pages_.reserve(reader_->pages.size());
        for (QPDFObjectHandle &page : reader_->pages) {
            QPDFObjectHandle box = QPDFPageObjectHelper(page).getMediaBox();
            // Element 3 of a rectangle is its upper y value. A media box that is not a rectangle
            // gives a top of 0.
            pages_.push_back({idOf(page), box.isRectangle() ? box.getArrayItem(3).getNumericValue() : 0.0});
        }
    } catch (const ReportError &) {
        throw;
    } catch (const std::exception &e) {
        throw ReportError(cannotWrite(name_, QString::fromLocal8Bit(e.what())));
    }
}

PdfUpdate::~PdfUpdate() = default;

PdfObjectId PdfUpdate::trailerRef(const char *key) const
{
    return refIn(reader_->trailer, key);
}

PdfObjectId PdfUpdate::catalogRef(const char *key) const
{
    return refIn(reader_->root, key);
}

bool PdfUpdate::trailerHas(const char *key) const
{
    return reader_->trailer.hasKey(key);
}

std::vector<PdfUpdate::TextMap> PdfUpdate::fontTextMaps() const
{
    std::vector<TextMap> maps;
    std::set<PdfObjectId> seen;
    try {
        const auto addFonts = [&](QPDFObjectHandle resources) {
            if (!resources.isDictionary() || !resources.hasKey("/Font"))
                return;
            QPDFObjectHandle fonts = resources.getKey("/Font");
            if (!fonts.isDictionary())
                return;
            for (auto &[name, font] : fonts.getDictAsMap()) {
                if (!font.isDictionary() || !font.hasKey("/ToUnicode"))
                    continue;
                QPDFObjectHandle map = font.getKey("/ToUnicode");
                // Only indirect streams are collected, since a map must have an id for setObject
                // to replace it. The seen set keeps a map shared by several fonts or pages to a
                // single entry.
                if (!map.isStream() || !map.isIndirect() || !seen.insert(idOf(map)).second)
                    continue;
                // qpdf_dl_generalized asks for the stream decoded through its general filters,
                // such as Flate, so cmap holds the map text and not compressed bytes.
                const std::shared_ptr<Buffer> data = map.getStreamData(qpdf_dl_generalized);
                maps.push_back({idOf(map), QByteArray(reinterpret_cast<const char *>(data->getBuffer()),
                                                      qsizetype(data->getSize()))});
            }
        };
        for (QPDFObjectHandle &page : reader_->pages) {
            QPDFObjectHandle resources = QPDFPageObjectHelper(page).getAttribute("/Resources", false);
            addFonts(resources);
            // The forms a page draws (a page's end painted apart) have fonts of their own.
            if (!resources.isDictionary() || !resources.hasKey("/XObject")
                || !resources.getKey("/XObject").isDictionary())
                continue;
            // Forms are searched only one level deep: a form drawn inside another form does not
            // have its fonts read.
            for (auto &[name, object] : resources.getKey("/XObject").getDictAsMap())
                if (object.isStream() && object.getDict().getKey("/Subtype").isNameAndEquals("/Form"))
                    addFonts(object.getDict().getKey("/Resources"));
        }
    } catch (const std::exception &e) {
        throw ReportError(cannotWrite(name_, QString::fromLocal8Bit(e.what())));
    }
    return maps;
}

PdfObjectId PdfUpdate::newObject()
{
    // Each call consumes a number, and the new trailer's /Size will cover it even if the object is
    // never set.
    return {nextNumber_++, 0};
}

void PdfUpdate::setObject(const PdfObjectId &id, const QByteArray &body)
{
    objects_[id] = body;
}

// /Length is computed from data alone. Setting an id a second time replaces the earlier body.
void PdfUpdate::setStream(const PdfObjectId &id, const QByteArray &entries, const QByteArray &data)
{
    // The data stands between end-of-line markers of its own, outside /Length.
    setObject(id,
              "<< /Length " + QByteArray::number(data.size()) + ' ' + entries + " >>\nstream\n" + data + "\nendstream");
}

void PdfUpdate::setCatalogEntry(const QByteArray &key, const QByteArray &value)
{
    catalog_[key] = value;
}

void PdfUpdate::setTrailerEntry(const QByteArray &key, const QByteArray &value)
{
    trailer_[key] = value;
}

QByteArray PdfUpdate::text() const
{
    std::map<PdfObjectId, QByteArray> objects = objects_;
    // When catalog entries are set, the catalog is written again under the root's own id. It keeps
    // the old entries not overridden, followed by the new ones.
    if (!catalog_.empty())
        objects[idOf(reader_->root)] = "<< " + entriesBut(reader_->root, catalog_) + entries(catalog_) + ">>";

    // The leading newline makes the first object start on a line of its own, whatever the old file
    // ended with. It also counts in every offset computed below.
    QByteArray text("\n");
    std::vector<std::pair<PdfObjectId, qint64>> offsets;
    for (const auto &[id, body] : objects) {
        // Offsets are absolute within the file: the old size plus the text built so far.
        offsets.emplace_back(id, size_ + text.size());
        text += QByteArray::number(id.number) + ' ' + QByteArray::number(id.generation) + " obj\n" + body
                + "\nendobj\n";
    }
    const qint64 xref = size_ + text.size();
    text += "xref\n";
    // Ids come from a std::map, so they are sorted, and each run of consecutive numbers becomes
    // one subsection. For example, objects 5, 6 and 9 give "5 2" with two entries, then "9 1" with
    // one.
    for (size_t i = 0; i < offsets.size();) {
        size_t end = i + 1;
        while (end < offsets.size() && offsets[end].first.number == offsets[end - 1].first.number + 1)
            ++end;
        text += QByteArray::number(offsets[i].first.number) + ' ' + QByteArray::number(qulonglong(end - i)) + '\n';
        for (; i < end; ++i) {
            char entry[32];
            // Every entry is 20 bytes, its end of line included.
            std::snprintf(entry, sizeof entry, "%010lld %05d n \n", static_cast<long long>(offsets[i].second),
                          offsets[i].first.generation);
            text += entry;
        }
    }
    // Reaching this line needs objects to hold at least one entry, which write() ensures by
    // returning early when nothing is set. An id above nextNumber_, set directly by a caller,
    // still gets covered by /Size.
    const int size = std::max(nextNumber_, objects.rbegin()->first.number + 1);
    // The old trailer's /Prev, /Size and /XRefStm are dropped, because each describes the previous
    // section rather than this one. /Size and /Prev are then written anew.
    text += "trailer\n<< " + entriesBut(reader_->trailer, trailer_, {"/Prev", "/Size", "/XRefStm"}) + entries(trailer_)
            + "/Size " + QByteArray::number(size) + " /Prev " + QByteArray::number(previousXref_) + " >>\nstartxref\n"
            + QByteArray::number(xref) + "\n%%EOF\n";
    return text;
}

void PdfUpdate::write()
{
    // Entries queued only with setTrailerEntry do not make this method write anything.
    if (objects_.empty() && catalog_.empty())
        return;
    QByteArray update;
    try {
        update = text();
    } catch (const std::exception &e) {
        throw ReportError(cannotWrite(name_, QString::fromLocal8Bit(e.what())));
    }
    const int fd = file_->handle();
    qsizetype done = 0;
    while (done < update.size()) {
        // pwrite places the bytes at the old end however the descriptor is positioned. A short
        // write continues from where it stopped.
        const ssize_t n = ::pwrite(fd, update.constData() + done, size_t(update.size() - done), off_t(size_ + done));
        // A write interrupted by a signal before any byte went out is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const QString why = systemError();
            // What the pages were, without a broken tail.
            if (::ftruncate(fd, off_t(size_)) != 0) {}
            throw ReportError(cannotWrite(name_, why));
        }
        done += qsizetype(n);
    }
    // The descriptor stands at the end, as after any write.
    ::lseek(fd, 0, SEEK_END);
}

QString PdfUpdate::libraryVersion()
{
    return QString::fromStdString(QPDF::QPDFVersion());
}

} // namespace reportengine
