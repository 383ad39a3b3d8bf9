// Long texts on the printed pages: a room description of 60 characters, a
// half-carcass with an anomaly list of 100 characters and an anomaly whose
// description is 100 characters long, 130 chosen lots and 50 chosen rooms.
// The PDF's words are read back with their boxes (pdftotext -bbox): no two
// of them overlap on any page, and every page header holds the whole filter
// lists. The list's caption "Conforme Para", drawn twice at one place by the
// template, reads once in the pages' texts, in find and in the PDF's text
// as it was written (pdftotext -raw; its other modes drop a text drawn
// twice). The day is a copy of the small one in a cluster of the test's
// own, changed by the test.
#include "ContentFixture.h"
#include "PageTexts.h"

#include "Errors.h"
#include "TextSearch.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QXmlStreamReader>
#include <algorithm>

using namespace content;

namespace {

constexpr double PointsPerMm = 72.0 / 25.4;

struct Word {
    int page = 0;
    QRectF box; // points, from the page's top-left corner
    QString text;
};

// Every word of the PDF with its box.
QString pdfRawText(const QString &pdf, int page)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-f"), QString::number(page),
                                                QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        throw R08Error(QStringLiteral("pdftotext -raw failed"));
    return QString::fromUtf8(process.readAllStandardOutput());
}

QVector<Word> pdfWords(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        throw R08Error(QStringLiteral("pdftotext -bbox failed"));
    QVector<Word> words;
    QXmlStreamReader xml(process.readAllStandardOutput());
    int page = -1;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            const auto at = [&](const char *name) { return xml.attributes().value(QLatin1String(name)).toDouble(); };
            Word word;
            word.page = page;
            word.box = QRectF(QPointF(at("xMin"), at("yMin")), QPointF(at("xMax"), at("yMax")));
            word.text = xml.readElementText();
            words << word;
        }
    }
    if (xml.hasError())
        throw R08Error(QStringLiteral("pdftotext -bbox: ") + xml.errorString());
    return words;
}

// Pairs of words of one page whose boxes overlap by more than a hair (the
// boxes of two lines of text may touch).
QStringList overlaps(const QVector<Word> &words)
{
    constexpr double hair = 0.3;
    QVector<Word> sorted = words;
    std::sort(sorted.begin(), sorted.end(), [](const Word &a, const Word &b) {
        return a.page != b.page ? a.page < b.page : a.box.left() < b.box.left();
    });
    QStringList found;
    for (qsizetype i = 0; i < sorted.size(); ++i)
        for (qsizetype j = i + 1; j < sorted.size() && sorted[j].page == sorted[i].page
                                  && sorted[j].box.left() < sorted[i].box.right() - hair;
             ++j) {
            const QRectF common = sorted[i].box.intersected(sorted[j].box);
            if (common.width() > hair && common.height() > hair)
                found << QStringLiteral("page %1: '%2' and '%3'")
                             .arg(sorted[i].page + 1)
                             .arg(sorted[i].text, sorted[j].text);
        }
    return found;
}

// The words of a page inside a rectangle (points), line by line, left to right.
QStringList wordsIn(const QVector<Word> &words, int page, const QRectF &area)
{
    QVector<Word> inside;
    for (const Word &w : words)
        if (w.page == page && area.contains(w.box.center()))
            inside << w;
    std::sort(inside.begin(), inside.end(), [](const Word &a, const Word &b) {
        return qAbs(a.box.top() - b.box.top()) > 1 ? a.box.top() < b.box.top() : a.box.left() < b.box.left();
    });
    QStringList out;
    for (const Word &w : inside)
        out << w.text;
    return out;
}

// The first word of a page with this text, top to bottom.
const Word *firstWord(const QVector<Word> &words, int page, const QString &text)
{
    const Word *first = nullptr;
    for (const Word &w : words)
        if (w.page == page && w.text == text && (!first || w.box.top() < first->box.top()))
            first = &w;
    return first;
}

void exec(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw R08Error(QStringLiteral("fixture: ") + q.lastError().text());
}

} // namespace

class ReportLongTexts : public QObject {
    Q_OBJECT
    Fixture fx;
    QString longRoom; // the room's text as its header prints it
    QStringList lots, rooms;
    Produced out;

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { fx.cleanup(); }
    void noWordOverAnotherAndWholeFilters();
    void captionDrawnTwiceReadsOnce();
};

void ReportLongTexts::initTestCase()
{
    QVERIFY(fx.init());
    const QSqlDatabase db = fx.db();
    // Room 1 of line 1 gets a description as long as its column holds.
    const QString description =
        QStringLiteral("CÂMARA DE RESFRIAMENTO E MATURAÇÃO DE MEIAS CARCAÇAS - ALA NORTE, TRILHOS 1 A 12").left(60);
    QCOMPARE(description.size(), 60);
    exec(db, QStringLiteral("UPDATE zovek_mat.camara SET descricao = '%1' WHERE codigo_camara = 101").arg(description));
    longRoom = QStringLiteral("1 - ") + description;
    // Twenty anomalies more: their codes make a list of 100 characters, the
    // description of the first one is 100 characters long.
    QStringList codes;
    for (int code = 1001; code <= 1020; ++code) {
        const QString text = code == 1001 ? QStringLiteral("LESÃO EXTENSA ").repeated(8).left(100)
                                          : QStringLiteral("ANOMALIA %1").arg(code);
        exec(db, QStringLiteral("INSERT INTO zovek_pec.motivo_desclassificacao VALUES (%1, 'A%1', '%2')")
                     .arg(code)
                     .arg(text));
        codes << QString::number(code);
    }
    QVERIFY(codes.join(QLatin1Char(',')).size() >= 99);
    // Only these, on band A of the first half-carcass of room 1, at the chilling room.
    QSqlQuery first(db);
    QVERIFY(first.exec(QStringLiteral(
        "SELECT r.id_registro_abate FROM zovek_pec.registro_abate r "
        "  JOIN zovek_mat.endereco_almoxarifado e ON e.id_endereco_almoxarifado = r.id_endereco_almoxarifado "
        "  JOIN zovek_mat.camara c ON c.id_camara = e.id_camara AND c.codigo_camara = 101 "
        " WHERE r.data_abate = DATE '2026-11-10' ORDER BY r.sequencia_abate LIMIT 1")));
    QVERIFY(first.next());
    const qint64 piece = first.value(0).toLongLong();
    exec(db, QStringLiteral("DELETE FROM zovek_pec.historico_anomalia "
                            " WHERE id_registro_abate = %1 AND ponto_controle = 'CAM' AND banda IN ('A', 'AB')")
                 .arg(piece));
    exec(db, QStringLiteral("INSERT INTO zovek_pec.historico_anomalia "
                            "SELECT (SELECT max(id_historico_anomalia) FROM zovek_pec.historico_anomalia) + m.codigo, "
                            "       %1, 'CAM', 'A', m.codigo, 'NE', localtimestamp(0), 'teste' "
                            "  FROM zovek_pec.motivo_desclassificacao m WHERE m.codigo > 1000")
                 .arg(piece));

    for (int i = 1; i <= 130; ++i)
        lots << QString::number(i);
    for (int code = 101; code <= 150; ++code)
        rooms << QString::number(code);
    out = fx.produce(Fixture::input(kLineBand, {}, lots, rooms));
}

void ReportLongTexts::noWordOverAnotherAndWholeFilters()
{
    const QVector<Word> words = pdfWords(out.pdfPath);
    QVERIFY(!words.isEmpty());

    const QStringList overlapping = overlaps(words);
    QVERIFY2(overlapping.isEmpty(), qPrintable(overlapping.join(QLatin1Char('\n'))));

    // The room list as the rooms' query makes it (cut at 160 characters).
    DataSet *relatorio = fx.data().cds_Relatorio;
    const QString roomFilter =
        relatorio->value(0, relatorio->fieldByName(QStringLiteral("DESCRICAOFILTROCAMARA"))->index()).toString();
    QVERIFY(roomFilter.startsWith(QStringLiteral("101,102,103,")));
    // In the header's box the values start at 28.5 mm, the SIF's box at 120 mm.
    const double valueLeft = (6.35 + 28.0) * PointsPerMm, sifLeft = (6.35 + 120) * PointsPerMm;
    for (int page = 0; page < out.model.pageCount(); ++page) {
        const Word *lote = firstWord(words, page, QStringLiteral("Lote:"));
        const Word *camara = firstWord(words, page, QStringLiteral("Câmara:"));
        QVERIFY2(lote && camara, qPrintable(QStringLiteral("page %1: no filter captions").arg(page + 1)));
        // Between the captions "Lote:" and "Câmara:", right of them: the lots.
        const QStringList lotWords = wordsIn(
            words, page, QRectF(QPointF(valueLeft, lote->box.top() - 1), QPointF(1e4, camara->box.top() - 1)));
        QCOMPARE(lotWords.join(QLatin1Char(' ')), lots.join(QStringLiteral(", ")));
        // From "Câmara:" down to what follows the page header (a word left
        // of the values), and left of the SIF's box: the rooms.
        double bottom = out.model.pages[size_t(page)].sizeMm.height() * PointsPerMm;
        for (const Word &w : words)
            if (w.page == page && w.box.left() < valueLeft - 1 && w.box.top() > camara->box.bottom())
                bottom = std::min(bottom, w.box.top());
        const QStringList roomWords = wordsIn(
            words, page, QRectF(QPointF(valueLeft, camara->box.top() - 1), QPointF(sifLeft, bottom)));
        QCOMPARE(roomWords.join(QString()), roomFilter);
    }

    // The long room text prints whole in its header, and in the summary's
    // narrower cell up to the cell's edge, the cut marked.
    QVERIFY(Fixture::itemTexts(out.model, QStringLiteral("ppDBText5")).contains(longRoom));
    const QStringList summaryRooms = Fixture::itemTexts(out.model, QStringLiteral("ppDBText15"));
    const auto clipped = std::find_if(summaryRooms.begin(), summaryRooms.end(), [&](const QString &text) {
        return text.endsWith(QChar(0x2026)) && longRoom.startsWith(text.chopped(1));
    });
    QVERIFY2(clipped != summaryRooms.end(), qPrintable(summaryRooms.join(QLatin1Char('\n'))));
    // The anomaly list of the half-carcass (its first 40 characters) wraps in its cell.
    const QStringList anomalies = Fixture::itemTexts(out.model, QStringLiteral("ppDBText13"));
    QVERIFY(std::any_of(anomalies.begin(), anomalies.end(), [](const QString &text) {
        return text.contains(QLatin1Char('\n')) && text.contains(QStringLiteral("1001"));
    }));
}

void ReportLongTexts::captionDrawnTwiceReadsOnce()
{
    reportengine::TextSearch search;
    search.indexNewPages(out.model);
    const QString caption = QStringLiteral("Conforme Para");
    QVERIFY(!out.model.itemsNamed(0, QStringLiteral("ppLabel11")).empty());
    for (int page = 0; page < out.model.pageCount(); ++page) {
        // Once a list column (its heading "Lote"), in the summary's heading and the legend's title.
        qsizetype expected = 0;
        for (const QString &name :
             {QStringLiteral("ppLabel11"), QStringLiteral("ppLabel25"), QStringLiteral("ppLabel32")})
            expected += qsizetype(out.model.itemsNamed(page, name).size());
        qsizetype inTexts = 0;
        for (const QString &text : textsOf(out.model, page))
            inTexts += text.count(caption);
        const QString context = QStringLiteral("page %1").arg(page + 1);
        QVERIFY2(inTexts == expected, qPrintable(context));
        QVERIFY2(qsizetype(search.find(caption, page).size()) - qsizetype(search.find(caption, page + 1).size())
                     == expected,
                 qPrintable(context));
        QVERIFY2(pdfRawText(out.pdfPath, page + 1).count(caption) == expected, qPrintable(context));
    }
}

QTEST_MAIN(ReportLongTexts)
#include "tst_reports_long_texts.moc"
