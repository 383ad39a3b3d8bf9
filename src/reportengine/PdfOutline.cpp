#include "PdfOutline_p.h"

#include "ReportError.h"

#include <QByteArray>
#include <QFile>
#include <QFileDevice>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace reportengine {

namespace PdfOutline {

namespace {

QString cannotWrite(const QString &file, const QString &why)
{
    return QStringLiteral("Não foi possível gravar os marcadores do arquivo %1: %2").arg(file, why);
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

std::string ref(const QPDFObjGen &object)
{
    return std::to_string(object.getObj()) + ' ' + std::to_string(object.getGen()) + " R";
}

std::string ref(int number)
{
    return ref(QPDFObjGen(number, 0));
}

// The byte offset the file's last "startxref" gives: where the cross-reference
// section the update leads back to starts.
qint64 lastCrossReference(int fd, qint64 size)
{
    const qint64 length = std::min<qint64>(size, 4096);
    QByteArray tail(length, '\0');
    if (::pread(fd, tail.data(), size_t(length), off_t(size - length)) != ssize_t(length))
        return -1;
    const qsizetype at = tail.lastIndexOf("startxref");
    if (at < 0)
        return -1;
    bool ok = false;
    const qint64 offset = tail.mid(at + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    return ok && offset > 0 && offset < size ? offset : -1;
}

// The appended part of the file: new objects, then their cross-reference
// section and the trailer that leads back to the previous one.
class Update {
public:
    explicit Update(qint64 base) : base_(base) { text_ = "\n"; }

    void object(const QPDFObjGen &id, const std::string &body)
    {
        offsets_.emplace_back(id, base_ + qint64(text_.size()));
        text_ += std::to_string(id.getObj()) + ' ' + std::to_string(id.getGen()) + " obj\n" + body + "\nendobj\n";
    }

    const std::string &finish(const std::string &trailer, qint64 previous)
    {
        std::sort(offsets_.begin(), offsets_.end(),
                  [](const auto &a, const auto &b) { return a.first.getObj() < b.first.getObj(); });
        const qint64 xref = base_ + qint64(text_.size());
        text_ += "xref\n";
        for (size_t i = 0; i < offsets_.size();) {
            size_t end = i + 1;
            while (end < offsets_.size() && offsets_[end].first.getObj() == offsets_[end - 1].first.getObj() + 1)
                ++end;
            text_ += std::to_string(offsets_[i].first.getObj()) + ' ' + std::to_string(end - i) + '\n';
            for (; i < end; ++i) {
                char entry[32];
                // Every entry is 20 bytes, its end of line included.
                std::snprintf(entry, sizeof entry, "%010lld %05d n \n", static_cast<long long>(offsets_[i].second),
                              offsets_[i].first.getGen());
                text_ += entry;
            }
        }
        text_ += "trailer\n<< " + trailer + " /Prev " + std::to_string(previous) + " >>\nstartxref\n"
                 + std::to_string(xref) + "\n%%EOF\n";
        return text_;
    }

private:
    qint64 base_;
    std::string text_;
    std::vector<std::pair<QPDFObjGen, qint64>> offsets_;
};

// The dictionary's entries but those named in skip, as PDF text.
std::string entriesBut(QPDFObjectHandle dictionary, std::initializer_list<const char *> skip)
{
    std::string text;
    for (auto &[key, value] : dictionary.getDictAsMap()) {
        if (std::find_if(skip.begin(), skip.end(), [&](const char *s) { return key == s; }) != skip.end())
            continue;
        text += key + ' ' + value.unparse() + ' ';
    }
    return text;
}

std::string number(double value)
{
    return QByteArray::number(value, 'f', 2).toStdString();
}

std::string buildUpdate(int fd, qint64 size, const QString &name, const std::vector<OutlineEntry> &entries)
{
    const qint64 previous = lastCrossReference(fd, size);
    if (previous < 0)
        throw ReportError(cannotWrite(name, QStringLiteral("o arquivo não termina como um PDF.")));

    const int readFd = ::dup(fd);
    FILE *stream = readFd >= 0 ? ::fdopen(readFd, "rb") : nullptr;
    if (!stream) {
        const QString why = systemError();
        if (readFd >= 0)
            ::close(readFd);
        throw ReportError(cannotWrite(name, why));
    }
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.setAttemptRecovery(false);
    pdf.processFile(name.toLocal8Bit().constData(), stream, true);
    QPDFObjectHandle trailer = pdf.getTrailer();
    if (trailer.hasKey("/Encrypt"))
        throw ReportError(cannotWrite(name, QStringLiteral("o PDF é cifrado.")));
    QPDFObjectHandle root = pdf.getRoot();
    const std::vector<QPDFObjectHandle> &pages = pdf.getAllPages();
    const int firstNew = int(trailer.getKey("/Size").getIntValue());

    Update update(size);
    const int outlines = firstNew;
    std::vector<size_t> kept;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].page >= 0 && size_t(entries[i].page) < pages.size())
            kept.push_back(i);
    const int count = int(kept.size());
    for (int i = 0; i < count; ++i) {
        const OutlineEntry &entry = entries[kept[size_t(i)]];
        const QPDFObjectHandle &page = pages[size_t(entry.page)];
        QPDFObjectHandle box = QPDFPageObjectHelper(page).getMediaBox();
        double top = 0;
        if (box.isRectangle())
            top = box.getArrayItem(3).getNumericValue();
        top = std::max(0.0, top - entry.yMm * 72.0 / 25.4);
        std::string item = "<< /Title " + QPDFObjectHandle::newUnicodeString(entry.title.toStdString()).unparse()
                           + " /Parent " + ref(outlines);
        if (i > 0)
            item += " /Prev " + ref(outlines + i);
        if (i + 1 < count)
            item += " /Next " + ref(outlines + i + 2);
        item += " /Dest [" + ref(page.getObjGen()) + " /XYZ null " + number(top) + " null] >>";
        update.object(QPDFObjGen(outlines + 1 + i, 0), item);
    }
    if (count == 0)
        return {};
    update.object(QPDFObjGen(outlines, 0), "<< /Type /Outlines /First " + ref(outlines + 1) + " /Last "
                                               + ref(outlines + count) + " /Count " + std::to_string(count) + " >>");
    // The catalog again, now with the outline, which the reader opens beside the pages.
    update.object(root.getObjGen(), "<< " + entriesBut(root, {"/Outlines", "/PageMode"}) + "/Outlines " + ref(outlines)
                                        + " /PageMode /UseOutlines >>");
    const std::string trailerText = entriesBut(trailer, {"/Prev", "/Size", "/XRefStm"}) + "/Size "
                                    + std::to_string(outlines + 1 + count);
    return update.finish(trailerText, previous);
}

} // namespace

void append(QFileDevice &file, const std::vector<OutlineEntry> &entries)
{
    if (entries.empty())
        return;
    const QString name = file.fileName();
    if (!file.flush())
        throw ReportError(cannotWrite(name, file.errorString()));
    const int fd = file.handle();
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        throw ReportError(cannotWrite(name, systemError()));
    const qint64 size = qint64(st.st_size);

    std::string update;
    try {
        update = buildUpdate(fd, size, name, entries);
    } catch (const ReportError &) {
        throw;
    } catch (const std::exception &e) {
        throw ReportError(cannotWrite(name, QString::fromLocal8Bit(e.what())));
    }
    if (update.empty())
        return;

    size_t done = 0;
    while (done < update.size()) {
        const ssize_t n = ::pwrite(fd, update.data() + done, update.size() - done, off_t(size + qint64(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const QString why = systemError();
            // What the pages were, without a broken tail.
            if (::ftruncate(fd, off_t(size)) != 0) {}
            throw ReportError(cannotWrite(name, why));
        }
        done += size_t(n);
    }
    // The descriptor stands at the end, as after any write.
    ::lseek(fd, 0, SEEK_END);
}

void append(const QString &path, const std::vector<OutlineEntry> &entries)
{
    if (entries.empty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw ReportError(cannotWrite(path, file.errorString()));
    append(file, entries);
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw ReportError(cannotWrite(path, file.errorString()));
}

} // namespace PdfOutline

} // namespace reportengine
