/*
 * Gives an archived PDF its metadata and writes it as one incremental update. resolved flattens
 * the texts to single lines and fixes both dates once. xmpPacket and describe both work from that
 * result, so the document information and the XMP packet say the same thing. describe also writes
 * the XMP stream, the language, a document ID when missing, and the mended text maps of the fonts.
 * finish adds the outline first, then describes the file, and writes the update once.
 */
#include "PdfArchive_p.h"

#include "PdfOutline_p.h"
#include "PdfToUnicode_p.h"
#include "PdfUpdate_p.h"

#include <QUuid>
#include <QXmlStreamWriter>
#include <QtGlobal>

namespace reportengine {

namespace PdfArchive {

namespace {

// Whole seconds: the document information keeps no more, and it and the
// XMP packet must say the same.
QDateTime toSeconds(const QDateTime &when)
{
    // Drops the milliseconds, so 12:00:05.750 becomes 12:00:05.000.
    return when.addMSecs(-when.time().msec());
}

// A text on one line: line breaks and other control characters (which XML
// may not hold at all) become blanks.
QString oneLine(QString text)
{
    // simplified then collapses runs of blanks and trims the ends: "A\n\n B" becomes "A B".
    for (QChar &c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    return text.simplified();
}

// The texts on one line and the dates resolved once, so that both places
// say the same.
Metadata resolved(const Metadata &metadata)
{
    Metadata m = metadata;
    DocumentInfo &info = m.info;
    for (QString *text : {&info.title, &info.subject, &info.author, &info.creator, &info.language})
        *text = oneLine(*text);
    QStringList keywords;
    // Keywords that end up empty are dropped, so no empty list items are written.
    for (const QString &keyword : std::as_const(info.keywords))
        if (const QString k = oneLine(keyword); !k.isEmpty())
            keywords << k;
    info.keywords = keywords;
    const QDateTime now = QDateTime::currentDateTime();
    // modified is resolved first because created falls back to it: when neither is given, both
    // take the same moment.
    m.modified = toSeconds(m.modified.isValid() ? m.modified : now);
    m.created = toSeconds(m.created.isValid() ? m.created : m.modified);
    return m;
}

// An XMP date, "2026-11-10T23:59:00-03:00".
QString xmpDate(const QDateTime &when)
{
    // The offset is in minutes: -10800 seconds gives -180, which is written as "-03:00".
    const int offset = when.offsetFromUtc() / 60;
    QString text = when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (offset == 0)
        return text + QLatin1Char('Z');
    const int minutes = std::abs(offset);
    return text + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
           + QStringLiteral("%1:%2")
                 .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString keywordText(const QStringList &keywords)
{
    return keywords.join(QStringLiteral("; "));
}

// Writes the packet's RDF: one description per schema, as readers expect.
class XmpWriter {
public:
    explicit XmpWriter(QByteArray *out) : xml_(out)
    {
        xml_.setAutoFormatting(true);
        xml_.setAutoFormattingIndent(1);
    }

    QXmlStreamWriter &xml() { return xml_; }

    void beginSchema(const QString &prefix, const QString &uri)
    {
        xml_.writeStartElement(QStringLiteral("rdf:Description"));
        xml_.writeAttribute(QStringLiteral("rdf:about"), QString());
        xml_.writeAttribute(QStringLiteral("xmlns:") + prefix, uri);
    }
    void endSchema() { xml_.writeEndElement(); }

    void simple(const QString &name, const QString &value)
    {
        // An empty value writes no element at all, not an empty one.
        if (!value.isEmpty())
            xml_.writeTextElement(name, value);
    }
    // A text in the default language (rdf:Alt).
    void alternative(const QString &name, const QString &value)
    {
        if (value.isEmpty())
            return;
        xml_.writeStartElement(name);
        xml_.writeStartElement(QStringLiteral("rdf:Alt"));
        xml_.writeStartElement(QStringLiteral("rdf:li"));
        xml_.writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("x-default"));
        xml_.writeCharacters(value);
        xml_.writeEndElement();
        xml_.writeEndElement();
        xml_.writeEndElement();
    }
    // An ordered (rdf:Seq) or unordered (rdf:Bag) list.
    void list(const QString &name, const QString &kind, const QStringList &values)
    {
        if (values.isEmpty())
            return;
        xml_.writeStartElement(name);
        xml_.writeStartElement(kind);
        for (const QString &value : values)
            xml_.writeTextElement(QStringLiteral("rdf:li"), value);
        xml_.writeEndElement();
        xml_.writeEndElement();
    }

private:
    QXmlStreamWriter xml_;
};

QByteArray deflated(const QByteArray &data)
{
    // qCompress puts the length before the zlib stream that /FlateDecode reads.
    return qCompress(data).mid(4);
}

} // namespace

QString producer()
{
    // Both the Info dictionary and the XMP packet call this, so the producer text is the same in
    // both places.
    return QStringLiteral("r08 report engine (Qt %1, qpdf %2)")
        .arg(QString::fromLatin1(qVersion()), PdfUpdate::libraryVersion());
}

QByteArray xmpPacket(const Metadata &metadata)
{
    // Resolving again leaves an already resolved value unchanged: the texts are already single
    // lines and the dates valid whole seconds, so describe's packet matches its Info entries.
    const Metadata m = resolved(metadata);
    const DocumentInfo &info = m.info;
    QByteArray packet;
    XmpWriter xmp(&packet);
    QXmlStreamWriter &xml = xmp.xml();
    // The packet's header names its encoding with a byte order mark.
    xml.writeProcessingInstruction(QStringLiteral("xpacket"),
                                   QStringLiteral("begin=\"%1\" id=\"W5M0MpCehiHzreSzNTczkc9d\"").arg(QChar(0xfeff)));
    xml.writeStartElement(QStringLiteral("x:xmpmeta"));
    xml.writeAttribute(QStringLiteral("xmlns:x"), QStringLiteral("adobe:ns:meta/"));
    xml.writeStartElement(QStringLiteral("rdf:RDF"));
    xml.writeAttribute(QStringLiteral("xmlns:rdf"), QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#"));

    xmp.beginSchema(QStringLiteral("dc"), QStringLiteral("http://purl.org/dc/elements/1.1/"));
    xmp.simple(QStringLiteral("dc:format"), QStringLiteral("application/pdf"));
    xmp.alternative(QStringLiteral("dc:title"), info.title);
    xmp.alternative(QStringLiteral("dc:description"), info.subject);
    xmp.list(QStringLiteral("dc:creator"), QStringLiteral("rdf:Seq"),
             info.author.isEmpty() ? QStringList() : QStringList{info.author});
    xmp.list(QStringLiteral("dc:subject"), QStringLiteral("rdf:Bag"), info.keywords);
    xmp.list(QStringLiteral("dc:language"), QStringLiteral("rdf:Bag"),
             info.language.isEmpty() ? QStringList() : QStringList{info.language});
    xmp.endSchema();

    xmp.beginSchema(QStringLiteral("xmp"), QStringLiteral("http://ns.adobe.com/xap/1.0/"));
    xmp.simple(QStringLiteral("xmp:CreatorTool"), info.creator);
    xmp.simple(QStringLiteral("xmp:CreateDate"), xmpDate(m.created));
    xmp.simple(QStringLiteral("xmp:ModifyDate"), xmpDate(m.modified));
    xmp.simple(QStringLiteral("xmp:MetadataDate"), xmpDate(m.modified));
    xmp.endSchema();

    xmp.beginSchema(QStringLiteral("pdf"), QStringLiteral("http://ns.adobe.com/pdf/1.3/"));
    xmp.simple(QStringLiteral("pdf:Producer"), producer());
    // The same "; "-joined text as the /Keywords entry of the document information.
    xmp.simple(QStringLiteral("pdf:Keywords"), keywordText(info.keywords));
    xmp.endSchema();

    xmp.beginSchema(QStringLiteral("pdfaid"), QStringLiteral("http://www.aiim.org/pdfa/ns/id/"));
    xmp.simple(QStringLiteral("pdfaid:part"), QStringLiteral("1"));
    xmp.simple(QStringLiteral("pdfaid:conformance"), QStringLiteral("B"));
    xmp.endSchema();

    xml.writeEndElement(); // rdf:RDF
    xml.writeEndElement(); // x:xmpmeta
    xml.writeProcessingInstruction(QStringLiteral("xpacket"), QStringLiteral("end=\"w\""));
    // Trims the whitespace around the packet, so it starts and ends with the xpacket instructions.
    return packet.trimmed();
}

void describe(PdfUpdate &update, const Metadata &metadata)
{
    const Metadata m = resolved(metadata);
    const DocumentInfo &info = m.info;
    QByteArray entries;
    const auto entry = [&](const char *key, const QString &value) {
        // Empty values leave the key out; the dates below are written in every case.
        if (!value.isEmpty())
            entries += QByteArray(key) + ' ' + PdfSyntax::text(value) + ' ';
    };
    entry("/Title", info.title);
    entry("/Subject", info.subject);
    entry("/Author", info.author);
    entry("/Keywords", keywordText(info.keywords));
    entry("/Creator", info.creator);
    entry("/Producer", producer());
    entries += "/CreationDate " + PdfSyntax::date(m.created) + " /ModDate " + PdfSyntax::date(m.modified);
    // An existing Info object is overwritten in place; only when the trailer has none is a new
    // object made and linked.
    PdfObjectId infoId = update.trailerRef("/Info");
    if (infoId.isNull()) {
        infoId = update.newObject();
        update.setTrailerEntry("/Info", infoId.ref());
    }
    update.setObject(infoId, "<< " + entries + " >>");

    // PDF/A keeps the packet unfiltered, so that a reader finds it in the bytes.
    PdfObjectId xmpId = update.catalogRef("/Metadata");
    if (xmpId.isNull())
        xmpId = update.newObject();
    update.setStream(xmpId, "/Type /Metadata /Subtype /XML", xmpPacket(m));
    update.setCatalogEntry("/Metadata", xmpId.ref());
    if (!info.language.isEmpty())
        update.setCatalogEntry("/Lang", PdfSyntax::text(info.language));

    if (!update.trailerHas("/ID")) {
        // Both halves of the ID are the same 16 random bytes, written in hex.
        const QByteArray id = '<' + QUuid::createUuid().toRfc4122().toHex() + '>';
        update.setTrailerEntry("/ID", '[' + id + ' ' + id + ']');
    }

    for (const PdfUpdate::TextMap &map : update.fontTextMaps()) {
        const QByteArray mended = PdfToUnicode::mended(map.cmap);
        // An empty result leaves that font's map as it was.
        if (!mended.isEmpty())
            update.setStream(map.id, "/Filter /FlateDecode", deflated(mended));
    }
}

namespace {
void finishIn(PdfUpdate &update, const std::vector<OutlineEntry> &outline, const Metadata &metadata)
{
    // The outline is added before the metadata, and the update is written only once, after both.
    PdfOutline::add(update, outline);
    describe(update, metadata);
    update.write();
}
} // namespace

void finish(QFileDevice &file, const std::vector<OutlineEntry> &outline, const Metadata &metadata)
{
    PdfUpdate update(file);
    finishIn(update, outline, metadata);
}

void finish(const QString &path, const std::vector<OutlineEntry> &outline, const Metadata &metadata)
{
    PdfUpdate update(path);
    finishIn(update, outline, metadata);
}

} // namespace PdfArchive

} // namespace reportengine
