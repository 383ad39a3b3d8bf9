// Pagination of nested reports: where kept-together blocks, titles, group
// footers and anchored regions land when a block is cut at its breaks, the
// break planner's choices as a table, and a randomized check of what every
// generated report must keep (each text once and in order, inside the page,
// no overlap, kept blocks whole, no group footer alone at a column top, the
// right page count).
#include "Pagination_p.h"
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
    report.setPageNoDescFormat(QStringLiteral("Página %1 de %2"));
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
    textBand(report->addBand(BandKind::Title, title + QStringLiteral("Title"), 6), title + QStringLiteral("Caption"),
             title);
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
    report->setPipeline(
        addTable(report, QStringLiteral("lots"),
                 {QStringLiteral("ID"), QStringLiteral("LOT"), QStringLiteral("HEAD"), QStringLiteral("FOOT")}, rows));
    Group *group = report->addGroup(QStringLiteral("lotGroup"), QStringLiteral("LOT"));
    group->setKeepTogether(shape.keepTogether);
    fieldBand(group->addHeader(QStringLiteral("lotHeader"), shape.header), QStringLiteral("lotHead"),
              QStringLiteral("HEAD"));
    if (shape.footer > 0)
        fieldBand(group->addFooter(QStringLiteral("lotFooter"), shape.footer), QStringLiteral("lotFoot"),
                  QStringLiteral("FOOT"));
    fieldBand(report->addBand(BandKind::Detail, QStringLiteral("lotRow"), shape.row), QStringLiteral("lotId"),
              QStringLiteral("ID"));
    return order;
}

// Rooms of lots: room header "sala N" and footer "fim sala N" around lots
// shaped as in addLots (lots numbered across rooms). Returns the texts in
// print order.
struct RoomShape {
    double header = 10;
    double footer = 5;
    LotShape lot;
};

QStringList addRooms(Report *report, const QVector<QVector<int>> &rowsPerLot, const RoomShape &shape)
{
    QVector<TablePipeline::Row> rows;
    QStringList order;
    int n = 1, lot = 0;
    for (int room = 1; room <= rowsPerLot.size(); ++room) {
        const QString sala = QStringLiteral("sala %1").arg(room);
        order << sala;
        for (int count : rowsPerLot[room - 1]) {
            const QString head = QStringLiteral("lote %1").arg(++lot);
            order << head;
            for (int i = 0; i < count; ++i) {
                const QString id = QStringLiteral("r%1").arg(n++);
                rows.append({id, sala, QStringLiteral("fim ") + sala, head, QStringLiteral("fim ") + head});
                order << id;
            }
            if (shape.lot.footer > 0)
                order << QStringLiteral("fim ") + head;
        }
        if (shape.footer > 0)
            order << QStringLiteral("fim ") + sala;
    }
    report->setPipeline(addTable(report, QStringLiteral("rooms"),
                                 {QStringLiteral("ID"), QStringLiteral("ROOM"), QStringLiteral("ROOMEND"),
                                  QStringLiteral("LOT"), QStringLiteral("LOTEND")},
                                 rows));
    Group *roomGroup = report->addGroup(QStringLiteral("roomGroup"), QStringLiteral("ROOM"));
    fieldBand(roomGroup->addHeader(QStringLiteral("roomHeader"), shape.header), QStringLiteral("roomHead"),
              QStringLiteral("ROOM"));
    if (shape.footer > 0)
        fieldBand(roomGroup->addFooter(QStringLiteral("roomFooter"), shape.footer), QStringLiteral("roomFoot"),
                  QStringLiteral("ROOMEND"));
    Group *lotGroup = report->addGroup(QStringLiteral("lotGroup"), QStringLiteral("LOT"));
    lotGroup->setKeepTogether(shape.lot.keepTogether);
    fieldBand(lotGroup->addHeader(QStringLiteral("lotHeader"), shape.lot.header), QStringLiteral("lotHead"),
              QStringLiteral("LOT"));
    if (shape.lot.footer > 0)
        fieldBand(lotGroup->addFooter(QStringLiteral("lotFooter"), shape.lot.footer), QStringLiteral("lotFoot"),
                  QStringLiteral("LOTEND"));
    fieldBand(report->addBand(BandKind::Detail, QStringLiteral("lotRow"), shape.lot.row), QStringLiteral("lotId"),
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

// One line per page: "p1: lote 1@5,10 r1@5,15 ..." (x,y; page number texts left out).
QString layoutOf(const PageModel &model)
{
    QStringList lines;
    for (int p = 0; p < model.pageCount(); ++p) {
        QStringList texts;
        for (const PageItem &item : model.pages[size_t(p)].items)
            if (item.kind == PageItem::Kind::Text && !item.text.startsWith(QStringLiteral("Página")))
                texts << QStringLiteral("%1@%2,%3").arg(item.text).arg(item.rect.left()).arg(item.rect.top());
        lines << QStringLiteral("p%1: %2").arg(p).arg(texts.join(QLatin1Char(' ')));
    }
    return lines.join(QLatin1Char('\n'));
}

// ---- placement cases ----------------------------------------------------------

// The page of the placement cases: 80 mm of content, y 10 to 90.
constexpr double PaperWidth = 120, PaperHeight = 100, Margin = 5, PageNoBand = 5;
constexpr double ContentTop = Margin + PageNoBand, ContentBottom = PaperHeight - Margin - PageNoBand;

// The placement cases' paper, with page numbers at the top and the foot.
void setUpPlacementPage(Report &main)
{
    main.setPageSetup(customPaper(PaperWidth, PaperHeight, Margin));
    addPageNumbers(main, PageNoBand);
}

// Every text of order once, in reading order (page, then column of the main
// report, then top, then left), and inside the content area of its page.
QStringList orderFaults(const PageModel &model, const QStringList &order, double columnWidth)
{
    QStringList wrong;
    std::tuple<int, int, double, double> previous{-1, 0, 0, 0};
    for (const QString &text : order) {
        const std::vector<Found> found = find(model, text);
        if (found.size() != 1) {
            wrong << QStringLiteral("%1 printed %2 times").arg(text).arg(found.size());
            continue;
        }
        const Found &f = found.front();
        const std::tuple<int, int, double, double> place{f.page, int((f.rect.left() - Margin + Eps) / columnWidth),
                                                         f.rect.top(), f.rect.left()};
        if (place <= previous)
            wrong << QStringLiteral("%1 out of order").arg(text);
        previous = place;
        if (f.rect.top() < ContentTop - Eps || f.rect.bottom() > ContentBottom + Eps)
            wrong << QStringLiteral("%1 outside the content area (%2 to %3)")
                         .arg(text)
                         .arg(f.rect.top())
                         .arg(f.rect.bottom());
    }
    return wrong;
}

struct At {
    QString text;
    int page;
    double y;
    double x = -1; // checked when set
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

// A spanning list in band at x (no rows yet): its child report.
Report *addSpanning(Band *band, double x, double width = 100)
{
    auto *sub = band->add<SubReport>(band->name() + QStringLiteral("List"), QRectF(x, 0, width - x, 1),
                                     band->name() + QStringLiteral("ListChild"));
    sub->setSpanPages(true);
    sub->childReport()->setPageSetup(childSetup(width - x));
    return sub->childReport();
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
    void reprintedHeaders_data();
    void reprintedHeaders();
    void lotCut_data();
    void lotCut();
    void randomReports();
    void pageHeaderNeverOutgrowsItsPage();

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
    QTest::newRow("break on the limit fits")
        << everyTen(40) << Keeps{} << 100.0 << 0.0 << 30.0 << false << 30.0 << 30.0;
    QTest::newRow("break at the start is no cut")
        << everyTen(30) << Keeps{} << 100.0 << 10.0 << 5.0 << false << -1.0 << -1.0;
    QTest::newRow("nothing within the room") << at({50}) << Keeps{} << 100.0 << 0.0 << 40.0 << true << -1.0 << -1.0;
    QTest::newRow("no breaks") << Breaks{} << Keeps{} << 100.0 << 0.0 << 40.0 << true << -1.0 << -1.0;
    QTest::newRow("top of the block is no cut") << at({0}) << Keeps{} << 100.0 << 0.0 << 40.0 << true << -1.0 << -1.0;
    QTest::newRow("glued breaks are passed over")
        << at({10}, {20, 30}) << Keeps{} << 100.0 << 0.0 << 35.0 << false << 10.0 << 30.0;
    QTest::newRow("only glued breaks") << at({}, {10}) << Keeps{} << 100.0 << 0.0 << 15.0 << true << -1.0 << 10.0;
    QTest::newRow("same place twice: glue wins, order does not matter")
        << Breaks{{20, false}, {10, false}, {20, true}} << Keeps{} << 100.0 << 0.0 << 25.0 << false << 10.0 << 20.0;
    QTest::newRow("inside a keep that fits a column")
        << everyTen(40) << Keeps{{15, 45}} << 50.0 << 0.0 << 42.0 << false << 10.0 << 40.0;
    QTest::newRow("edges of a keep are allowed")
        << everyTen(40) << Keeps{{10, 30}} << 50.0 << 0.0 << 35.0 << false << 30.0 << 30.0;
    QTest::newRow("keep exactly a column high still holds")
        << everyTen(60) << Keeps{{0, 50}} << 50.0 << 0.0 << 45.0 << true << -1.0 << 40.0;
    QTest::newRow("keep taller than a column, starting on this column top")
        << everyTen(60) << Keeps{{0, 50}} << 49.0 << 0.0 << 45.0 << true << 40.0 << 40.0;
    QTest::newRow("tall keep further down: cut before it")
        << everyTen(80) << Keeps{{20, 90}} << 50.0 << 0.0 << 45.0 << true << 20.0 << 40.0;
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
}

void TestEnginePagination::verifyPlacement()
{
    QFETCH(Build, build);
    QFETCH(Ats, expected);
    QFETCH(int, pages);

    Report main(QStringLiteral("main"));
    setUpPlacementPage(main);
    const QStringList order = build(main);
    const PageModel model = main.generate();
    const QString layout = layoutOf(model);

    for (int p = 0; p < model.pageCount(); ++p)
        QCOMPARE(model.itemsNamed(p, QStringLiteral("footerPage")).front()->text,
                 QStringLiteral("Página %1 de %2").arg(p + 1).arg(model.pageCount()));

    QStringList wrong = orderFaults(model, order, main.pageSetup().effectiveColumnWidthMm());

    for (const At &a : expected) {
        const std::vector<Found> found = find(model, a.text);
        if (found.empty())
            wrong << QStringLiteral("%1 missing").arg(a.text);
        else if (found.front().page != a.page || qAbs(found.front().rect.top() - a.y) > Eps
                 || (a.x >= 0 && qAbs(found.front().rect.left() - a.x) > Eps))
            wrong << QStringLiteral("%1 on p%2 at %3,%4, expected p%5 at %6,%7")
                         .arg(a.text)
                         .arg(found.front().page)
                         .arg(found.front().rect.left())
                         .arg(found.front().rect.top())
                         .arg(a.page)
                         .arg(a.x >= 0 ? QString::number(a.x) : QStringLiteral("x"))
                         .arg(a.y);
    }
    if (pages > 0 && model.pageCount() != pages)
        wrong << QStringLiteral("%1 pages, expected %2").arg(model.pageCount()).arg(pages);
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
               return order << addLegend(innerOf(outer, true), QStringLiteral("Legenda"),
                                         ids(QStringLiteral("L"), 1, 4));
           })
        // 14 rows fill y 10 to 80; the title alone would fit under them.
        << Ats{{QStringLiteral("a14"), 0, 75},
               {QStringLiteral("Legenda"), 1, 10},
               {QStringLiteral("L1"), 1, 16},
               {QStringLiteral("L4"), 1, 31}}
        << 2;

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
        << Ats{{QStringLiteral("Legenda"), 0, 60}, {QStringLiteral("L4"), 0, 81}, {QStringLiteral("z1"), 1, 10}} << 2;

    QTest::newRow("kept list taller than a page starts a new page and is cut there")
        << Build([](Report &main) {
               QStringList order;
               Report *outer = leadThenOuter(main, 3, order);
               return order << addRows(innerOf(outer, true), QStringLiteral("b"), ids(QStringLiteral("b"), 1, 20), 5);
           })
        << Ats{{QStringLiteral("lead3"), 0, 30},
               {QStringLiteral("b1"), 1, 10},
               {QStringLiteral("b16"), 1, 85},
               {QStringLiteral("b17"), 2, 10},
               {QStringLiteral("b20"), 2, 25}}
        << 3;

    QTest::newRow("kept list taller than a page after rows of its own block")
        << Build([](Report &main) {
               QStringList order;
               Report *outer = leadThenOuter(main, 0, order);
               order << addRows(outer, QStringLiteral("a"), ids(QStringLiteral("a"), 1, 3), 5);
               return order << addRows(innerOf(outer, true), QStringLiteral("b"), ids(QStringLiteral("b"), 1, 20), 5);
           })
        // The rows before it stay; the kept list is cut only from a page top.
        << Ats{{QStringLiteral("a3"), 0, 20},
               {QStringLiteral("b1"), 1, 10},
               {QStringLiteral("b16"), 1, 85},
               {QStringLiteral("b17"), 2, 10}}
        << 3;

    QTest::newRow("signatures at the bottom of a band that ends the page")
        << Build([](Report &main) {
               QStringList order;
               Report *outer = leadThenOuter(main, 3, order);
               return order << addSignedLists(outer, 4, 2);
           })
        // Band y 40 to 90: lists 20 + 16 mm, the region's 10 mm at its bottom.
        << Ats{{QStringLiteral("s1"), 0, 40},
               {QStringLiteral("Legenda"), 0, 61},
               {QStringLiteral("L2"), 0, 72},
               {QStringLiteral("signLine"), 0, 85},
               {QStringLiteral("Inspetor"), 0, 86}}
        << 1;

    QTest::newRow("signatures go with the last list when the band is cut")
        << Build([](Report &main) {
               QStringList order;
               Report *outer = leadThenOuter(main, 0, order);
               return order << addSignedLists(outer, 12, 2);
           })
        // 90 mm band: cut at the legend's top; the region keeps its 3 mm gap.
        << Ats{{QStringLiteral("s12"), 0, 65},
               {QStringLiteral("Legenda"), 1, 10},
               {QStringLiteral("L2"), 1, 21},
               {QStringLiteral("signLine"), 1, 34},
               {QStringLiteral("Inspetor"), 1, 35}}
        << 2;

    QTest::newRow("group footer that would start a page goes with the last row")
        << Build([](Report &main) {
               QStringList order;
               Report *outer = leadThenOuter(main, 0, order);
               LotShape shape;
               shape.footer = 5;
               return order << addLots(innerOf(outer, true), {15, 2}, shape);
           })
        // Header and 15 rows fill the page: the footer alone would start page 2.
        << Ats{{QStringLiteral("r14"), 0, 80},
               {QStringLiteral("r15"), 1, 10},
               {QStringLiteral("fim lote 1"), 1, 15},
               {QStringLiteral("lote 2"), 1, 20}}
        << 2;

    QTest::newRow("group footer that fits at the foot stays") << Build([](Report &main) {
        QStringList order;
        Report *outer = leadThenOuter(main, 0, order);
        LotShape shape;
        shape.footer = 5;
        return order << addLots(innerOf(outer, true), {14, 3}, shape);
    }) << Ats{{QStringLiteral("r14"), 0, 80}, {QStringLiteral("fim lote 1"), 0, 85}, {QStringLiteral("lote 2"), 1, 10}}
                                                              << 2;

    QTest::newRow("kept group that does not fit at the foot moves whole") << Build([](Report &main) {
        QStringList order;
        Report *outer = leadThenOuter(main, 0, order);
        LotShape shape;
        shape.footer = 5;
        shape.keepTogether = true;
        return order << addLots(innerOf(outer, false), {10, 6}, shape);
    })
                                                                          << Ats{{QStringLiteral("fim lote 1"), 0, 65},
                                                                                 {QStringLiteral("lote 2"), 1, 10},
                                                                                 {QStringLiteral("fim lote 2"), 1, 45}}
                                                                          << 2;

    QTest::newRow("block cut across three pages") << Build([](Report &main) {
        QStringList order;
        Report *outer = leadThenOuter(main, 0, order);
        LotShape shape;
        shape.keepTogether = true;
        return order << addLots(innerOf(outer, false), {4, 4, 4, 4, 4, 4, 4, 4}, shape);
    })
                                                  // Three 25 mm lots a page.
                                                  << Ats{{QStringLiteral("lote 3"), 0, 60},
                                                         {QStringLiteral("lote 4"), 1, 10},
                                                         {QStringLiteral("r24"), 1, 80},
                                                         {QStringLiteral("lote 7"), 2, 10},
                                                         {QStringLiteral("r32"), 2, 55}}
                                                  << 3;

    QTest::newRow("kept group in a tall kept list under a group header")
        << Build([](Report &main) {
               main.setPipeline(
                   addTable(&main, QStringLiteral("rooms"), {QStringLiteral("ROOM")}, {{QStringLiteral("sala 1")}}));
               fieldBand(main.addGroup(QStringLiteral("room"), QStringLiteral("ROOM"))
                             ->addHeader(QStringLiteral("roomHeader"), 10),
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
        << Ats{{QStringLiteral("lote 1"), 0, 20},
               {QStringLiteral("r8"), 0, 60},
               {QStringLiteral("lote 2"), 1, 10},
               {QStringLiteral("r16"), 1, 50}}
        << 2;

    QTest::newRow("kept list that fits a page in a band that does not")
        << Build([](Report &main) {
               Band *holder = main.addBand(BandKind::Summary, QStringLiteral("holder"), 10);
               holder->setStretch(true);
               return addLegend(addSub(holder, QStringLiteral("legend"), 0, true), QStringLiteral("Legenda"),
                                ids(QStringLiteral("L"), 1, 14));
           })
        // The 76 mm legend fits; the band's 9 mm below it do not.
        << Ats{{QStringLiteral("Legenda"), 0, 10}, {QStringLiteral("L13"), 0, 76}, {QStringLiteral("L14"), 0, 81}} << 0;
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

    QTest::newRow("group header at the foot goes with its first row") << Build([](Report &main) {
        return addLots(&main, {14, 3}, LotShape());
    }) << Ats{{QStringLiteral("r14"), 0, 80}, {QStringLiteral("lote 2"), 1, 10}, {QStringLiteral("r15"), 1, 15}}
                                                                      << 2;

    QTest::newRow("kept group that does not fit moves whole") << Build([](Report &main) {
        LotShape shape;
        shape.footer = 5;
        shape.keepTogether = true;
        return addLots(&main, {10, 6}, shape);
    })
                                                              << Ats{{QStringLiteral("fim lote 1"), 0, 65},
                                                                     {QStringLiteral("lote 2"), 1, 10},
                                                                     {QStringLiteral("fim lote 2"), 1, 45}}
                                                              << 2;

    QTest::newRow("kept group taller than a page: header with the first row, footer with the last") << Build(
        [](Report &main) {
            LotShape shape;
            shape.header = 10;
            shape.row = 10;
            shape.footer = 5;
            shape.keepTogether = true;
            return addLots(&main, {6, 7}, shape);
        }) << Ats{{QStringLiteral("fim lote 1"), 0, 80}, {QStringLiteral("lote 2"), 1, 10},
                  {QStringLiteral("r7"), 1, 20},         {QStringLiteral("r12"), 1, 70},
                  {QStringLiteral("r13"), 2, 10},        {QStringLiteral("fim lote 2"), 2, 20}} << 3;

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
        << Ats{{QStringLiteral("Relatório"), 0, 10},
               {QStringLiteral("b1"), 0, 16},
               {QStringLiteral("b14"), 0, 81},
               {QStringLiteral("b15"), 1, 10}}
        << 2;

    QTest::newRow("group header of a spanning list at the foot goes with its first row")
        << Build([](Report &main) {
               QStringList order;
               Report *list = leadThenSpanning(main, 6, 12, order);
               return order << addLots(list, {3}, LotShape());
           })
        // Lead rows end at 82: room for the header alone.
        << Ats{{QStringLiteral("lead6"), 0, 70}, {QStringLiteral("lote 1"), 1, 10}, {QStringLiteral("r1"), 1, 15}} << 2;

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
               main.setPipeline(addTable(
                   &main, QStringLiteral("rows"),
                   {QStringLiteral("ID"), QStringLiteral("ROOM"), QStringLiteral("LOT"), QStringLiteral("FOOT")},
                   rows));
               fieldBand(main.addGroup(QStringLiteral("room"), QStringLiteral("ROOM"))
                             ->addHeader(QStringLiteral("roomHeader"), 10),
                         QStringLiteral("roomName"), QStringLiteral("ROOM"));
               Group *lot = main.addGroup(QStringLiteral("lot"), QStringLiteral("LOT"));
               lot->setKeepTogether(true);
               fieldBand(lot->addHeader(QStringLiteral("lotHeader"), 5), QStringLiteral("lotName"),
                         QStringLiteral("LOT"));
               fieldBand(lot->addFooter(QStringLiteral("lotFooter"), 5), QStringLiteral("lotEnd"),
                         QStringLiteral("FOOT"));
               fieldBand(main.addBand(BandKind::Detail, QStringLiteral("row"), 10), QStringLiteral("rowId"),
                         QStringLiteral("ID"));
               return order;
           })
        // Room 1 ends at 50; lot 2 (40 mm) fits the 40 mm left, but not
        // under the 10 mm header of room 2 it goes with.
        << Ats{{QStringLiteral("fim lote 1"), 0, 45},
               {QStringLiteral("sala 2"), 1, 10},
               {QStringLiteral("lote 2"), 1, 20},
               {QStringLiteral("fim lote 2"), 1, 55}}
        << 2;

    QTest::newRow("kept groups inside a kept group taller than a page") << Build([](Report &main) {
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
                                                                        << Ats{{QStringLiteral("lote 1"), 0, 15},
                                                                               {QStringLiteral("lote 2"), 1, 10},
                                                                               {QStringLiteral("r8"), 1, 45},
                                                                               {QStringLiteral("lote 3"), 2, 10},
                                                                               {QStringLiteral("lote 4"), 3, 10}}
                                                                        << 4;

    QTest::newRow("kept group of a spanning list that starts low on the page")
        << Build([](Report &main) {
               QStringList order;
               Report *list = leadThenSpanning(main, 5, 10, order);
               LotShape shape;
               shape.keepTogether = true;
               return order << addLots(list, {10}, shape);
           })
        // 55 mm lot, 30 mm left under the lead rows: a fresh page holds it.
        << Ats{{QStringLiteral("lead5"), 0, 50}, {QStringLiteral("lote 1"), 1, 10}, {QStringLiteral("r10"), 1, 60}}
        << 2;

    // A group footer never starts a column alone: when it does not fit below
    // the last block of its group, that block goes along with it.
    QTest::newRow("group footer that would start a page goes with the last row")
        << Build([](Report &main) {
               LotShape shape;
               shape.footer = 5;
               return addLots(&main, {15, 2}, shape);
           })
        // Header and 15 rows fill the page: the footer alone would start page 2.
        << Ats{{QStringLiteral("r14"), 0, 80},
               {QStringLiteral("r15"), 1, 10},
               {QStringLiteral("fim lote 1"), 1, 15},
               {QStringLiteral("lote 2"), 1, 20}}
        << 2;

    QTest::newRow("group footer that fits at the foot stays") << Build([](Report &main) {
        LotShape shape;
        shape.footer = 5;
        return addLots(&main, {14, 3}, shape);
    }) << Ats{{QStringLiteral("r14"), 0, 80}, {QStringLiteral("fim lote 1"), 0, 85}, {QStringLiteral("lote 2"), 1, 10}}
                                                              << 2;

    QTest::newRow("group footer after a kept group takes the whole group along")
        << Build([](Report &main) {
               RoomShape shape;
               shape.lot.row = 10;
               shape.lot.keepTogether = true;
               return addRooms(&main, {{2, 4}}, shape);
           })
        // Lot 2 (45 mm) ends at the foot; with the room's footer it fills page 2.
        << Ats{{QStringLiteral("lote 1"), 0, 20},
               {QStringLiteral("r2"), 0, 35},
               {QStringLiteral("lote 2"), 1, 10},
               {QStringLiteral("r6"), 1, 45},
               {QStringLiteral("fim sala 1"), 1, 55}}
        << 2;

    QTest::newRow("group footer that fits after a kept group stays") << Build([](Report &main) {
        RoomShape shape;
        shape.lot.row = 10;
        shape.lot.keepTogether = true;
        return addRooms(&main, {{2, 3}, {1}}, shape);
    })
                                                                     << Ats{{QStringLiteral("lote 2"), 0, 45},
                                                                            {QStringLiteral("fim sala 1"), 0, 80},
                                                                            {QStringLiteral("sala 2"), 1, 10}}
                                                                     << 2;

    QTest::newRow("group footer of a spanning list goes with the last row")
        << Build([](Report &main) {
               QStringList order;
               Report *list = leadThenSpanning(main, 2, 10, order);
               LotShape shape;
               shape.footer = 5;
               return order << addLots(list, {11, 2}, shape);
           })
        // Lead rows end at 30; lot 1's header and rows fill the rest.
        << Ats{{QStringLiteral("r10"), 0, 80},
               {QStringLiteral("r11"), 1, 10},
               {QStringLiteral("fim lote 1"), 1, 15},
               {QStringLiteral("lote 2"), 1, 20}}
        << 2;

    QTest::newRow("footers of two groups that end together go with the last row")
        << Build([](Report &main) {
               RoomShape shape;
               shape.lot.footer = 5;
               return addRooms(&main, {{12}, {1}}, shape);
           })
        // Headers and 12 rows end at 85: the lot footer alone would fit.
        << Ats{{QStringLiteral("r11"), 0, 75},
               {QStringLiteral("r12"), 1, 10},
               {QStringLiteral("fim lote 1"), 1, 15},
               {QStringLiteral("fim sala 1"), 1, 20}}
        << 2;

    QTest::newRow("kept group and footer taller than a page: the group stays")
        << Build([](Report &main) {
               RoomShape shape;
               shape.lot.keepTogether = true;
               return addRooms(&main, {{1, 15}}, shape);
           })
        // Lot 2 fills page 2 (80 mm): its room's footer cannot join it on any page.
        << Ats{{QStringLiteral("lote 1"), 0, 20},
               {QStringLiteral("lote 2"), 1, 10},
               {QStringLiteral("r16"), 1, 85},
               {QStringLiteral("fim sala 1"), 2, 10}}
        << 3;

    QTest::newRow("kept group of one band inside a kept group taller than a page")
        << Build([](Report &main) {
               main.setPipeline(addTable(&main, QStringLiteral("rooms"),
                                         {QStringLiteral("ROOM"), QStringLiteral("LOT")},
                                         {{QStringLiteral("sala 1"), QStringLiteral("lote 1")}}));
               Group *room = main.addGroup(QStringLiteral("room"), QStringLiteral("ROOM"));
               room->setKeepTogether(true);
               fieldBand(room->addHeader(QStringLiteral("roomHeader"), 15), QStringLiteral("roomName"),
                         QStringLiteral("ROOM"));
               main.addGroup(QStringLiteral("lot"), QStringLiteral("LOT"))->setKeepTogether(true);
               // One 70 mm band: two lists of 35 mm, one under the other.
               Band *row = main.addBand(BandKind::Detail, QStringLiteral("row"), 2);
               row->setStretch(true);
               QStringList order{QStringLiteral("sala 1")};
               order << addRows(addSub(row, QStringLiteral("first"), 0, false), QStringLiteral("a"),
                                ids(QStringLiteral("a"), 1, 7), 5);
               return order << addRows(addSub(row, QStringLiteral("second"), 2, false), QStringLiteral("b"),
                                       ids(QStringLiteral("b"), 1, 7), 5);
           })
        // The room (85 mm) is split. Its 70 mm lot would fit page 2 whole,
        // but the room's header is not left alone on page 1: the lot starts
        // under it and is cut between the rows of its second list.
        << Ats{{QStringLiteral("sala 1"), 0, 10}, {QStringLiteral("a1"), 0, 25}, {QStringLiteral("b1"), 0, 61},
               {QStringLiteral("b5"), 0, 81},     {QStringLiteral("b6"), 1, 10}, {QStringLiteral("b7"), 1, 15}}
        << 2;

    QTest::newRow("group footer after a kept group taller than a page goes with its last row")
        << Build([](Report &main) {
               RoomShape shape;
               shape.lot.keepTogether = true;
               return addRooms(&main, {{29}}, shape);
           })
        // The 150 mm lot is split; its last 16 rows fill page 2.
        << Ats{{QStringLiteral("r13"), 0, 85},
               {QStringLiteral("r28"), 1, 80},
               {QStringLiteral("r29"), 2, 10},
               {QStringLiteral("fim sala 1"), 2, 15}}
        << 3;

    QTest::newRow("group footer after a spanning list goes with the list's last row")
        << Build([](Report &main) {
               main.setPipeline(addTable(&main, QStringLiteral("rooms"),
                                         {QStringLiteral("ROOM"), QStringLiteral("END")},
                                         {{QStringLiteral("sala 1"), QStringLiteral("fim sala 1")}}));
               Group *room = main.addGroup(QStringLiteral("room"), QStringLiteral("ROOM"));
               fieldBand(room->addFooter(QStringLiteral("roomFooter"), 5), QStringLiteral("roomEnd"),
                         QStringLiteral("END"));
               Report *list = addSpanning(main.addBand(BandKind::Detail, QStringLiteral("holder"), 1), 0);
               return addRows(list, QStringLiteral("b"), ids(QStringLiteral("b"), 1, 16), 5)
                      << QStringLiteral("fim sala 1");
           })
        // The list fills page 1.
        << Ats{{QStringLiteral("b15"), 0, 80}, {QStringLiteral("b16"), 1, 10}, {QStringLiteral("fim sala 1"), 1, 15}}
        << 2;

    QTest::newRow("text beside a spanning list at the foot goes with the list")
        << Build([](Report &main) {
               QStringList order = addRows(&main, QStringLiteral("lead"), ids(QStringLiteral("lead"), 1, 13), 6);
               Band *holder = main.addBand(BandKind::Summary, QStringLiteral("holder"), 5);
               textBand(holder, QStringLiteral("caption"), QStringLiteral("Lista"));
               return order << QStringLiteral("Lista")
                            << addRows(addSpanning(holder, 45), QStringLiteral("b"), ids(QStringLiteral("b"), 1, 3), 5);
           })
        // Lead rows end at 88: no room for the 4 mm caption.
        << Ats{{QStringLiteral("lead13"), 0, 82}, {QStringLiteral("Lista"), 1, 10}, {QStringLiteral("b1"), 1, 10}} << 2;

    QTest::newRow("column header of a spanning list that starts at the foot")
        << Build([](Report &main) {
               QStringList order = addRows(&main, QStringLiteral("lead"), ids(QStringLiteral("lead"), 1, 13), 6);
               Report *list = addSpanning(main.addBand(BandKind::Summary, QStringLiteral("holder"), 1), 0);
               textBand(list->addBand(BandKind::ColumnHeader, QStringLiteral("listColumns"), 4),
                        QStringLiteral("listHeading"), QStringLiteral("coluna"));
               return order << addRows(list, QStringLiteral("b"), ids(QStringLiteral("b"), 1, 3), 5);
           })
        // 2 mm left under the lead rows: the header goes to page 2 with the rows.
        << Ats{{QStringLiteral("coluna"), 1, 10}, {QStringLiteral("b1"), 1, 14}} << 2;

    QTest::newRow("band of an empty spanning list keeps its height")
        << Build([](Report &main) {
               QStringList order = addRows(&main, QStringLiteral("a"), ids(QStringLiteral("a"), 1, 2), 4);
               Report *list = addSpanning(main.band(BandKind::Detail), 45);
               TablePipeline *lines = addTable(list, QStringLiteral("lines"),
                                               {QStringLiteral("ID"), QStringLiteral("OF")},
                                               {{QStringLiteral("a2.1"), QStringLiteral("a2")}});
               PipelineSource *rows = main.pipeline();
               lines->setFilter(
                   [rows](const TablePipeline::Row &r) { return r[1] == rows->value(QStringLiteral("ID")); });
               list->setPipeline(lines);
               fieldBand(list->addBand(BandKind::Detail, QStringLiteral("line"), 5), QStringLiteral("lineId"),
                         QStringLiteral("ID"));
               return QStringList{QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a2.1")};
           })
        // a1's list prints nothing: its 4 mm band still holds its 4 mm id.
        << Ats{{QStringLiteral("a1"), 0, 10}, {QStringLiteral("a2"), 0, 14}, {QStringLiteral("a2.1"), 0, 14}} << 1;

    QTest::newRow("spanning list from the second column goes on in the first")
        << Build([](Report &main) {
               main.pageSetup().columnCount = 2; // 55 mm columns
               QStringList order = addRows(&main, QStringLiteral("lead"), ids(QStringLiteral("lead"), 1, 9), 10);
               Group *room = main.addGroup(QStringLiteral("room"), QStringLiteral("ROOM"));
               Report *list = addSpanning(room->addFooter(QStringLiteral("roomFooter"), 1), 0, 55);
               order << addRows(list, QStringLiteral("b"), ids(QStringLiteral("b"), 1, 20), 5);
               textBand(main.addBand(BandKind::Summary, QStringLiteral("end"), 5), QStringLiteral("endText"),
                        QStringLiteral("fim"));
               return order << QStringLiteral("fim");
           })
        // lead9 opens column 2 (x 60), the list follows it to 90 and goes on
        // at the top of page 2's first column, the summary under it.
        << Ats{{QStringLiteral("lead9"), 0, 10, 60},
               {QStringLiteral("b1"), 0, 20, 60},
               {QStringLiteral("b14"), 0, 85, 60},
               {QStringLiteral("b15"), 1, 10, 5},
               {QStringLiteral("fim"), 1, 40, 5}}
        << 2;

    QTest::newRow("kept group of a two-column list that fits neither column where the list starts")
        << Build([](Report &main) {
               QStringList order;
               Report *list = leadThenSpanning(main, 6, 10, order);
               list->pageSetup().columnCount = 2;
               LotShape shape;
               shape.keepTogether = true;
               return order << addLots(list, {6}, shape);
           })
        // The list starts at 70 in both its columns; the 35 mm lot starts page 2.
        << Ats{{QStringLiteral("lead6"), 0, 60}, {QStringLiteral("lote 1"), 1, 10}, {QStringLiteral("r6"), 1, 40}} << 2;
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
    QTest::newRow("captions no taller than the rows beside them") << Decorate() << 3.0;
    QTest::newRow("caption taller than the first row beside it") << Decorate() << 4.0;
    QTest::newRow("frame stretched with the band") << Decorate([](Band *band) {
        band->add<Shape>(QStringLiteral("frame"), QRectF(0, 0, 110, 2))->setStretchWithParent(true);
    }) << 3.0;
}

void TestEnginePagination::cutBandItems()
{
    QFETCH(Decorate, decorate);
    QFETCH(double, captionHeight);
    Report main(QStringLiteral("main"));
    setUpPlacementPage(main);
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
    TablePipeline *lines = addTable(sub->childReport(), QStringLiteral("lines"),
                                    {QStringLiteral("ID"), QStringLiteral("OF")});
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
                outside << QStringLiteral("p%1 %2 '%3' %4 to %5")
                               .arg(p)
                               .arg(item.name, item.text)
                               .arg(item.rect.top())
                               .arg(item.rect.bottom());
        }
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral("; "))));
}

// ---- group headers printed again, rows kept at a cut --------------------------

namespace {
// Rooms of rows: a 10 mm room header that prints again on each page its
// rows go on to, an outline entry per room. Returns the row ids in order.
QStringList addReprintedRooms(Report &main, const QVector<int> &rowsPerRoom, double rowHeight, Report **list)
{
    QVector<TablePipeline::Row> rooms, rows;
    QStringList order;
    int n = 0;
    for (int room = 1; room <= rowsPerRoom.size(); ++room) {
        const QString sala = QStringLiteral("sala %1").arg(room);
        rooms.append({sala});
        for (int i = 0; i < rowsPerRoom[room - 1]; ++i) {
            const QString id = QStringLiteral("r%1").arg(++n);
            rows.append({id, sala});
            order << id;
        }
    }
    Group *group = main.addGroup(QStringLiteral("room"), QStringLiteral("ROOM"));
    group->setReprintHeader(true);
    Band *header = group->addHeader(QStringLiteral("roomHeader"), 10);
    header->setOutlineTitleFrom(
        header->add<DataText>(QStringLiteral("roomName"), QRectF(0, 0, 40, 4), QStringLiteral("ROOM")));
    if (!list) {
        main.setPipeline(addTable(&main, QStringLiteral("rows"), {QStringLiteral("ID"), QStringLiteral("ROOM")}, rows));
        fieldBand(main.addBand(BandKind::Detail, QStringLiteral("row"), rowHeight), QStringLiteral("rowId"),
                  QStringLiteral("ID"));
        return order;
    }
    // One report row per room, its rows in a two-column list flowing down the pages.
    TablePipeline *roomTable = addTable(&main, QStringLiteral("rooms"), {QStringLiteral("ROOM")}, rooms);
    main.setPipeline(roomTable);
    *list = addSpanning(main.addBand(BandKind::Detail, QStringLiteral("holder"), 1), 0);
    PageSetup setup = childSetup(100);
    setup.columnCount = 2;
    setup.columnWidthMm = 50;
    setup.columnPositionsMm = {0, 50};
    (*list)->setPageSetup(setup);
    TablePipeline *table = addTable(*list, QStringLiteral("rows"), {QStringLiteral("ID"), QStringLiteral("ROOM")},
                                    rows);
    table->setFilter(
        [roomTable](const TablePipeline::Row &r) { return r[1] == roomTable->value(QStringLiteral("ROOM")); });
    (*list)->setPipeline(table);
    textBand((*list)->addBand(BandKind::ColumnHeader, QStringLiteral("listHeader"), 5), QStringLiteral("listCaption"),
             QStringLiteral("cabeçalho"));
    fieldBand((*list)->addBand(BandKind::Detail, QStringLiteral("row"), rowHeight), QStringLiteral("rowId"),
              QStringLiteral("ID"));
    return order;
}

// Where each occurrence of a text printed, as "page@y", in painting order.
QStringList occurrences(const PageModel &model, const QString &text)
{
    QStringList out;
    for (int p = 0; p < model.pageCount(); ++p)
        for (const PageItem &item : model.pages[size_t(p)].items)
            if (item.kind == PageItem::Kind::Text && item.text == text)
                out << QStringLiteral("%1@%2").arg(p).arg(item.rect.top());
    return out;
}
} // namespace

using Occurrences = QMap<QString, QStringList>;
Q_DECLARE_METATYPE(Occurrences)

// A group header marked so prints again at the top of every page its group
// goes on to, under the column heading, and nowhere else; the outline keeps
// one entry per group, where it starts.
void TestEnginePagination::reprintedHeaders_data()
{
    QTest::addColumn<QVector<int>>("rowsPerRoom");
    QTest::addColumn<bool>("spanningList");
    QTest::addColumn<Occurrences>("expected");
    QTest::addColumn<QStringList>("outline"); // title@page
    QTest::addColumn<int>("pages");

    // Rows of 10 mm under the 10 mm header: seven a page.
    QTest::newRow("rows of the main report")
        << QVector<int>{15, 10} << false
        << Occurrences{{QStringLiteral("sala 1"),
                        {QStringLiteral("0@10"), QStringLiteral("1@10"), QStringLiteral("2@10")}},
                       {QStringLiteral("sala 2"), {QStringLiteral("2@30"), QStringLiteral("3@10")}},
                       {QStringLiteral("r8"), {QStringLiteral("1@20")}},
                       {QStringLiteral("r21"), {QStringLiteral("3@20")}}}
        << QStringList{QStringLiteral("sala 1@0"), QStringLiteral("sala 2@2")} << 4;
    QTest::newRow("a header that goes with its first row prints once on its new page")
        << QVector<int>{6, 9} << false
        << Occurrences{{QStringLiteral("sala 1"), {QStringLiteral("0@10")}},
                       {QStringLiteral("sala 2"), {QStringLiteral("1@10"), QStringLiteral("2@10")}},
                       {QStringLiteral("r7"), {QStringLiteral("1@20")}},
                       {QStringLiteral("r14"), {QStringLiteral("2@20")}}}
        << QStringList{QStringLiteral("sala 1@0"), QStringLiteral("sala 2@1")} << 3;
    // Under the header, the list's 5 mm heading, then seven rows a column
    // (the last one's 4 mm text reaches the foot).
    QTest::newRow("a list flowing down the pages goes on under it")
        << QVector<int>{20} << true
        << Occurrences{{QStringLiteral("sala 1"), {QStringLiteral("0@10"), QStringLiteral("1@10")}},
                       {QStringLiteral("cabeçalho"),
                        {QStringLiteral("0@20"), QStringLiteral("0@20"), QStringLiteral("1@20")}},
                       {QStringLiteral("r15"), {QStringLiteral("1@25")}},
                       {QStringLiteral("r20"), {QStringLiteral("1@75")}}}
        << QStringList{QStringLiteral("sala 1@0")} << 2;
}

void TestEnginePagination::reprintedHeaders()
{
    QFETCH(QVector<int>, rowsPerRoom);
    QFETCH(bool, spanningList);
    QFETCH(Occurrences, expected);
    QFETCH(QStringList, outline);
    QFETCH(int, pages);
    Report main(QStringLiteral("main"));
    setUpPlacementPage(main);
    Report *list = nullptr;
    const QStringList order = addReprintedRooms(main, rowsPerRoom, 10, spanningList ? &list : nullptr);
    const PageModel model = main.generate();
    const QString layout = layoutOf(model);

    QStringList wrong = orderFaults(model, order,
                                    (list ? list->pageSetup() : main.pageSetup()).effectiveColumnWidthMm());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (occurrences(model, it.key()) != it.value())
            wrong << QStringLiteral("%1 at %2, expected %3")
                         .arg(it.key(), occurrences(model, it.key()).join(QLatin1Char(' ')),
                              it.value().join(QLatin1Char(' ')));
    QStringList entries;
    for (const OutlineEntry &entry : model.outline())
        entries << QStringLiteral("%1@%2").arg(entry.title).arg(entry.page);
    if (entries != outline)
        wrong << QStringLiteral("outline %1").arg(entries.join(QStringLiteral(", ")));
    if (model.pageCount() != pages)
        wrong << QStringLiteral("%1 pages, expected %2").arg(model.pageCount()).arg(pages);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; ")) + QLatin1Char('\n') + layout));
}

// A kept lot taller than a column is cut at its rows, leaving two rows at
// least on each side of every cut; a lot of two or three rows moves whole.
// Rows of 20 mm with a 4 mm text and a 5 mm lot header and footer: a lot of
// four rows is taller than the 80 mm column; at a column's foot a row needs
// the room of its text only.
void TestEnginePagination::lotCut_data()
{
    QTest::addColumn<int>("leadRows"); // a first lot above the one cut (0: none)
    QTest::addColumn<int>("rows");
    QTest::addColumn<QVector<int>>("parts"); // the lot's rows on each page it reaches

    // The lot starts at a page top, or at y 60 (two rows fit under its
    // header) or 80 (one row fits) after a lead lot of two or three rows.
    QTest::newRow("4 rows from a page top") << 0 << 4 << QVector<int>{2, 2};
    QTest::newRow("4 rows, two fit at the foot") << 2 << 4 << QVector<int>{2, 2};
    QTest::newRow("4 rows, one fits at the foot") << 3 << 4 << QVector<int>{2, 2};
    QTest::newRow("5 rows from a page top") << 0 << 5 << QVector<int>{3, 2};
    QTest::newRow("5 rows, two fit at the foot") << 2 << 5 << QVector<int>{2, 3};
    QTest::newRow("5 rows, one fits at the foot") << 3 << 5 << QVector<int>{3, 2};
    QTest::newRow("6 rows from a page top") << 0 << 6 << QVector<int>{4, 2};
    // The two rows between cannot join the last two and the footer.
    QTest::newRow("6 rows, two fit at the foot") << 2 << 6 << QVector<int>{2, 2, 2};
    QTest::newRow("6 rows, one fits at the foot") << 3 << 6 << QVector<int>{4, 2};
    QTest::newRow("3 rows move whole") << 3 << 3 << QVector<int>{3};
    QTest::newRow("2 rows move whole") << 3 << 2 << QVector<int>{2};
}

void TestEnginePagination::lotCut()
{
    QFETCH(int, leadRows);
    QFETCH(int, rows);
    QFETCH(QVector<int>, parts);
    Report main(QStringLiteral("main"));
    setUpPlacementPage(main);
    LotShape shape;
    shape.row = 20;
    shape.footer = 5;
    shape.keepTogether = true;
    const QStringList order = addLots(&main, leadRows > 0 ? QVector<int>{leadRows, rows} : QVector<int>{rows}, shape);
    main.find<Group>(QStringLiteral("lotGroup"))->setMinRowsAtCut(2);
    const PageModel model = main.generate();
    const QString layout = layoutOf(model);

    QStringList wrong = orderFaults(model, order, main.pageSetup().effectiveColumnWidthMm());
    QMap<int, int> perPage;
    for (int i = leadRows + 1; i <= leadRows + rows; ++i)
        for (const Found &f : find(model, QStringLiteral("r%1").arg(i)))
            ++perPage[f.page];
    if (QVector<int>(perPage.begin(), perPage.end()) != parts) {
        QStringList counts;
        for (int count : perPage)
            counts << QString::number(count);
        wrong << QStringLiteral("rows a page %1").arg(counts.join(QLatin1Char(' ')));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; ")) + QLatin1Char('\n') + layout));
}

// ---- randomized layout --------------------------------------------------------

namespace {
// The page of the generated reports: 150 x 120 mm, 5 mm margins and page
// numbers in 6 mm bands: content from y 11 to 109, one or two 70 mm columns.
constexpr double GenWidth = 150, GenHeight = 120, GenMargin = 5, GenPageNo = 6;
constexpr double GenTop = GenMargin + GenPageNo, GenBottom = GenHeight - GenMargin - GenPageNo;
constexpr double Indent = 15; // a row's sub-reports sit right of its id
constexpr double IdWidth = 14;

struct GenGroup {
    double header = 0, footer = 0; // 0: no band
    bool keep = false, newPage = false;
};

struct GenReport;
struct GenSub {
    bool keep = false;
    bool span = false; // flows down the main report's pages: the only sub-report of its band
    std::unique_ptr<GenReport> child;
};

// One report of a generated template: the main report or a child.
struct GenReport {
    QString tag; // in the names of its bands and elements
    int depth = 0;
    int columns = 1;                                 // the main report and lists flowing down its pages
    double title = 0, columnHeader = 0, summary = 0; // 0: no band
    bool summaryNewPage = false;
    std::vector<GenGroup> groups;
    double detail = 5;
    bool tall = false; // detail band taller than a page
    std::vector<GenSub> subs;
    TablePipeline *table = nullptr;
    int rows = 0; // over all its instances
};

// A text of a generated report, in print order: titles, group headers and
// footers, rows and summaries (column headers and page numbers left out).
struct Printed {
    enum Kind : quint8 { Title, Header, Row, Footer, Summary };
    Kind kind = Row;
    QString key;  // element name and text: each text is printed once
    int flow = 0; // the page flow it goes down: 0 the main report's, n the n-th spanning list's
    // Footers: the first text of the block the footer goes with (its
    // group's last row with the headers held above it, or the kept group
    // just placed whole that ends with that row).
    int unit = -1;
    // Rows: the row holds a spanning list; footers: their group's last row does.
    bool list = false;
    // The height of its band when known (fixed bands of a report laid out in
    // its page flow, not nested in a block), else -1.
    double height = -1;
    bool forced = false; // a group header or summary that starts a new page
    QString tag;         // of the report that prints it
    bool tall = false;   // a row taller than a page, cut through wherever it falls
};

// A page flow: the main report, or one spanning list.
struct GenFlow {
    double fresh = 0; // room of an empty column on a new page
    int columns = 1;
};

// A kept-together group or sub-report instance: its texts are seq[from, to).
struct GenKeep {
    double height = 0;
    int from = 0, to = 0;
    int flow = 0;
    // What must fit in a column with it: the titles and group headers held
    // above the outermost kept group of a page flow, or for a block the
    // space below it down to the next band top, where it may be cut off.
    double room = 0;
    bool block = false; // a keep span of a block, not a group of a page flow
    double blank = 0;   // below the texts of its last band: a column's foot takes it
};

QString describe(const GenReport &r)
{
    QStringList parts;
    if (r.depth == 0 || r.columns > 1)
        parts << QStringLiteral("cols=%1").arg(r.columns);
    if (r.columnHeader > 0)
        parts << QStringLiteral("colhdr=%1").arg(r.columnHeader);
    if (r.title > 0)
        parts << QStringLiteral("title=%1").arg(r.title);
    QStringList groups;
    for (const GenGroup &g : r.groups)
        groups << QStringLiteral("%1%2/%3%4")
                      .arg(QLatin1String(g.keep ? "K" : ""))
                      .arg(g.header)
                      .arg(g.footer)
                      .arg(QLatin1String(g.newPage ? " np" : ""));
    if (!groups.isEmpty())
        parts << QStringLiteral("groups[%1]").arg(groups.join(QStringLiteral(", ")));
    parts << QStringLiteral("row=%1%2").arg(r.detail).arg(QLatin1String(r.tall ? " TALL" : ""));
    QStringList subs;
    for (const GenSub &s : r.subs)
        subs << QStringLiteral("%1%2{%3}")
                    .arg(QLatin1String(s.keep ? "K" : ""), QLatin1String(s.span ? "SPAN" : ""), describe(*s.child));
    if (!subs.isEmpty())
        parts << QStringLiteral("subs[%1]").arg(subs.join(QStringLiteral(", ")));
    if (r.summary > 0)
        parts << QStringLiteral("summary=%1%2").arg(r.summary).arg(QLatin1String(r.summaryNewPage ? " np" : ""));
    parts << QStringLiteral("rows=%1").arg(r.rows);
    return parts.join(QLatin1Char(' '));
}

// Random templates and their data, with the heights the engine must give
// them laid out as blocks (bands do not stretch except around their
// sub-reports), and what must print in which order.
class Generator {
public:
    explicit Generator(quint32 seed) : rng_(seed) { flows.push_back({}); }

    int pick(int lo, int hi) { return lo + int(rng_() % quint32(hi - lo + 1)); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    double height(double lo, double hi) { return lo + 0.5 * pick(0, int((hi - lo) * 2)); }

    // spanning: a list in a detail band of the main report.
    std::unique_ptr<GenReport> templateOf(int depth, int maxDepth, const QString &tag, bool spanning = false)
    {
        auto r = std::make_unique<GenReport>();
        r->tag = tag;
        r->depth = depth;
        if (depth == 0 || spanning) {
            r->columns = chance(50) ? 2 : 1;
            r->columnHeader = chance(depth == 0 ? 25 : 50) ? height(2, 6) : 0;
        }
        if (depth == 0)
            r->summaryNewPage = chance(20);
        r->title = chance(30) ? height(2, 10) : 0;
        r->summary = chance(30) ? height(2, 10) : 0;
        for (int i = pick(0, 2); i > 0; --i) {
            GenGroup g;
            g.header = chance(75) ? height(2, 10) : 0;
            g.footer = chance(50) ? height(2, 8) : 0;
            g.keep = chance(spanning ? 60 : 40);
            g.newPage = depth == 0 && chance(10);
            r->groups.push_back(g);
        }
        const int subChance = depth == 0 ? 70 : depth == 1 ? 50 : 30;
        // Ids of a row beside its sub-reports are 14 mm wide: a list's
        // second column is too narrow for sub-reports of its own.
        if (depth < maxDepth && (depth == 0 || r->columns == 1) && chance(subChance)) {
            const bool span = depth == 0 && chance(40);
            for (int i = !span && chance(30) ? 2 : 1; i > 0; --i) {
                GenSub sub;
                sub.keep = chance(50);
                sub.span = span;
                sub.child = templateOf(depth + 1, maxDepth, tag + QStringLiteral("_%1").arg(r->subs.size()), span);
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
    // t's table and to seq; returns the height of the instance laid out as
    // a block. flow: the page flow it goes down; page: t itself is laid out
    // in that flow (the main report or a spanning list), not as a block.
    // Kept blocks that end the instance are left in ending (their room below
    // runs on to the next band top of an outer report). glued: for a block
    // at the top of its parent's band, where that band's own block begins
    // (nothing may be cut between the two), else -1.
    double fill(GenReport &t, const QString &parent, int flow, bool page, std::vector<size_t> *ending = nullptr,
                int glued = -1)
    {
        static const int most[] = {25, 6, 4, 3};
        // The main report has a row at least; a list or a block may have none.
        const bool main = page && t.depth == 0;
        const int count = std::min(pick(main ? 1 : 0, page && t.depth > 0 ? 30 : most[t.depth]),
                                   std::max(budget_, main ? 1 : 0));
        budget_ -= count;
        const QString outerTag = std::exchange(tag_, t.tag);
        const auto restoreTag = qScopeGuard([&] { tag_ = outerTag; });
        const double fresh = flows[size_t(flow)].fresh;
        const int levels = int(t.groups.size());
        const QString text = parent.isEmpty() ? QStringLiteral("0") : parent;
        std::vector<double> openedAt(size_t(levels), 0), held(size_t(levels), 0);
        std::vector<int> openedRow(size_t(levels), 0), openedItem(size_t(levels), 0), rowsIn(size_t(levels), 0);
        std::vector<bool> whole(size_t(levels), false);
        QStringList keys(levels);
        // Kept blocks that end where the content ends so far: the next band
        // starts where they may be cut off.
        std::vector<size_t> open;
        // The blank below the texts of the last band so far.
        double blank = 0;
        const auto band = [&](double height) {
            if (height > 0) {
                open.clear();
                blank = std::max(0.0, height - 4);
            }
        };
        // A block laid out in a column of its own starts with its column
        // header, unless it prints nothing else.
        double c = page || (count == 0 && t.title == 0 && t.summary == 0) ? 0 : t.columnHeader;
        const int first = int(seq.size());
        if (t.title > 0) {
            add(Printed::Title, QStringLiteral("titleText") + t.tag, text, flow);
            seq.back().height = page ? t.title : -1.0;
        }
        c += t.title;
        int lastRow = first;  // where the block of the last row begins
        bool listRow = false; // the last row holds a spanning list
        int lastUnit = first;
        const auto unitOf = [&](int g) {
            for (int k = g + 1; k < levels; ++k)
                if (whole[size_t(k)])
                    return openedRow[size_t(k)];
            return lastRow;
        };
        // In a page flow the outermost kept group is buffered and placed
        // whole or split; those inside it are kept ranges of its buffer.
        int buffered = levels;
        for (int g = levels - 1; g >= 0; --g)
            if (t.groups[size_t(g)].keep)
                buffered = g;
        // Spanning lists only in the main report, and only outside kept
        // groups (those are laid out as one block).
        const bool spans = page && t.depth == 0 && buffered == levels;
        auto close = [&](int downTo) {
            for (int g = levels - 1; g >= downTo; --g) {
                const GenGroup &group = t.groups[size_t(g)];
                if (group.footer > 0) {
                    add(Printed::Footer, QStringLiteral("footText%1_%2").arg(t.tag).arg(g), keys[g], flow, unitOf(g),
                        listRow);
                    seq.back().height = page ? group.footer : -1.0;
                }
                band(group.footer);
                c += group.footer;
                if (group.keep) {
                    const double h = c - openedAt[size_t(g)], above = page && g == buffered ? held[size_t(g)] : 0.0;
                    keeps.push_back({h, openedItem[size_t(g)], int(seq.size()), flow, above, !page, blank});
                    whole[size_t(g)] = h - blank + above <= fresh + Eps;
                    if (!page)
                        open.push_back(keeps.size() - 1);
                }
                if (g == 0)
                    lastUnit = unitOf(-1);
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
            // Held titles and headers go with the row; a block's first row
            // goes with its parent's band, unless a column header comes first.
            const int rowStart = i > 0 ? int(seq.size()) : glued >= 0 && t.columnHeader == 0 ? glued : first;
            double holding = i == 0 ? t.title : 0;
            for (int g = level; g < levels; ++g) {
                keys[g] = QStringLiteral("k%1").arg(++keyCount_);
                openedAt[size_t(g)] = c;
                openedRow[size_t(g)] = rowStart;
                openedItem[size_t(g)] = int(seq.size());
                held[size_t(g)] = holding;
                whole[size_t(g)] = false;
                rowsIn[size_t(g)] = 0;
                forceNext_ = forceNext_ || t.groups[size_t(g)].newPage;
                if (t.groups[size_t(g)].header > 0) {
                    add(Printed::Header, QStringLiteral("headText%1_%2").arg(t.tag).arg(g), keys[g], flow);
                    seq.back().height = page ? t.groups[size_t(g)].header : -1.0;
                }
                band(t.groups[size_t(g)].header);
                c += t.groups[size_t(g)].header;
                holding += t.groups[size_t(g)].header;
            }
            const QString id = QStringLiteral("r%1").arg(++rowCount_);
            add(Printed::Row, QStringLiteral("id") + t.tag, id, flow);
            seq.back().height = page && t.subs.empty() && !t.tall ? t.detail : -1.0;
            seq.back().tall = t.tall;
            anyTall = anyTall || t.tall;
            const size_t rowItem = seq.size() - 1;
            band(t.detail);
            if (t.tall)
                blank = 0;
            lastRow = rowStart;
            listRow = false;
            for (int &n : rowsIn)
                ++n;
            ++t.rows;
            t.table->appendRow({id, parent, levels > 0 ? keys[0] : QString(), levels > 1 ? keys[1] : QString()});
            double row = t.detail;
            double rowInk = t.tall ? t.detail : std::min(t.detail, 4.0);
            // Kept blocks of the row's sub-reports, with where they end in the band.
            std::vector<std::pair<size_t, double>> inRow;
            for (size_t k = 0; k < t.subs.size(); ++k) {
                GenSub &sub = t.subs[k];
                GenReport &child = *sub.child;
                if (sub.span && spans) {
                    flows.push_back({fresh - child.columnHeader, child.columns});
                    const int listFlow = int(flows.size()) - 1;
                    listHeaders.insert(QStringLiteral("columnText") + child.tag, listFlow);
                    seq[rowItem].list = listRow = true;
                    fill(child, id, listFlow, true);
                    // A footer after the list goes with the list's last block.
                    lastRow = std::max(lastRow, tail_);
                    continue;
                }
                const int from = int(seq.size());
                std::vector<size_t> childEnding;
                const double content = fill(child, id, flow, false, &childEnding, k == 0 ? rowStart : -1);
                if (sub.keep && content > Eps) {
                    keeps.push_back({content, from, int(seq.size()), flow, 0, true, lastBlank_});
                    childEnding.push_back(keeps.size() - 1);
                }
                // A sub-report grows the band, and pushes the next one down, by
                // all but its element's 1 mm.
                const double top = 2.0 * double(k) + (row - t.detail);
                // The next sub-report's first band starts where these may be cut off.
                for (auto &entry : inRow)
                    if (content > Eps)
                        keeps[entry.first].room += top - entry.second;
                if (content > Eps)
                    inRow.clear();
                for (size_t keep : childEnding)
                    inRow.emplace_back(keep, top + content);
                if (content > Eps)
                    rowInk = std::max(rowInk, top + content - lastBlank_);
                row += std::max(0.0, content - 1);
            }
            if (!t.subs.empty())
                blank = row - rowInk;
            c += row;
            for (auto &entry : inRow) {
                keeps[entry.first].room += row - entry.second;
                if (!page)
                    open.push_back(entry.first);
            }
        }
        if (count > 0)
            close(0);
        if (levels == 0 && count > 0)
            lastUnit = lastRow;
        if (t.summary > 0) {
            lastUnit = int(seq.size());
            add(Printed::Summary, QStringLiteral("summaryText") + t.tag, text, flow);
            seq.back().height = page ? t.summary : -1.0;
            seq.back().forced = seq.back().forced || t.summaryNewPage;
        }
        band(t.summary);
        tail_ = count > 0 || t.summary > 0 ? lastUnit : -1;
        lastBlank_ = c + t.summary > Eps ? blank : 0.0;
        if (ending)
            *ending = open;
        return c + t.summary;
    }

    std::vector<Printed> seq;        // every text, in print order
    QHash<QString, int> listHeaders; // names of the spanning lists' column header texts, and their flows
    bool anyTall = false;            // a row taller than a page was printed
    std::vector<GenFlow> flows;      // flows[0]: the main report's (its fresh room set by the caller)
    std::vector<GenKeep> keeps;      // kept groups and kept sub-reports

private:
    void add(Printed::Kind kind, const QString &name, const QString &text, int flow, int unit = -1, bool list = false)
    {
        Printed printed;
        printed.kind = kind;
        printed.key = name + QLatin1Char('|') + text;
        printed.flow = flow;
        printed.unit = unit;
        printed.list = list;
        // The first text after a group that starts a new page opens it.
        printed.forced = std::exchange(forceNext_, false);
        printed.tag = tag_;
        seq.push_back(std::move(printed));
    }

    std::mt19937 rng_;
    int budget_ = 400;
    int keyCount_ = 0;
    int rowCount_ = 0;
    int tail_ = -1; // the last block of the instance filled last, or -1
    bool forceNext_ = false;
    QString tag_;          // of the report being filled
    double lastBlank_ = 0; // below the texts of the instance filled last
};

// Turns a generated template into report bands; width: of one of its columns.
void build(GenReport &g, Report *report, double width, PipelineSource *parent)
{
    const QString &d = g.tag;
    g.table = addTable(report, QStringLiteral("rows") + d,
                       {QStringLiteral("ID"), QStringLiteral("PARENT"), QStringLiteral("G0"), QStringLiteral("G1")});
    if (parent)
        g.table->setFilter(
            [parent](const TablePipeline::Row &row) { return row[1] == parent->value(QStringLiteral("ID")); });
    report->setPipeline(g.table);
    auto text = [](Band *band, const QString &name, const QString &field, PipelineSource *pipeline = nullptr) {
        band->add<DataText>(name, QRectF(0, 0, IdWidth, std::min(band->heightMm(), 4.0)), field, pipeline);
    };
    // Titles and summaries of a child print its parent row's id: each text
    // of a report is then printed once.
    auto once = [&](Band *band, const QString &name) {
        if (parent)
            text(band, name, QStringLiteral("ID"), parent);
        else
            band->add<Label>(name, QRectF(0, 0, IdWidth, std::min(band->heightMm(), 4.0)), QStringLiteral("0"));
    };
    if (g.title > 0)
        once(report->addBand(BandKind::Title, QStringLiteral("title") + d, g.title), QStringLiteral("titleText") + d);
    if (g.columnHeader > 0)
        report->addBand(BandKind::ColumnHeader, QStringLiteral("columns") + d, g.columnHeader)
            ->add<Label>(QStringLiteral("columnText") + d, QRectF(0, 0, IdWidth, std::min(g.columnHeader, 4.0)),
                         QStringLiteral("coluna"));
    for (size_t i = 0; i < g.groups.size(); ++i) {
        const QString field = QStringLiteral("G%1").arg(i);
        Group *group = report->addGroup(QStringLiteral("group") + d + field, field);
        group->setKeepTogether(g.groups[i].keep);
        group->setNewPage(g.groups[i].newPage);
        if (g.groups[i].header > 0)
            text(group->addHeader(QStringLiteral("head") + d + field, g.groups[i].header),
                 QStringLiteral("headText%1_%2").arg(d).arg(i), field);
        if (g.groups[i].footer > 0)
            text(group->addFooter(QStringLiteral("foot") + d + field, g.groups[i].footer),
                 QStringLiteral("footText%1_%2").arg(d).arg(i), field);
    }
    Band *detail = report->addBand(BandKind::Detail, QStringLiteral("row") + d, g.detail);
    detail->add<DataText>(QStringLiteral("id") + d, QRectF(0, 0, IdWidth, std::min(g.detail, 4.0)),
                          QStringLiteral("ID"));
    if (g.tall)
        detail->add<Shape>(QStringLiteral("tallBox"), QRectF(Indent, 0, 10, g.detail));
    if (!g.subs.empty())
        detail->setStretch(true);
    for (size_t i = 0; i < g.subs.size(); ++i) {
        const GenSub &s = g.subs[i];
        auto *sub = detail->add<SubReport>(QStringLiteral("sub") + s.child->tag,
                                           QRectF(Indent, 2.0 * i, width - Indent, 1),
                                           QStringLiteral("child") + s.child->tag);
        sub->setKeepTogether(s.keep);
        sub->setSpanPages(s.span);
        PageSetup setup = childSetup(width - Indent);
        setup.columnCount = s.child->columns;
        sub->childReport()->setPageSetup(setup);
        build(*s.child, sub->childReport(), setup.effectiveColumnWidthMm(), g.table);
    }
    if (g.summary > 0) {
        Band *summary = report->addBand(BandKind::Summary, QStringLiteral("summary") + d, g.summary);
        summary->setNewPage(g.summaryNewPage);
        once(summary, QStringLiteral("summaryText") + d);
    }
}

// Hidden parts added to every report of a template: a title band, a footer
// for each group without one, a region below each group header's text and
// a region anchored to the bottom of each detail band. None prints, and
// none may take room.
void addHiddenParts(Report *report)
{
    const QString tag = report->name();
    const auto hiddenLabel = [](auto *owner, const QString &name, double height) {
        owner->template add<Label>(name, QRectF(0, 0, IdWidth, height), QStringLiteral("oculto"));
    };
    if (!report->band(BandKind::Title)) {
        Band *title = report->addBand(BandKind::Title, tag + QStringLiteral("HiddenTitle"), 7);
        hiddenLabel(title, tag + QStringLiteral("HiddenTitleText"), 4);
        title->setVisible(false);
    }
    for (const auto &group : report->groups()) {
        if (!group->footer()) {
            Band *footer = group->addFooter(group->name() + QStringLiteral("HiddenFooter"), 4);
            hiddenLabel(footer, group->name() + QStringLiteral("HiddenFooterText"), 4);
            footer->setVisible(false);
        }
        if (Band *header = group->header()) {
            const double top = header->heightMm();
            header->setHeightMm(top + 3);
            auto *region = header->add<Region>(group->name() + QStringLiteral("HiddenRegion"), QRectF(0, top, 20, 3));
            hiddenLabel(region, group->name() + QStringLiteral("HiddenRegionText"), 3);
            region->setVisible(false);
        }
    }
    if (Band *detail = report->band(BandKind::Detail)) {
        const double top = detail->heightMm();
        detail->setHeightMm(top + 6);
        auto *region = detail->add<Region>(tag + QStringLiteral("HiddenAnchored"), QRectF(0, top, 20, 6));
        region->setAnchorBottom(true);
        hiddenLabel(region, tag + QStringLiteral("HiddenAnchoredText"), 4);
        region->setVisible(false);
        for (const auto &element : detail->elements())
            if (auto *sub = dynamic_cast<SubReport *>(element.get()))
                addHiddenParts(sub->childReport());
    }
}

bool overlap(const QRectF &a, const QRectF &b)
{
    const QRectF common = a.intersected(b);
    return common.width() > Eps && common.height() > Eps;
}

// How much of a run the invariants looked at: kept blocks they held to one
// column, footers they found at a column top.
struct Checked {
    int keeps = 0, footers = 0;
};

// The invariants of one generated report; empty when all hold.
QStringList checkInvariants(const PageModel &model, const GenReport &main, const Generator &gen, Checked &checked)
{
    QStringList failures;
    const int pageCount = model.pageCount();
    const double mainWidth = (GenWidth - 2 * GenMargin) / main.columns;

    // Page numbers: "Página N de M" with the final page count on every page.
    for (int p = 0; p < pageCount; ++p)
        for (const QString &name : {QStringLiteral("headerPage"), QStringLiteral("footerPage")}) {
            const auto items = model.itemsNamed(p, name);
            const QString expected = QStringLiteral("Página %1 de %2").arg(p + 1).arg(pageCount);
            if (items.size() != 1 || items.front()->text != expected)
                failures << QStringLiteral("p%1 %2: %3, expected %4")
                                .arg(p)
                                .arg(name)
                                .arg(items.empty() ? QStringLiteral("none") : items.front()->text, expected);
        }

    // Where each text landed, and in which column of its flow: the main
    // report's columns, or a spanning list's own inside the main column.
    struct Where {
        int page = -1;
        QRectF rect;
        int mainColumn = 0, column = 0;
    };
    QHash<QString, int> index;
    for (size_t i = 0; i < gen.seq.size(); ++i)
        index.insert(gen.seq[i].key, int(i));
    std::vector<Where> where(gen.seq.size());
    std::vector<std::vector<int>> onPage(static_cast<size_t>(pageCount));
    for (int p = 0; p < pageCount; ++p)
        for (const PageItem &item : model.pages[size_t(p)].items) {
            if (item.kind != PageItem::Kind::Text || item.name == QLatin1String("headerPage")
                || item.name == QLatin1String("footerPage") || item.name.startsWith(QLatin1String("columnText")))
                continue;
            const QString key = item.name + QLatin1Char('|') + item.text;
            const int i = index.value(key, -1);
            if (i < 0) {
                failures << QStringLiteral("p%1 unexpected text %2").arg(p).arg(key);
                continue;
            }
            Where &w = where[size_t(i)];
            if (w.page >= 0) {
                failures << QStringLiteral("%1 printed twice (p%2 and p%3)").arg(key).arg(w.page).arg(p);
                continue;
            }
            const Printed &printed = gen.seq[size_t(i)];
            w.page = p;
            w.rect = item.rect;
            w.mainColumn = int((item.rect.left() - GenMargin + Eps) / mainWidth);
            w.column = w.mainColumn;
            if (printed.flow > 0) {
                const double listWidth = (mainWidth - Indent) / gen.flows[size_t(printed.flow)].columns;
                w.column = int((item.rect.left() - GenMargin - w.mainColumn * mainWidth - Indent + Eps) / listWidth);
            }
            onPage[size_t(p)].push_back(i);
        }

    // Every text printed exactly once, in print order: within a flow by
    // page, column, top and left; into and out of a spanning list, down
    // the same main column.
    for (size_t i = 0; i < gen.seq.size(); ++i) {
        const Where &b = where[i];
        if (b.page < 0) {
            failures << QStringLiteral("%1 not printed").arg(gen.seq[i].key);
            continue;
        }
        if (i == 0 || where[i - 1].page < 0)
            continue;
        const Where &a = where[i - 1];
        bool ordered = b.page > a.page;
        if (b.page == a.page) {
            if (gen.seq[i].flow == gen.seq[i - 1].flow)
                ordered = b.mainColumn > a.mainColumn || (b.mainColumn == a.mainColumn && b.column > a.column)
                          || (b.mainColumn == a.mainColumn && b.column == a.column
                              && (b.rect.top() > a.rect.top() + Eps
                                  || (b.rect.top() > a.rect.top() - Eps && b.rect.left() > a.rect.left() + Eps)));
            else
                ordered = b.mainColumn > a.mainColumn
                          || (b.mainColumn == a.mainColumn && b.rect.top() >= a.rect.top() - Eps);
        }
        if (!ordered)
            failures << QStringLiteral("%1 out of order (p%2 column %3 y %4 after %5 on p%6 column %7 y %8)")
                            .arg(gen.seq[i].key)
                            .arg(b.page)
                            .arg(b.column)
                            .arg(b.rect.top())
                            .arg(gen.seq[i - 1].key)
                            .arg(a.page)
                            .arg(a.column)
                            .arg(a.rect.top());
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
                                .arg(p)
                                .arg(item.name, item.text)
                                .arg(r.left())
                                .arg(r.right())
                                .arg(r.top())
                                .arg(r.bottom());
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
                    failures << QStringLiteral("p%1 '%2' overlaps '%3' at y %4")
                                    .arg(p)
                                    .arg(texts[i]->text, texts[j]->text)
                                    .arg(texts[j]->rect.top());
    }

    // Same column: of the main report, or of the same spanning list.
    const auto sameColumn = [&](int i, int j) {
        const Where &a = where[size_t(i)], &b = where[size_t(j)];
        if (a.page != b.page)
            return false;
        if (gen.seq[size_t(i)].flow == 0)
            return a.mainColumn == b.mainColumn;
        return gen.seq[size_t(j)].flow == gen.seq[size_t(i)].flow && a.mainColumn == b.mainColumn
               && a.column == b.column;
    };
    // The topmost text of the column of text i (for the main report's
    // columns, lists in it included).
    const auto topOfColumn = [&](int i) {
        int top = i;
        for (int j : onPage[size_t(where[size_t(i)].page)])
            if (sameColumn(i, j)
                && std::pair(where[size_t(j)].rect.top(), j) < std::pair(where[size_t(top)].rect.top() - Eps, top))
                top = j;
        return top;
    };

    // Where each spanning list starts: its columns there are shorter than
    // on the next pages.
    std::vector<std::pair<int, int>> listStart(gen.flows.size(), {-1, -1});
    for (size_t i = 0; i < gen.seq.size(); ++i) {
        auto &start = listStart[size_t(gen.seq[i].flow)];
        if (start.first < 0 && where[i].page >= 0)
            start = {where[i].page, where[i].mainColumn};
    }
    // Text i starts a column under nothing but headings (titles and group
    // headers above it, the rows that hold it, or the column header of a
    // list that starts low on the page): a kept group may be split there
    // rather than leave them bare.
    const auto underHeadingsOnly = [&](int i) {
        const int flow = gen.seq[size_t(i)].flow;
        const int top = topOfColumn(i);
        if (top > i)
            return false;
        const auto listStartsHere = [&] {
            return flow > 0 && listStart[size_t(flow)] == std::pair(where[size_t(i)].page, where[size_t(i)].mainColumn);
        };
        if (top == i)
            return listStartsHere();
        // Texts beside it, and the rows of the reports that hold it, do not count.
        const QString &tag = gen.seq[size_t(i)].tag;
        bool heading = false;
        for (int h = top; h < i; ++h) {
            const Printed &above = gen.seq[size_t(h)];
            const bool holder = above.kind == Printed::Row && above.tag.size() < tag.size()
                                && tag.startsWith(above.tag);
            if (where[size_t(h)].rect.top() >= where[size_t(i)].rect.top() - Eps || holder)
                continue;
            if (gen.seq[size_t(h)].kind != Printed::Title && gen.seq[size_t(h)].kind != Printed::Header)
                return false;
            heading = true;
        }
        // Only the rows that hold it above it: it starts the column, below
        // their headings.
        return heading || listStartsHere() || top < i;
    };

    // A kept block that fits in a fresh column with the room it needs there
    // has all its texts on one page and one column, unless it starts under
    // the headings of a list that starts low on the page.
    for (const GenKeep &k : gen.keeps) {
        if (k.from == k.to || k.height + k.room > gen.flows[size_t(k.flow)].fresh + Eps
            || (where[size_t(k.from)].page >= 0 && underHeadingsOnly(k.from)))
            continue;
        ++checked.keeps;
        for (int i = k.from + 1; i < k.to; ++i) {
            if (where[size_t(i)].page < 0 || where[size_t(k.from)].page < 0 || sameColumn(k.from, i))
                continue;
            const Where &a = where[size_t(k.from)], &b = where[size_t(i)];
            failures << QStringLiteral(
                            "kept block (%1 mm + %2, %3 to %4) split: %3 on p%5 column %6, %7 on p%8 column %9")
                            .arg(k.height)
                            .arg(k.room)
                            .arg(gen.seq[size_t(k.from)].key, gen.seq[size_t(k.to - 1)].key)
                            .arg(a.page)
                            .arg(a.column)
                            .arg(gen.seq[size_t(i)].key)
                            .arg(b.page)
                            .arg(b.column);
            break;
        }
    }

    // A group footer never starts a column, unless the block it goes with
    // (its group's last row, or the kept group that ends with it) itself
    // started the column before, or was cut there.
    for (size_t i = 1; i < gen.seq.size(); ++i) {
        const Printed &footer = gen.seq[i];
        if (footer.kind != Printed::Footer || where[i].page < 0 || where[i - 1].page < 0
            || topOfColumn(int(i)) != int(i))
            continue;
        ++checked.footers;
        // The block began in an earlier column (it was cut), or at the top
        // of the column before (texts beside it may share that top), under
        // nothing but headings there.
        const int top = topOfColumn(int(i - 1));
        bool cutThrough = false;
        for (int r = std::max(footer.unit, 0); r < int(i); ++r)
            cutThrough = cutThrough || gen.seq[size_t(r)].tall;
        if (cutThrough || !sameColumn(int(i - 1), footer.unit)
            || where[size_t(footer.unit)].rect.top() <= where[size_t(top)].rect.top() + Eps
            || underHeadingsOnly(footer.unit))
            continue;
        failures << QStringLiteral("footer %1 starts p%2 column %3 alone: its block from %4 was below %5 on p%6")
                        .arg(footer.key)
                        .arg(where[i].page)
                        .arg(where[i].column)
                        .arg(gen.seq[size_t(footer.unit)].key, gen.seq[size_t(top)].key)
                        .arg(where[i - 1].page);
    }

    // No needless move: a row or kept group (with the headings held above
    // it and the footers that went with it) that starts a column did not fit
    // in the space left below the last band of its flow in the column before.
    for (size_t i = 1; i < gen.seq.size(); ++i) {
        const Printed &before = gen.seq[i - 1];
        const int flow = gen.seq[i].flow;
        if (where[i].page < 0 || where[i - 1].page < 0 || before.flow != flow || before.height < 0
            || topOfColumn(int(i)) != int(i) || sameColumn(int(i - 1), int(i)))
            continue;
        double unit = 0;
        bool forced = false;
        size_t j = i;
        for (; j < gen.seq.size() && (gen.seq[j].kind == Printed::Title || gen.seq[j].kind == Printed::Header)
               && gen.seq[j].flow == flow && gen.seq[j].height >= 0;
             ++j) {
            unit += gen.seq[j].height;
            forced = forced || gen.seq[j].forced;
        }
        // The outermost kept group opened with these headings, when a fresh
        // column holds it: it moves whole.
        // The blank below the texts of the group's last band needs no room
        // at a column's foot.
        const auto printedHeight = [](const GenKeep &k) { return k.height - k.blank; };
        const GenKeep *kept = nullptr;
        for (const GenKeep &k : gen.keeps)
            if (!k.block && k.flow == flow && k.from >= int(i) && k.from <= int(j)
                && printedHeight(k) + k.room <= gen.flows[size_t(flow)].fresh + Eps
                && (!kept || k.from < kept->from || (k.from == kept->from && k.to > kept->to)))
                kept = &k;
        double blankAtEnd = 0;
        if (kept) {
            unit = kept->height;
            blankAtEnd = kept->blank;
            for (int h = int(i); h < kept->from; ++h)
                unit += gen.seq[size_t(h)].height;
            forced = forced || gen.seq[size_t(kept->from)].forced;
            j = size_t(kept->to);
        } else {
            if (j >= gen.seq.size() || gen.seq[j].height < 0 || gen.seq[j].flow != flow)
                continue;
            forced = forced || gen.seq[j].forced;
            unit += gen.seq[j++].height;
        }
        for (; j < gen.seq.size() && gen.seq[j].kind == Printed::Footer && gen.seq[j].flow == flow
               && gen.seq[j].height >= 0 && where[j].page >= 0 && sameColumn(int(i), int(j));
             ++j) {
            unit += gen.seq[j].height;
            blankAtEnd = 0;
        }
        unit -= blankAtEnd;
        // The last block of a list goes along with a footer of the report
        // around the list that does not fit below the whole list.
        if (j < gen.seq.size() && gen.seq[j].kind == Printed::Footer && gen.seq[j].flow != flow
            && where[j].page == where[i].page && where[j].mainColumn == where[i].mainColumn)
            continue;
        const double spaceLeft = GenBottom - where[i - 1].rect.top() - before.height;
        if (!forced && unit <= spaceLeft + Eps)
            failures << QStringLiteral("%1 (%2 mm) starts p%3 column %4, but fit in the %5 mm left after %6 on p%7")
                            .arg(gen.seq[i].key)
                            .arg(unit)
                            .arg(where[i].page)
                            .arg(where[i].column)
                            .arg(spaceLeft)
                            .arg(before.key)
                            .arg(where[i - 1].page);
    }

    // No bare headings: a column header has a text of its flow, other than
    // a group header, below it in its column; a group header or title of a
    // page flow shares its column with the row that follows it.
    for (int p = 0; p < pageCount; ++p)
        for (const PageItem &item : model.pages[size_t(p)].items) {
            if (!item.name.startsWith(QLatin1String("columnText")))
                continue;
            const int flow = gen.listHeaders.value(item.name, 0);
            const int mainColumn = int((item.rect.left() - GenMargin + Eps) / mainWidth);
            int column = mainColumn;
            if (flow > 0) {
                const double listWidth = (mainWidth - Indent) / gen.flows[size_t(flow)].columns;
                column = int((item.rect.left() - GenMargin - mainColumn * mainWidth - Indent + Eps) / listWidth);
            }
            const bool rowBelow = std::any_of(onPage[size_t(p)].begin(), onPage[size_t(p)].end(), [&](int i) {
                const Printed &printed = gen.seq[size_t(i)];
                const Where &w = where[size_t(i)];
                // Each row's list has a flow of its own, its header the same name.
                const bool inColumn = flow == 0 ? w.mainColumn == mainColumn
                                                : printed.flow > 0 && w.mainColumn == mainColumn && w.column == column;
                // A list without rows shows its title alone: that title is content.
                return inColumn && w.rect.top() > item.rect.top() + Eps && printed.kind != Printed::Header;
            });
            // A band taller than a page shows its box in the columns it crosses.
            const bool boxBelow = std::any_of(
                model.pages[size_t(p)].items.begin(), model.pages[size_t(p)].items.end(), [&](const PageItem &box) {
                    return box.name == QLatin1String("tallBox") && box.rect.top() > item.rect.top() + Eps
                           && int((box.rect.left() - GenMargin + Eps) / mainWidth) == mainColumn;
                });
            // A band taller than a page goes on blank below its box.
            if (!rowBelow && !boxBelow && !gen.anyTall)
                failures << QStringLiteral("p%1 %2 at x %3 y %4 without a row below it")
                                .arg(p)
                                .arg(item.name)
                                .arg(item.rect.left())
                                .arg(item.rect.top());
        }
    for (size_t i = 0; i < gen.seq.size(); ++i) {
        const Printed &heading = gen.seq[i];
        if ((heading.kind != Printed::Header && heading.kind != Printed::Title) || heading.height < 0
            || where[i].page < 0)
            continue;
        size_t j = i + 1;
        while (j < gen.seq.size() && (gen.seq[j].kind == Printed::Header || gen.seq[j].kind == Printed::Title))
            ++j;
        if (j < gen.seq.size() && gen.seq[j].kind == Printed::Row && gen.seq[j].flow == heading.flow
            && gen.seq[j].height >= 0 && where[j].page >= 0 && !sameColumn(int(i), int(j)))
            failures << QStringLiteral("%1 ends p%2 column %3 without its row %4")
                            .arg(heading.key)
                            .arg(where[i].page)
                            .arg(where[i].column)
                            .arg(gen.seq[j].key);
    }
    return failures;
}
} // namespace

// A few hundred generated reports, each checked against the invariants.
// R08_PAGINATION_ITERATION=n runs only iteration n and prints its pages.
void TestEnginePagination::randomReports()
{
    constexpr quint32 Seed = 20261110;
    constexpr int Iterations = 2000;
    bool only = false;
    const int single = qEnvironmentVariableIntValue("R08_PAGINATION_ITERATION", &only);
    QStringList failures;
    int pages = 0, lists = 0;
    Checked checked;
    for (int iteration = only ? single : 0; iteration < (only ? single + 1 : Iterations); ++iteration) {
        Generator gen(Seed + quint32(iteration));
        std::unique_ptr<GenReport> shape = gen.templateOf(0, gen.chance(50) ? 2 : 3, QStringLiteral("0"));
        Report main(QStringLiteral("main"));
        PageSetup setup = customPaper(GenWidth, GenHeight, GenMargin);
        setup.columnCount = shape->columns;
        main.setPageSetup(setup);
        addPageNumbers(main, GenPageNo);
        build(*shape, &main, setup.effectiveColumnWidthMm(), nullptr);
        gen.flows[0] = {GenBottom - GenTop - shape->columnHeader, shape->columns};
        gen.fill(*shape, QString(), 0, true);
        const PageModel model = main.generate();
        pages += model.pageCount();
        if (only)
            qInfo().noquote() << describe(*shape) << '\n' << layoutOf(model);
        lists += int(gen.flows.size()) - 1;
        QStringList found = checkInvariants(model, *shape, gen, checked);
        // The same report with hidden parts added lays out the same pages.
        if (iteration % 4 == 0) {
            addHiddenParts(&main);
            const QStringList withHidden = layoutOf(main.generate()).split(QLatin1Char('\n'));
            const QStringList without = layoutOf(model).split(QLatin1Char('\n'));
            for (qsizetype p = 0; p < std::max(withHidden.size(), without.size()); ++p)
                if (withHidden.value(p) != without.value(p)) {
                    found << QStringLiteral("hidden parts take room:\n%1\nwithout them:\n%2")
                                 .arg(withHidden.value(p), without.value(p));
                    break;
                }
        }
        if (!found.isEmpty())
            failures << QStringLiteral("iteration %1 (seed %2, %3 pages): %4\n    template: %5")
                            .arg(iteration)
                            .arg(Seed + quint32(iteration))
                            .arg(model.pageCount())
                            .arg(found.mid(0, 6).join(QStringLiteral("; ")), describe(*shape));
    }
    qInfo("%d reports, %d pages, %d spanning lists; %d kept blocks held to one column, %d footers at a column top",
          only ? 1 : Iterations, pages, lists, checked.keeps, checked.footers);
    for (const QString &failure : failures)
        qWarning().noquote() << failure;
    QVERIFY2(failures.isEmpty(),
             qPrintable(QStringLiteral("%1 generated reports break the invariants (above)").arg(failures.size())));
}

// A page header whose text stretches it without bound is cut at half of the
// page between the margin and the footer, the cut of its text marked: the
// rows still get the rest of every page, and nothing of the header runs into
// the footer.
void TestEnginePagination::pageHeaderNeverOutgrowsItsPage()
{
    Report main(QStringLiteral("main"));
    main.setPageSetup(customPaper(PaperWidth, PaperHeight, Margin));
    Band *header = main.addBand(BandKind::PageHeader, QStringLiteral("pageHeader"), 6);
    header->setStretch(true);
    auto *frame = header->add<Shape>(QStringLiteral("headerFrame"), QRectF(0, 0, 100, 6));
    frame->setStretchWithParent(true);
    QStringList words;
    for (int i = 0; i < 2000; ++i)
        words << QStringLiteral("lote%1").arg(i);
    auto *list = header->add<Label>(QStringLiteral("headerList"), QRectF(0, 1, 100, 4),
                                    words.join(QStringLiteral(", ")));
    list->setWordWrap(true);
    list->setStretch(true);
    main.addBand(BandKind::PageFooter, QStringLiteral("pageFooter"), PageNoBand)
        ->add<Label>(QStringLiteral("footerText"), QRectF(0, 0, 60, 4), QStringLiteral("rodapé"));
    const QStringList rows = addRows(&main, QStringLiteral("r"), ids(QStringLiteral("r"), 1, 12), 5);

    const PageModel model = main.generate();
    const double limit = Margin + (ContentBottom - Margin) / 2; // half of the 85 mm above the footer
    QStringList wrong;
    for (int p = 0; p < model.pageCount(); ++p)
        for (const PageItem &item : model.pages[size_t(p)].items) {
            const bool inHeader = item.name.startsWith(QLatin1String("header"));
            if (inHeader && item.rect.bottom() > limit + Eps)
                wrong << QStringLiteral("p%1 %2 ends at %3").arg(p).arg(item.name).arg(item.rect.bottom());
            if (item.kind == PageItem::Kind::Text && inHeader
                && item.rect.top() + item.lineHeightMm * (item.text.count(QLatin1Char('\n')) + 1) > limit + Eps)
                wrong << QStringLiteral("p%1 text lines run to %2")
                             .arg(p)
                             .arg(item.rect.top() + item.lineHeightMm * (item.text.count(QLatin1Char('\n')) + 1));
        }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    for (const QString &row : rows)
        QCOMPARE(int(find(model, row).size()), 1);
    // 42.5 mm of rows a page: 8 rows on the first page, 4 on the second.
    QCOMPARE(model.pageCount(), 2);
    QCOMPARE(int(find(model, QStringLiteral("rodapé")).size()), 2);
    for (int p = 0; p < model.pageCount(); ++p) {
        bool listOnPage = false;
        for (const PageItem &item : model.pages[size_t(p)].items)
            listOnPage = listOnPage
                         || (item.name == QLatin1String("headerList")
                             && item.text.startsWith(QLatin1String("lote0, lote1"))
                             && item.text.endsWith(QChar(0x2026))); // the cut marked
        QVERIFY2(listOnPage, qPrintable(QStringLiteral("page %1 without its header").arg(p + 1)));
    }
}

QTEST_MAIN(TestEnginePagination)
#include "tst_engine_pagination.moc"
