#pragma once
// What both search dialogs share: the data path (statement, in-memory rows,
// grid model), the tool bar and search panel, the two popup menus with their
// shortcuts and context-menu wiring, the guarded handlers of the common
// buttons and actions, and the Enter / Esc / double-click keys. Each dialog
// builds its own grid and adds its own parts around these.
#include "SearchSql.h"

#include <QDialog>
#include <functional>

class DataSet;
class SqlQuery;
class QAbstractItemModel;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTableView;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class SearchGridModel;

class SearchDialog : public QDialog {
    Q_OBJECT
public:
    ~SearchDialog() override;

    // Components, by their form names.
    QFrame *Panel_ToolBar = nullptr;
    QFrame *Panel_TopToolBar = nullptr;
    QToolBar *ToolBar2 = nullptr; // OK, Cancela and Localiza buttons
    QFrame *Bevel_Panel = nullptr;
    QToolButton *B_OK = nullptr;
    QToolButton *B_Cancela = nullptr;
    QToolButton *B_Localiza = nullptr;
    QFrame *Panel1 = nullptr; // the search row: column, operator, word and letter case
    QFrame *Panel3 = nullptr; // the letter-case radio buttons
    QRadioButton *RadioMaiuscula = nullptr;
    QRadioButton *RadioMinuscula = nullptr;
    QRadioButton *RadioIdentico = nullptr;
    QComboBox *ComboBox1 = nullptr; // column searched
    QComboBox *ComboBox2 = nullptr; // comparison operator
    QLineEdit *Word_Search = nullptr;
    QMenu *PopupMenu1 = nullptr; // the dialog's menu (shortcuts)
    QAction *Pesquisar1 = nullptr;
    QAction *N1 = nullptr; // menu separator
    QAction *OK1 = nullptr;
    QAction *Cancela1 = nullptr;
    QMenu *PopupMenu2 = nullptr; // the word box's menu
    QAction *Localizar1 = nullptr;
    int Tag = 0;

    // The data path: statement, in-memory rows, grid model.
    SqlQuery *query() const { return query_; }
    DataSet *cdsMain() const { return cdsMain_; }
    SearchGridModel *gridModel() const { return gridModel_; }
    // "Nenhum registro encontrado", over the grid while a search finds no row.
    QLabel *noRowsNote() const { return noRowsNote_; }

    // Handlers (public so that tests and menus reach them like the buttons do).
    void B_OKClick();
    void B_CancelaClick();
    void OK1Click();
    void Cancela1Click();
    void Word_SearchChange();
    // The search of the Localizar button (throws SilentAbort when it stops
    // the action that started it).
    virtual void B_LocalizaClick() = 0;
    virtual void Pesquisar1Click() = 0;
    virtual void Localizar1Click() = 0;

protected:
    SearchDialog(QWidget *parent, const QString &name);
    void showEvent(QShowEvent *event) override;

    // Adds the tool bar and the search panel to the form; returns the panel's
    // left column (below the search row) for the dialog's own additions.
    QVBoxLayout *buildSearchTop(QVBoxLayout *form, int panelHeight);
    // The menus, the context menus, the connects of the common buttons and
    // actions and the grid/cursor link. Call once the grid exists.
    void buildSearchMenus(QTableView *grid, bool repaintOnMove);

    // Closes and reopens the rows, lays out the columns (afterOpen) and puts
    // the cursor on the first row.
    void openData();
    SearchSql::CaseOption caseOption() const;
    // Shows the word search (button, panel, F3) and fills the column box with
    // the field names of the rows, in order; returns those names.
    QStringList showWordSearch();
    // The end of a search: several rows leave the cursor on the first and
    // end the action that started the search (SilentAbort); exactly one row
    // is accepted at once; none changes nothing.
    void settleSearch();
    void guarded(const std::function<void()> &action);

    virtual void afterOpen() = 0;
    virtual void setCurrentRow(int row) = 0;
    virtual void gridDoubleClick() = 0;

    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    SqlQuery *query_ = nullptr;
    DataSet *cdsMain_ = nullptr;
    QAbstractItemModel *dataModel_ = nullptr;
    SearchGridModel *gridModel_ = nullptr;
    bool syncingCursor_ = false;

private:
    QTableView *grid_ = nullptr;
    QLabel *noRowsNote_ = nullptr;
};
