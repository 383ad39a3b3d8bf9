// Every PDF the engine writes is a document to keep: PDF/A-1b that PDFBox's
// Preflight accepts, whichever way it is written (saved pages, pages written
// as they are laid out, printed to a file, a printed range), with the
// report's document information and the same in its XMP packet, and text
// maps that read a space as a space. The text maps' mending is checked on
// maps written by hand, the files are read back with qpdf.
#include "PdfBookmarks.h"
#include "PdfBox.h"
#include "PdfMetadata.h"
#include "PdfToUnicode_p.h"
#include "SampleReport.h"

#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

using namespace reportengine;

namespace {
const QByteArray MapHead = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                           "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                           "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                           "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
const QByteArray MapTail = "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

// "<code> <value>" of every single-code line of a map's mappings.
QStringList singleCodeLines(const QByteArray &cmap)
{
    const QByteArray mappings = cmap.mid(cmap.indexOf("endcodespacerange"));
    static const QRegularExpression line(QStringLiteral("^<([0-9A-F]+)> <([0-9A-F]+)>$"),
                                         QRegularExpression::MultilineOption);
    QStringList lines;
    for (auto it = line.globalMatch(QString::fromLatin1(mappings)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        lines << m.captured(1) + QLatin1Char(' ') + m.captured(2);
    }
    return lines;
}

// A report with a logo whose background is transparent, red cells and a
// bookmark per room.
SampleData sampleData()
{
    SampleData data;
    data.lotsPerRoom = {{12, 30}, {5}};
    data.flagged = {2, 7, 40};
    data.longStatus = {{3, QStringLiteral("HIL, UE, CHN, CHL, EUA, RUS, LST, MI")}};
    return data;
}

QImage transparentLogo()
{
    QImage logo(80, 30, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    for (int y = 5; y < 25; ++y)
        for (int x = 10; x < 70; ++x)
            logo.setPixelColor(x, y, QColor(200, 20, 20, 40 + x * 3));
    return logo;
}

void prepare(SampleReport &sample)
{
    sample.report.groups().front()->header()->setOutlineTitle(QStringLiteral("Sala"));
    auto *logo = sample.report.get<Image>(QStringLiteral("imgLogo"));
    logo->setTag(1);
    logo->setPicture(transparentLogo());
    // Half a second past, three hours behind UTC: the document keeps whole
    // seconds and the offset.
    sample.report.setPrintDateTime(QDateTime(QDate(2026, 11, 10), QTime(23, 59, 7, 500), QTimeZone(-3 * 3600)));
}

// Writes the sample's pages to pdf as writer says.
void write(SampleReport &sample, const QString &writer, const QString &pdf)
{
    if (writer == QLatin1String("saved")) {
        sample.report.writePdf(sample.report.generate(), pdf);
    } else if (writer == QLatin1String("streamed")) {
        sample.report.writePdf(pdf);
    } else {
        const PageModel model = sample.report.generate();
        QPrinter printer(QPrinter::HighResolution);
        sample.report.setPrinterOutputFile(pdf);
        sample.report.setUpPrinter(printer, &model);
        if (writer == QLatin1String("printed range"))
            sample.report.printTo(printer, 2, model.pageCount() - 1);
        else
            sample.report.printTo(model, printer);
    }
}

const QStringList Writers{QStringLiteral("saved"), QStringLiteral("streamed"), QStringLiteral("printed"),
                          QStringLiteral("printed range")};

// Delimiters of XML and of PDF strings, letters outside Latin-1, control
// characters; what the document says: each text on one line.
DocumentInfo awkwardInfo(bool asWritten = false)
{
    DocumentInfo info;
    info.title = asWritten ? QStringLiteral("Mapa <Câmaras> & \"Salas\" (frias) \\ fim")
                           : QStringLiteral("Mapa <Câmaras> &\n\"Salas\" (frias) \\ fim");
    info.subject = QStringLiteral("Linha Produção: 1 - ABATE; Data do Abate: 10/11/2026");
    info.author = asWritten ? QStringLiteral("usuário _ç") : QStringLiteral("usuário\x01_ç\t");
    info.keywords = QStringList{QStringLiteral("Linha Produção: 1 - ABATE"), QStringLiteral("Ωmega ☃"),
                                QStringLiteral("emoji 😀")};
    if (!asWritten)
        info.keywords << QStringLiteral(" \n");
    info.creator = QStringLiteral("Programa de teste");
    info.language = QStringLiteral("pt-BR");
    return info;
}

QString text(const QStringList &values)
{
    return values.join(QLatin1Char('|'));
}

const QString Dc = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString Xmp = QStringLiteral("http://ns.adobe.com/xap/1.0/");
const QString Pdf = QStringLiteral("http://ns.adobe.com/pdf/1.3/");
const QString PdfAid = QStringLiteral("http://www.aiim.org/pdfa/ns/id/");
} // namespace

class TestEnginePdfArchive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mendsTheTextMap_data();
    void mendsTheTextMap();
    void describesEveryPdf_data();
    void describesEveryPdf();
    void preflightAcceptsEveryPdf();
};

void TestEnginePdfArchive::mendsTheTextMap_data()
{
    QTest::addColumn<QByteArray>("sections");
    QTest::addColumn<QStringList>("mended"); // every mapping afterwards; empty: the map is left as it is
    QTest::newRow("Qt's map: the space read as a tab")
        << QByteArray("2 beginbfrange\n<0000> <0000> <0000>\n<0001> <0004> [<004D> <0061> <0009> <0064>]\nendbfrange\n")
        << QStringList{QStringLiteral("0000 0000"), QStringLiteral("0001 004D"), QStringLiteral("0002 0061"),
                       QStringLiteral("0003 0020"), QStringLiteral("0004 0064")};
    QTest::newRow("a tab in a bfchar section") << QByteArray("2 beginbfchar\n<0003> <0009>\n<0004> <00E2>\nendbfchar\n")
                                               << QStringList{QStringLiteral("0003 0020"), QStringLiteral("0004 00E2")};
    QTest::newRow("consecutive values across the tab")
        << QByteArray("1 beginbfrange\n<0010> <0012> <0008>\nendbfrange\n")
        << QStringList{QStringLiteral("0010 0008"), QStringLiteral("0011 0020"), QStringLiteral("0012 000A")};
    QTest::newRow("sections of both kinds, a value of two code units")
        << QByteArray("1 beginbfchar\n<0001> <0041>\nendbfchar\n"
                      "1 beginbfrange\n<0002> <0003> [<0009> <D83DDE00>]\nendbfrange\n")
        << QStringList{QStringLiteral("0001 0041"), QStringLiteral("0002 0020"), QStringLiteral("0003 D83DDE00")};
    QTest::newRow("glyph 9 is no tab") << QByteArray("1 beginbfchar\n<0009> <0041>\nendbfchar\n") << QStringList{};
    QTest::newRow("no tab") << QByteArray("1 beginbfrange\n<0001> <0002> [<0041> <0020>]\nendbfrange\n")
                            << QStringList{};
    QTest::newRow("a glyph name") << QByteArray("2 beginbfchar\n<0001> /space\n<0002> <0009>\nendbfchar\n")
                                  << QStringList{};
    QTest::newRow("a range counting past its last byte")
        << QByteArray("1 beginbfrange\n<0001> <0003> <00FE>\nendbfrange\n1 beginbfchar\n<0004> <0009>\nendbfchar\n")
        << QStringList{};
    QTest::newRow("something between the sections") << QByteArray(
        "1 beginbfchar\n<0001> <0009>\nendbfchar\n/Extra 1 def\n1 beginbfchar\n<0002> <0041>\nendbfchar\n")
                                                    << QStringList{};
    QTest::newRow("a section without its end") << QByteArray("1 beginbfchar\n<0001> <0009>\n") << QStringList{};
    QTest::newRow("codes of two sizes") << QByteArray("2 beginbfchar\n<01> <0041>\n<0002> <0009>\nendbfchar\n")
                                        << QStringList{};
}

// Every glyph read as a tab reads as a space; the other mappings and the
// rest of the map stay. A map this cannot read is left whole.
void TestEnginePdfArchive::mendsTheTextMap()
{
    QFETCH(QByteArray, sections);
    QFETCH(QStringList, mended);
    const QByteArray result = PdfToUnicode::mended(MapHead + sections + MapTail);
    if (mended.isEmpty()) {
        QCOMPARE(result, QByteArray());
        return;
    }
    QVERIFY2(result.startsWith(MapHead), result.constData());
    QVERIFY2(result.endsWith(MapTail), result.constData());
    QCOMPARE(singleCodeLines(result), mended);
    QCOMPARE(result.count("beginbfchar"), result.count("endbfchar"));
    QVERIFY(!result.contains("bfrange"));
}

void TestEnginePdfArchive::describesEveryPdf_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<bool>("given"); // the report's document information filled in
    for (const QString &writer : Writers) {
        QTest::addRow("%s, information given", qPrintable(writer)) << writer << true;
        QTest::addRow("%s, nothing given", qPrintable(writer)) << writer << false;
    }
}

// The document information says what the report gave (or the report's name,
// no creator and the locale's language when it gave nothing),
// the XMP packet says the same, the creation date is the print date-time,
// and the fonts read spaces as spaces; the bookmarks are still there.
void TestEnginePdfArchive::describesEveryPdf()
{
    QFETCH(QString, writer);
    QFETCH(bool, given);
    SampleReport sample(sampleData());
    prepare(sample);
    if (given)
        sample.report.setDocumentInfo(awkwardInfo());
    else
        sample.report.setLocale(QLocale(QLocale::Spanish, QLocale::Argentina));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("doc.pdf"));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    write(sample, writer, pdf);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    QString error;
    const PdfMetadata::Document doc = PdfMetadata::read(pdf, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const DocumentInfo expected = given ? awkwardInfo(true) : DocumentInfo{};
    const QString title = given ? expected.title : QStringLiteral("sampleReport");
    const QString creator = given ? expected.creator : QString(); // the engine names no product
    const QString language = given ? expected.language : QStringLiteral("es-AR");
    const QString keywords = expected.keywords.join(QStringLiteral("; "));
    QCOMPARE(doc.info.value(QStringLiteral("/Title")), title);
    QCOMPARE(doc.info.value(QStringLiteral("/Subject")), expected.subject);
    QCOMPARE(doc.info.value(QStringLiteral("/Author")), expected.author);
    QCOMPARE(doc.info.value(QStringLiteral("/Keywords")), keywords);
    QCOMPARE(doc.info.contains(QStringLiteral("/Subject")), given);
    QCOMPARE(doc.info.value(QStringLiteral("/Creator")), creator);
    QCOMPARE(doc.info.contains(QStringLiteral("/Creator")), given);
    const QString producer = doc.info.value(QStringLiteral("/Producer"));
    QVERIFY2(producer.contains(QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion())))
                 && producer.contains(QStringLiteral("qpdf ")),
             qPrintable(producer));
    QCOMPARE(doc.info.value(QStringLiteral("/CreationDate")), QStringLiteral("D:20261110235907-03'00'"));
    const QString modDate = doc.info.value(QStringLiteral("/ModDate"));
    const QDateTime modified = QDateTime::fromString(modDate.mid(2, 14), QStringLiteral("yyyyMMddHHmmss"));
    QVERIFY2(modified >= before && modified <= after, qPrintable(modDate));
    QCOMPARE(doc.language, language);
    QCOMPARE(doc.id.size(), 2);
    QVERIFY(!doc.id.front().isEmpty());

    QVERIFY2(doc.xmp.startsWith("<?xpacket begin=\"\xef\xbb\xbf\""), doc.xmp.left(60).constData());
    QVERIFY(doc.xmp.endsWith("<?xpacket end=\"w\"?>"));
    const auto xmp = [&](const QString &ns, const QString &name) {
        return text(PdfMetadata::xmpValues(doc.xmp, ns, name));
    };
    QCOMPARE(xmp(Dc, QStringLiteral("title")), title);
    QCOMPARE(xmp(Dc, QStringLiteral("description")), expected.subject);
    QCOMPARE(xmp(Dc, QStringLiteral("creator")), expected.author);
    QCOMPARE(xmp(Dc, QStringLiteral("subject")), text(expected.keywords));
    QCOMPARE(xmp(Dc, QStringLiteral("language")), language);
    QCOMPARE(xmp(Dc, QStringLiteral("format")), QStringLiteral("application/pdf"));
    QCOMPARE(xmp(Pdf, QStringLiteral("Keywords")), keywords);
    QCOMPARE(xmp(Pdf, QStringLiteral("Producer")), producer);
    QCOMPARE(xmp(Xmp, QStringLiteral("CreatorTool")), creator);
    QCOMPARE(xmp(Xmp, QStringLiteral("CreateDate")), QStringLiteral("2026-11-10T23:59:07-03:00"));
    QCOMPARE(QDateTime::fromString(xmp(Xmp, QStringLiteral("ModifyDate")), Qt::ISODate), modified);
    QCOMPARE(xmp(PdfAid, QStringLiteral("part")), QStringLiteral("1"));
    QCOMPARE(xmp(PdfAid, QStringLiteral("conformance")), QStringLiteral("B"));

    QVERIFY(!doc.textMaps.isEmpty());
    for (const QByteArray &map : doc.textMaps) {
        QCOMPARE(PdfMetadata::tabsIn(map), 0);
        QVERIFY2(map.contains("<0020>"), map.constData());
    }
    const QVector<PdfBookmarks::Bookmark> bookmarks = PdfBookmarks::read(pdf, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    if (writer != QLatin1String("printed range"))
        QCOMPARE(bookmarks.size(), qsizetype(2));
}

// Preflight finds nothing in any of them: one run of the validator for all.
void TestEnginePdfArchive::preflightAcceptsEveryPdf()
{
    QTemporaryDir dir;
    QStringList files;
    for (const QString &writer : Writers)
        for (const bool given : {true, false}) {
            SampleReport sample(sampleData());
            prepare(sample);
            if (given)
                sample.report.setDocumentInfo(awkwardInfo());
            files << dir.filePath(QStringLiteral("%1%2.pdf")
                                      .arg(writer, given ? QStringLiteral("-given") : QString())
                                      .replace(QLatin1Char(' '), QLatin1Char('-')));
            write(sample, writer, files.back());
        }
    const QString rejected = PdfBox::rejected(files);
    QVERIFY2(rejected.isEmpty(), qPrintable(rejected));
}

QTEST_MAIN(TestEnginePdfArchive)
#include "tst_engine_pdf_archive.moc"
