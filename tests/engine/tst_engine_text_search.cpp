// Finding text on pages: folding (case and accents), matches that never run
// from one item into the next, reading order, late page counts, and where a
// match is printed. Pages are built by hand so each case shows one rule.
#include "PageModel.h"
#include "ReportPainter_p.h"
#include "TextMetrics_p.h"
#include "TextSearch.h"

#include <QtTest>

using namespace reportengine;

namespace {
// Builds a text item in font 0 with 4 mm lines, top-left aligned unless told otherwise, so a
// second line starts 4 mm below the first.
PageItem text(const QString &value, QRectF rect, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop)
{
    PageItem item;
    item.kind = PageItem::Kind::Text;
    item.text = value;
    item.rect = rect;
    item.alignment = alignment;
    item.font = 0;
    item.lineHeightMm = 4.0f;
    return item;
}

// Makes one A4 page in millimetres per inner vector, with font 0 and the pt-BR locale as
// resources. lateItems counts the items whose text waits for a late value.
PageModel pages(const std::vector<std::vector<PageItem>> &items)
{
    PageModel model;
    model.resources.fonts.push_back(QFont(QStringLiteral("Arial"), 10));
    model.resources.locale = QLocale(QLocale::Portuguese, QLocale::Brazil);
    for (const auto &onPage : items) {
        Page page;
        page.sizeMm = QSizeF(210, 297);
        page.items = onPage;
        for (const PageItem &item : onPage)
            page.lateItems += item.late != LateText::None ? 1 : 0;
        model.pages.push_back(page);
    }
    return model;
}
} // namespace

class TestTextSearch : public QObject {
    Q_OBJECT
private slots:
    void folding_data();
    void folding();
    void finds_data();
    void finds();
    void readingOrderAndNewPages();
    void latePageCount();
    void hitRectsFollowThePrintedLines();
};

void TestTextSearch::folding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("accents and case") << QStringLiteral("CÂMARA Maturação") << QStringLiteral("camara maturacao");
    QTest::newRow("cedilla, tilde, grave") << QStringLiteral("Ação À Ñ ü") << QStringLiteral("acao a n u");
    QTest::newRow("digits and signs stay") << QStringLiteral("076-35.000/1") << QStringLiteral("076-35.000/1");
    QTest::newRow("line break reads as blank") << QStringLiteral("A\nB") << QStringLiteral("a b");
    // Both accents on one letter are removed.
    QTest::newRow("two accents") << QStringLiteral("ǖ") << QStringLiteral("u");
}

void TestTextSearch::folding()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(foldForSearch(text), folded);
    // Folding keeps one character for each character, so a start found in the folded text is also
    // the start in the shown text.
    QCOMPARE(foldForSearch(text).size(), text.size());
}

void TestTextSearch::finds_data()
{
    QTest::addColumn<QStringList>("texts"); // one item each, one page
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<int>>("expected"); // item, start of each hit

    // The three items stand 10 mm apart on the single page.
    const QStringList room{QStringLiteral("10 - CÂMARA DE RESFRIAMENTO 10"), QStringLiteral("Lote 12"),
                           QStringLiteral("076350000000123")};
    QTest::newRow("typed without accents") << room << QStringLiteral("camara de") << QList<int>{0, 5};
    QTest::newRow("typed with other accents") << room << QStringLiteral("cãmara") << QList<int>{0, 5};
    // "10" is found twice in the first item, at 0 and at 28, and nowhere in the others.
    QTest::newRow("several in one item") << room << QStringLiteral("10") << QList<int>{0, 0, 0, 28};
    QTest::newRow("a sisbov") << room << QStringLiteral("076350000000123") << QList<int>{2, 0};
    // This could only match if the end of item 0 ran into the start of item 1, and search never
    // joins items.
    QTest::newRow("not across items") << room << QStringLiteral("10lote") << QList<int>{};
    QTest::newRow("not across items with a blank") << room << QStringLiteral("10 lote") << QList<int>{};
    // A query of blanks alone finds nothing, like an empty one.
    QTest::newRow("blanks find nothing") << room << QStringLiteral("   ") << QList<int>{};
    QTest::newRow("empty finds nothing") << room << QString() << QList<int>{};
    // Matches may overlap: "aa" in "aaa" is found at 0 and again at 1.
    QTest::newRow("overlapping matches") << QStringList{QStringLiteral("aaa")} << QStringLiteral("aa")
                                         << QList<int>{0, 0, 0, 1};
    // The line break folds to a blank, so "de resfri" matches across it, starting at 7.
    QTest::newRow("over a wrapped line") << QStringList{QStringLiteral("CÂMARA DE\nRESFRIAMENTO")}
                                         << QStringLiteral("de resfri") << QList<int>{0, 7};
}

void TestTextSearch::finds()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, query);
    QFETCH(QList<int>, expected);
    std::vector<PageItem> items;
    for (int i = 0; i < texts.size(); ++i)
        items.push_back(text(texts[i], QRectF(10, 10 + 10 * i, 150, 8)));
    const PageModel model = pages({items});
    TextSearch search;
    search.indexNewPages(model);
    QList<int> found;
    for (const TextHit &hit : search.find(query)) {
        QCOMPARE(hit.page, 0);
        // Every hit's length equals the query's length.
        QCOMPARE(hit.length, int(query.size()));
        found << hit.item << hit.start;
    }
    QCOMPARE(found, expected);
}

// Hits come page by page, top to bottom then left to right, whatever the
// painting order; pages added later are searched on their own.
void TestTextSearch::readingOrderAndNewPages()
{
    // The items are painted in the order B, A, T. Reading order is T at top 20, then A and B at
    // top 50, with A first because it is further left.
    PageModel model = pages(
        {{text(QStringLiteral("lote B"), QRectF(100, 50, 40, 5)), text(QStringLiteral("lote A"), QRectF(10, 50, 40, 5)),
          text(QStringLiteral("lote T"), QRectF(10, 20, 40, 5))}});
    TextSearch search;
    search.indexNewPages(model);
    std::vector<TextHit> hits = search.find(QStringLiteral("LOTE"));
    QCOMPARE(int(hits.size()), 3);
    QCOMPARE(hits[0].item, 2);
    QCOMPARE(hits[1].item, 1);
    QCOMPARE(hits[2].item, 0);

    // Only the second page of this model is taken; its first page is empty.
    const PageModel more = pages({{}, {text(QStringLiteral("Lote C"), QRectF(10, 10, 40, 5))}});
    model.pages.push_back(more.pages[1]);
    // indexNewPages adds only the appended page, bringing the indexed count to 2.
    search.indexNewPages(model);
    QCOMPARE(search.indexedPages(), 2);
    // With 1 as the second argument only the hit on page 1 comes back; without it all four hits
    // are found.
    hits = search.find(QStringLiteral("lote"), 1);
    QCOMPARE(int(hits.size()), 1);
    QCOMPARE(hits[0].page, 1);
    QCOMPARE(int(search.find(QStringLiteral("lote")).size()), 4);
}

// A page made before the count is known reads "..." for it; once bound and
// indexed again, the real count is found.
void TestTextSearch::latePageCount()
{
    PageItem footer = text(QStringLiteral("Página %1 de %2"), QRectF(150, 280, 50, 5));
    footer.late = LateText::PageNoDesc;
    PageModel model = pages({{footer}, {footer}});
    TextSearch search;
    search.indexNewPages(model);
    // shownText takes a page and an item. Before binding, the page count reads "...".
    QCOMPARE(TextSearch::shownText(model, 1, 0), QStringLiteral("Página 2 de ..."));
    QCOMPARE(int(search.find(QStringLiteral("pagina 2 de ...")).size()), 1);
    // No page reads "de 2" yet, because the count is not bound.
    QVERIFY(search.find(QStringLiteral("de 2")).empty());

    model.bindPageCount(2);
    // Both pages were indexed before binding, so reindex is what brings in their new text.
    search.reindex(model);
    QCOMPARE(int(search.find(QStringLiteral("de 2")).size()), 2);
    // Once bound, the placeholders themselves are no longer found.
    QVERIFY(search.find(QStringLiteral("%1")).empty());
}

// The marked rectangle covers the matched characters where the painter puts
// them: after the text before it, on each line the match covers.
void TestTextSearch::hitRectsFollowThePrintedLines()
{
    const PageModel model = pages(
        {{text(QStringLiteral("Lote 12 SEQ 5"), QRectF(20, 30, 100, 4)),
          text(QStringLiteral("CÂMARA\nDE RESFRIAMENTO"), QRectF(20, 40, 100, 8), Qt::AlignRight | Qt::AlignTop)}});
    // The expected positions below are computed with the metrics for font 0.
    const FontMetricsMm &metrics = TextMetrics::forFont(model.resources.fonts[0]);

    // A hit is given as page, item, start and length.
    std::vector<QRectF> rects = TextSearch::hitRects(model, {0, 0, 5, 2}); // "12"
    QCOMPARE(int(rects.size()), 1);
    QVERIFY(qAbs(rects[0].left() - (20 + metrics.widthMm(QStringLiteral("Lote ")))) < 1e-6);
    QVERIFY(qAbs(rects[0].width() - metrics.widthMm(QStringLiteral("12"))) < 1e-6);
    // A hit on a one-line item starts at the item's top.
    QCOMPARE(rects[0].top(), 30.0);

    // "MARA DE": the end of line 1 and the start of line 2, right aligned.
    rects = TextSearch::hitRects(model, {0, 1, 2, 7});
    QCOMPARE(int(rects.size()), 2);
    QVERIFY(qAbs(rects[0].right() - 120) < 1e-6);
    // The second line starts one line height, 4 mm, below the box's top of 40.
    QCOMPARE(rects[1].top(), 44.0);
    const double line2Left = 120 - metrics.widthMm(QStringLiteral("DE RESFRIAMENTO"));
    QVERIFY(qAbs(rects[1].left() - line2Left) < 1e-6);
    QVERIFY(qAbs(rects[1].width() - metrics.widthMm(QStringLiteral("DE"))) < 1e-6);

    // A page that does not exist gives no rectangles.
    QVERIFY(TextSearch::hitRects(model, {3, 0, 0, 1}).empty());
}

QTEST_MAIN(TestTextSearch)
#include "tst_engine_text_search.moc"
