// The small pagination rules and text rules of the engine, table by table.
#include "DisplayFormat.h"
#include "Pagination_p.h"
#include "TextMetrics_p.h"

#include <QtTest>

using namespace reportengine;

// Tests the engine's small rules in isolation: group-break levels, stretching, column placement,
// line wrapping and clipping, and number and date display. The _data slots feed their rows through
// QFETCH.
class TestEngineRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void groupBreak_data();
    void groupBreak();
    void stretch_data();
    void stretch();
    void topToBottomColumns();
    void leftToRightColumns();
    void moveDecision_data();
    void moveDecision();
    void wrap_data();
    void wrap();
    void clip_data();
    void clip();
    void numberFormat_data();
    void numberFormat();
    void dateFormat_data();
    void dateFormat();
    void blankWhenZero();
};

using Keys = QVector<QVariant>;

// The expected level is the index of the first key that differs, or the key count when all keys
// match. Two equal keys give 2, a change in key 0 gives 0 even though key 1 is equal, and a change
// in key 1 gives 1.
void TestEngineRules::groupBreak_data()
{
    QTest::addColumn<Keys>("previous");
    QTest::addColumn<Keys>("current");
    QTest::addColumn<int>("level");
    QTest::newRow("no change") << Keys{1, QStringLiteral("a")} << Keys{1, QStringLiteral("a")} << 2;
    QTest::newRow("outer change also breaks inner")
        << Keys{1, QStringLiteral("a")} << Keys{2, QStringLiteral("a")} << 0;
    QTest::newRow("inner change") << Keys{1, QStringLiteral("a")} << Keys{1, QStringLiteral("b")} << 1;
    // A null key against the value 0 counts as a change. Two nulls, or 7 against 7.0, count as
    // equal, so the single key stays and the level is 1.
    QTest::newRow("null to value") << Keys{QVariant()} << Keys{0} << 0;
    QTest::newRow("null to null") << Keys{QVariant()} << Keys{QVariant()} << 1;
    QTest::newRow("int and double of same value") << Keys{7} << Keys{7.0} << 1;
    // With no keys at all the level is 0.
    QTest::newRow("no groups") << Keys{} << Keys{} << 0;
}

void TestEngineRules::groupBreak()
{
    QFETCH(Keys, previous);
    QFETCH(Keys, current);
    QFETCH(int, level);
    QCOMPARE(groupBreakLevel(previous, current), level);
}

using Items = std::vector<StretchItem>;
using Doubles = std::vector<double>;
// Registers the two vector types as metatypes so that QTest::addColumn and QFETCH can carry them.
Q_DECLARE_METATYPE(Items)
Q_DECLARE_METATYPE(Doubles)

static StretchItem item(double top, double height, double natural, bool anchorBottom = false, bool withParent = false)
{
    StretchItem s;
    s.top = top;
    s.height = height;
    s.naturalHeight = natural;
    s.anchorBottom = anchorBottom;
    s.stretchWithParent = withParent;
    return s;
}

// Each row gives the items, the parent's design height and whether the parent may grow. It then
// gives the expected tops and heights, one per item, and the parent's final height.
void TestEngineRules::stretch_data()
{
    QTest::addColumn<Items>("items");
    QTest::addColumn<double>("design");
    QTest::addColumn<bool>("grows");
    QTest::addColumn<Doubles>("tops");
    QTest::addColumn<Doubles>("heights");
    QTest::addColumn<double>("parent");
    QTest::newRow("nothing grows") << Items{item(0, 3, 3), item(3, 3, 3)} << 6.0 << true << Doubles{0, 3}
                                   << Doubles{3, 3} << 6.0;
    // The first item grows from 3 to 9, so the item at top 3, below its bottom, moves down by 6 to
    // 9. The third item starts at 0, not below the first, so it stays. The parent grows by 6 to
    // 12.
    QTest::newRow("memo pushes what is below") << Items{item(0, 3, 9), item(3, 3, 3), item(0, 3, 3)} << 6.0 << true
                                               << Doubles{0, 9, 0} << Doubles{9, 3, 3} << 12.0;
    // Growth adds up down the chain. The first item grows by 3 and pushes the second to 5. The
    // second grows by 4, so the third goes to 4 + 3 + 4 = 11 and the parent to 13.
    QTest::newRow("pushes chain through") << Items{item(0, 2, 5), item(2, 2, 6), item(4, 2, 2)} << 6.0 << true
                                          << Doubles{0, 5, 11} << Doubles{5, 6, 2} << 13.0;
    // With grows false the item still takes its natural height of 9, but the parent keeps its
    // design height of 3.
    QTest::newRow("fixed parent keeps height")
        << Items{item(0, 3, 9)} << 3.0 << false << Doubles{0} << Doubles{9} << 3.0;
    // The first item grows by 5, so the bottom-anchored item moves from 5 to 10 and the parent
    // from 10 to 15.
    QTest::newRow("anchored to bottom follows")
        << Items{item(0, 3, 8), item(5, 2, 2, true)} << 10.0 << true << Doubles{0, 10} << Doubles{8, 2} << 15.0;
    // The second item grows by 4, and the parent grows from 4 to 8. The first item stretches with
    // its parent and takes the parent's height of 8 rather than its natural 4. The second item
    // starts at the same top and is not pushed.
    QTest::newRow("frame stretches with parent")
        << Items{item(0, 4, 4, false, true), item(0, 3, 7)} << 4.0 << true << Doubles{0, 0} << Doubles{8, 7} << 8.0;
}

void TestEngineRules::stretch()
{
    QFETCH(Items, items);
    QFETCH(double, design);
    QFETCH(bool, grows);
    QFETCH(Doubles, tops);
    QFETCH(Doubles, heights);
    QFETCH(double, parent);
    // layoutStretch returns one top and one height per item, in the items' order, plus the
    // parent's height.
    const StretchResult result = layoutStretch(items, design, grows);
    QCOMPARE(result.parentHeight, parent);
    for (size_t i = 0; i < items.size(); ++i) {
        QCOMPARE(result.tops[i], tops[i]);
        QCOMPARE(result.heights[i], heights[i]);
    }
}

// The columns sit at x 10 and x 100; startPage sets the area's top to 20 and its bottom to 30.
void TestEngineRules::topToBottomColumns()
{
    ColumnCursor cursor({10, 100}, ColumnFill::TopToBottom);
    cursor.startPage(20, 30);
    QCOMPARE(cursor.place(4), QPointF(10, 20));
    QCOMPARE(cursor.place(4), QPointF(10, 24));
    // After two blocks of 4 the column is used down to 28, and 28 + 4 would pass the bottom of 30.
    QVERIFY(!cursor.fits(4));
    QCOMPARE(cursor.moveFor(4), ColumnCursor::Move::NextColumn);
    cursor.nextColumn(20);
    QCOMPARE(cursor.place(4), QPointF(100, 20));
    // reachedBottom gives 28, the lowest point of the first column, although the second column has
    // only reached 24.
    QCOMPARE(cursor.reachedBottom(), 28.0);
    cursor.place(4);
    // The last column is now also used down to 28, so another block of 4 can only go on a new
    // page.
    QCOMPARE(cursor.moveFor(4), ColumnCursor::Move::NextPage);
    // A block larger than the column stays in an empty column (it is cut).
    cursor.startPage(20, 30);
    QCOMPARE(cursor.moveFor(50), ColumnCursor::Move::Stay);
}

// Cells go across the columns at x 0, 5 and 10 before a new row starts.
void TestEngineRules::leftToRightColumns()
{
    ColumnCursor cursor({0, 5, 10}, ColumnFill::LeftToRight);
    cursor.startPage(0, 10);
    QCOMPARE(cursor.place(3), QPointF(0, 0));
    QCOMPARE(cursor.place(4), QPointF(5, 0));
    QCOMPARE(cursor.place(3), QPointF(10, 0));
    QCOMPARE(cursor.place(3), QPointF(0, 4)); // next row under the tallest cell
    // A full-width block starts its own row.
    QCOMPARE(cursor.place(2, true), QPointF(0, 7));
    QCOMPARE(cursor.place(1), QPointF(0, 9));
    // The row at 9 plus a block of 2 would pass the bottom of 10, so the block needs a new page.
    QCOMPARE(cursor.moveFor(2), ColumnCursor::Move::NextPage);
}

// fill 0 means TopToBottom and fill 1 means LeftToRight. Columns are 10 apart, the area runs from
// 0 to 10, and used is placed first as one full-width block.
void TestEngineRules::moveDecision_data()
{
    QTest::addColumn<int>("fill");
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("used");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("move");
    // 5 + 5 ends exactly at the bottom of 10 and still fits.
    QTest::newRow("fits") << 0 << 2 << 5.0 << 5.0 << int(ColumnCursor::Move::Stay);
    // 6 + 5 passes 10, so with two columns the block moves to the second.
    QTest::newRow("next column") << 0 << 2 << 6.0 << 5.0 << int(ColumnCursor::Move::NextColumn);
    QTest::newRow("single column: next page") << 0 << 1 << 6.0 << 5.0 << int(ColumnCursor::Move::NextPage);
    // Nothing is placed, so even a block of 50 stays in the empty column.
    QTest::newRow("empty column keeps an oversized block") << 0 << 2 << 0.0 << 50.0 << int(ColumnCursor::Move::Stay);
    // In left-to-right fill, 8 + 3 passes 10, and the cursor asks for a new page even with 8
    // columns.
    QTest::newRow("rows: next page") << 1 << 8 << 8.0 << 3.0 << int(ColumnCursor::Move::NextPage);
}

void TestEngineRules::moveDecision()
{
    QFETCH(int, fill);
    QFETCH(int, columns);
    QFETCH(double, used);
    QFETCH(double, height);
    QFETCH(int, move);
    std::vector<double> x;
    for (int i = 0; i < columns; ++i)
        x.push_back(i * 10.0);
    ColumnCursor cursor(x, fill ? ColumnFill::LeftToRight : ColumnFill::TopToBottom);
    cursor.startPage(0, 10);
    // A used value of 0 places nothing and leaves the column empty.
    if (used > 0)
        cursor.place(used, true);
    QCOMPARE(int(cursor.moveFor(height)), move);
}

// Each row gives the text, the width in millimetres, the word-wrap flag, the any-character flag
// and the expected lines.
void TestEngineRules::wrap_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("word");
    QTest::addColumn<bool>("anyChar");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("fits") << "abc def" << 10.0 << true << false << QStringList{QStringLiteral("abc def")};
    QTest::newRow("word wrap") << "abc def ghi" << 7.0 << true << false
                               << QStringList{QStringLiteral("abc def"), QStringLiteral("ghi")};
    // The 10-letter word is wider than 4 on its own, so it is cut into 4, 4 and 2 letters, and the
    // next word starts its own line.
    QTest::newRow("long word is cut") << "abcdefghij xy" << 4.0 << true << false
                                      << QStringList{QStringLiteral("abcd"), QStringLiteral("efgh"),
                                                     QStringLiteral("ij"), QStringLiteral("xy")};
    // With any-character wrap each line is filled to 4 whatever it holds, and blanks at either end
    // are kept.
    QTest::newRow("wrap at any char") << "UE, CHN, RU" << 4.0 << false << true
                                      << QStringList{QStringLiteral("UE, "), QStringLiteral("CHN,"),
                                                     QStringLiteral(" RU")};
    QTest::newRow("explicit breaks kept")
        << "a\nb" << 10.0 << false << false << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    // With both wraps off, only explicit breaks split the text, so a line wider than 3 stays
    // whole.
    QTest::newRow("no wrap keeps the line")
        << "abc def ghi" << 3.0 << false << false << QStringList{QStringLiteral("abc def ghi")};
    // Empty text still gives one empty line.
    QTest::newRow("empty") << "" << 3.0 << true << false << QStringList{QStringLiteral("")};
    // Word wrap breaks after a separator, the comma ending its line; inside
    // a word only when the word alone is wider than the line.
    QTest::newRow("codes break after a comma")
        << "HIL,UE,CHN,CHL,EUA,RUS,LST,MI" << 12.0 << true << false
        << QStringList{QStringLiteral("HIL,UE,CHN,"), QStringLiteral("CHL,EUA,RUS,"), QStringLiteral("LST,MI")};
    // "12, 15, 203," would be 12 wide, so the first line ends after "15,". The blank after that
    // comma starts neither line.
    QTest::newRow("comma and blank: the blank is dropped")
        << "12, 15, 203, 7" << 8.0 << true << false << QStringList{QStringLiteral("12, 15,"), QStringLiteral("203, 7")};
    QTest::newRow("a number is never split")
        << "1234,5678" << 6.0 << true << false << QStringList{QStringLiteral("1234,"), QStringLiteral("5678")};
    QTest::newRow("semicolons like commas")
        << "AB;CD;EF" << 4.0 << true << false
        << QStringList{QStringLiteral("AB;"), QStringLiteral("CD;"), QStringLiteral("EF")};
    // Double blanks inside a line stay as typed: "Carne  bovina" is 13 wide and fits in 14.
    QTest::newRow("blanks between words") << "Carne  bovina  resfriada" << 14.0 << true << false
                                          << QStringList{QStringLiteral("Carne  bovina"), QStringLiteral("resfriada")};
    QTest::newRow("code wider than the line: cut, comma kept at a line end")
        << "ABCDEFGH,IJ" << 4.0 << true << false
        << QStringList{QStringLiteral("ABCD"), QStringLiteral("EFG"), QStringLiteral("H,IJ")};
    // "Ação," measures five characters here, its precomposed letters counting once each, so it
    // fits a width of 5.
    QTest::newRow("accented letters count once")
        << "Ação,Pão,Côté" << 5.0 << true << false
        << QStringList{QStringLiteral("Ação,"), QStringLiteral("Pão,"), QStringLiteral("Côté")};
    QTest::newRow("a cut never parts a letter from its accent")
        << QStringLiteral("Franc\u0327a") << 5.0 << true << false
        << QStringList{QStringLiteral("Fran"), QStringLiteral("c\u0327a")};
    QTest::newRow("any-char wrap keeps accents on their letters")
        << QStringLiteral("Franc\u0327a") << 5.0 << false << true
        << QStringList{QStringLiteral("Fran"), QStringLiteral("c\u0327a")};
}

void TestEngineRules::wrap()
{
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(bool, word);
    QFETCH(bool, anyChar);
    QFETCH(QStringList, lines);
    // One millimetre per character.
    QCOMPARE(breakLines(text, width, word, anyChar, [](const QString &s) { return double(s.size()); }), lines);
}

// A line that does not wrap is cut at its box's edge, the cut marked.
void TestEngineRules::clip_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<double>("width");
    QTest::addColumn<QString>("shown");
    const QString mark(QChar(0x2026));
    QTest::newRow("fits") << QStringLiteral("10 - CÂMARA") << 11.0 << QStringLiteral("10 - CÂMARA");
    // "10 - CÂ" is 7 wide, and with the one-wide mark it fills 8.
    QTest::newRow("cut with its mark") << QStringLiteral("10 - CÂMARA") << 8.0 << QStringLiteral("10 - CÂ") + mark;
    // At 6 the cut would leave "10 - " plus the mark. The trailing blank is dropped, so 5 are
    // shown.
    QTest::newRow("a blank before the mark dropped")
        << QStringLiteral("10 - CÂMARA") << 6.0 << QStringLiteral("10 -") + mark;
    // A width of 1 leaves room for the mark and no text.
    QTest::newRow("room for the mark only") << QStringLiteral("1234") << 1.0 << mark;
    // Below the mark's width nothing is shown, not even the mark.
    QTest::newRow("not even the mark") << QStringLiteral("1234") << 0.5 << QString();
    // The cut falls before the ç, never between the c and its accent, so "Fran" and the mark are
    // shown.
    QTest::newRow("never between a letter and its accent")
        << QStringLiteral("França") << 6.0 << QStringLiteral("Fran") + mark;
}

void TestEngineRules::clip()
{
    QFETCH(QString, line);
    QFETCH(double, width);
    QFETCH(QString, shown);
    // One millimetre per character.
    QCOMPARE(clipLine(line, width, [](const QString &s) { return double(s.size()); }), shown);
}

// Patterns split positive, negative and zero sections with ';', and use ',' for grouping and '.'
// for decimals. The output uses the pt-BR separators: '.' for thousands and ',' for decimals.
void TestEngineRules::numberFormat_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::newRow("count") << 70.0 << "#,0;-#,0"
                           << "70";
    QTest::newRow("thousands") << 12345.0 << "#,0;-#,0"
                               << "12.345";
    QTest::newRow("negative section") << -1234.0 << "#,0;-#,0"
                                      << "-1.234";
    QTest::newRow("zero") << 0.0 << "#,0;-#,0"
                          << "0";
    QTest::newRow("decimals") << 1234.5 << "#,##0.00"
                              << "1.234,50";
    QTest::newRow("optional decimals") << 2.5 << "0.##"
                                       << "2,5";
    // 2.005 to two places is expected as 2,01, not 2,00.
    QTest::newRow("rounding") << 2.005 << "0.00"
                              << "2,01";
    // Quoted text in a pattern is copied as it stands.
    QTest::newRow("literal text") << 3.0 << "0 'pç'"
                                  << "3 pç";
    // The third section is used for zero, here the quoted word alone.
    QTest::newRow("zero section") << 0.0 << "0;-0;'nada'"
                                  << "nada";
    // An empty pattern prints the plain number, with decimals only when there are any.
    QTest::newRow("plain integer") << 42.0 << ""
                                   << "42";
    QTest::newRow("plain decimal") << 1.5 << ""
                                   << "1,5";
}

void TestEngineRules::numberFormat()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QCOMPARE(DisplayFormat::formatNumber(value, pattern, QLocale(QLocale::Portuguese, QLocale::Brazil)), text);
}

void TestEngineRules::dateFormat_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    const QDateTime when(QDate(2026, 3, 4), QTime(17, 5, 9));
    // "nn" means minutes. "mm" means the month after "dd/" and minutes after "hh:", so both rows
    // print 17:05.
    QTest::newRow("minutes after hours") << QVariant(when) << "dd/mm/yyyy hh:nn"
                                         << "04/03/2026 17:05";
    QTest::newRow("mm after hh is minutes") << QVariant(when) << "dd/mm/yyyy hh:mm"
                                            << "04/03/2026 17:05";
    // With no pattern a date-time prints the date, hours, minutes and seconds. A time of exactly
    // midnight prints the date alone, and so does a QDate.
    QTest::newRow("default date-time") << QVariant(when) << ""
                                       << "04/03/2026 17:05:09";
    QTest::newRow("midnight prints the date only") << QVariant(QDateTime(QDate(2026, 3, 4), QTime(0, 0))) << ""
                                                   << "04/03/2026";
    QTest::newRow("date") << QVariant(QDate(2026, 12, 31)) << ""
                          << "31/12/2026";
    // A null value prints as empty whatever the pattern.
    QTest::newRow("null") << QVariant() << "dd/mm/yyyy"
                          << "";
}

void TestEngineRules::dateFormat()
{
    QFETCH(QVariant, value);
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QCOMPARE(DisplayFormat::format(value, pattern, QLocale(QLocale::Portuguese, QLocale::Brazil)), text);
}

// The fourth argument blanks a zero, whether int or double and with or without a pattern. Non-zero
// values, and zero with the flag off, print as usual.
void TestEngineRules::blankWhenZero()
{
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    QCOMPARE(DisplayFormat::format(0, QString(), br, true), QString());
    QCOMPARE(DisplayFormat::format(0.0, QStringLiteral("#,0"), br, true), QString());
    QCOMPARE(DisplayFormat::format(7, QString(), br, true), QStringLiteral("7"));
    QCOMPARE(DisplayFormat::format(0, QString(), br, false), QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(TestEngineRules)
#include "tst_engine_rules.moc"
