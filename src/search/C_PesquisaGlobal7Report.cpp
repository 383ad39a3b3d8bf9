/*
 * Builds the multi-select search dialog and runs it. Open prepares the panels and columns from
 * parametrosPesquisa, opens the caller's statement once to fill the column box, then shows the
 * dialog; FormShow starts the first search from a zero-delay timer. Each search rebuilds the
 * statement from parametrosPesquisa.Sql, applies column, operator and word, adds the condition the
 * active-flag boxes ask for and reopens the rows. In multi-select mode column 0 is the SEL mark,
 * set by the mark buttons or a double click, and Open collects the marked rows once the operator
 * accepts.
 */
#include "C_PesquisaGlobal7Report.h"

#include "DataSet.h"
#include "ErrorDisplay.h"
#include "Errors.h"
#include "Glyphs.h"
#include "SearchGrid.h"
#include "SearchLayout.h"
#include "SqlQuery.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Grid columns available for data (the grid's design holds nine data columns
// besides the mark and the active flag).
constexpr int GridColumns = 10;
} // namespace

TF_PesquisaGlobal7Report::TF_PesquisaGlobal7Report(QWidget *parent)
    : SearchDialog(parent, QStringLiteral("F_PesquisaGlobal7Report"))
{
    buildLayout();
    resize(526, 380);
    LimparParametros(); // FormCreate
}

void TF_PesquisaGlobal7Report::buildLayout()
{
    auto *form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    // The active-flag panel is a child of Panel1 and goes into the column layout that
    // buildSearchTop returns.
    QVBoxLayout *leftColumn = buildSearchTop(form, 57);
    pnlAtivo = new QFrame(Panel1);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    auto *ativo = new QHBoxLayout(pnlAtivo);
    ativo->setContentsMargins(0, 0, 0, 0);
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    // Ativos starts checked, the same state FormShow restores on every show.
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    ativo->addWidget(chkAtivos);
    ativo->addWidget(chkInativos);
    ativo->addStretch(1);
    leftColumn->addWidget(pnlAtivo);
    form->addWidget(Panel1);

    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(gridModel_);
    delegate_ = new SearchRowDelegate(cxGrid1, cdsMain_);
    cxGrid1->setItemDelegate(delegate_);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setTabKeyNavigation(false);
    cxGrid1->verticalHeader()->setDefaultSectionSize(20);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1->horizontalHeader()->setMinimumSectionSize(30);
    cxGrid1->viewport()->installEventFilter(this);
    form->addWidget(cxGrid1, 1);

    pnlMultiplasSelecao = new QFrame(this);
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    pnlMultiplasSelecao->setFixedHeight(25);
    auto *marks = new QHBoxLayout(pnlMultiplasSelecao);
    marks->setContentsMargins(2, 0, 2, 0);
    marks->setSpacing(2);
    b_SelecionarTodos = searchToolButton(pnlMultiplasSelecao, QStringLiteral("b_SelecionarTodos"), QString(),
                                         QStringLiteral("Selecionar Todos"), Glyphs::markAll());
    b_DesmarcarTodos = searchToolButton(pnlMultiplasSelecao, QStringLiteral("b_DesmarcarTodos"), QString(),
                                        QStringLiteral("Desmarcar Todos"), Glyphs::unmarkAll());
    b_InverterSelecao = searchToolButton(pnlMultiplasSelecao, QStringLiteral("b_InverterSelecao"), QString(),
                                         QStringLiteral("Inverter Seleção"), Glyphs::invertMarks());
    for (QToolButton *b : {b_SelecionarTodos, b_DesmarcarTodos, b_InverterSelecao}) {
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setIconSize(QSize(16, 16));
        b->setFixedSize(24, 22);
        marks->addWidget(b);
    }
    marks->addStretch(1);
    form->addWidget(pnlMultiplasSelecao);

    buildSearchMenus(cxGrid1, true);
    // QCheckBox::clicked fires on operator clicks, not on setChecked, so FormShow resetting the
    // boxes starts no search.
    connect(chkAtivos, &QCheckBox::clicked, this, [this] { guarded([this] { chkAtivosClick(); }); });
    connect(chkInativos, &QCheckBox::clicked, this, [this] { guarded([this] { chkInativosClick(); }); });
    connect(b_SelecionarTodos, &QToolButton::clicked, this, [this] { guarded([this] { b_SelecionarTodosClick(); }); });
    connect(b_DesmarcarTodos, &QToolButton::clicked, this, [this] { guarded([this] { b_DesmarcarTodosClick(); }); });
    connect(b_InverterSelecao, &QToolButton::clicked, this, [this] { guarded([this] { b_InverterSelecaoClick(); }); });
}

void TF_PesquisaGlobal7Report::LimparParametros()
{
    // Back to the defaults: empty statement, DefaultField 2, DefaultOperator 3, no active-flag
    // column, single mode.
    parametrosPesquisa = TParametrosPesquisa();
}

void TF_PesquisaGlobal7Report::setCurrentRow(int row)
{
    if (row < 0 || row >= gridModel_->rowCount())
        return;
    int column = cxGrid1->currentIndex().isValid() ? cxGrid1->currentIndex().column() : 0;
    // Looks rightwards from the current column for a visible one, and keeps the current column
    // when none is found.
    for (int c = column; c < gridModel_->columnCount(); ++c) {
        if (!cxGrid1->isColumnHidden(c)) {
            column = c;
            break;
        }
    }
    syncingCursor_ = true;
    if (cdsMain_->recNo() != row)
        cdsMain_->setRecNo(row);
    cxGrid1->setCurrentIndex(gridModel_->index(row, column));
    syncingCursor_ = false;
    cxGrid1->viewport()->update();
}

void TF_PesquisaGlobal7Report::applyColumns()
{
    const int columns = gridModel_->columnCount();
    for (int c = 0; c < columns; ++c)
        cxGrid1->setColumnHidden(c, c >= shownColumns_ || c >= GridColumns);
    QHeaderView *header = cxGrid1->horizontalHeader();
    if (shownColumns_ > 3) {
        // Many columns: each sized to its content once.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::Interactive);
        cxGrid1->resizeColumnsToContents();
    } else {
        // Three or fewer shown columns are stretched over the grid width instead.
        header->setSectionResizeMode(QHeaderView::Stretch);
    }
    // In multi-select mode column 0 is the SEL mark, held at 41 pixels; column 1 is widened to at
    // least 50.
    if (parametrosMulti_ && columns > 0) {
        header->setSectionResizeMode(0, QHeaderView::Fixed);
        cxGrid1->setColumnWidth(0, 41);
    }
    if (columns > 1 && cxGrid1->columnWidth(1) < 50)
        cxGrid1->setColumnWidth(1, 50);
}

void TF_PesquisaGlobal7Report::MontarConsulta(bool openRows)
{
    cdsMain_->close();
    QStringList lines;
    // Built from parametrosPesquisa.Sql each time, so earlier WHERE and active-flag text is
    // dropped. With openRows false, B_LocalizaClick can add its filters before opening.
    lines << QStringLiteral("SELECT T.*  FROM (") << parametrosPesquisa.Sql << QStringLiteral(") T ")
          << SearchSql::WhereMarker << SearchSql::OrderByMarker;
    query_->setSql(lines);
    query_->clearParams();
    if (openRows)
        openData();
}

std::optional<QStringList> TF_PesquisaGlobal7Report::Open()
{
    std::optional<QStringList> result;
    const auto closeRows = qScopeGuard([ds = cdsMain_] { ds->close(); });
    // The word carries over to the same statement only: in another picker it
    // would filter other columns and show an empty list. A word the caller
    // put in the box is the caller's.
    const QString sql = parametrosPesquisa.Sql;
    if (sql != lastSql_ && Word_Search->text() == leftWord_)
        Word_Search->clear();
    // Declared after closeRows, so it runs before it on every way out, the catch included. It
    // records the statement as the caller gave it and the word left in the box.
    const auto remember = qScopeGuard([this, sql] {
        lastSql_ = sql;
        leftWord_ = Word_Search->text();
    });
    int modal = QDialog::Rejected;
    const bool multi = parametrosPesquisa.utilizaMultiplasSelecao;
    try {
        parametrosMulti_ = multi;
        pnlMultiplasSelecao->setVisible(multi);
        gridModel_->setCheckColumn(multi ? 0 : -1);

        // Without a named flag column, any statement whose upper-cased text contains ATIVO
        // anywhere, even inside a longer word, gets the column ATIVO.
        if (parametrosPesquisa.nomeCampoAtivo.isEmpty()
            && parametrosPesquisa.Sql.toUpper().contains(QLatin1String("ATIVO")))
            parametrosPesquisa.nomeCampoAtivo = QStringLiteral("ATIVO");
        const QString ativo = parametrosPesquisa.nomeCampoAtivo;
        pnlAtivo->setVisible(!ativo.isEmpty());
        delegate_->setActiveField(ativo);

        // afterOpen applies the columns during this first open, so up to GridColumns columns show
        // while the box is filled.
        shownColumns_ = GridColumns;
        MontarConsulta(true);

        const QStringList names = showWordSearch();
        int activeIndex = -1;
        // Names are upper-cased before the compare, so nomeCampoAtivo must be upper case to match;
        // with several matches the last one is removed.
        for (int i = 0; i < names.size(); ++i)
            if (!ativo.isEmpty() && names.at(i).toUpper() == ativo)
                activeIndex = i;
        if (activeIndex >= 0)
            ComboBox1->removeItem(activeIndex);
        shownColumns_ = ComboBox1->count(); // the mark column still counted
        // Names SEL, CODIGO, NOME, ATIVO with ATIVO as the flag leave three entries, so columns 0
        // to 2 show, stretched, and column 3 is hidden.
        applyColumns();
        // SEL leaves the box only after the count, and only its last occurrence is removed.
        for (int i = ComboBox1->count() - 1; i >= 0; --i)
            if (ComboBox1->itemText(i).toUpper() == QLatin1String("SEL")) {
                ComboBox1->removeItem(i);
                break;
            }
        // Counted in the box as the operator sees it, after SEL is removed. Only the upper bound
        // is checked, so DefaultField 0 leaves no column chosen.
        ComboBox1->setCurrentIndex(parametrosPesquisa.DefaultField.toInt() - 1 < ComboBox1->count()
                                       ? parametrosPesquisa.DefaultField.toInt() - 1
                                       : -1);
        const int op = parametrosPesquisa.DefaultOperator.toInt() - 1;
        ComboBox2->setCurrentIndex(op < ComboBox2->count() ? op : -1);

        Tag = 1;
        modal = exec();
    } catch (const std::exception &) {
        // A std::exception in this block resets the parameters and returns nothing, without a
        // message.
        LimparParametros();
        return std::nullopt;
    }

    if (modal == QDialog::Accepted) {
        result = QStringList();
        try {
            if (multi) {
                cdsMain_->first();
                // With exactly one row, that row is returned whether marked or not; otherwise only
                // rows whose SEL reads as 1 are taken.
                if (cdsMain_->recordCount() == 1) {
                    // Multi-select mode reads field ResultField + 1, one to the right of the field
                    // single mode reads.
                    result->append(cdsMain_->field(ResultField + 1)->asString());
                } else {
                    DataSetField *sel = cdsMain_->fieldByName(QStringLiteral("SEL"));
                    DataSetField *value = cdsMain_->field(ResultField + 1);
                    for (cdsMain_->first(); !cdsMain_->eof(); cdsMain_->next())
                        if (sel->asInteger() == 1)
                            result->append(value->asString());
                }
            } else if (!cdsMain_->isEmpty()) {
                // Single mode takes the current row; with no rows the result is an empty list, not
                // nothing.
                result->append(cdsMain_->field(ResultField)->asString());
            }
        } catch (const std::exception &) {
            // The list as far as it was filled.
        }
        // Accepted calls reset here; done has already reset the others.
        LimparParametros();
    }
    return result;
}

void TF_PesquisaGlobal7Report::done(int r)
{
    // Closing is always allowed; leaving without OK resets the parameters.
    if (r != QDialog::Accepted)
        LimparParametros();
    QDialog::done(r);
}

void TF_PesquisaGlobal7Report::showEvent(QShowEvent *event)
{
    SearchDialog::showEvent(event);
    FormShow();
}

void TF_PesquisaGlobal7Report::FormShow()
{
    // Each show lowers the updating flag and resets the boxes to active rows only.
    vAtualizandoCheck = false;
    chkAtivos->setChecked(true);
    chkInativos->setChecked(false);
    if (Tag == 1) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        cxGrid1->setFocus();
    }
    // The first search runs once the dialog's own message loop is running,
    // so that accepting a single row at once closes the dialog normally.
    QTimer::singleShot(0, this, [this] {
        // If the dialog has closed before the timer fires, no search runs.
        if (isVisible())
            guarded([this] { B_LocalizaClick(); });
    });
}

void TF_PesquisaGlobal7Report::Pesquisar1Click()
{
    B_LocalizaClick();
}

void TF_PesquisaGlobal7Report::Localizar1Click()
{
    B_LocalizaClick(); // a silent abort here leaves the focus where it is
    cxGrid1->setFocus();
}

void TF_PesquisaGlobal7Report::chkAtivosClick()
{
    vAtualizandoCheck = true;
    // The flag keeps B_LocalizaClick from calling settleSearch, and the guard lowers it even when
    // the search throws.
    const auto clear = qScopeGuard([this] { vAtualizandoCheck = false; });
    B_LocalizaClick();
}

void TF_PesquisaGlobal7Report::chkInativosClick()
{
    chkAtivosClick();
}

void TF_PesquisaGlobal7Report::B_LocalizaClick()
{
    // isHidden reflects Open's setVisible even before the dialog is shown, when isVisible would
    // still be false.
    const bool situacao = !pnlAtivo->isHidden();
    if (situacao && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        QMessageBox box(QMessageBox::Information, windowTitle(),
                        QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"), QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("SituacaoMessageBox"));
        box.exec();
        return;
    }
    // The statement is rebuilt from the caller's text before every search.
    MontarConsulta(false);
    {
        const auto wait = sqlWaitCursor();
        SearchSql::applyWhere(*query_, ComboBox1->currentText(), caseOption(), ComboBox2->currentText(),
                              Word_Search->text());
        if (situacao) {
            const QString ativo = parametrosPesquisa.nomeCampoAtivo;
            // Only Ativos appends " AND ATIVO = 1 " for a column ATIVO, only Inativos appends "=
            // 0", and both checked append an empty line, so nothing is filtered.
            if (chkAtivos->isChecked() && !chkInativos->isChecked())
                query_->sql().append(QLatin1String(" AND ") + ativo + QLatin1String(" = 1 "));
            else if (!chkAtivos->isChecked() && chkInativos->isChecked())
                query_->sql().append(QLatin1String(" AND ") + ativo + QLatin1String(" = 0 "));
            else
                query_->sql().append(QString());
        }
        openData();
    }
    if (!vAtualizandoCheck)
        settleSearch();
}

void TF_PesquisaGlobal7Report::markRows(int mode)
{
    if (!cdsMain_->isOpen() || cdsMain_->isEmpty())
        return;
    DataSetField *sel = cdsMain_->fieldByName(QStringLiteral("SEL"));
    // The cursor row is remembered, each row is visited through setRecNo, and the cursor goes back
    // afterwards.
    const int remembered = cdsMain_->recNo();
    for (int row = 0; row < cdsMain_->recordCount(); ++row) {
        cdsMain_->setRecNo(row);
        // Mode 0 marks every row and mode 1 clears every row. Mode 2 sets 1 only where SEL is 0,
        // so marks 1, 0, null become 0, 1, 0.
        int value = mode == 0 ? 1 : 0;
        if (mode == 2)
            value = (!sel->isNull() && sel->asInteger() == 0) ? 1 : 0;
        cdsMain_->edit();
        cdsMain_->setValue(sel->name(), value);
        cdsMain_->post();
    }
    cdsMain_->setRecNo(remembered);
    setCurrentRow(remembered);
    cxGrid1->viewport()->update();
}

void TF_PesquisaGlobal7Report::b_SelecionarTodosClick()
{
    markRows(0);
}

void TF_PesquisaGlobal7Report::b_DesmarcarTodosClick()
{
    markRows(1);
}

void TF_PesquisaGlobal7Report::b_InverterSelecaoClick()
{
    markRows(2);
}

void TF_PesquisaGlobal7Report::cxGrid1DBTableView1DblClick()
{
    if (!cdsMain_->isOpen() || cdsMain_->isEmpty())
        return;
    // In multi-select mode the double-clicked row is marked before OK, so it is among the returned
    // rows; a closed or empty grid does nothing.
    if (parametrosMulti_) {
        DataSetField *sel = cdsMain_->fieldByName(QStringLiteral("SEL"));
        cdsMain_->edit();
        cdsMain_->setValue(sel->name(), 1);
        cdsMain_->post();
    }
    B_OKClick();
}
