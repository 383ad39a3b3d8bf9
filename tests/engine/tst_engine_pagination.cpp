// Pagination of nested reports: where kept-together blocks, titles, group
// footers and anchored regions land when a block is cut at its breaks, the
// break planner's choices as a table, and a randomized check of what every
// generated report must keep (each row once, inside the page, no overlap,
// kept blocks whole, the right page count).
#include "Pagination.h"
#include "Report.h"

#include <QtTest>
#include <functional>
#include <random>

using namespace reportengine;

namespace {
constexpr double Eps = 0.01;

// ---- fixtures -----------------------------------------------------------------

TablePipeline *addTable(Report *owner, const QString &name, const QStringList &fields,
                        const QVector<TablePipeline::Row> &rows = {})
{
    auto table = std::make_unique<TablePipeline>(name, fields, rows);
    TablePipeline *raw = table.get();
    owner->addPipeline(std::move(table));
    return raw;
}

PageSetup customPaper(double width, double height, double margin)
{
    PageSetup setup;
    setup.paper = Paper::Custom;
    setup.customWidthMm = width;
    setup.customHeightMm = height;
    setup.marginLeftMm = setup.marginTopMm = setup.marginRightMm = setup.marginBottomMm = margin;
    return setup;
}

// Child columns are placed from the sub-report's left edge: no margin.
PageSetup childSetup(double width)
{
    return customPaper(width, 297, 0);
}

// "Página N de M" at the top and at the foot of every page.
void addPageNumbers(Report &report, double bandHeight)
{
    report.addBand(BandKind::PageHeader, QStringLiteral("pageHeader"), bandHeight)
        ->add<SystemVariable>(QStringLiteral("headerPage"), QRectF(0, 0, 60, 4), SystemVariableKind::PageNoDesc);
    report.addBand(BandKind::PageFooter, QStringLiteral("pageFooter"), bandHeight)
        ->add<SystemVariable>(QStringLiteral("footerPage"), QRectF(0, bandHeight - 4, 60, 4),
                              SystemVariableKind::PageNoDesc);
}

Band *textBand(Band *band, const QString &name, const QString &caption)
{
    band->add<Label>(name, QRectF(0, 0, 40, std::min(band->heightMm(), 4.0)), caption);
    return band;
}

Band *fieldBand(Band *band, const QString &name, const QString &field)
{
    band->add<DataText>(name, QRectF(0, 0, 40, std::min(band->heightMm(), 4.0)), field);
    return band;
}

// A block-mode sub-report whose child is as wide as the element.
Report *addSub(Band *band, const QString &name, double top, bool keepTogether, double width = 100)
{
    auto *sub = band->add<SubReport>(name, QRectF(0, top, width, 1), name + QStringLiteral("Child"));
    sub->setKeepTogether(keepTogether);
    Report *child = sub->childReport();
    child->setPageSetup(childSetup(width));
    return child;
}

QStringList ids(const QString &prefix, int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << prefix + QString::number(i);
    return out;
}

// One detail band of the given height per id.
QStringList addRows(Report *report, const QString &name, const QStringList &rowIds, double height)
{
    QVector<TablePipeline::Row> rows;
    for (const QString &id : rowIds)
        rows.append({id});
    report->setPipeline(addTable(report, name, {QStringLiteral("ID")}, rows));
    fieldBand(report->addBand(BandKind::Detail, name + QStringLiteral("Row"), height), name + QStringLiteral("Id"),
              QStringLiteral("ID"));
    return rowIds;
}

// A legend: a 6 mm title and 5 mm rows.
QStringList addLegend(Report *report, const QString &title, const QStringList &rowIds)
{
    textBand(report->addBand(BandKind::Title, title + QStringLiteral("Title"), 6), title + QStringLiteral("Caption"), title);
    return QStringList{title} + addRows(report, title, rowIds, 5);
}

// Lots grouped by LOT: header "lote N", rows r1, r2, ... numbered across
// lots, and optionally a footer "fim lote N". Returns the texts in print order.
struct LotShape {
    double header = 5;
    double row = 5;
    double footer = 0; // 0: no footer
    bool keepTogether = false;
};

QStringList addLots(Report *report, const QVector<int> &rowsPerLot, const LotShape &shape)
{
    QVector<TablePipeline::Row> rows;
    QStringList order;
    int n = 1;
    for (int lot = 1; lot <= rowsPerLot.size(); ++lot) {
        const QString head = QStringLiteral("lote %1").arg(lot), foot = QStringLiteral("fim lote %1").arg(lot);
        order << head;
        for (int i = 0; i < rowsPerLot[lot - 1]; ++i) {
            const QString id = QStringLiteral("r%1").arg(n++);
            rows.append({id, lot, head, foot});
            order << id;
        }
        if (shape.footer > 0)
            order << foot;
    }
    report->setPipeline(addTable(report, QStringLiteral("lots"),
                                 {QStringLiteral("ID"), QStringLiteral("LOT"), QStringLiteral("HEAD"), QStringLiteral("FOOT")},
                                 rows));
    Group *group = report->addGroup(QStringLiteral("lotGroup"), QStringLiteral("LOT"));
    group->setKeepTogether(shape.keepTogether);
    fieldBand(group->addHeader(QStringLiteral("lotHeader"), shape.header), QStringLiteral("lotHead"), QStringLiteral("HEAD"));
    if (shape.footer > 0)
        fieldBand(group->addFooter(QStringLiteral("lotFooter"), shape.footer), QStringLiteral("lotFoot"),
                  QStringLiteral("FOOT"));
    fieldBand(report->addBand(BandKind::Detail, QStringLiteral("lotRow"), shape.row), QStringLiteral("lotId"),
              QStringLiteral("ID"));
    return order;
}

// Where a text (or an item without text, by its element's name) landed:
// page and rectangle, once per occurrence.
struct Found {
    int page;
    QRectF rect;
};

std::vector<Found> find(const PageModel &model, const QString &textOrName)
{
    std::vector<Found> found;
    for (int p = 0; p < model.pageCount(); ++p)
        for (const PageItem &item : model.pages[size_t(p)].items)
            if (item.text == textOrName || (item.text.isEmpty() && item.name == textOrName))
                found.push_back({p, item.rect});
    return found;
}

// One line per page: "p1: lote 1@10 r1@15 ..." (page number texts left out).
QString layoutOf(const PageModel &model)
{
    QStringList lines;
    for (int p = 0; p < model.pageCount(); ++p) {
        QStringList texts;
        for (const PageItem &item : model.pages[size_t(p)].items)
            if (item.kind == PageItem::Kind::Text && !item.text.startsWith(QStringLiteral("Página")))
                texts << QStringLiteral("%1@%2").arg(item.text).arg(item.rect.top());
        lines << QStringLiteral("p%1: %2").arg(p).arg(texts.join(QLatin1Char(' ')));
    }
    return lines.join(QLatin1Char('\n'));
}

// ---- placement cases ----------------------------------------------------------

// The page of the placement cases: 80 mm of content, y 10 to 90.
constexpr double PaperWidth = 120, PaperHeight = 100, Margin = 5, PageNoBand = 5;
constexpr double ContentTop = Margin + PageNoBand, ContentBottom = PaperHeight - Margin - PageNoBand;

struct At {
    QString text;
    int page;
    double y;
};
using Ats = QVector<At>;
// Builds a case on a main report that has only its page set-up and page
// numbers; returns the texts that must print once each, in reading order.
using Build = std::function<QStringList(Report &)>;

// Lead rows of 10 mm in the main report, then a growing summary band whose
// block-mode sub-report "outer" holds what the case builds: returns the
// child report of "outer".
Report *leadThenOuter(Report &main, int lead, QStringList &order)
{
    order << addRows(&main, QStringLiteral("lead"), ids(QStringLiteral("lead"), 1, lead), 10);
    Band *holder = main.addBand(BandKind::Summary, QStringLiteral("holder"), 1);
    holder->setStretch(true);
    return addSub(holder, QStringLiteral("outer"), 0, false, 110);
}

// A block-mode sub-report "inner" in a growing summary band of outer:
// returns its child report, at nesting depth 2.
Report *innerOf(Report *outer, bool keepTogether)
{
    Band *summary = outer->addBand(BandKind::Summary, QStringLiteral("outerSummary"), 1);
    summary->setStretch(true);
    return addSub(summary, QStringLiteral("inner"), 0, keepTogether);
}

// A spanning list in the main report's summary after lead rows of leadHeight.
Report *leadThenSpanning(Report &main, int lead, double leadHeight, QStringList &order)
{
    order << addRows(&main, QStringLiteral("lead"), ids(QStringLiteral("lead"), 1, lead), leadHeight);
    Band *holder = main.addBand(BandKind::Summary, QStringLiteral("holder"), 1);
    auto *sub = holder->add<SubReport>(QStringLiteral("list"), QRectF(0, 0, 100, 1), QStringLiteral("listChild"));
    sub->setSpanPages(true);
    sub->childReport()->setPageSetup(childSetup(100));
    return sub->childReport();
}

// Two kept lists stacked in a growing band and a signature region anchored
// to its bottom: line 5 mm and caption "Inspetor" 6 mm below the region's top.
QStringList addSignedLists(Report *report, int listRows, int legendRows)
{
    Band *band = report->addBand(BandKind::Summary, QStringLiteral("signed"), 16);
    band->setStretch(true);
    QStringList order = addRows(addSub(band, QStringLiteral("list"), 0, true), QStringLiteral("s"),
                                ids(QStringLiteral("s"), 1, listRows), 5);
    order << addLegend(addSub(band, QStringLiteral("legend"), 2, true), QStringLiteral("Legenda"),
                       ids(QStringLiteral("L"), 1, legendRows));
    auto *signatures = band->add<Region>(QStringLiteral("signatures"), QRectF(0, 6, 100, 10));
    signatures->setAnchorBottom(true);
    signatures->add<Line>(QStringLiteral("signLine"), QRectF(10, 5, 40, 1));
    signatures->add<Label>(QStringLiteral("signCaption"), QRectF(10, 6, 40, 4), QStringLiteral("Inspetor"));
    return order << QStringLiteral("Inspetor");
}
} // namespace

Q_DECLARE_METATYPE(Build)
Q_DECLARE_METATYPE(Ats)

using Breaks = std::vector<BlockBreak>;
using Keeps = std::vector<KeepSpan>;
Q_DECLARE_METATYPE(Breaks)
Q_DECLARE_METATYPE(Keeps)

class TestEnginePagination : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void breakPlanner_data();
    void breakPlanner();
    void nestedBlocks_data();
    void nestedBlocks();
    void pageFlow_data();
    void pageFlow();
    void cutBandItems_data();
    void cutBandItems();
    void randomReports();

private:
    void placementColumns();
    void verifyPlacement();
};

// ---- break planner --------------------------------------------------------------

static Breaks at(std::initializer_list<double> ys, std::initializer_list<double> glued = {})
{
    Breaks out;
    for (double y : ys)
        out.push_back({y, false});
    for (double y : glued)
        out.push_back({y, true});
    return out;
}

static Breaks everyTen(double to)
{
    Breaks out;
    for (double y = 10; y <= to + Eps; y += 10)
        out.push_back({y, false});
    return out;
}

void TestEnginePagination::breakPlanner_data()
{
    QTest::addColumn<Breaks>("breaks");
    QTest::addColumn<Keeps>("keeps");
    QTest::addColumn<double>("freshRoom");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("room");
    QTest::addColumn<bool>("atColumnTop");
    QTest::addColumn<double>("cut");    // choose
    QTest::addColumn<double>("anyCut"); // chooseAny

    QTest::newRow("lowest break that fits") << everyTen(40) << Keeps{} << 100.0 << 0.0 << 35.0 << false << 30.0 << 30.0;
    QTest::newRow("break on the limit fits") << everyTen(40) << Keeps{} << 100.0 << 0.0 << 30.0 << false << 30.0 << 30.0;
    QTest::newRow("break at the start is no cut") << everyTen(30) << Keeps{} << 100.0 << 10.0 << 5.0 << false << -1.0 << -1.0;
    QTest::newRow("nothing within the room") << at({50}) << Keeps{} << 100.0 << 0.0 << 40.0 << true << -1.0 << -1.0;
    QTest::newRow("no breaks") << Breaks{} << Keeps{} << 100.0 << 0.0 << 40.0 << true << -1.0 << -1.0;
    QTest::newRow("top of the block is no cut") << at({0}) << Keeps{} << 100.0 << 0.0 << 40.0 << true << -1.0 << -1.0;
    QTest::newRow("glued breaks are passed over") << at({10}, {20, 30}) << Keeps{} << 100.0 << 0.0 << 35.0 << false
                                                  << 10.0 << 30.0;
    QTest::newRow("only glued breaks") << at({}, {10}) << Keeps{} << 100.0 << 0.0 << 15.0 << true << -1.0 << 10.0;
    QTest::newRow("same place twice: glue wins, order does not matter")
        << Breaks{{20, false}, {10, false}, {20, true}} << Keeps{} << 100.0 << 0.0 << 25.0 << false << 10.0 << 20.0;
    QTest::newRow("inside a keep that fits a column") << everyTen(40) << Keeps{{15, 45}} << 50.0 << 0.0 << 42.0
                                                      << false << 10.0 << 40.0;
    QTest::newRow("edges of a keep are allowed") << everyTen(40) << Keeps{{10, 30}} << 50.0 << 0.0 << 35.0 << false
                                                 << 30.0 << 30.0;
    QTest::newRow("keep exactly a column high still holds") << everyTen(60) << Keeps{{0, 50}} << 50.0 << 0.0 << 45.0
                                                            << true << -1.0 << 40.0;
    QTest::newRow("keep taller than a column, starting on this column top")
        << everyTen(60) << Keeps{{0, 50}} << 49.0 << 0.0 << 45.0 << true << 40.0 << 40.0;
    QTest::newRow("tall keep further down: cut before it") << everyTen(80) << Keeps{{20, 90}} << 50.0 << 0.0 << 45.0
                                                           << true << 20.0 << 40.0;
    QTest::newRow("tall keep starting here, fresh column: cut inside")
        << everyTen(80) << Keeps{{20, 90}} << 50.0 << 20.0 << 45.0 << true << 60.0 << 60.0;
    QTest::newRow("tall keep starting here, column in use: refused")
        << everyTen(80) << Keeps{{20, 90}} << 50.0 << 20.0 << 45.0 << false << -1.0 << 60.0;
    QTest::newRow("tall keep already cut once: cut freely")
        << everyTen(80) << Keeps{{20, 90}} << 50.0 << 30.0 << 45.0 << false << 70.0 << 70.0;
    QTest::newRow("keep that fits inside a tall one still holds")
        << everyTen(80) << Keeps{{20, 90}, {40, 60}} << 50.0 << 20.0 << 35.0 << true << 40.0 << 50.0;
    QTest::newRow("glued top of a keep: cut above it")
        << at({10, 20, 50}, {30}) << Keeps{{30, 60}} << 50.0 << 0.0 << 55.0 << false << 20.0 << 50.0;
}

void TestEnginePagination::breakPlanner()
{
    QFETCH(Breaks, breaks);
    QFETCH(Keeps, keeps);
    QFETCH(double, freshRoom);
    QFETCH(double, from);
    QFETCH(double, room);
    QFETCH(bool, atColumnTop);
    QFETCH(double, cut);
    QFETCH(double, anyCut);
    const BreakPlanner planner(breaks, keeps, freshRoom);
    QCOMPARE(planner.choose(from, room, atColumnTop), cut);
    QCOMPARE(planner.chooseAny(from, room), anyCut);
}

// ---- placement: nested blocks and the page flow --------------------------------

void TestEnginePagination::placementColumns()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<Ats>("expected");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("knownBug"); // empty: none
}

void TestEnginePagination::verifyPlacement()
{
    QFETCH(Build, build);
    QFETCH(Ats, expected);
    QFETCH(int, pages);
    QFETCH(QString, knownBug);

    Report main(QStringLiteral("main"));
    main.setPageSetup(customPaper(PaperWidth, PaperHeight, Margin));
    addPageNumbers(main, PageNoBand);
    const QStringList order = build(main);
    const PageModel model = main.generate();
    const QString layout = layoutOf(model);

    // Every row once, in reading order (page, then top, then left), and
    // inside the content area of its page.
    QStringList wrong;
    std::tuple<int, double, double> previous{-1, 0, 0};
    for (const QString &text : order) {
        const std::vector<Found> found = find(model, text);
        if (found.size() != 1) {
            wrong << QStringLiteral("%1 printed %2 times").arg(text).arg(found.size());
            continue;
        }
        const Found &f = found.front();
        const std::tuple<int, double, double> place{f.page, f.rect.top(), f.rect.left()};
        if (place <= previous)
            wrong << QStringLiteral("%1 out of order").arg(text);
        previous = place;
        if (f.rect.top() < ContentTop - Eps || f.rect.bottom() > ContentBottom + Eps)
            wrong << QStringLiteral("%1 outside the content area (%2 to %3)").arg(text).arg(f.rect.top()).arg(f.rect.bottom());
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; ")) + QLatin1Char('\n') + layout));
    for (int p = 0; p < model.pageCount(); ++p)
        QCOMPARE(model.itemsNamed(p, QStringLiteral("footerPage")).front()->text,
                 QStringLiteral("Página %1 de %2").arg(p + 1).arg(model.pageCount()));

    for (const At &a : expected) {
        const std::vector<Found> found = find(model, a.text);
        if (found.empty())
            wrong << QStringLiteral("%1 missing").arg(a.text);
        else if (found.front().page != a.page || qAbs(found.front().rect.top() - a.y) > Eps)
            wrong << QStringLiteral("%1 on p%2 at %3, expected p%4 at %5")
                         .arg(a.text).arg(found.front().page).arg(found.front().rect.top()).arg(a.page).arg(a.y);
    }
    if (pages > 0 && model.pageCount() != pages)
        wrong << QStringLiteral("%1 pages, expected %2").arg(model.pageCount()).arg(pages);
    if (!knownBug.isEmpty())
        QEXPECT_FAIL("", qPrintable(knownBug), Continue);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; ")) + QLatin1Char('\n') + layout));
}

// A band of the main report holds a block-mode sub-report whose child holds
// kept sub-reports or kept groups. Content runs from y 10 to 90 on every page.
void TestEnginePagination::nestedBlocks_data()
{
    placementColumns();

    QTest::newRow("legend near the foot moves whole, title with it")
        << Build([](Report &main) {
               QStringList order;
               Report *outer = leadThenOuter(main, 0, order);
               order << addRows(outer, QStringLiteral("a"), ids(QStringLiteral("a"), 1, 14), 5);
               return order << addLegend(innerOf(outer, true), QStringLiteral("Legenda"), ids(QStringLiteral("L"), 1, 4));
           })
        // 14 rows fill y 10 to 80; the title alone would fit under them.
        << Ats{{"a14", 0, 75}, {"Legenda", 1, 10}, {"L1", 1, 16}, {"L4", 1, 31}} << 2 << QString();

    QTest::newRow("legend that fits at the foot stays, the list after it moves")
        << Build([](Report &main) {
               QStringList order;
               Report *outer = leadThenOuter(main, 0, order);
               order << addRows(outer, QStringLiteral("a"), ids(QStringLiteral("a"), 1, 10), 5);
               Band *summary = outer->addBand(BandKind::Summary, QStringLiteral("outerSummary"), 3);
               summary->setStretch(true);
               order << addLegend(addSub(summary, QStringLiteral("legend"), 0, true), QStringLiteral("Legenda"),
                                  ids(QStringLiteral("L"), 1, 4));
               // A list stacked under the legend, in the same band.
               return order << addRows(addSub(summary, QStringLiteral("after"), 2, false), QStringLiteral("z"),
                                       ids(QStringLiteral("z"), 1, 3), 5);
           })
        // 10 rows, then the 26 mm legend ends exactly at the foot.
        << Ats{{"Legenda", 0, 60}, {"L4", 0, 81}, {"z1", 1, 10}} << 2 << QString();

    QTest::newRow("kept list taller than a page starts a new page and is cut there")
        << Build([](Report &main) {
               QStringList order;
               Report *outer = leadThenOuter(main, 3, order);
               return order << addRows(innerOf(outer, true), QStringLiteral("b"), ids(QStringLiteral("b"), 1, 20), 5);
           })
        << Ats{{"lead3", 0, 30}, {"b1", 1, 10}, {"b16", 1, 85}, {"b17", 2, 10}, {"b20", 2, 25}} << 3 << QString();

    QTest::newRow("kept list taller than a page after rows of its own block")
        << Build([](Report &main) {
               QStringList order;
               Report *outer = leadThenOuter(main, 0, order);
               order << addRows(outer, QStringLiteral("a"), ids(QStringLiteral("a"), 1, 3), 5);
               return order << addRows(innerOf(outer, true), QStringLiteral("b"), ids(QStringLiteral("b"), 1, 20), 5);
           })
        // The rows before it stay; the kept list is cut only from a page top.
        << Ats{{"a3", 0, 20}, {"b1", 1, 10}, {"b16", 1, 85}, {"b17", 2, 10}} << 3 << QString();

    QTest::newRow("signatures at the bottom of a band that ends the page")
        << Build([](Report &main) {
               QStringList order;
               Report *outer = leadThenOuter(main, 3, order);
               return order << addSignedLists(outer, 4, 2);
           })
        // Band y 40 to 90: lists 20 + 16 mm, the region's 10 mm at its bottom.
        << Ats{{"s1", 0, 40}, {"Legenda", 0, 61}, {"L2", 0, 72}, {"signLine", 0, 85}, {"Inspetor", 0, 86}} << 1
        << QString();

    QTest::newRow("signatures go with the last list when the band is cut")
        << Build([](Report &main) {
               QStringList order;
               Report *outer = leadThenOuter(main, 0, order);
               return order << addSignedLists(outer, 12, 2);
           })
        // 90 mm band: cut at the legend's top; the region keeps its 3 mm gap.
        << Ats{{"s12", 0, 65}, {"Legenda", 1, 10}, {"L2", 1, 21}, {"signLine", 1, 34}, {"Inspetor", 1, 35}} << 2
        << QString();

    QTest::newRow("group footer that would start a page goes with the last row")
        << Build([](Report &main) {
               QStringList order;
               Report *outer = leadThenOuter(main, 0, order);
               LotShape shape;
               shape.footer = 5;
               return order << addLots(innerOf(outer, true), {15, 2}, shape);
           })
        // Header and 15 rows fill the page: the footer alone would start page 2.
        << Ats{{"r14", 0, 80}, {"r15", 1, 10}, {"fim lote 1", 1, 15}, {"lote 2", 1, 20}} << 2 << QString();

    QTest::newRow("group footer that fits at the foot stays")
        << Build([](Report &main) {
               QStringList order;
               Report *outer = leadThenOuter(main, 0, order);
               LotShape shape;
               shape.footer = 5;
               return order << addLots(innerOf(outer, true), {14, 3}, shape);
           })
        << Ats{{"r14", 0, 80}, {"fim lote 1", 0, 85}, {"lote 2", 1, 10}} << 2 << QString();

    QTest::newRow("kept group that does not fit at the foot moves whole")
        << Build([](Report &main) {
               QStringList order;
               Report *outer = leadThenOuter(main, 0, order);
               LotShape shape;
               shape.footer = 5;
               shape.keepTogether = true;
               return order << addLots(innerOf(outer, false), {10, 6}, shape);
           })
        << Ats{{"fim lote 1", 0, 65}, {"lote 2", 1, 10}, {"fim lote 2", 1, 45}} << 2 << QString();

    QTest::newRow("block cut across three pages")
        << Build([](Report &main) {
               QStringList order;
               Report *outer = leadThenOuter(main, 0, order);
               LotShape shape;
               shape.keepTogether = true;
               return order << addLots(innerOf(outer, false), {4, 4, 4, 4, 4, 4, 4, 4}, shape);
           })
        // Three 25 mm lots a page.
        << Ats{{"lote 3", 0, 60}, {"lote 4", 1, 10}, {"r24", 1, 80}, {"lote 7", 2, 10}, {"r32", 2, 55}} << 3
        << QString();

    QTest::newRow("kept group in a tall kept list under a group header")
        << Build([](Report &main) {
               main.setPipeline(addTable(&main, QStringLiteral("rooms"), {QStringLiteral("ROOM")},
                                         {{QStringLiteral("sala 1")}}));
               fieldBand(main.addGroup(QStringLiteral("room"), QStringLiteral("ROOM"))->addHeader(QStringLiteral("roomHeader"), 10),
                         QStringLiteral("roomName"), QStringLiteral("ROOM"));
               Band *holder = main.addBand(BandKind::Detail, QStringLiteral("holder"), 1);
               holder->setStretch(true);
               LotShape shape;
               shape.keepTogether = true;
               return QStringList{QStringLiteral("sala 1")}
                   << addLots(addSub(holder, QStringLiteral("lots"), 0, true), {8, 8}, shape);
           })
        // The 90 mm list goes under the room's header; its 45 mm lots are
        // cut between, not inside.
        << Ats{{"lote 1", 0, 20}, {"r8", 0, 60}, {"lote 2", 1, 10}, {"r16", 1, 50}} << 2
        << QString();
}

void TestEnginePagination::nestedBlocks()
{
    verifyPlacement();
}

// The page flow: main report and spanning sub-reports, where titles and
// group headers are held for what follows and kept groups are buffered.
void TestEnginePagination::pageFlow_data()
{
    placementColumns();

    QTest::newRow("group header at the foot goes with its first row")
        << Build([](Report &main) { return addLots(&main, {14, 3}, LotShape()); })
        << Ats{{"r14", 0, 80}, {"lote 2", 1, 10}, {"r15", 1, 15}} << 2 << QString();

    QTest::newRow("kept group that does not fit moves whole")
        << Build([](Report &main) {
               LotShape shape;
               shape.footer = 5;
               shape.keepTogether = true;
               return addLots(&main, {10, 6}, shape);
           })
        << Ats{{"fim lote 1", 0, 65}, {"lote 2", 1, 10}, {"fim lote 2", 1, 45}} << 2 << QString();

    QTest::newRow("kept group taller than a page: header with the first row, footer with the last")
        << Build([](Report &main) {
               LotShape shape;
               shape.header = 10;
               shape.row = 10;
               shape.footer = 5;
               shape.keepTogether = true;
               return addLots(&main, {6, 7}, shape);
           })
        << Ats{{"fim lote 1", 0, 80}, {"lote 2", 1, 10}, {"r7", 1, 20}, {"r12", 1, 70}, {"r13", 2, 10},
               {"fim lote 2", 2, 20}}
        << 3 << QString();

    QTest::newRow("report title goes with the first part of a block taller than a page")
        << Build([](Report &main) {
               textBand(main.addBand(BandKind::Title, QStringLiteral("title"), 6), QStringLiteral("titleText"),
                        QStringLiteral("Relatório"));
               Band *holder = main.addBand(BandKind::Detail, QStringLiteral("holder"), 1);
               holder->setStretch(true);
               return QStringList{QStringLiteral("Relatório")}
                   << addRows(addSub(holder, QStringLiteral("list"), 0, false), QStringLiteral("b"),
                              ids(QStringLiteral("b"), 1, 20), 5);
           })
        // The 100 mm list is cut from the page top, the 6 mm title above it.
        << Ats{{"Relatório", 0, 10}, {"b1", 0, 16}, {"b14", 0, 81}, {"b15", 1, 10}} << 2
        << QString();

    QTest::newRow("group header of a spanning list at the foot goes with its first row")
        << Build([](Report &main) {
               QStringList order;
               Report *list = leadThenSpanning(main, 6, 12, order);
               return order << addLots(list, {3}, LotShape());
           })
        // Lead rows end at 82: room for the header alone.
        << Ats{{"lead6", 0, 70}, {"lote 1", 1, 10}, {"r1", 1, 15}} << 2
        << QString();

    QTest::newRow("kept group under the header of its outer group")
        << Build([](Report &main) {
               QVector<TablePipeline::Row> rows;
               QStringList order{QStringLiteral("sala 1"), QStringLiteral("lote 1")};
               int n = 0;
               for (int room = 1; room <= 2; ++room) {
                   if (room == 2)
                       order << QStringLiteral("sala 2") << QStringLiteral("lote 2");
                   for (int i = 0; i < room + 1; ++i) {
                       const QString id = QStringLiteral("r%1").arg(++n);
                       rows.append({id, QStringLiteral("sala %1").arg(room), QStringLiteral("lote %1").arg(room),
                                    QStringLiteral("fim lote %1").arg(room)});
                       order << id;
                   }
                   order << QStringLiteral("fim lote %1").arg(room);
               }
               main.setPipeline(addTable(&main, QStringLiteral("rows"),
                                         {QStringLiteral("ID"), QStringLiteral("ROOM"), QStringLiteral("LOT"),
                                          QStringLiteral("FOOT")},
                                         rows));
               fieldBand(main.addGroup(QStringLiteral("room"), QStringLiteral("ROOM"))->addHeader(QStringLiteral("roomHeader"), 10),
                         QStringLiteral("roomName"), QStringLiteral("ROOM"));
               Group *lot = main.addGroup(QStringLiteral("lot"), QStringLiteral("LOT"));
               lot->setKeepTogether(true);
               fieldBand(lot->addHeader(QStringLiteral("lotHeader"), 5), QStringLiteral("lotName"), QStringLiteral("LOT"));
               fieldBand(lot->addFooter(QStringLiteral("lotFooter"), 5), QStringLiteral("lotEnd"), QStringLiteral("FOOT"));
               fieldBand(main.addBand(BandKind::Detail, QStringLiteral("row"), 10), QStringLiteral("rowId"),
                         QStringLiteral("ID"));
               return order;
           })
        // Room 1 ends at 50; lot 2 (40 mm) fits the 40 mm left, but not
        // under the 10 mm header of room 2 it goes with.
        << Ats{{"fim lote 1", 0, 45}, {"sala 2", 1, 10}, {"lote 2", 1, 20}, {"fim lote 2", 1, 55}} << 2
        << QString();

    QTest::newRow("kept groups inside a kept group taller than a page")
        << Build([](Report &main) {
               QVector<TablePipeline::Row> rows;
               QStringList order{QStringLiteral("sala 1")};
               int n = 0;
               for (int lot = 1; lot <= 4; ++lot) {
                   order << QStringLiteral("lote %1").arg(lot);
                   for (int i = 0; i < 4; ++i) {
                       const QString id = QStringLiteral("r%1").arg(++n);
                       rows.append({id, QStringLiteral("sala 1"), QStringLiteral("lote %1").arg(lot)});
                       order << id;
                   }
               }
               main.setPipeline(addTable(&main, QStringLiteral("rows"),
                                         {QStringLiteral("ID"), QStringLiteral("ROOM"), QStringLiteral("LOT")}, rows));
               Group *room = main.addGroup(QStringLiteral("room"), QStringLiteral("ROOM"));
               room->setKeepTogether(true);
               fieldBand(room->addHeader(QStringLiteral("roomHeader"), 5), QStringLiteral("roomName"), QStringLiteral("ROOM"));
               Group *lot = main.addGroup(QStringLiteral("lot"), QStringLiteral("LOT"));
               lot->setKeepTogether(true);
               fieldBand(lot->addHeader(QStringLiteral("lotHeader"), 5), QStringLiteral("lotName"), QStringLiteral("LOT"));
               fieldBand(main.addBand(BandKind::Detail, QStringLiteral("row"), 10), QStringLiteral("rowId"),
                         QStringLiteral("ID"));
               return order;
           })
        // 45 mm lots: one a page after the first.
        << Ats{{"lote 1", 0, 15}, {"lote 2", 1, 10}, {"r8", 1, 45}, {"lote 3", 2, 10}, {"lote 4", 3, 10}} << 4
        << QString();

    QTest::newRow("kept group of a spanning list that starts low on the page")
        << Build([](Report &main) {
               QStringList order;
               Report *list = leadThenSpanning(main, 5, 10, order);
               LotShape shape;
               shape.keepTogether = true;
               return order << addLots(list, {10}, shape);
           })
        // 55 mm lot, 30 mm left under the lead rows: a fresh page holds it.
        << Ats{{"lead5", 0, 50}, {"lote 1", 1, 10}, {"r10", 1, 60}} << 2
        << QString();
}

void TestEnginePagination::pageFlow()
{
    verifyPlacement();
}

// What a band holds besides the sub-report it is cut through stays inside
// the content area of the pages it lands on.
using Decorate = std::function<void(Band *)>;
Q_DECLARE_METATYPE(Decorate)

void TestEnginePagination::cutBandItems_data()
{
    QTest::addColumn<Decorate>("decorate");
    QTest::addColumn<double>("captionHeight"); // of each row's caption beside its own list
    QTest::addColumn<QString>("knownBug");
    QTest::newRow("captions no taller than the rows beside them") << Decorate() << 3.0 << QString();
    QTest::newRow("caption taller than the first row beside it")
        << Decorate() << 4.0 << QString();
    QTest::newRow("frame stretched with the band")
        << Decorate([](Band *band) {
               band->add<Shape>(QStringLiteral("frame"), QRectF(0, 0, 110, 2))->setStretchWithParent(true);
           })
        << 3.0 << QString();
}

void TestEnginePagination::cutBandItems()
{
    QFETCH(Decorate, decorate);
    QFETCH(double, captionHeight);
    QFETCH(QString, knownBug);
    Report main(QStringLiteral("main"));
    main.setPageSetup(customPaper(PaperWidth, PaperHeight, Margin));
    addPageNumbers(main, PageNoBand);
    Band *band = main.addBand(BandKind::Summary, QStringLiteral("band"), 2);
    band->setStretch(true);
    if (decorate)
        decorate(band);
    // 20 rows of 7 mm: a caption and a list of two 3 mm lines beside it.
    Report *outer = addSub(band, QStringLiteral("outer"), 0, false);
    QVector<TablePipeline::Row> rows;
    for (int i = 1; i <= 20; ++i)
        rows.append({QStringLiteral("a%1").arg(i)});
    TablePipeline *captions = addTable(outer, QStringLiteral("captions"), {QStringLiteral("ID")}, rows);
    outer->setPipeline(captions);
    Band *row = outer->addBand(BandKind::Detail, QStringLiteral("row"), 2);
    row->setStretch(true);
    row->add<DataText>(QStringLiteral("caption"), QRectF(0, 0, 15, captionHeight), QStringLiteral("ID"));
    auto *sub = row->add<SubReport>(QStringLiteral("lines"), QRectF(20, 0, 80, 1), QStringLiteral("linesChild"));
    sub->childReport()->setPageSetup(childSetup(80));
    TablePipeline *lines = addTable(sub->childReport(), QStringLiteral("lines"), {QStringLiteral("ID"), QStringLiteral("OF")});
    for (int i = 1; i <= 20; ++i)
        for (int j = 1; j <= 2; ++j)
            lines->appendRow({QStringLiteral("a%1.%2").arg(i).arg(j), QStringLiteral("a%1").arg(i)});
    lines->setFilter([captions](const TablePipeline::Row &r) { return r[1] == captions->value(QStringLiteral("ID")); });
    sub->childReport()->setPipeline(lines);
    fieldBand(sub->childReport()->addBand(BandKind::Detail, QStringLiteral("line"), 3), QStringLiteral("lineId"),
              QStringLiteral("ID"));

    const PageModel model = main.generate();
    QCOMPARE(model.pageCount(), 2);
    QStringList outside;
    for (int p = 0; p < model.pageCount(); ++p)
        for (const PageItem &item : model.pages[size_t(p)].items) {
            const bool pageBand = item.name == QLatin1String("headerPage") || item.name == QLatin1String("footerPage");
            if (!pageBand && (item.rect.top() < ContentTop - Eps || item.rect.bottom() > ContentBottom + Eps))
                outside << QStringLiteral("p%1 %2 '%3' %4 to %5").arg(p).arg(item.name, item.text).arg(item.rect.top())
                               .arg(item.rect.bottom());
        }
    if (!knownBug.isEmpty())
        QEXPECT_FAIL("", qPrintable(knownBug), Continue);
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral("; "))));
}

// ---- randomized layout --------------------------------------------------------

namespace {
// The page of the generated reports: 150 x 120 mm, 5 mm margins and page
// numbers in 6 mm bands: content from y 11 to 109, one or two 70 mm columns.
constexpr double GenWidth = 150, GenHeight = 120, GenMargin = 5, GenPageNo = 6;
constexpr double GenTop = GenMargin + GenPageNo, GenBottom = GenHeight - GenMargin - GenPageNo;
constexpr double Indent = 15;  // a row's sub-reports sit right of its id
constexpr double IdWidth = 14;

struct GenGroup {
    double header = 0, footer = 0; // 0: no band
    bool keep = false, newPage = false;
};

struct GenReport;
struct GenSub {
    bool keep = false;
    std::unique_ptr<GenReport> child;
};

// One report of a generated template: the main report or a block-mode child.
struct GenReport {
    int depth = 0;
    int columns = 1;
    double title = 0, columnHeader = 0, summary = 0; // 0: no band
    bool summaryNewPage = false;
    std::vector<GenGroup> groups;
    double detail = 5;
    bool tall = false; // detail band taller than a page
    std::vector<GenSub> subs;
    TablePipeline *table = nullptr;
    int rows = 0; // over all its instances
};

// A kept-together group or sub-report instance: its rows are ids[from, to).
struct GenKeep {
    double height = 0;
    int from = 0, to = 0;
    bool flow = false;       // a group of the main report (buffered), not a block's keep span
    bool gluedAbove = false; // right under a title or group header
};

QString describe(const GenReport &r)
{
    QStringList parts;
    if (r.depth == 0)
        parts << QStringLiteral("cols=%1").arg(r.columns);
    if (r.columnHeader > 0)
        parts << QStringLiteral("colhdr=%1").arg(r.columnHeader);
    if (r.title > 0)
        parts << QStringLiteral("title=%1").arg(r.title);
    QStringList groups;
    for (const GenGroup &g : r.groups)
        groups << QStringLiteral("%1%2/%3%4").arg(g.keep ? "K" : "").arg(g.header).arg(g.footer).arg(g.newPage ? " np" : "");
    if (!groups.isEmpty())
        parts << QStringLiteral("groups[%1]").arg(groups.join(QStringLiteral(", ")));
    parts << QStringLiteral("row=%1%2").arg(r.detail).arg(r.tall ? " TALL" : "");
    QStringList subs;
    for (const GenSub &s : r.subs)
        subs << QStringLiteral("%1{%2}").arg(s.keep ? "K" : "").arg(describe(*s.child));
    if (!subs.isEmpty())
        parts << QStringLiteral("subs[%1]").arg(subs.join(QStringLiteral(", ")));
    if (r.summary > 0)
        parts << QStringLiteral("summary=%1%2").arg(r.summary).arg(r.summaryNewPage ? " np" : "");
    parts << QStringLiteral("rows=%1").arg(r.rows);
    return parts.join(QLatin1Char(' '));
}

// Random templates and their data, with the heights the engine must give
// them (bands do not stretch except around their sub-reports).
class Generator {
public:
    explicit Generator(quint32 seed) : rng_(seed) {}

    int pick(int lo, int hi) { return lo + int(rng_() % quint32(hi - lo + 1)); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    double height(double lo, double hi) { return lo + 0.5 * pick(0, int((hi - lo) * 2)); }

    std::unique_ptr<GenReport> templateOf(int depth, int maxDepth)
    {
        auto r = std::make_unique<GenReport>();
        r->depth = depth;
        if (depth == 0) {
            r->columns = chance(50) ? 2 : 1;
            r->columnHeader = chance(25) ? height(2, 6) : 0;
            r->summaryNewPage = chance(20);
        }
        r->title = chance(30) ? height(2, 10) : 0;
        r->summary = chance(30) ? height(2, 10) : 0;
        for (int i = pick(0, 2); i > 0; --i) {
            GenGroup g;
            g.header = chance(75) ? height(2, 10) : 0;
            g.footer = chance(50) ? height(2, 8) : 0;
            g.keep = chance(40);
            g.newPage = depth == 0 && chance(10);
            r->groups.push_back(g);
        }
        const int subChance = depth == 0 ? 70 : depth == 1 ? 50 : 30;
        if (depth < maxDepth && chance(subChance)) {
            for (int i = chance(30) ? 2 : 1; i > 0; --i) {
                GenSub sub;
                sub.keep = chance(50);
                sub.child = templateOf(depth + 1, maxDepth);
                r->subs.push_back(std::move(sub));
            }
        }
        if (!r->subs.empty()) {
            r->detail = height(3, 10); // room for the second sub-report at y 2
        } else if (chance(3)) {
            // Rarely, one band taller than a whole page.
            r->tall = true;
            r->detail = GenBottom - GenTop + height(1, 25);
        } else {
            r->detail = height(2, 15);
        }
        return r;
    }

    // Rows of one instance of t (the rows of its parent row), appended to
    // t's table; returns the height of the instance laid out as a block.
    // glued: its top is glued to what is above it.
    double fill(GenReport &t, const QString &parent, bool glued = false)
    {
        static const int most[] = {25, 6, 4, 3};
        const int count = std::min(pick(t.depth == 0 ? 1 : 0, most[t.depth]), budget_);
        budget_ -= count;
        const int levels = int(t.groups.size());
        std::vector<double> openedAt(size_t(levels), 0);
        std::vector<int> openedFrom(size_t(levels), 0);
        QStringList keys(levels);
        std::vector<bool> openedGlued(size_t(levels), false);
        double c = t.title;
        if (t.title > 0)
            glued = true;
        auto close = [&](int downTo) {
            for (int g = levels - 1; g >= downTo; --g) {
                c += t.groups[size_t(g)].footer;
                if (t.groups[size_t(g)].footer > 0)
                    glued = false;
                if (t.groups[size_t(g)].keep)
                    keeps.push_back({c - openedAt[size_t(g)], openedFrom[size_t(g)], int(ids.size()), t.depth == 0,
                                     openedGlued[size_t(g)]});
            }
        };
        for (int i = 0; i < count; ++i) {
            int level = i == 0 ? 0 : levels;
            for (int g = 0; i > 0 && g < levels; ++g)
                if (chance(25)) {
                    level = g;
                    break;
                }
            if (i > 0)
                close(level);
            for (int g = level; g < levels; ++g) {
                keys[g] = QStringLiteral("k%1").arg(++keyCount_);
                openedAt[size_t(g)] = c;
                openedFrom[size_t(g)] = int(ids.size());
                openedGlued[size_t(g)] = glued;
                c += t.groups[size_t(g)].header;
                if (t.groups[size_t(g)].header > 0)
                    glued = true;
            }
            const QString id = QStringLiteral("r%1").arg(ids.size() + 1);
            ids << id;
            ++t.rows;
            t.table->appendRow({id, parent, levels > 0 ? keys[0] : QString(), levels > 1 ? keys[1] : QString()});
            double row = t.detail;
            for (size_t k = 0; k < t.subs.size(); ++k) {
                GenSub &sub = t.subs[k];
                const int from = int(ids.size());
                // The first sub-report starts with the band, the second below it.
                const bool subGlued = k == 0 && glued;
                const double content = fill(*sub.child, id, subGlued);
                // The sub-report element is 1 mm high: the band grows by the rest.
                row += std::max(0.0, content - 1);
                if (sub.keep && content > Eps)
                    keeps.push_back({content, from, int(ids.size()), false, subGlued});
            }
            c += row;
            glued = false;
        }
        if (count > 0)
            close(0);
        return c + t.summary;
    }

    QStringList ids;            // every row, in print order
    std::vector<GenKeep> keeps; // kept groups and kept sub-reports

private:
    std::mt19937 rng_;
    int budget_ = 400;
    int keyCount_ = 0;
};

// Turns a generated template into report bands (widths: the report's own).
void build(GenReport &g, Report *report, double width, PipelineSource *parent)
{
    const QString d = QString::number(g.depth);
    g.table = addTable(report, QStringLiteral("rows") + d,
                       {QStringLiteral("ID"), QStringLiteral("PARENT"), QStringLiteral("G0"), QStringLiteral("G1")});
    if (parent)
        g.table->setFilter([parent](const TablePipeline::Row &row) { return row[1] == parent->value(QStringLiteral("ID")); });
    report->setPipeline(g.table);
    auto text = [](Band *band, const QString &name, const QString &field, const QString &caption = QString()) {
        const QRectF rect(0, 0, IdWidth, std::min(band->heightMm(), 4.0));
        if (field.isEmpty())
            band->add<Label>(name, rect, caption);
        else
            band->add<DataText>(name, rect, field);
    };
    if (g.title > 0)
        text(report->addBand(BandKind::Title, QStringLiteral("title") + d, g.title), QStringLiteral("titleText") + d,
             QString(), QStringLiteral("título %1").arg(d));
    if (g.columnHeader > 0)
        text(report->addBand(BandKind::ColumnHeader, QStringLiteral("columns") + d, g.columnHeader),
             QStringLiteral("columnText") + d, QString(), QStringLiteral("coluna"));
    for (size_t i = 0; i < g.groups.size(); ++i) {
        const QString field = QStringLiteral("G%1").arg(i);
        Group *group = report->addGroup(QStringLiteral("group") + d + field, field);
        group->setKeepTogether(g.groups[i].keep);
        group->setNewPage(g.groups[i].newPage);
        if (g.groups[i].header > 0)
            text(group->addHeader(QStringLiteral("head") + d + field, g.groups[i].header), QStringLiteral("headText") + d,
                 field);
        if (g.groups[i].footer > 0)
            text(group->addFooter(QStringLiteral("foot") + d + field, g.groups[i].footer), QStringLiteral("footText") + d,
                 field);
    }
    Band *detail = report->addBand(BandKind::Detail, QStringLiteral("row") + d, g.detail);
    // Beside sub-reports the id is no taller than their shortest band: a cut
    // between their bands would go through it (cutBandItems, "caption taller
    // than the first row beside it").
    detail->add<DataText>(QStringLiteral("id") + d, QRectF(0, 0, IdWidth, g.subs.empty() ? std::min(g.detail, 4.0) : 2.0),
                          QStringLiteral("ID"));
    if (g.tall)
        detail->add<Shape>(QStringLiteral("tallBox"), QRectF(Indent, 0, 10, g.detail));
    if (!g.subs.empty())
        detail->setStretch(true);
    for (size_t i = 0; i < g.subs.size(); ++i) {
        auto *sub = detail->add<SubReport>(QStringLiteral("sub%1_%2").arg(d).arg(i), QRectF(Indent, 2.0 * i, width - Indent, 1),
                                           QStringLiteral("child%1_%2").arg(d).arg(i));
        sub->setKeepTogether(g.subs[i].keep);
        sub->childReport()->setPageSetup(childSetup(width - Indent));
        build(*g.subs[i].child, sub->childReport(), width - Indent, g.table);
    }
    if (g.summary > 0) {
        Band *summary = report->addBand(BandKind::Summary, QStringLiteral("summary") + d, g.summary);
        summary->setNewPage(g.summaryNewPage);
        text(summary, QStringLiteral("summaryText") + d, QString(), QStringLiteral("fim %1").arg(d));
    }
}

// Sum of the bands that glue to their neighbours (titles, group headers and
// footers) over the whole template: a kept block with that much room to
// spare in a fresh column can always be placed whole.
double glueSlack(const GenReport &g)
{
    double slack = g.title;
    for (const GenGroup &group : g.groups)
        slack += group.header + group.footer;
    for (const GenSub &sub : g.subs)
        slack += glueSlack(*sub.child);
    return slack;
}

bool overlap(const QRectF &a, const QRectF &b)
{
    const QRectF common = a.intersected(b);
    return common.width() > Eps && common.height() > Eps;
}

// The invariants of one generated report; empty when all hold.
QStringList checkInvariants(const PageModel &model, const GenReport &main, const Generator &gen)
{
    QStringList failures;
    const int pageCount = model.pageCount();
    const double columnWidth = (GenWidth - 2 * GenMargin) / main.columns;
    const double fresh = GenBottom - GenTop - main.columnHeader;

    // Page numbers: "Página N de M" with the final page count on every page.
    for (int p = 0; p < pageCount; ++p)
        for (const QString &name : {QStringLiteral("headerPage"), QStringLiteral("footerPage")}) {
            const auto items = model.itemsNamed(p, name);
            const QString expected = QStringLiteral("Página %1 de %2").arg(p + 1).arg(pageCount);
            if (items.size() != 1 || items.front()->text != expected)
                failures << QStringLiteral("p%1 %2: %3, expected %4").arg(p).arg(name)
                                .arg(items.empty() ? QStringLiteral("none") : items.front()->text, expected);
        }

    // Every row printed exactly once, in print order: (page, column, top, left) grows.
    struct Where {
        int page = -1, column = 0;
        QRectF rect;
    };
    QHash<QString, Where> where;
    for (int p = 0; p < pageCount; ++p)
        for (const PageItem &item : model.pages[size_t(p)].items)
            if (item.kind == PageItem::Kind::Text && item.text.startsWith(QLatin1Char('r'))) {
                if (where.contains(item.text))
                    failures << QStringLiteral("%1 printed twice (p%2 and p%3)").arg(item.text).arg(where[item.text].page).arg(p);
                where.insert(item.text, {p, int((item.rect.left() - GenMargin + Eps) / columnWidth), item.rect});
            }
    std::tuple<int, int, double, double> previous{-1, 0, 0, 0};
    for (const QString &id : gen.ids) {
        if (!where.contains(id)) {
            failures << QStringLiteral("%1 not printed").arg(id);
            continue;
        }
        const Where &w = where[id];
        const std::tuple<int, int, double, double> place{w.page, w.column, w.rect.top(), w.rect.left()};
        if (place <= previous)
            failures << QStringLiteral("%1 out of order (p%2 column %3 y %4)").arg(id).arg(w.page).arg(w.column).arg(w.rect.top());
        previous = place;
    }

    // Inside the page: the page header and footer within the margins, the
    // rest between them. Excluded: the box of a band taller than a page,
    // which cannot fit anywhere and is placed whole in its first part.
    for (int p = 0; p < pageCount; ++p)
        for (const PageItem &item : model.pages[size_t(p)].items) {
            if (item.name == QLatin1String("tallBox"))
                continue;
            const bool pageBand = item.name == QLatin1String("headerPage") || item.name == QLatin1String("footerPage");
            const double top = pageBand ? GenMargin : GenTop, bottom = pageBand ? GenHeight - GenMargin : GenBottom;
            const QRectF &r = item.rect;
            if (r.left() < GenMargin - Eps || r.right() > GenWidth - GenMargin + Eps || r.top() < top - Eps
                || r.bottom() > bottom + Eps)
                failures << QStringLiteral("p%1 %2 '%3' outside the page: x %4 to %5, y %6 to %7")
                                .arg(p).arg(item.name, item.text).arg(r.left()).arg(r.right()).arg(r.top()).arg(r.bottom());
        }

    // No two texts of a page overlap: every band's texts sit apart by
    // construction, so any overlap is two bands placed on each other.
    for (int p = 0; p < pageCount; ++p) {
        std::vector<const PageItem *> texts;
        for (const PageItem &item : model.pages[size_t(p)].items)
            if (item.kind == PageItem::Kind::Text)
                texts.push_back(&item);
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t j = i + 1; j < texts.size(); ++j)
                if (overlap(texts[i]->rect, texts[j]->rect))
                    failures << QStringLiteral("p%1 '%2' overlaps '%3' at y %4").arg(p).arg(texts[i]->text, texts[j]->text)
                                    .arg(texts[j]->rect.top());
    }

    // A kept block that fits in a fresh column, with room to spare for the
    // bands glued to it, has all its rows on one page and one column. A kept
    // block inside one that only fits without that room is left out: the
    // outer one may have to be cut anywhere.
    const double slack = glueSlack(main);
    for (const GenKeep &k : gen.keeps) {
        if (k.from == k.to || k.height + slack > fresh + Eps)
            continue;
        bool unsure = false;
        for (const GenKeep &outer : gen.keeps) {
            if (&outer == &k || outer.from > k.from || k.to > outer.to)
                continue;
            if (outer.height > fresh - slack + Eps && outer.height <= fresh + Eps)
                unsure = true;
            // Known: kept groups inside a kept group taller than a column
            // are not kept in the page flow (pageFlow, "kept groups inside a
            // kept group taller than a page").
            if (k.flow && outer.flow && outer.height > fresh + Eps)
                unsure = true;
            // Known: a kept range taller than a column that sits under a
            // title or group header never starts a column, so none of its
            // breaks is allowed and the block is cut anywhere (nestedBlocks,
            // "kept group in a tall kept list under a group header").
            if (outer.gluedAbove && outer.height > fresh + Eps)
                unsure = true;
        }
        if (unsure)
            continue;
        const Where first = where.value(gen.ids[k.from]);
        for (int i = k.from + 1; i < k.to; ++i) {
            const Where w = where.value(gen.ids[i]);
            if (w.page != first.page || w.column != first.column) {
                failures << QStringLiteral("kept %1 (%2 mm, %3 to %4) split: %5 on p%6 column %7, %8 on p%9 column %10")
                                .arg(k.flow ? "group" : "block").arg(k.height).arg(gen.ids[k.from], gen.ids[k.to - 1])
                                .arg(gen.ids[k.from]).arg(first.page).arg(first.column)
                                .arg(gen.ids[i]).arg(w.page).arg(w.column);
                break;
            }
        }
    }
    return failures;
}
} // namespace

// A few hundred generated reports, each checked against the invariants.
// R08_PAGINATION_ITERATION=n runs only iteration n and prints its pages.
void TestEnginePagination::randomReports()
{
    constexpr quint32 Seed = 20261110;
    constexpr int Iterations = 300;
    bool only = false;
    const int single = qEnvironmentVariableIntValue("R08_PAGINATION_ITERATION", &only);
    QStringList failures;
    int pages = 0;
    for (int iteration = only ? single : 0; iteration < (only ? single + 1 : Iterations); ++iteration) {
        Generator gen(Seed + quint32(iteration));
        std::unique_ptr<GenReport> shape = gen.templateOf(0, gen.chance(50) ? 2 : 3);
        Report main(QStringLiteral("main"));
        PageSetup setup = customPaper(GenWidth, GenHeight, GenMargin);
        setup.columnCount = shape->columns;
        main.setPageSetup(setup);
        addPageNumbers(main, GenPageNo);
        build(*shape, &main, setup.effectiveColumnWidthMm(), nullptr);
        gen.fill(*shape, QString());
        const PageModel model = main.generate();
        pages += model.pageCount();
        if (only)
            qInfo().noquote() << describe(*shape) << '\n' << layoutOf(model);
        const QStringList found = checkInvariants(model, *shape, gen);
        if (!found.isEmpty())
            failures << QStringLiteral("iteration %1 (seed %2, %3 pages): %4\n    template: %5")
                            .arg(iteration).arg(Seed + quint32(iteration)).arg(model.pageCount())
                            .arg(found.mid(0, 3).join(QStringLiteral("; ")), describe(*shape));
    }
    qInfo("%d reports, %d pages", only ? 1 : Iterations, pages);
    for (const QString &failure : failures)
        qWarning().noquote() << failure;
    QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 generated reports break the invariants (above)").arg(failures.size())));
}

QTEST_MAIN(TestEnginePagination)
#include "tst_engine_pagination.moc"
