#pragma once
// The single-pick search dialog: runs a caller's SELECT as a sub-query, lets
// the operator narrow it by one column and a word and sort it by a column
// title, and returns one value of the chosen row. Database failures while the
// statement is prepared reach the caller.
#include "SearchSql.h"

#include <QDialog>
#include <QVariant>
#include <functional>

class DataSet;
class SqlQuery;
class QAbstractItemModel;
class QAction;
class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTableView;
class QToolBar;
class QToolButton;
class SearchGridModel;

class TF_PesquisaGlobal7 : public QDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal7(QWidget *parent = nullptr);
    ~TF_PesquisaGlobal7() override;

    // ResultField, DefaultField and DefaultOperator are 1-based; DefaultField
    // counts in the full field list (ROWID included). Returns the value of
    // field ResultField of the accepted row, null when the operator leaves
    // without OK. Throws DatabaseError.
    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                  pgStyle Style, const QString &OrderField);

    QFrame *Panel_ToolBar = nullptr;
    QFrame *Panel_TopToolBar = nullptr;
    QToolBar *ToolBar2 = nullptr;
    QFrame *Bevel_Panel = nullptr;
    QToolButton *B_OK = nullptr;
    QToolButton *B_Cancela = nullptr;
    QToolButton *B_Localiza = nullptr;
    QFrame *Panel1 = nullptr;
    QFrame *Panel3 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QLineEdit *Word_Search = nullptr;
    QRadioButton *RadioMaiuscula = nullptr;
    QRadioButton *RadioMinuscula = nullptr;
    QRadioButton *RadioIdentico = nullptr;
    QTableView *DBGrid1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Pesquisar1 = nullptr;
    QAction *N1 = nullptr;
    QAction *OK1 = nullptr;
    QAction *Cancela1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QAction *Localizar1 = nullptr;
    int Tag = 0;

    SqlQuery *query() const { return query_; }
    DataSet *cdsMain() const { return cdsMain_; }

    // Handlers.
    void B_OKClick();
    void B_CancelaClick();
    void B_LocalizaClick();
    void Pesquisar1Click();
    void OK1Click();
    void Cancela1Click();
    void Localizar1Click();
    void Word_SearchChange();
    void DBGrid1DblClick();
    void DBGrid1TitleClick(int column);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void FormShow();
    void openData();
    void cdsMainAfterOpen();
    void setCurrentRow(int row);
    void guarded(const std::function<void()> &action);

    SqlQuery *query_ = nullptr;
    DataSet *cdsMain_ = nullptr;
    QAbstractItemModel *dataModel_ = nullptr;
    SearchGridModel *gridModel_ = nullptr;
    bool syncingCursor_ = false;
};
