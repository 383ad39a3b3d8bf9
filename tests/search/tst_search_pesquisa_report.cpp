// The multi-select search dialog driven like an operator does, against the
// small demo day: the report form's three picker statements, marking, the
// situation filter, the result contract and words that look like SQL.
#include "C_PesquisaGlobal7Report.h"
#include "Captions.h"
#include "DataSet.h"
#include "DbHelpers.h"
#include "ErrorDisplay.h"
#include "ModalDriver.h"
#include "SearchGrid.h"
#include "SearchTexts.h"
#include "SqlQuery.h"
#include "TestSession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {
// A statement whose texts look like SQL, plus a null, for the word tests.
const QString TrickyRows = QStringLiteral(
    "select 0 SEL, v.k \"Chave\", v.t \"Texto\" from (values "
    "(1, 'O''BRIEN'), (2, '50% OFF'), (3, 'A;B'), (4, 'X--Y'), (5, '/* C */'), "
    "(6, 'BACK\\SLASH'), (7, 'PLAIN'), (8, NULL), (9, 'UNDER_SCORE'), (10, 'UNDERXSCORE')) v(k, t)");

// Reads one column of every record in the dialog's dataset, in dataset order, as text; a NULL
// becomes an empty string.
QStringList values(TF_PesquisaGlobal7Report &dlg, int column)
{
    QStringList out;
    DataSet *ds = dlg.cdsMain();
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->value(r, column).toString();
    return out;
}

// Column 0 is the SEL column, so this is each record's mark, 0 or 1 as the tests compare it.
QList<int> marks(TF_PesquisaGlobal7Report &dlg)
{
    QList<int> out;
    DataSet *ds = dlg.cdsMain();
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->value(r, 0).toInt();
    return out;
}

void clickCheckBox(QTableView *view, int row)
{
    // The option mirrors a centred check item in column 0, so subElementRect returns where the
    // indicator is drawn and the click lands on the box itself.
    const QModelIndex index = view->model()->index(row, 0);
    QStyleOptionViewItem opt;
    opt.initFrom(view);
    opt.rect = view->visualRect(index);
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    opt.displayAlignment = Qt::AlignCenter;
    const QRect check = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, check.center());
}

void doubleClickRow(QTableView *view, int row)
{
    // Column 1 keeps the click off the check box; the single click first makes that row current so
    // the double-click acts on it.
    const QPoint p = view->visualRect(view->model()->index(row, 1)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, p);
}
} // namespace

// One dialog, built after the connection and deleted before disconnecting, serves every test. Each
// test fills parametrosPesquisa and calls Open, which runs modally; the steps registered with
// ModalDriver act from inside that modal loop. The word box and the case option outlive a test,
// which is why init resets the case option and why open sets the word.
class TestPesquisaReport : public QObject {
    Q_OBJECT

    TF_PesquisaGlobal7Report *dlg = nullptr;

    // The dialog is shown and its first search has run.
    static bool searched(QWidget *modal)
    {
        // Ready once the modal widget is this dialog, its statement has more than five lines (a
        // built search has seven, see statementLines) and the busy cursor is gone.
        auto *d = qobject_cast<TF_PesquisaGlobal7Report *>(modal);
        return d && d->query()->sql().size() > 5 && !QApplication::overrideCursor();
    }

    std::optional<QStringList> open(const QString &sql, const QString &word, const ModalDriver::Step &step, int op = 3,
                                    bool multi = true, int field = 2)
    {
        // Setting the word here makes the test independent of what the previous test left in the
        // box.
        dlg->Word_Search->setText(word);
        return openAsTheFormDoes(sql, step, op, multi, field);
    }

    // As the report form calls it: the word box is left as the last call left it.
    std::optional<QStringList> openAsTheFormDoes(const QString &sql, const ModalDriver::Step &step, int op = 3,
                                                 bool multi = true, int field = 2)
    {
        // op and field default to "Contendo" (3) and the second statement column (2, counting SEL
        // as 0); the dialog puts these back to its own defaults when it closes.
        dlg->parametrosPesquisa.Sql = sql;
        dlg->parametrosPesquisa.utilizaMultiplasSelecao = multi;
        dlg->parametrosPesquisa.DefaultOperator = op;
        dlg->parametrosPesquisa.DefaultField = field;
        // With no step nothing answers the dialog, so Open can end only by accepting a single row
        // itself or by failing while being prepared.
        if (step)
            ModalDriver::when(searched, step);
        ModalDriver::Watchdog watchdog(8000);
        const auto result = dlg->Open();
        // Drops any step that never fired, for example because the dialog accepted at once, so it
        // cannot act on a later test's dialog.
        ModalDriver::cancelAll();
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A missing connection fails the whole case instead of skipping it.
        if (!TestSession::available())
            QFAIL(TestSession::MissingCluster);
        TestSession::connect();
        dlg = new TF_PesquisaGlobal7Report();
    }
    void cleanupTestCase()
    {
        delete dlg;
        TestSession::disconnect();
    }
    void init()
    {
        // caseOptions switches the radio buttons; every other test expects upper case and no error
        // left over.
        clearLastApplicationError();
        dlg->RadioMaiuscula->setChecked(true);
    }
    void cleanup()
    {
        // Catches a test that left the busy cursor on or a modal window still running.
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!QApplication::activeModalWidget());
    }

    // A search that finds exactly one row closes the dialog at once with
    // that row, unmarked, as the result; also the search run at show.
    void singleRowAcceptedAtOnce_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("op");
        QTest::addColumn<QStringList>("expected");
        // Each word matches exactly one row, e.g. "02" occurs only in the description of room 102,
        // and field 1 with op 4 compares the code for equality.
        QTest::newRow("destination by description")
            << SearchTexts::destinations() << "hilton" << 2 << 3 << QStringList{QStringLiteral("HIL")};
        QTest::newRow("room by description")
            << SearchTexts::rooms() << "02" << 2 << 3 << QStringList{QStringLiteral("102")};
        QTest::newRow("room by numeric code =")
            << SearchTexts::rooms() << "103" << 1 << 4 << QStringList{QStringLiteral("103")};
        QTest::newRow("lot by farmer") << SearchTexts::lots() << "nelson" << 2 << 3
                                       << QStringList{QStringLiteral("10")};
        QTest::newRow("lot by sequence starting")
            << SearchTexts::lots() << "12" << 1 << 1 << QStringList{QStringLiteral("12")};
    }
    void singleRowAcceptedAtOnce()
    {
        QFETCH(QString, sql);
        QFETCH(QString, word);
        QFETCH(int, field);
        QFETCH(int, op);
        QFETCH(QStringList, expected);
        // No step: the dialog must close by itself from the search it runs when shown.
        const auto result = open(sql, word, {}, op, true, field);
        QVERIFY(result.has_value());
        QCOMPARE(*result, expected);
        QVERIFY(lastApplicationError().isEmpty());
        // The dataset is closed and the parameters back at their defaults, while the word stays in
        // the box, which wordCarriedOverBySamePickerOnly depends on.
        QVERIFY(!dlg->cdsMain()->isOpen());
        // Parameters are back at their defaults, the word carries over.
        QVERIFY(dlg->parametrosPesquisa.Sql.isEmpty());
        QCOMPARE(dlg->parametrosPesquisa.utilizaMultiplasSelecao, false);
        QCOMPARE(dlg->parametrosPesquisa.DefaultField.toInt(), 2);
        QCOMPARE(dlg->parametrosPesquisa.DefaultOperator.toInt(), 3);
        QCOMPARE(dlg->Word_Search->text(), word);
    }

    // Several rows: the grid shows them, the cursor is on the first, the focus
    // stays in the word box, also after a search typed with Enter.
    void severalRowsKeepTheWordBox_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("firstKeys");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("typedKeys");
        QTest::newRow("destinations")
            << SearchTexts::destinations()
            << QStringList{QStringLiteral("HIL"), QStringLiteral("UE"),  QStringLiteral("CHN"), QStringLiteral("CHL"),
                           QStringLiteral("EUA"), QStringLiteral("RUS"), QStringLiteral("LST"), QStringLiteral("MI")}
            << "uni" << QStringList{QStringLiteral("HIL"), QStringLiteral("UE"), QStringLiteral("EUA")};
        QTest::newRow("rooms") << SearchTexts::rooms()
                               << QStringList{QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103")}
                               << "câmara" << QStringList{}; // ç/â keep their case: no match
        QTest::newRow("lots") << SearchTexts::lots()
                              << QStringList{QStringLiteral("1"),  QStringLiteral("2"),  QStringLiteral("3"),
                                             QStringLiteral("4"),  QStringLiteral("5"),  QStringLiteral("6"),
                                             QStringLiteral("7"),  QStringLiteral("8"),  QStringLiteral("9"),
                                             QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"),
                                             QStringLiteral("13")}
                              << "maria" << QStringList{QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("6")};
    }
    void severalRowsKeepTheWordBox()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, firstKeys);
        QFETCH(QString, typed);
        QFETCH(QStringList, typedKeys);
        // Proves the step actually ran; a dialog that closed by itself would otherwise skip every
        // check inside it.
        bool ran = false;
        const auto result = open(sql, QString(), [&](QWidget *) {
            ran = true;
            QCOMPARE(values(*dlg, 1), firstKeys);
            QCOMPARE(dlg->focusWidget(), dlg->Word_Search);
            QCOMPARE(dlg->cxGrid1->currentIndex().row(), 0);
            QVERIFY(!dlg->pnlMultiplasSelecao->isHidden());
            // Column 3 is the ATIVO column of rooms and destinations and must be hidden; the lots
            // statement has only three fields.
            QVERIFY(dlg->cxGrid1->isColumnHidden(3) || dlg->cdsMain()->fieldCount() == 3);
            // The SEL column has no caption.
            QCOMPARE(dlg->gridModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString());
            dlg->Word_Search->setText(typed); // keyClicks takes Latin-1 only
            QTest::keyClick(dlg->Word_Search, Qt::Key_Return);
            QVERIFY(dlg->isVisible());
            QCOMPARE(values(*dlg, 1), typedKeys);
            // With fewer than two rows (none for the rooms word) the cursor and focus checks are
            // skipped.
            if (typedKeys.size() >= 2) {
                QCOMPARE(dlg->focusWidget(), dlg->Word_Search);
                QCOMPARE(dlg->cxGrid1->currentIndex().row(), 0);
            }
            // Escape leaves without OK, so the result must be empty.
            QTest::keyClick(dlg, Qt::Key_Escape);
        });
        QVERIFY(ran);
        QVERIFY(!result.has_value());
        QVERIFY(lastApplicationError().isEmpty());
    }

    // The word typed in one picker comes back when the same statement is
    // opened again; another picker starts with an empty word and its rows.
    void wordCarriedOverBySamePickerOnly_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("carried");
        // The carried word depends on the whole statement text: the rooms statement of another day
        // differs in its literal and so starts with an empty word.
        QTest::newRow("rooms, rooms again") << SearchTexts::rooms() << "resfriamento 1" << SearchTexts::rooms() << true;
        QTest::newRow("rooms, then lots") << SearchTexts::rooms() << "resfriamento 1" << SearchTexts::lots() << false;
        QTest::newRow("rooms, then destinations")
            << SearchTexts::rooms() << "resfriamento 1" << SearchTexts::destinations() << false;
        QTest::newRow("destinations, destinations again")
            << SearchTexts::destinations() << "uni" << SearchTexts::destinations() << true;
        // The word goes with the whole statement, its day included.
        QTest::newRow("rooms of another day")
            << SearchTexts::rooms() << "resfriamento 1"
            << SearchTexts::rooms(SearchTexts::Company, QStringLiteral("09/11/2026")) << false;
    }
    void wordCarriedOverBySamePickerOnly()
    {
        QFETCH(QString, first);
        QFETCH(QString, word);
        QFETCH(QString, second);
        QFETCH(bool, carried);
        // The first opening types and searches the word, then leaves; the second opens through
        // openAsTheFormDoes so the test does not touch the box.
        openAsTheFormDoes(first, [&](QWidget *) {
            QTest::keyClicks(dlg->Word_Search, word);
            QTest::keyClick(dlg->Word_Search, Qt::Key_Return);
            QTest::keyClick(dlg, Qt::Key_Escape);
        });
        QString shownWord;
        int rows = -1;
        openAsTheFormDoes(second, [&](QWidget *) {
            shownWord = dlg->Word_Search->text();
            rows = dlg->cdsMain()->recordCount();
            QTest::keyClick(dlg, Qt::Key_Escape);
        });
        QCOMPARE(shownWord, carried ? word : QString());
        // Another picker lists its rows (the day before has no room open).
        if (!carried && !second.contains(QStringLiteral("09/11/2026")))
            QVERIFY(rows > 0);
    }

    // A search without rows says so in the dialog, with no box to close; the
    // next search with rows takes the note away.
    void noRowsSaidInTheDialog()
    {
        bool noted = false, modal = false, noteGone = false;
        QString note;
        open(SearchTexts::lots(), QString(), [&](QWidget *) {
            // Hidden while the search run at show has rows.
            QVERIFY(!dlg->noRowsNote()->isVisible());
            QTest::keyClicks(dlg->Word_Search, QStringLiteral("zzz"));
            QTest::keyClick(dlg->Word_Search, Qt::Key_Return);
            QCOMPARE(dlg->cdsMain()->recordCount(), 0);
            noted = dlg->noRowsNote()->isVisible();
            note = dlg->noRowsNote()->text();
            // The dialog is still the active modal widget, so no message box was opened above it.
            modal = QApplication::activeModalWidget() == dlg;
            // Ctrl+A selects the word so the typed text replaces it.
            QTest::keyClick(dlg->Word_Search, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(dlg->Word_Search, QStringLiteral("maria"));
            QTest::keyClick(dlg->Word_Search, Qt::Key_Return);
            // More than one row so the dialog does not accept itself and the note can be checked.
            noteGone = !dlg->noRowsNote()->isVisible() && dlg->cdsMain()->recordCount() > 1;
            QTest::keyClick(dlg, Qt::Key_Escape);
        });
        QVERIFY(noted);
        QCOMPARE(note, QStringLiteral("Nenhum registro encontrado"));
        QVERIFY(modal);
        QVERIFY(noteGone);
    }

    // The statement after a search, line by line.
    void statementLines()
    {
        QStringList lines;
        const QString sql = SearchTexts::destinations();
        open(sql, QStringLiteral("x"), [&](QWidget *) {
            lines = dlg->query()->sql();
            dlg->B_Cancela->click();
        });
        // The caller's statement becomes subquery T; the word is bound as :pesq_palavra against
        // the upper-cased alias of field 2 (Descrição) with ESCAPE '', and the ATIVO condition
        // comes as the last line after the ORDER BY marker.
        QCOMPARE(lines,
                 (QStringList{QStringLiteral("SELECT T.*  FROM ("), sql, QStringLiteral(") T "),
                              QStringLiteral("/* Clausula WHERE */"),
                              QStringLiteral("WHERE Upper(CAST(\"Descrição\" AS text)) LIKE :pesq_palavra ESCAPE '' "),
                              QStringLiteral("/* Clausula ORDER BY */"), QStringLiteral(" AND ATIVO = 1 ")}));
    }

    // Marking: check box, all, none, invert, double-click; any new search
    // drops the marks.
    void marking()
    {
        const auto result = open(SearchTexts::destinations(), QString(), [&](QWidget *) {
            QTableView *grid = dlg->cxGrid1;
            clickCheckBox(grid, 1);
            // Clicking the box of row 1 (UE) marks only that row of the eight.
            QCOMPARE(marks(*dlg), (QList<int>{0, 1, 0, 0, 0, 0, 0, 0}));
            dlg->b_InverterSelecao->click();
            QCOMPARE(marks(*dlg), (QList<int>{1, 0, 1, 1, 1, 1, 1, 1}));
            dlg->b_DesmarcarTodos->click();
            QCOMPARE(marks(*dlg), (QList<int>(8, 0)));
            dlg->b_SelecionarTodos->click();
            QCOMPARE(marks(*dlg), (QList<int>(8, 1)));
            // A search from the word box drops the marks.
            QTest::keyClick(dlg->Word_Search, Qt::Key_Return);
            QCOMPARE(marks(*dlg), (QList<int>(8, 0)));
            // So does one caused by a situation box (both boxes: 9 rows).
            clickCheckBox(grid, 0);
            // Inactive rows join the eight active ones, ARA making nine.
            QTest::mouseClick(dlg->chkInativos, Qt::LeftButton);
            QCOMPARE(marks(*dlg), (QList<int>(9, 0)));
            clickCheckBox(grid, 0);
            // Row 0 is marked and row 2 double-clicked: the result holds both HIL and CHN in row
            // order.
            doubleClickRow(grid, 2);
        });
        QVERIFY(result.has_value());
        QCOMPARE(*result, (QStringList{QStringLiteral("HIL"), QStringLiteral("CHN")}));
    }

    void okWithNothingMarkedGivesEmptyList()
    {
        // OK with no mark gives a value, an empty list, unlike leaving, which gives none.
        const auto result = open(SearchTexts::lots(), QString(),
                                 [&](QWidget *) { QTest::mouseClick(dlg->B_OK, Qt::LeftButton); });
        QVERIFY(result.has_value());
        QVERIFY(result->isEmpty());
    }

    void leavingWithoutOkGivesNothing_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Cancela") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("close button") << 2;
    }
    void leavingWithoutOkGivesNothing()
    {
        QFETCH(int, how);
        // Set before opening so the test can see that leaving clears it like Sql.
        dlg->parametrosPesquisa.nomeCampoAtivo = QStringLiteral("ATIVO");
        const auto result = open(SearchTexts::rooms(), QString(), [&](QWidget *) {
            // Everything marked first, so the empty result shows the marks are not returned on
            // leaving.
            dlg->b_SelecionarTodos->click();
            if (how == 0)
                QTest::mouseClick(dlg->B_Cancela, Qt::LeftButton);
            else if (how == 1)
                QTest::keyClick(dlg->cxGrid1, Qt::Key_Escape);
            else
                dlg->close();
        });
        QVERIFY(!result.has_value());
        QVERIFY(dlg->parametrosPesquisa.nomeCampoAtivo.isEmpty());
        QVERIFY(dlg->parametrosPesquisa.Sql.isEmpty());
    }

    // The situation boxes: neither checked gives the message and keeps the
    // rows; inactive rows come alone when asked for and are drawn red.
    void situationFilter()
    {
        QString message;
        QStringList onlyInactive;
        QString lastLine;
        QColor inactiveText, activeText;
        open(SearchTexts::destinations(), QString(), [&](QWidget *) {
            // Installed before the click, because the box is modal and the click would not return
            // until it is answered.
            ModalDriver::whenMessageBox([&](QWidget *box) {
                if (auto *mb = qobject_cast<QMessageBox *>(box)) {
                    message = mb->text();
                    QCOMPARE(mb->icon(), QMessageBox::Information);
                    mb->button(QMessageBox::Ok)->click();
                }
            });
            QTest::mouseClick(dlg->chkAtivos, Qt::LeftButton); // now neither is checked
            QCOMPARE(values(*dlg, 1).size(), 8);               // rows kept
            QTest::mouseClick(dlg->chkInativos, Qt::LeftButton);
            QVERIFY(dlg->isVisible()); // one row, but no automatic acceptance here
            onlyInactive = values(*dlg, 1);
            // With only inactive rows asked for, the last line switches to ATIVO = 0.
            lastLine = dlg->query()->sql().last();
            QTest::mouseClick(dlg->chkAtivos, Qt::LeftButton);
            QCOMPARE(values(*dlg, 1).size(), 9);
            QColor bg;
            dlg->rowDelegate()->rowColours(6, &inactiveText, &bg); // ARA
            dlg->rowDelegate()->rowColours(1, &activeText, &bg);
            dlg->B_Cancela->click();
        });
        QCOMPARE(message, QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
        QCOMPARE(onlyInactive, QStringList{QStringLiteral("ARA")});
        QCOMPARE(lastLine, QStringLiteral(" AND ATIVO = 0 "));
        QCOMPARE(inactiveText, QColor(Qt::red));
        QCOMPARE(activeText, QColor(Qt::black));
    }

    // A statement without ATIVO has no situation panel and black rows; one
    // that has ATIVO only inside INATIVO still gets them.
    void situationPanelFollowsTheStatement()
    {
        bool lotsPanel = true;
        QColor lotText, bg;
        // The lots statement has no ATIVO column: no situation panel and black rows.
        open(SearchTexts::lots(), QString(), [&](QWidget *) {
            lotsPanel = !dlg->pnlAtivo->isHidden();
            dlg->rowDelegate()->rowColours(3, &lotText, &bg);
            dlg->B_Cancela->click();
        });
        QVERIFY(!lotsPanel);
        QCOMPARE(lotText, QColor(Qt::black));

        bool panel = false;
        QString last;
        // Nothing matches "zzz", so the single-row statement does not accept itself and the panel
        // can be looked at.
        open(QStringLiteral("select 0 SEL, 'X' \"Chave\", 1 ativo, 'INATIVO' \"Nota\""), QStringLiteral("zzz"),
             [&](QWidget *) {
                 panel = !dlg->pnlAtivo->isHidden();
                 last = dlg->query()->sql().last();
                 dlg->B_Cancela->click();
             });
        QVERIFY(panel);
        QCOMPARE(last, QStringLiteral(" AND ATIVO = 1 "));
    }

    // The selected row is painted white on dark blue.
    void selectedRowPainted()
    {
        QColor selected, other;
        open(SearchTexts::rooms(), QString(), [&](QWidget *) {
            QTableView *grid = dlg->cxGrid1;
            // Pixels are taken near the right edge of column 2, away from the text, in row 0
            // (current at show) and row 1.
            const QImage image = grid->viewport()->grab().toImage();
            const QRect r0 = grid->visualRect(grid->model()->index(0, 2));
            const QRect r1 = grid->visualRect(grid->model()->index(1, 2));
            selected = image.pixelColor(r0.right() - 3, r0.center().y());
            other = image.pixelColor(r1.right() - 3, r1.center().y());
            dlg->B_Cancela->click();
        });
        QCOMPARE(selected, QColor(10, 36, 106));
        QVERIFY(other != QColor(10, 36, 106));
    }

    // Operators and empty words: "Contendo" with nothing finds every row whose
    // column is not null; "=" with nothing finds no row.
    void emptyWord_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QStringList>("keys");
        // Row 8 holds NULL, so it is missing from both pattern operators: NULL never matches LIKE.
        QTest::newRow("Contendo") << 3 << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                                      QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                                      QStringLiteral("7"), QStringLiteral("9"), QStringLiteral("10")};
        QTest::newRow("Iniciado") << 1 << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                                      QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                                      QStringLiteral("7"), QStringLiteral("9"), QStringLiteral("10")};
        // With an empty word, = and <> find no row at all, not even the NULL one.
        QTest::newRow("=") << 4 << QStringList{};
        QTest::newRow("<>") << 9 << QStringList{};
    }
    void emptyWord()
    {
        QFETCH(int, op);
        QFETCH(QStringList, keys);
        QStringList shown;
        const auto result = open(
            TrickyRows, QString(),
            [&](QWidget *) {
                shown = values(*dlg, 1);
                dlg->B_OK->click();
            },
            op);
        QCOMPARE(shown, keys);
        // OK with nothing marked returns an empty list.
        QVERIFY(result.has_value() && result->isEmpty());
        QVERIFY(lastApplicationError().isEmpty());
    }

    // Words holding quotes, pattern signs, semicolons and comment markers are
    // only text; % and _ keep their pattern meaning.
    void wordsAreText_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("op");
        QTest::addColumn<QStringList>("keys");
        // Only O'BRIEN contains a quote; one row, so the dialog accepts it at once.
        QTest::newRow("quote") << "'" << 3 << QStringList{QStringLiteral("1")};
        QTest::newRow("name with quote") << "o'brien" << 4 << QStringList{QStringLiteral("1")};
        // The quotes are compared as text, so the condition never turns true for every row.
        QTest::newRow("always true") << "x' or '1'='1" << 3 << QStringList{};
        QTest::newRow("closing paren") << "') or 1=1 --" << 3 << QStringList{};
        QTest::newRow("percent alone") << "%" << 3
                                       << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                                      QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                                      QStringLiteral("7"), QStringLiteral("9"), QStringLiteral("10")};
        // "Iniciado" with "50%" finds only the row starting "50% OFF", the % also acting as a
        // pattern sign.
        QTest::newRow("percent in word") << "50%" << 1 << QStringList{QStringLiteral("2")};
        // With = the underscore is literal and gives only row 9; with Contendo it matches any one
        // character, so UNDERXSCORE (10) comes too.
        QTest::newRow("underscore =") << "under_score" << 4 << QStringList{QStringLiteral("9")};
        QTest::newRow("underscore pattern")
            << "under_score" << 3 << QStringList{QStringLiteral("9"), QStringLiteral("10")};
        QTest::newRow("semicolon") << ";" << 3 << QStringList{QStringLiteral("3")};
        QTest::newRow("statement") << "; drop table zovek.clausula_in; --" << 3 << QStringList{};
        QTest::newRow("line comment") << "--" << 3 << QStringList{QStringLiteral("4")};
        QTest::newRow("block comment") << "/*" << 3 << QStringList{QStringLiteral("5")};
        QTest::newRow("comment escape") << "*/ or 1=1 /*" << 3 << QStringList{};
        // ESCAPE '' leaves the backslash an ordinary character, matching row 6.
        QTest::newRow("backslash") << "\\" << 3 << QStringList{QStringLiteral("6")};
        QTest::newRow("marker") << "/* Clausula WHERE */" << 3 << QStringList{};
        QTest::newRow("parameter") << ":pesq_palavra" << 3 << QStringList{};
    }
    void wordsAreText()
    {
        QFETCH(QString, word);
        QFETCH(int, op);
        QFETCH(QStringList, keys);
        QStringList shown;
        const auto result = open(
            TrickyRows, word,
            [&](QWidget *) {
                shown = values(*dlg, 1);
                dlg->B_Cancela->click();
            },
            op);
        QVERIFY2(lastApplicationError().isEmpty(), qPrintable(lastApplicationError()));
        // A single expected key means the dialog accepted by itself, so the result is compared;
        // otherwise the test cancelled and the shown rows are compared.
        if (keys.size() == 1) {
            QVERIFY(result.has_value());
            QCOMPARE(*result, keys);
        } else {
            QVERIFY(!result.has_value());
            QCOMPARE(shown, keys);
        }
        // The table named in the "drop table" word must still answer a query afterwards.
        QSqlQuery check(TestSession::superuser());
        QVERIFY(check.exec(QStringLiteral("select count(*) from zovek.clausula_in")));
    }

    // A database error in a search: the error box shows the database's
    // message, the dialog stays open, the cursor is normal again.
    void searchErrorShownDialogStays()
    {
        QString error;
        bool stillOpen = false;
        open(SearchTexts::rooms(), QString(), [&](QWidget *) {
            dlg->RadioIdentico->setChecked(true);
            dlg->ComboBox1->setCurrentIndex(0); // Código, a number
            dlg->ComboBox2->setCurrentIndex(4); // <
            // The text "abc" compared with < against a numeric code makes the database reject the
            // search.
            dlg->Word_Search->setText(QStringLiteral("abc"));
            ModalDriver::whenMessageBox([&](QWidget *box) {
                error = qobject_cast<QMessageBox *>(box) ? static_cast<QMessageBox *>(box)->text() : QString();
                // Accepting ends the error box's own modal loop so the key click returns.
                static_cast<QDialog *>(box)->accept();
            });
            QTest::keyClick(dlg->Word_Search, Qt::Key_Return);
            stillOpen = dlg->isVisible();
            QVERIFY(!QApplication::overrideCursor());
            dlg->B_Cancela->click();
        });
        QVERIFY(stillOpen);
        // What failed first; the database's own message in the details.
        QCOMPARE(error, QStringLiteral("Não foi possível consultar o banco de dados."));
        // The recorded error is the shown message, a newline, then more text from the database.
        QVERIFY2(lastApplicationError().startsWith(error + QLatin1Char('\n')), qPrintable(lastApplicationError()));
        QVERIFY(lastApplicationError().size() > error.size() + 1);
    }

    // Failures while the dialog is prepared: nothing, no message, defaults back.
    void openFailureGivesNothing()
    {
        // A missing table makes preparation fail before the dialog is shown, so no step is needed.
        dlg->parametrosPesquisa.Sql = QStringLiteral("select 0 SEL, x from no_such_table");
        dlg->parametrosPesquisa.utilizaMultiplasSelecao = true;
        dlg->parametrosPesquisa.DefaultField = 5;
        const auto result = dlg->Open();
        QVERIFY(!result.has_value());
        QVERIFY(lastApplicationError().isEmpty());
        QVERIFY(dlg->parametrosPesquisa.Sql.isEmpty());
        QCOMPARE(dlg->parametrosPesquisa.DefaultField.toInt(), 2);
    }

    // Values already in the form's list are left out of the search.
    void listedValuesLeftOut()
    {
        // Room 101 is put in the form's list under key 1, which the rooms statement leaves out.
        ClearInList(1);
        AddInListValue(1, 101);
        QStringList shown;
        open(SearchTexts::rooms(), QString(), [&](QWidget *) {
            shown = values(*dlg, 1);
            dlg->B_Cancela->click();
        });
        // Cleared before the compare, so a failing compare cannot leave 101 listed for later
        // tests.
        ClearInList(1);
        QCOMPARE(shown, (QStringList{QStringLiteral("102"), QStringLiteral("103")}));
    }

    // Single mode: no check boxes, the row under the cursor is the result.
    // Every caption fits its control: the operators, the case options, the
    // situation boxes and the tool bar.
    void captionsFit()
    {
        // Starts non-empty, so a step that never ran fails the compare.
        QStringList clipped{QStringLiteral("not shown")};
        open(SearchTexts::rooms(), QString(), [&](QWidget *) {
            clipped = clippedCaptions(dlg);
            dlg->B_Cancela->click();
        });
        QCOMPARE(clipped, QStringList());
    }

    void singleMode()
    {
        bool marksPanel = true;
        const auto result = open(
            SearchTexts::lots(), QString(),
            [&](QWidget *) {
                marksPanel = !dlg->pnlMultiplasSelecao->isHidden();
                // -1: the grid has no check column in single mode.
                QCOMPARE(dlg->gridModel()->checkColumn(), -1);
                dlg->cxGrid1->setFocus();
                QTest::keyClick(dlg->cxGrid1, Qt::Key_Down);
                QTest::keyClick(dlg->cxGrid1, Qt::Key_Down);
                QCOMPARE(dlg->cdsMain()->recNo(), 2);
                QTest::keyClick(dlg->cxGrid1, Qt::Key_Return); // OK1
            },
            3, false);
        QVERIFY(!marksPanel);
        QVERIFY(result.has_value());
        // Single mode returns the first column (SEL here, as the caller wrote it).
        QCOMPARE(*result, QStringList{QStringLiteral("0")});
    }

    // The case options: Minúsculas lowers the word and the column, Idêntico
    // compares as typed.
    void caseOptions_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("keys");
        // Minúsculas lowers both sides, so "PLAIN" finds PLAIN (row 7); Idêntico compares as
        // typed, so "plain" finds nothing while "PLA" finds row 7.
        QTest::newRow("lower") << 1 << "PLAIN" << QStringList{QStringLiteral("7")};
        QTest::newRow("identical, wrong case") << 2 << "plain" << QStringList{};
        QTest::newRow("identical") << 2 << "PLA" << QStringList{QStringLiteral("7")};
    }
    void caseOptions()
    {
        QFETCH(int, option);
        QFETCH(QString, word);
        QFETCH(QStringList, keys);
        (option == 1 ? dlg->RadioMinuscula : dlg->RadioIdentico)->setChecked(true);
        QStringList shown;
        const auto result = open(TrickyRows, word, [&](QWidget *) {
            shown = values(*dlg, 1);
            dlg->B_Cancela->click();
        });
        // One expected key means the dialog accepted by itself; with none the shown rows must be
        // empty.
        if (keys.size() == 1)
            QCOMPARE(result.value_or(QStringList{}), keys);
        else
            QCOMPARE(shown, keys);
        QVERIFY(lastApplicationError().isEmpty());
    }
};

// Runs every private slot in order within one QApplication, each test wrapped by init and cleanup.
QTEST_MAIN(TestPesquisaReport)
#include "tst_search_pesquisa_report.moc"
