// Finding a room without paging: the bookmarks of every PDF written (the
// headless command, the preview's "Salvar PDF...", printing to a file), the
// preview's list of parts ("Câmaras") and its overview ("Visão geral").
// Titles and pages are checked against the database (the rooms the report
// should print, counted by a session of the test's own) and against the
// page texts read back from the PDF with pdftotext; the bookmarks are read
// back with qpdf.
#include "ContentFixture.h"
#include "DayOverview.h"
#include "ErrorDisplay.h"
#include "FileDialogKeys.h"
#include "ModalDriver.h"
#include "OutlinePanel.h"
#include "PdfBookmarks.h"
#include "R08Overview.h"
#include "ReportPrinting.h"
#include "PageView.h"
#include "SqlQuery.h"
#include "SteppedGeneration.h"
#include "TestEnv.h"
#include "U_Preview7.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace content;
using PdfBookmarks::Bookmark;
using reportengine::PageModel;

namespace {
const QStringList LegendTitles{QStringLiteral("Legenda Habilitações"), QStringLiteral("Legenda Conforme Para"),
                               QStringLiteral("Legenda Anomalias")};

// The rooms the report prints, in its order, as the database names them.
QStringList roomTitles(Fixture &fixture, int line, const QStringList &codes)
{
    QStringList titles;
    const QVector<Half> halves = fixture.halves(line, demoDate());
    for (const RoomHead &room : fixture.rooms(line, demoDate(), halves))
        if (codes.isEmpty() || codes.contains(QString::number(room.codigoCamara)))
            if (!titles.contains(room.camara))
                titles << room.camara;
    return titles;
}

// Where each part starts, read from the page texts (pdftotext -layout, one
// entry per page): a room where its header line names it (the room, then
// its maturation at the end of the line), the summary at its headings, a
// legend at its title. Parts not found are left out.
QVector<Bookmark> partsOnPages(const QStringList &pages, const QStringList &rooms)
{
    static const QRegularExpression header(QStringLiteral("^\\s*Câmara:\\s+(.+?)\\s{2,}(SEM )?MATURAÇÃO\\s*$"),
                                           QRegularExpression::MultilineOption);
    QVector<Bookmark> parts;
    for (const QString &room : rooms) {
        for (int p = 0; p < pages.size(); ++p) {
            bool found = false;
            for (auto it = header.globalMatch(pages[p]); it.hasNext();)
                found = found || it.next().captured(1).trimmed() == room;
            if (found) {
                parts.push_back({room, p + 1});
                break;
            }
        }
    }
    for (int p = 0; p < pages.size(); ++p)
        if (pages[p].contains(QStringLiteral("Desclassificadas Abate"))) {
            parts.push_back({QStringLiteral("Resumo"), p + 1});
            break;
        }
    for (const QString &legend : LegendTitles)
        for (int p = 0; p < pages.size(); ++p)
            if (pages[p].contains(QRegularExpression(QStringLiteral("^\\s*%1\\s*$").arg(legend),
                                                     QRegularExpression::MultilineOption))) {
                parts.push_back({legend, p + 1});
                break;
            }
    return parts;
}

QString compared(const QVector<Bookmark> &found, const QVector<Bookmark> &expected)
{
    return PdfBookmarks::describe(found) + QStringLiteral("\n--- expected:\n") + PdfBookmarks::describe(expected);
}

} // namespace

class TestR08Outline : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void bookmarksOfEveryWriter_data();
    void bookmarksOfEveryWriter();
    void partsPanelGoesToThePage();
    void overviewCountsAndGoesToTheRoom();

private:
    Fixture fixture;
    QTemporaryDir tmp;
};

void TestR08Outline::init()
{
    clearLastApplicationError();
    QVERIFY(fixture.init());
}

void TestR08Outline::cleanup()
{
    ModalDriver::cancelAll();
    fixture.cleanup();
}

void TestR08Outline::bookmarksOfEveryWriter_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<int>("line");
    QTest::addColumn<QStringList>("rooms"); // room codes of the filter
    QTest::addColumn<bool>("conformePara");
    for (const char *writer : {"command", "preview", "print to file"}) {
        const QString w = QString::fromLatin1(writer);
        QTest::addRow("%s, line 1", writer) << w << kLineBand << QStringList{} << true;
        QTest::addRow("%s, line 1, two rooms, no Conforme Para", writer)
            << w << kLineBand << QStringList{QStringLiteral("101"), QStringLiteral("110")} << false;
        QTest::addRow("%s, line 4", writer) << w << kLineWhole << QStringList{} << true;
    }
}

// Every PDF carries one bookmark per room, then "Resumo" and the legends it
// prints, each opening the page where that part starts.
void TestR08Outline::bookmarksOfEveryWriter()
{
    QFETCH(QString, writer);
    QFETCH(int, line);
    QFETCH(QStringList, rooms);
    QFETCH(bool, conformePara);
    const QString pdf = tmp.filePath(QStringLiteral("%1.pdf").arg(
        QString::fromLatin1(QTest::currentDataTag())
            .replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"))));
    R08RunInput input = Fixture::input(line, {}, {}, rooms);
    input.exibirConformePara = conformePara;
    if (writer == QLatin1String("command")) {
        const QString cli = TestEnv::binaryDir() + QStringLiteral("/r08");
        QStringList args{QStringLiteral("report"),
                         QStringLiteral("--connection"),
                         TestEnv::connectionFile(),
                         QStringLiteral("--line"),
                         QString::number(line),
                         QStringLiteral("--date"),
                         demoDate().toString(QStringLiteral("dd/MM/yyyy")),
                         QStringLiteral("--pdf"),
                         pdf};
        if (!rooms.isEmpty())
            args << QStringLiteral("--rooms") << rooms.join(QLatin1Char(','));
        if (!conformePara)
            args << QStringLiteral("--hide-conforme-para");
        QProcess process;
        process.start(cli, args);
        QVERIFY(process.waitForFinished(120000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    } else if (writer == QLatin1String("preview")) {
        QVERIFY(fixture.prepare(input));
        fixture.preview([&](TCF_Preview7 *w) {
            ModalDriver::when([](QWidget *modal) { return modal->inherits("QFileDialog"); },
                              [&](QWidget *modal) { answerFileDialog(modal, pdf); });
            QTest::mouseClick(w->saveButton, Qt::LeftButton);
            QCOMPARE(lastApplicationError(), QString());
        });
    } else {
        // As the form prints once its run found rows: the pages go to the
        // printer as they are laid out, here a PDF file.
        QVERIFY(fixture.prepare(input));
        reportengine::Report &report = fixture.report().ppRel();
        report.setPrintDialogEnabled(false);
        report.setPrinterOutputFile(pdf);
        QVERIFY(ReportPrinting::printReport(report, nullptr));
    }
    QVERIFY(QFileInfo::exists(pdf));

    const QStringList titles = roomTitles(fixture, line, rooms);
    QVERIFY(!titles.isEmpty());
    const QStringList pages = Fixture::pdfPages(pdf);
    const QVector<Bookmark> expected = partsOnPages(pages, titles);
    // Every room of the database is found on the pages, the summary after
    // them, and the legends the options leave.
    QCOMPARE(expected.size(), titles.size() + 1 + (conformePara ? 3 : 2));
    QString error;
    const QVector<Bookmark> found = PdfBookmarks::read(pdf, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(found == expected, qPrintable(compared(found, expected)));
}

// The list of parts: the same entries as the bookmarks, each with its page;
// a click shows that page and marks the entry, and paging marks the part
// the page shown belongs to.
void TestR08Outline::partsPanelGoesToThePage()
{
    QVERIFY(fixture.prepare(Fixture::input(kLineBand)));
    const QStringList titles = roomTitles(fixture, kLineBand, {});
    QVERIFY(titles.size() >= 3);
    fixture.preview([&](TCF_Preview7 *w) {
        const QString pdf = tmp.filePath(QStringLiteral("shown.pdf"));
        w->generation->report()->writePdf(w->ppViewer1->pageModel(), pdf);
        const QVector<Bookmark> expected = partsOnPages(Fixture::pdfPages(pdf), titles);
        QCOMPARE(expected.size(), titles.size() + 4);

        QVERIFY(!w->outlinePanel->isVisible());
        QTest::mouseClick(w->outlineButton, Qt::LeftButton);
        QVERIFY(w->outlinePanel->isVisible());
        QVERIFY(w->outlineAction->isChecked());
        QVector<Bookmark> listed;
        for (int i = 0; i < w->outlinePanel->topLevelItemCount(); ++i)
            listed.push_back(
                {w->outlinePanel->topLevelItem(i)->text(0), w->outlinePanel->topLevelItem(i)->text(1).toInt()});
        QVERIFY2(listed == expected, qPrintable(compared(listed, expected)));
        QCOMPARE(w->outlinePanel->markedEntry(), 0);

        for (const int entry : {2, int(titles.size()), 1, int(expected.size()) - 1}) {
            QTreeWidgetItem *item = w->outlinePanel->topLevelItem(entry);
            QTest::mouseClick(w->outlinePanel->viewport(), Qt::LeftButton, {},
                              w->outlinePanel->visualItemRect(item).center());
            QCOMPARE(w->ppViewer1->absolutePageNo(), expected[entry].page);
            QCOMPARE(w->NumEdit1->value(), expected[entry].page);
            QCOMPARE(w->outlinePanel->markedEntry(), entry);
        }
        // From the last page of the second room, the next page is the third room's.
        QTest::mouseClick(w->outlinePanel->viewport(), Qt::LeftButton, {},
                          w->outlinePanel->visualItemRect(w->outlinePanel->topLevelItem(2)).center());
        QTest::mouseClick(w->SpeedButton4, Qt::LeftButton);
        QCOMPARE(w->outlinePanel->markedEntry(), 1);
        QTest::mouseClick(w->SpeedButton5, Qt::LeftButton);
        QCOMPARE(w->outlinePanel->markedEntry(), 2);

        // The menu item hides the panel again.
        w->outlineAction->trigger();
        QVERIFY(!w->outlinePanel->isVisible());
        QVERIFY(!w->outlineButton->isChecked());
    });
}

// The overview: built, once the pages are made, from the rows the run
// fetched (no statement), one bar per room as long as its half-carcasses,
// parted by Habilitação as the database counts them; a click on a bar shows
// the room's first page, and "Salvar imagem..." writes the picture as PNG.
void TestR08Outline::overviewCountsAndGoesToTheRoom()
{
    QVERIFY(fixture.prepare(Fixture::input(kLineBand)));
    // Independent counts: room -> Habilitação -> half-carcasses.
    const QVector<Half> halves = fixture.halves(kLineBand, demoDate());
    QMap<QString, QMap<QString, int>> counted;
    for (const Half &half : halves)
        ++counted[half.camara][half.sigla];
    const QStringList titles = roomTitles(fixture, kLineBand, {});
    QVERIFY(titles.size() >= 3);

    fixture.preview([&](TCF_Preview7 *w) {
        const qint64 before = SqlQuery::statementCount();
        const OverviewData data = R08Overview::build(fixture.data());
        QCOMPARE(SqlQuery::statementCount(), before);
        QCOMPARE(fixture.data().cds_Relatorio->recNo(), 0);
        QCOMPARE(int(data.bars.size()), titles.size());
        int maxTotal = 0;
        for (int i = 0; i < titles.size(); ++i) {
            const OverviewData::Bar &bar = data.bars[size_t(i)];
            QCOMPARE(bar.title, titles[i]);
            QMap<QString, int> shown;
            for (int k = 0; k < data.kinds.size(); ++k)
                if (bar.counts[size_t(k)] > 0)
                    shown[data.kinds[k]] = bar.counts[size_t(k)];
            QCOMPARE(shown, counted.value(titles[i]));
            maxTotal = std::max(maxTotal, bar.total());
        }

        const QString pdf = tmp.filePath(QStringLiteral("overview.pdf"));
        w->generation->report()->writePdf(w->ppViewer1->pageModel(), pdf);
        const QVector<Bookmark> parts = partsOnPages(Fixture::pdfPages(pdf), titles);

        w->overview->setData(data);
        QVERIFY(!w->overview->isVisible());
        QTest::mouseClick(w->overviewButton, Qt::LeftButton);
        QVERIFY(w->overview->isVisible());
        QVERIFY(w->overviewAction->isChecked());
        OverviewChart *chart = w->overview->chart();

        // Lengths in proportion to the counts: the longest bar is the largest room.
        double full = 0;
        for (size_t i = 0; i < data.bars.size(); ++i)
            if (data.bars[i].total() == maxTotal)
                full = chart->barRect(int(i)).width();
        QVERIFY(full > 100);
        for (size_t i = 0; i < data.bars.size(); ++i) {
            const OverviewData::Bar &bar = data.bars[i];
            QVERIFY(qAbs(chart->barRect(int(i)).width() - full * bar.total() / maxTotal) < 0.01);
            double left = chart->barRect(int(i)).left();
            for (int k = 0; k < data.kinds.size(); ++k) {
                const QRectF segment = chart->segmentRect(int(i), k);
                QVERIFY(qAbs(segment.width() - full * bar.counts[size_t(k)] / maxTotal) < 0.01);
                QVERIFY(qAbs(segment.left() - left) < 0.01);
                left = segment.right();
            }
        }

        // A click on a bar goes to its room's first page, from wherever the viewer is.
        for (const int bar : {int(titles.size()) - 1, 0, 1}) {
            w->ppViewer1->gotoPage(w->ppViewer1->pageCount());
            const QRectF rect = chart->barRect(bar);
            QTest::mouseClick(chart, Qt::LeftButton, {}, rect.center().toPoint());
            QCOMPARE(w->ppViewer1->absolutePageNo(), parts[bar].page);
        }

        // The picture, saved as PNG, is what the chart paints.
        const QString png = tmp.filePath(QStringLiteral("visao-geral.png"));
        ModalDriver::when([](QWidget *modal) { return modal->inherits("QFileDialog"); },
                          [&](QWidget *modal) { answerFileDialog(modal, png); });
        QTest::mouseClick(w->overview->saveButton(), Qt::LeftButton);
        QCOMPARE(lastApplicationError(), QString());
        const QImage saved(png);
        QVERIFY(!saved.isNull());
        QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), chart->picture(1000));
    });
}

QTEST_MAIN(TestR08Outline)
#include "tst_reports_outline.moc"
