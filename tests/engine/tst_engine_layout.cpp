// Layout of the sample report: what lands where on which page, read from the
// page model, and the PDF read back with pdftotext.
#include "PageTexts.h"
#include "PdfBookmarks.h"
#include "PdfOutline_p.h"
#include "SampleReport.h"
#include "TextMetrics_p.h"
#include "TextSearch.h"

#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace reportengine;

namespace {
struct Placed {
    int page;
    const PageItem *item;
};

std::vector<Placed> named(const PageModel &model, const QString &name)
{
    std::vector<Placed> found;
    for (int p = 0; p < model.pageCount(); ++p)
        for (const PageItem *item : model.itemsNamed(p, name))
            found.push_back({p, item});
    return found;
}

QString pdfText(const QString &path, int page = 0)
{
    QProcess process;
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << path << QStringLiteral("-");
    process.start(QStringLiteral("pdftotext"), args);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

constexpr double Left = 6.35;
constexpr double SecondColumn = 145.325;

SampleData rooms(QVector<QVector<int>> lots)
{
    SampleData data;
    data.lotsPerRoom = std::move(lots);
    return data;
}
} // namespace

using LotSizes = QVector<int>;

class TestEngineLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newPagePerGroup();
    void pageNumberOfCountOnEveryPage();
    void twoColumnsTopToBottom();
    void eightColumnsLeftToRight();
    void keptTogetherLotMovesWhole_data();
    void keptTogetherLotMovesWhole();
    void calcResetsPerGroup_data();
    void calcResetsPerGroup();
    void stretchingMemoPushesWhatFollows();
    void textsPrintOnceInsideTheirBoxes();
    void hiddenPartsLeaveNoTrace();
    void eventsSetCaptionsAndColours();
    void summaryOnNewPageWithSumAndAnchoredRegion();
    void eventErrorLeavesGeneration();
    void pdfAndPrinterFile();
    void pdfFileAppearsWhole();
    void outlineInEveryWriter_data();
    void outlineInEveryWriter();
    void outlineFailureLeavesTheFile();
};

void TestEngineLayout::newPagePerGroup()
{
    SampleReport sample(rooms({{3, 2}, {4}, {1}}));
    const PageModel model = sample.report.generate();
    QCOMPARE(model.pageCount(), 4); // three rooms and the summary
    for (int room = 0; room < 3; ++room) {
        const auto names = model.itemsNamed(room, QStringLiteral("roomName"));
        QCOMPARE(int(names.size()), 1);
        QCOMPARE(names.front()->text, QStringLiteral("Sala %1").arg(room + 1));
        // The page header shows the room of its page.
        QCOMPARE(model.itemsNamed(room, QStringLiteral("headerRoom")).front()->text,
                 QStringLiteral("Sala %1").arg(room + 1));
    }
    QVERIFY(model.itemsNamed(3, QStringLiteral("roomName")).empty());
    // Each room's list ends with its own event.
    QCOMPARE(sample.listEndEvents, 3);
    // A room without a closing date prints nothing there; a date prints with minutes.
    QCOMPARE(model.itemsNamed(0, QStringLiteral("roomClosed")).front()->text, QStringLiteral("01/03/2026 17:05"));
    QVERIFY(model.itemsNamed(1, QStringLiteral("roomClosed")).empty());
}

void TestEngineLayout::pageNumberOfCountOnEveryPage()
{
    SampleReport sample(rooms({{60, 60, 60}, {5}}));
    const PageModel model = sample.report.generate();
    QVERIFY(model.pageCount() >= 4);
    for (int p = 0; p < model.pageCount(); ++p) {
        const auto items = model.itemsNamed(p, QStringLiteral("varPage"));
        QCOMPARE(int(items.size()), 1);
        QCOMPARE(items.front()->text, QStringLiteral("Página %1 de %2").arg(p + 1).arg(model.pageCount()));
        QVERIFY(items.front()->alignment & Qt::AlignRight);
        QCOMPARE(items.front()->rect.right(), 297.0 - 6.35);
        // Bottom of the page, inside the margin.
        QCOMPARE(items.front()->rect.top(), 210.0 - 6.35 - 7.9 + 2);
    }
}

void TestEngineLayout::twoColumnsTopToBottom()
{
    SampleReport sample(rooms({{60, 60, 60}}));
    const PageModel model = sample.report.generate();
    QVERIFY(model.pageCount() >= 3);
    int previousSeq = 0;
    for (int p = 0; p + 1 < model.pageCount(); ++p) {
        const auto seqs = model.itemsNamed(p, QStringLiteral("itemSeq"));
        QVERIFY(!seqs.empty());
        // Items follow one another down the first column, then down the second.
        double lastY = -1;
        int column = 0;
        for (const PageItem *item : seqs) {
            const int seq = item->text.toInt();
            QCOMPARE(seq, previousSeq + 1);
            previousSeq = seq;
            const int itemColumn = item->rect.left() > Left + SecondColumn ? 1 : 0;
            QVERIFY(itemColumn >= column);
            if (itemColumn != column) {
                column = itemColumn;
                lastY = -1;
            }
            QCOMPARE(item->rect.left(), Left + 20 + column * SecondColumn);
            QVERIFY(item->rect.top() > lastY);
            lastY = item->rect.top();
        }
        // Both columns are used and each repeats the column heading.
        QCOMPARE(column, 1);
        QCOMPARE(int(model.itemsNamed(p, QStringLiteral("headCaption0")).size()), 2);
    }
    QCOMPARE(previousSeq, 180);
}

void TestEngineLayout::eightColumnsLeftToRight()
{
    QVector<int> lots(19, 1);
    SampleReport sample(rooms({lots}));
    const PageModel model = sample.report.generate();
    const auto cells = model.itemsNamed(0, QStringLiteral("lotNumber"));
    QCOMPARE(int(cells.size()), 19);
    const double positions[] = {3.810, 8.842, 13.874, 18.905, 23.937, 28.969, 34.001, 39.032};
    const double gridLeft = Left + 42;
    const double firstTop = cells.front()->rect.top();
    for (int i = 0; i < 19; ++i) {
        QCOMPARE(cells[size_t(i)]->text, QString::number(101 + i));
        QVERIFY(qAbs(cells[size_t(i)]->rect.left() - (gridLeft + positions[i % 8])) < 0.001);
        QVERIFY(qAbs(cells[size_t(i)]->rect.top() - (firstTop + (i / 8) * 3.5)) < 0.001);
    }
    // The room header grew with the grid (three rows of 3.5 mm in a 4 mm slot):
    // the frame stretches and the list starts below it.
    const PageItem *frame = model.itemsNamed(0, QStringLiteral("roomFrame")).front();
    QVERIFY(qAbs(frame->rect.height() - (17.5 + 3 * 3.5 - 4)) < 0.001);
    QVERIFY(model.itemsNamed(0, QStringLiteral("headCaption0")).front()->rect.top() >= frame->rect.bottom());
}

void TestEngineLayout::keptTogetherLotMovesWhole_data()
{
    QTest::addColumn<bool>("keepTogether");
    QTest::newRow("kept together") << true;
    QTest::newRow("free") << false;
}

void TestEngineLayout::keptTogetherLotMovesWhole()
{
    QFETCH(bool, keepTogether);
    SampleReport sample(rooms({{40, 40, 40, 40}}));
    sample.report.get<Group>(QStringLiteral("lotGroup"))->setKeepTogether(keepTogether);
    const PageModel model = sample.report.generate();
    // Where (page, column) each lot's lines went.
    QMap<QString, QSet<QPair<int, int>>> places;
    for (const Placed &placed : named(model, QStringLiteral("itemLot"))) {
        const int column = placed.item->rect.left() > Left + SecondColumn - 0.01 ? 1 : 0;
        places[placed.item->text].insert({placed.page, column});
    }
    QCOMPARE(places.size(), 4);
    int split = 0;
    for (const auto &set : places)
        split += set.size() > 1 ? 1 : 0;
    if (keepTogether) {
        QCOMPARE(split, 0);
        // The second lot did not fit under the first one: it starts the second column.
        QCOMPARE(places.value(QStringLiteral("102")), (QSet<QPair<int, int>>{{0, 1}}));
    } else {
        QVERIFY(split > 0);
    }
    // Every lot still gets its total line right after its last line.
    QCOMPARE(int(named(model, QStringLiteral("totalCount")).size()), 4);
}

void TestEngineLayout::calcResetsPerGroup_data()
{
    QTest::addColumn<LotSizes>("sizes");
    QTest::newRow("three lots") << LotSizes{3, 1, 5};
    QTest::newRow("single piece") << LotSizes{1};
    QTest::newRow("thousands") << LotSizes{2, 1200};
}

void TestEngineLayout::calcResetsPerGroup()
{
    QFETCH(LotSizes, sizes);
    SampleReport sample(rooms({sizes}));
    const PageModel model = sample.report.generate();
    const auto totals = named(model, QStringLiteral("totalCount"));
    QCOMPARE(int(totals.size()), sizes.size());
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    for (int i = 0; i < sizes.size(); ++i) {
        const QString expected = sizes[i] >= 1000 ? br.toString(sizes[i]) : QString::number(sizes[i]);
        QCOMPARE(totals[size_t(i)].item->text, expected);
    }
}

void TestEngineLayout::stretchingMemoPushesWhatFollows()
{
    SampleData data = rooms({{3}});
    data.longStatus.insert(1, QStringLiteral("UNIAO EUROPEIA, CHINA, RUSSIA, EGITO, ARABIA SAUDITA, HONG KONG, "
                                             "CHILE, ISRAEL, IRA, ARGELIA, FILIPINAS, SINGAPURA, MALASIA"));
    SampleReport sample(data);
    const PageModel model = sample.report.generate();
    const auto status = model.itemsNamed(0, QStringLiteral("statusText"));
    const auto seqs = model.itemsNamed(0, QStringLiteral("itemSeq"));
    const auto boxes = model.itemsNamed(0, QStringLiteral("statusBox"));
    const auto lotBoxes = model.itemsNamed(0, QStringLiteral("lotBox"));
    QCOMPARE(int(seqs.size()), 3);
    const int lines = int(status.front()->text.count(QLatin1Char('\n'))) + 1;
    QVERIFY2(lines >= 3, qPrintable(status.front()->text));
    const double lineHeight = status.front()->lineHeightMm;
    const double grown = lines * lineHeight;
    QVERIFY(qAbs(status.front()->rect.height() - grown) < 0.001);
    // The next line starts below the grown one; its frame and the lot
    // column's box grew with the band.
    QVERIFY(qAbs(seqs[1]->rect.top() - (seqs[0]->rect.top() + grown)) < 0.001);
    QVERIFY(qAbs(boxes[0]->rect.height() - grown) < 0.001);
    QVERIFY(qAbs(lotBoxes[0]->rect.height() - grown) < 0.001);
    QVERIFY(qAbs(seqs[2]->rect.top() - (seqs[1]->rect.top() + 2.9)) < 0.001);

    // The summary memo wraps at any character and its separator line stretches.
    const auto memo = model.itemsNamed(model.pageCount() - 1, QStringLiteral("sumStatus"));
    QCOMPARE(int(memo.size()), 1);
    QVERIFY(memo.front()->text.contains(QLatin1Char('\n')));
    QCOMPARE(QString(memo.front()->text).remove(QLatin1Char('\n')), QStringLiteral("UE-1, CHN-1, RUSSIA-1, EGITO-1"));
    const auto separator = model.itemsNamed(model.pageCount() - 1, QStringLiteral("sumSep"));
    QVERIFY(separator.front()->rect.height() >= memo.front()->rect.height());
}

// A caption drawn twice at one place (once more in a switchable region)
// prints, is found and reads once; a text that does not wrap stays inside
// its box, its cut marked; a region growing with its band takes its box
// along to the band's new bottom.
void TestEngineLayout::textsPrintOnceInsideTheirBoxes()
{
    Report report(QStringLiteral("report"));
    report.setPageSetup(PageSetup::a4(Orientation::Landscape, 6.35));
    Band *band = report.addBand(BandKind::Detail, QStringLiteral("band"), 4);
    band->setStretch(true);
    const QRectF caption(10, 0, 30, 4);
    band->add<Label>(QStringLiteral("caption"), caption, QStringLiteral("Conforme Para"));
    auto *region = band->add<Region>(QStringLiteral("region"), QRectF(10, 0, 30, 4));
    region->add<Label>(QStringLiteral("regionCaption"), QRectF(0, 0, 30, 4), QStringLiteral("Conforme Para"));
    region->setStretchWithParent(true);
    region->add<Shape>(QStringLiteral("regionBox"), QRectF(0, 0, 30, 4))->setStretchWithParent(true);
    band->add<Label>(QStringLiteral("elsewhere"), QRectF(50, 0, 30, 4), QStringLiteral("Conforme Para"));
    const QString room = QStringLiteral("10 - CÂMARA DE RESFRIAMENTO COM NOME MUITO COMPRIDO");
    Label *narrow = band->add<Label>(QStringLiteral("narrow"), QRectF(90, 0, 25, 4), room);
    Label *wrapped = band->add<Label>(QStringLiteral("wrapped"), QRectF(120, 0, 25, 4), room);
    wrapped->setWordWrap(true);
    wrapped->setStretch(true);

    const PageModel model = report.generate();
    QCOMPARE(countText(model, QStringLiteral("Conforme Para")), 2);
    TextSearch search;
    search.indexNewPages(model);
    QCOMPARE(int(search.find(QStringLiteral("conforme para")).size()), 2);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("texts.pdf"));
    report.writePdf(model, pdf);
    QCOMPARE(int(pdfText(pdf).count(QStringLiteral("Conforme Para"))), 2);

    const auto cut = model.itemsNamed(0, QStringLiteral("narrow"));
    QCOMPARE(int(cut.size()), 1);
    QVERIFY2(cut.front()->text.endsWith(QChar(0x2026)) && room.startsWith(cut.front()->text.chopped(1)),
             qPrintable(cut.front()->text));
    QVERIFY(TextMetrics::forFont(narrow->font()).widthMm(cut.front()->text) <= 25.0);

    const auto lines = model.itemsNamed(0, QStringLiteral("wrapped"));
    QVERIFY(lines.front()->text.count(QLatin1Char('\n')) >= 2);
    const auto box = model.itemsNamed(0, QStringLiteral("regionBox"));
    QCOMPARE(int(box.size()), 1);
    QVERIFY2(qAbs(box.front()->rect.bottom() - lines.front()->rect.bottom()) < 0.001,
             qPrintable(QStringLiteral("box ends at %1, the band at %2")
                            .arg(box.front()->rect.bottom())
                            .arg(lines.front()->rect.bottom())));
}

void TestEngineLayout::hiddenPartsLeaveNoTrace()
{
    SampleReport sample(rooms({{3, 2}}));
    sample.report.get<Region>(QStringLiteral("regionStatus"))->setVisible(false);
    sample.report.get<Region>(QStringLiteral("regionTotal"))->setVisible(false);
    sample.report.get<Region>(QStringLiteral("regionSignatures"))->setVisible(false);
    sample.showEmission = false;
    const PageModel model = sample.report.generate();
    for (const QString &name :
         {QStringLiteral("statusText"), QStringLiteral("statusBox"), QStringLiteral("totalCount"),
          QStringLiteral("totalCaption"), QStringLiteral("totalBox"), QStringLiteral("lblEmission"),
          QStringLiteral("varEmission"), QStringLiteral("signLeft"), QStringLiteral("signLeftCaption")})
        QVERIFY2(named(model, name).empty(), qPrintable(name));
    QCOMPARE(countText(model, QStringLiteral("TOTAL:")), 0);
    // What is outside the hidden parts still prints.
    QCOMPARE(int(named(model, QStringLiteral("headCaption2")).size()), 1);
    QCOMPARE(model.itemsNamed(0, QStringLiteral("headCaption2")).front()->text, QStringLiteral("Conforme Para"));
    QCOMPARE(int(named(model, QStringLiteral("lblSoftware")).size()), model.pageCount());
    QCOMPARE(int(named(model, QStringLiteral("varPage")).size()), model.pageCount());
    QCOMPARE(int(named(model, QStringLiteral("itemSeq")).size()), 5);

    // Shown again, they are back on the next generation.
    sample.report.get<Region>(QStringLiteral("regionTotal"))->setVisible(true);
    sample.showEmission = true;
    const PageModel again = sample.report.generate();
    QCOMPARE(countText(again, QStringLiteral("TOTAL:")), 2);
    QCOMPARE(countText(again, QStringLiteral("10/03/2026 08:30:15")), again.pageCount());
}

void TestEngineLayout::eventsSetCaptionsAndColours()
{
    SampleData data = rooms({{4}, {2}});
    data.flagged = {2};
    SampleReport sample(data);
    sample.filterText = QStringLiteral("UE, CHN");
    const PageModel model = sample.report.generate();
    QCOMPARE(sample.reportEvents, 1);
    for (int p = 0; p < model.pageCount(); ++p) {
        QCOMPARE(model.itemsNamed(p, QStringLiteral("lblFilter")).front()->text, QStringLiteral("UE, CHN"));
        const auto logo = model.itemsNamed(p, QStringLiteral("imgLogo"));
        QCOMPARE(int(logo.size()), 1);
        QCOMPARE(logo.front()->rect.size(), QSizeF(40.7, 15.3)); // stretched to its frame
    }
    QCOMPARE(int(model.resources.images.size()), 1);
    const auto boxes = model.itemsNamed(0, QStringLiteral("statusBox"));
    const auto texts = model.itemsNamed(0, QStringLiteral("statusText"));
    QCOMPARE(int(boxes.size()), 4);
    for (int i = 0; i < 4; ++i) {
        const bool flagged = i == 1;
        QCOMPARE(boxes[size_t(i)]->fill, flagged ? QColor(Qt::red) : QColor(Qt::white));
        QCOMPARE(texts[size_t(i)]->color, flagged ? QColor(Qt::white) : QColor(Qt::black));
    }
    // Lookup covers child reports, groups and bands, and refuses wrong types.
    QVERIFY(sample.report.find<Calc>(QStringLiteral("totalCount")));
    QVERIFY(sample.report.find<Group>(QStringLiteral("lotGroup")));
    QVERIFY(sample.report.find<Band>(QStringLiteral("itemLine")));
    QVERIFY(sample.report.find<Report>(QStringLiteral("itemListChild")));
    QVERIFY(!sample.report.find<Label>(QStringLiteral("totalCount")));
    QVERIFY_THROWS_EXCEPTION(ReportError, sample.report.get<Label>(QStringLiteral("noSuchThing")));
}

void TestEngineLayout::summaryOnNewPageWithSumAndAnchoredRegion()
{
    SampleReport sample(rooms({{3}, {2, 2}}));
    const PageModel model = sample.report.generate();
    const int last = model.pageCount() - 1;
    QVERIFY(model.itemsNamed(last, QStringLiteral("itemSeq")).empty());
    QCOMPARE(model.itemsNamed(last, QStringLiteral("sumAll")).front()->text, QStringLiteral("7"));
    QCOMPARE(int(model.itemsNamed(last, QStringLiteral("sumRoom")).size()), 2);
    // The signatures keep their distance to the bottom of the grown band.
    const PageItem *caption = model.itemsNamed(last, QStringLiteral("signLeftCaption")).front();
    const PageItem *total = model.itemsNamed(last, QStringLiteral("sumAll")).front();
    QVERIFY(caption->rect.top() > total->rect.bottom());
}

void TestEngineLayout::eventErrorLeavesGeneration()
{
    SampleReport sample(rooms({{10}}));
    sample.throwAtSeq = 5;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, sample.report.generate());
    // The same template generates again once the cause is gone.
    sample.throwAtSeq = 0;
    QCOMPARE(sample.report.generate().pageCount(), 2);
}

void TestEngineLayout::pdfAndPrinterFile()
{
    SampleReport sample(rooms({{60, 60, 60}, {3}}));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sample.pdf"));
    const PageModel model = sample.report.generate();
    sample.report.writePdf(model, pdf);
    const QString all = pdfText(pdf);
    QCOMPARE(int(all.count(QLatin1Char('\f'))), model.pageCount());
    for (int p = 1; p <= model.pageCount(); ++p) {
        const QString text = pdfText(pdf, p);
        const QString pageNo = QStringLiteral("Página %1 de %2").arg(p).arg(model.pageCount());
        // Right-aligned: the last text of its line.
        bool found = false;
        for (const QString &line : text.split(QLatin1Char('\n')))
            if (line.trimmed().endsWith(pageNo))
                found = true;
        QVERIFY2(found, qPrintable(text));
    }
    QVERIFY(all.contains(QStringLiteral("Sala 1")));
    QVERIFY(all.contains(QStringLiteral("01/03/2026 17:05")));
    QVERIFY(all.contains(QStringLiteral("MATURAÇÃO")));

    // Printing without the dialog to a PDF file gives the same pages.
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    sample.report.setPrintDialogEnabled(false);
    sample.report.setPrinterOutputFile(printed);
    QVERIFY(sample.report.print(model));
    QCOMPARE(int(pdfText(printed).count(QLatin1Char('\f'))), model.pageCount());

    // A file that cannot be written is an error, not a silent success.
    QVERIFY_THROWS_EXCEPTION(ReportError,
                             sample.report.writePdf(model, dir.filePath(QStringLiteral("no/such/dir/x.pdf"))));
}

// Both ways of writing a PDF go through a hidden part file: the target
// changes only once the file is complete, keeps its mode, and a target that
// is a symbolic link is written where it leads, the link staying.
void TestEngineLayout::pdfFileAppearsWhole()
{
    SampleReport sample(rooms({{10}}));
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.pdf"));
    const QString link = dir.filePath(QStringLiteral("link.pdf"));
    {
        QFile old(real);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the report of yesterday");
    }
    QVERIFY(::chmod(QFile::encodeName(real).constData(), 0640) == 0);
    QVERIFY(QFile::link(real, link));
    const auto oldBytes = [&] {
        QFile file(real);
        return file.open(QIODevice::ReadOnly) && file.readAll() == "the report of yesterday";
    };
    const auto entries = [&] {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    const QStringList both{QStringLiteral("link.pdf"), QStringLiteral("real.pdf")};

    // A generation that fails half-way: the part file was there, and is gone.
    QStringList heard;
    sample.throwAtSeq = 5;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             sample.report.writePdf(link, [&](const QString &part) { heard << part; }));
    QCOMPARE(heard.size(), 2);
    QVERIFY2(QFileInfo(heard[0]).fileName().startsWith(QStringLiteral(".real.pdf.")), qPrintable(heard[0]));
    QVERIFY(heard[0].endsWith(QStringLiteral(".part")));
    QVERIFY(heard[1].isEmpty());
    QVERIFY(oldBytes());
    QCOMPARE(entries(), both);

    sample.throwAtSeq = 0;
    for (const bool generated : {true, false}) {
        if (generated)
            QCOMPARE(sample.report.writePdf(link), 2);
        else
            sample.report.writePdf(sample.report.generate(), link);
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(pdfText(real).contains(QStringLiteral("Sala 1")));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(real).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 07777), 0640);
        QCOMPARE(entries(), both);
    }
}

namespace {
// Rooms, the summary and its totals start entries of the outline.
void markOutline(SampleReport &sample)
{
    Report &r = sample.report;
    r.get<Band>(QStringLiteral("roomHeader"))->setOutlineTitleFrom(r.get<DataText>(QStringLiteral("roomName")));
    r.get<Band>(QStringLiteral("reportSummary"))->setOutlineTitle(QStringLiteral("Resumo"));
    r.get<Band>(QStringLiteral("summaryEnd"))->setOutlineTitleFrom(r.get<Label>(QStringLiteral("sumEndCaption")));
}

// The entries the pages should start, found from the items that print them.
QVector<PdfBookmarks::Bookmark> expectedOutline(const PageModel &model, int rooms)
{
    QVector<PdfBookmarks::Bookmark> expected;
    for (int room = 1; room <= rooms; ++room)
        for (const Placed &p : named(model, QStringLiteral("roomName")))
            if (p.item->text == QStringLiteral("Sala %1").arg(room)) {
                expected.push_back({p.item->text, p.page + 1});
                break;
            }
    expected.push_back({QStringLiteral("Resumo"), named(model, QStringLiteral("sumRoom")).front().page + 1});
    expected.push_back({QStringLiteral("Total"), named(model, QStringLiteral("sumEndCaption")).front().page + 1});
    return expected;
}
} // namespace

void TestEngineLayout::outlineInEveryWriter_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QVector<LotSizes>>("lots");
    const QVector<LotSizes> fewRooms{{60, 60, 60}, {3}, {130}};
    // Summary lines enough for two pages: its total starts an entry on the second.
    const QVector<LotSizes> manyRooms(70, LotSizes{1});
    for (const char *writer : {"saved", "streamed", "printed", "printed range", "printed as laid out"}) {
        QTest::addRow("%s, few rooms", writer) << QString::fromLatin1(writer) << fewRooms;
        QTest::addRow("%s, long summary", writer) << QString::fromLatin1(writer) << manyRooms;
    }
}

// Every way a PDF is written carries the same bookmarks: each opens the page
// where the band that starts it printed; a range keeps those of its pages,
// numbered from its first page.
void TestEngineLayout::outlineInEveryWriter()
{
    QFETCH(QString, writer);
    QFETCH(QVector<LotSizes>, lots);
    SampleReport sample(rooms(lots));
    markOutline(sample);
    const PageModel model = sample.report.generate();
    QVector<PdfBookmarks::Bookmark> expected = expectedOutline(model, int(lots.size()));
    QCOMPARE(int(model.outline().size()), int(expected.size()));
    QVERIFY(expected.back().page > expected.front().page);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("outline.pdf"));
    int from = 0, to = 0;
    if (writer == QLatin1String("saved")) {
        sample.report.writePdf(model, pdf);
    } else if (writer == QLatin1String("streamed")) {
        QCOMPARE(sample.report.writePdf(pdf), model.pageCount());
    } else {
        QPrinter printer(QPrinter::HighResolution);
        sample.report.setPrinterOutputFile(pdf);
        sample.report.setUpPrinter(printer, &model);
        if (writer == QLatin1String("printed range")) {
            from = 2;
            to = model.pageCount() - 1;
        }
        if (writer == QLatin1String("printed as laid out"))
            sample.report.printTo(printer, from, to);
        else
            sample.report.printTo(model, printer, from, to);
    }
    if (from > 0) {
        QVector<PdfBookmarks::Bookmark> inRange;
        for (const PdfBookmarks::Bookmark &b : expected)
            if (b.page >= from && b.page <= to)
                inRange.push_back({b.title, b.page - from + 1});
        expected = inRange;
    }
    QString error;
    const QVector<PdfBookmarks::Bookmark> found = PdfBookmarks::read(pdf, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(found == expected, qPrintable(PdfBookmarks::describe(found) + QStringLiteral("\n--- expected:\n")
                                           + PdfBookmarks::describe(expected)));
    // Titles taken from what the band prints are on the page they open ("Resumo" is a fixed title).
    for (const PdfBookmarks::Bookmark &b : found)
        if (b.title != QLatin1String("Resumo"))
            QVERIFY2(pdfText(pdf, b.page).contains(b.title), qPrintable(b.title));
}

// An outline that cannot be added leaves the file as it was; an outline
// without entries does not touch the file.
void TestEngineLayout::outlineFailureLeavesTheFile()
{
    QTemporaryDir dir;
    const std::vector<OutlineEntry> entries{{QStringLiteral("Sala 1"), 0, 20.0}};
    const QString text = dir.filePath(QStringLiteral("not.pdf"));
    {
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a PDF at all\n");
    }
    QVERIFY_THROWS_EXCEPTION(ReportError, PdfOutline::append(text, entries));
    QFile back(text);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), QByteArray("not a PDF at all\n"));

    // No entry: the file is not touched at all.
    SampleReport sample(rooms({{3}}));
    const QString pdf = dir.filePath(QStringLiteral("plain.pdf"));
    sample.report.writePdf(sample.report.generate(), pdf);
    const QByteArray before = [&] {
        QFile f(pdf);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    PdfOutline::append(pdf, {});
    QFile after(pdf);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
    QString error;
    QVERIFY(PdfBookmarks::read(pdf, &error).isEmpty());
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

QTEST_MAIN(TestEngineLayout)
#include "tst_engine_layout.moc"
