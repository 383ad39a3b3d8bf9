#pragma once
// What a PDF says about itself, read back with the qpdf command
// (`qpdf --json`, the streams decoded): its document information, the
// catalog's language and XMP packet, the trailer's ID, and the text maps
// (ToUnicode) of its fonts. The XMP packet is read as XML, by namespace.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace PdfMetadata {

struct Document {
    QMap<QString, QString> info; // document information by key ("/Title")
    QString language;            // the catalog's /Lang
    QStringList id;              // the trailer's /ID, in hexadecimal
    QByteArray xmp;              // the catalog's /Metadata stream
    QList<QByteArray> textMaps;  // every font's ToUnicode CMap
};

namespace detail {
// qpdf writes a text string as "u:text", a binary one as "b:hex".
inline QString text(const QJsonValue &value)
{
    const QString s = value.toString();
    return s.size() >= 2 && s[1] == QLatin1Char(':') ? s.mid(2) : s;
}
} // namespace detail

// The document at pdf; error says what went wrong (qpdf missing, a broken file).
inline Document read(const QString &pdf, QString *error)
{
    Document doc;
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"),
               {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"),
                QStringLiteral("--json-stream-data=inline"), QStringLiteral("--decode-level=generalized"), pdf});
    if (!qpdf.waitForFinished(60000) || qpdf.exitStatus() != QProcess::NormalExit || qpdf.exitCode() != 0) {
        *error = QStringLiteral("qpdf --json: ") + QString::fromUtf8(qpdf.readAllStandardError()) + qpdf.errorString();
        return doc;
    }
    const QJsonArray parts =
        QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object().value(QStringLiteral("qpdf")).toArray();
    const QJsonObject objects = parts.at(1).toObject();
    const auto object = [&](const QJsonValue &ref) {
        return objects.value(QStringLiteral("obj:") + ref.toString()).toObject();
    };
    const auto streamData = [&](const QJsonValue &ref) {
        return QByteArray::fromBase64(
            object(ref).value(QStringLiteral("stream")).toObject().value(QStringLiteral("data")).toString().toLatin1());
    };
    const QJsonObject trailer =
        objects.value(QStringLiteral("trailer")).toObject().value(QStringLiteral("value")).toObject();
    const QJsonObject info = object(trailer.value(QStringLiteral("/Info"))).value(QStringLiteral("value")).toObject();
    for (auto it = info.begin(); it != info.end(); ++it)
        doc.info.insert(it.key(), detail::text(it.value()));
    for (const QJsonValue &part : trailer.value(QStringLiteral("/ID")).toArray())
        doc.id << detail::text(part);
    const QJsonObject catalog =
        object(trailer.value(QStringLiteral("/Root"))).value(QStringLiteral("value")).toObject();
    doc.language = detail::text(catalog.value(QStringLiteral("/Lang")));
    if (catalog.contains(QStringLiteral("/Metadata")))
        doc.xmp = streamData(catalog.value(QStringLiteral("/Metadata")));
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const QJsonObject font = it.value().toObject().value(QStringLiteral("value")).toObject();
        if (font.value(QStringLiteral("/Type")).toString() == QLatin1String("/Font")
            && font.contains(QStringLiteral("/ToUnicode")))
            doc.textMaps << streamData(font.value(QStringLiteral("/ToUnicode")));
    }
    if (doc.info.isEmpty())
        *error = QStringLiteral("no document information in ") + pdf;
    return doc;
}

// The values of an XMP property: one for a simple property, the items of an
// ordered, unordered or alternative list.
inline QStringList xmpValues(const QByteArray &xmp, const QString &namespaceUri, const QString &name)
{
    QStringList values;
    QXmlStreamReader xml(xmp);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.namespaceUri() == namespaceUri && xml.name() == name) {
            QStringList items;
            QString text;
            int depth = 1;
            while (depth > 0 && !xml.atEnd()) {
                switch (xml.readNext()) {
                case QXmlStreamReader::StartElement:
                    if (xml.name() == QLatin1String("li"))
                        items << xml.readElementText();
                    else
                        ++depth;
                    break;
                case QXmlStreamReader::EndElement:
                    --depth;
                    break;
                case QXmlStreamReader::Characters:
                    text += xml.text();
                    break;
                default:
                    break;
                }
            }
            values << (items.isEmpty() ? QStringList{text} : items);
        } else {
            // A simple property may stand as an attribute of its description.
            for (const QXmlStreamAttribute &attribute : xml.attributes())
                if (attribute.namespaceUri() == namespaceUri && attribute.name() == name)
                    values << attribute.value().toString();
        }
    }
    if (xml.hasError())
        values << QStringLiteral("(XML error: %1)").arg(xml.errorString());
    return values;
}

// The Unicode values a text map gives its glyphs that are the tab (U+0009),
// as Qt's writer alone maps the space glyph: in a bfchar line, a bfrange
// line or a bfrange's list.
inline int tabsIn(const QByteArray &cmap)
{
    static const QRegularExpression tab(
        QStringLiteral("(^\\s*<[0-9A-Fa-f]+>\\s+(<[0-9A-Fa-f]+>\\s+)?<0009>\\s*$)|(\\[[^\\]]*<0009>[^\\]]*\\])"),
        QRegularExpression::MultilineOption);
    int count = 0;
    for (auto it = tab.globalMatch(QString::fromLatin1(cmap)); it.hasNext(); it.next())
        ++count;
    return count;
}

} // namespace PdfMetadata
