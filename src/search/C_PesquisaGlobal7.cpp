#include "C_PesquisaGlobal7.h"

#include "DataSet.h"
#include "DataSetModel.h"
#include "ErrorDisplay.h"
#include "Errors.h"
#include "SearchGrid.h"
#include "SearchLayout.h"
#include "SqlQuery.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TF_PesquisaGlobal7::TF_PesquisaGlobal7(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal7"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    query_ = new SqlQuery();
    cdsMain_ = new DataSet(this);
    cdsMain_->setObjectName(QStringLiteral("cdsMain"));
    cdsMain_->setQuery(query_);
    dataModel_ = new DataSetModel(cdsMain_, this);
    gridModel_ = new SearchGridModel(cdsMain_, this);
    gridModel_->setSourceModel(dataModel_);
    buildLayout();
    resize(506, 360);
}

TF_PesquisaGlobal7::~TF_PesquisaGlobal7()
{
    cdsMain_->close();
    delete query_;
}

void TF_PesquisaGlobal7::buildLayout()
{
    auto *form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);

    const SearchToolBarParts bar = buildSearchToolBar(this);
    Panel_ToolBar = bar.Panel_ToolBar;
    Panel_TopToolBar = bar.Panel_TopToolBar;
    ToolBar2 = bar.ToolBar2;
    Bevel_Panel = bar.Bevel_Panel;
    B_OK = bar.B_OK;
    B_Cancela = bar.B_Cancela;
    B_Localiza = bar.B_Localiza;
    form->addWidget(Panel_ToolBar);

    const SearchPanelParts panel = buildSearchPanel(this, 54);
    Panel1 = panel.Panel1;
    Panel3 = panel.Panel3;
    RadioMaiuscula = panel.RadioMaiuscula;
    RadioMinuscula = panel.RadioMinuscula;
    RadioIdentico = panel.RadioIdentico;
    ComboBox1 = panel.ComboBox1;
    ComboBox2 = panel.ComboBox2;
    Word_Search = panel.Word_Search;
    panel.leftColumn->addStretch(1);
    form->addWidget(Panel1);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(gridModel_);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setTabKeyNavigation(false);
    DBGrid1->setSortingEnabled(false);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    DBGrid1->horizontalHeader()->setHighlightSections(true);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    QFont titles = DBGrid1->horizontalHeader()->font();
    titles.setBold(true);
    DBGrid1->horizontalHeader()->setFont(titles);
    DBGrid1->viewport()->installEventFilter(this);
    form->addWidget(DBGrid1, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = PopupMenu1->addAction(QStringLiteral("&Localizar"));
    Pesquisar1->setObjectName(QStringLiteral("Pesquisar1"));
    Pesquisar1->setShortcut(QKeySequence(Qt::Key_F3));
    Pesquisar1->setShortcutContext(Qt::WindowShortcut);
    addAction(Pesquisar1);
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    OK1 = PopupMenu1->addAction(QStringLiteral("OK"));
    OK1->setObjectName(QStringLiteral("OK1"));
    OK1->setShortcut(QKeySequence(Qt::Key_Return));
    OK1->setShortcutContext(Qt::WidgetShortcut);
    Cancela1 = PopupMenu1->addAction(QStringLiteral("Cancela"));
    Cancela1->setObjectName(QStringLiteral("Cancela1"));
    Cancela1->setShortcut(QKeySequence(Qt::Key_Escape));
    Cancela1->setShortcutContext(Qt::WidgetShortcut);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 = PopupMenu2->addAction(QStringLiteral("Localizar"));
    Localizar1->setObjectName(QStringLiteral("Localizar1"));
    Localizar1->setShortcut(QKeySequence(Qt::Key_Return));
    Localizar1->setShortcutContext(Qt::WidgetShortcut);

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(mapToGlobal(p)); });
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p)); });
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Word_Search, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu2->popup(Word_Search->mapToGlobal(p)); });
    Word_Search->installEventFilter(this);

    connect(B_OK, &QToolButton::clicked, this, [this] { guarded([this] { B_OKClick(); }); });
    connect(B_Cancela, &QToolButton::clicked, this,
            [this] { guarded([this] { B_CancelaClick(); }); });
    connect(B_Localiza, &QToolButton::clicked, this,
            [this] { guarded([this] { B_LocalizaClick(); }); });
    connect(Pesquisar1, &QAction::triggered, this,
            [this] { guarded([this] { Pesquisar1Click(); }); });
    connect(OK1, &QAction::triggered, this, [this] { guarded([this] { OK1Click(); }); });
    connect(Cancela1, &QAction::triggered, this, [this] { guarded([this] { Cancela1Click(); }); });
    connect(Localizar1, &QAction::triggered, this,
            [this] { guarded([this] { Localizar1Click(); }); });
    connect(Word_Search, &QLineEdit::textChanged, this, [this] { Word_SearchChange(); });
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { guarded([this, column] { DBGrid1TitleClick(column); }); });

    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (syncingCursor_ || !current.isValid() || !cdsMain_->isOpen())
                    return;
                syncingCursor_ = true;
                cdsMain_->setRecNo(current.row());
                syncingCursor_ = false;
            });
    connect(cdsMain_, &DataSet::currentChanged, this, [this](int row) {
        if (!syncingCursor_)
            setCurrentRow(row);
    });
}

void TF_PesquisaGlobal7::guarded(const std::function<void()> &action)
{
    runGuarded(action, this);
}

void TF_PesquisaGlobal7::setCurrentRow(int row)
{
    if (row < 0 || row >= gridModel_->rowCount())
        return;
    int column = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().column() : 0;
    while (column < gridModel_->columnCount() - 1 && DBGrid1->isColumnHidden(column))
        ++column;
    syncingCursor_ = true;
    if (cdsMain_->recNo() != row)
        cdsMain_->setRecNo(row);
    DBGrid1->setCurrentIndex(gridModel_->index(row, column));
    syncingCursor_ = false;
}

void TF_PesquisaGlobal7::cdsMainAfterOpen()
{
    for (int c = 0; c < gridModel_->columnCount(); ++c) {
        DBGrid1->setColumnHidden(
            c, cdsMain_->field(c)->name().toUpper() == QLatin1String("ROWID"));
        DBGrid1->resizeColumnToContents(c);
        if (DBGrid1->columnWidth(c) > 320)
            DBGrid1->setColumnWidth(c, 320);
    }
}

void TF_PesquisaGlobal7::openData()
{
    SqlWaitCursor wait; // restored also when the statement fails
    cdsMain_->close();
    cdsMain_->open();
    cdsMainAfterOpen();
    if (!cdsMain_->isEmpty()) {
        cdsMain_->first();
        setCurrentRow(0);
    }
}

QVariant TF_PesquisaGlobal7::Open(const QString &SQL, int ResultField, int DefaultField,
                                  int DefaultOperator, pgStyle Style, const QString &OrderField)
{
    struct CloseRows {
        DataSet *ds;
        ~CloseRows() { ds->close(); }
    } closeRows{cdsMain_};

    cdsMain_->close();
    QStringList lines;
    // The sub-query needs an alias in PostgreSQL.
    lines << QStringLiteral("SELECT * FROM (") << SQL << QStringLiteral(") T")
          << SearchSql::WhereMarker << SearchSql::OrderByMarker;
    if (!OrderField.isEmpty())
        lines << QLatin1String("ORDER BY ") + SearchSql::quoteIdentifier(OrderField.trimmed());
    query_->setSql(lines);
    query_->clearParams();
    openData();

    if (Style == pgWordSearch) {
        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);
        ComboBox1->clear();
        const QStringList names = cdsMain_->fieldNames();
        ComboBox1->addItems(names);
        int rowid = -1;
        for (int i = 0; i < names.size(); ++i)
            if (names.at(i).toUpper() == QLatin1String("ROWID"))
                rowid = i;
        ComboBox1->setCurrentIndex(DefaultField - 1 < ComboBox1->count() ? DefaultField - 1 : -1);
        if (rowid >= 0)
            ComboBox1->removeItem(rowid);
        ComboBox2->setCurrentIndex(DefaultOperator - 1 < ComboBox2->count() ? DefaultOperator - 1
                                                                            : -1);
        Tag = 1;
    } else {
        B_Localiza->setVisible(false);
        Panel1->setVisible(false);
        Pesquisar1->setEnabled(false);
        Tag = 0;
    }

    QVariant result;
    if (exec() == QDialog::Accepted && cdsMain_->isOpen() && !cdsMain_->isEmpty()
        && ResultField >= 1 && ResultField <= cdsMain_->fieldCount())
        result = cdsMain_->field(ResultField - 1)->value();
    return result;
}

void TF_PesquisaGlobal7::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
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

void TF_PesquisaGlobal7::B_OKClick()
{
    done(QDialog::Accepted);
}

void TF_PesquisaGlobal7::B_CancelaClick()
{
    done(QDialog::Rejected);
}

void TF_PesquisaGlobal7::Pesquisar1Click()
{
    if (Pesquisar1->isEnabled())
        B_LocalizaClick();
}

void TF_PesquisaGlobal7::OK1Click()
{
    B_OKClick();
}

void TF_PesquisaGlobal7::Cancela1Click()
{
    B_CancelaClick();
}

void TF_PesquisaGlobal7::Localizar1Click()
{
    B_LocalizaClick(); // a silent abort here leaves the focus where it is
    DBGrid1->setFocus();
}

void TF_PesquisaGlobal7::Word_SearchChange()
{
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal7::B_LocalizaClick()
{
    {
        SqlWaitCursor wait;
        SearchSql::CaseOption option = SearchSql::CaseOption::Identical;
        if (RadioMaiuscula->isChecked())
            option = SearchSql::CaseOption::Upper;
        else if (RadioMinuscula->isChecked())
            option = SearchSql::CaseOption::Lower;
        SearchSql::applyWhere(*query_, ComboBox1->currentText(), option, ComboBox2->currentText(),
                              Word_Search->text());
        openData();
    }
    if (cdsMain_->isEmpty())
        return;
    if (cdsMain_->recordCount() >= 2) {
        cdsMain_->first();
        setCurrentRow(0);
        throw SilentAbort();
    }
    B_OKClick(); // exactly one row: accepted at once
}

void TF_PesquisaGlobal7::DBGrid1TitleClick(int column)
{
    if (!cdsMain_->isOpen() || column < 0 || column >= cdsMain_->fieldCount())
        return;
    SqlWaitCursor wait;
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

void TF_PesquisaGlobal7::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            guarded([this] { OK1Click(); });
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            guarded([this] { Cancela1Click(); });
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

bool TF_PesquisaGlobal7::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Word_Search && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            guarded([this] { Localizar1Click(); });
            return true;
        }
    }
    if (watched == DBGrid1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        guarded([this] { DBGrid1DblClick(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
