// The single-pick search dialog over the small demo day: styles, the search
// and its automatic acceptance, title-click sorting, the initial order and
// the hidden ROWID column.
#include "C_PesquisaGlobal7.h"
#include "Captions.h"
#include "DataSet.h"
#include "ErrorDisplay.h"
#include "Errors.h"
#include "ModalDriver.h"
#include "SearchTexts.h"
#include "SqlQuery.h"
#include "TestSession.h"

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {
// Destinations with a ROWID column first, as Oracle callers write it.
const QString WithRowid = QStringLiteral(
    "select d.sigla || '#' as \"ROWID\", d.sigla \"Destino\", d.descricao \"Descrição\", d.prioridade "
    "from zovek_pec.destino_abate d where d.tipo_destino = 'P' order by d.prioridade");

// Collects field c of each record in the dialog's dataset, in dataset order, so that sorts and
// searches can be checked by their order. With WithRowid, index 0 is ROWID and index 1 is
// "Destino".
QStringList column(TF_PesquisaGlobal7 &dlg, int c)
{
    QStringList out;
    for (int r = 0; r < dlg.cdsMain()->recordCount(); ++r)
        out << dlg.cdsMain()->value(r, c).toString();
    return out;
}
} // namespace

class TestPesquisaSingle : public QObject {
    Q_OBJECT
    TF_PesquisaGlobal7 *dlg = nullptr;

    // Runs one modal Open of the shared dialog. The word is set before Open so that it is already
    // in the box when the dialog shows. The step is armed only for the dialog itself, so it acts
    // on no other modal widget. The watchdog gives the modal loop 8000 ms. cancelAll runs once
    // Open has returned, whether or not the step fired.
    QVariant open(const QString &sql, const QString &word, int resultField, int defaultField, int op, pgStyle style,
                  const QString &order, const ModalDriver::Step &step)
    {
        dlg->Word_Search->setText(word);
        // A step that holds no callable arms nothing.
        if (step)
            ModalDriver::when([this](QWidget *m) { return m == dlg; }, step);
        ModalDriver::Watchdog watchdog(8000);
        const QVariant result = dlg->Open(sql, resultField, defaultField, op, style, order);
        ModalDriver::cancelAll();
        return result;
    }

private Q_SLOTS:
    // One dialog is built for the whole run and shared by every test. The word box and the case
    // option it holds carry from one test into the next.
    void initTestCase()
    {
        if (!TestSession::available())
            QFAIL(TestSession::MissingCluster);
        TestSession::connect();
        dlg = new TF_PesquisaGlobal7();
    }
    void cleanupTestCase()
    {
        delete dlg;
        TestSession::disconnect();
    }
    // Clears the application error, so that search sees only the errors raised during its own row.
    void init() { clearLastApplicationError(); }
    // After each test, no wait cursor may be left set and no modal widget may still be open.
    void cleanup()
    {
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!QApplication::activeModalWidget());
    }

    // pgSingle shows only the grid (F3 does nothing, focus in the grid);
    // pgWordSearch shows the panel and starts in the word box. No search runs
    // at show; the statement is wrapped, ROWID hidden and not offered.
    void styles_data()
    {
        QTest::addColumn<int>("style");
        QTest::newRow("pgSingle") << int(pgSingle);
        QTest::newRow("pgWordSearch") << int(pgWordSearch);
    }
    void styles()
    {
        QFETCH(int, style);
        bool panel = false, rowidHidden = false, indicator = false;
        QSize size;
        QStringList clipped;
        QWidget *focus = nullptr;
        QStringList lines, columns;
        int rows = 0, rowsAfterF3 = 0, tag = -1;
        QString preselected;
        // The step records the state at show, before any key is pressed. It uses word "hilton",
        // result field 2, default field 3 and op 3.
        open(WithRowid, QStringLiteral("hilton"), 2, 3, 3, pgStyle(style), {}, [&](QWidget *) {
            panel = !dlg->Panel1->isHidden();
            size = dlg->size();
            clipped = clippedCaptions(dlg);
            indicator = dlg->DBGrid1->verticalHeader()->isVisible();
            focus = dlg->focusWidget();
            // The query's statement as lines. It must be WithRowid wrapped in a derived table,
            // with the two clause markers and no search clause yet.
            lines = dlg->query()->sql();
            rows = dlg->cdsMain()->recordCount();
            rowidHidden = dlg->DBGrid1->isColumnHidden(0);
            for (int i = 0; i < dlg->ComboBox1->count(); ++i)
                columns << dlg->ComboBox1->itemText(i);
            preselected = dlg->ComboBox1->currentText();
            tag = dlg->Tag;
            // F3 shows the two styles apart. In pgSingle it does nothing and the 9 rows stay. In
            // pgWordSearch it searches "hilton", and that single row is accepted at once.
            QTest::keyClick(dlg->DBGrid1, Qt::Key_F3);
            rowsAfterF3 = dlg->isVisible() ? dlg->cdsMain()->recordCount() : -1;
            // Cancels only if F3 left the dialog open.
            if (dlg->isVisible())
                dlg->B_Cancela->click();
        });
        QCOMPARE(lines,
                 (QStringList{QStringLiteral("SELECT * FROM ("), WithRowid, QStringLiteral(") T"),
                              QStringLiteral("/* Clausula WHERE */"), QStringLiteral("/* Clausula ORDER BY */")}));
        QCOMPARE(rows, 9);
        QVERIFY(rowidHidden);
        QCOMPARE(size, QSize(506, 360));
        QVERIFY(indicator);
        // No caption may be cut off at the fixed 506x360 size.
        QCOMPARE(clipped, QStringList());
        if (style == pgSingle) {
            QVERIFY(!panel);
            QCOMPARE(focus, dlg->DBGrid1);
            QCOMPARE(tag, 0);
            QCOMPARE(rowsAfterF3, 9);
        } else {
            QVERIFY(panel);
            QCOMPARE(focus, dlg->Word_Search);
            QCOMPARE(tag, 1);
            QCOMPARE(columns, (QStringList{QStringLiteral("Destino"), QStringLiteral("Descrição"),
                                           QStringLiteral("prioridade")}));
            // DefaultField 3 counts ROWID: the third field is "Descrição".
            QCOMPARE(preselected, QStringLiteral("Descrição"));
            QCOMPARE(rowsAfterF3, -1); // F3 searched "hilton": one row, accepted
        }
    }

    // A search with one row closes the dialog with the chosen field's value;
    // with several rows the cursor is on the first and the focus stays.
    void search_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("resultField");
        QTest::addColumn<int>("defaultField");
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QVariant>("expected");
        // The row names give the rule for each case. The expected value is the result field of the
        // single row that is found.
        QTest::newRow("room code =") << SearchTexts::rooms() << 2 << 2 << 4 << "102" << QVariant(102);
        QTest::newRow("room description") << SearchTexts::rooms() << 3 << 3 << 4 << "CÂMARA DE RESFRIAMENTO 03"
                                          << QVariant(QStringLiteral("CÂMARA DE RESFRIAMENTO 03"));
        QTest::newRow("lot farmer ends with") << SearchTexts::lots() << 2 << 3 << 2 << "santa helena" << QVariant(10);
        // A word holding quotes must raise no application error and match no row, so it cannot
        // change the statement.
        QTest::newRow("destination quote") << SearchTexts::destinations() << 2 << 3 << 3 << "x' or ''='" << QVariant();
        QTest::newRow("empty word =") << SearchTexts::destinations() << 2 << 3 << 4 << "" << QVariant();
    }
    void search()
    {
        QFETCH(QString, sql);
        QFETCH(int, resultField);
        QFETCH(int, defaultField);
        QFETCH(int, op);
        QFETCH(QString, word);
        QFETCH(QVariant, expected);
        int rowsLeft = -1;
        // Opens with an empty word, then types the word in the step. Return runs the search. With
        // one row the dialog accepts and closes. Otherwise the rows left are recorded and the
        // dialog is cancelled.
        const QVariant result = open(sql, QString(), resultField, defaultField, op, pgWordSearch, {}, [&](QWidget *) {
            dlg->Word_Search->setText(word);
            QTest::keyClick(dlg->Word_Search, Qt::Key_Return);
            if (dlg->isVisible()) {
                rowsLeft = dlg->cdsMain()->recordCount();
                dlg->B_Cancela->click();
            }
        });
        QVERIFY2(lastApplicationError().isEmpty(), qPrintable(lastApplicationError()));
        // An invalid expected value means no row was found. The result is then null, and the
        // dialog was still open with 0 rows.
        if (expected.isValid()) {
            QCOMPARE(result.toString(), expected.toString());
        } else {
            QVERIFY(result.isNull());
            QCOMPARE(rowsLeft, 0);
        }
    }

    // "maria" matches 3 lots, so nothing is accepted automatically. The cursor sits on row 0 and
    // the focus stays in the word box. Down then moves to row 1, and Return in the grid accepts
    // it: its field 2 is 5.
    void severalRowsStay()
    {
        QWidget *focus = nullptr;
        int row = -1, rows = 0;
        const QVariant result = open(SearchTexts::lots(), QString(), 2, 3, 3, pgWordSearch, {}, [&](QWidget *) {
            dlg->Word_Search->setText(QStringLiteral("maria"));
            QTest::keyClick(dlg->Word_Search, Qt::Key_Return);
            focus = dlg->focusWidget();
            row = dlg->DBGrid1->currentIndex().row();
            rows = dlg->cdsMain()->recordCount();
            QTest::keyClick(dlg->DBGrid1, Qt::Key_Down);
            QTest::keyClick(dlg->DBGrid1, Qt::Key_Return); // OK1
        });
        QCOMPARE(rows, 3);
        QCOMPARE(row, 0);
        QCOMPARE(focus, dlg->Word_Search);
        QCOMPARE(result.toInt(), 5);
    }

    // Tab and Shift+Tab move between the grid's shown columns (ROWID is
    // skipped) on the same row, and the focus stays in the grid; the row
    // accepted afterwards is the one the cursor is on.
    void tabMovesBetweenColumns()
    {
        QList<int> columns;
        QWidget *focus = nullptr;
        int row = -1;
        QVariant second;
        // Field numbers count ROWID as the first field. So result field 2 is dataset index 1
        // ("Destino"), which is the value(1, 1) compared below.
        const QVariant result = open(WithRowid, QString(), 2, 2, 3, pgSingle, {}, [&](QWidget *) {
            QTest::keyClick(dlg->DBGrid1, Qt::Key_Down);
            columns << dlg->DBGrid1->currentIndex().column();
            for (int i = 0; i < 2; ++i) {
                // Keys go to whatever widget has the focus, so a Tab that left the grid would show
                // in the recorded columns. Starting at column 1, Tab gives 2 and then 3, and
                // Shift+Tab gives 2 again. Hidden column 0 is never reached.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                columns << dlg->DBGrid1->currentIndex().column();
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            columns << dlg->DBGrid1->currentIndex().column();
            focus = QApplication::focusWidget();
            row = dlg->DBGrid1->currentIndex().row();
            // Row 1, dataset index 1: the value that result field 2 must return for the row under
            // the cursor.
            second = dlg->cdsMain()->value(1, 1);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        QCOMPARE(columns, (QList<int>{1, 2, 3, 2}));
        QCOMPARE(focus, dlg->DBGrid1);
        QCOMPARE(row, 1);
        QCOMPARE(result, second);
    }

    // Title clicks sort ascending by that column, keep the filter, and a later
    // search keeps the sort. OrderField gives the first order.
    void titleClickAndOrderField()
    {
        QStringList byTitle, twice, filtered, initial, lines;
        // The order field " Descrição " has spaces around it. The first order follows the
        // descriptions, so HIL comes before EUA in the Destino column.
        open(WithRowid, QString(), 2, 2, 3, pgWordSearch, QStringLiteral(" Descrição "), [&](QWidget *) {
            initial = column(*dlg, 1);
            QHeaderView *h = dlg->DBGrid1->horizontalHeader();
            // Clicks 5 px into the "Destino" title at half its height. A second identical click
            // must leave the ascending order as it is.
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                              QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
            byTitle = column(*dlg, 1);
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                              QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
            twice = column(*dlg, 1);
            // Searches "u" in the default field, "Destino". EUA, RUS and UE are left, still in the
            // order from the title click.
            dlg->Word_Search->setText(QStringLiteral("u"));
            QTest::keyClick(dlg->Word_Search, Qt::Key_Return);
            filtered = column(*dlg, 1);
            lines = dlg->query()->sql();
            dlg->B_Cancela->click();
        });
        QCOMPARE(initial, (QStringList{QStringLiteral("ARA"), QStringLiteral("CHL"), QStringLiteral("CHN"),
                                       QStringLiteral("HIL"), QStringLiteral("EUA"), QStringLiteral("LST"),
                                       QStringLiteral("MI"), QStringLiteral("RUS"), QStringLiteral("UE")}));
        QCOMPARE(byTitle, (QStringList{QStringLiteral("ARA"), QStringLiteral("CHL"), QStringLiteral("CHN"),
                                       QStringLiteral("EUA"), QStringLiteral("HIL"), QStringLiteral("LST"),
                                       QStringLiteral("MI"), QStringLiteral("RUS"), QStringLiteral("UE")}));
        QCOMPARE(twice, byTitle);
        QCOMPARE(filtered, (QStringList{QStringLiteral("EUA"), QStringLiteral("RUS"), QStringLiteral("UE")}));
        // Skips the three lines of the wrapper. The search clause compares the upper-cased,
        // text-cast column with the bound :pesq_palavra, and the title click replaced the first
        // ORDER BY with "Destino".
        QCOMPARE(lines.mid(3),
                 (QStringList{QStringLiteral("/* Clausula WHERE */"),
                              QStringLiteral("WHERE Upper(CAST(\"Destino\" AS text)) LIKE :pesq_palavra ESCAPE '' "),
                              QStringLiteral("/* Clausula ORDER BY */"), QStringLiteral("ORDER BY \"Destino\"")}));
    }

    // Open is called without a step. The unknown column throws DatabaseError out of Open, and no
    // modal widget is left behind. The word is cleared first, so no value left from an earlier
    // test is involved.
    void unknownOrderFieldFails()
    {
        dlg->Word_Search->clear();
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 dlg->Open(WithRowid, 2, 2, 3, pgWordSearch, QStringLiteral("no_such_column")));
        QVERIFY(!QApplication::activeModalWidget());
    }

    // A double-click on an empty grid accepts; the result is null.
    void doubleClickOnEmptyGrid()
    {
        bool wasVisible = false;
        // This statement returns no rows. The double-click at (20, 20) falls on empty grid and
        // still closes the dialog.
        const QVariant result = open(
            QStringLiteral("select 1 as k where false"), QString(), 1, 1, 3, pgSingle, {}, [&](QWidget *) {
                wasVisible = dlg->isVisible();
                QTest::mouseDClick(dlg->DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
            });
        QVERIFY(wasVisible);
        QVERIFY(result.isNull());
        QVERIFY(!dlg->isVisible());
    }

    // Cancel gives null; the word and case option carry over.
    void cancelGivesNull()
    {
        // The lower-case option is set before Open. After Escape it must still be set, along with
        // the word, and B_Localiza stays enabled. RadioMaiuscula is checked again at the end.
        dlg->RadioMinuscula->setChecked(true);
        const QVariant result = open(SearchTexts::rooms(), QStringLiteral("left over"), 2, 2, 3, pgWordSearch, {},
                                     [&](QWidget *) { QTest::keyClick(dlg->DBGrid1, Qt::Key_Escape); });
        QVERIFY(result.isNull());
        QCOMPARE(dlg->Word_Search->text(), QStringLiteral("left over"));
        QVERIFY(dlg->RadioMinuscula->isChecked());
        QVERIFY(dlg->B_Localiza->isEnabled());
        dlg->RadioMaiuscula->setChecked(true);
    }
};

// QTEST_MAIN starts a full application, which the widgets and modal loops need.
QTEST_MAIN(TestPesquisaSingle)
#include "tst_search_pesquisa_single.moc"
