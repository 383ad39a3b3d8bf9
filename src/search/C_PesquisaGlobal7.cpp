/*
 * Builds the single-pick search dialog and drives its statement. Open wraps the caller's SELECT in
 * a sub-query followed by a WHERE marker line and an ORDER BY marker line, opens it, runs the
 * dialog modally and reads one field of the current row before the rows are closed. A search
 * applies the chosen column, operator and word to that statement through SearchSql::applyWhere. A
 * column title click replaces everything from the last ORDER BY marker onward. Tag, set by Open,
 * tells FormShow where the focus goes when the dialog shows.
 */
#include "C_PesquisaGlobal7.h"

#include "DataSet.h"
#include "ErrorDisplay.h"
#include "Errors.h"
#include "SearchGrid.h"
#include "SqlQuery.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TF_PesquisaGlobal7::TF_PesquisaGlobal7(QWidget *parent) : SearchDialog(parent, QStringLiteral("F_PesquisaGlobal7"))
{
    buildLayout();
    resize(506, 360);
}

void TF_PesquisaGlobal7::buildLayout()
{
    auto *form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    buildSearchTop(form, 54)->addStretch(1);
    form->addWidget(Panel1);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    auto *indicator = new RowIndicatorHeader(DBGrid1);
    DBGrid1->setVerticalHeader(indicator);
    DBGrid1->setModel(gridModel_);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves from column to column inside the grid.
    DBGrid1->setTabKeyNavigation(true);
    DBGrid1->setSortingEnabled(false);
    indicator->setDefaultSectionSize(20);
    // The row indicator is repainted on every current-row change, keeping it in step with the
    // cursor.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, indicator->viewport(),
            [indicator] { indicator->viewport()->update(); });
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    DBGrid1->horizontalHeader()->setHighlightSections(true);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    QFont titles = DBGrid1->horizontalHeader()->font();
    titles.setBold(true);
    DBGrid1->horizontalHeader()->setFont(titles);
    DBGrid1->viewport()->installEventFilter(this);
    form->addWidget(DBGrid1, 1);

    buildSearchMenus(DBGrid1, false);
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { guarded([this, column] { DBGrid1TitleClick(column); }); });
}

void TF_PesquisaGlobal7::setCurrentRow(int row)
{
    if (row < 0 || row >= gridModel_->rowCount())
        return;
    // Keeps the operator's column and steps right past hidden columns, stopping at the last column
    // even if it is hidden; with no current index and column 0 hidden, column 1 is used.
    int column = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().column() : 0;
    while (column < gridModel_->columnCount() - 1 && DBGrid1->isColumnHidden(column))
        ++column;
    syncingCursor_ = true;
    // The dataset is only repositioned when its record differs, and syncingCursor_ stays raised
    // while both the record and the grid index move.
    if (cdsMain_->recNo() != row)
        cdsMain_->setRecNo(row);
    DBGrid1->setCurrentIndex(gridModel_->index(row, column));
    syncingCursor_ = false;
}

void TF_PesquisaGlobal7::cdsMainAfterOpen()
{
    for (int c = 0; c < gridModel_->columnCount(); ++c) {
        // A field named ROWID, in any letter case, is hidden; every column is sized to its content
        // but kept at most 320 pixels wide.
        DBGrid1->setColumnHidden(c, cdsMain_->field(c)->name().toUpper() == QLatin1String("ROWID"));
        DBGrid1->resizeColumnToContents(c);
        if (DBGrid1->columnWidth(c) > 320)
            DBGrid1->setColumnWidth(c, 320);
    }
}

QVariant TF_PesquisaGlobal7::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString &OrderField)
{
    // Declared first, so the rows are closed on every way out of Open, a DatabaseError included,
    // and only after the result has been copied from the current record.
    const auto closeRows = qScopeGuard([ds = cdsMain_] { ds->close(); });

    cdsMain_->close();
    QStringList lines;
    // The sub-query needs an alias in PostgreSQL.
    lines << QStringLiteral("SELECT * FROM (") << SQL << QStringLiteral(") T") << SearchSql::WhereMarker
          << SearchSql::OrderByMarker;
    if (!OrderField.isEmpty())
        lines << QLatin1String("ORDER BY ") + SearchSql::quoteIdentifier(OrderField.trimmed());
    query_->setSql(lines);
    query_->clearParams();
    openData();

    if (Style == pgWordSearch) {
        const QStringList names = showWordSearch();
        int rowid = -1;
        // With several ROWID entries, the last one is removed.
        for (int i = 0; i < names.size(); ++i)
            if (names.at(i).toUpper() == QLatin1String("ROWID"))
                rowid = i;
        // The default is chosen before ROWID is removed, and the combo box keeps the same item
        // current across the removal, so DefaultField counts ROWID too. With ROWID first and
        // DefaultField 3, the third name stays selected as the second entry. DefaultField 0 leaves
        // no column chosen.
        ComboBox1->setCurrentIndex(DefaultField - 1 < ComboBox1->count() ? DefaultField - 1 : -1);
        if (rowid >= 0)
            ComboBox1->removeItem(rowid);
        ComboBox2->setCurrentIndex(DefaultOperator - 1 < ComboBox2->count() ? DefaultOperator - 1 : -1);
        Tag = 1;
    } else {
        // Without the word search the search controls are hidden and the menu search is disabled;
        // Pesquisar1Click checks that state.
        B_Localiza->setVisible(false);
        Panel1->setVisible(false);
        Pesquisar1->setEnabled(false);
        Tag = 0;
    }

    QVariant result;
    // The dialog returns null unless it was accepted with rows and ResultField is between 1 and
    // the field count.
    if (exec() == QDialog::Accepted && cdsMain_->isOpen() && !cdsMain_->isEmpty() && ResultField >= 1
        && ResultField <= cdsMain_->fieldCount())
        result = cdsMain_->field(ResultField - 1)->value();
    return result;
}

void TF_PesquisaGlobal7::showEvent(QShowEvent *event)
{
    SearchDialog::showEvent(event);
    FormShow();
}

void TF_PesquisaGlobal7::FormShow()
{
    if (Tag == 1) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

void TF_PesquisaGlobal7::Pesquisar1Click()
{
    if (Pesquisar1->isEnabled())
        B_LocalizaClick();
}

void TF_PesquisaGlobal7::Localizar1Click()
{
    B_LocalizaClick(); // a silent abort here leaves the focus where it is
    DBGrid1->setFocus();
}

void TF_PesquisaGlobal7::B_LocalizaClick()
{
    {
        // The wait cursor lives only in this block, so it is gone before settleSearch runs.
        const auto wait = sqlWaitCursor();
        SearchSql::applyWhere(*query_, ComboBox1->currentText(), caseOption(), ComboBox2->currentText(),
                              Word_Search->text());
        openData();
    }
    settleSearch();
}

void TF_PesquisaGlobal7::DBGrid1TitleClick(int column)
{
    if (!cdsMain_->isOpen() || column < 0 || column >= cdsMain_->fieldCount())
        return;
    const auto wait = sqlWaitCursor();
    QStringList &lines = query_->sql();
    const int o = SearchSql::lastLineContaining(lines, SearchSql::OrderByMarker);
    while (lines.size() > o)
        lines.removeLast();
    lines << SearchSql::OrderByMarker
          << QLatin1String("ORDER BY ") + SearchSql::quoteIdentifier(cdsMain_->field(column)->name());
    openData();
}

void TF_PesquisaGlobal7::DBGrid1DblClick()
{
    B_OKClick(); // also with an empty grid: the result is then null
}
