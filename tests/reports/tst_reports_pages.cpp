// What the report pages show, checked against the database: rooms and their
// order, every half-carcass line, the lots of each room header, the lot
// totals, the room totals and their caption, the summary with its totals and
// the three legends, and the page frame. The report is produced by the run
// and the template the product uses, written to PDF and read back with
// pdftotext; the expectations come from queries of the test's own.
#include "ContentFixture.h"

#include "ConnectionText.h"
#include "TestSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace content;
using namespace reportengine;

// Checks the printed report against the test's own database queries: each test produces the report
// for one production line through the shared fixture, takes the page texts and the page model, and
// compares them with the rooms and half-carcasses the fixture fetches. roomRanges slices the pages
// into one range per room, and countMatches counts pattern hits in that text. linePattern turns
// one half-carcass into the pattern of its printed line. The fixture is initialised once for the
// whole class, so all tests share its session. pageFrame switches the session's company and sets
// it back to the band line's company at the end.
class ContentPages : public QObject {
    Q_OBJECT
    Fixture fx;

    // Page indexes of one room, as used both to index out.pages and to select items of the page
    // model.
    struct RoomRange {
        int first = 0, last = 0;
        QString text; // pdftotext of the room's pages
    };

    // Each room runs from its start page to the page before the next room starts, and the last
    // room ends before the summary; starts 0, 3 and 5 with the summary on 9 give 0–2, 3–4 and 5–8.
    // Text is only gathered for pages that exist in out.pages.
    QVector<RoomRange> roomRanges(const Produced &out)
    {
        const auto starts = Fixture::roomStarts(out.model);
        const int summary = Fixture::summaryPage(out.model);
        QVector<RoomRange> ranges;
        for (int i = 0; i < starts.size(); ++i) {
            RoomRange r;
            r.first = starts[i].first;
            r.last = (i + 1 < starts.size() ? starts[i + 1].first : summary) - 1;
            for (int p = r.first; p <= r.last && p < out.pages.size(); ++p)
                r.text += out.pages[p] + QLatin1Char('\n');
            ranges << r;
        }
        return ranges;
    }

    // Counts non-overlapping matches. The pattern is compiled on every call and has no options, so
    // ^ and $ would only match at the ends of the whole text.
    static int countMatches(const QString &text, const QString &pattern)
    {
        QRegularExpression re(pattern);
        int n = 0;
        for (auto it = re.globalMatch(text); it.hasNext(); it.next())
            ++n;
        return n;
    }

    // Builds the line of one half-carcass: lot, sequence, band and sigla, then the day number when
    // there is one, all separated by whitespace. The look-behind stops lot 1 from matching inside
    // 21 or after a comma, and the look-ahead stops a final 1 from matching 12; lot 3 with
    // sequence 12 starts the pattern with "(?<![\d,])3\s+12\s+".
    static QString linePattern(const Half &h)
    {
        QString p = QStringLiteral("(?<![\\d,])%1\\s+%2\\s+%3\\s+%4")
                        .arg(h.lote)
                        .arg(h.seq)
                        .arg(QRegularExpression::escape(h.banda), QRegularExpression::escape(h.sigla));
        if (!h.numeroDia.isEmpty())
            p += QStringLiteral("\\s+") + QRegularExpression::escape(h.numeroDia);
        return p + QStringLiteral("(?!\\d)");
    }

private Q_SLOTS:
    // Runs once for the class, not per test, so every test works on the same fixture state.
    void initTestCase() { QVERIFY(fx.init()); }
    void cleanupTestCase() { fx.cleanup(); }

    // The total caption depends on the line: the band line counts half-carcasses and the
    // whole-carcass line counts carcasses.
    void rooms_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("caption");
        QTest::newRow("company classifying by band")
            << kLineBand << QStringLiteral("Total de Meias Carcaças na Câmara:");
        QTest::newRow("company of whole carcasses") << kLineWhole << QStringLiteral("Total de Carcaças na Câmara:");
    }

    // Every room in order, its header, every line, its lots and lot totals.
    void rooms()
    {
        QFETCH(int, line);
        QFETCH(QString, caption);
        // The report comes from the product's run and template, while the halves and rooms below
        // come from the fixture's own queries.
        const Produced out = fx.produce(Fixture::input(line));
        const QVector<Half> halves = fx.halves(line, demoDate());
        const QVector<RoomHead> rooms = fx.rooms(line, demoDate(), halves);
        QVERIFY(!rooms.isEmpty());

        QStringList expectedRooms, printedRooms;
        for (const RoomHead &r : rooms)
            expectedRooms << r.camara;
        for (const auto &s : Fixture::roomStarts(out.model))
            printedRooms << s.second;
        // The rooms named at the room starts of the page model must equal the database rooms, in
        // the same order.
        QCOMPARE(printedRooms, expectedRooms);

        const QVector<RoomRange> ranges = roomRanges(out);
        QCOMPARE(ranges.size(), rooms.size());
        for (int i = 0; i < rooms.size(); ++i) {
            const RoomHead &room = rooms[i];
            const RoomRange &range = ranges[i];
            const QString head = out.pages.value(range.first);
            const QString ctx = room.camara;

            // The room's first page must name it exactly once after "Câmara:".
            QVERIFY2(countMatches(head, QStringLiteral("Câmara:\\s+") + QRegularExpression::escape(room.camara)) == 1,
                     qPrintable(ctx));
            QVERIFY2(head.contains(room.maturacao), qPrintable(ctx));
            // With no closing date the field prints blank, so the label is followed directly by
            // the room total caption on the same text line.
            if (room.fechamento.isEmpty())
                QVERIFY2(countMatches(head, QStringLiteral("Data Fechamento:\\s+Total de")) == 1, qPrintable(ctx));
            else
                QVERIFY2(countMatches(head, QStringLiteral("Data Fechamento:\\s+")
                                                + QRegularExpression::escape(room.fechamento) + QStringLiteral("\\b"))
                             == 1,
                         qPrintable(ctx + QStringLiteral(" expected closing ") + room.fechamento));

            // Halves are assigned to the room by idCamara, not by name.
            QVector<Half> mine;
            for (const Half &h : halves)
                if (h.idCamara == room.idCamara)
                    mine << h;
            // Room total and its caption.
            QVERIFY2(
                countMatches(head, QRegularExpression::escape(caption) + QStringLiteral("\\s+")
                                       + QString::number(mine.size()) + QStringLiteral("\\b"))
                    == 1,
                qPrintable(ctx + QStringLiteral(": ") + caption + QStringLiteral(" ") + QString::number(mine.size())));

            // Every line, once per report row of the room.
            for (const Half &h : mine)
                QVERIFY2(countMatches(range.text, linePattern(h)) == room.reportRows,
                         qPrintable(ctx + QStringLiteral(": line ") + linePattern(h)));
            // Each room prints its lines once per report row, so 12 halves and 2 report rows give
            // 24 ppDBText9 items over the room's pages.
            QCOMPARE(Fixture::itemTexts(out.model, QStringLiteral("ppDBText9"), range.first, range.last).size(),
                     mine.size() * room.reportRows);

            // The lots of the room header: lots whose pieces have a classification result.
            QStringList lots;
            // Only lots with a classification result and a lot sigla appear in the header, each
            // once.
            for (const Half &h : mine)
                if (!h.resultado.isEmpty() && !h.siglaLote.isEmpty() && !lots.contains(QString::number(h.lote)))
                    lots << QString::number(h.lote);
            // Lots are sorted as numbers, so 10 comes after 9 and not after 1.
            std::sort(lots.begin(), lots.end(),
                      [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
            // The lot grid is read from the room's first page only, and its blank cells are
            // dropped before comparing.
            QStringList printedLots = Fixture::itemTexts(out.model, QStringLiteral("ppDBText19"), range.first,
                                                         range.first);
            printedLots.removeAll(QString());
            QVERIFY2(printedLots == lots,
                     qPrintable(ctx + QStringLiteral(": lots ") + printedLots.join(QLatin1Char(' '))
                                + QStringLiteral(" expected ") + lots.join(QLatin1Char(' '))));

            // One TOTAL: per lot, with the lot's number of lines.
            QMap<int, int> perLot;
            // QMap keeps lots in ascending order, so the expected totals follow lot order.
            for (const Half &h : mine)
                perLot[h.lote] += 1;
            // Lots 1 with 4 lines and 2 with 3 lines over 2 report rows give the totals 4, 3, 4,
            // 3.
            QStringList totals;
            for (int r = 0; r < room.reportRows; ++r)
                for (int n : perLot)
                    totals << QString::number(n);
            QCOMPARE(Fixture::itemTexts(out.model, QStringLiteral("ppDBCalc1"), range.first, range.last), totals);
            // The page text must show as many "TOTAL:" figures as the model has total items.
            QCOMPARE(countMatches(range.text, QStringLiteral("TOTAL:\\s+\\d+")), totals.size());
        }
    }

    // A room with more than eight lots prints them eight to a line, left to right.
    void lotGridEightToALine()
    {
        // Only the first room's start page is examined, and its non-empty ppDBText19 cells are
        // taken in model order.
        const Produced out = fx.produce(Fixture::input(kLineBand));
        const auto starts = Fixture::roomStarts(out.model);
        QVERIFY(!starts.isEmpty());
        std::vector<const PageItem *> cells;
        for (const PageItem *item : out.model.itemsNamed(starts.first().first, QStringLiteral("ppDBText19")))
            if (!item->text.isEmpty())
                cells.push_back(item);
        // This test depends on the demo day's first room having more than eight lots.
        QVERIFY2(cells.size() > 8, "the demo day's first room holds more than eight lots");
        for (size_t i = 0; i < cells.size(); ++i) {
            // Cell 9 is row 1, column 1, so its top is compared with cell 8 and its left with cell
            // 1.
            const size_t row = i / 8, col = i % 8;
            // Tops are compared at hundredths, so all cells of a row share one top.
            QCOMPARE(qRound(cells[i]->rect.top() * 100), qRound(cells[row * 8]->rect.top() * 100));
            // Each cell lies to the right of the one before it, and each new row lies below the
            // row above.
            if (col > 0)
                QVERIFY(cells[i]->rect.left() > cells[i - 1]->rect.left() + 4.5);
            else if (row > 0)
                QVERIFY(cells[i]->rect.top() > cells[i - 8]->rect.top() + 2.5);
            if (row > 0)
                QCOMPARE(qRound(cells[i]->rect.left() * 100), qRound(cells[col]->rect.left() * 100));
        }
        // The first eight lots must read 1 to 8 on one text line after the label.
        const QString head = out.pages.value(starts.first().first);
        QVERIFY(
            countMatches(head, QStringLiteral("Identificação dos Lotes:\\s+1\\s+2\\s+3\\s+4\\s+5\\s+6\\s+7\\s+8\\b"))
            == 1);
    }

    void summary_data()
    {
        QTest::addColumn<int>("line");
        QTest::newRow("company classifying by band") << kLineBand;
        QTest::newRow("company of whole carcasses") << kLineWhole;
    }

    // Summary rows per room, destination, status and anomalies; totals; legends.
    void summary()
    {
        QFETCH(int, line);
        const Produced out = fx.produce(Fixture::input(line));
        const QVector<Half> halves = fx.halves(line, demoDate());
        const int page = Fixture::summaryPage(out.model);
        // The summary page must exist and come after the last room's start page.
        QVERIFY(page > 0);
        QVERIFY2(Fixture::roomStarts(out.model).last().first < page, "the summary starts on a page of its own");

        struct Row {
            int classificados = 0, desclassificados = 0;
        };
        QMap<QString, Row> expected;
        QStringList siglas, anomalias, status;
        int conformes = 0, naoConformes = 0;
        for (const Half &h : halves) {
            // A summary row is one room, Habilitação, status and anomalies combination, which is
            // why these four fields make the key.
            const QString key = QStringList{h.camara, h.sigla, h.status, h.anomalias}.join(QLatin1Char('|'));
            Row &row = expected[key];
            (h.naoConforme ? row.desclassificados : row.classificados) += 1;
            (h.naoConforme ? naoConformes : conformes) += 1;
            siglas << h.sigla;
            if (!h.anomalias.isEmpty())
                anomalias << h.anomalias;
            if (!h.status.isEmpty())
                status << h.status;
        }
        // Each expected row is the key followed by total, disqualified and classified; 5
        // classified and 2 not give "|7|2|5".
        QStringList want;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            want << it.key()
                        + QStringLiteral("|%1|%2|%3")
                              .arg(it->classificados + it->desclassificados)
                              .arg(it->desclassificados)
                              .arg(it->classificados);
        want.sort();

        // One joined string per summary row, built from the seven listed items of the summary
        // page.
        QStringList got = Fixture::rowCells(out.model, QStringLiteral("ppDBText15"),
                                            {QStringLiteral("ppDBText15"), QStringLiteral("ppDBText16"),
                                             QStringLiteral("ppDBMemo1"), QStringLiteral("ppDBMemo2"),
                                             QStringLiteral("ppDBText18"), QStringLiteral("ppDBText20"),
                                             QStringLiteral("ppDBText21")},
                                            page);
        QCOMPARE(got.size(), int(expected.size()));
        // Rooms in the order of their text.
        QStringList order;
        // The rooms must already appear in text order; the stable sort of the first field shows
        // whether the printed order is sorted.
        for (const QString &row : got)
            order << row.section(QLatin1Char('|'), 0, 0);
        QStringList sortedOrder = order;
        std::stable_sort(sortedOrder.begin(), sortedOrder.end());
        QCOMPARE(order, sortedOrder);
        // Both lists are sorted before comparing, so rows of the same room may appear in any
        // order.
        got.sort();
        QCOMPARE(got, want);

        // The summary text runs from the summary page to the last page, with the pages joined
        // directly.
        QString summaryText;
        for (int p = page; p < out.pages.size(); ++p)
            summaryText += out.pages[p];
        // The grand total line gives all halves, then the non-conforming ones, then the conforming
        // ones, and must appear exactly once.
        QVERIFY2(
            countMatches(
                summaryText,
                QStringLiteral("\\bTotal\\s+%1\\s+%2\\s+%3\\b").arg(halves.size()).arg(naoConformes).arg(conformes))
                == 1,
            qPrintable(summaryText));

        // The three legends list exactly what the summary rows use.
        const struct {
            const char *title, *item;
            QStringList want;
        } legends[] = {
            {"Legenda Habilitações", "ppDBText22", fx.legendHabilitacoes(siglas)},
            {"Legenda Conforme Para", "ppDBText23", fx.legendConformePara(status)},
            {"Legenda Anomalias", "ppDBText24", fx.legendAnomalias(anomalias)},
        };
        // Each legend must print its title, exactly the expected entries as model items, and each
        // entry in the text.
        for (const auto &legend : legends) {
            QVERIFY2(summaryText.contains(QString::fromUtf8(legend.title)), legend.title);
            QStringList printed = Fixture::itemTexts(out.model, QString::fromLatin1(legend.item), page);
            printed.sort();
            QCOMPARE(printed, legend.want);
            for (const QString &text : legend.want)
                QVERIFY2(summaryText.contains(text), qPrintable(text));
        }
    }

    // Header and footer on every page; page N of M; the logo of company 1.
    void pageFrame_data()
    {
        // The band line's company has a logo and the whole-carcass line's company does not.
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("logo");
        QTest::newRow("company with logo") << kLineBand << true;
        QTest::newRow("company without logo") << kLineWhole << false;
    }

    void pageFrame()
    {
        QFETCH(int, line);
        QFETCH(bool, logo);
        // The logo belongs to the session's company.
        Global_SetEmpresa(fx.companyOfLine(line));
        // A fresh report is built on the fixture data after the company is set, with its print
        // dialog disabled so generating does not open a modal.
        R08Report fresh(fx.data());
        fresh.ppRel().setPrintDialogEnabled(false);
        QVERIFY(fx.prepare(Fixture::input(line)));
        fresh.setSwitchableParts(true, false);
        const PageModel model = fresh.ppRel().generate();
        // The process id keeps the file name unique for each test process, and the file is deleted
        // once it has been read.
        const QString pdf = QDir::temp().filePath(
            QStringLiteral("r08-frame-%1.pdf").arg(QCoreApplication::applicationPid()));
        fresh.ppRel().writePdf(model, pdf);
        const QStringList pages = Fixture::pdfPages(pdf);
        QFile::remove(pdf);
        // pdftotext must yield one text per page of the model.
        QCOMPARE(pages.size(), model.pageCount());

        QSqlQuery q(fx.db());
        // The line text is built in SQL as the id, " - " and the description, just as the header
        // prints it.
        QVERIFY(q.exec(QStringLiteral("SELECT lp.id_linha_producao || ' - ' || lp.descricao, session_user "
                                      "FROM zovek_pcp.linha_producao lp WHERE lp.id_linha_producao = %1")
                           .arg(line)));
        QVERIFY(q.next());
        const QString descricaoLinha = q.value(0).toString();
        // The user printed in the footer is the user name of the test session's connection text.
        const QString user = TestSession::connectionText().value(QStringLiteral("USER NAME"));
        for (int p = 0; p < pages.size(); ++p) {
            const QString &t = pages[p];
            const QString ctx = QStringLiteral("page %1").arg(p + 1);
            QVERIFY2(t.contains(QStringLiteral("Mapeamento de Câmaras de Resfriamento")), qPrintable(ctx));
            QVERIFY2(countMatches(t, QStringLiteral("Linha Produção:\\s+") + QRegularExpression::escape(descricaoLinha))
                         == 1,
                     qPrintable(ctx));
            QVERIFY2(countMatches(t, QStringLiteral("Data do Abate:\\s+10/11/2026\\b")) == 1, qPrintable(ctx));
            QVERIFY2(countMatches(t, QStringLiteral("Câmara:\\s+<Todas>")) == 1, qPrintable(ctx));
            QVERIFY2(t.contains(QStringLiteral("Serviço de Inspeção Federal - ")), qPrintable(ctx));
            QVERIFY2(countMatches(t, QStringLiteral("\\bR08\\b")) >= 1, qPrintable(ctx));
            QVERIFY2(t.contains(QStringLiteral("KORLEVAN Software")), qPrintable(ctx));
            QVERIFY2(countMatches(t, QStringLiteral("Usuário:\\s+") + QRegularExpression::escape(user)) == 1,
                     qPrintable(ctx));
            QVERIFY2(t.contains(QStringLiteral("Página %1 de %2").arg(p + 1).arg(pages.size())), qPrintable(ctx));
            // The logo is detected through the ppImage2 item of the page model, because the page
            // text does not show it.
            const bool hasImage = !model.itemsNamed(p, QStringLiteral("ppImage2")).empty();
            QCOMPARE(hasImage, logo);
        }
        // Sets the session back to the band line's company, so the tests that follow do not use
        // the company this test chose.
        Global_SetEmpresa(fx.companyOfLine(kLineBand));
    }

private:
    static void Global_SetEmpresa(int company);
};

#include "U_Global_Library.h"

// Forwards to Global_Library, whose header is only included after the class.
void ContentPages::Global_SetEmpresa(int company)
{
    Global_Library->SetEmpresa(company);
}

QTEST_MAIN(ContentPages)
#include "tst_reports_pages.moc"
