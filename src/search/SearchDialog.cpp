/*
 * Base class of the search dialogs. It owns the statement, the in-memory rows that read it and the
 * two models the grid shows, and it wires the shared tool bar, search panel, menus and keys to
 * handlers that derived dialogs complete. A derived dialog first builds its layout with
 * buildSearchTop, then creates its grid and calls buildSearchMenus, which uses B_OK, Word_Search
 * and the other parts set by buildSearchTop. openData reopens the rows and calls the derived
 * afterOpen and setCurrentRow, and settleSearch decides how a finished search ends. The grid's
 * current row and the data set's cursor follow each other through two connections that
 * syncingCursor_ keeps from feeding back.
 */
#include "SearchDialog.h"

#include "DataSet.h"
#include "DataSetModel.h"
#include "ErrorDisplay.h"
#include "FocusMark.h"
#include "FormFonts.h"
#include "Errors.h"
#include "SearchGrid.h"
#include "SearchLayout.h"
#include "SqlQuery.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

SearchDialog::SearchDialog(QWidget *parent, const QString &name) : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(QStringLiteral("Pesquisa "));
    setFont(FormFonts::standard());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Created with no owner passed, unlike the data set and models; the destructor deletes it
    // after closing the rows that read it.
    query_ = new SqlQuery();
    cdsMain_ = new DataSet(this);
    cdsMain_->setObjectName(QStringLiteral("cdsMain"));
    cdsMain_->setQuery(query_);
    dataModel_ = new DataSetModel(cdsMain_, this);
    gridModel_ = new SearchGridModel(cdsMain_, this);
    // The grid sees the data set through gridModel_, which passes dataModel_ through and adds the
    // optional check column.
    gridModel_->setSourceModel(dataModel_);
    new FocusMark(this);
}

void SearchDialog::showEvent(QShowEvent *event)
{
    // Centred on the screen of the window it was opened from, every time:
    // one dialog serves every form.
    if (!event->spontaneous())
        WindowPlacement::centre(this);
    QDialog::showEvent(event);
}

SearchDialog::~SearchDialog()
{
    // The dialog's own part is gone by now: closing the rows must not call
    // back into it (setCurrentRow ignores the closed cursor anyway).
    disconnect(cdsMain_, nullptr, this, nullptr);
    // Closed before the statement is deleted, because the rows read from query_.
    cdsMain_->close();
    delete query_;
}

QVBoxLayout *SearchDialog::buildSearchTop(QVBoxLayout *form, int panelHeight)
{
    // The builders parent every widget to the dialog; here their pointers are only copied into the
    // public members that handlers and derived dialogs use.
    const SearchToolBarParts bar = buildSearchToolBar(this);
    Panel_ToolBar = bar.Panel_ToolBar;
    Panel_TopToolBar = bar.Panel_TopToolBar;
    ToolBar2 = bar.ToolBar2;
    Bevel_Panel = bar.Bevel_Panel;
    B_OK = bar.B_OK;
    B_Cancela = bar.B_Cancela;
    B_Localiza = bar.B_Localiza;
    form->addWidget(Panel_ToolBar);

    // panelHeight fixes Panel1's height; the returned leftColumn lies inside Panel1, under the
    // column, operator and word boxes.
    const SearchPanelParts panel = buildSearchPanel(this, panelHeight);
    Panel1 = panel.Panel1;
    Panel3 = panel.Panel3;
    RadioMaiuscula = panel.RadioMaiuscula;
    RadioMinuscula = panel.RadioMinuscula;
    RadioIdentico = panel.RadioIdentico;
    ComboBox1 = panel.ComboBox1;
    ComboBox2 = panel.ComboBox2;
    Word_Search = panel.Word_Search;
    return panel.leftColumn;
}

void SearchDialog::buildSearchMenus(QTableView *grid, bool repaintOnMove)
{
    grid_ = grid;
    // A search without rows says so in the grid (no message box to close).
    noRowsNote_ = new QLabel(QStringLiteral("Nenhum registro encontrado"), grid->viewport());
    noRowsNote_->setObjectName(QStringLiteral("L_NenhumRegistro"));
    noRowsNote_->setAlignment(Qt::AlignCenter);
    // Clicks and double-clicks pass through the label to the viewport, so the double-click filter
    // still works while the note is shown.
    noRowsNote_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette grey = noRowsNote_->palette();
    grey.setColor(QPalette::WindowText, grey.color(QPalette::Disabled, QPalette::WindowText));
    noRowsNote_->setPalette(grey);
    noRowsNote_->hide();
    // The filter on the viewport resizes the note and turns double-clicks into gridDoubleClick.
    grid->viewport()->installEventFilter(this);

    // PopupMenu1 is the form's and the grid's context menu; its F3 item is a
    // shortcut of the whole dialog. Enter and Esc are handled in
    // keyPressEvent, Enter in the word box by the word box itself.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = PopupMenu1->addAction(QStringLiteral("&Localizar"));
    Pesquisar1->setObjectName(QStringLiteral("Pesquisar1"));
    Pesquisar1->setShortcut(QKeySequence(Qt::Key_F3));
    Pesquisar1->setShortcutContext(Qt::WindowShortcut);
    // A menu that is not open fires no shortcuts, so the action is also added to the dialog; with
    // WindowShortcut, F3 then works anywhere in the dialog.
    addAction(Pesquisar1);
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    OK1 = PopupMenu1->addAction(QStringLiteral("OK"));
    OK1->setObjectName(QStringLiteral("OK1"));
    OK1->setShortcut(QKeySequence(Qt::Key_Return));
    OK1->setShortcutContext(Qt::WidgetShortcut); // shown in the menu; the key is handled below
    Cancela1 = PopupMenu1->addAction(QStringLiteral("Cancela"));
    Cancela1->setObjectName(QStringLiteral("Cancela1"));
    Cancela1->setShortcut(QKeySequence(Qt::Key_Escape));
    Cancela1->setShortcutContext(Qt::WidgetShortcut);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 = PopupMenu2->addAction(QStringLiteral("Localizar"));
    Localizar1->setObjectName(QStringLiteral("Localizar1"));
    // Like OK1, the shortcut only labels the item; Enter in the word box is caught in eventFilter.
    Localizar1->setShortcut(QKeySequence(Qt::Key_Return));
    Localizar1->setShortcutContext(Qt::WidgetShortcut);

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(mapToGlobal(p)); });
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(grid_->viewport()->mapToGlobal(p)); });
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Word_Search, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu2->popup(Word_Search->mapToGlobal(p)); });
    Word_Search->installEventFilter(this);

    // Each button and menu handler runs through guarded, so an exception it throws, such as
    // SilentAbort from settleSearch, goes to runGuarded with this dialog instead of leaving the
    // slot.
    connect(B_OK, &QToolButton::clicked, this, [this] { guarded([this] { B_OKClick(); }); });
    connect(B_Cancela, &QToolButton::clicked, this, [this] { guarded([this] { B_CancelaClick(); }); });
    connect(B_Localiza, &QToolButton::clicked, this, [this] { guarded([this] { B_LocalizaClick(); }); });
    connect(Pesquisar1, &QAction::triggered, this, [this] { guarded([this] { Pesquisar1Click(); }); });
    connect(OK1, &QAction::triggered, this, [this] { guarded([this] { OK1Click(); }); });
    connect(Cancela1, &QAction::triggered, this, [this] { guarded([this] { Cancela1Click(); }); });
    connect(Localizar1, &QAction::triggered, this, [this] { guarded([this] { Localizar1Click(); }); });
    // Not guarded: it only enables or disables Localizar.
    connect(Word_Search, &QLineEdit::textChanged, this, [this] { Word_SearchChange(); });

    // The grid's current row and the data set's cursor are one and the same.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, repaintOnMove](const QModelIndex &current) {
                // The flag blocks the echo: if setRecNo announces the move through currentChanged,
                // the handler below sees syncingCursor_ and does not move the grid back.
                if (syncingCursor_ || !current.isValid() || !cdsMain_->isOpen())
                    return;
                syncingCursor_ = true;
                cdsMain_->setRecNo(current.row());
                syncingCursor_ = false;
                // The whole viewport is repainted, not only the two rows whose current state
                // changed.
                if (repaintOnMove)
                    grid_->viewport()->update();
            });
    connect(cdsMain_, &DataSet::currentChanged, this, [this](int row) {
        // Cursor moves made by code, such as first() in openData, reach the grid through the
        // derived setCurrentRow.
        if (!syncingCursor_)
            setCurrentRow(row);
    });
}

void SearchDialog::guarded(const std::function<void()> &action)
{
    runGuarded(action, this);
}

void SearchDialog::openData()
{
    const auto wait = sqlWaitCursor(); // restored also when the statement fails
    // Closing first makes open read the statement again even when the rows are already open;
    // afterOpen then lays out the columns before the note and cursor are set.
    cdsMain_->close();
    cdsMain_->open();
    afterOpen();
    noRowsNote_->setGeometry(grid_->viewport()->rect());
    // Shown only for an empty result; any rows hide it again on the next openData.
    noRowsNote_->setVisible(cdsMain_->isEmpty());
    if (!cdsMain_->isEmpty()) {
        cdsMain_->first();
        setCurrentRow(0);
    }
}

QStringList SearchDialog::showWordSearch()
{
    // Button, panel and F3 are switched on together. The combo is filled in field order, so combo
    // index i names field i of the data set.
    B_Localiza->setVisible(true);
    Panel1->setVisible(true);
    Pesquisar1->setEnabled(true);
    ComboBox1->clear();
    QStringList names = cdsMain_->fieldNames();
    ComboBox1->addItems(names);
    return names;
}

SearchSql::CaseOption SearchDialog::caseOption() const
{
    // Checked in order Maiúsculas, Minúsculas; anything else, including Idêntico, gives Identical.
    if (RadioMaiuscula->isChecked())
        return SearchSql::CaseOption::Upper;
    if (RadioMinuscula->isChecked())
        return SearchSql::CaseOption::Lower;
    return SearchSql::CaseOption::Identical;
}

void SearchDialog::settleSearch()
{
    if (cdsMain_->isEmpty())
        return;
    // 0 rows: return, leaving the note shown. 1 row: accepted below. 5 rows: cursor and grid on
    // row 0, then SilentAbort stops the action that started the search and the dialog stays open
    // for a pick.
    if (cdsMain_->recordCount() >= 2) {
        cdsMain_->first();
        setCurrentRow(0);
        throw SilentAbort();
    }
    B_OKClick(); // exactly one row: accepted at once
}

void SearchDialog::B_OKClick()
{
    // done hides the dialog and sets the result that exec returns.
    done(QDialog::Accepted);
}

void SearchDialog::B_CancelaClick()
{
    done(QDialog::Rejected);
}

void SearchDialog::OK1Click()
{
    B_OKClick();
}

void SearchDialog::Cancela1Click()
{
    B_CancelaClick();
}

void SearchDialog::Word_SearchChange()
{
    // Enabled whenever the box holds any character, spaces included; trimWord later strips them
    // from the searched word.
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void SearchDialog::keyPressEvent(QKeyEvent *event)
{
    // Keypad Enter carries KeypadModifier, so it counts as plain Enter; Enter or Esc with Shift or
    // Ctrl goes on to QDialog.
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

bool SearchDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Seen before the line edit: returning true keeps Enter from reaching keyPressEvent, where it
    // would accept the dialog.
    if (watched == Word_Search && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            guarded([this] { Localizar1Click(); });
            return true;
        }
    }
    if (grid_ && watched == grid_->viewport() && event->type() == QEvent::Resize)
        noRowsNote_->setGeometry(grid_->viewport()->rect());
    if (grid_ && watched == grid_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        guarded([this] { gridDoubleClick(); });
        // Consumed so the view does not also act on the double-click.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
