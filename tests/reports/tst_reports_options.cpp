// The report's options and band events seen on the pages: the header's
// filter texts and the filtered lines, the footer with and without the
// emission date, the two check boxes, red rendering cells, the logo loaded
// once, the data each generation reads, and the run that finds nothing.
#include "ContentFixture.h"
#include "PageTexts.h"

#include "U_Global_Library.h"

#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace content;
using namespace reportengine;

namespace {
int countMatches(const QString &text, const QString &pattern)
{
    // The pattern is built again on each call, so callers may pass whatever expression suits them,
    // such as loose() output wrapped in captions.
    QRegularExpression re(pattern);
    int n = 0;
    // The loop counts the matches that globalMatch finds one after another without overlap. The
    // tests compare this count with 1 so that a header line printed twice fails.
    for (auto it = re.globalMatch(text); it.hasNext(); it.next())
        ++n;
    return n;
}

QString joined(const QStringList &pages)
{
    // The newline keeps the pages apart, so a pattern ending in \n also stops at a page's end.
    return pages.join(QLatin1Char('\n'));
}

// A printed text as a pattern: blanks may come out as any run of blanks.
QString loose(const QString &text)
{
    QStringList parts;
    // Splitting with SkipEmptyParts drops runs of blanks. For example, "3,  10" gives "3," and
    // "10", which become the pattern 3,\s+10, so one blank or several in the PDF text both match.
    for (const QString &p : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        parts << QRegularExpression::escape(p);
    // An empty or all-blank text gives an empty pattern, which then matches anywhere between the
    // surrounding captions.
    return parts.join(QStringLiteral("\\s+"));
}
} // namespace

// Each slot runs against the one Fixture, which is opened in initTestCase and closed in
// cleanupTestCase. Every slot with a _data twin runs once per row of that twin, and each run
// produces its own report through fx.
class ContentOptions : public QObject {
    Q_OBJECT
    Fixture fx;

private Q_SLOTS:
    void initTestCase() { QVERIFY(fx.init()); }
    void cleanupTestCase() { fx.cleanup(); }

    // Each row gives the destinations and lots passed to the run, then the header values expected
    // for Habilitação and Lote. "<Todas>" is expected when nothing is chosen.
    void filters_data()
    {
        QTest::addColumn<QStringList>("destinos");
        QTest::addColumn<QStringList>("lotes");
        QTest::addColumn<QString>("habilitacao");
        QTest::addColumn<QString>("lote");
        QTest::newRow("nothing chosen") << QStringList() << QStringList() << "<Todas>"
                                        << "<Todas>";
        QTest::newRow("two destinations")
            << QStringList{QStringLiteral("UE"), QStringLiteral("CHN")} << QStringList() << "UE, CHN"
            << "<Todas>";
        // The empty lot is dropped from the header, but " 10" keeps its blank. The expected "3,
        // 10" therefore has two blanks, and loose() accepts them as a single run.
        QTest::newRow("two lots, blank lines skipped")
            << QStringList() << QStringList{QStringLiteral("3"), QStringLiteral(""), QStringLiteral(" 10")} << "<Todas>"
            << "3,  10";
        QTest::newRow("destination and lot")
            << QStringList{QStringLiteral("UE")} << QStringList{QStringLiteral("10")} << "UE"
            << "10";
    }

    // Header texts and the lines the filters leave.
    void filters()
    {
        QFETCH(QStringList, destinos);
        QFETCH(QStringList, lotes);
        QFETCH(QString, habilitacao);
        QFETCH(QString, lote);
        const Produced out = fx.produce(Fixture::input(kLineBand, destinos, lotes));
        const QString first = out.pages.value(0);
        // The caption, its value and the end of the line must appear exactly once on the first
        // page. Extra text after the value on the same line breaks the match.
        QVERIFY2(
            countMatches(first, QStringLiteral("Habilitação:\\s+") + loose(habilitacao) + QStringLiteral("\\s*\\n"))
                == 1,
            qPrintable(first));
        QVERIFY2(countMatches(first, QStringLiteral("Lote:\\s+") + loose(lote) + QStringLiteral("\\s*\\n")) == 1,
                 qPrintable(first));

        // An empty set means no filter. Lots are trimmed and turned into numbers, so " 10" counts
        // as 10 and "" is skipped, just as in the header.
        QSet<QString> siglas(destinos.cbegin(), destinos.cend());
        QSet<int> lots;
        for (const QString &l : lotes)
            if (!l.trimmed().isEmpty())
                lots.insert(l.trimmed().toInt());
        const QVector<Half> all = fx.halves(kLineBand, demoDate());
        const QVector<RoomHead> rooms = fx.rooms(kLineBand, demoDate(), all);
        int expectedLines = 0;
        QSet<int> roomsLeft;
        // Every half-carcass the filters keep adds the reportRows of each room with its idCamara,
        // and its room is marked as left.
        for (const Half &h : all) {
            if ((!siglas.isEmpty() && !siglas.contains(h.sigla)) || (!lots.isEmpty() && !lots.contains(h.lote)))
                continue;
            roomsLeft.insert(h.idCamara);
            for (const RoomHead &r : rooms)
                if (r.idCamara == h.idCamara)
                    expectedLines += r.reportRows;
        }
        // This check makes the test fail if the filters leave nothing, since equal counts of zero
        // would prove nothing.
        QVERIFY(expectedLines > 0);
        const QStringList printedSiglas = Fixture::itemTexts(out.model, QStringLiteral("ppDBText11"));
        const QStringList printedLots = Fixture::itemTexts(out.model, QStringLiteral("ppDBText8"));
        // One sigla cell is printed per report line, so the count of ppDBText11 texts must equal
        // the expected lines.
        QCOMPARE(printedSiglas.size(), expectedLines);
        for (const QString &s : printedSiglas)
            QVERIFY2(siglas.isEmpty() || siglas.contains(s), qPrintable(s));
        for (const QString &l : printedLots)
            QVERIFY2(lots.isEmpty() || lots.contains(l.toInt()), qPrintable(l));
        // One room start is expected for each distinct room that still has a line after filtering.
        QCOMPARE(int(Fixture::roomStarts(out.model).size()), int(roomsLeft.size()));
    }

    void footer_data()
    {
        QTest::addColumn<bool>("emissao");
        QTest::newRow("emission date printed") << true;
        QTest::newRow("emission date hidden") << false;
    }

    void footer()
    {
        QFETCH(bool, emissao);
        // The callback switches ImprimiDataEmissao on the filters before the report is produced.
        const Produced out = fx.produce(Fixture::input(kLineBand),
                                        [&](R08Filters &f) { f.ImprimiDataEmissao = emissao; });
        const QRegularExpression when(QStringLiteral("Emissão:\\s+\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d"));
        for (int p = 0; p < out.pages.size(); ++p) {
            const QString &t = out.pages[p];
            QCOMPARE(t.contains(when), emissao);
            // When the date is hidden, the caption "Emissão:" goes away too, not only the date.
            QCOMPARE(t.contains(QStringLiteral("Emissão:")), emissao);
            QVERIFY(t.contains(QStringLiteral("KORLEVAN Software")));
            QVERIFY(t.contains(QStringLiteral("Usuário:")));
            // Page numbers count from 1 and the total is the number of pages produced. For
            // example, the second of three pages must read "Página 2 de 3".
            QVERIFY(t.contains(QStringLiteral("Página %1 de %2").arg(p + 1).arg(out.pages.size())));
        }
        // The variable's text is read from page 0. It is empty when that item is absent, and it is
        // only compared when the date is printed.
        const QString printed = out.model.itemsNamed(0, QStringLiteral("ppSystemVariable2")).empty()
                                    ? QString()
                                    : out.model.itemsNamed(0, QStringLiteral("ppSystemVariable2")).front()->text;
        if (emissao)
            QCOMPARE(printed, fx.report().ppRel().printDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    }

    void checkBoxes_data()
    {
        QTest::addColumn<bool>("conformePara");
        QTest::addColumn<bool>("assinatura");
        QTest::newRow("defaults") << true << false;
        QTest::newRow("no Conforme Para") << false << false;
        QTest::newRow("signatures") << true << true;
        QTest::newRow("no Conforme Para, signatures") << false << true;
    }

    void checkBoxes()
    {
        QFETCH(bool, conformePara);
        QFETCH(bool, assinatura);
        R08RunInput in = Fixture::input(kLineBand);
        in.exibirConformePara = conformePara;
        in.exibirAssinatura = assinatura;
        const Produced out = fx.produce(in);
        // Pages before the summary page are the room pages and the rest are summary pages.
        // Requiring summary > 0 ensures at least one room page.
        const int summary = Fixture::summaryPage(out.model);
        QVERIFY(summary > 0);
        QStringList roomPages = out.pages.mid(0, summary);
        QStringList summaryPages = out.pages.mid(summary);
        const QString rooms = joined(roomPages), sum = joined(summaryPages);

        const int lines = Fixture::itemTexts(out.model, QStringLiteral("ppDBText9")).size();
        QVERIFY(lines > 0);
        // STATUS cells and the lot totals come and go with the check box ...
        QCOMPARE(Fixture::itemTexts(out.model, QStringLiteral("ppDBText4")).isEmpty(), !conformePara);
        QCOMPARE(countText(out.model, QStringLiteral("TOTAL:")) > 0, conformePara);
        QCOMPARE(rooms.contains(QStringLiteral("TOTAL:")), conformePara);
        // ... while the list's own heading stays.
        QVERIFY(countMatches(roomPages.first(), QStringLiteral("Conforme Para")) >= 1);
        // Summary: column, its totals box and the legend.
        QCOMPARE(sum.contains(QStringLiteral("Conforme Para")), conformePara);
        QCOMPARE(Fixture::itemTexts(out.model, QStringLiteral("ppDBMemo1"), summary).isEmpty(), !conformePara);
        QCOMPARE(sum.contains(QStringLiteral("Legenda Conforme Para")), conformePara);
        QVERIFY(sum.contains(QStringLiteral("Legenda Habilitações")));
        QVERIFY(sum.contains(QStringLiteral("Legenda Anomalias")));
        // Signatures.
        QCOMPARE(sum.contains(QStringLiteral("Inspetor da Rastreabilidade")), assinatura);
        QCOMPARE(sum.contains(QStringLiteral("Supervisor da Rastreabilidade")), assinatura);
        if (assinatura) {
            // Below the legends (on the same page or a later one).
            QPair<int, double> legendEnd(-1, 0), signStart(1 << 20, 0);
            for (int p = summary; p < out.model.pageCount(); ++p) {
                for (const PageItem *i : out.model.itemsNamed(p, QStringLiteral("ppDBText24")))
                    legendEnd = qMax(legendEnd, qMakePair(p, i->rect.bottom()));
                for (const PageItem *i : out.model.itemsNamed(p, QStringLiteral("ppLabel35")))
                    signStart = qMin(signStart, qMakePair(p, i->rect.top()));
            }
            QVERIFY(legendEnd.first >= 0);
            // The signatures must start after the last legend text ends.
            QVERIFY(signStart > legendEnd);
        }
    }

    // Pieces sent to rendering: red box, white text; others white and black.
    void graxariaCells()
    {
        const Produced out = fx.produce(Fixture::input(kLineBand));
        const QVector<Half> all = fx.halves(kLineBand, demoDate());
        const QVector<RoomHead> rooms = fx.rooms(kLineBand, demoDate(), all);
        int expectedRed = 0, expectedWhite = 0;
        for (const Half &h : all)
            for (const RoomHead &r : rooms)
                if (r.idCamara == h.idCamara)
                    (h.graxaria == 1 ? expectedRed : expectedWhite) += r.reportRows;
        QVERIFY2(expectedRed > 0, "the demo day has pieces sent to rendering");

        int red = 0, white = 0, whiteText = 0, blackText = 0;
        int redPage = -1;
        QRectF redRect;
        for (int p = 0; p < out.model.pageCount(); ++p) {
            for (const PageItem *box : out.model.itemsNamed(p, QStringLiteral("ppShape45"))) {
                // Fills are compared exactly with pure red and white, so a cell of any other
                // colour is counted in neither group.
                if (box->fill == QColor(Qt::red)) {
                    ++red;
                    // Only the first red cell is kept, and its page and rectangle (in millimetres)
                    // are used for the pixel check.
                    if (redPage < 0) {
                        redPage = p;
                        redRect = box->rect;
                    }
                } else if (box->fill == QColor(Qt::white)) {
                    ++white;
                }
            }
            for (const PageItem *text : out.model.itemsNamed(p, QStringLiteral("ppDBText4"))) {
                if (text->color == QColor(Qt::white))
                    ++whiteText;
                else if (text->color == QColor(Qt::black))
                    ++blackText;
            }
        }
        QCOMPARE(red, expectedRed);
        QCOMPARE(white, expectedWhite);
        QCOMPARE(whiteText, expectedRed);
        // Every black STATUS text belongs to a white cell (empty STATUS prints no text).
        QVERIFY(blackText <= expectedWhite);

        // And on the rendered page: a red pixel inside the cell, near its corner.
        const double dpi = 150;
        // The page is rendered at 150 dpi, or about 5.9 pixels per millimetre.
        const QImage image = Report::pageImage(out.model, redPage, dpi);
        const double pxPerMm = dpi / 25.4;
        // The probe sits 0.6 mm, about 3.5 px, inside the cell's top-left corner, clear of the
        // border line. For example, a left edge at 10 mm gives x = round(10.6 × 5.906) = 63.
        const QPoint probe(qRound((redRect.left() + 0.6) * pxPerMm), qRound((redRect.top() + 0.6) * pxPerMm));
        const QColor pixel = image.pixelColor(probe);
        QVERIFY2(pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60, qPrintable(pixel.name()));
    }

    // The logo is read once per report instance, even when it failed.
    void logoOncePerInstance()
    {
        // The company is set before a new report is built on the fixture's data, so this instance
        // starts without a loaded logo.
        Global_Library->SetEmpresa(1);
        R08Report fresh(fx.data());
        QVERIFY(fx.prepare(Fixture::input(kLineBand)));
        PageModel first = fresh.ppRel().generate();
        auto *image = fresh.ppRel().get<Image>(QStringLiteral("ppImage2"));
        // After the first generation, tag 1 and a non-null picture show the logo was fetched.
        QCOMPARE(image->tag(), 1);
        QVERIFY(!image->picture().isNull());
        QVERIFY(!first.itemsNamed(0, QStringLiteral("ppImage2")).empty());
        // A second print job does not fetch it again.
        image->setPicture(QImage());
        PageModel second = fresh.ppRel().generate();
        QVERIFY(image->picture().isNull());
        // With the picture still empty, no ppImage2 item is printed on page 0.
        QVERIFY(second.itemsNamed(0, QStringLiteral("ppImage2")).empty());
    }

    // One generation: the half-carcasses are not fetched again, the lots at
    // most once per room header, the legends once.
    void readsPerGeneration()
    {
        QVERIFY(fx.prepare(Fixture::input(kLineBand)));
        // The spies are attached after prepare, so they count only the data-set opens made during
        // generate.
        QSignalSpy classified(fx.data().cds_classificado, &DataSet::afterOpen);
        QSignalSpy lotes(fx.data().cds_lotes, &DataSet::afterOpen);
        QSignalSpy legenda(fx.data().cds_Legenda, &DataSet::afterOpen);
        QSignalSpy anomalias(fx.data().cds_LegendaAnomalias, &DataSet::afterOpen);
        QSignalSpy conforme(fx.data().cds_ConformePara, &DataSet::afterOpen);
        const PageModel model = fx.report().ppRel().generate();
        // The half-carcasses were already read by prepare, so generate must not open
        // cds_classificado at all.
        QCOMPARE(classified.count(), 0);
        // Lots: at most one query per room header (or one for all rooms).
        QVERIFY(lotes.count() >= 1);
        QVERIFY(lotes.count() <= int(Fixture::roomStarts(model).size()));
        QCOMPARE(legenda.count(), 1);
        QCOMPARE(anomalias.count(), 1);
        QCOMPARE(conforme.count(), 1);
        // The same data give the same pages a second time.
        const PageModel again = fx.report().ppRel().generate();
        QCOMPARE(again.pageCount(), model.pageCount());
        for (int p = 0; p < model.pageCount(); ++p) {
            // Texts holding a clock time are dropped from both runs because the print time differs
            // between the two generations.
            QStringList a = textsOf(model, p), b = textsOf(again, p);
            a.removeIf([](const QString &s) {
                return s.contains(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d:\\d\\d")));
            });
            b.removeIf([](const QString &s) {
                return s.contains(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d:\\d\\d")));
            });
            QCOMPARE(a, b);
        }
    }

    void noData_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QStringList>("camaras");
        // The rows cover a date with no slaughter, and the demo day with only room 150 chosen.
        // That room is named a freezing tunnel here.
        QTest::newRow("a day without slaughter") << QDate(2026, 11, 11) << QStringList();
        QTest::newRow("only a freezing tunnel chosen") << demoDate() << QStringList{QStringLiteral("150")};
    }

    void noData()
    {
        QFETCH(QDate, date);
        QFETCH(QStringList, camaras);
        R08RunInput in = Fixture::input(kLineBand, {}, {}, camaras);
        in.dataAbate = date;
        // prepare reports that nothing was found by returning false.
        QVERIFY(!fx.prepare(in));
        // The message is compared exactly, including its trailing blank.
        QCOMPARE(R08Run::noDataMessage(), QStringLiteral("Nenhum Mapeamento Encontrado Nesta Data! "));
        QVERIFY(fx.data().cds_Relatorio->isEmpty());
    }
};

QTEST_MAIN(ContentOptions)
#include "tst_reports_options.moc"
