#pragma once
// The multi-select search dialog: runs a caller's SELECT as a sub-query, lets
// the operator narrow it by one column and a word (and by the active flag),
// and returns the key values of the marked rows (multi-select mode) or of the
// row under the cursor (single mode).
//
// Calling protocol: set parametrosPesquisa.Sql (and utilizaMultiplasSelecao,
// optionally the other fields), call Open(). The parameters are back at their
// defaults after every call, whatever its outcome.
#include "SearchSql.h"

#include <QDialog>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class DataSet;
class SqlQuery;
class QAbstractItemModel;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTableView;
class QToolBar;
class QToolButton;
class QWidget;
class SearchGridModel;
class SearchRowDelegate;

struct TParametrosPesquisa {
    QString Sql;
    QVariant ResultField = 1;    // not read by the dialog
    QVariant DefaultField = 2;   // 1-based position in the column box
    QVariant DefaultOperator = 3; // 1-based position in the operator box ("Contendo")
    QString nomeCampoAtivo;      // upper-case name of the active-flag column; empty: none
    pgStyle Style = pgWordSearch; // not read by this dialog
    bool utilizaMultiplasSelecao = false;
};

class TF_PesquisaGlobal7Report : public QDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal7Report(QWidget *parent = nullptr);
    ~TF_PesquisaGlobal7Report() override;

    TParametrosPesquisa parametrosPesquisa;

    // Shows the dialog modally. Nothing when the operator leaves without OK or
    // when the dialog fails (no message); otherwise the chosen values, an
    // empty list when nothing is marked.
    std::optional<QStringList> Open();

    void LimparParametros();
    // The search of the Localizar button (throws SilentAbort when it stops
    // the action that started it, see the .cpp).
    void B_LocalizaClick();

    // Components, by their form names.
    QFrame *Panel_ToolBar = nullptr;
    QFrame *Panel_TopToolBar = nullptr;
    QToolBar *ToolBar2 = nullptr;
    QFrame *Bevel_Panel = nullptr;
    QToolButton *B_OK = nullptr;
    QToolButton *B_Cancela = nullptr;
    QToolButton *B_Localiza = nullptr;
    QFrame *Panel1 = nullptr;
    QFrame *Panel3 = nullptr;
    QRadioButton *RadioMaiuscula = nullptr;
    QRadioButton *RadioMinuscula = nullptr;
    QRadioButton *RadioIdentico = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QLineEdit *Word_Search = nullptr;
    QFrame *pnlAtivo = nullptr;
    QCheckBox *chkAtivos = nullptr;
    QCheckBox *chkInativos = nullptr;
    QTableView *cxGrid1 = nullptr;
    QFrame *pnlMultiplasSelecao = nullptr;
    QToolButton *b_SelecionarTodos = nullptr;
    QToolButton *b_DesmarcarTodos = nullptr;
    QToolButton *b_InverterSelecao = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Pesquisar1 = nullptr;
    QAction *N1 = nullptr;
    QAction *OK1 = nullptr;
    QAction *Cancela1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QAction *Localizar1 = nullptr;

    // The data path: statement, in-memory rows, grid model.
    SqlQuery *query() const { return query_; }
    DataSet *cdsMain() const { return cdsMain_; }
    SearchGridModel *gridModel() const { return gridModel_; }
    SearchRowDelegate *rowDelegate() const { return delegate_; }
    int Tag = 0;

    // Handlers (public so that tests and menus reach them like the buttons do).
    void B_OKClick();
    void B_CancelaClick();
    void Pesquisar1Click();
    void OK1Click();
    void Cancela1Click();
    void Localizar1Click();
    void Word_SearchChange();
    void chkAtivosClick();
    void chkInativosClick();
    void cxGrid1DBTableView1DblClick();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void buildLayout();
    void FormShow();
    void MontarConsulta(bool openRows);
    void openData();
    void applyColumns();
    void markRows(int mode); // 0 all, 1 none, 2 invert
    void setCurrentRow(int row);
    void guarded(const std::function<void()> &action);

    SqlQuery *query_ = nullptr;
    DataSet *cdsMain_ = nullptr;
    QAbstractItemModel *dataModel_ = nullptr;
    SearchGridModel *gridModel_ = nullptr;
    SearchRowDelegate *delegate_ = nullptr;
    bool vAtualizandoCheck = false;
    int ResultField = 0;
    int shownColumns_ = 0;
    bool parametrosMulti_ = false;
    bool syncingCursor_ = false;
};
