#pragma once
// An incremental update of a PDF file just written: new objects, and new
// versions of objects already in it, appended to the file with a
// cross-reference section and a trailer that lead back to the file's own
// (the PDF's own way of changing a finished document). Nothing already
// written is rewritten. What the update needs to know of the document (its
// trailer, catalog, page tree and the fonts' text maps) is read with libqpdf,
// which is used by this class alone.
#include <QByteArray>
#include <QString>
#include <compare>
#include <map>
#include <memory>
#include <vector>

class QDateTime;
class QFile;
class QFileDevice;

namespace reportengine {

// An object of the file, by number and generation.
struct PdfObjectId {
    int number = 0;
    int generation = 0;

    bool isNull() const { return number <= 0; }
    // The indirect reference to it, "12 0 R".
    QByteArray ref() const;
    auto operator<=>(const PdfObjectId &) const = default;
};

// Values in PDF syntax.
namespace PdfSyntax {
// A text string: a literal for printable ASCII, else UTF-16BE with its byte
// order mark, in hexadecimal.
QByteArray text(const QString &text);
// A date, "(D:20261110235900-03'00')", at the date-time's own offset from UTC.
QByteArray date(const QDateTime &when);
// A number with two decimals at most.
QByteArray number(double value);
} // namespace PdfSyntax

class PdfUpdate {
public:
    // Reads the structure of the complete PDF in file, which is open for
    // reading and writing. Throws ReportError when file cannot be read as a
    // PDF or is encrypted.
    explicit PdfUpdate(QFileDevice &file);
    // The same for the PDF file at path, opened here.
    explicit PdfUpdate(const QString &path);
    ~PdfUpdate();
    PdfUpdate(const PdfUpdate &) = delete;
    PdfUpdate &operator=(const PdfUpdate &) = delete;

    // ---- the document as written ------------------------------------------
    struct Page {
        PdfObjectId id;
        double topPt = 0; // top of its media box
    };
    const std::vector<Page> &pages() const { return pages_; }
    // The object an entry of the trailer or of the catalog refers to; null
    // when the entry is missing or is no indirect reference.
    PdfObjectId trailerRef(const char *key) const;
    PdfObjectId catalogRef(const char *key) const;
    bool trailerHas(const char *key) const;
    // The ToUnicode map of every font the pages use, each once, decoded.
    struct TextMap {
        PdfObjectId id;
        QByteArray cmap;
    };
    std::vector<TextMap> fontTextMaps() const;

    // ---- what the update writes -------------------------------------------
    // A number for a new object.
    PdfObjectId newObject();
    // Object id with body (PDF text) as its value: a new version of an
    // object of the file, or an object from newObject().
    void setObject(const PdfObjectId &id, const QByteArray &body);
    // The same for a stream: its dictionary's entries besides /Length, and
    // its data as stored (encoded as the entries say).
    void setStream(const PdfObjectId &id, const QByteArray &entries, const QByteArray &data);
    // An entry of the new catalog or trailer (value in PDF text); the
    // entries not set are kept.
    void setCatalogEntry(const QByteArray &key, const QByteArray &value);
    void setTrailerEntry(const QByteArray &key, const QByteArray &value);

    // Appends the update to the file, when something was set. Throws
    // ReportError when it cannot be written; the file is then cut back to
    // what it held before.
    void write();

    // The version of libqpdf, for the document's producer.
    static QString libraryVersion();

private:
    struct Reader;
    void read();
    QByteArray text() const;

    std::unique_ptr<QFile> ownFile_;
    QFileDevice *file_;
    QString name_;
    qint64 size_ = 0;
    qint64 previousXref_ = 0;
    std::unique_ptr<Reader> reader_;
    std::vector<Page> pages_;
    int nextNumber_ = 0;
    std::map<PdfObjectId, QByteArray> objects_;
    std::map<QByteArray, QByteArray> catalog_;
    std::map<QByteArray, QByteArray> trailer_;
};

} // namespace reportengine
